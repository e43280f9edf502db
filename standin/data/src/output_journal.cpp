// The journals of a set of staged outputs: a journal beside every target names every rename
// before the first one runs (with the new file and the old one it replaces), so that the next run
// over any of them finishes (or puts back) what a killed one left; and the writers' locks that
// tell a live run's files from a dead one's.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "output_files_internal.h"
#include "standin/error.h"

namespace standin {
namespace output_internal {
namespace {

const char kJournalMarker[] = ".tavhost-journal-";

// A writer tells readers it still runs by an open-file-description lock on the file it writes (a
// staged temporary, a journal), taken before the file has any content and dropped by the kernel
// with the writer however it ends. Unlike a process id, the lock means the same in every process-id
// namespace that shares the file, and no other process comes to hold it by chance.
// A clean-up takes a file it finds unlocked with a lock of its own before it removes it, so that a
// writer that marks its new file at that moment waits, then finds it gone and makes another: false
// when a clean-up took it (errno 0), or when the file cannot be looked at (errno set).
bool LockAsWriter(int fd, int dir, const std::string& name) {
  struct flock l {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  for (int attempt = 0; ::fcntl(fd, F_OFD_SETLK, &l) != 0; ++attempt) {
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return true;  // no locks here: judged by the id
    if (attempt >= 2000) {
      errno = 0;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));  // a clean-up holds it for a moment
  }
  struct stat mine, now;
  if (::fstat(fd, &mine) != 0) return false;
  if (!StatAt(dir, name, &now)) {
    if (errno == ENOENT) errno = 0;
    return false;
  }
  errno = 0;
  return now.st_dev == mine.st_dev && now.st_ino == mine.st_ino;
}

// Whether the writer of the file name in the folder dir (process pid, as its name says) may still
// run: its lock is held, or, where the file system keeps no locks, a process with that id runs. A
// file that is gone has no writer, nor has a link (no writer makes one); one that cannot be opened
// (another user's private file) is left alone.
bool WriterMayRun(int dir, const std::string& name, long pid) {
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno != ENOENT && errno != ELOOP;
  struct flock l {};
  l.l_type = F_RDLCK;
  l.l_whence = SEEK_SET;
  const bool asked = ::fcntl(fd, F_OFD_GETLK, &l) == 0;
  const int err = errno;
  ::close(fd);
  if (asked) return l.l_type != F_UNLCK;
  if (err != EINVAL && err != ENOLCK && err != EOPNOTSUPP) return true;
  return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// The longest that follows a side prefix: ".tavhost-tmp-" (13), a process id (at most 10
// digits) and "-XXXXXX" (7); ".tavhost-journal-" and an id is shorter.
constexpr size_t kLongestSuffix = 30;

// FNV-1a, 64 bits: what tells apart two long names cut to one prefix.
uint64_t HashOf(const std::string& text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

}  // namespace

std::string SideBase(int dir, const std::string& base) {
  const long limit = ::fpathconf(dir, _PC_NAME_MAX);
  const size_t room = limit > 0 ? size_t(limit) : 255;
  if (base.size() + kLongestSuffix <= room) return base;
  // Cut where a character of several bytes begins, so that the name stays readable.
  constexpr size_t kHashed = 17;  // "~" and 16 hexadecimal digits
  size_t cut = room > kLongestSuffix + kHashed ? room - kLongestSuffix - kHashed : 0;
  while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
  char hash[kHashed + 1];
  std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(HashOf(base)));
  return base.substr(0, cut) + hash;
}

namespace {

// Calls f(name, pid, rest) for every entry of the folder dir named prefix, a process id and rest.
template <typename F>
void ForEachWriterName(int dir, const std::string& prefix, F f) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return;
  }
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const char* digits = name.c_str() + prefix.size();
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    if (end != digits && pid > 0) f(name, pid, end);
  }
  ::closedir(d);
}

const char kLockMarker[] = ".tavhost-lock";

// How long a command waits for another live one's commit over the same outputs.
std::atomic<int> g_liveWriterWaitMs{5000};

// The target locks this thread holds (a lock file's device and inode): another lock of one of
// them, which its own would keep from ever being taken, is not asked for.
std::set<std::pair<dev_t, ino_t>>& HeldHere() {
  thread_local std::set<std::pair<dev_t, ino_t>> held;
  return held;
}

bool NoLocksHere(int err) { return err == ENOLCK || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS; }

// The name of a lock file beside base in the folder dir.
std::string LockName(int dir, const std::string& base) { return SideBase(dir, base) + kLockMarker; }

// Removes the lock file beside base in dir when nobody holds it (a killed command's): only an empty
// regular file that no other command can be holding.
void RemoveFreeLock(int dir, const std::string& base) {
  const std::string name = LockName(dir, base);
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st, now;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 && !HeldHere().count({st.st_dev, st.st_ino}) &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StatAt(dir, name, &now) && now.st_dev == st.st_dev &&
      now.st_ino == st.st_ino)
    ::unlinkat(dir, name.c_str(), 0);
  ::close(fd);
}

// Removes the file name in dir (process pid's, as its name says) when its writer no longer runs:
// held by a lock of this command's while it goes (see LockAsWriter). A link is no writer's; a
// file that cannot be opened (another user's private one) is left alone.
void RemoveIfNoWriter(int dir, const std::string& name, long pid) {
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) ::unlinkat(dir, name.c_str(), 0);
    return;
  }
  struct flock l {};
  l.l_type = F_RDLCK;
  l.l_whence = SEEK_SET;
  bool dead = ::fcntl(fd, F_OFD_SETLK, &l) == 0;
  if (!dead && (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP))
    dead = ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
  struct stat st, now;
  if (dead && ::fstat(fd, &st) == 0 && StatAt(dir, name, &now) && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
    ::unlinkat(dir, name.c_str(), 0);
  ::close(fd);
}

// Removes "<side base><marker><pid>-XXXXXX" files in dir whose writer no longer runs, but none of
// a writer whose journal still stands beside them: until its set is finished, those may hold the
// set's new file or the old one. A lock file nobody holds goes too.
void RemoveStaleTemporaries(int dir, const std::string& base) {
  const std::string side = SideBase(dir, base);
  ForEachWriterName(dir, side + kTempMarker, [&](const std::string& name, long pid, const char* rest) {
    if (*rest != '-' || std::strlen(rest) != 7) return;
    struct stat st;
    if (StatAt(dir, side + kJournalMarker + std::to_string(pid), &st)) return;
    RemoveIfNoWriter(dir, name, pid);
  });
  RemoveFreeLock(dir, base);
}

}  // namespace

