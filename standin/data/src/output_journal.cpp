// A set of staged outputs renamed over their targets whole: a journal beside every target names
// every rename before the first one runs, so that the next run over any of them finishes (or
// discards) what a killed one left; and the writers' locks that tell a live run's files from a
// dead one's.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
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

// Removes "<base><marker><pid>-XXXXXX" files in dir whose writer no longer runs.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
  ForEachWriterName(dir, base + kTempMarker, [&](const std::string& name, long pid, const char* rest) {
    if (*rest != '-' || std::strlen(rest) != 7) return;
    const std::string path = dir + "/" + name;
    if (!WriterMayRun(path, pid)) ::unlink(path.c_str());
  });
}

}  // namespace

bool SyncFolder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return (::close(fd) == 0) && ok;
}

namespace {

// Version 2 names each renamed file by its inode as well: its renames exchange a target with its
// temporary, whose name then holds the old file. Version 1 (plain renames) is still finished.
const char kJournalHeader[] = "tavhost output journal 2";
const char kJournalHeaderV1[] = "tavhost output journal 1";
constexpr size_t kMaxJournalBytes = 1 << 20;

std::function<void()>& StepHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void Step() {
  if (StepHook()) StepHook()();
}

namespace {

std::string JournalPath(const std::string& target, long pid) {
  return target + kJournalMarker + std::to_string(pid);
}

// A journal: its header, then the writer's pid and each temporary, target and the inode of the
// new file (the temporary's), every field ended by a NUL (no path holds one).
struct Rename {
  std::string temp, target;
  unsigned long long inode = 0;  // 0: not known (a version 1 journal)
};
struct Journal {
  long pid = 0;
  std::vector<Rename> renames;
};

std::string JournalText(const Journal& j) {
  std::string text = std::string(kJournalHeader) + '\0' + std::to_string(j.pid) + '\0';
  for (const Rename& r : j.renames) text += r.temp + '\0' + r.target + '\0' + std::to_string(r.inode) + '\0';
  return text;
}

// Whether temp is a temporary the process pid made for target (so a planted journal cannot
// rename any other file).
bool IsTemporaryOf(const std::string& temp, const std::string& target, long pid) {
  const std::string prefix = target + kTempMarker + std::to_string(pid) + "-";
  if (temp.size() != prefix.size() + 6 || temp.compare(0, prefix.size(), prefix) != 0) return false;
  return temp.find('/', prefix.size()) == std::string::npos;
}

// Reads the journal at path, written by pid for a set that holds target; false when it is not a
// whole journal of that kind.
bool ReadJournal(const std::string& path, const std::string& target, long pid, Journal* out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= kMaxJournalBytes) {
    text.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t r = ::read(fd, &text[done], text.size() - done);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += size_t(r);
    }
    text.resize(done);
  }
  ::close(fd);
  std::vector<std::string> fields;
  for (size_t at = 0; at < text.size();) {
    const size_t nul = text.find('\0', at);
    if (nul == std::string::npos) return false;
    fields.push_back(text.substr(at, nul - at));
    at = nul + 1;
  }
  if (fields.size() < 2 || (fields[0] != kJournalHeader && fields[0] != kJournalHeaderV1) ||
      fields[1] != std::to_string(pid))
    return false;
  const size_t each = fields[0] == kJournalHeader ? 3 : 2;
  if (fields.size() < 2 + each || (fields.size() - 2) % each != 0) return false;
  out->pid = pid;
  out->renames.clear();
  bool holdsTarget = false;
  for (size_t i = 2; i < fields.size(); i += each) {
    Rename r{fields[i], fields[i + 1]};
    if (!IsTemporaryOf(r.temp, r.target, pid)) return false;
    if (each == 3) {
      char* end = nullptr;
      errno = 0;
      r.inode = std::strtoull(fields[i + 2].c_str(), &end, 10);
      if (fields[i + 2].empty() || *end != '\0' || errno != 0 || r.inode == 0) return false;
    }
    holdsTarget = holdsTarget || NamesSameFile(r.target, target);
    out->renames.push_back(std::move(r));
  }
  return holdsTarget;
}

