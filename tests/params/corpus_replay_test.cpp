// Replays the handle reader's fuzzing findings and seeds (tests/params/corpus/).
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HandleReplay.h"

namespace {

TEST(HandleCorpus, EveryRegressionInputLoadsAndWritesBack) {
  const char* source = std::getenv("TAV_SOURCE_DIR");
  ASSERT_NE(nullptr, source);
  const std::string dir = std::string(source) + "/tests/params/corpus";
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(nullptr, d) << dir;
  int replayed = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(dir + "/" + e->d_name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(e->d_name);
    ReplayHandleBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  closedir(d);
  EXPECT_GT(replayed, 0);
}

}  // namespace
