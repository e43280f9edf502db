// A set of outputs staged: each target gets a temporary beside it (or, for a file that is not a
// regular one, is opened where it stands), filled through its descriptor, and given what the file
// it replaces had (its owner, group, mode and access ACL), as a shell's redirection keeps them.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "output_files_internal.h"
#include "standin/error.h"

namespace standin {

const char kTempMarker[] = ".tavhost-tmp-";

namespace output_internal {

Staged& StagedFiles() {
  static Staged* staged = new Staged;  // never destroyed: an exit may still need it
  return *staged;
}

void Untrack(const std::string& temp) {
  std::lock_guard<std::mutex> lock(StagedFiles().mutex);
  StagedFiles().paths.erase(temp);
}

void UnlinkStagedLocked() {
  for (const auto& temp : StagedFiles().paths) ::unlinkat(temp.second.first, temp.second.second.c_str(), 0);
  StagedFiles().paths.clear();
}

namespace {

struct Probed {
  std::mutex mutex;
  std::map<dev_t, ReplaceWays> ways;
};
Probed& ProbedFolders() {
  static Probed* probed = new Probed;  // never destroyed: an exit may still stage
  return *probed;
}

bool Unsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EPERM; }

}  // namespace

ReplaceWays WaysOn(dev_t dev) {
  std::lock_guard<std::mutex> lock(ProbedFolders().mutex);
  const auto it = ProbedFolders().ways.find(dev);
  return it != ProbedFolders().ways.end() ? it->second : ReplaceWays{true, true, true};
}

void ProbeFolder(int dir, const std::string& base) {
  struct stat folder;
  if (::fstat(dir, &folder) != 0) return;
  {
    std::lock_guard<std::mutex> lock(ProbedFolders().mutex);
    if (ProbedFolders().ways.count(folder.st_dev)) return;
  }
  // Two empty files of this process beside the target, locked as its temporaries are (so that no
  // other command's clean-up takes them while they are used), exchanged, linked and locked, then
  // removed, with the list of staged files held so that an ending signal waits for their removal.
  std::lock_guard<std::mutex> staged(StagedFiles().mutex);
  const std::string pattern = SideBase(dir, base) + kTempMarker + std::to_string(::getpid()) + "-XXXXXX";
  std::string a = pattern, b = pattern;
  const int fa = MakeTemporaryAt(dir, &a, 0600);
  if (fa < 0) return;  // not known: judged again where a temporary can be made
  const int fb = MakeTemporaryAt(dir, &b, 0600);
  ReplaceWays ways;
  // Known only where each way worked or was refused as one the file system lacks: anything else
  // (a file gone meanwhile) tells nothing.
  bool known = fb >= 0;
  if (known) {
    ways.exchange = ExchangeAt(dir, a, b);
    known = ways.exchange || Unsupported(errno);
    ::unlinkat(dir, b.c_str(), 0);
    ways.link = ::linkat(dir, a.c_str(), dir, b.c_str(), 0) == 0;
    known = known && (ways.link || Unsupported(errno));
    ::unlinkat(dir, b.c_str(), 0);
    ways.lock = ::flock(fa, LOCK_EX | LOCK_NB) == 0;
    known = known && (ways.lock || errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS);
    ::close(fb);
  }
  ::unlinkat(dir, a.c_str(), 0);
  ::close(fa);
  if (!known) return;
  std::lock_guard<std::mutex> lock(ProbedFolders().mutex);
  ProbedFolders().ways[folder.st_dev] = ways;
}

int WriteAll(int fd, const void* data, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t w = ::write(fd, static_cast<const char*>(data) + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? errno : EIO;
    done += size_t(w);
  }
  return 0;
}

bool ReadAll(int fd, size_t size, std::string* bytes) {
  bytes->resize(size);
  size_t done = 0;
  for (ssize_t r = 1; r != 0 && done < size;) {
    r = ::read(fd, &(*bytes)[done], size - done);
    if (r < 0 && errno != EINTR) return false;
    done += r > 0 ? size_t(r) : 0;
  }
  bytes->resize(done);
  return true;
}

}  // namespace output_internal

using namespace output_internal;

void RemoveStagedTemporaries() {
  std::lock_guard<std::mutex> lock(StagedFiles().mutex);
  UnlinkStagedLocked();
}

