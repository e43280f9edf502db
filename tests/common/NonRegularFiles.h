// Files that are not regular files, made in a test's own folder: a device that takes everything
// (as /dev/null) and one that is always full (as /dev/full), or a FIFO where a node cannot be made
// (mknod needs root); and a reader of a FIFO. Header-only: each suite is its own program.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace tavtest {

// Makes at path a character device as /dev/null (full: as /dev/full); false when no node can be
// made here.
inline bool MakeDevice(const std::string& path, bool full) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, full ? 7 : 3)) == 0;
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

}  // namespace tavtest
