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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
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

  // The names in the test's folder that a run stages beside its outputs.
  std::string Staged() const {
    std::string names;
    if (DIR* d = opendir(dir.c_str())) {
      while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.find(".tavhost-") != std::string::npos || name.find("-tmp") != std::string::npos) names += name + " ";
      }
      closedir(d);
    }
    return names;
  }

  std::string dir;
};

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
    tavtest::PrivateXServer display;
    ASSERT_FALSE(display.Name().empty()) << "no X server could be started (is Xvfb installed?)";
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
         {"TAV_PAUSE_AFTER", after ? "1" : "0"}, {"ASAN_OPTIONS", asan.c_str()}},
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
    // The display's number is held while the run goes on, as a server's lock file holds it: a server
    // another test starts now would take the free number, and the run would find a display there.
    // The lock is written whole before it is put in place, as a server does: a server that finds a
    // lock file shorter than a process number takes it for a broken one and removes it.
    const std::string lock = "/tmp/.X" + display.Name().substr(1) + "-lock";
    char pidText[16];
    snprintf(pidText, sizeof pidText, "%10d\n", int(getpid()));
    const std::string whole = lock + "." + std::to_string(getpid());  // beside it, for link
    {
      const int f = open(whole.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0444);
      ASSERT_GE(f, 0);
      EXPECT_EQ(11, write(f, pidText, 11));
      close(f);
    }
    const int held_number = link(whole.c_str(), lock.c_str()) == 0 ? 0 : -1;
    unlink(whole.c_str());
    if (held) {
      EXPECT_EQ(1, write(pause[0], "g", 1));
    }
    close(pause[0]);
    const tavtest::ProcessResult r = tavtest::WaitForProgram(pid, P("stdout.txt"), P("stderr.txt"), 120);
    // Still ours: no server took the number while the run went on.
    const bool stillHeld = held_number >= 0 && ReadText(lock) == std::string(pidText, 11);
    if (stillHeld) unlink(lock.c_str());
    if (!stillHeld) {
      // Another server took the number at once: what the run found there is no sign of anything.
      std::cerr << "the display's number was taken by another server: row " << c.what << " not judged\n";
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
