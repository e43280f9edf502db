// A display that goes away as a run starts: after the run found it answering, as the toolkit makes
// its own connection, or once the toolkit has opened the display while it is still starting. Every program that shows windows (a run's dialog, About, the palette,
// the installer) then ends with exit 6 in one line naming the display, writes none of its outputs,
// leaves nothing beside them and ends the readers of its FIFOs; never a crash, a bare exit 1 or a
// cancelled run.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NonRegularFiles.h"
#include "TestProcess.h"

namespace {

using tavtest::Env;
using tavtest::ReadText;

class DisplayStart : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tav-display-start-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string P(const std::string& name) const { return dir + "/" + name; }

  // The names in the folder (the test's own by default) that a run stages beside its outputs, of
  // outputs whose names begin with prefix.
  std::string Staged(const std::string& folder = "", const std::string& prefix = "") const {
    std::string names;
    if (DIR* d = opendir((folder.empty() ? dir : folder).c_str())) {
      while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0 &&
            (name.find(".tavhost-") != std::string::npos || name.find("-tmp") != std::string::npos))
          names += name + " ";
      }
      closedir(d);
    }
    return names;
  }
  // Removes what a run that was not judged (killed) left beside its outputs.
  void RemoveStaged(const std::string& prefix = "") const {
    std::istringstream names(Staged(dir, prefix));
    for (std::string name; names >> name;) unlink(P(name).c_str());
  }

  std::string dir;
};

// The number of an ended display, held while a run goes on, so that the run finds no server there:
// a server another test starts now would take the free number, and the run would connect to it.
// Servers that pick their number themselves (-displayfd, as the suites start theirs) look at no lock
// file: they take the first number whose sockets they can make, and only then at its lock (and end
// if it is taken, having listened there for a moment). So the number is held by its abstract socket,
// bound and never listening (a connection to it is refused, as to no server), and by a lock file for
// servers given the number, written whole before it is put in place, as a server does: a server that
// finds a lock file shorter than a process number takes it for a broken one and removes it.
class NumberHeld {
 public:
  explicit NumberHeld(const std::string& display) : m_lock("/tmp/.X" + display.substr(1) + "-lock") {
    m_socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + display.substr(1);
    std::memcpy(address.sun_path + 1, name.data(), name.size());  // abstract: begins with a NUL
    const socklen_t size = socklen_t(sizeof(sa_family_t) + 1 + name.size());
    m_bound = m_socket >= 0 && bind(m_socket, reinterpret_cast<const sockaddr*>(&address), size) == 0;
    snprintf(m_text, sizeof m_text, "%10d\n", int(getpid()));
    const std::string whole = m_lock + "." + std::to_string(getpid());  // beside it, for link
    const int f = open(whole.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0444);
    if (f < 0) return;
    const bool written = write(f, m_text, 11) == 11;
    close(f);
    m_linked = written && link(whole.c_str(), m_lock.c_str()) == 0;
    // A lock a process that ended left behind (a server killed outright, a test that crashed) is
    // replaced, as a server replaces it; the number's socket is this test's already.
    if (written && !m_linked && m_bound && errno == EEXIST) {
      const long owner = std::atol(ReadText(m_lock).c_str());
      if (owner > 0 && kill(pid_t(owner), 0) != 0 && errno == ESRCH)
        m_linked = rename(whole.c_str(), m_lock.c_str()) == 0;
    }
    unlink(whole.c_str());
  }
  ~NumberHeld() {
    if (StillOurs()) unlink(m_lock.c_str());
    if (m_socket >= 0) close(m_socket);
  }
  NumberHeld(const NumberHeld&) = delete;
  NumberHeld& operator=(const NumberHeld&) = delete;
  // Whether the number is this test's: its socket was free to bind and its lock is still this one.
  bool StillOurs() const { return m_bound && m_linked && ReadText(m_lock) == std::string(m_text, 11); }

 private:
  std::string m_lock;
  int m_socket = -1;
  bool m_bound = false;
  char m_text[16];
  bool m_linked = false;
};

// A server on a display number far above those that servers picking their own number take (the
// lowest free one, as the other suites' are) or that `xvfb-run -a` tries (99 up): once this test
// ends it, no other server takes its number before the test holds it. Null when none started.
std::unique_ptr<tavtest::PrivateXServer> ServerOfAHighNumber() {
  const int base = 600 + int(getpid() % 300);
  for (int tried = 0; tried < 64; ++tried) {
    auto server = std::make_unique<tavtest::PrivateXServer>("1280x1024x24", false, base + tried);
    if (!server->Name().empty()) return server;
  }
  return nullptr;
}

