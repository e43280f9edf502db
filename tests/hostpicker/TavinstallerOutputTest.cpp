// The installer runner's record and picture are written as the stand-in editor writes its outputs:
// on a full folder and on a read-only one each is said in one line naming it, the run ends with
// exit 4, and the files from an earlier run stay byte for byte, with nothing left beside them; what
// a killed run left beside them goes with the next run.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NearlyFullFolder.h"
#include "NonRegularFiles.h"
#include "TestProcess.h"
#include "ToolkitComplaints.h"
#include "standin/image_io.h"

// Last: Xlib's macros (None, Status, Bool) must not meet the other headers.
#include "ShownWindowOf.h"

namespace {

using tavtest::Env;
using tavtest::ReadText;

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// A socket at path, as a Wayland display's, that takes each connection and ends it at once: the
// toolkit, finding no Wayland display there, goes to the X display.
class ConnectionEnder {
 public:
  explicit ConnectionEnder(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that fills the name whole, with no NUL after it, is one the system takes.
    if (path.size() > sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path.data(), path.size());
    m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0777) != 0 || listen(m_fd, 16) != 0)
      return;
    m_thread = std::thread([this] {
      while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const int c = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) close(c);
      }
    });
  }
  ~ConnectionEnder() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) close(m_fd);
  }
  ConnectionEnder(const ConnectionEnder&) = delete;
  ConnectionEnder& operator=(const ConnectionEnder&) = delete;
  bool Ready() const { return m_thread.joinable(); }

 private:
  int m_fd = -1;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
};

// The runner's own lines on standard error (the toolkit may warn besides).
std::string RunnerLines(const std::string& err) {
  std::istringstream in(err);
  std::string lines;
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, 14, "tavinstaller: ") == 0) lines += line + "\n";
  return lines;
}

