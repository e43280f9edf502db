// The processes tavhost starts for a run (the filter plug-in's process beside the palette, a private
// X server) end with the run, however it ends: a signal to the palette's process alone, SIGKILL
// included, while the filter's dialog waits for an answer. The dialog goes with them.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "standin/descriptor.h"
#include "standin/image.h"
#include "NonRegularFiles.h"
#include "TestProcess.h"

// Last: Xlib's macros (None, Status, Bool) must not meet the other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "ShownWindowOf.h"

namespace {

using tavtest::Env;
using tavtest::ReadText;

// A process as /proc shows it; its start time tells it from a later one given the same id.
struct Process {
  pid_t pid = 0;
  unsigned long long start = 0;
  std::string command;  // its arguments, joined by blanks
};

bool ReadStat(pid_t pid, char* state, pid_t* parent, unsigned long long* start) {
  const std::optional<tavtest::ProcessStat> stat = tavtest::ReadProcessStat(pid);
  if (!stat) return false;  // gone meanwhile
  *state = stat->state;
  *parent = stat->parent;
  *start = stat->start;
  return true;
}

std::string CommandOf(pid_t pid) {
  std::string text = tavtest::CommandLineOf(pid).value_or("");
  for (char& c : text)
    if (c == '\0') c = ' ';
  return text;
}

// Every process below root, children and theirs.
std::vector<Process> Descendants(pid_t root) {
  std::multimap<pid_t, Process> byParent;
  for (const pid_t pid : tavtest::NumberedEntries("/proc")) {
    char state = 0;
    pid_t parent = 0;
    Process p;
    if (!ReadStat(pid, &state, &parent, &p.start)) continue;
    p.pid = pid;
    p.command = CommandOf(p.pid);
    byParent.emplace(parent, p);
  }
  std::vector<Process> out;
  std::vector<pid_t> todo{root};
  while (!todo.empty()) {
    const pid_t parent = todo.back();
    todo.pop_back();
    for (auto [it, end] = byParent.equal_range(parent); it != end; ++it) {
      out.push_back(it->second);
      todo.push_back(it->second.pid);
    }
  }
  return out;
}

// Still running: the same process (not a later one with its id), and not a zombie.
bool Runs(const Process& p) {
  char state = 0;
  pid_t parent = 0;
  unsigned long long start = 0;
  return ReadStat(p.pid, &state, &parent, &start) && start == p.start && state != 'Z' && state != 'X';
}

const Process* Find(const std::vector<Process>& processes, const std::string& word) {
  for (const Process& p : processes)
    if (p.command.find(word) != std::string::npos) return &p;
  return nullptr;
}

// The display a process was started on, from its environment.
std::string DisplayOf(pid_t pid) {
  std::istringstream env(tavtest::ReadWhole("/proc/" + std::to_string(pid) + "/environ").value_or(""));
  for (std::string entry; std::getline(env, entry, '\0');)
    if (entry.compare(0, 8, "DISPLAY=") == 0) return entry.substr(8);
  return "";
}

// Windows vanish while they are looked at: their errors are expected, not fatal.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Whether a window of the process (toolkit windows carry their process id) is shown on the display.
bool ShowsWindow(const std::string& display, pid_t pid) {
  XSetErrorHandler(IgnoreXError);
  Display* x = display.empty() ? nullptr : XOpenDisplay(display.c_str());
  if (!x) return false;
  const bool shown = tavtest::ShownWindowOf(x, pid) != 0;
  XCloseDisplay(x);
  return shown;
}

// What tavhost said in the log: its own lines, and any saying that the display went away.
std::string HostLines(const std::string& log) {
  std::istringstream lines(log);
  std::string said;
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, 9, "tavhost: ") == 0 || line.find("went away") != std::string::npos) said += line + "\n";
  return said;
}

// Kills the display's client that shows the process's window, as a window manager ends a window
// that does not answer and as `xkill -id` does; whether the window was found. From a process of its
// own: a connection of this one would stay open on the server.
bool KillClientOfWindow(const std::string& display, pid_t pid) {
  const pid_t killer = fork();
  if (killer == 0) {
    XSetErrorHandler(IgnoreXError);
    Display* x = XOpenDisplay(display.c_str());
    const Window window = x ? tavtest::ShownWindowOf(x, pid) : 0;
    if (!window) _exit(1);
    XKillClient(x, window);
    XCloseDisplay(x);
    _exit(0);
  }
  int killed = 0;
  return killer > 0 && waitpid(killer, &killed, 0) == killer && WIFEXITED(killed) && WEXITSTATUS(killed) == 0;
}

