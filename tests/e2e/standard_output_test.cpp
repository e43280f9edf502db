// tavhost's checked standard output on its own: on a terminal each line is written when it ends
// (a line not yet ended waits), as the C library does; into a pipe or a file the output is written
// in large pieces, when flushed and at the end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