std::string JournalName(int dir, const std::string& base, long pid) {
  return SideBase(dir, base) + kJournalMarker + std::to_string(pid);
}

namespace {

// Why what stands at the lock file name in dir cannot be one (st: its status, err: why it could not
// be opened, 0 when it was).
std::string NoLockFile(const std::string& name, const struct stat* st, int err) {
  const std::string file = "its lock file " + name;
  if (st && S_ISLNK(st->st_mode)) return file + " is a link, which no command takes as a lock";
  if (st && S_ISDIR(st->st_mode)) return file + " is a folder, which no command takes as a lock";
  if (st && !S_ISREG(st->st_mode)) return file + " is not a regular file, which no command takes as a lock";
  return file + " cannot be opened (" + std::strerror(err) + "), so another command could replace it meanwhile";
}

}  // namespace

std::string WhyNoLock(int dir, const std::string& base) {
  const std::string name = LockName(dir, base);
  struct stat st;
  if (!StatAt(dir, name, &st)) return "";  // made when it is taken
  if (!S_ISREG(st.st_mode)) return NoLockFile(name, &st, 0);
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? "" : NoLockFile(name, nullptr, errno);
  ::close(fd);
  return "";
}

bool TargetLocks::Take(const std::vector<std::pair<int, std::string>>& targets, size_t* late, std::string* why) {
  struct Wanted {
    dev_t dev;
    ino_t ino;  // of the folder
    std::string name;
    int dir;
    size_t index;
    bool operator<(const Wanted& o) const {
      return dev != o.dev ? dev < o.dev : ino != o.ino ? ino < o.ino : name < o.name;
    }
  };
  std::vector<Wanted> wanted;
  for (size_t i = 0; i < targets.size(); ++i) {
    struct stat folder;
    if (::fstat(targets[i].first, &folder) == 0)
      wanted.push_back({folder.st_dev, folder.st_ino, LockName(targets[i].first, targets[i].second), targets[i].first, i});
  }
  std::sort(wanted.begin(), wanted.end());
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_liveWriterWaitMs.load());
  for (size_t i = 0; i < wanted.size(); ++i) {
    const Wanted& w = wanted[i];
    if (i > 0 && !(wanted[i - 1] < w)) continue;  // one lock for two names of one target
    const auto notTaken = [&](const std::string& reason) {
      *why = reason;
      *late = w.index;
      return false;
    };
    for (;;) {
      bool made = true;
      int fd = ::openat(w.dir, w.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
      if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = ::openat(w.dir, w.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      }
      if (fd < 0) {
        const int err = errno;
        if (err == ENOENT && !made) {
          // Removed by its holder between the two opens: again, within the bound.
          if (std::chrono::steady_clock::now() < until) continue;
          return notTaken("");
        }
        if (made) break;  // a folder this process cannot write: it renames nothing there either
        // Something this command cannot take as a lock stands there: never a commit without it.
        struct stat st;
        return notTaken(NoLockFile(w.name, StatAt(w.dir, w.name, &st) ? &st : nullptr, err));
      }
      if (made) ::fchmod(fd, 0644);  // so that another user's command can take it too
      struct stat st, now;
      const bool known = ::fstat(fd, &st) == 0;
      if (!known || !S_ISREG(st.st_mode)) {
        const std::string reason = NoLockFile(w.name, known ? &st : nullptr, errno);
        ::close(fd);
        return notTaken(reason);
      }
      if (HeldHere().count({st.st_dev, st.st_ino})) {
        ::close(fd);
        break;
      }
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (NoLocksHere(err)) {
          if (made) ::unlinkat(w.dir, w.name.c_str(), 0);
          break;
        }
        if (std::chrono::steady_clock::now() >= until) return notTaken("");
        // A commit takes a few milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      const bool seen = StatAt(w.dir, w.name, &now);
      if (!seen && errno != ENOENT) {
        // (one that cannot be looked at would be taken anew for ever)
        const std::string reason = NoLockFile(w.name, nullptr, errno);
        ::close(fd);
        return notTaken(reason);
      }
      if (!seen || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        ::close(fd);  // its holder removed it as it released it: taken anew
        continue;
      }
      m_held.push_back({::fcntl(w.dir, F_DUPFD_CLOEXEC, 3), w.name, fd, st.st_dev, st.st_ino});
      HeldHere().insert({st.st_dev, st.st_ino});
      break;
    }
  }
  return true;
}

TargetLocks::~TargetLocks() {
  for (auto h = m_held.rbegin(); h != m_held.rend(); ++h) {
    // Removed while still held, so that whoever opened it meanwhile finds it gone and takes anew.
    struct stat st;
    if (StatAt(h->dir, h->name, &st) && st.st_dev == h->dev && st.st_ino == h->ino && st.st_size == 0)
      ::unlinkat(h->dir, h->name.c_str(), 0);
    HeldHere().erase({h->dev, h->ino});
    ::close(h->fd);
    ::close(h->dir);
  }
}

