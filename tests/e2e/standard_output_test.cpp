// tavhost's checked standard output on its own: on a terminal each line is written when it ends
// (a line not yet ended waits), as the C library does; into a pipe or a file the output is written
// in large pieces, when flushed and at the end, every byte of it. A reader that leaves is no
// failure, and the programs a run starts get SIGPIPE as every program does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "StandardOutput.h"
#include "TerminalOrPipe.h"

namespace {

// What is there to read now, without waiting.
std::string Available(int fd) {
  std::string text;
  pollfd ready{fd, POLLIN, 0};
  char buffer[256];
  while (poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN)) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  std::string plain;  // a terminal ends its lines with "\r\n"
  for (char c : text)
    if (c != '\r') plain += c;
  return plain;
}

TEST(StandardOutput, ATerminalGetsEachLineWhenItEndsAndAPipeWhenTheOutputEnds) {
  // What the writer writes at each step, and what a terminal has got after it (a pipe: nothing).
  const struct {
    void (*write)();
    const char* terminal;
  } kSteps[] = {
      {[] { std::cout << 2 << '\n'; }, "2\n"},               // a line ended by a character
      {[] { std::cout << "first\n" << "sec"; }, "first\n"},  // one ended by a string, one not ended
      {[] { std::cout << "ond\n"; }, "second\n"},
  };
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "a pseudo-terminal" : "a pipe");
    int reader = -1, writer = -1;
    ASSERT_TRUE(tavtest::OpenTerminalOrPipe(terminal, &reader, &writer));
    int told[2], go[2];  // the writer says it wrote a step; the test says it may go on
    ASSERT_EQ(0, pipe(told));
    ASSERT_EQ(0, pipe(go));
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(writer, STDOUT_FILENO);
      tavhost::CheckStandardOutput();
      for (const auto& step : kSteps) {
        step.write();
        char b = 'w';
        if (write(told[1], &b, 1) != 1 || read(go[0], &b, 1) != 1) _exit(2);
      }
      _exit(tavhost::FinishStandardOutput().empty() ? 0 : 1);
    }
    close(writer);
    for (const auto& step : kSteps) {
      char b = 0;
      ASSERT_EQ(1, read(told[0], &b, 1));
      EXPECT_EQ(terminal ? step.terminal : "", Available(reader)) << "after " << step.terminal;
      ASSERT_EQ(1, write(go[1], "g", 1));
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(terminal ? "" : "2\nfirst\nsecond\n", Available(reader)) << "at the end";
    for (int fd : {reader, told[0], told[1], go[0], go[1]}) close(fd);
  }
}

// What the child process that `child` runs in writes to its standard output, read to the end while
// it runs; its exit status in *status.
template <class F>
std::string OutputOf(F child, int* status) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    dup2(out[1], STDOUT_FILENO);
    close(out[1]);
    _exit(child());
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, size_t(n));
  }
  close(out[0]);
  waitpid(pid, status, 0);
  return text;
}

// Output of several buffers' worth, in pieces of every size up to one larger than the buffer,
// arrives whole and in order: a full buffer is written before more goes in.
TEST(StandardOutput, OutputOfManyBuffersArrivesWholeAndInOrder) {
  std::string expected;
  for (size_t piece = 1; expected.size() < 600000; piece = piece * 3 + 1) {
    std::string text(piece, '\0');
    for (size_t i = 0; i < piece; ++i) text[i] = char('a' + (expected.size() + i) % 26);
    expected += text;
  }
  int status = 0;
  const std::string got = OutputOf(
      [&] {
        tavhost::CheckStandardOutput();
        for (size_t at = 0, piece = 1; at < expected.size(); at += piece, piece = piece * 3 + 1)
          std::cout << expected.substr(at, piece);
        return tavhost::FinishStandardOutput().empty() ? 0 : 1;
      },
      &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(expected.size(), got.size());
  EXPECT_TRUE(expected == got) << "the output differs from what was written";
}

// A reader of standard error that has gone is a normal end: the write says it arrived.
TEST(StandardOutput, AReaderOfStandardErrorThatLeftIsNoFailure) {
  int status = 0;
  OutputOf(
      [] {
        int err[2];
        if (pipe(err) != 0) return 3;
        close(err[0]);  // the reader leaves
        dup2(err[1], STDERR_FILENO);
        tavhost::CheckStandardOutput();
        std::string why;
        const bool arrived = tavhost::WriteToStandardError("a line\n", &why);
        return arrived && why.empty() ? 0 : 1;
      },
      &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended by signal " << WTERMSIG(status)
                                                              << " or exit " << WEXITSTATUS(status);
}

// The run keeps SIGPIPE from ending it without ignoring it: a program it starts gets the signal at
// its default, as an ignored one would be passed on to it.
TEST(StandardOutput, AProgramStartedAfterTheCheckGetsSigpipeAtItsDefault) {
  int status = 0;
  const std::string lines = OutputOf(
      [] {
        signal(SIGPIPE, SIG_DFL);  // whatever the test runner left
        tavhost::CheckStandardOutput();
        std::cout.flush();
        execl("/bin/cat", "cat", "/proc/self/status", static_cast<char*>(nullptr));
        return 127;
      },
      &status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const size_t at = lines.find("SigIgn:");
  ASSERT_NE(std::string::npos, at) << lines;
  const unsigned long long ignored = std::strtoull(lines.c_str() + at + 7, nullptr, 16);
  EXPECT_EQ(0u, ignored & (1ull << (SIGPIPE - 1))) << "SIGPIPE is ignored in the program started";
}

}  // namespace
