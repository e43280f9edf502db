// Where each output's name leads (through links, to a device, a FIFO, a standard stream), and what
// a set of outputs is refused before any work.
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "output_files_internal.h"
#include "standin/error.h"

namespace standin {
namespace output_internal {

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

std::string BaseOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

int OpenFolder(const std::string& path) { return OpenFolderAt(AT_FDCWD, path); }

int OpenFolderAt(int base, const std::string& path) {
  const int flags = O_DIRECTORY | O_CLOEXEC;
  int fd = ::openat(base, path.c_str(), O_RDONLY | flags);
  if (fd < 0 && errno == EACCES) fd = ::openat(base, path.c_str(), O_PATH | flags);
  // Longer than the system takes in one path (a shell that went down into it still writes there):
  // its first whole parts, far shorter, then the rest from the folder they lead to.
  const size_t cut = fd < 0 && errno == ENAMETOOLONG ? path.rfind('/', 1024) : std::string::npos;
  const size_t rest = cut == std::string::npos ? cut : path.find_first_not_of('/', cut);
  if (rest == std::string::npos) return fd;
  const int at = ::openat(base, cut == 0 ? "/" : path.substr(0, cut).c_str(), O_PATH | flags);
  if (at < 0) return -1;
  fd = OpenFolderAt(at, path.substr(rest));
  const int err = errno;
  ::close(at);
  errno = err;
  return fd;
}

namespace {

bool SameId(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The name of the folder child in the folder parent ("" where none is found), told by its status
// (a mount point lists the number of the folder it covers).
std::string NameIn(int parent, const struct stat& child) {
  const int fd = ::openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (!d && fd >= 0) ::close(fd);
  std::string found;
  while (const dirent* e = d && found.empty() ? ::readdir(d) : nullptr) {
    struct stat st;
    if ((e->d_type == DT_DIR || e->d_type == DT_UNKNOWN) && std::strcmp(e->d_name, "..") != 0 &&
        ::fstatat(parent, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && SameId(st, child))
      found = e->d_name;
  }
  if (d) ::closedir(d);
  return found;
}

// The folder above the folder at (whose descriptor it closes): -1 for none.
int Up(int at) {
  const int parent = ::openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
  ::close(at);
  return parent;
}

}  // namespace

std::string WayBetween(int from, int to) {
  struct stat a, st;
  if (::fstat(from, &a) != 0 || ::fstat(to, &st) != 0) return "-";
  // The folders above from, nearest first, as ".." leads (no link nor name a path took counts).
  std::vector<struct stat> up{a};
  int at = ::fcntl(from, F_DUPFD_CLOEXEC, 3);
  for (int level = 0; at >= 0 && level < 4096; ++level) {
    at = Up(at);
    if (at < 0 || ::fstat(at, &a) != 0 || SameId(a, up.back())) break;
    up.push_back(a);
  }
  if (at >= 0) ::close(at);
  // Up from to, each folder named in the one above it, to the first folder that is above from too.
  std::string down, way = "-";
  int here = ::fcntl(to, F_DUPFD_CLOEXEC, 3);
  for (int level = 0; here >= 0 && level < 4096; ++level) {
    const auto common = std::find_if(up.begin(), up.end(), [&](const struct stat& u) { return SameId(u, st); });
    if (common != up.end()) {
      for (auto u = up.begin(); u != common; ++u) down.insert(0, "../");
      way = down;
      break;
    }
    here = Up(here);
    const std::string name = here >= 0 ? NameIn(here, st) : "";
    if (name.empty() || ::fstat(here, &st) != 0) break;
    down = name + "/" + down;
  }
  if (here >= 0) ::close(here);
  // A folder above that may not be listed (0711): the way the whole paths spell, where it leads to
  // the folder itself (as a reader takes any way).
  const std::string p = way == "-" ? WholePathOf(from) : "", q = p.empty() ? "" : WholePathOf(to);
  size_t common = 0;
  for (size_t k = 0; k < p.size() && k < q.size() && p[k] == q[k]; ++k)
    if (p[k] == '/') common = k + 1;
  std::string spelt;
  for (size_t k = common; k < p.size(); ++k) spelt += p[k] == '/' ? "../" : "";
  spelt += q.substr(common);
  const Folder there(q.empty() ? -1 : OpenFolderAt(from, spelt.empty() ? "." : spelt));
  return SameFolder(there.fd(), to) ? spelt : way;
}

std::string WholePathOf(int dir) {
  // As the system names the open folder: no link, no "..".
  char path[PATH_MAX + 1];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(dir)).c_str(), path, PATH_MAX);
  if (n <= 0 || path[0] != '/') return "";
  return std::string(path, size_t(n)) + (path[n - 1] == '/' ? "" : "/");
}

Folder::~Folder() {
  if (m_fd >= 0) ::close(m_fd);
}

bool StatAt(int dir, const std::string& name, struct stat* st, unsigned long long* born) {
  // Asked of the file system itself: a FUSE mount otherwise answers from a copy it keeps for a
  // while, left stale by a name the file gained or lost behind it, and a commit that compared
  // such a copy with a fresh status would take the old file it looked at for another one.
  struct statx sx;
  const int flags = AT_SYMLINK_NOFOLLOW | AT_EMPTY_PATH;
  if (born) *born = 0;
  if (::statx(dir, name.c_str(), flags | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    // Asked as before statx came where it is missing (ENOSYS), refused (EPERM: a sandbox), or
    // stood in for by the C library, whose stand-in refuses the flag that asks the file system
    // itself (EINVAL): there with no birth time.
    if (errno != ENOSYS && errno != EPERM && errno != EINVAL) return false;
    return ::fstatat(dir, name.c_str(), st, flags) == 0;
  }
  if (born && (sx.stx_mask & STATX_BTIME))
    *born = (unsigned long long)sx.stx_btime.tv_sec * 1000000000ull + sx.stx_btime.tv_nsec;
  *st = {};
  st->st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st->st_ino = sx.stx_ino;
  st->st_mode = sx.stx_mode;
  st->st_nlink = sx.stx_nlink;
  st->st_uid = sx.stx_uid;
  st->st_gid = sx.stx_gid;
  st->st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
  st->st_size = off_t(sx.stx_size);
  st->st_blksize = blksize_t(sx.stx_blksize);
  st->st_blocks = blkcnt_t(sx.stx_blocks);
  st->st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
  st->st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
  st->st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
  return true;
}

namespace {

// Whether folder is one of /proc's; *ownDescriptors when it is this process's descriptor folder.
bool InProc(const std::string& folder, bool* ownDescriptors) {
  char real[PATH_MAX];
  if (!::realpath(folder.c_str(), real)) return false;
  const std::string r = real;
  if (r != "/proc" && r.compare(0, 6, "/proc/") != 0) return false;
  const std::string mine = "/proc/" + std::to_string(::getpid());
  const bool endsInFd = r.size() > 3 && r.compare(r.size() - 3, 3, "/fd") == 0;
  *ownDescriptors = r == mine + "/fd" || (endsInFd && r.compare(0, mine.size() + 6, mine + "/task/") == 0);
  return true;
}

constexpr int kMaxLinks = 40;  // as the kernel follows at most

// The standard streams that were closed when the program started (bit n for descriptor n): they
// now lead to /dev/null, where nothing written arrives.
std::atomic<unsigned> g_closedAtStart{0};

const char* StreamName(int fd) {
  return fd == 0 ? "standard input" : fd == 1 ? "standard output" : "standard error";
}

}  // namespace

// ResolveOutput without throwing: false, with the message, when path leads nowhere it can be written.
bool Resolve(const std::string& path, OutputPlace* place, std::string* error) {
  *place = OutputPlace{};
  std::string at = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat st;
    // A name that is not there is made (through the links that lead to it); one that cannot be
    // looked at is left to the staging, which says why; but one the system cannot take (a name
    // longer than its folder's file system takes, a path past the system's limit) is refused now.
    if (::lstat(at.c_str(), &st) != 0 && errno == ENAMETOOLONG) {
      *error = "cannot write " + path + ": " + std::strerror(ENAMETOOLONG);
      return false;
    }
    if (::lstat(at.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
      place->file = at;
      return true;
    }
    std::string dir, base;
    SplitPath(at, &dir, &base);
    if (S_ISLNK(st.st_mode)) {
      bool ownDescriptors = false;
      if (InProc(dir, &ownDescriptors)) {
        // A descriptor's link (/dev/stdout, /proc/self/fd/N) leads to an open file, not to a name
        // that could be replaced: it is written into as it stands, through the descriptor itself
        // when it is one of this process's (so that it shares the stream's place in its file).
        struct stat end;
        if (::stat(at.c_str(), &end) == 0 && S_ISDIR(end.st_mode)) break;
        place->file = at;
        place->direct = true;
        char* stop = nullptr;
        const long n = std::strtol(base.c_str(), &stop, 10);
        if (ownDescriptors && !base.empty() && *stop == '\0' && n >= 0 && n <= INT_MAX) place->fd = int(n);
        // Said as a closed standard output is: what went to it would reach nobody.
        if (place->fd >= 0 && place->fd < 3 && (g_closedAtStart.load() & (1u << place->fd))) {
          *error = "cannot write " + path + ": " + StreamName(place->fd) + " is closed";
          return false;
        }
        return true;
      }
      std::vector<char> link(PATH_MAX + 1);
      const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
      if (n <= 0 || size_t(n) >= link.size()) {
        place->file = at;
        return true;
      }
      const std::string to(link.data(), size_t(n));
      at = to[0] == '/' ? to : dir + "/" + to;
      continue;
    }
    if (S_ISDIR(st.st_mode)) break;
    place->file = at;
    place->direct = true;  // a device, a FIFO, a socket
    return true;
  }
  struct stat st;
  *error = "cannot write " + path + ": " +
           (::stat(at.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? std::string("it is a folder") : std::strerror(ELOOP));
  return false;
}

// The file to recover before path is written or read: "" when path leads to none that is staged.
std::string StagedFileOf(const std::string& path) {
  OutputPlace place;
  std::string error;
  if (!Resolve(path, &place, &error) || place.direct) return std::string();
  return place.file;
}

bool SameFolder(int a, int b) {
  struct stat sa, sb;
  return a >= 0 && b >= 0 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && SameId(sa, sb);
}

namespace {

// Whether two paths name the same entry of the same folder, however each was spelt (relative to
// another working folder, through "." or a link to the folder).
bool NamesSameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::string dirA, baseA, dirB, baseB;
  SplitPath(a, &dirA, &baseA);
  SplitPath(b, &dirB, &baseB);
  const Folder folderA(dirA), folderB(dirB);
  return baseA == baseB && SameFolder(folderA.fd(), folderB.fd());
}

// Whether two files written into where they stand are one: a FIFO (or any other file) by its
// inode, a device by its number, however many nodes lead to it.
bool SameDirectFile(const struct stat& a, const struct stat& b) {
  if ((S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) || (S_ISBLK(a.st_mode) && S_ISBLK(b.st_mode)))
    return a.st_rdev == b.st_rdev;
  return SameId(a, b);
}

// Whether this process has the capability (number cap) in its effective set.
bool HasCapability(unsigned cap) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
  return (data[cap / 32].effective >> (cap % 32)) & 1u;
}

// The attributes (STATX_ATTR_*) of the file path leads to, and which of them its file system reports.
bool Attributes(const std::string& path, uint64_t* attributes, uint64_t* known) {
  struct statx sx;
  *attributes = *known = 0;
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE, &sx) == 0) {
    *attributes = sx.stx_attributes;
    *known = sx.stx_attributes_mask;
  }
  // Where statx is missing or refused (the C library's stand-in tells none), the file's own flags
  // tell the two that refuse a replacement, as chattr sets them.
  constexpr uint64_t kFlags = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  // Only a file or folder has them: a device or FIFO is never opened for them (an ioctl there goes
  // to its driver).
  struct stat st;
  if ((*known & kFlags) != kFlags && ::stat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      *known |= kFlags;
      *attributes = (*attributes & ~kFlags) | (flags & FS_IMMUTABLE_FL ? STATX_ATTR_IMMUTABLE : 0) |
                    (flags & FS_APPEND_FL ? STATX_ATTR_APPEND : 0);
    }
    if (fd >= 0) ::close(fd);
  }
  return true;
}

