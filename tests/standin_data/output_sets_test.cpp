// A set of outputs is replaced whole or not at all: a rename that fails after others of the set
// have run (here a folder put in a target's place meanwhile, which nothing could know before)
// puts back the targets already replaced, and leaves nothing beside any of them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "standin/error.h"
#include "standin/output_files.h"
#include "test_dir.h"

namespace standin {
namespace output_sets {  // its own names in the suite's one unity build
namespace {

std::string Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : "(none)";
}

ino_t InodeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(OutputSets, ARenameThatFailsPutsBackTheTargetsAlreadyReplaced) {
  const struct {
    const char* what;
    bool firstExists;  // the first output replaces a file, or makes one
  } kCases[] = {{"the first output replaces a file", true}, {"the first output is a new file", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TestDir dir;
    const std::string first = dir / "image.png", second = dir / "record.txt", third = dir / "state.bin";
    if (c.firstExists) std::ofstream(first) << "old image";
    std::ofstream(second) << "old record";
    std::ofstream(third) << "old state";
    const ino_t firstInode = InodeOf(first);
    // 3 journals are written, then the renames run: before the second one, a folder takes its
    // target's place, so that the rename over it fails.
    int steps = 0;
    SetCommitStepHookForTesting([&] {
      if (++steps != 5) return;
      ::unlink(second.c_str());
      ::mkdir(second.c_str(), 0755);
      std::ofstream(second + "/inside") << "x";
    });
    std::string refused;
    try {
      OutputSet out;
      for (const std::string& t : {first, second, third}) out.WriteBytes(out.Stage(t), {'n', 'e', 'w'});
      out.Commit();
    } catch (const DataError& e) {
      refused = e.what();
    }
    SetCommitStepHookForTesting(nullptr);
    EXPECT_EQ("cannot write " + second + ": Is a directory", refused);
    EXPECT_EQ(c.firstExists ? "old image" : "(none)", Text(first));
    if (c.firstExists) {
      EXPECT_EQ(firstInode, InodeOf(first)) << "the old file itself is put back";
    }
    EXPECT_EQ("old state", Text(third));
    EXPECT_EQ(size_t(c.firstExists ? 3 : 2), dir.EntryCount()) << "a journal or a temporary was left";
  }
}

}  // namespace
}  // namespace output_sets
}  // namespace standin
