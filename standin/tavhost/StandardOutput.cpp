#include "StandardOutput.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace tavhost {
namespace {

// Writes all of data to fd: 0 when it arrived, EPIPE when the reader has gone, else the error.
int WriteAll(int fd, const char* data, size_t size) {
  // A write to a pipe nobody reads raises SIGPIPE in the writing thread, which would end the run
  // as a failure: it is held back here, so that the write answers EPIPE and the command goes on.
  sigset_t pipe, before;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &before);
  int err = 0;
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    data += n;
    size -= size_t(n);
  }
  if (err == EPIPE) {
    const struct timespec now {0, 0};
    while (::sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return err;
}

class CheckedOutput : public std::streambuf {
 public:
  CheckedOutput() { setp(m_buffer, m_buffer + sizeof m_buffer); }
  int Error() const { return m_error; }

 protected:
  int_type overflow(int_type c) override {
    Flush();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    Flush();
    return 0;
  }

 private:
  // After a failure, or once the reader has gone, the rest is dropped: the stream stays usable, and
  // the failure is said once, at the end.
  void Flush() {
    const size_t n = size_t(pptr() - pbase());
    if (n > 0 && m_error == 0 && !m_readerGone) {
      const int err = WriteAll(STDOUT_FILENO, pbase(), n);
      if (err == EPIPE) m_readerGone = true;
      else m_error = err;
    }
    setp(m_buffer, m_buffer + sizeof m_buffer);
  }

  char m_buffer[1 << 16];
  int m_error = 0;
  bool m_readerGone = false;
};

CheckedOutput* g_output = nullptr;

}  // namespace

void CheckStandardOutput() {
  if (g_output) return;
  g_output = new CheckedOutput;  // never destroyed: std::cout is flushed once more at exit
  std::cout.rdbuf(g_output);
}

std::string FinishStandardOutput() {
  std::cout.flush();
  int err = g_output ? g_output->Error() : 0;
  // Some file systems (network and user-space ones) report the last errors of a file only when it
  // is closed, at every close: a copy is closed, and standard output stays open for what the
  // toolkit's clean-up may still write at exit.
  const int copy = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (copy >= 0 && ::close(copy) != 0 && errno != EINTR && err == 0) err = errno;
  return err == 0 ? std::string() : std::string("cannot write standard output: ") + std::strerror(err);
}

bool WriteToStandardError(const std::string& text, std::string* error) {
  std::cout.flush();  // in order, where both go to one file
  std::cerr.flush();
  std::fflush(stderr);
  const int err = WriteAll(STDERR_FILENO, text.data(), text.size());
  if (err == 0 || err == EPIPE) return true;
  *error = std::string("cannot write standard error: ") + std::strerror(err);
  return false;
}

}  // namespace tavhost
