// What a piece of code writes on this process's standard error (the toolkit's and the display
// libraries' complaints go there, not through any log a test could hook).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace tavtest {

// Runs f with descriptor 2 sent to a temporary file and returns what was written; f's output
// still reaches the file when it comes from C stdio (flushed before the descriptor is put back).
template <typename F>
std::string StandardErrorOf(F f) {
  std::fflush(stderr);
  char name[] = "/tmp/tav-stderr-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return "(standard error could not be captured)";
  const int saved = dup(2);
  dup2(fd, 2);
  f();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(fd);
  std::ifstream in(name);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(name);
  return written;
}

}  // namespace tavtest
