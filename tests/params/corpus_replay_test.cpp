// Replays the handle reader's fuzzing findings and seeds (tests/params/corpus/).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CorpusFiles.h"
#include "HandleReplay.h"

namespace {

TEST(HandleCorpus, EveryRegressionInputLoadsAndWritesBack) {
  const auto files = tavtest::CorpusFiles("tests/params/corpus");
  EXPECT_FALSE(files.empty());
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    ReplayHandleBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

}  // namespace