// The folder of file, as a line names it.
std::string FolderOf(const std::string& file, const std::string& dir) {
  return file.find('/') == std::string::npos ? "the working folder" : "its folder " + dir;
}

// Why dir, file's folder, is no folder to make a file in: "" when it is one (folder then holds it).
std::string FolderMissing(const std::string& file, const std::string& dir, struct stat* folder) {
  if (::stat(dir.c_str(), folder) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FolderOf(file, dir) + " does not exist";
    return FolderOf(file, dir) + " cannot be reached (" + std::strerror(errno) + ")";
  }
  return S_ISDIR(folder->st_mode) ? "" : FolderOf(file, dir) + " is not a folder";
}

// Why the real user may not make a file in dir, file's folder: "" when they may. The system's
// words stand alone where they name the cause (a read-only file system).
std::string FolderUnwritable(const std::string& file, const std::string& dir) {
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, 0) == 0) return "";
  if (errno == EROFS) return std::strerror(errno);
  return FolderOf(file, dir) + (errno == EACCES || errno == EPERM ? " may not be written (" : " cannot be written (") +
         std::strerror(errno) + ")";
}

}  // namespace

std::string WhyNotReplaceable(const std::string& name, const std::string& file, bool exists, const struct stat& st) {
  const std::string refused = "cannot write " + name + ": ";
  // What makes the rename over it fail, found before any work so that a set is never half
  // replaced: a folder that is missing or that the user may not write (a shell's redirection
  // would write a file of theirs there in place, which a replacement cannot), its folder's
  // attributes or its own (chattr), a mount on it, a sticky folder.
  std::string dir, base;
  SplitPath(file, &dir, &base);
  struct stat folder;
  const std::string missing = FolderMissing(file, dir, &folder);
  if (!missing.empty()) return refused + missing;
  uint64_t attributes = 0, known = 0;
  if (Attributes(dir, &attributes, &known) && (known & attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)))
    return refused + "its folder is " + (attributes & STATX_ATTR_IMMUTABLE ? "immutable" : "append-only") +
           ", so no file in it can be replaced";
  const bool replaces = exists && S_ISREG(st.st_mode);
  if (replaces && Attributes(file, &attributes, &known)) {
    if (known & attributes & STATX_ATTR_IMMUTABLE) return refused + "it is immutable, so it cannot be replaced";
    if (known & attributes & STATX_ATTR_APPEND) return refused + "it is append-only, so it cannot be replaced";
    if (known & attributes & STATX_ATTR_MOUNT_ROOT) return refused + "it is a mount point, so it cannot be replaced";
  }
  // As a shell's redirection would find it, for the real user: a file they may not write is
  // refused, whatever its folder allows.
  if (replaces && ::faccessat(AT_FDCWD, file.c_str(), W_OK, 0) != 0) return refused + std::strerror(errno);
  // The file that replaces it (or the new one) is made in its folder.
  const std::string unwritable = FolderUnwritable(file, dir);
  if (!unwritable.empty()) return refused + unwritable;
  if (!replaces) return "";
  return OnlyItsOwnerMayReplace(folder, st) ? refused + kOnlyItsOwner : "";
}

