// A set of staged outputs renamed over its targets whole: each target of several is exchanged with
// its temporary (or, where the file system cannot exchange files, its old file first gets a second
// name), so that a late failure puts back those replaced before it; and only the file the set put
// there is ever put back, only the one it saw there replaced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "output_files_internal.h"
#include "standin/error.h"

namespace standin {
namespace output_internal {
namespace {

// How a target is replaced, and so how it is put back.
enum class How {
  kExchange,  // with its temporary, whose name then holds the old file
  kMake,      // it does not exist: made, never over anything
  kLink,      // its old file first gets a second name (a file system that cannot exchange files)
  kRename,    // renamed over: one output alone, or a file system that can do neither
};

struct Move {
  std::string name;  // as the output was given, for messages
  std::string path;  // its target as this process reaches it
  Rename r;          // as its journal says
  Beside b;          // its names in its folder, which its set holds open
  How how = How::kRename;
  bool done = false;  // its target replaced: put back on a late failure
};

std::string CannotWrite(const std::string& name, const std::string& why) { return "cannot write " + name + ": " + why; }

// The line for a target that holds something else than the file the commit saw there.
std::string Displaced(const std::string& name, const struct stat* st) {
  if (st && S_ISDIR(st->st_mode)) return CannotWrite(name, std::strerror(EISDIR));
  return CannotWrite(name, "another file was put in its place while it was being replaced, and is left as it is");
}

void DescribeOld(const struct stat& st, unsigned long long born, Rename* r) {
  r->oldExists = true;
  r->old = FileId{st.st_dev, st.st_ino, born};
  r->oldSize = st.st_size;
  r->oldMtimeSec = st.st_mtim.tv_sec;
  r->oldMtimeNsec = st.st_mtim.tv_nsec;
  r->oldCtimeSec = st.st_ctim.tv_sec;
  r->oldCtimeNsec = st.st_ctim.tv_nsec;
}

// A name in the folder dir beside base, as its temporaries are named, that nothing has yet.
std::string FreshName(int dir, const std::string& base) {
  std::string name = SideBase(dir, base) + kTempMarker + std::to_string(::getpid()) + "-XXXXXX";
  struct stat st;
  for (int attempt = 0; attempt < 100; ++attempt) {
    EndWithLetters(&name);
    if (!StatAt(dir, name, &st) && errno == ENOENT) break;
  }
  return name;
}

// Why m's target could not be replaced (err): said as the check before the work says it where it is
// another user's file in a sticky folder (one put there since).
std::string Refused(const Move& m, int err) {
  struct stat folder, st;
  if ((err == EPERM || err == EACCES) && ::fstat(m.b.dir, &folder) == 0 && StatAt(m.b.dir, m.b.target, &st) &&
      OnlyItsOwnerMayReplace(folder, st))
    return CannotWrite(m.name, kOnlyItsOwner);
  return CannotWrite(m.name, std::strerror(err));
}

// Replaces m's target: "" when done, else the line that says why not.
std::string Replace(Move& m) {
  const Rename& r = m.r;
  const Beside& b = m.b;
  struct stat st;
  switch (m.how) {
    case How::kExchange: {
      if (!ExchangeAt(b.dir, b.temp, b.target)) return Refused(m, errno);
      // What came out must be the file the commit saw there: anything else goes back at once.
      const bool seen = StatAt(b.dir, b.temp, &st);
      if (seen && IsOldTakenOut(st, r)) {
        m.done = true;
        return "";
      }
      const std::string why = Displaced(m.name, seen ? &st : nullptr);
      m.done = !ExchangeAt(b.dir, b.temp, b.target);
      return why;
    }
    case How::kMake:
      if (RenameNoReplace(b.dir, b.temp, b.target)) {
        m.done = true;
        return "";
      }
      if (errno != EEXIST) return CannotWrite(m.name, std::strerror(errno));
      return Displaced(m.name, StatAt(b.dir, b.target, &st) ? &st : nullptr);
    case How::kLink: {
      const bool seen = StatAt(b.dir, b.target, &st);
      if (!seen || !IsUnchangedOld(st, r, false)) return Displaced(m.name, seen ? &st : nullptr);
      if (::linkat(b.dir, b.target.c_str(), b.dir, b.kept.c_str(), 0) != 0) return CannotWrite(m.name, std::strerror(errno));
      if (!StatAt(b.dir, b.kept, &st) || !Holds(st, r.old)) {
        ::unlinkat(b.dir, b.kept.c_str(), 0);  // a second name of a file that came meanwhile
        return Displaced(m.name, nullptr);
      }
      break;
    }
    case How::kRename:
      break;
  }
  if (::renameat(b.dir, b.temp.c_str(), b.dir, b.target.c_str()) != 0) return Refused(m, errno);
  m.done = true;
  return "";
}

enum class Put { kBack, kLeft, kFailed };

// Puts back what Replace did, where the target still holds the set's new file: back, left (another
// file stands there since, kept as it is) or failed.
Put PutBack(const Move& m) {
  const Rename& r = m.r;
  const Beside& b = m.b;
  struct stat st;
  if (!StatAt(b.dir, b.target, &st) || !Holds(st, r.made)) return Put::kLeft;
  switch (m.how) {
    case How::kExchange:
      if (!ExchangeAt(b.dir, b.temp, b.target)) return Put::kFailed;
      if (StatAt(b.dir, b.temp, &st) && Holds(st, r.made)) return Put::kBack;
      // Another file came in the meantime: it goes back where it was put.
      ExchangeAt(b.dir, b.temp, b.target);
      return Put::kLeft;
    case How::kMake:
      if (!RenameNoReplace(b.dir, b.target, b.temp)) return Put::kFailed;
      if (StatAt(b.dir, b.temp, &st) && Holds(st, r.made)) return Put::kBack;
      RenameNoReplace(b.dir, b.temp, b.target);
      return Put::kLeft;
    case How::kLink:
      if (!StatAt(b.dir, b.kept, &st) || !Holds(st, r.old)) return Put::kFailed;
      return ::renameat(b.dir, b.kept.c_str(), b.dir, b.target.c_str()) == 0 ? Put::kBack : Put::kFailed;
    case How::kRename:
      break;
  }
  return Put::kFailed;  // the old file went with the rename
}

}  // namespace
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
      RemoveTemporaryOf(f);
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

std::string OutputSet::RenameStaged() {
  const long pid = ::getpid();
  std::vector<Move> moves;
  std::vector<std::pair<int, std::string>> targets;
  for (File& f : m_files) {
    if (f.temp.empty()) continue;
    Move m;
    m.name = f.name;
    // Every step is taken in the target's folder, held open since it was staged: a folder of any
    // depth, whatever the working folder is now. Each journal names the files from its own folder.
    m.path = f.target;
    m.r.temp = BaseOf(f.temp);
    m.r.target = BaseOf(f.target);
    m.r.oldKnown = true;
    m.b = Beside{f.dir, m.r.temp, m.r.target, ""};
    struct stat st;
    unsigned long long born = 0;
    if (StatAt(f.fd, "", &st, &born)) m.r.made = FileId{st.st_dev, st.st_ino, born};
    if (StatAt(f.dir, "", &st, &born)) m.r.folder = FileId{st.st_dev, st.st_ino, born};
    m.r.whole = WholePathOf(f.dir);
    targets.emplace_back(m.b.dir, m.b.target);
    moves.push_back(std::move(m));
  }
  std::string failed;
  // One commit at a time over these outputs: another command's commit over any of them ends
  // before anything of this one looks at them (and what a killed one left is finished first).
  TargetLocks locks;
  size_t late = 0;
  std::string why;
  if (!locks.Take(targets, &late, &why))
    failed = CannotWrite(moves[late].name, why.empty() ? "another command is still replacing it" : why);
  for (const Move& m : moves) {
    if (!failed.empty()) break;
    try {
      RecoverAt(m.b.dir, m.b.target, m.path);
    } catch (const DataError& e) {
      failed = e.what();
    }
    // A writer that takes no such locks (an older one) is waited for as before.
    const long other = failed.empty() ? AwaitLiveWriter(m.b.dir, m.b.target, pid) : 0;
    if (other) failed = CannotWrite(m.name, "process " + std::to_string(other) + " is still renaming the outputs it belongs to");
  }
  const bool several = moves.size() > 1;  // a single rename is whole by itself
  for (Move& m : moves) {
    if (!several || !failed.empty()) break;
    ProbeFolder(m.b.dir, m.b.target);
    // What each target holds now is what the set replaces, and all it may put back or replace.
    struct stat st;
    unsigned long long born = 0;
    if (!StatAt(m.b.dir, m.b.target, &st, &born)) {
      if (errno != ENOENT) failed = CannotWrite(m.name, std::strerror(errno));
      m.how = How::kMake;
    } else if (!S_ISREG(st.st_mode)) {
      failed = Displaced(m.name, &st);
    } else if (struct stat folder; ::fstat(m.b.dir, &folder) == 0 && OnlyItsOwnerMayReplace(folder, st)) {
      failed = CannotWrite(m.name, kOnlyItsOwner);  // put there since the check before the work
    } else {
      DescribeOld(st, born, &m.r);
      const ReplaceWays ways = WaysOn(st.st_dev);
      m.how = ways.exchange ? How::kExchange : ways.link ? How::kLink : How::kRename;
      if (m.how == How::kLink) {
        m.b.kept = FreshName(m.b.dir, m.b.target);
        m.r.kept = m.b.kept;
      }
    }
  }
  Journal journal;
  journal.pid = pid;
  for (const Move& m : moves) journal.renames.push_back(m.r);
  std::vector<std::string> journals;  // beside each move, in turn
  std::vector<int> journalFds;        // open and locked while the journals stand
  // How each journal's folder reaches the others'.
  std::vector<std::vector<std::string>> named(moves.size());
  for (size_t i = 0; i < moves.size() && several && failed.empty(); ++i)
    for (const Move& to : moves) named[i].push_back(WayBetween(moves[i].b.dir, to.b.dir));
  for (size_t i = 0; i < moves.size(); ++i) {
    const Move& m = moves[i];
    if (!several || !failed.empty()) break;
    Step();
    const std::string name = JournalName(m.b.dir, m.b.target, pid);
    const int fd = WriteSmallFile(m.b.dir, name, m.b.target, JournalText(journal, named[i]));
    if (fd < 0) {
      failed = CannotWrite(m.name, std::strerror(errno));
      break;
    }
    journals.push_back(name);
    journalFds.push_back(fd);
  }
  bool anyDone = false;
  if (failed.empty()) {
    for (const Move& m : moves) ::fsync(m.b.dir);
    for (Move& m : moves) {
      Step();
      failed = Replace(m);
      anyDone = anyDone || m.done;
      if (!failed.empty()) break;
    }
  }
  bool whole = true;  // the targets hold the old set or the new one (or files others put there)
  std::string left;
  if (!failed.empty() && anyDone) {
    // From here a kill leaves the set to be put back by the next command, not finished. Every
    // journal says so, so that one whose folder cannot be written now does not leave the set to
    // be finished forward over the targets already put back.
    Step();
    journal.back = true;
    for (size_t i = 0; i < journals.size(); ++i) {
      const int fd = WriteSmallFile(moves[i].b.dir, journals[i], moves[i].b.target, JournalText(journal, named[i]));
      if (fd >= 0) {
        ::close(journalFds[i]);
        journalFds[i] = fd;
      }
    }
    for (auto m = moves.rbegin(); m != moves.rend(); ++m) {
      if (!m->done) continue;
      Step();
      const Put put = PutBack(*m);
      if (put == Put::kLeft) left += (left.empty() ? "" : ", ") + m->name;
      whole = whole && put != Put::kFailed;
    }
  }
  if (whole) {
    for (const Move& m : moves) ::fsync(m.b.dir);
    // What is left beside the targets: the old files once the new set stands, the new ones where
    // the old set does.
    for (const Move& m : moves) RemoveLeftOf(m.r, m.b);
  } else {
    // Left to the journals (with every temporary): the next run over these outputs finishes the set.
    journals.clear();
  }
  for (File& f : m_files) f.temp.clear();
  for (size_t i = 0; i < journals.size(); ++i) {
    Step();
    ::unlinkat(moves[i].b.dir, journals[i].c_str(), 0);
  }
  for (int fd : journalFds) ::close(fd);
  for (File& f : m_files) {
    if (!f.direct && f.fd >= 0) {
      ::close(f.fd);
      f.fd = -1;
    }
  }
  if (!left.empty()) failed += "; " + left + " is left as another program put it there meanwhile, not put back";
  return failed;
}

}  // namespace standin
