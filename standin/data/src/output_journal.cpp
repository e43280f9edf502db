// The journals of a set of staged outputs: a journal beside every target names every rename
// before the first one runs (with the new file and the old one it replaces), so that the next run
// over any of them finishes (or puts back) what a killed one left; and the writers' locks that
// tell a live run's files from a dead one's.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "output_files_internal.h"
#include "standin/error.h"

namespace standin {
namespace output_internal {

const char kJournalMarker[] = ".tavhost-journal-";

// A writer tells readers it still runs by an open-file-description lock on the file it writes (a
// staged temporary, a journal), taken before the file has any content and dropped by the kernel
// with the writer however it ends. Unlike a process id, the lock means the same in every process-id
// namespace that shares the file, and no other process comes to hold it by chance.
void LockAsWriter(int fd) {
  struct flock l {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  ::fcntl(fd, F_OFD_SETLK, &l);  // where locks are not kept, readers judge by the process id
}

// Whether the writer of path (process pid, as the file's name says) may still run: its lock is
// held, or, where the file system keeps no locks, a process with that id runs. A file that is gone
// has no writer; one that cannot be opened is left alone.
bool WriterMayRun(const std::string& path, long pid) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno != ENOENT;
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

namespace {

// The longest that follows a side prefix: ".tavhost-tmp-" (13), a process id (at most 10
// digits) and "-XXXXXX" (7); ".tavhost-journal-" and an id is shorter.
constexpr size_t kLongestSuffix = 30;

// FNV-1a, 64 bits: what tells apart two long names cut to one prefix.
uint64_t HashOf(const std::string& text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// The base the names beside dir/base begin with.
std::string SideBase(const std::string& dir, const std::string& base) {
  const long limit = ::pathconf(dir.c_str(), _PC_NAME_MAX);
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

// Calls f(name, pid, rest) for every entry of dir named prefix, a process id and rest.
template <typename F>
void ForEachWriterName(const std::string& dir, const std::string& prefix, F f) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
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

// Removes "<side base><marker><pid>-XXXXXX" files in dir whose writer no longer runs, but none of
// a writer whose journal still stands beside them: until its set is finished, those may hold the
// set's new file or the old one.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
  const std::string side = SideBase(dir, base);
  ForEachWriterName(dir, side + kTempMarker, [&](const std::string& name, long pid, const char* rest) {
    if (*rest != '-' || std::strlen(rest) != 7) return;
    struct stat st;
    if (::lstat((dir + "/" + side + kJournalMarker + std::to_string(pid)).c_str(), &st) == 0) return;
    const std::string path = dir + "/" + name;
    if (!WriterMayRun(path, pid)) ::unlink(path.c_str());
  });
}

}  // namespace

std::string SidePrefix(const std::string& target) {
  std::string dir, base;
  SplitPath(target, &dir, &base);
  const std::string side = SideBase(dir, base);
  return target.substr(0, target.size() - base.size()) + side;
}

std::string JournalPath(const std::string& target, long pid) {
  return SidePrefix(target) + kJournalMarker + std::to_string(pid);
}

bool SyncFolder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return (::close(fd) == 0) && ok;
}

namespace {

// Version 3 describes the old file of each target too (so that only the file the set replaced is
// put back or replaced, never one another program or the user put there since) and whether the
// writer was putting the set back. Version 2 names the new file by its inode; version 1 names only
// the renames. Both are still finished.
const char kJournalHeader[] = "tavhost output journal 3";
const char kJournalHeaderV2[] = "tavhost output journal 2";
const char kJournalHeaderV1[] = "tavhost output journal 1";
constexpr size_t kMaxJournalBytes = 1 << 20;

std::function<void()>& StepHook() {
  static std::function<void()> hook;
  return hook;
}

std::atomic<int> g_liveWriterWaitMs{5000};

}  // namespace

void Step() {
  if (StepHook()) StepHook()();
}

// A journal: its header, the writer's pid and "forward" or "back", then for each target its
// temporary, itself, the second name of its old file (or ""), the new file ("DEV INO") and the
// old one ("-" for none, or "DEV INO SIZE MTIME MTIME_NS CTIME CTIME_NS"), every field ended by a
// NUL (no path holds one).
std::string JournalText(const Journal& j) {
  std::string text = std::string(kJournalHeader) + '\0' + std::to_string(j.pid) + '\0' + (j.back ? "back" : "forward") + '\0';
  for (const Rename& r : j.renames) {
    text += r.temp + '\0' + r.target + '\0' + r.kept + '\0';
    text += std::to_string(r.made.dev) + ' ' + std::to_string(r.made.ino) + '\0';
    if (!r.oldExists) {
      text += std::string("-") + '\0';
    } else {
      for (const long long n : {(long long)r.old.dev, (long long)r.old.ino, r.oldSize, r.oldMtimeSec, r.oldMtimeNsec,
                                r.oldCtimeSec, r.oldCtimeNsec})
        text += std::to_string(static_cast<unsigned long long>(n)) + ' ';
      text.back() = '\0';
    }
  }
  return text;
}

namespace {

// Whether name is one process pid made beside target (so a planted journal cannot rename any
// other file).
bool IsTemporaryOf(const std::string& temp, const std::string& target, long pid) {
  const std::string prefix = SidePrefix(target) + kTempMarker + std::to_string(pid) + "-";
  if (temp.size() != prefix.size() + 6 || temp.compare(0, prefix.size(), prefix) != 0) return false;
  return temp.find('/', prefix.size()) == std::string::npos;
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

enum class Read { kWhole, kNotOne, kUnreadable };

// Reads the journal at path, written by pid for a set that holds target: kNotOne when it is not a
// whole journal of that kind, kUnreadable (errno set) when it cannot be read.
Read ReadJournal(const std::string& path, const std::string& target, long pid, Journal* out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ELOOP ? Read::kNotOne : Read::kUnreadable;
  struct stat st;
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= kMaxJournalBytes) {
    text.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t r = ::read(fd, &text[done], text.size() - done);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return Read::kUnreadable;
      }
      if (r == 0) break;
      done += size_t(r);
    }
    text.resize(done);
  }
  ::close(fd);
  std::vector<std::string> fields;
  for (size_t at = 0; at < text.size();) {
    const size_t nul = text.find('\0', at);
    if (nul == std::string::npos) return Read::kNotOne;
    fields.push_back(text.substr(at, nul - at));
    at = nul + 1;
  }
  if (fields.size() < 2 || fields[1] != std::to_string(pid)) return Read::kNotOne;
  const int version = fields[0] == kJournalHeader ? 3 : fields[0] == kJournalHeaderV2 ? 2 : fields[0] == kJournalHeaderV1 ? 1 : 0;
  if (version == 0) return Read::kNotOne;
  size_t first = 2;
  out->back = false;
  if (version == 3) {
    if (fields.size() < 3 || (fields[2] != "forward" && fields[2] != "back")) return Read::kNotOne;
    out->back = fields[2] == "back";
    first = 3;
  }
  const size_t each = version == 3 ? 5 : version == 2 ? 3 : 2;
  if (fields.size() < first + each || (fields.size() - first) % each != 0) return Read::kNotOne;
  out->pid = pid;
  out->renames.clear();
  bool holdsTarget = false;
  std::vector<unsigned long long> n;
  for (size_t i = first; i < fields.size(); i += each) {
    Rename r;
    r.temp = fields[i];
    r.target = fields[i + 1];
    if (!IsTemporaryOf(r.temp, r.target, pid)) return Read::kNotOne;
    if (version == 2) {
      if (!ParseNumbers(fields[i + 2], 1, &n) || n[0] == 0) return Read::kNotOne;
      r.made.ino = n[0];
    } else if (version == 3) {
      r.kept = fields[i + 2];
      if (!r.kept.empty() && !IsTemporaryOf(r.kept, r.target, pid)) return Read::kNotOne;
      if (!ParseNumbers(fields[i + 3], 2, &n) || n[1] == 0) return Read::kNotOne;
      r.made = FileId{n[0], n[1]};
      r.oldKnown = true;
      if (fields[i + 4] != "-") {
        if (!ParseNumbers(fields[i + 4], 7, &n) || n[1] == 0) return Read::kNotOne;
        r.oldExists = true;
        r.old = FileId{n[0], n[1]};
        r.oldSize = (long long)n[2];
        r.oldMtimeSec = (long long)n[3];
        r.oldMtimeNsec = (long long)n[4];
        r.oldCtimeSec = (long long)n[5];
        r.oldCtimeNsec = (long long)n[6];
      } else if (!r.kept.empty()) {
        return Read::kNotOne;
      }
    }
    holdsTarget = holdsTarget || NamesSameFile(r.target, target);
    out->renames.push_back(std::move(r));
  }
  return holdsTarget ? Read::kWhole : Read::kNotOne;
}

}  // namespace

bool Holds(const struct stat& st, const FileId& id) {
  return id.ino != 0 && st.st_ino == id.ino && (id.dev == 0 || st.st_dev == id.dev);
}

bool IsUnchangedOld(const struct stat& st, const Rename& r, bool linkedByWriter) {
  if (!r.oldExists || !S_ISREG(st.st_mode) || !Holds(st, r.old) || st.st_size != r.oldSize) return false;
  if (st.st_mtim.tv_sec != r.oldMtimeSec || st.st_mtim.tv_nsec != r.oldMtimeNsec) return false;
  // The writer's own second name changed its status time; a write, a change of mode or owner, or
  // another link would have too.
  return linkedByWriter || (st.st_ctim.tv_sec == r.oldCtimeSec && st.st_ctim.tv_nsec == r.oldCtimeNsec);
}

bool IsOldTakenOut(const struct stat& st, const Rename& r) {
  return S_ISREG(st.st_mode) && Holds(st, r.old) && st.st_size == r.oldSize && st.st_mtim.tv_sec == r.oldMtimeSec &&
         st.st_mtim.tv_nsec == r.oldMtimeNsec;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  // A file system without it: a link fails where something stands, as the rename would.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void Notice(const std::string& line) {
  // As the programs say their warnings, with nothing in a name that could drive a terminal.
  std::string text = std::string(program_invocation_short_name) + ": warning: ";
  for (const char c : line) text += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  text += '\n';
  for (size_t done = 0; done < text.size();) {
    const ssize_t w = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += size_t(w);
  }
}

// Removes what a finished set leaves beside r's target: its old file's other names (the new file
// or a third one stands there, or the old file itself does), its new file where that does not
// stand. Only files told to be the set's own go.
void RemoveLeftOf(const Rename& r) {
  struct stat to, st;
  const bool newStands = ::lstat(r.target.c_str(), &to) == 0 && Holds(to, r.made);
  for (const std::string* name : {&r.temp, &r.kept}) {
    if (name->empty() || ::lstat(name->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // A version 1 journal names no file: what its temporary holds was never renamed.
    const bool isNew = r.made.ino != 0 ? Holds(st, r.made) : !r.oldKnown;
    const bool isOld = r.oldKnown ? Holds(st, r.old) : r.made.ino != 0 && !isNew;
    if ((isNew && !newStands) || isOld) ::unlink(name->c_str());
  }
}

namespace {

std::string Listed(const Journal& j) {
  std::string names;
  for (size_t i = 0; i < j.renames.size(); ++i)
    names += (i == 0 ? "" : i + 1 == j.renames.size() ? " and " : ", ") + j.renames[i].target;
  return names;
}

// The journals of a set, locked by the one finishing it, so that two commands never finish one
// set at once (the other waits, as for a live writer). Where a journal can only be read (another
// user's), it is finished unlocked.
class SetLocks {
 public:
  SetLocks(const Journal& j) {
    for (const Rename& r : j.renames) {
      const std::string path = JournalPath(r.target, j.pid);
      const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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

// Puts r's new file in place of the old one, as its writer would have: done, left (the target
// holds a file this set did not put there nor replace), or failed (errno set).
// Where the new file stands at r's target and its temporary's name holds something else than the
// old file (what its writer's exchange took out, the writer killed before it gave it back): that
// goes back to the target. Whether it did.
bool GaveBack(const Rename& r, const struct stat& to, bool tempThere, const struct stat& temp) {
  if (!r.oldKnown || !r.oldExists || !r.kept.empty() || !Holds(to, r.made) || !tempThere) return false;
  if (Holds(temp, r.old)) return false;
  return ::renameat2(AT_FDCWD, r.temp.c_str(), AT_FDCWD, r.target.c_str(), RENAME_EXCHANGE) == 0;
}

Outcome Forward(const Rename& r) {
  struct stat to, temp, kept;
  const bool targetThere = ::lstat(r.target.c_str(), &to) == 0;
  const bool tempThere = ::lstat(r.temp.c_str(), &temp) == 0;
  if (targetThere && GaveBack(r, to, tempThere, temp)) return Outcome::kLeft;
  if (targetThere && Holds(to, r.made)) return Outcome::kDone;
  if (!r.oldKnown) {
    // An older writer's journal: a target that is not a regular file is no old one.
    if (r.made.ino != 0 ? !(tempThere && Holds(temp, r.made)) : !(tempThere && S_ISREG(temp.st_mode))) return Outcome::kDone;
    if (targetThere && !S_ISREG(to.st_mode)) return Outcome::kLeft;
    if (!targetThere) return RenameNoReplace(r.temp, r.target) ? Outcome::kDone : Outcome::kFailed;
    // One that names no file is renamed over, as its writer did: an old file kept under the
    // temporary's name could not be told from the new one by a command cut short after it.
    if (r.made.ino == 0) return std::rename(r.temp.c_str(), r.target.c_str()) == 0 ? Outcome::kDone : Outcome::kFailed;
  } else {
    if (!tempThere || !Holds(temp, r.made)) return Outcome::kDone;  // nothing of it left to rename
    if (!r.oldExists) {
      if (targetThere) return Outcome::kLeft;
      if (RenameNoReplace(r.temp, r.target)) return Outcome::kDone;
      return errno == EEXIST ? Outcome::kLeft : Outcome::kFailed;
    }
    const bool linked = !r.kept.empty() && ::lstat(r.kept.c_str(), &kept) == 0 && targetThere && kept.st_ino == to.st_ino &&
                        kept.st_dev == to.st_dev;
    if (!targetThere || !IsUnchangedOld(to, r, linked)) return Outcome::kLeft;
    if (!r.kept.empty()) {
      // The old file keeps its second name until the set is whole.
      if (!linked && ::link(r.target.c_str(), r.kept.c_str()) != 0) return Outcome::kFailed;
      return std::rename(r.temp.c_str(), r.target.c_str()) == 0 ? Outcome::kDone : Outcome::kFailed;
    }
  }
  // The old file goes under the temporary's name until the set is whole.
  if (::renameat2(AT_FDCWD, r.temp.c_str(), AT_FDCWD, r.target.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL || r.oldKnown) return Outcome::kFailed;
    return std::rename(r.temp.c_str(), r.target.c_str()) == 0 ? Outcome::kDone : Outcome::kFailed;
  }
  // What came out must be the old file as it was looked at.
  struct stat out;
  if (::lstat(r.temp.c_str(), &out) == 0 && (r.oldKnown ? IsOldTakenOut(out, r) : S_ISREG(out.st_mode)))
    return Outcome::kDone;
  // Another file came meanwhile, or the old one was written: it goes back.
  ::renameat2(AT_FDCWD, r.temp.c_str(), AT_FDCWD, r.target.c_str(), RENAME_EXCHANGE);
  return Outcome::kLeft;
}

// Puts r's old file back, as its writer had begun to: done, left or failed, as above.
Outcome Back(const Rename& r) {
  struct stat to, held;
  const bool targetThere = ::lstat(r.target.c_str(), &to) == 0;
  if (!targetThere) return r.oldExists ? Outcome::kLeft : Outcome::kDone;
  if (GaveBack(r, to, ::lstat(r.temp.c_str(), &held) == 0, held)) return Outcome::kLeft;
  if (!Holds(to, r.made)) return r.oldExists && Holds(to, r.old) ? Outcome::kDone : Outcome::kLeft;
  if (!r.oldExists) {
    if (!RenameNoReplace(r.target, r.temp)) return errno == EEXIST ? Outcome::kLeft : Outcome::kFailed;
    return Outcome::kDone;
  }
  if (!r.kept.empty()) {
    if (::lstat(r.kept.c_str(), &held) != 0 || !Holds(held, r.old)) return Outcome::kLeft;
    return std::rename(r.kept.c_str(), r.target.c_str()) == 0 ? Outcome::kDone : Outcome::kFailed;
  }
  if (::lstat(r.temp.c_str(), &held) != 0 || !Holds(held, r.old)) return Outcome::kLeft;
  return ::renameat2(AT_FDCWD, r.temp.c_str(), AT_FDCWD, r.target.c_str(), RENAME_EXCHANGE) == 0 ? Outcome::kDone
                                                                                                 : Outcome::kFailed;
}

// Finishes the set whose journal process pid left beside target: "" when it is finished (or when
// another command is finishing it), else the line that says why it cannot be.
std::string FinishSet(const std::string& target, long pid) {
  const std::string path = JournalPath(target, pid);
  Journal j;
  switch (ReadJournal(path, target, pid, &j)) {
    case Read::kNotOne:
      ::unlink(path.c_str());
      return "";
    case Read::kUnreadable:
      return "cannot finish the outputs process " + std::to_string(pid) + " was replacing when it was cut short: " +
             path + ": " + std::strerror(errno);
    case Read::kWhole:
      break;
  }
  // Every target of a set gets the journal before the first rename and loses it only after the
  // last: with all of them present the renames may have begun; with any missing, either none has
  // begun (the old set stands) or all are done (the new one does), and the journals only go.
  bool whole = true;
  for (const Rename& r : j.renames) {
    struct stat st;
    whole = whole && ::lstat(JournalPath(r.target, pid).c_str(), &st) == 0;
  }
  if (whole) {
    const SetLocks locks(j);
    if (!locks.Taken()) return "";  // another command finishes it
    // The writer marks its journals when it begins to put the set back (those it still can).
    bool back = j.back;
    for (const Rename& r : j.renames) {
      Journal other;
      if (!back && ReadJournal(JournalPath(r.target, pid), r.target, pid, &other) == Read::kWhole) back = other.back;
    }
    std::string failed, left;
    for (const Rename& r : j.renames) {
      const Outcome o = back ? Back(r) : Forward(r);
      if (o == Outcome::kFailed && failed.empty())
        failed = "cannot finish the outputs " + Listed(j) + " that process " + std::to_string(pid) +
                 " was replacing when it was cut short: " + r.target + ": " + std::strerror(errno) +
                 " (they are finished by the next command that can)";
      if (o == Outcome::kLeft) left += (left.empty() ? "" : ", ") + r.target;
    }
    if (!failed.empty()) return failed;
    for (const Rename& r : j.renames) {
      std::string dir, base;
      SplitPath(r.target, &dir, &base);
      SyncFolder(dir);
    }
    for (const Rename& r : j.renames) RemoveLeftOf(r);
    if (!left.empty())
      Notice(left + " was changed after process " + std::to_string(pid) +
             " was cut short while replacing it with its other outputs, and is kept as it is (not " +
             (back ? "put back" : "replaced") + ")");
  }
  for (const Rename& r : j.renames) ::unlink(JournalPath(r.target, pid).c_str());
  // What a writer killed before its set's journals were all written left beside the others.
  for (const Rename& r : j.renames) {
    std::string dir, base;
    SplitPath(r.target, &dir, &base);
    RemoveStaleTemporaries(dir, base);
  }
  return "";
}

// The writers of the journals beside dir/base, by the pid their names end in.
std::vector<long> JournalWriters(const std::string& dir, const std::string& base) {
  std::vector<long> pids;
  ForEachWriterName(dir, SideBase(dir, base) + kJournalMarker, [&](const std::string&, long pid, const char* rest) {
    if (*rest == '\0') pids.push_back(pid);
  });
  return pids;
}

}  // namespace

int WriteSmallFile(const std::string& path, const std::string& target, const std::string& bytes) {
  // Named as one of target's temporaries, so that the clean-up of target's temporaries finds it
  // when the writer was killed.
  std::string pattern = SidePrefix(target) + kTempMarker + std::to_string(::getpid()) + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  LockAsWriter(fd);
  // Readable by all, so that another user's command in the same folder can finish the set.
  ::fchmod(fd, 0644);
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    ok = w > 0;
    if (ok) done += size_t(w);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ok && std::rename(name.data(), path.c_str()) == 0;
  if (!ok) {
    const int err = errno;
    ::unlink(name.data());
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

void Recover(const std::string& target) {
  std::string dir, base;
  SplitPath(target, &dir, &base);
  if (base.empty()) return;
  std::string failed;
  // Rolls forward (or back) the journals beside target whose writer no longer runs.
  for (long pid : JournalWriters(dir, base)) {
    if (WriterMayRun(JournalPath(target, pid), pid)) continue;
    const std::string why = FinishSet(target, pid);
    if (failed.empty()) failed = why;
  }
  RemoveStaleTemporaries(dir, base);
  if (!failed.empty()) throw DataError(failed);
}

long AwaitLiveWriter(const std::string& file, long except) {
  std::string dir, base;
  SplitPath(file, &dir, &base);
  if (base.empty()) return 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_liveWriterWaitMs.load());
  for (;;) {
    long writer = 0;
    for (long pid : JournalWriters(dir, base)) {
      Journal j;  // only a whole journal naming this file holds it back
      if (pid != except && ReadJournal(JournalPath(file, pid), file, pid, &j) == Read::kWhole &&
          WriterMayRun(JournalPath(file, pid), pid))
        writer = pid;
    }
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
    if (!file.empty()) Recover(file);
  }
}

void RecoverBeforeReading(const std::string& name) {
  const std::string file = name.empty() ? name : StagedFileOf(name);
  if (file.empty()) return;
  Recover(file);
  // A live writer's commit ends in a moment: it is waited for, then what it left is finished.
  long writer = AwaitLiveWriter(file, 0);
  if (writer == 0) {
    Recover(file);
    std::string dir, base;
    SplitPath(file, &dir, &base);
    for (long pid : JournalWriters(dir, base)) {
      Journal j;  // only a whole journal naming this file holds it back
      if (ReadJournal(JournalPath(file, pid), file, pid, &j) != Read::kWhole) continue;
      if (!WriterMayRun(JournalPath(file, pid), pid))
        throw DataError(name + ": a run that wrote it with other outputs was cut short, and its journal beside it "
                               "cannot be finished here; nothing was read");
      writer = pid;
    }
    if (writer == 0) return;
  }
  throw DataError(name + ": process " + std::to_string(writer) +
                  " is still renaming the outputs it belongs to; read it once that run has ended");
}

void SetCommitStepHookForTesting(std::function<void()> hook) { StepHook() = std::move(hook); }

void SetLiveWriterWaitForTesting(int milliseconds) { g_liveWriterWaitMs.store(milliseconds); }

}  // namespace standin