// Finishes what a killed writer's journal beside target started. Every target of a set gets the
// journal before the first rename and loses it only after the last, so: with all of them present
// the renames may have begun, and the ones left are done; with any missing, either none has begun
// (the old set stands) or all are done (the new one does), and the journals are only removed.
void RollForward(const std::string& target, long pid) {
  const std::string path = JournalPath(target, pid);
  Journal j;
  if (!ReadJournal(path, target, pid, &j)) {
    ::unlink(path.c_str());
    return;
  }
  bool whole = true;
  for (const Rename& r : j.renames) {
    struct stat st;
    whole = whole && ::lstat(JournalPath(r.target, pid).c_str(), &st) == 0;
  }
  if (whole) {
    for (const Rename& r : j.renames) {
      struct stat temp, to;
      const bool staged = ::lstat(r.temp.c_str(), &temp) == 0 && S_ISREG(temp.st_mode);
      if (r.inode != 0 && ::lstat(r.target.c_str(), &to) == 0 && to.st_ino == r.inode) {
        // Done already: the temporary's name holds the file it was exchanged with, the old one.
        if (staged && temp.st_ino != r.inode) ::unlink(r.temp.c_str());
      } else if (staged && (r.inode == 0 || temp.st_ino == r.inode)) {
        std::rename(r.temp.c_str(), r.target.c_str());
      }
    }
    for (const Rename& r : j.renames) {
      std::string dir, base;
      SplitPath(r.target, &dir, &base);
      SyncFolder(dir);
    }
  }
  for (const Rename& r : j.renames) ::unlink(JournalPath(r.target, pid).c_str());
}

// The writers of the journals beside dir/base, by the pid their names end in.
std::vector<long> JournalWriters(const std::string& dir, const std::string& base) {
  std::vector<long> pids;
  ForEachWriterName(dir, base + kJournalMarker, [&](const std::string&, long pid, const char* rest) {
    if (*rest == '\0') pids.push_back(pid);
  });
  return pids;
}

// Rolls forward the journals beside target whose writer no longer runs.
void RollForwardJournals(const std::string& dir, const std::string& base, const std::string& target) {
  for (long pid : JournalWriters(dir, base))
    if (!WriterMayRun(dir + "/" + base + kJournalMarker + std::to_string(pid), pid)) RollForward(target, pid);
}

// Writes bytes to a new file at path through a synced temporary named as one of target's (so that
// the clean-up of target's temporaries finds it when the writer was killed). The file stays open,
// locked as its writer's, until the caller closes the descriptor returned (-1 on a failure).
int WriteSmallFile(const std::string& path, const std::string& target, const std::string& bytes) {
  std::string pattern = target + kTempMarker + std::to_string(::getpid()) + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  LockAsWriter(fd);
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

}  // namespace

void Recover(const std::string& target) {
  std::string dir, base;
  SplitPath(target, &dir, &base);
  if (base.empty()) return;
  RollForwardJournals(dir, base, target);
  RemoveStaleTemporaries(dir, base);
}

}  // namespace output_internal

using namespace output_internal;

void OutputSet::Commit() {
  for (File& f : m_files) {
    if (f.direct) {
      // Written into already (or never: it keeps what it had).
      if (f.fd >= 0) ::close(f.fd);
      f.fd = -1;
      if (f.fifoUnopened) EndUnopenedFifo(f.target);
      f.fifoUnopened = false;
    } else if (f.temp.empty()) {
      continue;  // left as it was
    } else if (!f.written) {
      ::unlink(f.temp.c_str());
      Untrack(f.temp);
      f.temp.clear();
    } else if (::fsync(f.fd) != 0) {
      throw DataError("cannot write " + f.name + ": " + std::strerror(errno));
    }
  }
  // A journal beside every target names all the renames before the first one runs, so that a kill
  // at any moment (SIGKILL too) is finished by the next run over any of these outputs; the signals
  // that end a process by default are held back meanwhile (in every thread), so that the usual
  // ones let the renames end.
  std::string failed;
  {
    const EndingSignalsHeld held;
    // From here the set's own steps (and its journals) account for every temporary.
    for (const File& f : m_files)
      if (!f.temp.empty()) Untrack(f.temp);
    failed = RenameStaged();
  }
  if (!failed.empty()) throw DataError(failed);
}

namespace {

// How a target was replaced, and so how it is put back.
enum class Replaced {
  kExchanged,  // with its temporary, whose name now holds the old file
  kMade,       // it did not exist
  kGone,       // the old file went with the rename (a file system that cannot exchange)
};

// Renames temp over target; with undo, so that it can be put back. False, with errno, when it fails.
bool Replace(const std::string& temp, const std::string& target, bool undo, Replaced* how) {
  struct stat st;
  if (undo && ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
      *how = Replaced::kExchanged;
      return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  } else if (undo && errno == ENOENT) {
    if (std::rename(temp.c_str(), target.c_str()) != 0) return false;
    *how = Replaced::kMade;
    return true;
  }
  if (std::rename(temp.c_str(), target.c_str()) != 0) return false;
  *how = Replaced::kGone;
  return true;
}

// Puts back what Replace did (the new file back at temp); false where it cannot.
bool PutBack(const std::string& temp, const std::string& target, Replaced how) {
  switch (how) {
    case Replaced::kExchanged:
      return ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0;
    case Replaced::kMade:
      return std::rename(target.c_str(), temp.c_str()) == 0;
    case Replaced::kGone:
      break;
  }
  return false;
}

}  // namespace

