// An output written straight into a file that stays where it is (here one another process holds
// open, named by its descriptor link) is closed twice by tavhost: the copy it wrote through, then
// its last descriptor. Some file systems say a write's error only at a close: either close failing
// fails the run (exit 4, one line naming the output, no other output written). The shim fails only
// one of the two, so that each check is seen on its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestProcess.h"

namespace {

using tavtest::Env;
using tavtest::ReadText;

TEST(TavhostClose, EitherCloseOfAnOutputWrittenIntoFailingFailsTheRun) {
  char tmpl[] = "/tmp/tavhost-closeXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  const std::string dir = tmpl;
  const std::string held = dir + "/held.txt", image = dir + "/out.png";
  // Held open by this process, as a shell's `exec 3>held.txt` holds it; not inherited by tavhost.
  const int fd = open(held.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::string name = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
  const std::string asan = Env("ASAN_OPTIONS") + ":verify_asan_link_order=0";
  const struct {
    const char* which;  // the close the shim fails ("none": neither)
    int code;
  } kCases[] = {{"none", 0}, {"copy", 4}, {"last", 4}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.which);
    unlink(image.c_str());
    ASSERT_EQ(0, ftruncate(fd, 0));
    const tavtest::ProcessResult r = tavtest::RunHost(
        {"run", tavtest::Coffee(), image, "--filter", "test::Copy", "--plugin",
         Env("TAV_TEST_PLUGINS_DIR") + "/tavtestfilter.plugin", "--save-descriptor", name},
        dir + "/out.txt", dir + "/err.txt",
        {{"HOME", dir.c_str()},
         {"XDG_CONFIG_HOME", dir.c_str()},
         {"DISPLAY", nullptr},
         {"LD_PRELOAD", Env("TAV_FAIL_ONE_CLOSE_SHIM").c_str()},
         // A sanitizer build wants its runtime first; the shim stands before it here.
         {"ASAN_OPTIONS", asan.c_str()},
         {"TAV_FAIL_CLOSE_OF", held.c_str()},
         {"TAV_FAIL_CLOSE_WHICH", c.which}},
        120);
    EXPECT_EQ(c.code, r.code) << r.err;
    EXPECT_NE(std::string::npos, ReadText(held).find("'dRes' intg 5104\n")) << "the descriptor was not written";
    struct stat st;
    if (c.code == 0) {
      EXPECT_EQ("", r.err);
      EXPECT_EQ(0, stat(image.c_str(), &st)) << "the image was not written";
    } else {
      EXPECT_EQ("tavhost: cannot write " + name + ": Input/output error\n", r.err);
      EXPECT_NE(0, stat(image.c_str(), &st)) << "the image was written beside a failed output";
    }
  }
  close(fd);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