const char kOnlyItsOwner[] = "it is another user's file in a sticky folder, where only its owner may replace it";

bool OnlyItsOwnerMayReplace(const struct stat& folder, const struct stat& st) {
  // In a sticky folder (/tmp), only the file's owner, the folder's or a process that may act as
  // any owner replaces a file.
  const uid_t me = ::geteuid();
  return (folder.st_mode & S_ISVTX) && st.st_uid != me && folder.st_uid != me && !HasCapability(CAP_FOWNER);
}

}  // namespace output_internal

using namespace output_internal;

OutputPlace ResolveOutput(const std::string& path) {
  OutputPlace place;
  std::string error;
  if (!Resolve(path, &place, &error)) throw DataError(error);
  return place;
}

// What an output's name leads to, and what Stage must refuse of it before it makes or opens
// anything: false with the message.
bool OutputSet::Plan(const std::string& name, const std::vector<Planned>& earlier, bool keptIfUnchanged, Planned* out,
                     std::string* error) {
  *out = Planned{};
  out->name = name;
  if (name.empty()) {
    *error = "an output file name is empty";
    return false;
  }
  for (const Planned& e : earlier) {
    if (e.name == name) {
      *error = name + " is named for two outputs";
      return false;
    }
  }
  if (!Resolve(name, &out->place, error)) return false;
  const OutputPlace& place = out->place;
  out->exists = place.fd >= 0 ? ::fstat(place.fd, &out->st) == 0 : ::stat(place.file.c_str(), &out->st) == 0;
  for (const Planned& e : earlier) {
    // A FIFO or a device is one output however it is named (a link, /dev/fd/N, another node of
    // the device); a staged file is one entry of one folder.
    const bool same = place.direct ? e.place.direct && out->exists && e.exists && SameDirectFile(e.st, out->st)
                                   : !e.place.direct && NamesSameFile(e.place.file, place.file);
    if (same) {
      *error = name + " and " + e.name + " lead to one file, named for two outputs";
      return false;
    }
  }
  if (place.direct) return true;
  if (BaseOf(place.file).empty()) {
    *error = "cannot write " + name + ": no file name";
    return false;
  }
  if (keptIfUnchanged) return true;  // asked again if it changes
  *error = WhyNotReplaceable(name, place.file, out->exists, out->st);
  return error->empty();
}

void CheckOutputs(const std::vector<std::string>& names) { CheckOutputs(names, {}); }

void CheckOutputs(const std::vector<std::string>& names, const std::vector<std::string>& keptIfUnchanged) {
  std::vector<OutputSet::Planned> planned;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    const bool kept = std::find(keptIfUnchanged.begin(), keptIfUnchanged.end(), name) != keptIfUnchanged.end();
    OutputSet::Planned p;
    std::string error;
    if (!OutputSet::Plan(name, planned, kept, &p, &error)) throw DataError(error);
    planned.push_back(std::move(p));
  }
}

unsigned OpenClosedStandardStreams() {
  // The lowest free number is the one an open takes: each closed stream gets /dev/null in turn.
  unsigned closed = 0;
  for (int fd = 0; fd < 3; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) closed |= 1u << fd;
  g_closedAtStart.fetch_or(closed);
  for (int fd = 0; fd < 3; ++fd) {
    if (!(closed & (1u << fd))) continue;
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
  return closed;
}

}  // namespace standin