// Polls until the condition holds, for at most a bound that only keeps a broken build from
// hanging the suite; whether it held.
template <typename Condition>
bool WaitFor(Condition condition, int seconds = 30) {
  for (int tick = 0; tick < seconds * 20; ++tick) {
    if (condition()) return true;
    usleep(50000);
  }
  return condition();
}

// Copies of every socket the process holds, taken into this one (empty when none could be taken).
std::vector<int> CopySockets(pid_t pid) {
  std::vector<int> copies;
  const int process = int(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return copies;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) {
      char target[64] = {};
      if (readlink((folder + "/" + e->d_name).c_str(), target, sizeof target - 1) <= 0 ||
          std::string(target).compare(0, 7, "socket:") != 0)
        continue;
      const int copy = int(syscall(SYS_pidfd_getfd, process, std::atoi(e->d_name), 0));
      if (copy >= 0) copies.push_back(copy);
    }
    closedir(d);
  }
  close(process);
  return copies;
}

class RunChildren : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tavhost-childrenXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir = tmpl;
    mkdir(P("config").c_str(), 0700);
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string P(const std::string& name) const { return dir + "/" + name; }

  // Starts tavhost (or, with keepFd, tavhost with that descriptor left open) with the test's
  // folders as the user's, on the display given ("": none, so tavhost starts its own).
  pid_t Start(const std::vector<std::string>& args, const std::string& display, int keepFd = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int log = open(P("log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", P("config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", P("system").c_str(), 1);
    setenv("XDG_DATA_HOME", P("data").c_str(), 1);
    if (display.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", display.c_str(), 1);
    const std::string program = Env("TAVHOST");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }

  // The test's own staged files and journals (none may be left behind).
  std::string Staged() const {
    std::string found;
    std::vector<std::string> folders{dir};
    while (!folders.empty()) {
      const std::string folder = folders.back();
      folders.pop_back();
      DIR* d = opendir(folder.c_str());
      if (!d) continue;
      while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (e->d_type == DT_DIR) folders.push_back(folder + "/" + name);
        if (name.find(".tavhost-") != std::string::npos) found += folder + "/" + name + "\n";
      }
      closedir(d);
    }
    return found;
  }

  // Waits for the palette's filter's process to show its dialog: that process, with all the
  // palette started by then in *children. A process of id 0 (and the palette and those ended) when
  // the palette ended first or the dialog did not show within the bound.
  Process FiltersDialog(pid_t palette, std::vector<Process>* children) {
    int status = 0;
    bool ended = false;
    Process server;
    WaitFor([&] {
      ended = ended || waitpid(palette, &status, WNOHANG) == palette;
      if (ended) return true;
      *children = Descendants(palette);
      const Process* found = Find(*children, " filter-server ");
      if (!found || !ShowsWindow(DisplayOf(found->pid), found->pid)) return false;
      server = *found;
      return true;
    }, 120);
    if (ended || server.pid == 0) {
      if (!ended) kill(palette, SIGKILL);
      if (!ended) waitpid(palette, &status, 0);
      for (const Process& p : *children) kill(p.pid, SIGKILL);
      return Process();
    }
    return server;
  }

  // Waits for the palette to end by itself (the bound only ends one that never does, by SIGKILL);
  // whether it did. Then ends those of the processes it started that still run once they have had
  // a while to end with it, listed in *left.
  bool EndsByItself(pid_t palette, int* status, const std::vector<Process>& children, std::string* left) {
    const bool ended = WaitFor([&] { return waitpid(palette, status, WNOHANG) == palette; }, 120);
    if (!ended) {
      kill(palette, SIGKILL);
      waitpid(palette, status, 0);
    }
    // Its children end a moment after it (the kernel's signal, their channel's close).
    WaitFor([&] {
      for (const Process& p : children)
        if (Runs(p)) return false;
      return true;
    });
    for (const Process& p : children) {
      if (!Runs(p)) continue;
      *left += std::to_string(p.pid) + " " + p.command + "\n";
      kill(p.pid, SIGKILL);
    }
    return ended;
  }

  std::string dir;
};

TEST_F(RunChildren, TheFiltersProcessAndThePrivateDisplayEndWithThePaletteWhateverSignalEndsIt) {
  // A person's display: a server of the test's own. The filter's dialog waits there for its
  // person; on tavhost's own display a scripted key that does not end it keeps it open.
  const tavtest::PrivateXServer screen;
  ASSERT_FALSE(screen.Name().empty()) << "no X server could be started (is Xvfb installed?)";
  std::ofstream(P("events.txt")) << "palette click Foliage\n";
  const struct {
    const char* what;
    bool ownDisplay;
    int signal;
    // Another process holds the palette's end of the filter's channel open (as a process the
    // palette forked may): only the kernel's signal on the palette's death can end the filter's.
    bool channelHeld;
    // The filter's process is stopped (SIGSTOP) just before: it keeps any signal but SIGKILL pending.
    bool filterStopped;
  } kCases[] = {
      {"a person's display, SIGTERM", false, SIGTERM, false, false},
      {"a person's display, SIGKILL", false, SIGKILL, false, false},
      {"a person's display, SIGKILL, its channel held open elsewhere", false, SIGKILL, true, false},
      {"a person's display, SIGTERM, the filter's process stopped", false, SIGTERM, false, true},
      {"a person's display, SIGKILL, the filter's process stopped", false, SIGKILL, true, true},
      {"tavhost's own display, SIGTERM", true, SIGTERM, false, false},
      {"tavhost's own display, SIGKILL", true, SIGKILL, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"palette", tavtest::Coffee(), "--show", "--events", P("events.txt"), "--plugins",
                                  Env("TAV_PLUGINS_DIR")};
    if (c.ownDisplay) args.insert(args.end(), {"--answer", "key:Tab"});
    const pid_t palette = Start(args, c.ownDisplay ? "" : screen.Name());
    ASSERT_GT(palette, 0);
    // The filter's dialog on the screen, shown by the filter's process.
    std::vector<Process> children;
    const Process* server = nullptr;
    std::string display;
    int status = 0;
    bool ended = false;
    const bool waiting = WaitFor([&] {
      ended = ended || waitpid(palette, &status, WNOHANG) == palette;
      if (ended) return true;
      children = Descendants(palette);
      server = Find(children, " filter-server ");
      if (server && display.empty()) display = DisplayOf(server->pid);
      return server && ShowsWindow(display, server->pid);
    }, 120);
    if (!waiting || ended) {
      if (!ended) kill(palette, SIGKILL);
      if (!ended) waitpid(palette, &status, 0);
      for (const Process& p : Descendants(palette)) kill(p.pid, SIGKILL);
      FAIL() << "the filter's dialog did not open: " << ReadText(P("log.txt"));
    }
    if (c.ownDisplay) {
      ASSERT_NE(nullptr, Find(children, "Xvfb")) << "tavhost started no display of its own";
    }

    std::vector<int> held;
    if (c.channelHeld) held = CopySockets(palette);
    if (c.channelHeld && held.empty()) kill(palette, SIGKILL);
    ASSERT_FALSE(c.channelHeld && held.empty()) << "the palette's sockets could not be copied";
    if (c.filterStopped) {
      ASSERT_EQ(0, kill(server->pid, SIGSTOP));
      EXPECT_TRUE(WaitFor([&] {
        char state = 0;
        pid_t parent = 0;
        unsigned long long start = 0;
        return ReadStat(server->pid, &state, &parent, &start) && state == 'T';
      }));
    }
    ASSERT_EQ(0, kill(palette, c.signal));
    ASSERT_EQ(palette, waitpid(palette, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
    const bool allEnded = WaitFor([&] {
      for (const Process& p : children)
        if (Runs(p)) return false;
      return c.ownDisplay || !ShowsWindow(display, server->pid);
    });
    std::string left;
    for (const Process& p : children) {
      if (!Runs(p)) continue;
      left += std::to_string(p.pid) + " " + p.command + "\n";
      kill(p.pid, SIGKILL);
    }
    for (int fd : held) close(fd);
    EXPECT_TRUE(allEnded) << "still running after the palette's end:\n" << left;
    EXPECT_FALSE(ShowsWindow(c.ownDisplay ? "" : screen.Name(), server->pid)) << "the filter's dialog stayed";
    EXPECT_EQ("", Staged());
  }
}

// The filter's process killed while its dialog waits (`kill -9` on it), or crashed: the palette
// reaps it, says once that the run failed, and the next click on a filter starts a new process,
// which shows its dialog.
TEST_F(RunChildren, APaletteWhoseFiltersProcessIsKilledRunsTheNextFilterInANewOne) {
  // On tavhost's own display; a scripted key that does not end the dialog keeps it open.
  std::ofstream(P("events.txt")) << "palette click Foliage\npalette click Foliage\n";
  const pid_t palette = Start({"palette", tavtest::Coffee(), "--show", "--events", P("events.txt"), "--plugins",
                               Env("TAV_PLUGINS_DIR"), "--answer", "key:Tab"},
                              "");
  ASSERT_GT(palette, 0);
  int status = 0;
  bool ended = false;
  // The filter's process other than `other` once it shows its dialog (null if the palette ended).
  auto dialogShownBy = [&](pid_t other) {
    Process shown;
    WaitFor([&] {
      ended = ended || waitpid(palette, &status, WNOHANG) == palette;
      if (ended) return true;
      const std::vector<Process> children = Descendants(palette);
      const Process* server = Find(children, " filter-server ");
      if (!server || server->pid == other || !ShowsWindow(DisplayOf(server->pid), server->pid)) return false;
      shown = *server;
      return true;
    }, 120);
    return shown;
  };
  auto stop = [&] {
    const std::vector<Process> children = Descendants(palette);
    if (!ended) kill(palette, SIGTERM);
    if (!ended) waitpid(palette, &status, 0);
    for (const Process& p : children)
      if (Runs(p)) kill(p.pid, SIGKILL);
  };
  const Process first = dialogShownBy(0);
  if (first.pid == 0) {
    stop();
    FAIL() << "the filter's dialog did not open: " << ReadText(P("log.txt"));
  }
  ASSERT_EQ(0, kill(first.pid, SIGKILL));
  const Process second = dialogShownBy(first.pid);
  // Gone from the process table: reaped, not left a zombie.
  auto reaped = [&] {
    char state = 0;
    pid_t parent = 0;
    unsigned long long start = 0;
    return !ReadStat(first.pid, &state, &parent, &start) || start != first.start;
  };
  const bool firstReaped = WaitFor(reaped);
  stop();
  ASSERT_NE(0, second.pid) << "no new filter process showed its dialog: " << ReadText(P("log.txt"));
  EXPECT_TRUE(firstReaped) << "the killed filter process was not reaped";
  const std::string log = ReadText(P("log.txt"));
  const std::string said =
      "tavhost: the filter's process was killed by signal 9 (Killed) during a filter run; the run failed, and the "
      "next one starts a new process\n";
  const size_t at = log.find(said);
  EXPECT_NE(std::string::npos, at) << log;
  EXPECT_EQ(std::string::npos, log.find(said, at + 1)) << log;
  EXPECT_NE(std::string::npos, log.find("palette click Foliage -> state 0\n")) << log;
}

// The window system closes the filter's dialog (its client killed, as `xkill -id` does) while the
// display lives on, here tavhost's own without a window manager: only that run fails, said in one
// line; the palette goes back to idle and the run ends as usual, its outputs written, no process left.
TEST_F(RunChildren, APaletteWhoseFiltersDialogTheWindowSystemClosedFailsOnlyThatRun) {
  std::ofstream(P("events.txt")) << "palette click Foliage\npalette state\n";
  const pid_t palette = Start({"palette", tavtest::Coffee(), "--show", "--events", P("events.txt"), "--plugins",
                               Env("TAV_PLUGINS_DIR"), "--answer", "key:Tab", "--record", P("record.txt"), "--save",
                               P("saved.png")},
                              "");
  ASSERT_GT(palette, 0);
  std::vector<Process> children;
  const Process server = FiltersDialog(palette, &children);
  ASSERT_NE(0, server.pid) << "the filter's dialog did not open: " << ReadText(P("log.txt"));
  const std::string display = DisplayOf(server.pid);
  const bool dialogFound = KillClientOfWindow(display, server.pid);
  if (!dialogFound) kill(palette, SIGKILL);
  int status = 0;
  std::string left;
  const bool ended = EndsByItself(palette, &status, children, &left);
  const std::string log = ReadText(P("log.txt"));
  ASSERT_TRUE(dialogFound) << "the filter's dialog was not found";
  ASSERT_TRUE(ended) << "the palette did not end: " << log;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << log;
  EXPECT_EQ("", left) << "still running after the palette's end";
  EXPECT_EQ("tavhost: the filter's dialog was closed by the window system (its process lost its connection to the "
            "display " + display + ", which lives on); the run failed, and the next one starts a new process\n",
            HostLines(log));
  EXPECT_NE(std::string::npos, log.find("palette click Foliage -> state 0\n")) << log;
  EXPECT_NE(std::string::npos, log.find("palette state -> state 0 ")) << log;
  for (const char* output : {"record.txt", "saved.png"}) {
    struct stat st;
    EXPECT_EQ(0, stat(P(output).c_str(), &st)) << output << " was not written";
  }
  EXPECT_EQ("", Staged());
}

// The window system closes the palette's own window (its client killed, as a window manager ends a
// window that does not answer, or as `xkill -id` does) while the display lives on: one line says so,
// and the run ends as a close of the window ends it, the document saved and the record written as
// a run that closes there writes them; no process is left.
TEST_F(RunChildren, APaletteWhoseOwnWindowTheWindowSystemClosedEndsAsAtAClose) {
  const tavtest::PrivateXServer screen;
  ASSERT_FALSE(screen.Name().empty()) << "no X server could be started (is Xvfb installed?)";
  const std::string plugins = Env("TAV_PLUGINS_DIR");
  auto args = [&](const std::string& events, const std::string& saved, const std::string& record) {
    return std::vector<std::string>{"palette", tavtest::Coffee(), "--show", "--events", P(events), "--record",
                                    P(record), "--save", P(saved), "--plugins", plugins};
  };
  // What a run that closes at that point writes.
  std::ofstream(P("closes.txt")) << "palette state\n";
  const pid_t closing = Start(args("closes.txt", "closed.png", "closed.txt"), screen.Name());
  ASSERT_GT(closing, 0);
  int status = 0;
  std::string left;
  ASSERT_TRUE(EndsByItself(closing, &status, {}, &left));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(P("log.txt"));

  std::ofstream(P("waits.txt")) << "palette state\nwait 60000\n";
  const pid_t palette = Start(args("waits.txt", "saved.png", "record.txt"), screen.Name());
  ASSERT_GT(palette, 0);
  std::vector<Process> children;
  const bool shown = WaitFor([&] {
    children = Descendants(palette);
    return ReadText(P("log.txt")).find("palette state -> ") != std::string::npos &&
           ShowsWindow(screen.Name(), palette);
  }, 120);
  const bool windowFound = shown && KillClientOfWindow(screen.Name(), palette);
  if (!windowFound) kill(palette, SIGKILL);
  const bool ended = EndsByItself(palette, &status, children, &left);
  const std::string log = ReadText(P("log.txt"));
  ASSERT_TRUE(windowFound) << "the palette's window was not found: " << log;
  ASSERT_TRUE(ended) << "the palette did not end: " << log;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << log;
  EXPECT_EQ("", left) << "still running after the palette's end";
  EXPECT_EQ("tavhost: the palette's window was closed by the window system (its connection to the display " +
                screen.Name() + " was cut, and the display lives on); the run ends as at a close of the window\n",
            HostLines(log));
  const std::string saved = ReadText(P("saved.png"));
  EXPECT_FALSE(saved.empty()) << "the document was not saved";
  EXPECT_TRUE(saved == ReadText(P("closed.png"))) << "the saved document differs from a close's";
  // What the record holds up to the close: the palette's own shutdown cannot run without its window.
  const std::string record = ReadText(P("record.txt")), closed = ReadText(P("closed.txt"));
  EXPECT_FALSE(record.empty()) << "the record was not written";
  EXPECT_EQ(0u, closed.find(record)) << "the record is not what a close records up to the close:\n" << record;
  EXPECT_EQ("", Staged());

  // A record that cannot be written then (its folder removed meanwhile) fails the run as any output
  // does: exit 4, its own line after the first.
  ASSERT_EQ(0, mkdir(P("gone").c_str(), 0755));
  const pid_t failing = Start(args("waits.txt", "saved2.png", "gone/record.txt"), screen.Name());
  ASSERT_GT(failing, 0);
  const bool failingShown = WaitFor([&] {
    children = Descendants(failing);
    return ReadText(P("log.txt")).find("palette state -> ") != std::string::npos && ShowsWindow(screen.Name(), failing);
  }, 120);
  const bool removed = failingShown && rmdir(P("gone").c_str()) == 0;
  const bool failingFound = removed && KillClientOfWindow(screen.Name(), failing);
  if (!failingFound) kill(failing, SIGKILL);
  const bool failingEnded = EndsByItself(failing, &status, children, &left);
  const std::string failingLog = ReadText(P("log.txt"));
  ASSERT_TRUE(failingFound) << "the palette's window was not found, or its record's folder not removed: " << failingLog;
  ASSERT_TRUE(failingEnded) << "the palette did not end: " << failingLog;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << "status " << status << ": " << failingLog;
  EXPECT_EQ("tavhost: the palette's window was closed by the window system (its connection to the display " +
                screen.Name() + " was cut, and the display lives on); the run ends as at a close of the window\n" +
                "tavhost: cannot write " + P("gone/record.txt") + ": its folder " + P("gone") + " does not exist\n",
            HostLines(failingLog));
  EXPECT_EQ("", left) << "still running after the palette's end";
}

// The window system closes the filter's dialog of a run, or the about box (its client killed, as a window manager ends a
// window that does not answer, or as `xkill -id` does) while the display lives on: one line says so,
// and the run ends as cancelled (exit 2) with none of its outputs written nor left staged.
TEST_F(RunChildren, ARunWhoseDialogTheWindowSystemClosedEndsAsCancelledWritingNothing) {
  const struct {
    const char* window;
    std::vector<std::string> args;
    std::vector<const char*> outputs;
  } kCases[] = {
      {"the filter's dialog",
       {"run", tavtest::Coffee(), P("out.png"), "--filter", "lup3::BWConversion", "--show-dialog", "--record",
        P("record.txt"), "--state", P("s.state"), "--plugins", Env("TAV_PLUGINS_DIR")},
       {"out.png", "record.txt", "s.state"}},
      {"the about box", {"about", "--record", P("record.txt"), "--plugins", Env("TAV_PLUGINS_DIR")}, {"record.txt"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.window);
    const tavtest::PrivateXServer screen;
    ASSERT_FALSE(screen.Name().empty()) << "no X server could be started (is Xvfb installed?)";
    // On a display of the test's own the window waits for its person.
    const pid_t run = Start(c.args, screen.Name());
    ASSERT_GT(run, 0);
    int status = 0;
    bool ended = false;
    const bool shown = WaitFor([&] {
      ended = ended || waitpid(run, &status, WNOHANG) == run;
      return ended || ShowsWindow(screen.Name(), run);
    }, 120);
    const bool windowFound = shown && !ended && KillClientOfWindow(screen.Name(), run);
    if (!windowFound && !ended) kill(run, SIGKILL);
    std::string left;
    if (!ended) ended = EndsByItself(run, &status, {}, &left);
    const std::string log = ReadText(P("log.txt"));
    ASSERT_TRUE(windowFound) << "the window was not found: " << log;
    ASSERT_TRUE(ended) << "the run did not end: " << log;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "status " << status << ": " << log;
    EXPECT_EQ(std::string("tavhost: ") + c.window +
                  " was closed by the window system (its connection to the display " + screen.Name() +
                  " was cut, and the display lives on); the run ends as cancelled (exit 2), none of its outputs "
                  "written\n",
              HostLines(log));
    for (const char* output : c.outputs) {
      struct stat st;
      EXPECT_NE(0, stat(P(output).c_str(), &st)) << output << " was written";
    }
    EXPECT_EQ("", Staged());
  }
}

// The filter's process stopped (SIGSTOP) while its dialog waits: it would answer nothing, ever. The
// palette gives it up (it is ended and reaped), says so in one line, and goes back to idle; the
// script goes on and the run ends as it would, with no process left.
TEST_F(RunChildren, APaletteWhoseFiltersProcessIsStoppedEndsTheRunAndGoesOn) {
  // On tavhost's own display; a scripted key that does not end the dialog keeps it open.
  std::ofstream(P("events.txt")) << "palette click Foliage\npalette state\n";
  const pid_t palette = Start({"palette", tavtest::Coffee(), "--show", "--events", P("events.txt"), "--plugins",
                               Env("TAV_PLUGINS_DIR"), "--answer", "key:Tab"},
                              "");
  ASSERT_GT(palette, 0);
  std::vector<Process> children;
  const Process server = FiltersDialog(palette, &children);
  ASSERT_NE(0, server.pid) << "the filter's dialog did not open: " << ReadText(P("log.txt"));
  ASSERT_EQ(0, kill(server.pid, SIGSTOP));
  int status = 0;
  std::string left;
  const bool ended = EndsByItself(palette, &status, children, &left);
  const std::string log = ReadText(P("log.txt"));
  ASSERT_TRUE(ended) << "the palette waited for the stopped process: " << log;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << log;
  EXPECT_EQ("", left) << "still running after the palette's end";
  const std::string said =
      "tavhost: the filter's process was stopped during a filter run and did not answer; it was ended, the run "
      "failed, and the next one starts a new process\n";
  const size_t at = log.find(said);
  EXPECT_NE(std::string::npos, at) << log;
  EXPECT_EQ(std::string::npos, log.find(said, at + 1)) << log;
  EXPECT_NE(std::string::npos, log.find("palette click Foliage -> state 0\n")) << log;
  EXPECT_NE(std::string::npos, log.find("palette state -> state 0 ")) << log;
}

// The filter's process ends when its channel to the palette closes, also while its dialog waits for
// a person: whatever starts it (a thread that ends before the run, which the kernel's signal on a
// parent's death would take for the parent's end), nobody would take the dialog's answer.
TEST_F(RunChildren, TheFiltersProcessEndsWhenItsChannelClosesWhileItsDialogWaits) {
  const tavtest::PrivateXServer screen;
  ASSERT_FALSE(screen.Name().empty()) << "no X server could be started (is Xvfb installed?)";
  int fds[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
  const pid_t server = Start({"filter-server", "--fd", std::to_string(fds[1]), "--plugin",
                              Env("TAV_PLUGINS_DIR") + "/lup3zurovivu.plugin"},
                             screen.Name(), fds[1]);
  ASSERT_GT(server, 0);
  close(fds[1]);

  // One request, as the palette sends it: show the dialog (play info 1), owned by no host window,
  // over a small grey layer.
  std::string request;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) request += char(v >> (8 * i) & 0xFF);
  };
  standin::Descriptor played;
  played.Put(PL_FOURCC('p', '0', '0', '0'), standin::Text{"str:SelectedFilter=lup3::Vignette"});
  const std::vector<uint8_t> descriptor = standin::SerializeDescriptor(played);
  const standin::Image layer = standin::Image::Make(64, 48, 8, kPlColourRGB, false);
  u32(0x71664C50u);  // "PLfq"
  u32(1);
  u32(0);  // no host window
  u32(1);
  u32(uint32_t(descriptor.size()));
  request.append(descriptor.begin(), descriptor.end());
  for (uint32_t v : {uint32_t(layer.width), uint32_t(layer.height), uint32_t(layer.bits), uint32_t(layer.colour), 0u})
    u32(v);
  for (const standin::Plane& p : layer.planes) request.append(std::string(p.bytes().size(), char(128)));
  ASSERT_EQ(ssize_t(request.size()), send(fds[0], request.data(), request.size(), MSG_NOSIGNAL));

  int status = 0;
  bool ended = false;
  const bool shown = WaitFor([&] {
    ended = ended || waitpid(server, &status, WNOHANG) == server;
    return ended || ShowsWindow(screen.Name(), server);
  }, 120);
  if (!shown || ended) {
    close(fds[0]);
    if (!ended) kill(server, SIGKILL);
    if (!ended) waitpid(server, &status, 0);
    FAIL() << "the filter's dialog did not open: " << ReadText(P("log.txt"));
  }
  close(fds[0]);
  ended = WaitFor([&] { return waitpid(server, &status, WNOHANG) == server; });
  if (!ended) {
    kill(server, SIGKILL);
    waitpid(server, &status, 0);
  }
  EXPECT_TRUE(ended) << "the filter's process still ran with its channel closed";
  EXPECT_FALSE(ShowsWindow(screen.Name(), server)) << "the filter's dialog stayed";
  EXPECT_EQ("", Staged());
}

// The display a run shows its windows on goes away (its X server ends): the run says so in one line
// and ends with exit 6, none of its outputs written and nothing of them left; the processes it
// started end with it. The readers of its FIFOs it never wrote (the palette's --save and --record,
// and its script's save) get their end, with nothing in them. Nor do the toolkit's libraries say
// anything of the display gone, in the run's process or in the filter's (a module that warns every
// 20 ms once it finds the display gone speaks for them).
TEST_F(RunChildren, ARunWhoseDisplayGoesAwaySaysSoInOneLineAndEnds) {
  std::ofstream(P("waits.txt")) << "palette state\nwait 60000\n";
  std::ofstream(P("waits-saves.txt")) << "palette state\nwait 60000\nsave " << P("Q.png") << "\n";
  std::ofstream(P("filter.txt")) << "palette click Foliage\n";
  const std::string plugins = Env("TAV_PLUGINS_DIR");
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* shown;  // the sign that its window is up: a line in its log, a file, or the filter's dialog
    std::vector<std::string> fifos = {};  // FIFOs among its outputs, each with a reader waiting
    bool librariesWarn = false;           // the warning module loaded in every process of the run
  } kCases[] = {
      {"a palette waiting in its script",
       {"palette", tavtest::Coffee(), "--show", "--events", P("waits.txt"), "--record", P("record.txt"), "--save",
        P("saved.png"), "--plugins", plugins},
       "palette state -> "},
      {"a palette waiting in its script, its outputs FIFOs",
       {"palette", tavtest::Coffee(), "--show", "--events", P("waits-saves.txt"), "--record", P("R"), "--save",
        P("S.png"), "--plugins", plugins},
       "palette state -> ",
       {"R", "S.png", "Q.png"}},
      {"a palette whose filter's dialog waits",
       {"palette", tavtest::Coffee(), "--show", "--events", P("filter.txt"), "--answer", "key:Tab", "--record",
        P("record.txt"), "--save", P("saved.png"), "--plugins", plugins},
       " filter-server "},
      {"a palette whose filter's dialog waits, its libraries warning once the display is gone",
       {"palette", tavtest::Coffee(), "--show", "--events", P("filter.txt"), "--answer", "key:Tab", "--plugins",
        plugins},
       " filter-server ",
       {},
       true},
      {"a run whose dialog waits",
       {"run", tavtest::Coffee(), P("saved.png"), "--filter", "lup3::Vignette", "--show-dialog", "--answer", "key:Tab",
        "--screenshot", P("shot.png"), "--record", P("record.txt"), "--state", P("s.state"), "--plugins", plugins},
       "shot.png"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string shown = c.shown;
    std::vector<std::unique_ptr<tavtest::WaitingFifoReader>> readers;
    for (const std::string& fifo : c.fifos) {
      readers.push_back(std::make_unique<tavtest::WaitingFifoReader>(P(fifo), P(fifo + ".got")));
      ASSERT_TRUE(readers.back()->Waiting()) << fifo;
    }
    // The last case's log, which holds this one's sign too, would be read before the run has its own.
    unlink(P("log.txt").c_str());
    if (c.librariesWarn) setenv("GTK_MODULES", Env("TAV_WARNING_MODULE").c_str(), 1);
    const pid_t host = Start(c.args, "");
    unsetenv("GTK_MODULES");
    ASSERT_GT(host, 0);
    std::vector<Process> children;
    int status = 0;
    bool ended = false;
    const bool up = WaitFor([&] {
      ended = ended || waitpid(host, &status, WNOHANG) == host;
      if (ended) return true;
      children = Descendants(host);
      if (shown == " filter-server ") {
        const Process* server = Find(children, shown);
        return server && ShowsWindow(DisplayOf(server->pid), server->pid);
      }
      struct stat st;
      if (shown == "shot.png") return stat(P(shown).c_str(), &st) == 0;
      return ReadText(P("log.txt")).find(shown) != std::string::npos;
    }, 120);
    const Process* xvfb = Find(children, "Xvfb");
    if (!up || ended || !xvfb) {
      if (!ended) kill(host, SIGKILL);
      if (!ended) waitpid(host, &status, 0);
      for (const Process& p : children) kill(p.pid, SIGKILL);
      FAIL() << "the run's window did not show on a display of its own: " << ReadText(P("log.txt"));
    }
    ASSERT_EQ(0, kill(xvfb->pid, SIGTERM));
    ended = WaitFor([&] { return waitpid(host, &status, WNOHANG) == host; }, 60);
    if (!ended) {
      kill(host, SIGKILL);
      waitpid(host, &status, 0);
    }
    EXPECT_TRUE(ended) << "still running with its display gone";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 6) << "status " << status << ": " << ReadText(P("log.txt"));
    const std::string lines = HostLines(ReadText(P("log.txt")));
    const std::string said = "tavhost: the display :";
    const std::string why = " went away (its X server ended or the connection to it broke): the run ends here (exit 6)\n";
    EXPECT_TRUE(lines.compare(0, said.size(), said) == 0 && lines.size() > why.size() &&
                lines.compare(lines.size() - why.size(), why.size(), why) == 0 &&
                lines.find('\n') == lines.size() - 1)
        << lines;
    const bool allEnded = WaitFor([&] {
      for (const Process& p : children)
        if (Runs(p)) return false;
      return true;
    });
    for (const Process& p : children)
      if (Runs(p)) kill(p.pid, SIGKILL);
    EXPECT_TRUE(allEnded) << "a process the run started outlived it";
    for (const char* output : {"record.txt", "saved.png", "s.state"}) {
      struct stat st;
      EXPECT_NE(0, stat(P(output).c_str(), &st)) << output << " was written";
    }
    for (size_t k = 0; k < c.fifos.size(); ++k) {
      EXPECT_TRUE(readers[k]->EndedWithin(std::chrono::seconds(60))) << "the reader of " << c.fifos[k] << " still waits";
      EXPECT_EQ("", ReadText(P(c.fifos[k] + ".got"))) << c.fifos[k];
    }
    if (c.librariesWarn) {
      const std::string log = ReadText(P("log.txt"));
      // Loaded in the filter's process too, or the case shows nothing.
      EXPECT_NE(std::string::npos,
                log.find("the warning module is loaded in " + std::to_string(Find(children, shown)->pid) + "\n"))
          << log;
      EXPECT_EQ(std::string::npos, log.find("a library's word of a display gone")) << log;
    }
    EXPECT_EQ("", Staged());
    unlink(P("shot.png").c_str());
  }
}

}  // namespace
