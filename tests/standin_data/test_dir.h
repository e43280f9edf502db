// A fresh temporary folder per test, removed afterwards.
#ifndef STANDIN_DATA_TEST_DIR_H
#define STANDIN_DATA_TEST_DIR_H

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

class TestDir {
 public:
  TestDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "standin_data.XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TestDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  size_t EntryCount() const {
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(path_); it != std::filesystem::directory_iterator(); ++it)
      ++n;
    return n;
  }

 private:
  std::string path_;
};


// Calls read with standard input closed, so that a file it opens may get descriptor 0 (as for a
// caller whose standard input was closed), and gives back the message of the error it threw: ""
// when none.
template <typename Read>
std::string WithStandardInputClosed(Read read) {
  const int saved = ::dup(0);
  if (saved < 0) return "standard input could not be kept";
  ::close(0);
  std::string error;
  try {
    read();
  } catch (const std::exception& e) {
    error = e.what();
  }
  ::dup2(saved, 0);
  ::close(saved);
  return error;
}

#endif