namespace {

// Holds SIGPIPE back in this thread while it writes into a FIFO or a pipe, so that a reader gone
// makes the write answer EPIPE (said as the output's failure) instead of ending the process.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_before);
  }
  // A write answered EPIPE: the signal it raised in this thread is taken here.
  void ReaderGone() { m_readerGone = true; }
  ~PipeSignalHeld() {
    const struct timespec now {0, 0};
    if (m_readerGone)
      while (::sigtimedwait(&m_pipe, nullptr, &now) == SIGPIPE) {
      }
    pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
  }

 private:
  sigset_t m_pipe, m_before;
  bool m_readerGone = false;
};

const char kAccessAcl[] = "system.posix_acl_access";

// The access ACL of the file base in the folder dir (at path), as its extended attribute holds it
// ("" for none).
std::string AccessAcl(int dir, const std::string& base, const std::string& path) {
  // Through the file itself where it can be read (its path may be longer than the system takes).
  const int fd = ::openat(dir, base.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct Closed {
    int fd;
    ~Closed() {
      if (fd >= 0) ::close(fd);
    }
  } closed{fd};
  const auto get = [&](char* into, size_t size) {
    return fd >= 0 ? ::fgetxattr(fd, kAccessAcl, into, size) : ::getxattr(path.c_str(), kAccessAcl, into, size);
  };
  for (int attempt = 0; attempt < 4; ++attempt) {  // again if it grew meanwhile
    const ssize_t size = get(nullptr, 0);
    if (size <= 0) return "";
    std::string acl(size_t(size), '\0');
    const ssize_t n = get(&acl[0], acl.size());
    if (n >= 0) return acl.substr(0, size_t(n));
    if (errno != ERANGE) return "";
  }
  return "";
}

// The permissions an ACL gives the owning group itself (its ACL_GROUP_OBJ entry), or -1. The
// attribute is a 4-byte version, then 8-byte entries: a 16-bit tag, 16-bit permissions and a
// 32-bit id, little-endian.
int GroupObjectPermissions(const std::string& acl) {
  constexpr unsigned kGroupObject = 0x04;
  for (size_t at = 4; at + 8 <= acl.size(); at += 8) {
    const auto byte = [&](size_t i) { return unsigned(static_cast<unsigned char>(acl[at + i])); };
    if ((byte(0) | byte(1) << 8) == kGroupObject) return int((byte(2) | byte(3) << 8) & 07);
  }
  return -1;
}

// The file replacing old gets old's owner and group where this process may give them (root may;
// a user may give a group of their own), then old's permission bits and access ACL (acl, "" for
// none), as a shell's redirection keeps them by writing into the file itself. Where the owner
// could not be kept, the set-user and set-group bits go (as a write by another user clears them);
// where the group could not, the set-group bit.
void KeepWhatItHad(int fd, const struct stat& old, const std::string& acl) {
  struct stat now;
  if (::fstat(fd, &now) != 0) return;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0 &&
      now.st_gid != old.st_gid)
    ::fchown(fd, uid_t(-1), old.st_gid);
  if (::fstat(fd, &now) != 0) return;
  mode_t mode = old.st_mode & 07777;
  if (now.st_uid != old.st_uid) mode &= ~mode_t(S_ISUID | S_ISGID);
  if (now.st_gid != old.st_gid) mode &= ~mode_t(S_ISGID);
  if (acl.empty()) {
    // The folder's default ACL gave the temporary one that the old file did not have.
    ::fremovexattr(fd, kAccessAcl);
  } else if (::fsetxattr(fd, kAccessAcl, acl.data(), acl.size(), 0) != 0) {
    // With an ACL, the group bits are its mask; without it they would be the owning group's, so
    // it gets no more than its own entry gave it.
    const int group = GroupObjectPermissions(acl);
    if (group >= 0) mode = (mode & ~mode_t(070)) | mode_t(group << 3);
  }
  ::fchmod(fd, mode);
}