namespace {

// Version 6 gives each file and folder its birth time too, which one made anew with a freed inode
// number lacks. Version 5 names each target in its folder, and the folder by the way to it from
// the journal's, its whole path and its device and inode: a folder is the set's own only where it
// is that very folder, as its inode and the set's files in it show (not a copy, nor what a bind
// mount or a rename put at its name); a journal missing anywhere else proves nothing. Version 4
// names each target by a path from the journal's folder; version 3 by a whole path, and describes
// the old file too (so that only the file the set replaced is put back or replaced) and whether
// the writer was putting the set back; version 2 names the new file by its inode; version 1 only
// the renames. An older set is finished only where each folder holds its journal or is the one the
// journal read stands in.
const char kJournalHeader[] = "tavhost output journal ";  // and the version's digit
constexpr char kJournalVersion = '6';
constexpr size_t kMaxJournalBytes = 1 << 20;

std::function<void()>& StepHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void Step() {
  if (StepHook()) StepHook()();
}

// A journal: its header, the writer's pid and "forward" or "back", then for each
// target the names of its temporary, itself and its old file's second name (or "") in its folder,
// the new file ("DEV INO BORN"), the old one ("-" for none, or "DEV INO SIZE MTIME MTIME_NS CTIME
// CTIME_NS BORN"), the way to its folder (ways[i]), the folder's whole path and "DEV INO BORN",
// every field ended by a NUL (no path holds one).
std::string JournalText(const Journal& j, const std::vector<std::string>& ways) {
  std::string text = std::string(kJournalHeader) + kJournalVersion + '\0' + std::to_string(j.pid) + '\0' +
                     (j.back ? "back" : "forward") + '\0';
  for (size_t i = 0; i < j.renames.size(); ++i) {
    const Rename& r = j.renames[i];
    text += r.temp + '\0' + r.target + '\0' + r.kept + '\0';
    text += std::to_string(r.made.dev) + ' ' + std::to_string(r.made.ino) + ' ' + std::to_string(r.made.born) + '\0';
    if (!r.oldExists) {
      text += std::string("-") + '\0';
    } else {
      for (const long long n : {(long long)r.old.dev, (long long)r.old.ino, r.oldSize, r.oldMtimeSec, r.oldMtimeNsec,
                                r.oldCtimeSec, r.oldCtimeNsec, (long long)r.old.born})
        text += std::to_string(static_cast<unsigned long long>(n)) + ' ';
      text.back() = '\0';
    }
    text += ways[i] + '\0' + r.whole + '\0' + std::to_string(r.folder.dev) + ' ' + std::to_string(r.folder.ino) + ' ' +
            std::to_string(r.folder.born) + '\0';
  }
  return text;
}

namespace {

// Whether temp is a name process pid gives a temporary beside target, both names in a folder like
// dir (so a planted journal cannot rename any other file).
bool IsTemporaryOf(int dir, const std::string& temp, const std::string& target, long pid) {
  const std::string prefix = SideBase(dir, target) + kTempMarker + std::to_string(pid) + "-";
  return temp.size() == prefix.size() + 6 && temp.compare(0, prefix.size(), prefix) == 0 &&
         temp.find('/') == std::string::npos && target.find('/') == std::string::npos;
}

// Unsigned numbers separated by single spaces, exactly count of them.
bool ParseNumbers(const std::string& field, size_t count, std::vector<unsigned long long>* out) {
  out->clear();
  const char* at = field.c_str();
  while (*at) {
    if (*at < '0' || *at > '9') return false;
    char* end = nullptr;
    errno = 0;
    out->push_back(std::strtoull(at, &end, 10));
    if (errno != 0) return false;
    at = end;
    if (*at == ' ') ++at;
    else if (*at != '\0') return false;
  }
  return out->size() == count;
}

enum class Read { kWhole, kElsewhere, kNotOne, kUnreadable };

// The folder of target, a path to it, as it names it ("" for the working folder).
std::string FolderPrefix(const std::string& target) { return target.substr(0, target.find_last_of('/') + 1); }

// Whether the folder fd is r's own, as far as the journal j records it: its inode (version 5),
// and a target's name there holding the set's new file or old one (version 2 on) by their inodes
// on the folder's device now and (version 6) their birth times, so that a disk mounted again under
// another device number is the same folder, and one made anew with its numbers handed out again
// (a copy restored, one moved back from another file system) is not (where none holds a file,
// nothing there tells). r's numbers then take the folder's device. Unseen (errno) where it cannot
// look into it.
enum class Proof { kOwn, kNot, kUnseen };
Proof Prove(int fd, Rename* r, const Journal& j) {
  struct stat st, f;
  unsigned long long born = 0, b = 0;
  if (!StatAt(fd, "", &st, &born)) return Proof::kUnseen;
  const auto onThisDevice = [&](Rename x) {
    const unsigned long long recorded = j.version >= 5 ? x.folder.dev : x.made.dev;
    for (FileId* id : {&x.made, &x.old, &x.folder})
      if (recorded != 0 && id->dev == recorded) id->dev = st.st_dev;
    return x;
  };
  std::vector<Rename> here{onThisDevice(*r)};
  if (j.version >= 5 && !Holds(st, here[0].folder, born)) return Proof::kNot;
  for (const Rename& o : j.renames)
    if (o.way == r->way && o.whole == r->whole) here.push_back(onThisDevice(o));
  bool shown = here[0].made.ino == 0, any = false;  // a version 1 journal names no file
  for (const Rename& o : here)
    for (const std::string* name : {&o.target, &o.temp, &o.kept}) {
      if (shown || name->empty()) continue;
      if (!StatAt(fd, *name, &f, &b)) {
        if (errno != ENOENT) return Proof::kUnseen;
        continue;
      }
      any = any || S_ISREG(f.st_mode);
      shown = S_ISREG(f.st_mode) && (Holds(f, o.made, b) || (o.oldExists && Holds(f, o.old, b)));
    }
  if (!shown && any) return Proof::kNot;
  *r = here[0];
  return Proof::kOwn;
}

// The folder of r that its way (else its whole path) leads to from the folder dir of the journal
// j, proven its own (Prove): -1 where none is, with the folder it could not look into (as reached
// from dir, named at) in *unseen where one was met. A target of the journal's own folder is in
// that folder, whatever its whole path leads to.
int PlaceOf(int dir, Rename* r, const Journal& j, const std::string& at, std::string* unseen) {
  for (const bool whole : {false, true}) {
    errno = ENOENT;  // where there is none to try
    const int fd = whole            ? (r->whole.empty() || r->way.empty() ? -1 : OpenFolder(r->whole))
                   : r->way.empty() ? ::fcntl(dir, F_DUPFD_CLOEXEC, 3)
                                    : r->way == "-" ? -1 : OpenFolderAt(dir, r->way);
    const Proof proof = fd >= 0 ? Prove(fd, r, j) : errno == ENOENT || errno == ENOTDIR ? Proof::kNot
                                                                                                   : Proof::kUnseen;
    const std::string path = whole ? r->whole : at + r->way;
    if (proof == Proof::kUnseen && unseen && unseen->empty())
      *unseen = "the folder " + (path.empty() ? "./" : path) + " cannot be looked into (" + std::strerror(errno) + ")";
    if (proof == Proof::kOwn) return fd;
    if (fd >= 0) ::close(fd);
  }
  return -1;
}

// Reads the journal name in the folder dir, written by pid for a set that holds base (a target in
// that folder): kNotOne when it is not a whole journal of that kind, kElsewhere when it names a
// target of that name only in a folder not proven dir, kUnreadable (errno set) when it cannot be
// read. Each rename comes out with the names in its folder and how to reach it.
Read ReadJournal(int dir, const std::string& name, const std::string& base, long pid, Journal* out) {
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ELOOP ? Read::kNotOne : Read::kUnreadable;
  struct stat st {};
  std::string text;
  const bool small = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= kMaxJournalBytes;
  out->written = st.st_mtim;
  const bool read = !small || ReadAll(fd, size_t(st.st_size), &text);
  const int err = errno;
  ::close(fd);
  errno = err;
  if (!read) return Read::kUnreadable;
  std::vector<std::string> fields;
  for (size_t at = 0; at < text.size();) {
    const size_t nul = text.find('\0', at);
    if (nul == std::string::npos) return Read::kNotOne;
    fields.push_back(text.substr(at, nul - at));
    at = nul + 1;
  }
  if (fields.size() < 2 || fields[1] != std::to_string(pid)) return Read::kNotOne;
  const std::string& h = fields[0];
  const int version = h.size() == sizeof kJournalHeader && h.compare(0, h.size() - 1, kJournalHeader) == 0 &&
                      h.back() >= '1' && h.back() <= kJournalVersion ? h.back() - '0' : 0;
  if (version == 0) return Read::kNotOne;
  size_t first = 2;
  out->version = version;
  out->back = false;
  if (version >= 3) {
    if (fields.size() < 3 || (fields[2] != "forward" && fields[2] != "back")) return Read::kNotOne;
    out->back = fields[2] == "back";
    first = 3;
  }
  const size_t each = version >= 5 ? 8 : version >= 3 ? 5 : version == 2 ? 3 : 2;
  if (fields.size() < first + each || (fields.size() - first) % each != 0) return Read::kNotOne;
  out->pid = pid;
  out->renames.clear();
  bool holdsTarget = false, namesTarget = false;
  std::vector<unsigned long long> n;
  const size_t born = version >= 6 ? 1 : 0;  // each file's birth time follows its numbers
  for (size_t i = first; i < fields.size(); i += each) {
    Rename r;
    r.temp = fields[i];
    r.kept = version >= 3 ? fields[i + 2] : "";
    if (version >= 5) {
      r.target = fields[i + 1];
      r.way = fields[i + 5];
      r.whole = fields[i + 6];
      if (!ParseNumbers(fields[i + 7], 2 + born, &n) || n[1] == 0) return Read::kNotOne;
      r.folder = FileId{n[0], n[1], born ? n[2] : 0};
    } else {
      // Older versions name the target by a path: relative to the journal's folder (version 4),
      // or whole, or from the writer's working folder; and (before version 4) its temporary and
      // second name by paths to the same folder.
      const std::string prefix = FolderPrefix(fields[i + 1]);
      r.target = fields[i + 1].substr(prefix.size());
      if (version == 4 && prefix[0] != '/') r.way = prefix;
      else r.whole = prefix.empty() ? "./" : prefix;
      for (std::string* beside : {&r.temp, &r.kept})
        if (version < 4 && !beside->empty()) {
          if (FolderPrefix(*beside) != prefix) return Read::kNotOne;
          *beside = beside->substr(prefix.size());
        }
    }
    if (r.target.empty() || !IsTemporaryOf(dir, r.temp, r.target, pid)) return Read::kNotOne;
    if (version == 2) {
      if (!ParseNumbers(fields[i + 2], 1, &n) || n[0] == 0) return Read::kNotOne;
      r.made.ino = n[0];
    } else if (version >= 3) {
      if (!r.kept.empty() && !IsTemporaryOf(dir, r.kept, r.target, pid)) return Read::kNotOne;
      if (!ParseNumbers(fields[i + 3], 2 + born, &n) || n[1] == 0) return Read::kNotOne;
      r.made = FileId{n[0], n[1], born ? n[2] : 0};
      r.oldKnown = true;
      if (fields[i + 4] != "-") {
        if (!ParseNumbers(fields[i + 4], 7 + born, &n) || n[1] == 0) return Read::kNotOne;
        r.oldExists = true;
        r.old = FileId{n[0], n[1], born ? n[7] : 0};
        r.oldSize = (long long)n[2];
        r.oldMtimeSec = (long long)n[3];
        r.oldMtimeNsec = (long long)n[4];
        r.oldCtimeSec = (long long)n[5];
        r.oldCtimeNsec = (long long)n[6];
      } else if (!r.kept.empty()) {
        return Read::kNotOne;
      }
    }
    if (r.target == base && !holdsTarget) {
      namesTarget = true;
      const Folder at(r.way.empty() || version >= 5 ? -1 : PlaceOf(dir, &r, *out, "", nullptr));
      holdsTarget = r.way.empty() || SameFolder(at.fd(), dir);
    }
    out->renames.push_back(std::move(r));
  }
  // One whose path to its target leads elsewhere may still be this target's, read in its folder
  // renamed, moved or copied: it proves nothing, and nothing it names goes.
  return holdsTarget ? Read::kWhole : namesTarget ? Read::kElsewhere : Read::kNotOne;
}

}  // namespace

bool Holds(const struct stat& st, const FileId& id, unsigned long long born) {
  return id.ino != 0 && st.st_ino == id.ino && (id.dev == 0 || st.st_dev == id.dev) &&
         (id.born == 0 || born == 0 || born == id.born);
}

bool IsUnchangedOld(const struct stat& st, const Rename& r, bool linkedByWriter) {
  // The writer's own second name changed its status time; a write, a change of mode or owner, or
  // another link would have too.
  return r.oldExists && IsOldTakenOut(st, r) &&
         (linkedByWriter || (st.st_ctim.tv_sec == r.oldCtimeSec && st.st_ctim.tv_nsec == r.oldCtimeNsec));
}

bool IsOldTakenOut(const struct stat& st, const Rename& r) {
  return S_ISREG(st.st_mode) && Holds(st, r.old) && st.st_size == r.oldSize && st.st_mtim.tv_sec == r.oldMtimeSec &&
         st.st_mtim.tv_nsec == r.oldMtimeNsec;
}

bool RenameNoReplace(int dir, const std::string& from, const std::string& to) {
  if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  // A file system without it: a link fails where something stands, as the rename would.
  if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0) {
    ::unlinkat(dir, from.c_str(), 0);
    return true;
  }
  if (errno == EEXIST) return false;
  struct stat st;
  if (StatAt(dir, to, &st)) {
    errno = EEXIST;
    return false;
  }
  return ::renameat(dir, from.c_str(), dir, to.c_str()) == 0;
}

