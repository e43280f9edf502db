// Running a built program (tavhost, tavinstaller) from a test, and the small file helpers the
// end-to-end suites share. Header-only: each suite is its own program.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

struct ProcessResult {
  int code = -1;  // exit status; -1 when the program did not exit normally
  bool hung = false;  // killed by the watchdog
  std::string out, err;
};

// An environment change for the child only: the value, or nullptr to unset the variable.
using EnvChange = std::pair<std::string, const char*>;

// Runs program with args (no shell), its standard output and error written to the two files
// (one file for both when they name the same path) and read back; waits for it to end. With a
// watchdog, a program still running after that many seconds is killed (code -1, `hung` set).
inline ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& outFile, const std::string& errFile,
                                const std::vector<EnvChange>& env = {}, int watchdogSeconds = 0) {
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
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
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

// The built stand-in editor (the suites get its path in TAVHOST).
inline ProcessResult RunHost(const std::vector<std::string>& args, const std::string& outFile,
                             const std::string& errFile, const std::vector<EnvChange>& env = {},
                             int watchdogSeconds = 0) {
  return RunProgram(Env("TAVHOST"), args, outFile, errFile, env, watchdogSeconds);
}

// The sample photograph the end-to-end runs use.
inline std::string Coffee() { return Env("TAV_SOURCE_DIR") + "/resources/samples/coffee.png"; }

}  // namespace tavtest
