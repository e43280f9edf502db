// What tavhost prints is one of its outputs: standard output that cannot be written (a full disk,
// /dev/full) fails the command with exit 4 and one line naming it, as a file that cannot be
// written does; a reader that stops reading early (`| head -n 1`) is a normal end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "standin/descriptor.h"
#include "NearlyFullFolder.h"
#include "TestProcess.h"

namespace {

using tavtest::Env;
using tavtest::ReadText;

const char kFullLine[] = "tavhost: cannot write standard output: No space left on device\n";

class TavhostOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tavhost-outputXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir = tmpl;
    mkdir(P("config").c_str(), 0700);
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string P(const std::string& name) const { return dir + "/" + name; }

  // Runs tavhost with standard output and error to these files (not read back: /dev/full reads as
  // endless zeros), the test's folders as the user's and no display; the exit code, -1 when the
  // program did not exit normally.
  int Host(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0) _exit(126);
      dup2(o, STDOUT_FILENO);
      dup2(e, STDERR_FILENO);
      Environment();
      Exec(args);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Environment() const {
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", P("config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", P("system").c_str(), 1);
    setenv("XDG_DATA_HOME", P("data").c_str(), 1);
    unsetenv("DISPLAY");
  }
  [[noreturn]] static void Exec(const std::vector<std::string>& args) {
    const std::string program = Env("TAVHOST");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }

  // A descriptor whose dump runs to about 1 MB, far more than a pipe or the file system below holds.
  std::string BigDescriptor() {
    standin::Descriptor d;
    for (int i = 0; i < 4000; ++i)
      d.Put(PL_FOURCC("kKmM"[i / 1000], '0' + i / 100 % 10, '0' + i / 10 % 10, '0' + i % 10),
            standin::Text{std::string(250, 'x')});
    const std::vector<uint8_t> bytes = standin::SerializeDescriptor(d);
    std::ofstream(P("big.desc"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         std::streamsize(bytes.size()));
    return P("big.desc");
  }

  std::string dir;
  const std::string testPlugin = Env("TAV_TEST_PLUGINS_DIR") + "/tavtestfilter.plugin";
};

// Every command that prints, with its standard output on a device that is always full.
TEST_F(TavhostOutput, StandardOutputThatCannotBeWrittenFailsTheCommandWithOneLine) {
  ASSERT_EQ(0, Host({"run", tavtest::Coffee(), P("out.png"), "--filter", "test::Copy", "--plugin", testPlugin,
                     "--state", P("s.state"), "--save-descriptor", P("d.txt")},
                    P("setup.txt"), P("setup.txt")))
      << ReadText(P("setup.txt"));
  std::ofstream(P("events.txt")) << "palette state\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool onlyLine;  // nothing else on standard error (the toolkit's runs may warn)
  } kCases[] = {
      {"usage text", {"help"}, true},
      {"dump-descriptor", {"dump-descriptor", P("d.txt")}, true},
      {"dump-state", {"dump-state", P("s.state")}, true},
      {"about", {"about", "--plugin", testPlugin, "--answer", "default"}, false},
      {"palette state",
       {"palette", tavtest::Coffee(), "--headless", "--fake-filter", "5104", "--events", P("events.txt"), "--plugins",
        Env("TAV_PLUGINS_DIR")},
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(4, Host(c.args, "/dev/full", P("err.txt")));
    const std::string err = ReadText(P("err.txt"));
    if (c.onlyLine) {
      EXPECT_EQ(kFullLine, err);
    } else {
      const size_t at = err.find(kFullLine);
      EXPECT_NE(std::string::npos, at) << err;
      EXPECT_EQ(std::string::npos, err.find(kFullLine, at + 1)) << err;
    }
  }

  // The run's timings are asked for on standard error: written there, or the run fails.
  EXPECT_EQ(0, Host({"run", tavtest::Coffee(), P("out.png"), "--filter", "test::Copy", "--plugin", testPlugin,
                     "--timings"},
                    P("out.txt"), P("err.txt")));
  EXPECT_EQ(0u, ReadText(P("err.txt")).find("tavhost: timings: decode ")) << ReadText(P("err.txt"));
  EXPECT_EQ(4, Host({"run", tavtest::Coffee(), P("out.png"), "--filter", "test::Copy", "--plugin", testPlugin,
                     "--timings"},
                    P("out.txt"), "/dev/full"));
}

// A dump larger than the room left on the file system: the part that fits is no success.
TEST_F(TavhostOutput, ADumpCutShortByAFullDiskFailsTheCommand) {
  const std::string full = P("full");
  ASSERT_EQ(0, mkdir(full.c_str(), 0755));
  const tavtest::NearlyFullFolder disk(full, 64 * 1024);
  if (!disk.Ready()) GTEST_SKIP() << "no file system can be mounted here (CI runs as root)";
  EXPECT_EQ(4, Host({"dump-descriptor", BigDescriptor()}, full + "/dump.txt", P("err.txt")));
  EXPECT_EQ(kFullLine, ReadText(P("err.txt")));
}

// `tavhost dump-descriptor FILE | head -n 1`: the reader takes one line and closes the pipe while
// most of the dump is still to come. The command ends normally, and says nothing.
TEST_F(TavhostOutput, AReaderThatStopsEarlyIsANormalEnd) {
  const std::string big = BigDescriptor();
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    const int e = open(P("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(e, STDERR_FILENO);
    Environment();
    Exec({"dump-descriptor", big});
  }
  close(fds[1]);
  std::string line;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(0, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ("'k000' TEXT \"" + std::string(250, 'x') + "\"", line);
  EXPECT_EQ("", ReadText(P("err.txt")));
}

}  // namespace