bool ExchangeAt(int dir, const std::string& a, const std::string& b) {
  return ::renameat2(dir, a.c_str(), dir, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Removes what a finished set leaves beside r's target: its old file's other names (the new file
// or a third one stands there, or the old file itself does), its new file where that does not
// stand. Only files told to be the set's own go.
void RemoveLeftOf(const Rename& r, const Beside& b) {
  struct stat to, st;
  const bool newStands = StatAt(b.dir, b.target, &to) && Holds(to, r.made);
  for (const std::string* name : {&b.temp, &b.kept}) {
    if (name->empty() || !StatAt(b.dir, *name, &st) || !S_ISREG(st.st_mode)) continue;
    // A version 1 journal names no file: what its temporary holds was never renamed.
    const bool isNew = r.made.ino != 0 ? Holds(st, r.made) : !r.oldKnown;
    const bool isOld = r.oldKnown ? Holds(st, r.old) : r.made.ino != 0 && !isNew;
    if ((isNew && !newStands) || isOld) ::unlinkat(b.dir, name->c_str(), 0);
  }
}

namespace {

// One line for a file left as another program put it, through the process's notice sink.
void Notice(const std::string& line) {
  // As the programs say their warnings, with nothing in a name that could drive a terminal.
  std::string text = std::string(program_invocation_short_name) + ": warning: ";
  for (const char c : line) text += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  text += '\n';
  WriteAll(STDERR_FILENO, text.data(), text.size());
}

std::string Listed(const std::vector<std::string>& shown) {
  std::string names;
  for (size_t i = 0; i < shown.size(); ++i) names += (i == 0 ? "" : i + 1 == shown.size() ? " and " : ", ") + shown[i];
  return names;
}

// The journals of a set, locked by the one finishing it, so that a reader knows them taken (it
// waits, as for a live writer). Where a journal can only be read (another user's), it is finished
// unlocked.
class SetLocks {
 public:
  SetLocks(const std::vector<Beside>& sides, long pid) {
    for (const Beside& b : sides) {
      const std::string name = JournalName(b.dir, b.target, pid);
      const int fd = ::openat(b.dir, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        m_taken = m_taken && errno != ENOENT;  // gone: another command finished it
        continue;
      }
      m_fds.push_back(fd);
      struct flock l {};
      l.l_type = F_WRLCK;
      l.l_whence = SEEK_SET;
      if (::fcntl(fd, F_OFD_SETLK, &l) != 0 && (errno == EAGAIN || errno == EACCES)) m_taken = false;
    }
  }
  ~SetLocks() {
    for (int fd : m_fds) ::close(fd);
  }
  SetLocks(const SetLocks&) = delete;
  SetLocks& operator=(const SetLocks&) = delete;
  bool Taken() const { return m_taken; }

 private:
  std::vector<int> m_fds;
  bool m_taken = true;
};

enum class Outcome { kDone, kLeft, kFailed };

// Where the new file stands at r's target and its temporary's name holds something else than the
// old file (what its writer's exchange took out, the writer killed before it gave it back): that
// goes back to the target. Whether it did.
bool GaveBack(const Rename& r, const Beside& b, const struct stat& to, bool tempThere, const struct stat& temp) {
  if (!r.oldKnown || !r.oldExists || !r.kept.empty() || !Holds(to, r.made) || !tempThere) return false;
  if (Holds(temp, r.old)) return false;
  return ExchangeAt(b.dir, b.temp, b.target);
}

// Whether t is later than than.
bool Later(const struct timespec& t, const struct timespec& than) {
  return t.tv_sec > than.tv_sec || (t.tv_sec == than.tv_sec && t.tv_nsec > than.tv_nsec);
}

// Whether t is later than the journal j was written: version 1 and 2 journals describe no old
// file, but a change since is seen by its time.
bool After(const struct timespec& t, const Journal& j) { return Later(t, j.written); }

// Whether st is r's new file written since the journal beside it (written: that journal's time, on
// the new file's own file system): its writer wrote every new file whole before its journals, so
// a later modification time is a person's write (saved over in place, appended to).
bool WrittenSince(const struct stat& st, const Rename& r, const struct timespec& written) {
  return r.oldKnown && Holds(st, r.made) && Later(st.st_mtim, written);
}

// Whether a file of r that stood at its target was removed since: the old file, replaced or not,
// or the new one where the target had none (the renames never leave a target without one of
// them, but a new one not yet put there, or put back out: then under its temporary's name).
bool RemovedSince(const Rename& r, const Beside& b, bool back) {
  struct stat st;
  if (!r.oldKnown || StatAt(b.dir, b.target, &st) || errno != ENOENT) return false;
  return r.oldExists || (!back && !StatAt(b.dir, b.temp, &st) && errno == ENOENT);
}

// Whether a version 1 journal's target (to) and its temporary were exchanged since the journal and
// neither written: the new file stands at the target, nothing changed.
bool ExchangedSince(const struct stat& to, const struct stat& temp, const Journal& j) {
  return S_ISREG(to.st_mode) && S_ISREG(temp.st_mode) && After(to.st_ctim, j) && After(temp.st_ctim, j) &&
         !After(to.st_mtim, j) && !After(temp.st_mtim, j);
}

// Puts r's new file in place of the old one, as its writer would have: done, left (the target
// holds a file this set did not put there nor replace), or failed (errno set).
Outcome Forward(const Rename& r, const Beside& b, const Journal& j, const struct timespec& written) {
  struct stat to, temp, kept;
  const bool targetThere = StatAt(b.dir, b.target, &to);
  const bool tempThere = StatAt(b.dir, b.temp, &temp);
  if (targetThere && GaveBack(r, b, to, tempThere, temp)) return Outcome::kLeft;
  if (targetThere && Holds(to, r.made)) return WrittenSince(to, r, written) ? Outcome::kLeft : Outcome::kDone;
  if (!r.oldKnown) {
    // An older writer's journal: a target that is not a regular file is no old one, nor is one
    // changed since the journal was written.
    if (r.made.ino != 0 ? !(tempThere && Holds(temp, r.made)) : !(tempThere && S_ISREG(temp.st_mode))) return Outcome::kDone;
    if (targetThere && r.made.ino == 0 && ExchangedSince(to, temp, j)) return Outcome::kDone;
    if (targetThere && (!S_ISREG(to.st_mode) || After(to.st_ctim, j))) return Outcome::kLeft;
    if (!targetThere) return RenameNoReplace(b.dir, b.temp, b.target) ? Outcome::kDone : Outcome::kFailed;
    // One that names no file is renamed over, as its writer did: an old file kept under the
    // temporary's name could not be told from the new one by a command cut short after it.
    if (r.made.ino == 0)
      return ::renameat(b.dir, b.temp.c_str(), b.dir, b.target.c_str()) == 0 ? Outcome::kDone : Outcome::kFailed;
  } else {
    // Nothing of it left to rename: a file at the target other than the new one or the old one (as
    // a person may have removed the new file) was put there since.
    if (!tempThere || !Holds(temp, r.made))
      return targetThere && !(r.oldExists && IsOldTakenOut(to, r)) ? Outcome::kLeft : Outcome::kDone;
    if (!r.oldExists) {
      if (targetThere) return Outcome::kLeft;
      if (RenameNoReplace(b.dir, b.temp, b.target)) return Outcome::kDone;
      return errno == EEXIST ? Outcome::kLeft : Outcome::kFailed;
    }
    const bool linked = !b.kept.empty() && StatAt(b.dir, b.kept, &kept) && targetThere && kept.st_ino == to.st_ino &&
                        kept.st_dev == to.st_dev;
    if (!targetThere || !IsUnchangedOld(to, r, linked)) return Outcome::kLeft;
    if (!b.kept.empty()) {
      // The old file keeps its second name until the set is whole.
      if (!linked && ::linkat(b.dir, b.target.c_str(), b.dir, b.kept.c_str(), 0) != 0) return Outcome::kFailed;
      return ::renameat(b.dir, b.temp.c_str(), b.dir, b.target.c_str()) == 0 ? Outcome::kDone : Outcome::kFailed;
    }
  }
  // The old file goes under the temporary's name until the set is whole.
  if (!ExchangeAt(b.dir, b.temp, b.target)) {
    if (errno != EINVAL || r.oldKnown) return Outcome::kFailed;
    return ::renameat(b.dir, b.temp.c_str(), b.dir, b.target.c_str()) == 0 ? Outcome::kDone : Outcome::kFailed;
  }
  // What came out must be the old file as it was looked at.
  struct stat out;
  if (StatAt(b.dir, b.temp, &out) && (r.oldKnown ? IsOldTakenOut(out, r) : S_ISREG(out.st_mode)))
    return Outcome::kDone;
  // Another file came meanwhile, or the old one was written: it goes back.
  ExchangeAt(b.dir, b.temp, b.target);
  return Outcome::kLeft;
}

// Puts r's old file back, as its writer had begun to: done, left or failed, as above.
Outcome Back(const Rename& r, const Beside& b, const struct timespec& written) {
  struct stat to, held;
  const bool targetThere = StatAt(b.dir, b.target, &to);
  if (!targetThere) return r.oldExists ? Outcome::kLeft : Outcome::kDone;
  if (GaveBack(r, b, to, StatAt(b.dir, b.temp, &held), held)) return Outcome::kLeft;
  if (!Holds(to, r.made)) return r.oldExists && Holds(to, r.old) ? Outcome::kDone : Outcome::kLeft;
  if (WrittenSince(to, r, written)) return Outcome::kLeft;
  if (!r.oldExists) {
    if (!RenameNoReplace(b.dir, b.target, b.temp)) return errno == EEXIST ? Outcome::kLeft : Outcome::kFailed;
    return Outcome::kDone;
  }
  if (!b.kept.empty()) {
    if (!StatAt(b.dir, b.kept, &held) || !Holds(held, r.old)) return Outcome::kLeft;
    return ::renameat(b.dir, b.kept.c_str(), b.dir, b.target.c_str()) == 0 ? Outcome::kDone : Outcome::kFailed;
  }
  if (!StatAt(b.dir, b.temp, &held) || !Holds(held, r.old)) return Outcome::kLeft;
  return ExchangeAt(b.dir, b.temp, b.target) ? Outcome::kDone : Outcome::kFailed;
}

// Whether r's names in its folder (b) could hold a copy of the set's files rather than the files
// themselves: where the folder or its record has no birth time, its numbers may have been handed
// out again to a copy (a folder moved to another file system and back, restored from a copy),
// whose files are then new ones at the old numbers, or at each other's. Such a folder is taken as
// the set's only where every name of r that stands holds the set's new file, not written since its
// journal (written: that journal's time), or its old one as it was left (no person writes a
// temporary; a copy changes every status time). One whose status cannot be had is not taken
// either: its name and why in *unseen. An older journal's set (before birth times were recorded)
// is finished as its version always was.
bool Untold(const Rename& r, const Beside& b, bool back, const Journal& j, const struct timespec& written,
            std::string* unseen) {
  struct stat folder, st, target;
  unsigned long long born = 0;
  if (j.version < 6 || (StatAt(b.dir, "", &folder, &born) && born != 0 && r.folder.born != 0)) return false;
  const bool targetThere = StatAt(b.dir, b.target, &target);
  for (const std::string* name : {&b.target, &b.temp, &b.kept}) {
    if (name->empty()) continue;
    if (!StatAt(b.dir, *name, &st)) {
      if (errno == ENOENT) continue;
      *unseen = *name + ": " + std::strerror(errno);
      return true;
    }
    if (!S_ISREG(st.st_mode)) return true;
    if (Holds(st, r.made)) {
      if (WrittenSince(st, r, written)) return true;
      continue;
    }
    if (!IsOldTakenOut(st, r)) return true;
    // The old file still at its target, to be replaced: as it was left, status time and all
    // (the writer's second name of it changed that).
    const bool linked = !b.kept.empty() && name == &b.target && StatAt(b.dir, b.kept, &st) && targetThere &&
                        st.st_ino == target.st_ino && st.st_dev == target.st_dev;
    if (!back && name == &b.target && !linked && !IsUnchangedOld(target, r, false)) return true;
  }
  return false;
}

// The writers of the journals beside base in the folder dir, by the pid their names end in (in
// their order, so that sets are finished in one order whatever the folder lists first).
std::vector<long> JournalWriters(int dir, const std::string& base) {
  std::vector<long> pids;
  ForEachWriterName(dir, SideBase(dir, base) + kJournalMarker, [&](const std::string&, long pid, const char* rest) {
    if (*rest == '\0') pids.push_back(pid);
  });
  std::sort(pids.begin(), pids.end());
  return pids;
}

// Finishes the set whose journal process pid left beside base in the folder dir (target: as the
// command names it): "" when it is finished (or when another command is finishing it), else the
// line that says why it cannot be.
std::string FinishSet(int dir, const std::string& base, const std::string& target, long pid) {
  const std::string name = JournalName(dir, base, pid);
  Journal j;
  const Read read = ReadJournal(dir, name, base, pid, &j);
  switch (read) {
    case Read::kNotOne:
      ::unlinkat(dir, name.c_str(), 0);
      return "";
    case Read::kUnreadable:
      return "cannot finish the outputs process " + std::to_string(pid) + " was replacing when it was cut short: " +
             FolderPrefix(target) + name + ": " + std::strerror(errno);
    case Read::kWhole:
    case Read::kElsewhere:
      break;
  }
  // Each target's folder (held open while the set is finished), and the target as named from here.
  const std::string at = FolderPrefix(target);
  std::vector<std::unique_ptr<Folder>> folders;
  std::vector<Beside> sides;
  std::vector<std::pair<int, std::string>> targets;
  std::vector<std::string> shown, unseen(j.renames.size());
  for (size_t i = 0; i < j.renames.size(); ++i) {
    Rename& r = j.renames[i];
    folders.emplace_back(new Folder(PlaceOf(dir, &r, j, at, &unseen[i])));
    shown.push_back((r.way != "-" ? at + r.way : r.whole) + r.target);
    sides.push_back(Beside{folders.back()->fd(), r.temp, r.target, r.kept});
    targets.emplace_back(sides.back().dir, sides.back().target);
  }
  const std::string cannot = "cannot finish the outputs " + Listed(shown) + " that process " + std::to_string(pid) +
                             " was replacing when it was cut short: ";
  // Every journal of the set in this folder; one elsewhere is said by a command over its output
  // there (where this folder is a copy, that may be the set's own).
  std::vector<std::string> inThisFolder;
  for (size_t i = 0; i < shown.size(); ++i)
    if (FolderPrefix(shown[i]) == at) inThisFolder.push_back(at + JournalName(dir, j.renames[i].target, pid));
  if (std::find(inThisFolder.begin(), inThisFolder.end(), at + name) == inThisFolder.end())
    inThisFolder.insert(inThisFolder.begin(), at + name);  // the one read here, wherever its path leads
  const bool others = inThisFolder.size() < shown.size();
  const std::string journals = Listed(inThisFolder) + " to keep the files as they stand" +
                               (others ? " (a command over each of the others names its own)" : "");
  // A set whose folders are not all proven its own (a copy of it among them, or this folder where
  // the journal's path to its target leads elsewhere), or one it cannot look into (never taken for
  // one without its files or journal), is left as it is (a live command over them is waited for).
  const auto unproven = [&](size_t i, bool here) {
    const Rename& r = j.renames[i];
    const std::string ways = r.way == "-" ? r.whole : at + r.way + (r.whole.empty() ? "" : " or " + r.whole);
    if (!here && !unseen[i].empty())
      return cannot + unseen[i] + "; a command over them by a user who may look into it finishes them";
    return cannot +
           (here ? "this folder is not proven to be the one it wrote " + shown[i] +
                       " in (a copy of it, or one renamed or moved)"
            : r.way.empty() ? "this folder is not the one it wrote " + r.target +
                                  " in, nor are its files (a copy of it, or one moved from another file system or "
                                  "made anew)"
            : ways.empty()  ? "nothing leads from here to the folder it wrote " + r.target + " in"
                            : "where " + ways + " leads from here is not proven the folder it wrote " + r.target + " in") +
           "; where that folder still stands, run a command over them from there, or remove " + journals;
  };
  const bool here = read == Read::kElsewhere;
  for (size_t i = 0; i < sides.size(); ++i)
    if (here ? j.renames[i].target == base : sides[i].dir < 0) return unproven(i, here);
  // No commit over these outputs runs meanwhile; one that held them may have finished the set.
  TargetLocks targetLocks;
  size_t late = 0;
  std::string why;
  if (!targetLocks.Take(targets, &late, &why)) return why.empty() ? "" : cannot + shown[late] + ": " + why;
  struct stat still;
  if (!StatAt(dir, name, &still)) return "";
  // Every target of a set gets the journal before the first rename and loses it only after the
  // last: with all of them present the renames may have begun; with any missing from a folder
  // proven the set's own (an older set's: only the journal's own), either none has begun (the old
  // set stands) or all are done (the new one does), and the journals only go.
  bool whole = true;
  std::vector<struct timespec> written(sides.size());  // each journal's time, on its own file system
  for (size_t i = 0; i < sides.size(); ++i) {
    struct stat st;
    const bool there = StatAt(sides[i].dir, JournalName(sides[i].dir, sides[i].target, pid), &st);
    if (!there && errno != ENOENT)
      unseen[i] = "the folder " + FolderPrefix(shown[i]) + " cannot be looked into (" + std::strerror(errno) + ")";
    if (!unseen[i].empty() || (j.version < 5 && !there && !SameFolder(sides[i].dir, dir))) return unproven(i, false);
    whole = whole && there;
    if (there) written[i] = st.st_mtim;
  }
  if (whole) {
    const SetLocks locks(sides, pid);
    if (!locks.Taken()) return "";  // another command finishes it
    // The writer marks its journals when it begins to put the set back (those it still can).
    bool back = j.back;
    for (const Beside& b : sides) {
      Journal other;
      if (!back && ReadJournal(b.dir, JournalName(b.dir, b.target, pid), b.target, pid, &other) == Read::kWhole)
        back = other.back;
    }
    // Where the files are kept as they stand, removing the journals works from here; a command over
    // the outputs from elsewhere helps only where this is a copy.
    const std::string keep = "remove " + journals +
                             ", and what the run left beside each output goes only with the next command over that "
                             "output";
    for (size_t i = 0; i < j.renames.size(); ++i)
      if (RemovedSince(j.renames[i], sides[i], back))
        return cannot + shown[i] + " was removed since, so nothing of them is renamed or removed; " + keep;
    for (size_t i = 0; i < j.renames.size(); ++i) {
      std::string unseenHere;
      if (!Untold(j.renames[i], sides[i], back, j, written[i], &unseenHere)) continue;
      if (!unseenHere.empty())
        return cannot + FolderPrefix(shown[i]) + unseenHere + " (they are finished by the next command that can)";
      return cannot + shown[i] + " is not as it was left, and with no birth times known there a change since " +
             "cannot be told from a copy of its folder (one moved to another file system and back, or restored " +
             "from a copy); " + keep + "; or, where its folder is a copy and the one it was written in still " +
             "stands, run a command over them from there";
    }
    std::string failed;
    std::vector<std::string> left;
    for (size_t i = 0; i < j.renames.size(); ++i) {
      const Rename& r = j.renames[i];
      const Outcome o = back ? Back(r, sides[i], written[i]) : Forward(r, sides[i], j, written[i]);
      if (o == Outcome::kFailed && failed.empty()) {
        // Through a FUSE mount that cannot exchange files (bindfs over a folder that can), only a
        // command where the files themselves are finishes them.
        const int err = errno;
        struct statfs fs;
        const bool fuse = err == EINVAL && ::fstatfs(sides[i].dir, &fs) == 0 && fs.f_type == 0x65735546;
        failed = cannot + shown[i] + ": " + std::strerror(err) +
                 (fuse ? " (a FUSE mount that cannot exchange files: run the command where the files themselves are "
                         "to finish them)"
                       : " (they are finished by the next command that can)");
      }
      if (o == Outcome::kLeft) left.push_back(shown[i]);
    }
    if (!failed.empty()) return failed;
    for (const Beside& b : sides) ::fsync(b.dir);
    for (size_t i = 0; i < j.renames.size(); ++i) RemoveLeftOf(j.renames[i], sides[i]);
    const bool one = left.size() == 1;
    if (!left.empty())
      Notice(Listed(left) + (one ? " was" : " were") + " changed after process " + std::to_string(pid) +
             " was cut short while replacing " + (one ? "it" : "them") + " with its other outputs, and " +
             (one ? "is kept as it is" : "are kept as they are") + " (not " + (back ? "put back" : "replaced") + ")");
  }
  for (const Beside& b : sides) ::unlinkat(b.dir, JournalName(b.dir, b.target, pid).c_str(), 0);
  // What a writer killed before its set's journals were all written left beside the others.
  for (const Beside& b : sides) RemoveStaleTemporaries(b.dir, b.target);
  return "";
}

}  // namespace

void EndWithLetters(std::string* name) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<uint64_t> counter{0};
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != ssize_t(sizeof bits))
    bits = (uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ (uint64_t(::getpid()) << 32)) +
           counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
  for (size_t i = name->size() - 6; i < name->size(); ++i, bits /= 62) (*name)[i] = kLetters[bits % 62];
}

int MakeTemporaryAt(int dir, std::string* name, mode_t mode) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    EndWithLetters(name);  // a clash is only tried again: O_EXCL keeps it from taking another's file
    const int fd = ::openat(dir, name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0 || LockAsWriter(fd, dir, *name)) return fd;
    const int err = errno;
    ::close(fd);
    if (err == 0) continue;  // taken by a clean-up before it was marked: another
    // One that cannot be marked is removed, and why said: another would fare the same.
    ::unlinkat(dir, name->c_str(), 0);
    errno = err;
    return -1;
  }
  errno = EEXIST;
  return -1;
}

