#include "Display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "standin/automation/own_window.h"
#include "standin/display_answers.h"

namespace tavhost {
namespace {

// The server a PrivateDisplay started, while it runs: read by the handler of a cut connection.
std::atomic<pid_t> g_ownServer{-1};

std::string FindInPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

}  // namespace

PrivateDisplay::~PrivateDisplay() {
  if (m_pid > 0) {
    g_ownServer = -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
}

bool PrivateDisplay::Ensure(std::string* error) {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    // The toolkit would wait for ever on a server that never answers, or say it in its own words,
    // and the plug-in take it for a cancelled run.
    const std::string why = standin::WhyTheDisplayDoesNotAnswer();
    if (why.empty()) return true;
    throw DisplayNotAnswering("the display " + std::string(display) + " does not answer (" + why +
                              "); nothing was run");
  }
  const std::string xvfb = FindInPath("Xvfb");
  if (xvfb.empty()) {
    *error = "a display is needed: DISPLAY is unset and Xvfb is not installed (install xvfb, or run under xvfb-run -a)";
    return false;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    *error = std::string("cannot start Xvfb: ") + std::strerror(errno);
    return false;
  }
  // Started from the main thread, which lives as long as the run: the kernel's signal on the
  // parent's death comes when the forking thread ends, not the process.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    *error = std::string("cannot start Xvfb: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    // The server picks a free display number and writes it to the pipe when it is ready.
    close(fds[0]);
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server never outlives this run, even after a crash
    if (getppid() != parent) _exit(127);  // the run ended before the request took hold
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, STDIN_FILENO);
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    const std::string fd = std::to_string(fds[1]);
    execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  m_pid = pid;
  g_ownServer = pid;
  std::string number;
  struct pollfd p{fds[0], POLLIN, 0};
  // Xvfb normally answers within a fraction of a second; allow a slow machine 20 s.
  while (poll(&p, 1, 20000) > 0) {
    char buf[16];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, size_t(n));
    if (number.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    *error = "a display is needed: DISPLAY is unset and a private Xvfb did not start";
    return false;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  // A connection kept to it, as to a display the run was given: should the server end, what the
  // toolkit's libraries say of it then is known for the words of a display gone (CheckedServerEnded).
  // A server that does not answer is left to the toolkit's own connection, as before.
  standin::WhyTheDisplayDoesNotAnswer();
  return true;
}

bool DisplayLivesOn() {
  const pid_t own = g_ownServer.load();
  if (own > 0) {
    // A server that is going cuts its clients a moment before it ends: waited for (3 s at most; a
    // window killed on a server that stays costs that wait).
    for (int i = 0; i < 150; ++i) {
      int status = 0;
      if (waitpid(own, &status, WNOHANG) == own) {
        g_ownServer = -1;
        return false;
      }
      usleep(20000);
    }
  }
  // The server the run found answering has ended: the display went away, even when another server
  // has taken its number since.
  if (standin::CheckedServerEnded()) return false;
  return standin::DisplayAnswers();
}

}  // namespace tavhost