// Whether the process has ended (a zombie holds no socket of its own any more); the bound only keeps
// a server that never ends from hanging the suite.
bool EndedWithin(pid_t pid, int seconds) {
  for (int tick = 0; tick < seconds * 100; ++tick) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t paren = line.rfind(')');
    if (paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(DisplayStart, ADisplayThatGoesAwayAsTheToolkitConnectsEndsTheRunWithExit6) {
  const std::string plugins = Env("TAV_PLUGINS_DIR");
  std::ofstream(P("events.txt")) << "palette state\n";
  const struct {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> unwritten;  // outputs that must not be there
    std::string line;                    // after "PROGRAM: the display :N ", the connection not made
  } kCases[] = {
      {"a run with its dialog", Env("TAVHOST"),
       {"run", tavtest::Coffee(), P("out.png"), "--filter", "lup3::Vignette", "--show-dialog", "--state",
        P("s.state"), "--record", P("R"), "--plugins", plugins},
       {"out.png", "s.state"},
       "cannot be opened by the toolkit (its X server ended or refused the connection): the run ends here (exit 6)"},
      {"About", Env("TAVHOST"), {"about", "--record", P("R"), "--plugins", plugins}, {},
       "cannot be opened by the toolkit (its X server ended or refused the connection): the run ends here (exit 6)"},
      {"the palette", Env("TAVHOST"),
       {"palette", tavtest::Coffee(), "--show", "--events", P("events.txt"), "--record", P("R"), "--save",
        P("saved.png"), "--plugins", plugins},
       {"saved.png"},
       "cannot be opened by the toolkit (its X server ended or refused the connection): the run ends here (exit 6)"},
      {"the installer", Env("TAVINSTALLER"),
       {"--pane", plugins + "/HostPickerPane.plugin", "--instant-ticks", "--exit", "forward", "--record", P("R"),
        "--hosts-dir", dir},
       {},
       "cannot be opened"},
  };
  const std::string gone = "went away (its X server ended or the connection to it broke): the run ends here (exit 6)";
  for (const bool after : {false, true}) {
    for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.what) + (after ? ", the toolkit's display just opened" : ", before the toolkit's connection"));
    const std::unique_ptr<tavtest::PrivateXServer> server = ServerOfAHighNumber();
    ASSERT_TRUE(server) << "no X server could be started (is Xvfb installed?)";
    const tavtest::PrivateXServer& display = *server;
    unlink(P("R").c_str());
    tavtest::WaitingFifoReader reader(P("R"), P("got"));
    ASSERT_TRUE(reader.Waiting());
    int pause[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pause));
    const std::string fd = std::to_string(pause[1]);
    // An address-sanitised program takes a preloaded library only when told not to check the order.
    const std::string asan = Env("ASAN_OPTIONS") + ":verify_asan_link_order=0";
    const pid_t pid = tavtest::StartProgram(
        c.program, c.args, P("stdout.txt"), P("stderr.txt"),
        {{"DISPLAY", display.Name().c_str()}, {"WAYLAND_DISPLAY", nullptr}, {"NO_AT_BRIDGE", "1"},
         {"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", dir.c_str()},
         {"LD_PRELOAD", Env("TAV_PAUSE_DISPLAY_OPEN_SHIM").c_str()}, {"TAV_PAUSE_SOCKET", fd.c_str()},
         {"TAV_PAUSE_AT", after ? "opened" : "open"}, {"ASAN_OPTIONS", asan.c_str()}},
        [&] { fcntl(pause[1], F_SETFD, 0); });
    ASSERT_GT(pid, 0);
    close(pause[1]);
    // Held at the toolkit's connection (the bound only keeps a run that never gets there from
    // hanging the suite): the display ends, and the connection is made then.
    struct pollfd p{pause[0], POLLIN, 0};
    char b = 0;
    const bool held = poll(&p, 1, 120000) == 1 && read(pause[0], &b, 1) == 1;
    EXPECT_TRUE(held) << "the run never reached the toolkit's connection: " << ReadText(P("stderr.txt"));
    ASSERT_EQ(0, kill(display.Pid(), SIGTERM));
    EXPECT_TRUE(EndedWithin(display.Pid(), 60)) << "the display's server did not end";
    NumberHeld number(display.Name());
    // Another server took the number at once: the run would show its windows there.
    if (!number.StillOurs()) kill(pid, SIGKILL);
    // A run ended above reads nothing (and must not end this test with SIGPIPE).
    if (held && number.StillOurs()) {
      EXPECT_EQ(1, send(pause[0], "g", 1, MSG_NOSIGNAL));
    }
    close(pause[0]);
    const tavtest::ProcessResult r = tavtest::WaitForProgram(pid, P("stdout.txt"), P("stderr.txt"), 120);
    if (!number.StillOurs()) {
      // Another server took the number at once: what the run found there is no sign of anything.
      std::cerr << "the display's number was taken by another server: row " << c.what << " not judged\n";
      RemoveStaged();
      continue;
    }
    EXPECT_FALSE(r.hung) << "still running with its display gone";
    EXPECT_EQ(6, r.code) << r.err;
    const std::string name = c.program == Env("TAVINSTALLER") ? "tavinstaller" : "tavhost";
    EXPECT_EQ(name + ": the display " + display.Name() + " " + (after ? gone : c.line) + "\n", r.err);
    EXPECT_TRUE(reader.EndedWithin(std::chrono::seconds(60))) << "the reader of the record still waits";
    EXPECT_EQ("", ReadText(P("got")));
    for (const std::string& output : c.unwritten) EXPECT_EQ("none", tavtest::KindAt(P(output))) << output;
    EXPECT_EQ("", Staged());
    }
  }
}