TEST(InstallerOutputs, ARecordAndAPictureThatCannotBeWrittenLeaveTheOldOnesWhole) {
  // The page shows on an X server of the test's own (nothing is sent to it).
  const tavtest::PrivateXServer screen;
  ASSERT_FALSE(screen.Name().empty()) << "no X server could be started (is Xvfb installed?)";
  char tmpl[] = "/tmp/tavinstaller-outputXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  struct Removed {
    std::string dir;
    ~Removed() { std::system(("rm -rf '" + dir + "'").c_str()); }
  } const removed{tmpl};  // after the file system below is unmounted
  const std::string dir = tmpl, hosts = dir + "/hosts", out = dir + "/out";
  ASSERT_EQ(0, mkdir(hosts.c_str(), 0755));
  ASSERT_EQ(0, mkdir(out.c_str(), 0755));
  std::ofstream(hosts + "/TAV_LUP3_Hosts.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "<key>found</key><string>1</string>\n<key>Count</key><integer>0</integer>\n</dict>\n</plist>\n";
  tavtest::NearlyFullFolder disk(out, 64 * 1024);
  if (!disk.Ready()) GTEST_SKIP() << "no file system can be mounted here (CI runs as root)";
  const std::string record = out + "/run.txt", picture = out + "/page.png";
  auto run = [&](const std::vector<std::string>& outputs) {
    std::vector<std::string> args = {"--pane", Env("TAV_PLUGINS_DIR") + "/HostPickerPane.plugin", "--hosts-dir",
                                     hosts, "--instant-ticks", "--exit", "forward"};
    args.insert(args.end(), outputs.begin(), outputs.end());
    return tavtest::RunProgram(Env("TAVINSTALLER"), args, dir + "/stdout.txt", dir + "/stderr.txt",
                               {{"DISPLAY", screen.Name().c_str()}, {"PL_APPLICATION_DIRS", ""}, {"NO_AT_BRIDGE", "1"}},
                               120);
  };
  // What a run killed while it wrote them left beside them goes with the next run over them.
  for (const std::string& file : {record, picture}) std::ofstream(file + ".tavhost-tmp-999999-abcdef") << "cut";
  const tavtest::ProcessResult first = run({"--record", record, "--screenshot", picture});
  ASSERT_EQ(0, first.code) << first.err;
  ASSERT_EQ((std::set<std::string>{"filler", "page.png", "run.txt"}), Names(out));
  const std::string oldRecord = ReadText(record), oldPicture = ReadText(picture);
  ASSERT_NE("", oldRecord);
  ASSERT_EQ(0u, oldPicture.find("\x89PNG"));
  {
    // The rest of the room taken.
    const int fd = open((out + "/rest").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
  }
  for (const char* why : {"No space left on device", "Read-only file system"}) {
    if (std::string(why) == "Read-only file system") {
      ASSERT_TRUE(disk.MakeReadOnly());
    }
    // Each output on its own, so that each one's failure is seen to end the run.
    for (const std::string& file : {record, picture}) {
      SCOPED_TRACE(std::string(why) + ", " + file);
      const tavtest::ProcessResult r = run({file == record ? "--record" : "--screenshot", file});
      EXPECT_EQ(4, r.code) << r.err;
      EXPECT_EQ("tavinstaller: cannot write " + file + ": " + why + "\n", RunnerLines(r.err)) << r.err;
      EXPECT_EQ(oldRecord, ReadText(record));
      EXPECT_TRUE(oldPicture == ReadText(picture)) << "the old picture changed";
      EXPECT_EQ((std::set<std::string>{"filler", "page.png", "rest", "run.txt"}), Names(out));
    }
  }
}

// The runner's outputs as the stand-in editor's: a link (also one to nothing yet) is written
// through and stays; a device is written into and stays, a full one said in one line (exit 4); a
// FIFO's reader gets the output.
class InstallerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(screen.Name().empty()) << "no X server could be started (is Xvfb installed?)";
    char tmpl[] = "/tmp/tavinstaller-placesXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir = tmpl;
    ASSERT_EQ(0, mkdir(P("hosts").c_str(), 0755));
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string P(const std::string& name) const { return dir + "/" + name; }
  std::vector<std::string> Args(const std::vector<std::string>& outputs) const {
    std::vector<std::string> args = {"--pane", Env("TAV_PLUGINS_DIR") + "/HostPickerPane.plugin", "--hosts-dir",
                                     P("hosts"), "--instant-ticks", "--exit", "forward"};
    args.insert(args.end(), outputs.begin(), outputs.end());
    return args;
  }
  // Starts the runner with args on the test's display once `streams` has set up its standard
  // streams in the child.
  template <typename Streams>
  pid_t Start(const std::vector<std::string>& args, Streams streams) const {
    const pid_t pid = fork();
    if (pid == 0) {
      streams();
      setenv("DISPLAY", screen.Name().c_str(), 1);
      setenv("NO_AT_BRIDGE", "1", 1);
      const std::string program = Env("TAVINSTALLER");
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    return pid;
  }
  // Starts a person's run (no --exit) with its record to R on the display, the ending signals
  // reaching it as in a terminal.
  pid_t StartPersonsRun(const std::string& display) const {
    return tavtest::StartProgram(
        Env("TAVINSTALLER"),
        {"--pane", Env("TAV_PLUGINS_DIR") + "/HostPickerPane.plugin", "--hosts-dir", P("hosts"), "--instant-ticks",
         "--record", P("R")},
        P("stdout.txt"), P("stderr.txt"),
        {{"DISPLAY", display.c_str()}, {"WAYLAND_DISPLAY", nullptr}, {"NO_AT_BRIDGE", "1"}},
        tavtest::TakeEndingSignalsAsInATerminal);
  }
  // Whether the run's page shows on the display (the bound only keeps a window that never shows
  // from hanging the suite); one that does not is killed.
  bool PageShows(const std::string& display, pid_t pid) const {
    Display* x = XOpenDisplay(display.c_str());
    bool shown = false;
    for (int tick = 0; x && tick < 1200 && !shown; ++tick) {
      shown = tavtest::ShownWindowOf(x, pid) != 0;
      if (!shown) usleep(50000);
    }
    if (x) XCloseDisplay(x);
    if (!shown) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    return shown;
  }
  tavtest::ProcessResult Run(const std::vector<std::string>& outputs) {
    const tavtest::ProcessResult r =
        tavtest::RunProgram(Env("TAVINSTALLER"), Args(outputs), P("stdout.txt"), P("stderr.txt"),
                            {{"DISPLAY", screen.Name().c_str()}, {"PL_APPLICATION_DIRS", ""}, {"NO_AT_BRIDGE", "1"}}, 120);
    EXPECT_TRUE(tavtest::NoToolkitComplaint(r.err));
    return r;
  }

  // The page shows on an X server of the test's own (nothing is sent to it).
  const tavtest::PrivateXServer screen;
  std::string dir;
};

TEST_F(InstallerRun, TheRecordAndThePictureGoThroughALinkAndIntoADeviceOrAFifo) {
  const bool devices = tavtest::MakeDevice(P("probe"), false);
  unlink(P("probe").c_str());
  for (const char* option : {"--record", "--screenshot"}) {
    const bool picture = std::string(option) == "--screenshot";
    auto written = [&](const std::string& text) {
      return picture ? text.compare(0, 4, "\x89PNG") == 0 : text.compare(0, 14, "enter forward\n") == 0;
    };
    const std::string target = P("t.png"), link = P("link.png"), dangling = P("dangling.png"), made = P("made.png");
    const std::string null = P("null.png"), full = P("full.png"), fifo = P("fifo.png");
    for (const std::string& f : {target, link, dangling, made, null, full, fifo}) unlink(f.c_str());
    std::ofstream(target) << "old";
    ASSERT_EQ(0, symlink("t.png", link.c_str()));
    ASSERT_EQ(0, symlink("made.png", dangling.c_str()));
    {
      SCOPED_TRACE(std::string(option) + ", links");
      for (const std::string& path : {link, dangling}) {
        const tavtest::ProcessResult r = Run({option, path});
        EXPECT_EQ(0, r.code) << r.err;
        EXPECT_EQ("link", tavtest::KindAt(path));
      }
      EXPECT_TRUE(written(ReadText(target))) << ReadText(target);
      EXPECT_TRUE(written(ReadText(made)));
    }
    if (devices) {
      SCOPED_TRACE(std::string(option) + ", devices");
      ASSERT_TRUE(tavtest::MakeDevice(null, false) && tavtest::MakeDevice(full, true));
      tavtest::ProcessResult r = Run({option, null});
      EXPECT_EQ(0, r.code) << r.err;
      r = Run({option, full});
      EXPECT_EQ(4, r.code) << r.err;
      EXPECT_EQ("tavinstaller: cannot write " + full + ": No space left on device\n", RunnerLines(r.err)) << r.err;
      EXPECT_EQ("character device", tavtest::KindAt(null));
      EXPECT_EQ("character device", tavtest::KindAt(full));
    }
    {
      SCOPED_TRACE(std::string(option) + ", a FIFO with a reader");
      tavtest::FifoReader reader(fifo);
      ASSERT_TRUE(reader.Ready());
      const tavtest::ProcessResult r = Run({option, fifo});
      EXPECT_EQ(0, r.code) << r.err;
      EXPECT_TRUE(written(reader.Text()));
      EXPECT_EQ("fifo", tavtest::KindAt(fifo));
    }
    for (const std::string& name : Names(dir))
      EXPECT_EQ(std::string::npos, name.find(".tavhost-")) << name;
  }
}

// The picture is the window's content as it shows, edge to edge: every pixel of its border is the
// page's background, none of the screen beside the window and no column or row left undrawn.
TEST_F(InstallerRun, ThePictureIsThePageEdgeToEdge) {
  const tavtest::ProcessResult r = Run({"--screenshot", P("page.png")});
  ASSERT_EQ(0, r.code) << r.err;
  const standin::Image page = standin::ReadImageFile(P("page.png")).layer;
  ASSERT_TRUE(page.width > 2 && page.height > 2);
  auto colour = [&](int32_t x, int32_t y) {
    std::vector<uint16_t> samples;
    for (const standin::Plane& p : page.planes) samples.push_back(p.At(x, y));
    return samples;
  };
  const std::vector<uint16_t> background = colour(0, 0);
  int unlike = 0;
  std::string first;  // where the first few of another colour are
  auto check = [&](int32_t x, int32_t y) {
    if (colour(x, y) != background && ++unlike <= 4) first += " " + std::to_string(x) + "," + std::to_string(y);
  };
  for (int32_t x = 0; x < page.width; ++x) {
    check(x, 0);
    check(x, page.height - 1);
  }
  for (int32_t y = 0; y < page.height; ++y) {
    check(0, y);
    check(page.width - 1, y);
  }
  EXPECT_EQ(0, unlike) << "border pixels unlike its corner, among them" << first;
}

// `tavinstaller ... 2>&-`: standard error is /dev/null before the display's connection is opened,
// so a line the run says never goes to the X server (where the run would wait for ever): an output
// it cannot write still ends it, with exit 4; and no descriptor the run opens takes a closed
// stream's place. Without a display it says so in one line, exit 6.
TEST_F(InstallerRun, AClosedStandardErrorOrNoDisplayEndsTheRunSayingWhy) {
  const pid_t pid = Start(Args({"--record", P("missing/run.txt")}), [&] {
    const int out = open(P("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    close(STDERR_FILENO);
  });
  ASSERT_GT(pid, 0);
  int status = 0;
  bool ended = false;
  // The bound only keeps a hung run from hanging the suite: the run takes about a second.
  for (int tick = 0; tick < 1200 && !ended; ++tick) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) usleep(50000);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(ended) << "still running after 60 s";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << "status " << status;

  // While a run started with all three streams closed waits for its person, each is /dev/null.
  const std::vector<std::string> waiting = {"--pane", Env("TAV_PLUGINS_DIR") + "/HostPickerPane.plugin",
                                            "--hosts-dir", P("hosts"), "--instant-ticks"};
  const pid_t person = Start(waiting, [] {
    for (int fd = 0; fd < 3; ++fd) close(fd);
  });
  ASSERT_GT(person, 0);
  auto stream = [&](int fd) {
    char target[256] = {};
    const std::string link = "/proc/" + std::to_string(person) + "/fd/" + std::to_string(fd);
    return readlink(link.c_str(), target, sizeof target - 1) > 0 ? std::string(target) : std::string();
  };
  std::string streams;
  // The bound only keeps a fault from hanging the suite.
  for (int tick = 0; tick < 600 && streams != "/dev/null /dev/null /dev/null"; ++tick) {
    if (tick > 0) usleep(50000);
    streams = stream(0) + " " + stream(1) + " " + stream(2);
  }
  EXPECT_EQ("/dev/null /dev/null /dev/null", streams);
  kill(person, SIGTERM);
  waitpid(person, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;

  const tavtest::ProcessResult r =
      tavtest::RunProgram(Env("TAVINSTALLER"), Args({"--record", P("run.txt")}), P("stdout.txt"), P("stderr.txt"),
                          {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}}, 120);
  EXPECT_EQ(6, r.code) << r.err;
  EXPECT_EQ("tavinstaller: no display: DISPLAY is unset\n", r.err);
}

// A bad command line is two lines, the first naming the option, the second pointing at --help, exit
// 2, with a display or without one (before any display is asked for), and nothing is written; a
// value option given twice is refused, not dropped for the second. --help prints the usage, exit 0;
// into a full standard output it says so, exit 4.
TEST_F(InstallerRun, ABadCommandLineIsRefusedInTwoLinesWithOrWithoutADisplay) {
  const struct {
    std::vector<std::string> args;
    std::string line;
  } kCases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--record", P("a.txt"), "--record", P("b.txt")}, "--record is given twice; it takes one value"},
      {{"--screenshot", P("a.png"), "--exit", "forward", "--screenshot", P("b.png")},
       "--screenshot is given twice; it takes one value"},
      {{"--exit", "forward", "--exit", "backward"}, "--exit is given twice; it takes one value"},
      // Twice with one value is twice all the same.
      {{"--record", P("a.txt"), "--record", P("a.txt")}, "--record is given twice; it takes one value"},
      {{"--screenshot", P("a.png"), "--exit", "forward", "--screenshot", P("a.png")},
       "--screenshot is given twice; it takes one value"},
      {{"--record"}, "--record needs a value"},
      {{"--record", ""}, "--record needs a file name"},
      {{"--exit", "sideways"}, "--exit takes forward or backward, not \"sideways\""},
      {{"--screenshot", P("a.png")}, "--screenshot is for a scripted run: give --exit too"},
      {{"page.png"}, "unknown option page.png"},
      // An empty value is none: the root's hosts file, the default direction.
      {{"--hosts-dir", ""}, "--hosts-dir needs a value, not an empty one"},
      {{"--pane", ""}, "--pane needs a value, not an empty one"},
      {{"--enter", ""}, "--enter needs a value, not an empty one"},
      {{"--exit", ""}, "--exit needs a value, not an empty one"},
  };
  for (const bool display : {true, false}) {
    const std::vector<tavtest::EnvChange> env = {{"DISPLAY", display ? screen.Name().c_str() : nullptr},
                                                 {"WAYLAND_DISPLAY", nullptr}, {"NO_AT_BRIDGE", "1"}};
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.line + (display ? "" : ", no display"));
      // The pane and the hosts' folder, unless the case gives its own.
      std::vector<std::string> args;
      for (const std::pair<std::string, std::string>& given :
           {std::make_pair(std::string("--pane"), Env("TAV_PLUGINS_DIR") + "/HostPickerPane.plugin"),
            std::make_pair(std::string("--hosts-dir"), P("hosts"))})
        if (std::find(c.args.begin(), c.args.end(), given.first) == c.args.end())
          args.insert(args.end(), {given.first, given.second});
      args.push_back("--instant-ticks");
      args.insert(args.end(), c.args.begin(), c.args.end());
      const tavtest::ProcessResult r =
          tavtest::RunProgram(Env("TAVINSTALLER"), args, P("stdout.txt"), P("stderr.txt"), env, 120);
      EXPECT_EQ(2, r.code) << r.err;
      EXPECT_EQ("tavinstaller: " + c.line + "\nTry 'tavinstaller --help'.\n", r.err);
      EXPECT_EQ("", r.out);
      EXPECT_EQ("hosts\nstderr.txt\nstdout.txt\n", tavtest::FolderNames(dir)) << "something was written";
    }
    // The usage, however it is asked for: nothing after --help (or -h) is read as an option.
    const std::vector<std::string> kHelp[] = {{"--record", P("a.txt"), "--help"}, {"--help", "--bogus"}, {"-h"}};
    for (const std::vector<std::string>& help : kHelp) {
      SCOPED_TRACE(help.front() + " " + help.back() + (display ? "" : ", no display"));
      const tavtest::ProcessResult r =
          tavtest::RunProgram(Env("TAVINSTALLER"), help, P("stdout.txt"), P("stderr.txt"), env, 120);
      EXPECT_EQ(0, r.code) << r.err;
      EXPECT_EQ(0u, r.out.find("usage: tavinstaller [--pane DIR] [--hosts-dir DIR] [--instant-ticks] [--record FILE]\n"))
          << r.out;
      EXPECT_NE(std::string::npos, r.out.find("  --screenshot FILE ")) << r.out;
      EXPECT_EQ("", r.err);
      EXPECT_EQ("hosts\nstderr.txt\nstdout.txt\n", tavtest::FolderNames(dir)) << "something was written";
    }
    SCOPED_TRACE(display ? "--help" : "--help, no display");
    const tavtest::ProcessResult full =
        tavtest::RunProgram(Env("TAVINSTALLER"), {"--help"}, P("stdout.txt"), P("stderr.txt"), env, 120, [] {
          const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
          if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(125);
        });
    EXPECT_EQ(4, full.code) << full.err;
    EXPECT_EQ("tavinstaller: cannot write standard output: No space left on device\n", full.err);
  }
}

