// The two kinds of reader a program's output meets: a pseudo-terminal (a person watching) and a
// pipe (a script reading). Opens one; the caller closes both ends.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace tavtest {

// On success *reader and *writer are open (close-on-exec); false when the system refused.
inline bool OpenTerminalOrPipe(bool terminal, int* reader, int* writer) {
  *reader = *writer = -1;
  if (terminal) {
    *reader = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (*reader < 0 || grantpt(*reader) != 0 || unlockpt(*reader) != 0) return false;
    *writer = open(ptsname(*reader), O_RDWR | O_NOCTTY | O_CLOEXEC);
    return *writer >= 0;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  *reader = fds[0];
  *writer = fds[1];
  return true;
}

}  // namespace tavtest
