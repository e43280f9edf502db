#include "StandardOutput.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "standin/output_files.h"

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
  // closed: standard output was closed when the command started (it now leads to /dev/null), so
  // nothing written to it arrives anywhere. lineByLine: each line is written when it ends; else the
  // buffer is written when full and when flushed. There is no put area: every character comes
  // through overflow and xsputn, which see the line ends.
  CheckedOutput(bool closed, bool lineByLine) : m_closed(closed), m_lineByLine(lineByLine) {}
  int Error() const { return m_error; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    Put(&ch, 1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    Put(s, size_t(n));
    return n;
  }
  int sync() override {
    Flush();
    return 0;
  }

 private:
  void Put(const char* s, size_t n) {
    const bool lineEnds = m_lineByLine && std::memchr(s, '\n', n);
    while (n > 0) {
      if (m_used == sizeof m_buffer) Flush();
      const size_t part = std::min(n, sizeof m_buffer - m_used);
      std::memcpy(m_buffer + m_used, s, part);
      m_used += part;
      s += part;
      n -= part;
    }
    if (lineEnds) Flush();
  }

  // After a failure, or once the reader has gone, the rest is dropped: the stream stays usable, and
  // the failure is said once, at the end.
  void Flush() {
    if (m_used > 0 && m_error == 0 && !m_readerGone) {
      const int err = m_closed ? EBADF : WriteAll(STDOUT_FILENO, m_buffer, m_used);
      if (err == EPIPE) m_readerGone = true;
      else m_error = err;
    }
    m_used = 0;
  }

  char m_buffer[1 << 16];
  size_t m_used = 0;  // the bytes of m_buffer not yet written
  int m_error = 0;
  bool m_readerGone = false;
  const bool m_closed, m_lineByLine;
};

CheckedOutput* g_output = nullptr;

// Does nothing: a write to a pipe whose reader has gone then answers EPIPE, which each writer
// handles, instead of ending the run. Unlike an ignored signal, a handled one is back to its
// default in the programs the run starts.
extern "C" void ReaderGone(int) {}

}  // namespace

void CheckStandardOutput() {
  if (g_output) return;
  // A stream closed by whoever started the command gets /dev/null before anything else is opened:
  // else the first file, socket or signal descriptor the run opens would take its number, and
  // what is meant for the stream would go into it.
  const unsigned closed = standin::OpenClosedStandardStreams();
  struct sigaction gone {};
  gone.sa_handler = ReaderGone;
  sigemptyset(&gone.sa_mask);
  gone.sa_flags = SA_RESTART;
  ::sigaction(SIGPIPE, &gone, nullptr);
  // Never destroyed: std::cout is flushed once more at exit.
  const bool outClosed = (closed & (1u << STDOUT_FILENO)) != 0;
  g_output = new CheckedOutput(outClosed, !outClosed && ::isatty(STDOUT_FILENO));
  std::cout.rdbuf(g_output);
}

std::string FinishStandardOutput() {
  std::cout.flush();
  int err = g_output ? g_output->Error() : 0;
  if (err == EBADF) return "cannot write standard output: it is closed";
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