// `mkfifo R; cat R & tavinstaller --record R ...`: on every way out the reader gets its end, with
// nothing in it, and no run waits for ever: without a display (exit 6), on a display no server
// listens at, on one whose server takes the connection and never answers (it is stopped: exit 6,
// one line saying so, where the toolkit's own connection would wait for ever; also when
// WAYLAND_DISPLAY names a Wayland display that is not there, which sends the toolkit to that X
// display, also where no runtime folder is set for it to be in, and where its name is longer than a
// socket's name holds; one whose socket ends each connection sends it there too, where it finds no
// server), with DISPLAY set but empty, when the command line is refused after the
// record was named (also as the second of two, or after an option left without its value) or asks
// for --help, and
// when another output is refused before the page shows (exit 4: a folder that does not exist, or,
// run as an ordinary user, one of their own they may not write; also with a FIFO nobody reads for
// the picture). As root and as nobody.
TEST_F(InstallerRun, EveryWayOutEndsTheReaderOfAFifoAndNoRunWaitsForEver) {
  const passwd* nobody = getpwnam("nobody");
  const bool root = geteuid() == 0 && nobody;
  const char* kNoServer = ":4097";
  ASSERT_NE(0, access("/tmp/.X11-unix/X4097", F_OK)) << "a server listens at " << kNoServer;
  const tavtest::PrivateXServer stopped;
  ASSERT_FALSE(stopped.Name().empty()) << "no X server could be started (is Xvfb installed?)";
  ASSERT_EQ(0, kill(stopped.Pid(), SIGSTOP));
  ASSERT_EQ(0, chmod(dir.c_str(), 0755));
  ASSERT_EQ(0, mkfifo(P("unread.png").c_str(), 0666));
  ASSERT_EQ(0, chmod(P("unread.png").c_str(), 0666));  // whatever the umask
  ASSERT_EQ(0, mkdir(P("own").c_str(), 0555));
  const ConnectionEnder wayland(P("wayland-ends"));
  ASSERT_TRUE(wayland.Ready());
  if (root) {
    ASSERT_EQ(0, chown(P("own").c_str(), nobody->pw_uid, nobody->pw_gid));
  }
  const std::string noFolder = "cannot write " + P("nodir/p.png") + ": its folder " + P("nodir") + " does not exist";
  const std::string longWayland(200, 'w');
  // A name whose path in the runtime folder fills a socket's name whole, leaving no room for the end
  // the toolkit's library writes after it: that library cannot reach it, so it goes to X, and a
  // socket there that takes connections changes nothing.
  const std::string fullWayland(sizeof(sockaddr_un{}.sun_path) - dir.size() - 1, 'f');
  const ConnectionEnder fullSocket(P(fullWayland));
  ASSERT_TRUE(fullSocket.Ready());
  const struct {
    const char* what;
    const char* display;
    std::vector<std::string> outputs;
    int code;
    std::string line;   // "": none
    bool onlyAsNobody;  // root writes in any folder
    const char* wayland = nullptr;  // WAYLAND_DISPLAY, a name in XDG_RUNTIME_DIR
    bool runtimeDir = true;         // with wayland: XDG_RUNTIME_DIR set (else unset)
    bool outputsFirst = false;      // the outputs are the first words of the command line
  } kCases[] = {
      {"no display", nullptr, {"--record", P("R")}, 6, "no display: DISPLAY is unset", false},
      {"a display no server listens at", kNoServer, {"--record", P("R")}, 6,
       "the display " + std::string(kNoServer) + " does not answer (no X server there accepts a connection)", false},
      {"a display that never answers", stopped.Name().c_str(), {"--record", P("R")}, 6,
       "the display " + stopped.Name() + " does not answer (a connection to it got no answer within 10 seconds)",
       false},
      {"a display that never answers, WAYLAND_DISPLAY naming none", stopped.Name().c_str(), {"--record", P("R")}, 6,
       "the display " + stopped.Name() + " does not answer (a connection to it got no answer within 10 seconds)",
       false, "wayland-gone"},
      {"a display no server listens at, WAYLAND_DISPLAY naming one in no runtime folder", kNoServer,
       {"--record", P("R")}, 6,
       "the display " + std::string(kNoServer) + " does not answer (no X server there accepts a connection)", false,
       "wayland-0", false},
      {"a display no server listens at, WAYLAND_DISPLAY longer than a socket's name", kNoServer, {"--record", P("R")},
       6, "the display " + std::string(kNoServer) + " does not answer (no X server there accepts a connection)",
       false, longWayland.c_str()},
      {"a display no server listens at, WAYLAND_DISPLAY naming a socket that ends each connection", kNoServer,
       {"--record", P("R")}, 6, "the display " + std::string(kNoServer) + " cannot be opened", false, "wayland-ends"},
      {"a display no server listens at, WAYLAND_DISPLAY naming a socket whose path fills a socket's name", kNoServer,
       {"--record", P("R")}, 6,
       "the display " + std::string(kNoServer) + " does not answer (no X server there accepts a connection)", false,
       fullWayland.c_str()},
      {"an empty DISPLAY", "", {"--record", P("R")}, 6, "no display: DISPLAY is unset", false},
      {"the record given twice, its FIFO the second", screen.Name().c_str(), {"--record", P("r.txt"), "--record", P("R")},
       2, "--record is given twice; it takes one value", false},
      {"an unknown option after the record", screen.Name().c_str(), {"--record", P("R"), "--bogus"}, 2,
       "unknown option --bogus", false},
      {"an unknown option after the record, the record the first word", screen.Name().c_str(),
       {"--record", P("R"), "--bogus"}, 2, "unknown option --bogus", false, nullptr, true, true},
      {"a hosts folder named like the record's option, then the record and a bad word", screen.Name().c_str(),
       {"--hosts-dir", "--record", "--record", P("R"), "--bogus"}, 2, "unknown option --bogus", false},
      {"a direction without its value before the record and the picture", screen.Name().c_str(),
       {"--exit", "--record", P("R"), "--screenshot", P("R2.png")}, 2, "--exit takes forward or backward, not \"--record\"",
       false, nullptr, true, true},
      {"the picture without its value before the record", screen.Name().c_str(),
       {"--screenshot", "--record", P("R"), "--bogus"}, 2, "unknown option " + P("R"), false},
      {"a hosts folder without its value before the record", screen.Name().c_str(),
       {"--hosts-dir", "--record", P("R"), "--bogus"}, 2, "unknown option " + P("R"), false},
      {"an unknown option before the record", screen.Name().c_str(),
       {"--bogus", "--hosts-dir", dir, "--record", P("R")}, 2, "unknown option --bogus", false},
      {"an empty value before the record", screen.Name().c_str(), {"--hosts-dir", "", "--record", P("R")}, 2,
       "--hosts-dir needs a value, not an empty one", false},
      {"--help after the record", screen.Name().c_str(), {"--record", P("R"), "--help"}, 0, "", false},
      {"--help, then the record, then a record with no value", screen.Name().c_str(),
       {"--help", "--record", P("R"), "--record"}, 0, "", false},
      {"--help before the record", screen.Name().c_str(), {"--help", "--record", P("R")}, 0, "", false},
      {"-h before the record", screen.Name().c_str(), {"-h", "--screenshot", P("p.png"), "--record", P("R")}, 0, "",
       false},
      {"--help before the picture", screen.Name().c_str(), {"--help", "--screenshot", P("R")}, 0, "", false},
      {"a picture in a missing folder", screen.Name().c_str(), {"--record", P("R"), "--screenshot", P("nodir/p.png")},
       4, noFolder, false},
      {"a picture in a missing folder, the record's reader the second", screen.Name().c_str(),
       {"--screenshot", P("nodir/p.png"), "--record", P("R")}, 4, noFolder, false},
      {"a picture to a FIFO nobody reads, a record in a missing folder", screen.Name().c_str(),
       {"--screenshot", P("unread.png"), "--record", P("nodir/p.png")}, 4, noFolder, false},
      {"a picture in a folder of the user's own they may not write", screen.Name().c_str(),
       {"--record", P("R"), "--screenshot", P("own/p.png")}, 4,
       "cannot write " + P("own/p.png") + ": its folder " + P("own") + " may not be written (Permission denied)",
       true},
  };
  for (const bool asNobody : {false, true}) {
    if (asNobody && !root) continue;
    for (const auto& c : kCases) {
      if (c.onlyAsNobody && !asNobody) continue;
      SCOPED_TRACE(std::string(c.what) + (asNobody ? ", run as nobody" : ""));
      unlink(P("R").c_str());
      tavtest::WaitingFifoReader reader(P("R"), P("got"));
      ASSERT_TRUE(reader.Waiting());
      ASSERT_EQ(0, chmod(P("R").c_str(), 0666));
      std::vector<std::string> args = {"--pane", Env("TAV_PLUGINS_DIR") + "/HostPickerPane.plugin", "--instant-ticks",
                                       "--exit", "forward"};
      args.insert(c.outputsFirst ? args.begin() : args.end(), c.outputs.begin(), c.outputs.end());
      std::vector<tavtest::EnvChange> env = {
          {"DISPLAY", c.display}, {"WAYLAND_DISPLAY", c.wayland}, {"NO_AT_BRIDGE", "1"}};
      if (c.wayland) env.push_back({"XDG_RUNTIME_DIR", c.runtimeDir ? dir.c_str() : nullptr});
      // The bound only keeps a run that waits for ever from hanging the suite.
      const tavtest::ProcessResult r =
          tavtest::RunProgram(Env("TAVINSTALLER"), args, P("stdout.txt"), P("stderr.txt"), env, 120, [&] {
            if (asNobody && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0))
              _exit(125);
          });
      EXPECT_FALSE(r.hung) << "the run still waits";
      EXPECT_EQ(c.code, r.code) << r.err;
      EXPECT_EQ(c.line.empty() ? "" : "tavinstaller: " + c.line + "\n", RunnerLines(r.err)) << r.err;
      if (std::find(c.outputs.begin(), c.outputs.end(), P("R")) != c.outputs.end()) {
        EXPECT_TRUE(reader.EndedWithin(std::chrono::seconds(60))) << "the reader still waits";
        EXPECT_EQ("", ReadText(P("got")));
      }
      EXPECT_EQ("fifo", tavtest::KindAt(P("unread.png")));
      EXPECT_EQ("none", tavtest::KindAt(P("nodir")));
      EXPECT_EQ("", tavtest::FolderNames(P("own")));
    }
  }
  kill(stopped.Pid(), SIGCONT);
}

