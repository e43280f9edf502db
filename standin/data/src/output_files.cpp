#include "standin/output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "standin/error.h"

namespace standin {

const char kTempMarker[] = ".tavhost-tmp-";

namespace {

void SplitPath(const std::string& path, std::string* dir, std::string* base) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    *dir = ".";
    *base = path;
  } else {
    *dir = slash == 0 ? "/" : path.substr(0, slash);
    *base = path.substr(slash + 1);
  }
}

// Removes "<base><marker><pid>-XXXXXX" files in dir whose process no longer runs.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const std::string prefix = base + kTempMarker;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const char* digits = name.c_str() + prefix.size();
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    if (end == digits || *end != '-' || std::strlen(end) != 7 || pid <= 0) continue;
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // its writer may still run
    ::unlink((dir + "/" + name).c_str());
  }
  ::closedir(d);
}

bool SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return (::close(fd) == 0) && ok;
}

}  // namespace

OutputSet::~OutputSet() {
  for (const File& f : m_files)
    if (!f.temp.empty()) ::unlink(f.temp.c_str());
}

size_t OutputSet::Stage(const std::string& target) {
  if (target.empty()) throw DataError("an output file name is empty");
  for (const File& f : m_files)
    if (f.target == target) throw DataError(target + " is named for two outputs");
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw DataError("cannot write " + target + ": it is a folder");
  std::string dir, base;
  SplitPath(target, &dir, &base);
  if (base.empty()) throw DataError("cannot write " + target + ": no file name");
  RemoveStaleTemporaries(dir, base);
  std::string pattern = target + kTempMarker + std::to_string(::getpid()) + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw DataError("cannot write " + target + ": " + std::strerror(errno));
  // mkstemp creates 0600; give the file the usual permissions of a user's document.
  ::fchmod(fd, 0644);
  ::close(fd);
  m_files.push_back(File{target, name.data(), false});
  return m_files.size() - 1;
}

void OutputSet::WriteBytes(size_t index, const std::vector<uint8_t>& bytes) {
  File& f = m_files[index];
  const int fd = ::open(f.temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) throw DataError("cannot write " + f.target + ": " + std::strerror(errno));
  size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      err = w < 0 ? errno : EIO;
      break;
    }
    done += size_t(w);
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err) throw DataError("cannot write " + f.target + ": " + std::strerror(err));
  f.written = true;
}

void OutputSet::Commit() {
  for (File& f : m_files) {
    if (!f.written) {
      ::unlink(f.temp.c_str());
      f.temp.clear();
    } else if (!SyncFile(f.temp)) {
      throw DataError("cannot write " + f.target + ": " + std::strerror(errno));
    }
  }
  // The renames run with the signals that end a process by default held back: a kill sent while
  // they run (SIGTERM from a time limit, SIGINT from a terminal) takes effect after the last one,
  // so the targets hold the old set or the new one, never a mix.
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF})
    sigaddset(&ending, s);
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  std::string failed;
  for (File& f : m_files) {
    if (f.temp.empty()) continue;
    if (std::rename(f.temp.c_str(), f.target.c_str()) != 0) {
      failed = "cannot write " + f.target + ": " + std::strerror(errno);
      break;
    }
    f.temp.clear();
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!failed.empty()) throw DataError(failed);
}

}  // namespace standin