int WriteSmallFile(int dir, const std::string& name, const std::string& target, const std::string& bytes) {
  // Named as one of target's temporaries, so that the clean-up of target's temporaries finds it
  // when the writer was killed.
  std::string temp = SideBase(dir, target) + kTempMarker + std::to_string(::getpid()) + "-XXXXXX";
  const int fd = MakeTemporaryAt(dir, &temp, 0600);
  if (fd < 0) return -1;
  // Readable by all, so that another user's command in the same folder can finish the set.
  ::fchmod(fd, 0644);
  if (WriteAll(fd, bytes.data(), bytes.size()) != 0 || ::fsync(fd) != 0 ||
      ::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
    const int err = errno;
    ::unlinkat(dir, temp.c_str(), 0);
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

void RecoverAt(int dir, const std::string& base, const std::string& target) {
  if (base.empty()) return;
  std::string failed;
  // Rolls forward (or back) the journals beside target whose writer no longer runs.
  for (long pid : JournalWriters(dir, base)) {
    if (WriterMayRun(dir, JournalName(dir, base, pid), pid)) continue;
    const std::string why = FinishSet(dir, base, target, pid);
    if (failed.empty()) failed = why;
  }
  RemoveStaleTemporaries(dir, base);
  if (!failed.empty()) throw DataError(failed);
}

// The writers (not except) of whole journals beside base in the folder dir that name it, one that
// may still run and one that no longer does (0 for none).
static void WritersOf(int dir, const std::string& base, long except, long* live, long* dead) {
  *live = *dead = 0;
  for (long pid : JournalWriters(dir, base)) {
    Journal j;  // only a whole journal naming this file holds it back
    const std::string name = JournalName(dir, base, pid);
    struct stat st;
    if (pid == except || ReadJournal(dir, name, base, pid, &j) != Read::kWhole) continue;
    if (WriterMayRun(dir, name, pid)) *live = pid;
    else if (StatAt(dir, name, &st)) *dead = pid;  // (gone: its writer ended meanwhile)
  }
}

long AwaitLiveWriter(int dir, const std::string& base, long except) {
  if (base.empty()) return 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_liveWriterWaitMs.load());
  for (;;) {
    long writer = 0, dead = 0;
    WritersOf(dir, base, except, &writer, &dead);
    if (!writer || std::chrono::steady_clock::now() >= until) return writer;
    // A commit takes a few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace output_internal

using namespace output_internal;

void RecoverOutputs(const std::vector<std::string>& targets) {
  for (const std::string& t : targets) {
    const std::string file = t.empty() ? t : StagedFileOf(t);
    std::string dir, base;
    SplitPath(file, &dir, &base);
    const Folder folder(dir);
    if (!file.empty() && folder.fd() >= 0) RecoverAt(folder.fd(), base, file);
  }
}

void RecoverBeforeReading(const std::string& name) {
  const std::string file = name.empty() ? name : StagedFileOf(name);
  if (file.empty()) return;
  std::string dir, base;
  SplitPath(file, &dir, &base);
  const Folder folder(dir);
  if (folder.fd() < 0) return;
  // A live writer's commit ends in a moment: it is waited for (and the next one that begins
  // meanwhile), then what a killed one left is finished.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_liveWriterWaitMs.load());
  long deadBefore = 0;
  for (;;) {
    RecoverAt(folder.fd(), base, file);
    long writer = 0, dead = 0;
    WritersOf(folder.fd(), base, 0, &writer, &dead);
    // A writer killed since the recovery above is finished by the next; one it could not finish
    // is said.
    if (dead != 0 && dead == deadBefore)
      throw DataError(name + ": a run that wrote it with other outputs was cut short, and its journal beside it "
                             "cannot be finished here; nothing was read");
    deadBefore = dead;
    if (dead != 0) continue;
    if (writer == 0) return;
    if (std::chrono::steady_clock::now() >= until)
      throw DataError(name + ": process " + std::to_string(writer) +
                      " is still renaming the outputs it belongs to; read it once that run has ended");
    // A commit takes a few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void SetCommitStepHookForTesting(std::function<void()> hook) { StepHook() = std::move(hook); }

void SetLiveWriterWaitForTesting(int milliseconds) { g_liveWriterWaitMs.store(milliseconds); }

}  // namespace standin
