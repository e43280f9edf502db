// What tavhost prints is one of its outputs: standard output that cannot be written (a full disk,
// /dev/full, an error reported only at close) fails the command with exit 4 and one line naming it,
// as a file that cannot be written does; a reader that stops reading early (`| head -n 1`, on
// standard output or standard error) is a normal end. Output arrives as the command goes: line by
// line on a terminal, a palette script's answers at the end of each script line. A stream closed
// when the command starts takes no file's place.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <sstream>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "standin/descriptor.h"
#include "standin/image_io.h"
#include "NearlyFullFolder.h"
#include "NonRegularFiles.h"
#include "TerminalOrPipe.h"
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
  // `more` runs in the child last (a umask, another user).
  int Host(const std::vector<std::string>& args, const std::string& out, const std::string& err,
           const std::function<void()>& more = {}) {
    return Finish(Start(args, [&] {
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0) _exit(126);
      dup2(o, STDOUT_FILENO);
      dup2(e, STDERR_FILENO);
      if (more) more();
    }));
  }
  // Starts tavhost once `streams` has set up the child's standard streams (and whatever else).
  template <typename Streams>
  pid_t Start(const std::vector<std::string>& args, Streams streams) {
    const pid_t pid = fork();
    if (pid == 0) {
      streams();
      Environment();
      Exec(args);
    }
    return pid;
  }
  // The exit code, -1 when the program did not exit normally.
  static int Finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Starts tavhost with standard output and error to out.txt and err.txt.
  pid_t StartToFiles(const std::vector<std::string>& args) {
    return Start(args, [&] {
      dup2(open(P("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
      dup2(open(P("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    });
  }
  // Whether pid ends within bound, *status then its status. One that does not is killed when
  // killLate (so that it holds no test up), else left running.
  static bool EndedWithin(pid_t pid, std::chrono::seconds bound, int* status, bool killLate = true) {
    for (const auto until = std::chrono::steady_clock::now() + bound;; usleep(50000)) {
      if (waitpid(pid, status, WNOHANG) == pid) return true;
      if (std::chrono::steady_clock::now() >= until) break;
    }
    if (killLate) {
      kill(pid, SIGKILL);
      waitpid(pid, status, 0);
    }
    return false;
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

  // Every file output of every command: the command's arguments around the output's path.
  struct FileOutput {
    const char* what;
    std::vector<std::string> before, after;
    bool image;
    bool read = false;  // read before it is written: a device or a FIFO there is refused as an input
  };
  std::vector<FileOutput> FileOutputs() const {
    std::ofstream(P("events.txt")) << "palette state\n";
    const std::string plugins = Env("TAV_PLUGINS_DIR");
    return {
        {"run's image", {"run", tavtest::Coffee()}, {"--filter", "test::Copy", "--plugin", testPlugin}, true},
        {"--record",
         {"run", tavtest::Coffee(), P("o.png"), "--filter", "test::Copy", "--plugin", testPlugin, "--record"},
         {},
         false},
        {"--save-descriptor",
         {"run", tavtest::Coffee(), P("o.png"), "--filter", "test::Copy", "--plugin", testPlugin, "--save-descriptor"},
         {},
         false},
        {"--state",
         {"run", tavtest::Coffee(), P("o.png"), "--filter", "test::Copy", "--plugin", testPlugin, "--state"},
         {},
         false,
         true},
        {"the palette's --record",
         {"palette", tavtest::Coffee(), "--headless", "--fake-filter", "5104", "--events", P("events.txt"),
          "--plugins", plugins, "--record"},
         {},
         false},
        {"the palette's --save",
         {"palette", tavtest::Coffee(), "--headless", "--fake-filter", "5104", "--events", P("events.txt"),
          "--plugins", plugins, "--save"},
         {},
         true},
        {"about --screenshot", {"about", "--plugins", plugins, "--answer", "default", "--screenshot"}, {}, true},
    };
  }
  // Runs o with path as its output; the exit code.
  int RunOutput(const FileOutput& o, const std::string& path, const std::function<void()>& more = {}) {
    std::vector<std::string> args = o.before;
    args.push_back(path);
    args.insert(args.end(), o.after.begin(), o.after.end());
    return Host(args, P("out.txt"), P("err.txt"), more);
  }
  // The host's own lines on standard error (the toolkit may warn besides).
  std::string HostLines() const {
    std::istringstream in(ReadText(P("err.txt")));
    std::string lines;
    for (std::string line; std::getline(in, line);)
      if (line.compare(0, 9, "tavhost: ") == 0) lines += line + "\n";
    return lines;
  }
  // The names of what a run left beside its outputs.
  std::vector<std::string> LeftBeside() const {
    std::vector<std::string> left;
    if (DIR* d = opendir(dir.c_str())) {
      while (const dirent* e = readdir(d))
        if (std::string(e->d_name).find(".tavhost-") != std::string::npos) left.push_back(e->d_name);
      closedir(d);
    }
    return left;
  }

  // A reader waiting in its open of a new FIFO for each of the names (in the test's folder), each
  // copying what it gets to NAME.got.
  std::vector<std::unique_ptr<tavtest::WaitingFifoReader>> WaitingReaders(const std::vector<std::string>& names) {
    std::vector<std::unique_ptr<tavtest::WaitingFifoReader>> readers;
    for (const std::string& f : names) {
      unlink(P(f).c_str());
      readers.push_back(std::make_unique<tavtest::WaitingFifoReader>(P(f), P(f + ".got")));
      EXPECT_TRUE(readers.back()->Waiting()) << f;
    }
    return readers;
  }
  // That each reader got its end, with nothing in it (the bound only keeps one that waits for ever
  // from hanging the suite).
  void ExpectEndedWithNothing(std::vector<std::unique_ptr<tavtest::WaitingFifoReader>>& readers,
                              const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_TRUE(readers[i]->EndedWithin(std::chrono::seconds(60))) << "the reader of " << names[i] << " still waits";
      EXPECT_EQ("", ReadText(P(names[i] + ".got")));
    }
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

// A TIFF that cannot be written: one line that names the file once with the system's reason, and
// nothing left beside it. On a full disk, whether its header, a strip or its directory is the write
// that finds no room; and where a write of the staged file writes nothing, or its file system says
// the error only when the file is closed (the shim the test tree builds answers as they would).
TEST_F(TavhostOutput, ATiffThatCannotBeWrittenIsNamedOnceWithTheSystemsReason) {
  // An uncompressed grey TIFF (its copy keeps that coding) whose 8-byte header and samples fill
  // ten pages of the disk exactly: only the directory, written last, finds no room.
  standin::Image tall = standin::Image::Make(8, (10 * 4096 - 8) / 8, 8, kPlColourGrey, false);
  standin::WriteOptions uncompressed;
  uncompressed.tiffCompression = 1;  // none
  standin::WriteImageFile(P("tall.tif"), tall, uncompressed);
  const std::string full = P("full");
  const struct {
    const char* what;
    long room;  // bytes left on the disk; -1: not a full disk, the shim fails the staged file
    std::string in;
    const char* how;  // what the shim fails
    const char* reason;
  } kCases[] = {
      {"the header", 0, tavtest::Coffee(), "", "No space left on device"},
      {"a strip", 64 * 1024, tavtest::Coffee(), "", "No space left on device"},
      {"the directory", 10 * 4096, P("tall.tif"), "", "No space left on device"},
      {"a write that writes nothing", -1, tavtest::Coffee(), "empty-write", "Input/output error"},
      {"an error said only at the close", -1, tavtest::Coffee(), "close", "Input/output error"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, mkdir(full.c_str(), 0755));
    {
      std::unique_ptr<tavtest::NearlyFullFolder> disk;
      if (c.room >= 0) disk = std::make_unique<tavtest::NearlyFullFolder>(full, size_t(c.room));
      if (disk && !disk->Ready()) {
        std::cerr << "not tried here (" << c.what << "): no file system can be mounted (CI runs as root)\n";
      } else {
        const std::string out = full + "/o.tif";
        EXPECT_EQ(4, Host({"run", c.in, out, "--filter", "test::Copy", "--plugin", testPlugin}, P("out.txt"),
                          P("err.txt"), [&] {
                            if (!*c.how) return;
                            setenv("LD_PRELOAD", Env("TAV_FAIL_STAGED_SHIM").c_str(), 1);
                            // A sanitizer build wants its runtime first; the shim stands before it here.
                            setenv("ASAN_OPTIONS", (Env("ASAN_OPTIONS") + ":verify_asan_link_order=0").c_str(), 1);
                            setenv("TAV_FAIL_NAMED", (out + ".tavhost-tmp-").c_str(), 1);
                            setenv("TAV_FAIL_HOW", c.how, 1);
                          }));
        EXPECT_EQ("tavhost: cannot write " + out + ": " + c.reason + "\n", ReadText(P("err.txt")));
        EXPECT_EQ(disk ? "filler\n" : "", tavtest::FolderNames(full));
      }
    }
    ASSERT_EQ(0, rmdir(full.c_str()));
  }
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

// Some file systems report a write's error only when the file is closed: the shim the test tree
// builds makes the close of standard output's copy fail, as they would.
TEST_F(TavhostOutput, AnErrorReportedOnlyAtCloseFailsTheCommandWithOneLine) {
  ASSERT_EQ(0, Host({"run", tavtest::Coffee(), P("out.png"), "--filter", "test::Copy", "--plugin", testPlugin,
                     "--save-descriptor", P("d.txt")},
                    P("setup.txt"), P("setup.txt")))
      << ReadText(P("setup.txt"));
  const pid_t pid = Start({"dump-descriptor", P("d.txt")}, [&] {
    dup2(open(P("dump.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    dup2(open(P("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    setenv("LD_PRELOAD", Env("TAV_FAIL_CLOSE_SHIM").c_str(), 1);
    // A sanitizer build wants its runtime first; the shim stands before it here.
    setenv("ASAN_OPTIONS", (Env("ASAN_OPTIONS") + ":verify_asan_link_order=0").c_str(), 1);
  });
  EXPECT_EQ(4, Finish(pid));
  EXPECT_EQ("tavhost: cannot write standard output: Input/output error\n", ReadText(P("err.txt")));
  EXPECT_EQ(0u, ReadText(P("dump.txt")).find("'dRes' intg 5104\n")) << "written before the close failed";

  // An output named as standard output (/dev/fd/1, as /dev/stdout leads there; named so that a
  // host that replaced it would fail to, not replace a system file) is written into standard
  // output's file: its close is checked too.
  const pid_t named = Start({"run", tavtest::Coffee(), P("again.png"), "--filter", "test::Copy", "--plugin", testPlugin,
                             "--save-descriptor", "/dev/fd/1"},
                            [&] {
                              dup2(open(P("dump.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
                              dup2(open(P("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
                              setenv("LD_PRELOAD", Env("TAV_FAIL_CLOSE_SHIM").c_str(), 1);
                              setenv("ASAN_OPTIONS", (Env("ASAN_OPTIONS") + ":verify_asan_link_order=0").c_str(), 1);
                            });
  EXPECT_EQ(4, Finish(named));
  EXPECT_EQ(0u, ReadText(P("err.txt")).find("tavhost: cannot write /dev/fd/1: Input/output error\n"))
      << ReadText(P("err.txt"));
}

// `printf 'palette state\nwait 60000\npalette state\n' | tavhost palette ...` on a terminal and into a
// pipe: the first answer arrives while the script waits, alone (the rest has not been written).
TEST_F(TavhostOutput, AnswersReachATerminalAndAPipeWhileTheScriptRuns) {
  std::ofstream(P("events.txt")) << "palette state\nwait 60000\npalette state\n";
  const std::vector<std::string> args{"palette",  tavtest::Coffee(), "--headless", "--fake-filter", "5104",
                                      "--events", P("events.txt"),   "--plugins",  Env("TAV_PLUGINS_DIR")};
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "a pseudo-terminal" : "a pipe");
    int reader = -1, writer = -1;
    ASSERT_TRUE(tavtest::OpenTerminalOrPipe(terminal, &reader, &writer));
    const pid_t pid = Start(args, [&] {
      dup2(writer, STDOUT_FILENO);
      dup2(open(P("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    });
    close(writer);
    // The bound only keeps a fault from hanging the suite: without one, the answer comes at the end.
    std::string line;
    pollfd ready{reader, POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 90000) == 1 && read(reader, &c, 1) == 1 && c != '\n')
      if (c != '\r') line += c;
    EXPECT_EQ("palette state -> state 0 section -1 filter -1", line);
    ready.revents = 0;
    EXPECT_EQ(0, poll(&ready, 1, 0)) << "more than the first answer was there at once";
    int status = 0;
    EXPECT_EQ(0, waitpid(pid, &status, WNOHANG)) << "the run had ended";
    kill(pid, SIGTERM);
    EXPECT_EQ(pid, waitpid(pid, &status, 0));
    close(reader);
  }
}

// `tavhost dump-descriptor d.txt >&-` and the like: a stream closed when the command starts is
// opened on /dev/null before anything else, so nothing the run opens (its signal descriptor, an
// output) takes its place; standard output, when the command needs it, is said to be closed.
TEST_F(TavhostOutput, AStreamClosedAtTheStartTakesNoFilesPlace) {
  ASSERT_EQ(0, Host({"run", tavtest::Coffee(), P("out.png"), "--filter", "test::Copy", "--plugin", testPlugin,
                     "--save-descriptor", P("d.txt")},
                    P("setup.txt"), P("setup.txt")))
      << ReadText(P("setup.txt"));
  ASSERT_EQ(0, Host({"dump-descriptor", P("d.txt")}, P("dump.txt"), P("err.txt")));
  const std::string dump = ReadText(P("dump.txt"));
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<int> closed;
    int code;
    std::string out, err;  // err: "-" when it is closed too
  } kCases[] = {
      {"standard output", {"dump-descriptor", P("d.txt")}, {1}, 4, "",
       "tavhost: cannot write standard output: it is closed\n"},
      {"standard output, a run that prints nothing",
       {"run", tavtest::Coffee(), P("again.png"), "--filter", "test::Copy", "--plugin", testPlugin, "--record",
        P("record.txt")},
       {1}, 0, "", ""},
      {"standard input and error", {"dump-descriptor", P("d.txt")}, {0, 2}, 0, dump, "-"},
      {"all three", {"dump-descriptor", P("d.txt")}, {0, 1, 2}, 4, "", "-"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const int code = Finish(Start(c.args, [&] {
      dup2(open(P("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
      dup2(open(P("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
      for (int fd : c.closed) close(fd);
    }));
    EXPECT_EQ(c.code, code) << ReadText(P("err.txt"));
    EXPECT_EQ(c.out, ReadText(P("out.txt")));
    if (c.err != "-") {
      EXPECT_EQ(c.err, ReadText(P("err.txt")));
    }
  }
  // The run's record is its own, with nothing of a stream in it.
  EXPECT_EQ(0u, ReadText(P("record.txt")).find("descriptor-in 'p000' TEXT \"str:SelectedFilter=test::Copy\"\n"))
      << ReadText(P("record.txt"));

  // While a palette started with all three closed waits in its script, each is /dev/null.
  std::ofstream(P("events.txt")) << "wait 60000\n";
  const pid_t pid = Start({"palette", tavtest::Coffee(), "--headless", "--fake-filter", "5104", "--events",
                           P("events.txt"), "--plugins", Env("TAV_PLUGINS_DIR")},
                          [] {
                            for (int fd = 0; fd < 3; ++fd) close(fd);
                          });
  auto stream = [&](int fd) {
    char target[256] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    return readlink(link.c_str(), target, sizeof target - 1) > 0 ? std::string(target) : std::string();
  };
  std::string streams;
  // The bound only keeps a fault from hanging the suite.
  for (int tick = 0; tick < 600 && streams != "/dev/null /dev/null /dev/null"; ++tick) {
    if (tick > 0) usleep(50000);
    streams = stream(0) + " " + stream(1) + " " + stream(2);
  }
  EXPECT_EQ("/dev/null /dev/null /dev/null", streams);
  kill(pid, SIGTERM);
  Finish(pid);
}

// `... 2>&1 >/dev/null | true`: the reader of standard error has left before anything is said
// there. The run goes on and writes its outputs; it is no failure. A run without scripting says on
// standard error that it applied nothing, a run with --timings writes its timings there, and a
// palette adding a favourite to a file at its reader's cap says that the favourites were not written.
TEST_F(TavhostOutput, AReaderOfStandardErrorThatLeavesIsANormalEnd) {
  const std::string favs = P("config/com.tavsoftware.lup3zurovivu.favs");
  {
    std::string text = "FavoriteFilters=lup3::Fog,\n";
    while (text.size() < (1u << 20) - 1) text += "#" + std::string(std::min<size_t>(998, (1u << 20) - 3 - text.size()), '-') + "\n";
    std::ofstream(favs) << text;
  }
  ASSERT_EQ(size_t((1 << 20) - 1), ReadText(favs).size());
  std::ofstream(P("events.txt")) << "answer button:Yes\npalette right-click Vignette\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string written;
  } kCases[] = {
      {"a run without scripting",
       {"run", tavtest::Coffee(), P("run.png"), "--filter", "test::Copy", "--plugin", testPlugin, "--no-scripting"},
       P("run.png")},
      {"a run whose timings are asked for",
       {"run", tavtest::Coffee(), P("timed.png"), "--filter", "test::Copy", "--plugin", testPlugin, "--timings"},
       P("timed.png")},
      {"a palette whose favourite is not written",
       {"palette", tavtest::Coffee(), "--show", "--events", P("events.txt"), "--save", P("end.png"), "--plugins",
        Env("TAV_PLUGINS_DIR")},
       P("end.png")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    const pid_t pid = Start(c.args, [&] {
      dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
      dup2(fds[1], STDERR_FILENO);
      close(fds[0]);
      close(fds[1]);
    });
    close(fds[0]);
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(0, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    struct stat st;
    EXPECT_EQ(0, stat(c.written.c_str(), &st)) << c.written << " was not written";
  }
}

// Every file output, at a path where something other than a new name stands: a link to a file (and
// one to nothing yet) is written through and stays a link; a device that takes everything is
// written into and stays; one that is always full fails the command (exit 4) in one line naming
// it and stays; a FIFO with a reader gives the reader the output. Nothing is ever left beside them.
TEST_F(TavhostOutput, EveryOutputIsWrittenThroughALinkAndIntoADeviceOrAFifo) {
  const bool devices = tavtest::MakeDevice(P("probe"), false);
  unlink(P("probe").c_str());
  for (const FileOutput& o : FileOutputs()) {
    // Named as images are, so that an image's format is told by the name.
    const std::string target = P("t.png"), link = P("link.png"), dangling = P("dangling.png"), made = P("made.png");
    const std::string null = P("null.png"), full = P("full.png"), fifo = P("fifo.png");
    for (const std::string& f : {target, link, dangling, made, null, full, fifo}) unlink(f.c_str());
    auto run = [&](const std::string& path) { return RunOutput(o, path); };
    // What the output held before (a state file is read as well as written).
    ASSERT_EQ(0, run(target)) << ReadText(P("err.txt"));
    struct stat old;
    ASSERT_EQ(0, stat(target.c_str(), &old));
    ASSERT_EQ(0, symlink("t.png", link.c_str()));
    ASSERT_EQ(0, symlink("made.png", dangling.c_str()));
    const bool nodes = devices && tavtest::MakeDevice(null, false) && tavtest::MakeDevice(full, true);
    ASSERT_EQ(devices, nodes);
    auto written = [&](const std::string& text) { return o.image ? text.compare(0, 4, "\x89PNG") == 0 : !text.empty(); };
    {
      SCOPED_TRACE(std::string(o.what) + ", a link to a file");
      EXPECT_EQ(0, run(link)) << ReadText(P("err.txt"));
      EXPECT_EQ("link", tavtest::KindAt(link));
      struct stat now;
      ASSERT_EQ(0, stat(target.c_str(), &now));
      EXPECT_NE(old.st_ino, now.st_ino) << "the link's file was not replaced";
      EXPECT_TRUE(written(ReadText(target)));
    }
    {
      SCOPED_TRACE(std::string(o.what) + ", a link to nothing yet");
      EXPECT_EQ(0, run(dangling)) << ReadText(P("err.txt"));
      EXPECT_EQ("link", tavtest::KindAt(dangling));
      EXPECT_TRUE(written(ReadText(made)));
    }
    if (o.read) {
      // Refused as an input, in one line naming it; nothing goes into it.
      SCOPED_TRACE(std::string(o.what) + ", devices and a FIFO");
      tavtest::FifoReader reader(fifo);
      ASSERT_TRUE(reader.Ready());
      for (const std::string& path : devices ? std::vector<std::string>{null, full, fifo} : std::vector<std::string>{fifo}) {
        EXPECT_EQ(4, run(path));
        EXPECT_EQ("tavhost: cannot read " + path + ": not a regular file\n", HostLines()) << path;
      }
      EXPECT_EQ("", reader.Text());
      EXPECT_EQ("fifo", tavtest::KindAt(fifo));
      if (devices) {
        EXPECT_EQ("character device", tavtest::KindAt(null));
        EXPECT_EQ("character device", tavtest::KindAt(full));
      }
    } else {
      if (devices) {
        SCOPED_TRACE(std::string(o.what) + ", devices");
        EXPECT_EQ(0, run(null)) << ReadText(P("err.txt"));
        EXPECT_EQ("character device", tavtest::KindAt(null));
        EXPECT_EQ(4, run(full));
        const std::string lines = HostLines();
        EXPECT_EQ(1, std::count(lines.begin(), lines.end(), '\n')) << lines;
        EXPECT_NE(std::string::npos, lines.find(full + ": No space left on device")) << lines;
        EXPECT_EQ("character device", tavtest::KindAt(full));
      }
      {
        SCOPED_TRACE(std::string(o.what) + ", a FIFO with a reader");
        tavtest::FifoReader reader(fifo);
        ASSERT_TRUE(reader.Ready());
        EXPECT_EQ(0, run(fifo)) << ReadText(P("err.txt"));
        EXPECT_TRUE(written(reader.Text()));
        EXPECT_EQ("fifo", tavtest::KindAt(fifo));
      }
    }
    const std::vector<std::string> left = LeftBeside();
    EXPECT_TRUE(left.empty()) << o.what << ": " << left.front();
  }

  // Standard output named as a file (/dev/fd/1, where /dev/stdout leads), here a file the caller
  // opened: written into where its stream stands, never replaced.
  struct stat before, after;
  const pid_t pid = Start({"run", tavtest::Coffee(), P("o.png"), "--filter", "test::Copy", "--plugin", testPlugin,
                           "--save-descriptor", "/dev/fd/1"},
                          [&] {
                            dup2(open(P("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
                            dup2(open(P("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
                          });
  ASSERT_EQ(0, stat(P("out.txt").c_str(), &before));
  EXPECT_EQ(0, Finish(pid)) << ReadText(P("err.txt"));
  ASSERT_EQ(0, stat(P("out.txt").c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino) << "standard output's file was replaced";
  EXPECT_EQ(0u, ReadText(P("out.txt")).find("'dRes' intg 5104\n")) << ReadText(P("out.txt"));
}

// Every file output keeps what a person set, as a shell's redirection does: a private file stays
// private, a file reached through a link keeps its owner, group and mode, a new file gets 0666
// less the umask; and run as an ordinary user, a file they may not write is refused before any
// work (exit 4, one line naming it) and left as it was.
TEST_F(TavhostOutput, EveryOutputKeepsItsFilesModeAndOwnerAndRefusesAFileTheUserMayNotWrite) {
  const passwd* nobody = getpwnam("nobody");
  const bool root = geteuid() == 0 && nobody;
  // The test's folder is everybody's, so that only the file's own mode refuses nobody.
  ASSERT_EQ(0, chmod(dir.c_str(), 0777));
  for (const FileOutput& o : FileOutputs()) {
    const std::string target = P("t.png"), link = P("link.png");
    for (const std::string& f : {target, link}) unlink(f.c_str());
    ASSERT_EQ(0, RunOutput(o, target)) << ReadText(P("err.txt"));
    struct stat st;
    auto modeOf = [&](const std::string& path) {
      return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    {
      SCOPED_TRACE(std::string(o.what) + ", a private file");
      ASSERT_EQ(0, chmod(target.c_str(), 0600));
      EXPECT_EQ(0, RunOutput(o, target)) << ReadText(P("err.txt"));
      EXPECT_EQ(0600, modeOf(target));
    }
    if (root) {
      SCOPED_TRACE(std::string(o.what) + ", another user's file for its group, through a link");
      ASSERT_EQ(0, chown(target.c_str(), nobody->pw_uid, nobody->pw_gid));
      ASSERT_EQ(0, chmod(target.c_str(), 0640));
      ASSERT_EQ(0, symlink("t.png", link.c_str()));
      ASSERT_EQ(0, stat(target.c_str(), &st));
      const ino_t old = st.st_ino;
      EXPECT_EQ(0, RunOutput(o, link)) << ReadText(P("err.txt"));
      EXPECT_EQ(0640, modeOf(target));
      EXPECT_NE(old, st.st_ino) << "not replaced";
      EXPECT_EQ(nobody->pw_uid, st.st_uid);
      EXPECT_EQ(nobody->pw_gid, st.st_gid);
      EXPECT_EQ("link", tavtest::KindAt(link));
    }
    for (const auto& [mask, want] : {std::pair<mode_t, int>{027, 0640}, {002, 0664}}) {
      SCOPED_TRACE(std::string(o.what) + ", a new file under umask 0" + std::to_string(mask / 8) +
                   std::to_string(mask % 8));
      const std::string made = P("made.png");
      unlink(made.c_str());
      EXPECT_EQ(0, RunOutput(o, made, [mask = mask] { umask(mask); })) << ReadText(P("err.txt"));
      EXPECT_EQ(want, modeOf(made));
    }
    if (root) {
      SCOPED_TRACE(std::string(o.what) + ", a read-only file of nobody's, run as nobody");
      ASSERT_EQ(0, chown(target.c_str(), nobody->pw_uid, nobody->pw_gid));
      ASSERT_EQ(0, chmod(target.c_str(), 0444));
      const std::string before = ReadText(target);
      ASSERT_EQ(0, stat(target.c_str(), &st));
      const ino_t old = st.st_ino;
      unlink(P("o.png").c_str());  // root's, from the runs above: the other outputs are nobody's to make
      EXPECT_EQ(4, RunOutput(o, target, [&] {
        if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(125);
      }));
      EXPECT_EQ("tavhost: cannot write " + target + ": Permission denied\n", HostLines()) << ReadText(P("err.txt"));
      EXPECT_EQ("", ReadText(P("out.txt"))) << "the work was done before the refusal";
      EXPECT_EQ(0444, modeOf(target));
      EXPECT_EQ(old, st.st_ino);
      EXPECT_TRUE(before == ReadText(target)) << "the file changed";
    }
    if (root) {
      SCOPED_TRACE(std::string(o.what) + ", a link to root's read-only file, run as nobody");
      ASSERT_EQ(0, chown(target.c_str(), 0, 0));
      ASSERT_EQ(0, chmod(target.c_str(), 0444));
      unlink(link.c_str());
      ASSERT_EQ(0, symlink("t.png", link.c_str()));
      const std::string before = ReadText(target);
      ASSERT_EQ(0, stat(target.c_str(), &st));
      const ino_t old = st.st_ino;
      EXPECT_EQ(4, RunOutput(o, link, [&] {
        if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(125);
      }));
      EXPECT_EQ("tavhost: cannot write " + link + ": Permission denied\n", HostLines()) << ReadText(P("err.txt"));
      EXPECT_EQ(0444, modeOf(target));
      EXPECT_EQ(old, st.st_ino);
      EXPECT_EQ(0u, st.st_uid);
      EXPECT_TRUE(before == ReadText(target)) << "the file changed";
      EXPECT_EQ("link", tavtest::KindAt(link));
    }
    const std::vector<std::string> left = LeftBeside();
    EXPECT_TRUE(left.empty()) << o.what << ": " << left.front();
  }
}

// Every file output of every command (and the palette script's `save` and `palette picture`) whose
// folder takes no file is refused before any work, exit 4, in one line naming the output and the
// folder: a folder that is missing (names with spaces too) or is a file, and, run as an ordinary
// user, a folder of their own they may not write (also for a file of theirs in it, which they could
// write in place).
// Folders that need not exist, 25 x 201 bytes, then a name: past the 4,096 bytes a path may have.
std::string LongerThanAPath() {
  std::string path;
  for (int i = 0; i < 25; ++i) path += std::string(200, 'z') + "/";
  return path + "t.png";
}

TEST_F(TavhostOutput, EveryOutputWhoseFolderTakesNoFileIsRefusedBeforeAnyWork) {
  const passwd* nobody = getpwnam("nobody");
  const bool root = geteuid() == 0 && nobody;
  ASSERT_EQ(0, chmod(dir.c_str(), 0777));
  std::ofstream(P("file")) << "a file";
  ASSERT_EQ(0, mkdir(P("own").c_str(), 0755));
  std::ofstream(P("own/t.png")) << "old";
  if (root) {
    ASSERT_EQ(0, chown(P("own").c_str(), nobody->pw_uid, nobody->pw_gid));
    ASSERT_EQ(0, chown(P("own/t.png").c_str(), nobody->pw_uid, nobody->pw_gid));
  }
  ASSERT_EQ(0, chmod(P("own").c_str(), 0555));
  // Each command's arguments for an output at a path.
  std::vector<std::pair<std::string, std::function<std::vector<std::string>(const std::string&)>>> commands;
  for (const FileOutput& o : FileOutputs()) {
    commands.emplace_back(o.what, [o](const std::string& path) {
      std::vector<std::string> args = o.before;
      args.push_back(path);
      args.insert(args.end(), o.after.begin(), o.after.end());
      return args;
    });
  }
  for (const char* line : {"save ", "palette picture "}) {
    commands.emplace_back(std::string("the palette script's ") + line, [this, line](const std::string& path) {
      std::ofstream(P("script.txt")) << "palette state\n" << line << path << "\n";
      return std::vector<std::string>{"palette", tavtest::Coffee(), "--headless", "--fake-filter", "5104", "--events",
                                      P("script.txt"), "--plugins", Env("TAV_PLUGINS_DIR")};
    });
  }
  const struct {
    const char* what;
    std::string path, why;
    bool asNobody;
  } kFolders[] = {
      {"a missing folder", P("none/t.png"), "its folder " + P("none") + " does not exist", false},
      {"a missing folder, names with spaces", P("no such/t t.png"), "its folder " + P("no such") + " does not exist",
       false},
      {"a file for a folder", P("file/t.png"), "its folder " + P("file") + " is not a folder", false},
      {"their own file in their own read-only folder, run as nobody", P("own/t.png"),
       "its folder " + P("own") + " may not be written (Permission denied)", true},
      {"a name longer than its folder takes", P(std::string(252, 'n') + ".png"), "File name too long", false},
      {"a path longer than the system takes", P(LongerThanAPath()), "File name too long", false},
      // Where the link leads is what must fit, not the link's own name.
      {"a link whose name fits, leading to a name longer than its folder takes", P("link.png"), "File name too long",
       false},
  };
  ASSERT_EQ(0, symlink((std::string(252, 'n') + ".png").c_str(), P("link.png").c_str()));
  for (const auto& command : commands) {
    for (const auto& f : kFolders) {
      if (f.asNobody && !root) continue;
      SCOPED_TRACE(command.first + ", " + f.what);
      unlink(P("o.png").c_str());
      EXPECT_EQ(4, Host(command.second(f.path), P("out.txt"), P("err.txt"), [&] {
        if (f.asNobody && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0))
          _exit(125);
      }));
      EXPECT_EQ("tavhost: cannot write " + f.path + ": " + f.why + "\n", HostLines()) << ReadText(P("err.txt"));
      EXPECT_EQ("", ReadText(P("out.txt"))) << "the work was done before the refusal";
      EXPECT_EQ("none", tavtest::KindAt(P("o.png")));
      EXPECT_EQ("old", ReadText(P("own/t.png")));
      EXPECT_EQ("t.png\n", tavtest::FolderNames(P("own")));
    }
  }
}

// `tavhost palette in.png --save old.png --record R`: the document and the record are replaced
// together or not at all, as a run's outputs are. A record whose folder does not exist is refused
// before the work, and old.png stays; so is it with a FIFO nobody reads for --save, and the run
// ends at once instead of waiting for a reader, and so is a --save whose name tells no format. A
// record that fails at the end (a full device) leaves old.png as it was. As root and as an ordinary
// user.
TEST_F(TavhostOutput, APalettesSaveAndRecordAreReplacedTogetherOrNeither) {
  const passwd* nobody = getpwnam("nobody");
  const bool root = geteuid() == 0 && nobody;
  ASSERT_EQ(0, chmod(dir.c_str(), 0777));
  ASSERT_EQ(0, symlink(tavtest::FullDevice(P("full-device")).c_str(), P("full").c_str()));
  chmod(P("full-device").c_str(), 0666);  // for nobody, where it was made here
  ASSERT_EQ(0, mkfifo(P("P.png").c_str(), 0666));
  ASSERT_EQ(0, chmod(P("P.png").c_str(), 0666));  // whatever the umask
  std::ofstream(P("events.txt")) << "palette state\n";
  const std::string old = ReadText(tavtest::Coffee()).substr(0, 100) + "old";
  const struct {
    const char* what;
    std::string save, record, line;
    bool worked;  // the refusal came after the work
  } kCases[] = {
      {"a record in a missing folder", P("old.png"), P("nodir/r.txt"),
       "cannot write " + P("nodir/r.txt") + ": its folder " + P("nodir") + " does not exist", false},
      {"a FIFO nobody reads for --save, a record in a missing folder", P("P.png"), P("nodir/r.txt"),
       "cannot write " + P("nodir/r.txt") + ": its folder " + P("nodir") + " does not exist", false},
      {"a record on a full device", P("old.png"), P("full"), "cannot write " + P("full") + ": No space left on device",
       true},
      {"a --save whose name tells no format", P("old.jpg"), P("r.txt"),
       "cannot tell the format of " + P("old.jpg") + " (use .png, .tif or .tiff)", false},
  };
  for (const bool asNobody : {false, true}) {
    if (asNobody && !root) continue;
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.what) + (asNobody ? ", run as nobody" : ""));
      std::ofstream(P("old.png")) << old;
      if (asNobody) {
        ASSERT_EQ(0, chown(P("old.png").c_str(), nobody->pw_uid, nobody->pw_gid));
      }
      const pid_t pid = Start({"palette", tavtest::Coffee(), "--headless", "--fake-filter", "5104", "--events",
                               P("events.txt"), "--plugins", Env("TAV_PLUGINS_DIR"), "--save", c.save, "--record",
                               c.record},
                              [&] {
                                dup2(open(P("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
                                dup2(open(P("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
                                if (asNobody && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
                                                 setuid(nobody->pw_uid) != 0))
                                  _exit(125);
                              });
      // The bound only keeps a run that waits for ever from hanging the suite.
      const tavtest::ProcessResult r = tavtest::WaitForProgram(pid, P("out.txt"), P("err.txt"), 90);
      EXPECT_FALSE(r.hung) << "the run still waits";
      EXPECT_EQ(4, r.code) << r.err;
      EXPECT_EQ("tavhost: " + c.line + "\n", HostLines()) << r.err;
      EXPECT_EQ(c.worked, r.out.find("palette state -> ") != std::string::npos) << r.out;
      EXPECT_TRUE(ReadText(P("old.png")) == old) << "old.png was replaced";
      EXPECT_EQ("fifo", tavtest::KindAt(P("P.png")));
      EXPECT_EQ("none", tavtest::KindAt(P("nodir")));
      EXPECT_EQ("none", tavtest::KindAt(P("r.txt")));
      const std::vector<std::string> left = LeftBeside();
      EXPECT_TRUE(left.empty()) << left.front();
    }
  }
}

// `--record /dev/stdout >&-`: what would go to a closed standard output reaches nobody, so the
// output is refused as a command that prints to it is (exit 4, one line), before any work; so is
// one named as a closed standard input or error.
TEST_F(TavhostOutput, AnOutputNamedAsAClosedStandardStreamIsRefused) {
  const struct {
    const char* option;
    std::string path;
    int closed;  // standard error closed: nothing said, the exit code tells
  } kCases[] = {
      {"--record", "/dev/stdout", 1},
      {"--save-descriptor", "/dev/fd/1", 1},
      {"--state", "/proc/self/fd/1", 1},
      {"--record", "/dev/fd/2", 2},
      {"--record", "/proc/thread-self/fd/1", 1},
      {"--save-descriptor", "/dev/stdin", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.path);
    const int code = Finish(Start({"run", tavtest::Coffee(), P("o.png"), "--filter", "test::Copy", "--plugin",
                                   testPlugin, c.option, c.path},
                                  [&] {
                                    const int err = open(P("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                                    dup2(err, STDERR_FILENO);
                                    dup2(err, STDOUT_FILENO);
                                    close(c.closed);
                                  }));
    EXPECT_EQ(4, code);
    if (c.closed != 2) {
      EXPECT_EQ("tavhost: cannot write " + c.path + ": standard " + (c.closed == 0 ? "input" : "output") +
                    " is closed\n",
                ReadText(P("err.txt")));
    }
    EXPECT_EQ("none", tavtest::KindAt(P("o.png")));
  }
}

// Two names of one FIFO are one output named twice, as two names of one file are: refused (exit
// 4, one line) before any work, and the waiting reader is given its end.
TEST_F(TavhostOutput, TwoNamesOfOneFifoAreOneOutputNamedTwice) {
  tavtest::WaitingFifoReader reader(P("PP"), P("got"));
  ASSERT_TRUE(reader.Waiting());
  ASSERT_EQ(0, symlink("PP", P("PP2").c_str()));
  EXPECT_EQ(4, Host({"run", tavtest::Coffee(), P("o.png"), "--filter", "test::Copy", "--plugin", testPlugin,
                     "--record", P("PP"), "--save-descriptor", P("PP2")},
                    P("out.txt"), P("err.txt")));
  EXPECT_EQ("tavhost: " + P("PP") + " and " + P("PP2") + " lead to one file, named for two outputs\n",
            ReadText(P("err.txt")));
  EXPECT_TRUE(reader.EndedWithin(std::chrono::seconds(60))) << "the reader still waits";
  EXPECT_EQ("", ReadText(P("got")));
  EXPECT_EQ("none", tavtest::KindAt(P("o.png")));
}

// `cat P & tavhost palette ... --record P --save F.png` with F.png a full device: the run fails
// (exit 4) before it reaches the record, and still opens and closes the FIFO, so that the reader
// ends instead of waiting for ever. So does a run that fails before its outputs are staged, or in
// the check of its outputs before any work (another output a folder), every FIFO among its outputs
// (the palette's --save and its script's outputs, a run's image and its --save-descriptor too); and
// that check refuses each output before the image is read.
TEST_F(TavhostOutput, AFailingRunEndsTheReaderOfAFifoItNeverWrote) {
  std::ofstream(P("events.txt")) << "palette state\n";
  ASSERT_EQ(0, symlink(tavtest::FullDevice(P("full-device")).c_str(), P("full.png").c_str()));
  std::ofstream(P("broken.png")) << "not a picture";
  std::ofstream(P("saves.txt")) << "save " << P("Q.png") << "\npalette picture " << P("R.png") << "\n";
  ASSERT_EQ(0, mkdir(P("folder").c_str(), 0755));
  const std::vector<std::string> palette{"palette", tavtest::Coffee(), "--headless", "--fake-filter", "5104",
                                         "--events", P("events.txt"), "--plugins", Env("TAV_PLUGINS_DIR")};
  const std::vector<std::string> brokenPalette{"palette", P("broken.png"), "--headless", "--fake-filter", "5104",
                                               "--events", P("events.txt"), "--plugins", Env("TAV_PLUGINS_DIR")};
  auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const std::string folderLine = "cannot write " + P("folder") + ": it is a folder";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string line;
    std::vector<std::string> fifos;  // each with a reader waiting
  } kCases[] = {
      {"a palette whose --save is a full device", with(palette, {"--record", P("P"), "--save", P("full.png")}),
       P("full.png") + ": No space left on device", {"P"}},
      {"a run whose image cannot be read",
       {"run", P("broken.png"), P("o.png"), "--filter", "test::Copy", "--plugin", testPlugin, "--record", P("P")},
       P("broken.png"), {"P"}},
      {"a palette whose --save is a FIFO and whose --record is a folder",
       with(palette, {"--record", P("folder"), "--save", P("S.png")}), folderLine, {"S.png"}},
      {"a palette whose image cannot be read, its --save and --record FIFOs",
       with(brokenPalette, {"--record", P("P"), "--save", P("S.png")}), P("broken.png"), {"S.png", "P"}},
      {"a palette whose image cannot be read, its script's save and picture FIFOs",
       {"palette", P("broken.png"), "--headless", "--fake-filter", "5104", "--events", P("saves.txt"), "--plugins",
        Env("TAV_PLUGINS_DIR")},
       P("broken.png"), {"Q.png", "R.png"}},
      {"a run whose image cannot be read, its --save-descriptor and --record FIFOs",
       {"run", P("broken.png"), P("o.png"), "--filter", "test::Copy", "--plugin", testPlugin, "--save-descriptor",
        P("D"), "--record", P("P")},
       P("broken.png"), {"D", "P"}},
      {"a run whose image is a FIFO and whose --record is a folder",
       {"run", tavtest::Coffee(), P("O.png"), "--filter", "test::Copy", "--plugin", testPlugin, "--record",
        P("folder")},
       folderLine, {"O.png"}},
      {"a run whose --save-descriptor is a folder and whose image cannot be read",
       {"run", P("broken.png"), P("o.png"), "--filter", "test::Copy", "--plugin", testPlugin, "--save-descriptor",
        P("folder")},
       folderLine, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<tavtest::WaitingFifoReader>> readers = WaitingReaders(c.fifos);
    EXPECT_EQ(4, Host(c.args, P("out.txt"), P("err.txt")));
    const std::string lines = HostLines();
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), '\n')) << lines;
    EXPECT_NE(std::string::npos, lines.find(c.line)) << lines;
    ExpectEndedWithNothing(readers, c.fifos);
    EXPECT_EQ("none", tavtest::KindAt(P("o.png")));
  }
}

// `cat P & tavhost run ... --record P --bogus`: a command line refused before any work, or one asking
// for the usage (--help or -h anywhere among its words), ends the reader of every FIFO it names as an
// output, whatever the order of its words: each output option's (and the OUT of a run, a repeat or a
// play), the refused word before or after it.
TEST_F(TavhostOutput, ARefusedCommandLineOrItsUsageEndsTheReaderOfEveryFifoItNames) {
  const std::string plugins = Env("TAV_PLUGINS_DIR");
  const std::vector<std::string> run = {"run", tavtest::Coffee(), P("o.png"), "--filter", "test::Copy", "--plugin",
                                        testPlugin};
  const std::vector<std::string> palette = {"palette", tavtest::Coffee(), "--headless", "--fake-filter", "5104",
                                            "--plugins", plugins};
  auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const struct {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::vector<std::string> fifos;  // each with a reader waiting
  } kCases[] = {
      {"run's --record, an unknown option after it", with(run, {"--record", P("F"), "--bogus"}), 4, {"F"}},
      {"run's --record, an unknown option before it", with(run, {"--bogus", "--record", P("F")}), 4, {"F"}},
      {"run's --record, --help after it", with(run, {"--record", P("F"), "--help"}), 0, {"F"}},
      {"run's --record, -h before it", {"run", "-h", tavtest::Coffee(), P("o.png"), "--record", P("F")}, 0, {"F"}},
      {"run's --save-descriptor, a value out of range", with(run, {"--save-descriptor", P("F"), "--depth", "9"}), 4,
       {"F"}},
      {"run's --state given twice", with(run, {"--state", P("F"), "--state", P("G")}), 4, {"F", "G"}},
      {"run's --screenshot, a word it does not know", with(run, {"--mode", "bogus", "--screenshot", P("F")}), 4,
       {"F"}},
      {"run's OUT, an unknown option",
       {"run", tavtest::Coffee(), P("F"), "--filter", "test::Copy", "--plugin", testPlugin, "--bogus"}, 4, {"F"}},
      {"run's OUT, --help", {"run", tavtest::Coffee(), P("F"), "--help"}, 0, {"F"}},
      {"repeat's OUT, -h before it", {"repeat", "-h", tavtest::Coffee(), P("F")}, 0, {"F"}},
      {"play's OUT, an unknown option", {"play", tavtest::Coffee(), P("F"), "--bogus"}, 4, {"F"}},
      {"run's OUT after an option's value", {"run", "--filter", "test::Copy", tavtest::Coffee(), P("F"), "--bogus"}, 4,
       {"F"}},
      {"--record before the command", {"--record", P("F"), "about"}, 4, {"F"}},
      {"about's --record, an unknown option", {"about", "--plugins", plugins, "--record", P("F"), "--bogus"}, 4,
       {"F"}},
      {"about's --screenshot, --help", {"about", "--screenshot", P("F"), "--help"}, 0, {"F"}},
      {"the palette's --save and --record, an unknown option",
       with(palette, {"--save", P("F"), "--bogus", "--record", P("G")}), 4, {"F", "G"}},
      {"the palette's --record, --help", with(palette, {"--record", P("F"), "--help"}), 0, {"F"}},
      {"the palette's --save, an empty value", with(palette, {"--save", P("F"), "--fake-filter", ""}), 4, {"F"}},
      {"an unknown command's --record", {"frobnicate", "--record", P("F")}, 4, {"F"}},
      {"help's --record", {"help", "run", "--record", P("F")}, 4, {"F"}},
      {"run's --record after an option without its value, --screenshot after it",
       with(run, {"--answer", "--record", P("F"), "--screenshot", P("G")}), 4, {"F", "G"}},
      {"about's --record after an option without its value", {"about", "--plugins", "--record", P("F")}, 4, {"F"}},
      {"the palette's --save after an option without its value, --record after it",
       with(palette, {"--events", "--save", P("F"), "--record", P("G")}), 4, {"F", "G"}},
      {"about's --record without its value, --screenshot after it", {"about", "--record", "--screenshot", P("F")}, 4,
       {"F"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<tavtest::WaitingFifoReader>> readers = WaitingReaders(c.fifos);
    EXPECT_EQ(c.code, Host(c.args, P("out.txt"), P("err.txt"))) << ReadText(P("err.txt"));
    ExpectEndedWithNothing(readers, c.fifos);
    EXPECT_EQ("none", tavtest::KindAt(P("o.png")));
  }
}

// A refused command line or its usage ends its unread FIFOs together, not one after another: three
// readers that each open their FIFO only once the one before has ended, in the order opposite to the
// command line's (F3 first), all end. A wait for each FIFO in turn would give up on F1 and F2 before
// their readers came, and leave them waiting for ever.
TEST_F(TavhostOutput, ARefusalEndsItsFifosTogetherWhateverOrderTheirReadersComeIn) {
  const std::vector<std::string> outputs = {"--record", P("F1"), "--save-descriptor", P("F2"), "--screenshot",
                                            P("F3")};
  for (const char* last : {"--bogus", "--help"}) {
    SCOPED_TRACE(last);
    for (const char* f : {"F1", "F2", "F3"}) {
      unlink(P(f).c_str());
      ASSERT_EQ(0, mkfifo(P(f).c_str(), 0644));
    }
    const pid_t chain = fork();
    if (chain == 0) {
      for (const char* f : {"F3", "F2", "F1"}) {
        const int fd = open(P(f).c_str(), O_RDONLY);
        char b[64];
        ssize_t n = 0;
        while (fd >= 0 && (n = read(fd, b, sizeof b)) > 0) {
        }
        if (fd < 0 || n != 0) _exit(1);
        close(fd);
      }
      _exit(0);
    }
    ASSERT_GT(chain, 0);
    std::vector<std::string> args = {"run", tavtest::Coffee(), P("o.png"), "--filter", "test::Copy", "--plugin",
                                     testPlugin};
    args.insert(args.end(), outputs.begin(), outputs.end());
    args.push_back(last);
    EXPECT_EQ(last == std::string("--help") ? 0 : 4, Host(args, P("out.txt"), P("err.txt"))) << ReadText(P("err.txt"));
    int status = -1;
    EXPECT_TRUE(EndedWithin(chain, std::chrono::seconds(60), &status)) << "a reader still waits";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ("none", tavtest::KindAt(P("o.png")));
  }
}

// `cat R & tavhost palette in.png --headless --events ev.txt --record R & kill -TERM $!` while the
// script waits: the palette writes its record and --save only at its end, so a signal that ends it
// (SIGTERM, SIGINT, SIGHUP), headless or with its window shown, gives each of their FIFOs' waiting
// readers their end, with nothing in it, and leaves nothing beside them.
TEST_F(TavhostOutput, AnEndingSignalEndsTheReadersOfThePalettesFifos) {
  std::ofstream(P("events.txt")) << "palette state\nwait 20000\n";
  for (const bool headless : {true, false}) {
    for (const char* option : {"--record", "--save"}) {
      for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(std::string(headless ? "headless, " : "shown, ") + option + ", signal " + std::to_string(sig));
        const std::string fifo = P(std::string("F") + (option == std::string("--save") ? ".png" : ".txt"));
        unlink(fifo.c_str());
        tavtest::WaitingFifoReader reader(fifo, P("got"));
        ASSERT_TRUE(reader.Waiting());
        unlink(P("out.txt").c_str());  // the last run's answers are no sign of this one's
        const pid_t pid = Start({"palette", tavtest::Coffee(), headless ? "--headless" : "--show", "--fake-filter",
                                 "5104", "--events", P("events.txt"), "--plugins", Env("TAV_PLUGINS_DIR"), option,
                                 fifo},
                                [&] {
                                  dup2(open(P("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
                                  dup2(open(P("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
                                  tavtest::TakeEndingSignalsAsInATerminal();
                                });
        ASSERT_GT(pid, 0);
        int status = 0;
        bool waiting = false, ended = false;
        // The script's wait has begun once its first line is answered (the bound only keeps a palette
        // that never gets there from hanging the suite).
        for (int tick = 0; tick < 2400 && !waiting && !ended; ++tick) {
          waiting = ReadText(P("out.txt")).find("palette state -> ") != std::string::npos;
          ended = !waiting && waitpid(pid, &status, WNOHANG) == pid;
          if (!waiting && !ended) usleep(50000);
        }
        if (!ended) kill(pid, waiting ? sig : SIGKILL);
        ASSERT_TRUE(ended || EndedWithin(pid, std::chrono::seconds(60), &status));
        EXPECT_TRUE(waiting) << "the script did not reach its wait: " << ReadText(P("err.txt"));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        EXPECT_TRUE(reader.EndedWithin(std::chrono::seconds(60))) << "the reader still waits";
        EXPECT_EQ("", ReadText(P("got")));
        EXPECT_EQ("fifo", tavtest::KindAt(fifo));
        const std::vector<std::string> left = LeftBeside();
        EXPECT_TRUE(left.empty()) << left.front();
      }
    }
  }
}

// Sets the attributes (FS_APPEND_FL, FS_IMMUTABLE_FL) of path to flags, as chattr does; false where
// its file system keeps none.
bool SetAttributes(const std::string& path, int flags) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int now = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
  now = (now & ~(FS_APPEND_FL | FS_IMMUTABLE_FL)) | flags;
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
  close(fd);
  return ok;
}

// The names of what a run left beside its outputs in folder.
std::string LeftIn(const std::string& folder) {
  std::string left;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name).find(".tavhost-") != std::string::npos) left += std::string(e->d_name) + " ";
    closedir(d);
  }
  return left;
}

// A set one of whose renames would fail is refused before the work (exit 4, one line naming the
// file and why), and both its outputs are left as they were, with nothing beside them. As an
// ordinary user: another user's file in a sticky folder (as in /tmp). As root: a file another is
// mounted on, an append-only and an immutable file, a file in an append-only or immutable folder.
TEST_F(TavhostOutput, ASetThatCannotBeReplacedWholeIsRefusedBeforeTheWork) {
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root, to mount, set attributes and run as nobody";
  ASSERT_EQ(0, chmod(dir.c_str(), 0755));
  // Attributes where the file system keeps them: the test's folder, else a file system mounted on it.
  const std::string folder = P("F"), sticky = P("S");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  std::ofstream(folder + "/probe") << "x";
  bool mounted = false;
  if (!SetAttributes(folder + "/probe", FS_APPEND_FL)) {
    mounted = mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64m,mode=0755") == 0;
    std::ofstream(folder + "/probe") << "x";
  }
  const bool attributes = SetAttributes(folder + "/probe", FS_APPEND_FL) && SetAttributes(folder + "/probe", 0);
  unlink((folder + "/probe").c_str());
  ASSERT_EQ(0, mkdir(sticky.c_str(), 0755));
  ASSERT_EQ(0, chmod(sticky.c_str(), 01777));
  ASSERT_EQ(0, mkdir((folder + "/sub").c_str(), 0755));
  const std::string mountedFrom = P("from.txt");
  std::ofstream(mountedFrom) << "old record";

  const struct {
    const char* what;
    std::string image, record;
    std::function<bool()> make, undo;  // make: false where it cannot be made here
    bool asNobody;
    std::string why;
  } kCases[] = {
      {"another user's file in a sticky folder, run as nobody", sticky + "/o.png", sticky + "/f.txt",
       [&] { return chown((sticky + "/o.png").c_str(), nobody->pw_uid, nobody->pw_gid) == 0 &&
                    chmod((sticky + "/f.txt").c_str(), 0666) == 0; },
       [] { return true; }, true,
       "it is another user's file in a sticky folder, where only its owner may replace it"},
      {"a file another is mounted on", folder + "/o.png", folder + "/f.txt",
       [&] { return mount(mountedFrom.c_str(), (folder + "/f.txt").c_str(), nullptr, MS_BIND, nullptr) == 0; },
       [&] { return umount2((folder + "/f.txt").c_str(), MNT_DETACH) == 0; }, false,
       "it is a mount point, so it cannot be replaced"},
      {"an append-only file", folder + "/o.png", folder + "/f.txt",
       [&] { return attributes && SetAttributes(folder + "/f.txt", FS_APPEND_FL); },
       [&] { return SetAttributes(folder + "/f.txt", 0); }, false, "it is append-only, so it cannot be replaced"},
      {"an immutable file", folder + "/o.png", folder + "/f.txt",
       [&] { return attributes && SetAttributes(folder + "/f.txt", FS_IMMUTABLE_FL); },
       [&] { return SetAttributes(folder + "/f.txt", 0); }, false, "it is immutable, so it cannot be replaced"},
      {"a file in an append-only folder", folder + "/o.png", folder + "/sub/f.txt",
       [&] { return attributes && SetAttributes(folder + "/sub", FS_APPEND_FL); },
       [&] { return SetAttributes(folder + "/sub", 0); }, false,
       "its folder is append-only, so no file in it can be replaced"},
      {"a file in an immutable folder", folder + "/o.png", folder + "/sub/f.txt",
       [&] { return attributes && SetAttributes(folder + "/sub", FS_IMMUTABLE_FL); },
       [&] { return SetAttributes(folder + "/sub", 0); }, false,
       "its folder is immutable, so no file in it can be replaced"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::ofstream(c.image) << "old image";
    std::ofstream(c.record) << "old record";
    if (!c.make()) {
      std::cerr << "not tried here (" << c.what << "): " << strerror(errno) << "\n";
      continue;
    }
    const int code = Host({"run", tavtest::Coffee(), c.image, "--filter", "test::Copy", "--plugin", testPlugin,
                           "--record", c.record},
                          P("out.txt"), P("err.txt"), [&] {
                            if (c.asNobody && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
                                               setuid(nobody->pw_uid) != 0))
                              _exit(125);
                          });
    EXPECT_EQ(4, code);
    EXPECT_EQ("tavhost: cannot write " + c.record + ": " + c.why + "\n", HostLines()) << ReadText(P("err.txt"));
    EXPECT_TRUE(ReadText(c.image) == "old image") << "the image was replaced";
    EXPECT_TRUE(ReadText(c.record) == "old record") << "the record was replaced";
    EXPECT_EQ("", LeftIn(c.record.substr(0, c.record.rfind('/'))) + LeftIn(c.image.substr(0, c.image.rfind('/'))));
    EXPECT_TRUE(c.undo());
    unlink(c.image.c_str());
    unlink(c.record.c_str());
  }
  if (mounted) umount2(folder.c_str(), MNT_DETACH);
}

// `mkfifo P; tavhost run ... --record P` with nobody ever reading P: a run refused before its work
// (a --set value that does not read, one out of the panel's range, one of the wrong form, a --param
// value that does not read) and one the plug-in refuses (a filter it does not have) end (exit 4)
// instead of waiting for a reader, and leave P a FIFO and the image unwritten.
TEST_F(TavhostOutput, ARefusalOrAFailureDoesNotWaitForAReaderOfAFifo) {
  ASSERT_EQ(0, mkfifo(P("P").c_str(), 0644));
  const struct {
    const char* what;
    std::vector<std::string> options;
    const char* reason;  // the refusal's or failure's own words, said besides the FIFO's
  } kCases[] = {
      {"a --set value that does not read", {"--filter", "lup3::Foliage", "--set", "slider1val=abc"}, "not \"abc\""},
      {"a --set value out of range", {"--filter", "lup3::Foliage", "--set", "slider1val=500"}, "500"},
      {"a --set value of the wrong form", {"--filter", "lup3::Vignette", "--set", "pt:positionPicker=1,2,3"},
       "not \"1,2,3\""},
      {"a --param value that does not read", {"--filter", "lup3::Foliage", "--param", "int:tile=2x"}, "not \"2x\""},
      {"a filter the plug-in does not have", {"--filter", "lup3::Nope"}, "has no filter \"lup3::Nope\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"run", tavtest::Coffee(), P("o.png")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--record", P("P")});
    const pid_t pid = StartToFiles(args);
    // The bound only keeps a run that waits for ever from hanging the suite.
    int status = 0;
    EXPECT_TRUE(EndedWithin(pid, std::chrono::seconds(90), &status)) << "the run still waits for a reader";
    EXPECT_EQ(4, WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ReadText(P("err.txt"));
    EXPECT_NE("", HostLines()) << "nothing said";
    EXPECT_NE(std::string::npos, ReadText(P("err.txt")).find(c.reason)) << ReadText(P("err.txt"));
    EXPECT_EQ("fifo", tavtest::KindAt(P("P")));
    EXPECT_EQ("none", tavtest::KindAt(P("o.png")));
  }
}

// `mkfifo P; tavhost run ... --record P` (and a palette's), P's reader coming only after longer than
// a failed run waits for one: a run that has not failed waits for it however late, and gives it the
// whole record (exit 0).
TEST_F(TavhostOutput, ARunThatHasNotFailedWaitsForALateReaderOfItsFifo) {
  for (const FileOutput& o : FileOutputs()) {
    if (o.before.back() != "--record") continue;
    SCOPED_TRACE(o.what);
    unlink(P("P").c_str());
    ASSERT_EQ(0, mkfifo(P("P").c_str(), 0644));
    std::vector<std::string> args = o.before;
    args.push_back(P("P"));
    const pid_t pid = StartToFiles(args);
    // Left without a reader for 8 seconds, four times what a failed run gives one.
    int status = 0;
    const bool gaveUp = EndedWithin(pid, std::chrono::seconds(8), &status, false);
    EXPECT_FALSE(gaveUp) << "the run did not wait for a reader: " << ReadText(P("err.txt"));
    if (!gaveUp) {
      tavtest::WaitingFifoReader reader(P("P"), P("got"));
      EXPECT_TRUE(reader.EndedWithin(std::chrono::seconds(60))) << "the reader still waits";
      // The bound only keeps a run that waits for ever from hanging the suite.
      EXPECT_TRUE(EndedWithin(pid, std::chrono::seconds(60), &status)) << "the run still waits";
      EXPECT_EQ(0, WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ReadText(P("err.txt"));
      EXPECT_NE("", ReadText(P("got")));
    }
  }
}

// `mknod N1 c 1 3; mknod N2 c 1 3`: two nodes of one device are one output named twice, refused
// before any work (exit 4, one line), as two names of one FIFO are.
TEST_F(TavhostOutput, TwoNodesOfOneDeviceAreOneOutputNamedTwice) {
  if (!tavtest::MakeDevice(P("N1"), false) || !tavtest::MakeDevice(P("N2"), false))
    GTEST_SKIP() << "no device node can be made here (mknod needs root)";
  EXPECT_EQ(4, Host({"run", tavtest::Coffee(), P("o.png"), "--filter", "test::Copy", "--plugin", testPlugin,
                     "--record", P("N1"), "--save-descriptor", P("N2")},
                    P("out.txt"), P("err.txt")));
  EXPECT_EQ("tavhost: " + P("N1") + " and " + P("N2") + " lead to one file, named for two outputs\n",
            ReadText(P("err.txt")));
  EXPECT_EQ("none", tavtest::KindAt(P("o.png")));
}

// A read-only preset: `repeat` with a user's own 0444 --state in a folder they may not write runs
// (exit 0) and leaves the state as it is, since it writes back what it read.
TEST_F(TavhostOutput, ARepeatLeavesAReadOnlyStateItDoesNotChange) {
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root, to run a child as nobody";
  ASSERT_EQ(0, chmod(dir.c_str(), 0777));
  const std::string presets = P("presets"), state = P("presets/s.state");
  ASSERT_EQ(0, mkdir(presets.c_str(), 0755));
  ASSERT_EQ(0, Host({"run", tavtest::Coffee(), P("a.png"), "--filter", "test::Copy", "--plugin", testPlugin,
                     "--state", state},
                    P("out.txt"), P("err.txt")))
      << ReadText(P("err.txt"));
  ASSERT_EQ(0, chown(state.c_str(), nobody->pw_uid, nobody->pw_gid));
  ASSERT_EQ(0, chmod(state.c_str(), 0444));
  const std::string before = ReadText(state);
  struct stat was, now;
  ASSERT_EQ(0, stat(state.c_str(), &was));
  EXPECT_EQ(0, Host({"repeat", tavtest::Coffee(), P("b.png"), "--plugin", testPlugin, "--state", state},
                    P("out.txt"), P("err.txt"), [&] {
                      if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                        _exit(125);
                    }))
      << ReadText(P("err.txt"));
  EXPECT_EQ("", HostLines());
  EXPECT_EQ("file", tavtest::KindAt(P("b.png")));
  ASSERT_EQ(0, stat(state.c_str(), &now));
  EXPECT_EQ(was.st_ino, now.st_ino) << "the state was replaced";
  EXPECT_EQ(0444u, now.st_mode & 07777);
  EXPECT_TRUE(before == ReadText(state)) << "the state changed";
  EXPECT_EQ("", LeftIn(presets) + LeftIn(dir));
}

// `cat P & cat Q & tavhost run ... --record P --save-descriptor Q`: two FIFOs are two outputs,
// each reader gets its own.
TEST_F(TavhostOutput, TwoFifosAreTwoOutputsEachRead) {
  tavtest::FifoReader record(P("P")), descriptor(P("Q"));
  ASSERT_TRUE(record.Ready() && descriptor.Ready());
  EXPECT_EQ(0, Host({"run", tavtest::Coffee(), P("o.png"), "--filter", "test::Copy", "--plugin", testPlugin,
                     "--record", P("P"), "--save-descriptor", P("Q")},
                    P("out.txt"), P("err.txt")))
      << ReadText(P("err.txt"));
  EXPECT_NE(std::string::npos, record.Text().find("descriptor-in 'p000' TEXT \"str:SelectedFilter=test::Copy\"\n"));
  EXPECT_EQ(0u, descriptor.Text().find("'dRes' intg 5104\n"));
  EXPECT_EQ("fifo", tavtest::KindAt(P("P")));
  EXPECT_EQ("fifo", tavtest::KindAt(P("Q")));
}

// A sandbox for the calling process and what it starts where statx is missing (ENOSYS: the C
// library then stands in for it, telling no attributes). False where none can be set.
bool StatxMissing() {
  struct sock_filter rules[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_statx, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof rules / sizeof rules[0]), rules};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Where statx is missing, an immutable file and an append-only folder are still refused before
// the work (exit 4, one line naming the file and why), both outputs left as they were.
TEST_F(TavhostOutput, WhereStatxIsMissingAnImmutableFileOrAnAppendOnlyFolderIsRefusedBeforeTheWork) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to set attributes";
  {
    const pid_t probe = fork();
    if (probe == 0) _exit(StatxMissing() ? 0 : 1);
    int status = 0;
    waitpid(probe, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "no seccomp filter can be set here";
  }
  const std::string folder = P("F");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  ASSERT_EQ(0, mkdir((folder + "/sub").c_str(), 0755));
  std::ofstream(folder + "/probe") << "x";
  const bool attributes = SetAttributes(folder + "/probe", FS_APPEND_FL) && SetAttributes(folder + "/probe", 0);
  unlink((folder + "/probe").c_str());
  if (!attributes) GTEST_SKIP() << "the test's file system keeps no attributes";
  const struct {
    const char* what;
    std::string record, attributed;
    int flags;
    std::string why;
  } kCases[] = {
      {"an immutable file", folder + "/f.txt", folder + "/f.txt", FS_IMMUTABLE_FL,
       "it is immutable, so it cannot be replaced"},
      {"a file in an append-only folder", folder + "/sub/f.txt", folder + "/sub", FS_APPEND_FL,
       "its folder is append-only, so no file in it can be replaced"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string image = folder + "/o.png";
    std::ofstream(image) << "old image";
    std::ofstream(c.record) << "old record";
    ASSERT_TRUE(SetAttributes(c.attributed, c.flags));
    const int code = Host({"run", tavtest::Coffee(), image, "--filter", "test::Copy", "--plugin", testPlugin,
                           "--record", c.record},
                          P("out.txt"), P("err.txt"), [] {
                            if (!StatxMissing()) _exit(122);
                          });
    EXPECT_TRUE(SetAttributes(c.attributed, 0));
    EXPECT_EQ(4, code);
    EXPECT_EQ("tavhost: cannot write " + c.record + ": " + c.why + "\n", HostLines()) << ReadText(P("err.txt"));
    EXPECT_EQ("old image", ReadText(image));
    EXPECT_EQ("old record", ReadText(c.record));
    EXPECT_EQ("", LeftIn(folder) + LeftIn(folder + "/sub"));
    unlink(image.c_str());
    unlink(c.record.c_str());
  }
}

}  // namespace
