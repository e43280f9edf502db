// Files that are not regular files, made in a test's own folder: a device that takes everything
// (as /dev/null) and one that is always full (as /dev/full), or a FIFO where a node cannot be made
// (mknod needs root); and a reader of a FIFO. Header-only: each suite is its own program.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ProcessTable.h"

namespace tavtest {

// Makes at path a character device as /dev/null (full: as /dev/full); false when no node can be
// made here.
inline bool MakeDevice(const std::string& path, bool full) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, full ? 7 : 3)) == 0;
}

// Makes at path a character device no driver answers, whose open fails with ENXIO; false when no
// such node can be made here.
inline bool MakeDeviceWithoutDriver(const std::string& path) {
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(0, 0)) != 0) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  return fd < 0 && errno == ENXIO;
}

// A device that is always full for a test to write into: one made at path where a node can be
// made (root), else the system's /dev/full, which an ordinary user's run could not replace should
// a fault take it for a file. Root's runs never name the system's node: a fault that renamed a
// file over it would leave the machine without it.
inline std::string FullDevice(const std::string& path) {
  return MakeDevice(path, true) ? path : "/dev/full";
}

// A socket listening at path (which no file may open): its descriptor, or -1 where it cannot be
// made (a path too long for a socket's name).
inline int ListeningSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What stands at path, without following a link: "link", "file", "character device", "fifo",
// "none" or "other".
inline std::string KindAt(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "none";
  if (S_ISLNK(st.st_mode)) return "link";
  if (S_ISREG(st.st_mode)) return "file";
  if (S_ISCHR(st.st_mode)) return "character device";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  return "other";
}

// A FIFO made at path and a reader of it on a thread, open before any writer comes: it keeps
// everything written until the last writer closes.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) {
    if (::mkfifo(path.c_str(), 0644) != 0) return;
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) return;
    m_thread = std::thread([this] {
      // The bound only keeps a writer that never comes from hanging the suite.
      const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
      while (std::chrono::steady_clock::now() < until) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
          if (m_stop) break;  // the writers have all ended: nothing more can come
          continue;
        }
        char buffer[65536];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
          std::lock_guard<std::mutex> lock(m_mutex);
          m_text.append(buffer, size_t(n));
        } else if (n == 0 || (p.revents & POLLHUP)) {
          break;  // the last writer has closed
        }
      }
    });
  }
  ~FifoReader() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  bool Ready() const { return m_fd >= 0; }
  // What was written, once the writer has closed; call it once the writing process has ended
  // (what it wrote is then all in the FIFO).
  std::string Text() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_text;
  }

 private:
  int m_fd = -1;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::string m_text;
};

// A reader as `cat FIFO > file` is: a process that waits in its open of the FIFO (made at path,
// unless a FIFO stands there already: a second reader of it) until a writer comes, copies what
// arrives into copy and ends at the end of file. A process, so that one left waiting can be ended.
class WaitingFifoReader {
 public:
  WaitingFifoReader(const std::string& path, const std::string& copy) {
    struct stat st;
    if (::mkfifo(path.c_str(), 0644) != 0 && !(errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)))
      return;
    m_pid = ::fork();
    if (m_pid == 0) {
      const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int in = ::open(path.c_str(), O_RDONLY);
      if (in < 0 || out < 0) ::_exit(1);
      char buffer[65536];
      ssize_t n;
      while ((n = ::read(in, buffer, sizeof buffer)) > 0)
        if (::write(out, buffer, size_t(n)) != n) ::_exit(1);
      ::_exit(n == 0 ? 0 : 1);
    }
  }
  ~WaitingFifoReader() {
    if (m_pid > 0 && !m_ended) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  WaitingFifoReader(const WaitingFifoReader&) = delete;
  WaitingFifoReader& operator=(const WaitingFifoReader&) = delete;

  // Whether it waits in its open now (asleep before any writer came); the bound only keeps a
  // fault from hanging the suite.
  bool Waiting() const {
    for (int tick = 0; m_pid > 0 && tick < 3000; ++tick) {
      const std::optional<ProcessStat> stat = ReadProcessStat(m_pid);
      if (stat && stat->state == 'S') return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Whether it has ended at the end of file within the bound (generous: a loaded machine).
  bool EndedWithin(std::chrono::seconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (m_pid > 0 && !m_ended) {
      int status = 0;
      const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
      if (r == m_pid) {
        m_ended = true;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  pid_t m_pid = -1;
  bool m_ended = false;
};

}  // namespace tavtest