std::string OutputSet::RenameStaged() {
  std::string failed;
  Journal journal;
  journal.pid = ::getpid();
  std::vector<std::string> dirs;
  for (File& f : m_files) {
    if (f.temp.empty()) continue;
    f.target = Absolute(f.target);
    f.temp = Absolute(f.temp);
    struct stat st;
    const unsigned long long inode = ::fstat(f.fd, &st) == 0 ? st.st_ino : 0;
    journal.renames.push_back(Rename{f.temp, f.target, inode});
    std::string dir, base;
    SplitPath(f.target, &dir, &base);
    dirs.push_back(dir);
  }
  const std::string text = JournalText(journal);
  std::vector<std::string> journals;
  std::vector<int> journalFds;  // open and locked while the journals stand
  const bool several = journal.renames.size() > 1;  // a single rename is whole by itself
  for (const File& f : m_files) {
    if (!several) break;
    if (f.temp.empty()) continue;
    Step();
    const std::string path = JournalPath(f.target, journal.pid);
    const int fd = WriteSmallFile(path, f.target, text);
    if (fd < 0) {
      failed = "cannot write " + f.name + ": " + std::strerror(errno);
      break;
    }
    journals.push_back(path);
    journalFds.push_back(fd);
  }
  // Each target of several is exchanged with its temporary (where the file system can), so that
  // one rename that fails puts back those done before it.
  std::vector<std::pair<File*, Replaced>> done;
  if (failed.empty()) {
    for (const std::string& dir : dirs) SyncFolder(dir);
    for (File& f : m_files) {
      if (f.temp.empty()) continue;
      Step();
      Replaced how;
      if (!Replace(f.temp, f.target, several, &how)) {
        failed = "cannot write " + f.name + ": " + std::strerror(errno);
        break;
      }
      done.emplace_back(&f, how);
    }
  }
  bool whole = true;  // the targets hold the old set or the new one
  if (!failed.empty()) {
    for (auto d = done.rbegin(); d != done.rend(); ++d) whole = PutBack(d->first->temp, d->first->target, d->second) && whole;
  }
  if (whole) {
    for (const std::string& dir : dirs) SyncFolder(dir);
    // What is left beside the targets: the old files exchanged away once the new set stands, the
    // new ones put back when it does not.
    for (File& f : m_files) {
      if (f.temp.empty()) continue;
      const auto it = std::find_if(done.begin(), done.end(), [&](const auto& d) { return d.first == &f; });
      const bool renamed = it != done.end() && failed.empty();
      if (!renamed || it->second == Replaced::kExchanged) ::unlink(f.temp.c_str());
      f.temp.clear();
    }
  } else {
    // Left to the journals (with every temporary): the next run over these outputs finishes the set.
    journals.clear();
    for (File& g : m_files) g.temp.clear();
  }
  for (const std::string& path : journals) {
    Step();
    ::unlink(path.c_str());
  }
  for (int fd : journalFds) ::close(fd);
  for (File& f : m_files) {
    if (!f.direct && f.temp.empty() && f.fd >= 0) {
      ::close(f.fd);
      f.fd = -1;
    }
  }
  return failed;
}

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
  std::string dir, base;
  SplitPath(file, &dir, &base);
  if (base.empty()) return;
  long writer = 0;
  for (long pid : JournalWriters(dir, base)) {
    Journal j;  // only a whole journal naming this file holds it back
    if (ReadJournal(dir + "/" + base + kJournalMarker + std::to_string(pid), file, pid, &j)) writer = pid;
  }
  if (!writer) return;
  if (WriterMayRun(dir + "/" + base + kJournalMarker + std::to_string(writer), writer))
    throw DataError(name + ": process " + std::to_string(writer) +
                    " is still renaming the outputs it belongs to; read it once that run has ended");
  throw DataError(name + ": a run that wrote it with other outputs was cut short, and its journal beside it "
                  "cannot be finished here; nothing was read");
}

void SetCommitStepHookForTesting(std::function<void()> hook) { StepHook() = std::move(hook); }

}  // namespace standin