// The display killed at moments spread over the whole start of each program that shows windows
// (a run's dialog, About with its picture, the shown palette saving, the installer's page; each
// waits for a person once up, so every moment falls in its start or its wait), and held by the
// pausing library at the moments a kill by time rarely meets: inside the toolkit's own opening of
// the display, just after its connection is made (its X back end's own handler of a broken
// connection, which ends the process with exit 1, is in place there), and at its GL probe (whose
// driver crashed on a connection gone; the toolkit makes none now, so that row holds where the
// probe was over), and at the accessibility bridge's own connection as the toolkit starts (it cannot
// open the display then, and says so through GLib). The programs run as on a person's desktop, the
// bridge on (no NO_AT_BRIDGE; given no bus address, it asks the display for one). Every row: exit
// 6, one line naming the display and nothing else on standard error, no crash, the record's FIFO reader ended with nothing, the outputs that stood before
// keep their bytes, and nothing beside them. The four programs of a moment run at once, each on a
// display of its own.
TEST_F(DisplayStart, ADisplayKilledAtAnyMomentOfTheStartEndsTheRunWithExit6AndItsLine) {
  const std::string plugins = Env("TAV_PLUGINS_DIR");
  const std::string asan = Env("ASAN_OPTIONS") + ":verify_asan_link_order=0";
  const std::string shim = Env("TAV_PAUSE_DISPLAY_OPEN_SHIM");
  const std::string kOld = "bytes that stood there before the run";
  struct Command {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> kept;  // outputs that stand before the run and keep their bytes
    std::string picture;            // one that may also be the picture of a dialog already shown
  };
  // Each program's files begin with its own word, so that the four of a moment share the folder.
  const Command kCommands[] = {
      {"run", Env("TAVHOST"),
       {"run", tavtest::Coffee(), P("run-out.png"), "--filter", "lup3::Fog", "--show-dialog", "--record", P("run-R"),
        "--plugins", plugins},
       {"run-out.png"},
       ""},
      {"about", Env("TAVHOST"),
       {"about", "--record", P("about-R"), "--screenshot", P("about-a.png"), "--plugins", plugins},
       {},
       "about-a.png"},
      {"palette", Env("TAVHOST"),
       {"palette", tavtest::Coffee(), "--show", "--save", P("palette-s.png"), "--record", P("palette-R"), "--plugins",
        plugins},
       {"palette-s.png"},
       ""},
      {"installer", Env("TAVINSTALLER"),
       {"--pane", plugins + "/HostPickerPane.plugin", "--hosts-dir", P("installer-hosts"), "--instant-ticks",
        "--record", P("installer-R")},
       {},
       ""},
  };
  // Seconds after the start, or a moment the pausing library holds.
  const std::vector<std::string> kMoments = {"0.1", "0.3", "0.6", "1.0", "1.3", "1.5", "2.2", "3.0", "inside", "gl",
                                             "bridge"};
  ASSERT_EQ(0, mkdir(P("installer-hosts").c_str(), 0755));
  for (const std::string& moment : kMoments) {
    const bool held = moment == "inside" || moment == "gl" || moment == "bridge";
    struct Row {
      std::unique_ptr<tavtest::PrivateXServer> display;
      std::unique_ptr<tavtest::WaitingFifoReader> reader;
      std::unique_ptr<NumberHeld> number;
      int pause = -1;
      pid_t pid = -1;
      std::chrono::steady_clock::time_point started;
      bool ended = false;
    };
    std::vector<Row> rows(std::size(kCommands));
    for (size_t k = 0; k < rows.size(); ++k) {
      const Command& c = kCommands[k];
      Row& row = rows[k];
      const std::string w = c.what;
      row.display = ServerOfAHighNumber();
      ASSERT_TRUE(row.display) << "no X server could be started (is Xvfb installed?)";
      for (const std::string& kept : c.kept) std::ofstream(P(kept)) << kOld;
      if (!c.picture.empty()) std::ofstream(P(c.picture)) << kOld;
      unlink(P(w + "-R").c_str());
      row.reader = std::make_unique<tavtest::WaitingFifoReader>(P(w + "-R"), P(w + "-got"));
      ASSERT_TRUE(row.reader->Waiting());
      const std::string home = P(w + "-home");
      mkdir(home.c_str(), 0755);
      std::vector<tavtest::EnvChange> env = {{"DISPLAY", row.display->Name().c_str()}, {"WAYLAND_DISPLAY", nullptr},
                                             {"NO_AT_BRIDGE", nullptr}, {"AT_SPI_BUS_ADDRESS", nullptr},
                                             {"HOME", home.c_str()},
                                             {"XDG_CONFIG_HOME", home.c_str()}, {"GDK_GL", nullptr}};
      int pause[2] = {-1, -1};
      std::string fd;
      if (held) {
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pause));
        fd = std::to_string(pause[1]);
        env.insert(env.end(), {{"LD_PRELOAD", shim.c_str()}, {"TAV_PAUSE_SOCKET", fd.c_str()},
                               {"TAV_PAUSE_AT", moment.c_str()}, {"ASAN_OPTIONS", asan.c_str()}});
      }
      row.pid = tavtest::StartProgram(c.program, c.args, P(w + "-stdout.txt"), P(w + "-stderr.txt"), env, [&] {
        if (pause[1] >= 0) fcntl(pause[1], F_SETFD, 0);
      });
      row.started = std::chrono::steady_clock::now();
      ASSERT_GT(row.pid, 0);
      if (held) close(pause[1]);
      row.pause = pause[0];
    }
    // The display of each row ends at its moment: after its seconds, or as its program is held.
    const auto endDisplay = [&](Row& row) {
      if (row.ended) return;
      row.ended = true;
      EXPECT_EQ(0, kill(row.display->Pid(), SIGTERM));
      EXPECT_TRUE(EndedWithin(row.display->Pid(), 60)) << "the display's server did not end";
      row.number = std::make_unique<NumberHeld>(row.display->Name());
      if (row.pause >= 0) {
        send(row.pause, "g", 1, MSG_NOSIGNAL);  // a program that ended before its moment reads nothing
        close(row.pause);
        row.pause = -1;
      }
    };
    if (!held) {
      for (Row& row : rows) {
        std::this_thread::sleep_until(row.started + std::chrono::milliseconds(int(std::stod(moment) * 1000)));
        endDisplay(row);
      }
    } else {
      // Each as its program gets there (the bound only keeps a program that never does from hanging
      // the suite).
      for (size_t k = 0; k < rows.size(); ++k) {
        Row& row = rows[k];
        struct pollfd p{row.pause, POLLIN, 0};
        char b = 0;
        const bool paused = poll(&p, 1, 120000) == 1 && read(row.pause, &b, 1) == 1;
        EXPECT_TRUE(paused) << kCommands[k].what << " at " << moment << ": the program never got there: "
                            << ReadText(P(std::string(kCommands[k].what) + "-stderr.txt"));
        EXPECT_NE('g', b) << kCommands[k].what << ": the toolkit made a GL probe of the display as it started";
        endDisplay(row);
      }
    }
    for (size_t k = 0; k < rows.size(); ++k) {
      const Command& c = kCommands[k];
      Row& row = rows[k];
      const std::string w = c.what;
      SCOPED_TRACE(w + ", the display killed at " + moment + (held ? "" : " s"));
      // Another server took the number at once: the program may be showing its windows there.
      if (!row.number->StillOurs()) kill(row.pid, SIGKILL);
      const tavtest::ProcessResult r =
          tavtest::WaitForProgram(row.pid, P(w + "-stdout.txt"), P(w + "-stderr.txt"), 120);
      if (!row.number->StillOurs()) {
        // Another server took the number at once: what the program found there is no sign of anything.
        std::cerr << "the display's number was taken by another server: row not judged\n";
        RemoveStaged(w + "-");
        continue;
      }
      EXPECT_FALSE(r.hung) << "still running with its display gone";
      EXPECT_EQ(6, r.code) << r.err;
      const std::string name = c.program == Env("TAVINSTALLER") ? "tavinstaller" : "tavhost";
      EXPECT_EQ(0u, r.err.find(name + ": the display " + row.display->Name() + " ")) << r.err;
      EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
      EXPECT_EQ('\n', r.err.empty() ? 0 : r.err.back()) << r.err;
      EXPECT_TRUE(row.reader->EndedWithin(std::chrono::seconds(60))) << "the reader of the record still waits";
      EXPECT_EQ("", ReadText(P(w + "-got")));
      EXPECT_EQ("", Staged(dir, w + "-"));
      for (const std::string& kept : c.kept) EXPECT_TRUE(ReadText(P(kept)) == kOld) << kept << " changed";
      if (!c.picture.empty()) {
        // The picture of a window already shown is written whole as it shows; else the file is as it was.
        const std::string bytes = ReadText(P(c.picture));
        EXPECT_TRUE(bytes == kOld || (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
                                      bytes.size() > 12 && bytes.compare(bytes.size() - 8, 4, "IEND") == 0))
            << c.picture << " is neither as it was nor a whole picture";
      }
    }
    EXPECT_EQ("", Staged(P("installer-hosts")));
  }
}