// The display goes away while a person uses the page (its X server ends): the run says so in one
// line and ends at once, exit 6, writing nothing; the reader of the record's FIFO, which the run
// would have written at its end, gets its end with nothing in it.
TEST_F(InstallerRun, ADisplayThatGoesAwayEndsTheRunAndTheReaderOfItsRecord) {
  tavtest::PrivateXServer display;
  ASSERT_FALSE(display.Name().empty()) << "no X server could be started (is Xvfb installed?)";
  tavtest::WaitingFifoReader reader(P("R"), P("got"));
  ASSERT_TRUE(reader.Waiting());
  const pid_t pid = StartPersonsRun(display.Name());
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(PageShows(display.Name(), pid)) << "the page did not show: " << ReadText(P("stderr.txt"));
  ASSERT_EQ(0, kill(display.Pid(), SIGTERM));
  const tavtest::ProcessResult r = tavtest::WaitForProgram(pid, P("stdout.txt"), P("stderr.txt"), 60);
  EXPECT_FALSE(r.hung) << "still running with its display gone";
  EXPECT_EQ(6, r.code) << r.err;
  EXPECT_EQ("tavinstaller: the display " + display.Name() +
                " went away (its X server ended or the connection to it broke): the run ends here (exit 6)\n",
            RunnerLines(r.err))
      << r.err;
  EXPECT_TRUE(reader.EndedWithin(std::chrono::seconds(60))) << "the reader still waits";
  EXPECT_EQ("", ReadText(P("got")));
}

