// Running a built program (tavhost, tavinstaller) from a test, and the small file helpers the
// end-to-end suites share. Header-only: each suite is its own program.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ProcessTable.h"

namespace tavtest {

// An environment variable, "" when unset.
inline std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A whole file as bytes; "" when it cannot be read.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The names in a folder, sorted, one a line, those beginning with a dot left out.
inline std::string FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name[0] != '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& n : names) text += n + "\n";
  return text;
}

struct ProcessResult {
  int code = -1;  // exit status; -1 when the program did not exit normally
  bool hung = false;  // killed by the watchdog
  std::string out, err;
};

// An environment change for the child only: the value, or nullptr to unset the variable.
using EnvChange = std::pair<std::string, const char*>;

// Starts program with args (no shell), its standard output and error written to the two files (one
// file for both when they name the same path); the child's process id, or -1. `more` runs in the
// child last (another user).
inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& outFile, const std::string& errFile,
                          const std::vector<EnvChange>& env = {}, const std::function<void()>& more = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = errFile == outFile ? o : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0) _exit(126);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    for (const EnvChange& c : env) {
      if (c.second)
        setenv(c.first.c_str(), c.second, 1);
      else
        unsetenv(c.first.c_str());
    }
    if (more) more();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// For a child about to run a program: the signals that end a command (SIGTERM, Control-C's SIGINT,
// SIGHUP) reach it as they reach one run in a terminal, whatever the suite was started with (a
// background job of a shell ignores SIGINT, and the programs keep an ignored signal ignored).
inline void TakeEndingSignalsAsInATerminal() {
  sigset_t sent;
  sigemptyset(&sent);
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    signal(sig, SIG_DFL);
    sigaddset(&sent, sig);
  }
  sigprocmask(SIG_UNBLOCK, &sent, nullptr);
}

// Waits for a program StartProgram started to end and reads back what it wrote. With a watchdog,
// a program still running after that many seconds is killed (code -1, `hung` set).
inline ProcessResult WaitForProgram(pid_t pid, const std::string& outFile, const std::string& errFile,
                                    int watchdogSeconds = 0) {
  ProcessResult r;
  int status = 0;
  pid_t done = 0;
  if (pid > 0 && watchdogSeconds > 0) {
    for (int tick = 0; tick < watchdogSeconds * 20 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++tick)
      usleep(50000);
    if (done == 0) {
      r.hung = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  } else if (pid > 0) {
    done = waitpid(pid, &status, 0);
  }
  if (done == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
  r.out = ReadText(outFile);
  r.err = errFile == outFile ? r.out : ReadText(errFile);
  return r;
}

// Runs program with args as StartProgram does and waits for it to end, as WaitForProgram does.
inline ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& outFile, const std::string& errFile,
                                const std::vector<EnvChange>& env = {}, int watchdogSeconds = 0,
                                const std::function<void()>& more = {}) {
  return WaitForProgram(StartProgram(program, args, outFile, errFile, env, more), outFile, errFile, watchdogSeconds);
}

// The built stand-in editor (the suites get its path in TAVHOST).
inline ProcessResult RunHost(const std::vector<std::string>& args, const std::string& outFile,
                             const std::string& errFile, const std::vector<EnvChange>& env = {},
                             int watchdogSeconds = 0) {
  return RunProgram(Env("TAVHOST"), args, outFile, errFile, env, watchdogSeconds);
}

// An X server of the test's own (Xvfb on the PATH), for a run that must show its window on a
// display it did not start, as a person's display is: the suite's shared display belongs to the
// tests that hold it, and a window shown there could take their simulated input. Name() is ""
// when no server started.
class PrivateXServer {
 public:
  // screen: the screen's width, height and depth, as Xvfb takes them. resets: the server resets
  // whenever its last client leaves, as an X server started without -noreset does. number: the
  // display number asked for (no server when it is taken); by default the first free one.
  explicit PrivateXServer(const char* screen = "1280x1024x24", bool resets = false, int number = -1) {
    int fds[2];
    if (pipe(fds) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(fds[0]);
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test, even after a crash
      const int devnull = open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
      }
      const std::string fd = std::to_string(fds[1]);
      // The server picks a free display number (or takes the one asked for) and writes it to the
      // pipe once it takes clients.
      const std::string asked = ":" + std::to_string(number);
      std::vector<const char*> args = {"Xvfb"};
      if (number >= 0) args.push_back(asked.c_str());
      for (const char* a : {"-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp"}) args.push_back(a);
      if (!resets) args.push_back("-noreset");
      args.push_back(nullptr);
      execvp("Xvfb", const_cast<char* const*>(args.data()));
      _exit(127);
    }
    close(fds[1]);
    std::string written;
    struct pollfd p{fds[0], POLLIN, 0};
    // Normally a fraction of a second; the bound only ends a server that never comes up.
    while (m_pid > 0 && poll(&p, 1, 60000) > 0) {
      char buf[16];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      written.append(buf, size_t(n));
      if (written.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    while (!written.empty() && (written.back() == '\n' || written.back() == '\r')) written.pop_back();
    if (!written.empty() && written.find_first_not_of("0123456789") == std::string::npos) m_name = ":" + written;
  }
  ~PrivateXServer() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      waitpid(m_pid, &status, 0);
    }
  }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  const std::string& Name() const { return m_name; }
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  std::string m_name;
};

// The sample photograph the end-to-end runs use.
inline std::string Coffee() { return Env("TAV_SOURCE_DIR") + "/resources/samples/coffee.png"; }

// The children of this process that /proc lists with `word` as one of their arguments, each with
// its state letter ('Z' for a zombie, 'T' stopped, ...). A child that ends while it is looked at is
// left out, as gone.
inline std::map<pid_t, char> ChildrenWith(const std::string& word) {
  std::map<pid_t, char> found;
  for (const pid_t pid : ChildProcesses()) {
    const std::optional<ProcessStat> stat = ReadProcessStat(pid);
    if (!stat || stat->parent != ::getpid()) continue;  // reaped meanwhile, its id perhaps taken again
    const std::optional<std::string> command = CommandLineOf(pid);
    if (command && command->find(word + '\0') != std::string::npos) found[pid] = stat->state;
  }
  return found;
}

}  // namespace tavtest