// The process's child of the given name (the private X server a run started), or -1.
pid_t ChildNamed(pid_t parent, const std::string& name) {
  DIR* proc = opendir("/proc");
  if (!proc) return -1;
  pid_t found = -1;
  while (const dirent* e = readdir(proc)) {
    const std::string stat = ReadText(std::string("/proc/") + e->d_name + "/stat");
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size()) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && stat.substr(open + 1, close - open - 1) == name) found = pid_t(std::atol(e->d_name));
  }
  closedir(proc);
  return found;
}

// The host's own private X server (no DISPLAY) killed as the accessibility bridge connects to it:
// About and the palette end with exit 6 and their one line, the bridge's words unsaid. So too when
// a library then says a plain message, a critical word or a fatal error of the display it cannot
// open (the pausing library says it through GLib, as the bridge's own code would): the message and
// the critical are unsaid, and the fatal error ends the run with the line rather than GLib's abort.
TEST_F(DisplayStart, APrivateDisplayKilledAsTheBridgeConnectsEndsTheRunInItsOneLine) {
  const std::string plugins = Env("TAV_PLUGINS_DIR");
  const std::string asan = Env("ASAN_OPTIONS") + ":verify_asan_link_order=0";
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* says;
  } kCases[] = {
      {"About", {"about", "--plugins", plugins}, nullptr},
      {"the palette", {"palette", tavtest::Coffee(), "--show", "--plugins", plugins}, nullptr},
      {"About, a plain message after", {"about", "--plugins", plugins}, "message"},
      {"About, a critical word after", {"about", "--plugins", plugins}, "critical"},
      {"About, a fatal error after", {"about", "--plugins", plugins}, "error"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    int pause[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pause));
    const std::string fd = std::to_string(pause[1]);
    const pid_t pid = tavtest::StartProgram(
        Env("TAVHOST"), c.args, P("stdout.txt"), P("stderr.txt"),
        {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"NO_AT_BRIDGE", nullptr}, {"AT_SPI_BUS_ADDRESS", nullptr},
         {"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", dir.c_str()},
         {"LD_PRELOAD", Env("TAV_PAUSE_DISPLAY_OPEN_SHIM").c_str()}, {"TAV_PAUSE_SOCKET", fd.c_str()},
         {"TAV_PAUSE_AT", "bridge"}, {"TAV_BRIDGE_SAYS", c.says}, {"ASAN_OPTIONS", asan.c_str()}},
        [&] { fcntl(pause[1], F_SETFD, 0); });
    ASSERT_GT(pid, 0);
    close(pause[1]);
    // The bound only keeps a run that never gets there from hanging the suite.
    struct pollfd p{pause[0], POLLIN, 0};
    char b = 0;
    const bool held = poll(&p, 1, 120000) == 1 && read(pause[0], &b, 1) == 1;
    EXPECT_TRUE(held) << "the bridge never connected: " << ReadText(P("stderr.txt"));
    const pid_t server = ChildNamed(pid, "Xvfb");
    EXPECT_GT(server, 0) << "no private X server";
    if (server > 0) {
      EXPECT_EQ(0, kill(server, SIGTERM));
      EXPECT_TRUE(EndedWithin(server, 60)) << "the display's server did not end";
    }
    send(pause[0], "g", 1, MSG_NOSIGNAL);
    close(pause[0]);
    const tavtest::ProcessResult r = tavtest::WaitForProgram(pid, P("stdout.txt"), P("stderr.txt"), 120);
    EXPECT_FALSE(r.hung) << "still running with its display gone";
    EXPECT_EQ(6, r.code) << r.err;
    EXPECT_EQ(0u, r.err.find("tavhost: the display :")) << r.err;
    EXPECT_NE(std::string::npos,
              r.err.find(" went away (its X server ended or the connection to it broke): the run ends here (exit 6)\n"))
        << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
  }
}

