// A folder on a tiny file system of its own with only a few KB left, for the tests of writes that
// run out of space: a tmpfs mounted over an empty folder, which takes root (as CI runs). Where
// nothing can be mounted, Ready() is false and the test skips. MakeReadOnly turns it into a
// read-only file system, which root cannot write either (a folder's mode does not stop root).
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tavtest {

class NearlyFullFolder {
 public:
  // Mounts a 256 KB file system on path (an empty folder) and fills it with the file "filler"
  // until freeBytes (a multiple of 4096) are left.
  NearlyFullFolder(const std::string& path, size_t freeBytes) : path_(path) {
    if (::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") != 0) return;
    mounted_ = true;
    const size_t goal = 256 * 1024 - freeBytes;
    const int fd = ::open((path + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::vector<char> block(4096, 'x');
    size_t written = 0;
    while (written < goal && ::write(fd, block.data(), block.size()) == ssize_t(block.size())) written += block.size();
    ::close(fd);
    ready_ = written == goal;
  }
  ~NearlyFullFolder() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  NearlyFullFolder(const NearlyFullFolder&) = delete;
  NearlyFullFolder& operator=(const NearlyFullFolder&) = delete;

  bool Ready() const { return ready_; }
  bool MakeReadOnly() {
    return mounted_ && ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }

 private:
  std::string path_;
  bool mounted_ = false, ready_ = false;
};

}  // namespace tavtest