// `cat R & tavinstaller --record R & kill -TERM $!` while a person uses the page: the record is
// written only when the page is left, so a signal that ends the run (SIGTERM, SIGINT, SIGHUP) gives
// the FIFO's waiting reader its end, with nothing in it, and leaves nothing beside it.
TEST_F(InstallerRun, AnEndingSignalEndsTheReaderOfItsRecordsFifo) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    unlink(P("R").c_str());
    tavtest::WaitingFifoReader reader(P("R"), P("got"));
    ASSERT_TRUE(reader.Waiting());
    const pid_t pid = StartPersonsRun(screen.Name());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(PageShows(screen.Name(), pid)) << "the page did not show: " << ReadText(P("stderr.txt"));
    ASSERT_EQ(0, kill(pid, sig));
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
    EXPECT_TRUE(reader.EndedWithin(std::chrono::seconds(60))) << "the reader still waits";
    EXPECT_EQ("", ReadText(P("got")));
    EXPECT_EQ("fifo", tavtest::KindAt(P("R")));
    for (const std::string& name : Names(dir))
      EXPECT_EQ(std::string::npos, name.find(".tavhost-")) << name;
  }
}

// The runner's outputs keep and refuse as the stand-in editor's: a private record stays private;
// a record named /dev/stdout while standard output was closed, and two names of one FIFO, are
// refused before the page shows (exit 4, one line), and the FIFO's waiting reader is given its end,
// as it is when the pane cannot be loaded.
TEST_F(InstallerRun, AnOutputKeepsItsModeAndOneThatReachesNobodyIsRefused) {
  std::ofstream(P("run.txt")) << "old";
  ASSERT_EQ(0, chmod(P("run.txt").c_str(), 0600));
  tavtest::ProcessResult r = Run({"--record", P("run.txt")});
  EXPECT_EQ(0, r.code) << r.err;
  struct stat st;
  ASSERT_EQ(0, stat(P("run.txt").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 07777);
  EXPECT_EQ(0u, ReadText(P("run.txt")).find("enter forward\n"));

  const pid_t pid = Start(Args({"--record", "/dev/stdout"}), [&] {
    dup2(open(P("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    close(STDOUT_FILENO);
  });
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << "status " << status;
  EXPECT_EQ("tavinstaller: cannot write /dev/stdout: standard output is closed\n",
            RunnerLines(ReadText(P("stderr.txt"))));

  tavtest::WaitingFifoReader reader(P("PP"), P("got"));
  ASSERT_TRUE(reader.Waiting());
  ASSERT_EQ(0, symlink("PP", P("PP2").c_str()));
  r = Run({"--record", P("PP"), "--screenshot", P("PP2")});
  EXPECT_EQ(4, r.code) << r.err;
  EXPECT_EQ("tavinstaller: " + P("PP2") + " and " + P("PP") + " lead to one file, named for two outputs\n",
            RunnerLines(r.err));
  EXPECT_TRUE(reader.EndedWithin(std::chrono::seconds(60))) << "the reader still waits";
  EXPECT_EQ("", ReadText(P("got")));

  // A pane that cannot be loaded ends the run before it reaches the record: the FIFO's waiting
  // reader is given its end all the same.
  tavtest::WaitingFifoReader unreached(P("R"), P("got2"));
  ASSERT_TRUE(unreached.Waiting());
  r = tavtest::RunProgram(Env("TAVINSTALLER"),
                          {"--pane", P("hosts"), "--hosts-dir", P("hosts"), "--instant-ticks", "--exit", "forward",
                           "--record", P("R")},
                          P("stdout.txt"), P("stderr.txt"), {{"DISPLAY", screen.Name().c_str()}, {"NO_AT_BRIDGE", "1"}},
                          120);
  EXPECT_EQ(1, r.code) << r.err;
  EXPECT_TRUE(unreached.EndedWithin(std::chrono::seconds(60))) << "the reader still waits";
  EXPECT_EQ("", ReadText(P("got2")));
}

// A run whose picture cannot be written (a full device) fails, and writes no other output, as the
// stand-in editor's runs do: the record's FIFO that nobody reads holds nothing up, and a reader
// waiting on it gets its end with nothing in it. The record and the picture are replaced together
// or neither: one that fails leaves the other's old file as it was.
TEST_F(InstallerRun, AFailedRunDoesNotWaitForEverForTheReaderOfItsRecord) {
  ASSERT_EQ(0, symlink(tavtest::FullDevice(P("full-device")).c_str(), P("full.png").c_str()));
  ASSERT_EQ(0, mkfifo(P("R").c_str(), 0644));
  tavtest::ProcessResult r = Run({"--record", P("R"), "--screenshot", P("full.png")});
  EXPECT_FALSE(r.hung) << "the run still waited for a reader";
  EXPECT_EQ(4, r.code) << r.err;
  EXPECT_EQ("tavinstaller: cannot write " + P("full.png") + ": No space left on device\n", RunnerLines(r.err));
  EXPECT_EQ("fifo", tavtest::KindAt(P("R")));

  tavtest::WaitingFifoReader reader(P("R"), P("got"));
  ASSERT_TRUE(reader.Waiting());
  r = Run({"--record", P("R"), "--screenshot", P("full.png")});
  EXPECT_EQ(4, r.code) << r.err;
  EXPECT_TRUE(reader.EndedWithin(std::chrono::seconds(60))) << "the reader still waits";
  EXPECT_EQ("", ReadText(P("got")));

  for (const bool recordFails : {false, true}) {
    SCOPED_TRACE(recordFails ? "the record on a full device" : "the picture on a full device");
    std::ofstream(P("old.txt")) << "old";
    std::ofstream(P("old.png")) << "old";
    r = Run({"--record", recordFails ? P("full.png") : P("old.txt"), "--screenshot",
             recordFails ? P("old.png") : P("full.png")});
    EXPECT_EQ(4, r.code) << r.err;
    EXPECT_EQ("tavinstaller: cannot write " + P("full.png") + ": No space left on device\n", RunnerLines(r.err));
    EXPECT_EQ("old", ReadText(P("old.txt")));
    EXPECT_EQ("old", ReadText(P("old.png")));
  }
}

// A run that has not failed waits for its FIFOs' readers however late they come, longer than the
// while a failed run gives them: its picture's, then its record's, each opened only after the run
// was left a while without one.
TEST_F(InstallerRun, ARunThatHasNotFailedWaitsForLateReadersOfItsFifos) {
  const std::string picture = P("picture.png"), record = P("record.txt");
  ASSERT_EQ(0, mkfifo(picture.c_str(), 0644));
  ASSERT_EQ(0, mkfifo(record.c_str(), 0644));
  const pid_t pid = Start(Args({"--screenshot", picture, "--record", record}), [&] {
    const int err = open(P("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, STDERR_FILENO);
  });
  ASSERT_GT(pid, 0);
  int status = 0;
  auto endedWithin = [&](int ticks) {
    for (int tick = 0; tick < ticks; ++tick) {
      if (waitpid(pid, &status, WNOHANG) == pid) return true;
      usleep(50000);
    }
    return false;
  };
  // The read end opened now; what comes until the writer closes (the bound only keeps a writer that
  // never comes from hanging the suite).
  auto readToEnd = [](const std::string& fifo) {
    std::string text;
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return text;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 100);
      char buffer[65536];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) text.append(buffer, size_t(n));
      // No writer yet reads as an end without a hang-up.
      else if (n == 0 && (p.revents & POLLHUP)) break;
    }
    close(fd);
    return text;
  };
  const bool gaveUp = endedWithin(160) || (readToEnd(picture).compare(0, 4, "\x89PNG") != 0) || endedWithin(100);
  if (!gaveUp) {
    EXPECT_EQ(0, readToEnd(record).compare(0, 14, "enter forward\n"));
    EXPECT_TRUE(endedWithin(1200)) << "still running after 60 s";
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_FALSE(gaveUp) << "the run did not wait for a reader: " << ReadText(P("stderr.txt"));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ("", RunnerLines(ReadText(P("stderr.txt"))));
}

}  // namespace