// Whether the regular file at path (in the folder dir) holds exactly bytes.
bool Holds(int dir, const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = ::openat(dir, BaseOf(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  std::string held;
  const bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == bytes.size() &&
                    ReadAll(fd, bytes.size() + 1, &held) && held.size() == bytes.size() &&
                    (bytes.empty() || std::memcmp(held.data(), bytes.data(), bytes.size()) == 0);
  ::close(fd);
  return same;
}

}  // namespace


OutputSet::~OutputSet() {
  for (File& f : m_files) {
    if (!f.temp.empty()) RemoveTemporaryOf(f);
    if (f.fd >= 0) ::close(f.fd);
    if (f.dir >= 0) ::close(f.dir);
    if (f.fifoUnopened) EndUnopenedFifo(f.target);
  }
}

void OutputSet::RemoveTemporaryOf(File& f) {
  ::unlinkat(f.dir, BaseOf(f.temp).c_str(), 0);
  Untrack(f.temp);
  f.temp.clear();
}

namespace {

// Opens the folder of target (output name's) for the set, or throws DataError.
int OpenFolderOf(const std::string& name, const std::string& target) {
  std::string dir, base;
  SplitPath(target, &dir, &base);
  const int fd = OpenFolder(dir);
  if (fd < 0) throw DataError("cannot write " + name + ": " + std::strerror(errno));
  return fd;
}

}  // namespace

size_t OutputSet::Stage(const std::string& name) { return Add(name, false); }

size_t OutputSet::StageKeptIfUnchanged(const std::string& name) { return Add(name, true); }

size_t OutputSet::Add(const std::string& name, bool keptIfUnchanged) {
  Planned plan;
  std::string error;
  if (!Plan(name, m_plans, keptIfUnchanged, &plan, &error)) throw DataError(error);
  const OutputPlace& place = plan.place;
  m_files.reserve(m_files.size() + 1);
  m_plans.reserve(m_plans.size() + 1);
  File f{name, place.file, "", false, -1, place.direct};
  if (place.direct) {
    // Written into where it stands: opened now, so that one that cannot be is found before any
    // work; but a FIFO nobody reads yet only when it is written, so that a refusal or a failure
    // before then does not wait for its reader.
    struct stat st;
    if (place.fd >= 0) {
      f.fd = ::fcntl(place.fd, F_DUPFD_CLOEXEC, 3);
    } else if (::stat(place.file.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
      f.fd = OpenFifoNow(place.file);
      f.fifoUnopened = f.fd < 0 && errno == ENXIO;
    } else {
      f.fd = ::open(place.file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
    if (f.fd < 0 && !f.fifoUnopened) throw DataError("cannot write " + name + ": " + std::strerror(errno));
    const bool known = f.fd >= 0 && ::fstat(f.fd, &st) == 0;
    if (known && S_ISFIFO(st.st_mode)) NoteOpenedFifo(st);
    // A regular file reached through another process's descriptor link: added to, never cut.
    if (place.fd < 0 && known && S_ISREG(st.st_mode)) ::lseek(f.fd, 0, SEEK_END);
  } else {
    f.keptIfUnchanged = keptIfUnchanged;
    std::string refused;
    try {
      f.dir = OpenFolderOf(name, f.target);
      if (keptIfUnchanged) {
        const std::string base = BaseOf(f.target);
        RecoverAt(f.dir, base, f.target);
        ProbeFolder(f.dir, base);
      } else {
        MakeTemporaryOf(f);
      }
      refused = WhyNotWhole(f);
    } catch (const DataError& e) {
      refused = e.what();
    }
    if (!refused.empty()) {
      if (!f.temp.empty()) RemoveTemporaryOf(f);
      if (f.fd >= 0) ::close(f.fd);
      if (f.dir >= 0) ::close(f.dir);
      throw DataError(refused);
    }
  }
  m_files.push_back(std::move(f));
  m_plans.push_back(std::move(plan));
  return m_files.size() - 1;
}

std::string OutputSet::WhyNotWhole(const File& added) const {
  std::vector<const File*> replaced;
  for (const File& f : m_files)
    if (!f.direct) replaced.push_back(&f);
  replaced.push_back(&added);
  if (replaced.size() < 2) return "";  // a single rename is whole by itself
  for (const File* f : replaced) {
    struct stat st;
    // Where no other command can be kept from replacing an output meanwhile, the set may be
    // mixed with another's: said before the work.
    if (::fstat(f->dir, &st) == 0 && !WaysOn(st.st_dev).lock)
      return "cannot write " + f->name +
             ": its file system keeps no locks, so another command could replace it while it is replaced together "
             "with other outputs; write it on its own";
    if (::fstatat(f->dir, BaseOf(f->target).c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;  // made: nothing to put back
    const ReplaceWays ways = WaysOn(st.st_dev);
    if (!ways.exchange && !ways.link)
      return "cannot write " + f->name +
             ": its file system can neither exchange files nor link them, so it cannot be replaced together with other "
             "outputs and put back if one of them fails; write it on its own";
  }
  return "";
}

void OutputSet::MakeTemporaryOf(File& f) {
  const std::string& target = f.target;
  const std::string base = BaseOf(target);
  RecoverAt(f.dir, base, target);
  // Its commit takes its lock (what a killed command's left went with the recovery): one that
  // cannot be taken is said now, before the work.
  const std::string noLock = WhyNoLock(f.dir, base);
  if (!noLock.empty()) throw DataError("cannot write " + f.name + ": " + noLock);
  ProbeFolder(f.dir, base);
  // A file replaced keeps what it was: looked at again after the recovery, which may have
  // replaced it.
  struct stat old;
  const bool replaces = ::fstatat(f.dir, base.c_str(), &old, 0) == 0 && S_ISREG(old.st_mode);
  const std::string acl = replaces ? AccessAcl(f.dir, base, target) : std::string();
  std::string temp = SideBase(f.dir, base) + kTempMarker + std::to_string(::getpid()) + "-XXXXXX";
  int fd;
  {
    // Made and listed at once, so that an ending signal never finds it made and not listed. It is
    // made here only: every later write goes through this descriptor, so that once the signal has
    // removed it, nothing can make it again.
    std::lock_guard<std::mutex> lock(StagedFiles().mutex);
    // A new file gets what a shell's redirection gives one (0666 less the umask, or what the
    // folder's default ACL gives); one that replaces a file is private until it has that file's
    // owner and mode.
    // Held open, locked, until it is renamed or removed: the next run over the target leaves it
    // while this one runs.
    fd = MakeTemporaryAt(f.dir, &temp, replaces ? 0600 : 0666);
    if (fd < 0) throw DataError("cannot write " + f.name + ": " + std::strerror(errno));
    f.temp = target.substr(0, target.size() - base.size()) + temp;
    StagedFiles().paths[f.temp] = {f.dir, temp};
  }
  if (replaces) KeepWhatItHad(fd, old, acl);
  f.fd = fd;
}

int OutputSet::WritingDescriptor(size_t index) {
  File& f = m_files[index];
  if (f.fifoUnopened) OpenFifo(f);
  if (f.keptIfUnchanged && f.temp.empty()) {
    // Replaced after all: what would refuse that is refused now, before anything is renamed.
    struct stat st;
    const bool exists = ::fstatat(f.dir, BaseOf(f.target).c_str(), &st, 0) == 0;
    const std::string refused = WhyNotReplaceable(f.name, f.target, exists, st);
    if (!refused.empty()) throw DataError(refused);
    f.keptIfUnchanged = false;
    MakeTemporaryOf(f);
  }
  if (f.fd < 0 || (!f.direct && f.temp.empty())) throw DataError("cannot write " + f.name + ": it is not staged");
  if (!f.direct && (::ftruncate(f.fd, 0) != 0 || ::lseek(f.fd, 0, SEEK_SET) < 0))
    throw DataError("cannot write " + f.name + ": " + std::strerror(errno));
  const int fd = ::fcntl(f.fd, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) throw DataError("cannot write " + f.name + ": " + std::strerror(errno));
  return fd;
}

void OutputSet::MarkWritten(size_t index) {
  File& f = m_files[index];
  f.written = true;
  if (!f.direct || f.fd < 0) return;
  // The last close of a file written into: some file systems and devices say their error only here.
  const int fd = f.fd;
  f.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) throw DataError("cannot write " + f.name + ": " + std::strerror(errno));
}

void OutputSet::WriteBytes(size_t index, const std::vector<uint8_t>& bytes) {
  {
    File& f = m_files[index];
    if (f.keptIfUnchanged && f.temp.empty() && Holds(f.dir, f.target, bytes)) {
      f.written = true;  // left as it is: nothing to rename
      return;
    }
  }
  const int fd = WritingDescriptor(index);
  const std::string& name = m_files[index].name;
  int err = 0;
  {
    PipeSignalHeld held;
    err = WriteAll(fd, bytes.data(), bytes.size());
    if (err == EPIPE) held.ReaderGone();
  }
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err) {
    if (m_files[index].direct) {
      ::close(m_files[index].fd);
      m_files[index].fd = -1;
    }
    throw DataError("cannot write " + name + ": " + std::strerror(err));
  }
  MarkWritten(index);
}

}  // namespace standin