// On a display that lives, the toolkit's libraries' warnings are the person's to read: the
// accessibility bridge that cannot open the display (refused by the pausing library) says so, and the
// run goes on to its end.
TEST_F(DisplayStart, AWarningOfTheToolkitsLibrariesOnADisplayThatLivesIsWritten) {
  tavtest::PrivateXServer display;
  ASSERT_FALSE(display.Name().empty()) << "no X server could be started (is Xvfb installed?)";
  // The bridge keeps blocks no leak suppression can name (see scripts/asan): this run, which ends
  // normally, is not checked for leaks.
  const std::string asan = Env("ASAN_OPTIONS") + ":verify_asan_link_order=0:detect_leaks=0";
  const pid_t pid = tavtest::StartProgram(
      Env("TAVHOST"), {"about", "--answer", "default", "--plugins", Env("TAV_PLUGINS_DIR")}, P("stdout.txt"),
      P("stderr.txt"),
      {{"DISPLAY", display.Name().c_str()}, {"WAYLAND_DISPLAY", nullptr}, {"NO_AT_BRIDGE", nullptr},
       {"AT_SPI_BUS_ADDRESS", nullptr}, {"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", dir.c_str()},
       {"LD_PRELOAD", Env("TAV_PAUSE_DISPLAY_OPEN_SHIM").c_str()}, {"TAV_REFUSE_BRIDGE", "1"},
       {"ASAN_OPTIONS", asan.c_str()}});
  ASSERT_GT(pid, 0);
  // The bound only keeps a run that hangs from hanging the suite.
  const tavtest::ProcessResult r = tavtest::WaitForProgram(pid, P("stdout.txt"), P("stderr.txt"), 120);
  EXPECT_FALSE(r.hung);
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("dbind-WARNING **: ")) << r.err;
  EXPECT_NE(std::string::npos, r.err.find(": Could not open X display\n")) << r.err;
}

