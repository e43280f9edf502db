// Reading the process table (/proc) from a test. A process may end, and be reaped, between the
// open of one of its entries and the read: the read then fails (ESRCH), which the standard
// library's stream buffers throw for. These helpers read with plain system calls, check every
// step and take a process that went away meanwhile as gone. Header-only: each suite is its own
// program.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tavtest {

// A whole file's bytes, or nothing when it cannot be opened or a read fails.
inline std::optional<std::string> ReadWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, size_t(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return text;
}

// A process's line in /proc/PID/stat: its state letter ('R', 'S', 'T' stopped, 'Z' ended and not
// reaped, ...), its parent and its start time (which tells it from a later process given the id).
struct ProcessStat {
  char state = 0;
  pid_t parent = 0;
  unsigned long long start = 0;
};

// Nothing once the process is gone (or for a line that cannot be read).
inline std::optional<ProcessStat> ReadProcessStat(const std::string& entry) {
  const std::optional<std::string> text = ReadWhole(entry + "/stat");
  if (!text) return std::nullopt;
  const size_t name = text->rfind(')');  // the command's name may hold blanks and parentheses
  if (name == std::string::npos) return std::nullopt;
  std::istringstream fields(text->substr(name + 1));
  ProcessStat s;
  std::string skipped;
  fields >> s.state >> s.parent;
  for (int field = 5; field < 22; ++field) fields >> skipped;
  fields >> s.start;
  if (!fields) return std::nullopt;
  return s;
}

inline std::optional<ProcessStat> ReadProcessStat(pid_t pid) {
  return ReadProcessStat("/proc/" + std::to_string(pid));
}

// A process's arguments, each ended by a NUL; nothing once the process is gone ("" for a zombie).
inline std::optional<std::string> CommandLineOf(pid_t pid) {
  return ReadWhole("/proc/" + std::to_string(pid) + "/cmdline");
}

// The numeric names in a /proc folder (processes, or a process's threads).
inline std::vector<pid_t> NumberedEntries(const std::string& folder) {
  std::vector<pid_t> ids;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      char* end = nullptr;
      const long id = std::strtol(e->d_name, &end, 10);
      if (id > 0 && *end == '\0') ids.push_back(pid_t(id));
    }
    ::closedir(d);
  }
  return ids;
}

// The processes this one started and has not reaped (zombies included), from its threads' lists
// of children where the kernel keeps them; else the processes whose stat names this one as their
// parent (a process that ends while it is looked at is left out, as gone).
inline std::vector<pid_t> ChildProcesses() {
  const pid_t self = ::getpid();
  std::vector<pid_t> children;
  const std::string own = "/proc/" + std::to_string(self) + "/task";
  if (::access((own + "/" + std::to_string(self) + "/children").c_str(), R_OK) == 0) {
    for (const pid_t tid : NumberedEntries(own)) {
      // A thread that ended meanwhile has no children left to list.
      std::istringstream list(ReadWhole(own + "/" + std::to_string(tid) + "/children").value_or(""));
      for (pid_t pid = 0; list >> pid;) children.push_back(pid);
    }
    return children;
  }
  for (const pid_t pid : NumberedEntries("/proc")) {
    const std::optional<ProcessStat> stat = ReadProcessStat(pid);
    if (stat && stat->parent == self) children.push_back(pid);
  }
  return children;
}

}  // namespace tavtest