// A GDK_GL the user set is theirs: the toolkit's start makes the GL probe it asks for (the byte the
// pausing library sends at the probe), in the plug-in's run, the palette and the installer alike.
TEST_F(DisplayStart, AGdkGlTheUserSetIsLeftAsItIs) {
  const std::string plugins = Env("TAV_PLUGINS_DIR");
  const std::string asan = Env("ASAN_OPTIONS") + ":verify_asan_link_order=0";
  const struct {
    const char* what;
    std::string program;
    std::vector<std::string> args;
  } kCases[] = {
      {"about", Env("TAVHOST"), {"about", "--plugins", plugins}},
      {"the palette", Env("TAVHOST"), {"palette", tavtest::Coffee(), "--show", "--plugins", plugins}},
      {"the installer", Env("TAVINSTALLER"),
       {"--pane", plugins + "/HostPickerPane.plugin", "--hosts-dir", dir, "--instant-ticks"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    tavtest::PrivateXServer display;
    ASSERT_FALSE(display.Name().empty()) << "no X server could be started (is Xvfb installed?)";
    int pause[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pause));
    const std::string fd = std::to_string(pause[1]);
    const pid_t pid = tavtest::StartProgram(
        c.program, c.args, P("stdout.txt"), P("stderr.txt"),
        {{"DISPLAY", display.Name().c_str()}, {"WAYLAND_DISPLAY", nullptr}, {"NO_AT_BRIDGE", "1"},
         {"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", dir.c_str()}, {"GDK_GL", "legacy"},
         {"LD_PRELOAD", Env("TAV_PAUSE_DISPLAY_OPEN_SHIM").c_str()}, {"TAV_PAUSE_SOCKET", fd.c_str()},
         {"TAV_PAUSE_AT", "gl"}, {"ASAN_OPTIONS", asan.c_str()}},
        [&] { fcntl(pause[1], F_SETFD, 0); });
    ASSERT_GT(pid, 0);
    close(pause[1]);
    // The bound only keeps a program that never gets there from hanging the suite.
    struct pollfd p{pause[0], POLLIN, 0};
    char b = 0;
    const bool held = poll(&p, 1, 120000) == 1 && read(pause[0], &b, 1) == 1;
    EXPECT_TRUE(held) << "the program never got to the toolkit's start: " << ReadText(P("stderr.txt"));
    EXPECT_EQ('g', b) << "the toolkit made no GL probe: the user's GDK_GL was replaced";
    // Nothing more to see: the program, waiting for a person now, is ended. Nothing said till then.
    kill(pid, SIGKILL);
    close(pause[0]);
    const tavtest::ProcessResult r = tavtest::WaitForProgram(pid, P("stdout.txt"), P("stderr.txt"), 120);
    EXPECT_EQ("", r.err);
  }
}

// Runs started together on a display whose server resets when its last client leaves (one started
// without -noreset): the check that the display answers must not leave the server without clients
// just before the toolkit connects, or the reset drops the toolkit's connection and the run ends
// on a display that stays up. Eight at once, twice, each showing its dialog, as a script starting
// runs in parallel does.
TEST_F(DisplayStart, RunsStartedTogetherOnAServerThatResetsAllOpenTheDisplay) {
  tavtest::PrivateXServer display("1280x1024x24", true);
  ASSERT_FALSE(display.Name().empty()) << "no X server could be started (is Xvfb installed?)";
  // Two rounds: the second starts as the last client of the first leaves.
  for (int round = 0; round < 2; ++round) {
    std::vector<pid_t> runs;
    for (int i = 0; i < 8; ++i) {
      const std::string n = std::to_string(i);
      runs.push_back(tavtest::StartProgram(
          Env("TAVHOST"),
          {"run", tavtest::Coffee(), P("out" + n + ".png"), "--filter", "lup3::Vignette", "--show-dialog", "--answer",
           "button:OK", "--plugins", Env("TAV_PLUGINS_DIR")},
          P("stdout" + n + ".txt"), P("stderr" + n + ".txt"),
          {{"DISPLAY", display.Name().c_str()}, {"WAYLAND_DISPLAY", nullptr}, {"NO_AT_BRIDGE", "1"},
           {"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", dir.c_str()}}));
      ASSERT_GT(runs.back(), 0);
    }
    for (size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + ", run " + std::to_string(i));
      const std::string n = std::to_string(i);
      // The bound only keeps a run that hangs from hanging the suite.
      const tavtest::ProcessResult r =
          tavtest::WaitForProgram(runs[i], P("stdout" + n + ".txt"), P("stderr" + n + ".txt"), 300);
      EXPECT_FALSE(r.hung);
      // The dialog shown and answered: by default its OK hands the effect to the palette (exit 5).
      EXPECT_EQ(5, r.code) << r.err;
      EXPECT_EQ(0u, r.err.find("tavhost: the dialog ended with 5103 ")) << r.err;
      EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    }
  }
}

}  // namespace
