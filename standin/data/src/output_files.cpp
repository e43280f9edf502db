#include "standin/output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// Removes "<base><marker><pid>-XXXXXX" files in dir whose writer no longer runs.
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
    const std::string path = dir + "/" + name;
    if (!WriterMayRun(path, pid)) ::unlink(path.c_str());
  }
  ::closedir(d);
}


bool SyncFolder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return (::close(fd) == 0) && ok;
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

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

// ResolveOutput without throwing: false, with the message, when path leads nowhere it can be written.
bool Resolve(const std::string& path, OutputPlace* place, std::string* error) {
  *place = OutputPlace{};
  std::string at = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat st;
    // A name that is not there is made (through the links that lead to it); one that cannot be
    // looked at is left to the staging, which says why.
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

const char kJournalMarker[] = ".tavhost-journal-";
const char kJournalHeader[] = "tavhost output journal 1";
constexpr size_t kMaxJournalBytes = 1 << 20;

std::function<void()>& StepHook() {
  static std::function<void()> hook;
  return hook;
}

void Step() {
  if (StepHook()) StepHook()();
}

std::string JournalPath(const std::string& target, long pid) {
  return target + kJournalMarker + std::to_string(pid);
}

// A journal: its header, then the writer's pid and each temporary and target, every field ended
// by a NUL (no path holds one).
struct Journal {
  long pid = 0;
  std::vector<std::pair<std::string, std::string>> renames;  // temporary, target
};

std::string JournalText(const Journal& j) {
  std::string text = std::string(kJournalHeader) + '\0' + std::to_string(j.pid) + '\0';
  for (const auto& [temp, target] : j.renames) text += temp + '\0' + target + '\0';
  return text;
}

// Whether temp is a temporary the process pid made for target (so a planted journal cannot
// rename any other file).
bool IsTemporaryOf(const std::string& temp, const std::string& target, long pid) {
  const std::string prefix = target + kTempMarker + std::to_string(pid) + "-";
  if (temp.size() != prefix.size() + 6 || temp.compare(0, prefix.size(), prefix) != 0) return false;
  return temp.find('/', prefix.size()) == std::string::npos;
}

// Whether two paths name the same entry of the same folder, however each was spelt (relative to
// another working folder, through "." or a link to the folder).
bool NamesSameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::string dirA, baseA, dirB, baseB;
  SplitPath(a, &dirA, &baseA);
  SplitPath(b, &dirB, &baseB);
  struct stat sa, sb;
  return baseA == baseB && ::stat(dirA.c_str(), &sa) == 0 && ::stat(dirB.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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
  if (fields.size() < 4 || fields.size() % 2 != 0 || fields[0] != kJournalHeader ||
      fields[1] != std::to_string(pid))
    return false;
  out->pid = pid;
  out->renames.clear();
  bool holdsTarget = false;
  for (size_t i = 2; i < fields.size(); i += 2) {
    if (!IsTemporaryOf(fields[i], fields[i + 1], pid)) return false;
    holdsTarget = holdsTarget || NamesSameFile(fields[i + 1], target);
    out->renames.emplace_back(fields[i], fields[i + 1]);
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
  for (const auto& r : j.renames) {
    struct stat st;
    whole = whole && ::lstat(JournalPath(r.second, pid).c_str(), &st) == 0;
  }
  if (whole) {
    for (const auto& [temp, to] : j.renames) {
      struct stat st;
      if (::lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::rename(temp.c_str(), to.c_str());
    }
    for (const auto& r : j.renames) {
      std::string dir, base;
      SplitPath(r.second, &dir, &base);
      SyncFolder(dir);
    }
  }
  for (const auto& r : j.renames) ::unlink(JournalPath(r.second, pid).c_str());
}

// The writers of the journals beside dir/base, by the pid their names end in.
std::vector<long> JournalWriters(const std::string& dir, const std::string& base) {
  std::vector<long> pids;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return pids;
  const std::string prefix = base + kJournalMarker;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const char* digits = name.c_str() + prefix.size();
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    if (end != digits && *end == '\0' && pid > 0) pids.push_back(pid);
  }
  ::closedir(d);
  return pids;
}

// Rolls forward the journals beside target whose writer no longer runs.
void RollForwardJournals(const std::string& dir, const std::string& base, const std::string& target) {
  for (long pid : JournalWriters(dir, base))
    if (!WriterMayRun(dir + "/" + base + kJournalMarker + std::to_string(pid), pid)) RollForward(target, pid);
}

void Recover(const std::string& target) {
  std::string dir, base;
  SplitPath(target, &dir, &base);
  if (base.empty()) return;
  RollForwardJournals(dir, base, target);
  RemoveStaleTemporaries(dir, base);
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

// The temporaries staged and not yet renamed or removed, for RemoveStagedTemporaries.
struct Staged {
  std::mutex mutex;
  std::set<std::string> paths;
};

Staged& StagedFiles() {
  static Staged* staged = new Staged;  // never destroyed: an exit may still need it
  return *staged;
}

void Untrack(const std::string& temp) {
  std::lock_guard<std::mutex> lock(StagedFiles().mutex);
  StagedFiles().paths.erase(temp);
}

// The signals that end a process by default and that people and supervisors send.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT,  SIGHUP,  SIGQUIT,   SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
constexpr size_t kEndingCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// The commits running now (they nest: several threads may commit at once) and the first ending
// signal that came meanwhile, for a process that owns its ending signals (OwnEndingSignals).
struct SignalOwner {
  std::mutex mutex;
  bool owned = false;
  sigset_t signals;  // the ending signals it owns (those at their default action when it started)
  sigset_t before;   // the mask before it blocked them
  int fd = -1;       // a signalfd for them
  int depth = 0;
  int noted = 0;
};

SignalOwner& Owner() {
  static SignalOwner* owner = new SignalOwner;  // never destroyed: a commit may run during exit
  return *owner;
}

// With the list's mutex held.
void UnlinkStagedLocked() {
  for (const std::string& temp : StagedFiles().paths) ::unlink(temp.c_str());
  StagedFiles().paths.clear();
}

void UnlinkStaged() {
  std::lock_guard<std::mutex> lock(StagedFiles().mutex);
  UnlinkStagedLocked();
}

// Ends the process by sig as its default action does, with nothing staged left behind. Called
// with the owner's mutex held, so that no commit begins meanwhile.
[[noreturn]] void EndBySignal(int sig) {
  // The list stays locked until the process is gone: another thread still staging (the next
  // output of the run) waits in Stage instead of making a temporary that nobody would remove.
  StagedFiles().mutex.lock();
  UnlinkStagedLocked();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);  // pending for this thread, which blocks it until the next line
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::_exit(128 + sig);  // a signal whose default action does not end a process (none of these)
}

// The thread that takes the owned signals. It reads one only with the owner's mutex held, so a
// commit that ends sees either the signal still pending or noted, never one in between.
void* TakeEndingSignals(void*) {
  SignalOwner& o = Owner();
  for (;;) {
    struct pollfd p {o.fd, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0) continue;
    std::lock_guard<std::mutex> lock(o.mutex);
    struct signalfd_siginfo info;
    if (::read(o.fd, &info, sizeof info) != ssize_t(sizeof info)) continue;
    const int sig = int(info.ssi_signo);
    if (o.depth == 0) EndBySignal(sig);
    if (o.noted == 0) o.noted = sig;
  }
  return nullptr;
}

// For a process that does not own its ending signals: the first ending signal that came while a
// commit held them (0: none), and whether a commit holds them now.
std::atomic<int> g_heldSignal{0};
std::atomic<bool> g_holding{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler may only touch lock-free state");

extern "C" void HoldEndingSignal(int sig) {
  int none = 0;
  g_heldSignal.compare_exchange_strong(none, sig);
  // The hold ended while this handler was on its way (its disposition is back): the signal is
  // delivered again from here, once the handler returns.
  if (!g_holding.load() && g_heldSignal.exchange(0) != 0) ::raise(sig);
}

// Holds the ending signals back while a set is renamed, so that the run still ends by one that
// comes meanwhile, but only once the set is whole. Commits of several threads nest: the last one
// to end delivers the signal.
//
// A process that owns its ending signals has them blocked in every thread and taken by one
// thread, which only notes them during a commit. Otherwise a mask reaches only the thread that
// sets it, while the filter's workers and the toolkit's threads are already running: a handler,
// the process's whichever thread the kernel picks, notes the signal, and the commit delivers it
// once it is done. Ignored signals stay ignored.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : kEndingSignals) sigaddset(&ending, s);
    // The calling thread keeps its mask as well, so that a signal sent to it (a write past the
    // file size limit) waits for the end of the commit too.
    pthread_sigmask(SIG_BLOCK, &ending, &m_mask);
    std::lock_guard<std::mutex> lock(Owner().mutex);
    if (Owner().depth++ > 0 || Owner().owned) return;
    g_holding.store(true);
    struct sigaction hold {};
    hold.sa_handler = HoldEndingSignal;
    sigfillset(&hold.sa_mask);
    hold.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kEndingCount; ++i) {
      struct sigaction& was = Saved()[i];
      Replaced()[i] = ::sigaction(kEndingSignals[i], nullptr, &was) == 0 && was.sa_handler != SIG_IGN &&
                      ::sigaction(kEndingSignals[i], &hold, nullptr) == 0;
    }
  }

  ~EndingSignalsHeld() {
    int sig = 0;
    {
      SignalOwner& o = Owner();
      std::lock_guard<std::mutex> lock(o.mutex);
      if (--o.depth == 0) {
        if (o.owned) {
          // One still pending (its thread has not read it yet) is this commit's to deliver.
          struct timespec now {0, 0};
          sig = o.noted;
          o.noted = 0;
          const int pending = ::sigtimedwait(&o.signals, nullptr, &now);
          if (sig == 0) sig = pending > 0 ? pending : 0;
          if (sig) EndBySignal(sig);
        } else {
          for (size_t i = 0; i < kEndingCount; ++i)
            if (Replaced()[i]) ::sigaction(kEndingSignals[i], &Saved()[i], nullptr);
          g_holding.store(false);
          sig = g_heldSignal.exchange(0);
        }
      }
    }
    pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
    // What came meanwhile now has its usual effect: it ends the run, or reaches its own handler.
    if (sig) ::raise(sig);
  }

 private:
  static struct sigaction* Saved() {
    static struct sigaction saved[kEndingCount];
    return saved;
  }
  static bool* Replaced() {
    static bool replaced[kEndingCount];
    return replaced;
  }
  sigset_t m_mask;
};

}  // namespace

void RemoveStagedTemporaries() { UnlinkStaged(); }

namespace {

// A forked child has no signal thread: it gets the mask the process had before it owned its
// ending signals, so that they reach it (and whatever it runs: the toolkit's and the plug-in's
// children, a browser for a help page) as usual, and its commits hold them by the handler.
extern "C" void DisownEndingSignalsInChild() {
  SignalOwner& o = Owner();
  // Another thread of the parent may have held them when it forked; none runs here.
  new (&o.mutex) std::mutex;
  new (&StagedFiles().mutex) std::mutex;
  o.owned = false;
  o.depth = 0;
  o.noted = 0;
  if (o.fd >= 0) ::close(o.fd);
  o.fd = -1;
  ::sigprocmask(SIG_SETMASK, &o.before, nullptr);
}

}  // namespace

bool OwnEndingSignals() {
  SignalOwner& o = Owner();
  std::lock_guard<std::mutex> lock(o.mutex);
  if (o.owned) return true;
  sigemptyset(&o.signals);
  // Only those that would end it: an ignored signal stays ignored, and one the process handles
  // itself (SIGPIPE, for a writer that takes a reader's end as EPIPE) stays its own.
  for (int s : kEndingSignals) {
    struct sigaction was;
    if (::sigaction(s, nullptr, &was) == 0 && was.sa_handler == SIG_DFL)
      sigaddset(&o.signals, s);
  }
  pthread_sigmask(SIG_BLOCK, &o.signals, &o.before);
  o.fd = ::signalfd(-1, &o.signals, SFD_NONBLOCK | SFD_CLOEXEC);
  pthread_t thread;
  pthread_attr_t attr;
  bool started = o.fd >= 0 && pthread_attr_init(&attr) == 0;
  if (started) {
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    started = pthread_create(&thread, &attr, TakeEndingSignals, nullptr) == 0;
    pthread_attr_destroy(&attr);
  }
  if (!started) {
    if (o.fd >= 0) ::close(o.fd);
    o.fd = -1;
    pthread_sigmask(SIG_SETMASK, &o.before, nullptr);
    return false;
  }
  static bool registered = false;
  if (!registered) registered = pthread_atfork(nullptr, nullptr, DisownEndingSignalsInChild) == 0;
  o.owned = true;
  return true;
}


namespace {

// Makes the file "<name without its last 6 characters>XXXXXX" anew, as mkostemp does, but with
// these permissions less the umask (mkostemp's are 0600 whatever the umask).
int MakeTemporary(std::vector<char>* name, mode_t mode) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<uint64_t> counter{0};
  const size_t at = name->size() - 7;  // the last 6 before the NUL
  uint64_t x = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (uint64_t(::getpid()) << 32) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != ssize_t(sizeof bits)) {
      x ^= x << 13;  // a clash is only tried again: O_EXCL keeps it from taking another's file
      x ^= x >> 7;
      x ^= x << 17;
      bits = x;
    }
    for (size_t i = 0; i < 6; ++i, bits /= 62) (*name)[at + i] = kLetters[bits % 62];
    const int fd = ::open(name->data(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The file replacing old gets old's owner and group where this process may give them (root may;
// a user may give a group of their own), then old's permission bits, as a shell's redirection
// keeps them by writing into the file itself. Where the owner could not be kept, the set-user and
// set-group bits go (as a write by another user clears them); where the group could not, the
// set-group bit.
void KeepOwnerAndMode(int fd, const struct stat& old) {
  struct stat now;
  if (::fstat(fd, &now) != 0) return;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0 &&
      now.st_gid != old.st_gid)
    ::fchown(fd, uid_t(-1), old.st_gid);
  if (::fstat(fd, &now) != 0) return;
  mode_t mode = old.st_mode & 07777;
  if (now.st_uid != old.st_uid) mode &= ~mode_t(S_ISUID | S_ISGID);
  if (now.st_gid != old.st_gid) mode &= ~mode_t(S_ISGID);
  ::fchmod(fd, mode);
}

// The FIFOs this process has opened as outputs (device, inode), each with the count of openings
// at its last: UnopenedFifosEnded leaves those opened since it was made (an inode of a FIFO
// removed before may be another's now).
struct OpenedFifos {
  std::mutex mutex;
  uint64_t count = 0;
  std::map<std::pair<dev_t, ino_t>, uint64_t> last;
};

OpenedFifos& Opened() {
  static OpenedFifos* opened = new OpenedFifos;  // never destroyed: an exit may still end one
  return *opened;
}

void NoteOpenedFifo(const struct stat& st) {
  std::lock_guard<std::mutex> lock(Opened().mutex);
  Opened().last[{st.st_dev, st.st_ino}] = ++Opened().count;
}

// Whether it was opened after the count was since.
bool OpenedSince(const struct stat& st, uint64_t since) {
  std::lock_guard<std::mutex> lock(Opened().mutex);
  const auto it = Opened().last.find({st.st_dev, st.st_ino});
  return it != Opened().last.end() && it->second > since;
}

// How long a FIFO that a failed run never wrote waits for its reader before it is given up.
constexpr auto kFifoReaderWait = std::chrono::seconds(2);

}  // namespace

// What an output's name leads to, and what Stage must refuse of it before it makes or opens
// anything: false with the message.
bool OutputSet::Plan(const std::string& name, const std::vector<Planned>& earlier, Planned* out, std::string* error) {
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
    // A FIFO or a device is one output however it is named (a link, /dev/fd/N); a staged file is
    // one entry of one folder.
    const bool same = place.direct ? e.place.direct && out->exists && e.exists && e.st.st_dev == out->st.st_dev &&
                                         e.st.st_ino == out->st.st_ino
                                   : !e.place.direct && NamesSameFile(e.place.file, place.file);
    if (same) {
      *error = name + " and " + e.name + " lead to one file, named for two outputs";
      return false;
    }
  }
  if (place.direct) return true;
  std::string dir, base;
  SplitPath(place.file, &dir, &base);
  if (base.empty()) {
    *error = "cannot write " + name + ": no file name";
    return false;
  }
  // As a shell's redirection would find it, for the real user: a file they may not write is
  // refused (the rename over it needs only its folder). A folder that takes no file is found when
  // the temporary is made.
  if (out->exists && S_ISREG(out->st.st_mode) && ::faccessat(AT_FDCWD, place.file.c_str(), W_OK, 0) != 0) {
    *error = "cannot write " + name + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void CheckOutputs(const std::vector<std::string>& names) {
  std::vector<OutputSet::Planned> planned;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    OutputSet::Planned p;
    std::string error;
    if (!OutputSet::Plan(name, planned, &p, &error)) throw DataError(error);
    planned.push_back(std::move(p));
  }
}

UnopenedFifosEnded::UnopenedFifosEnded(std::vector<std::string> names) : m_names(std::move(names)) {
  std::lock_guard<std::mutex> lock(Opened().mutex);
  m_since = Opened().count;
}

void UnopenedFifosEnded::End() {
  std::vector<std::string> names;
  names.swap(m_names);  // once
  for (const std::string& name : names) {
    OutputPlace place;
    std::string error;
    struct stat st;
    if (name.empty() || !Resolve(name, &place, &error) || !place.direct || place.fd >= 0 ||
        ::stat(place.file.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode) || OpenedSince(st, m_since))
      continue;
    // Without waiting when its reader is there (one blocked in its open counts); else a while, for
    // a reader that is starting. The open and the close give the reader its end of file.
    const auto until = std::chrono::steady_clock::now() + kFifoReaderWait;
    for (;;) {
      const int fd = ::open(place.file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd >= 0) {
        ::close(fd);
        NoteOpenedFifo(st);  // one name of it is enough
        break;
      }
      if ((errno != ENXIO && errno != EINTR) || std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

OutputSet::~OutputSet() {
  for (File& f : m_files) {
    if (!f.temp.empty()) {
      ::unlink(f.temp.c_str());
      Untrack(f.temp);
    }
    if (f.fd >= 0) ::close(f.fd);
  }
}

OutputPlace ResolveOutput(const std::string& path) {
  OutputPlace place;
  std::string error;
  if (!Resolve(path, &place, &error)) throw DataError(error);
  return place;
}

size_t OutputSet::Stage(const std::string& name) {
  Planned plan;
  std::string error;
  if (!Plan(name, m_plans, &plan, &error)) throw DataError(error);
  const OutputPlace& place = plan.place;
  m_files.reserve(m_files.size() + 1);
  m_plans.reserve(m_plans.size() + 1);
  if (place.direct) {
    // Written into where it stands: opened now, so that one that cannot be is found before any
    // work (a FIFO waits here for its reader).
    const int fd = place.fd >= 0 ? ::fcntl(place.fd, F_DUPFD_CLOEXEC, 3)
                                 : ::open(place.file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw DataError("cannot write " + name + ": " + std::strerror(errno));
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (known && S_ISFIFO(st.st_mode)) NoteOpenedFifo(st);
    // A regular file reached through another process's descriptor link: added to, never cut.
    if (place.fd < 0 && known && S_ISREG(st.st_mode)) ::lseek(fd, 0, SEEK_END);
    m_files.push_back(File{name, place.file, "", false, fd, true});
    m_plans.push_back(std::move(plan));
    return m_files.size() - 1;
  }
  const std::string& target = place.file;
  Recover(target);
  // A file replaced keeps what it was: looked at again after the recovery, which may have
  // replaced it.
  struct stat old;
  const bool replaces = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  std::string pattern = target + kTempMarker + std::to_string(::getpid()) + "-XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  int fd;
  {
    // Made and listed at once, so that an ending signal never finds it made and not listed. It is
    // made here only: every later write goes through this descriptor, so that once the signal has
    // removed it, nothing can make it again.
    std::lock_guard<std::mutex> lock(StagedFiles().mutex);
    // A new file gets what a shell's redirection gives one (0666 less the umask); one that
    // replaces a file is private until it has that file's owner and mode.
    fd = MakeTemporary(&temp, replaces ? 0600 : 0666);
    if (fd < 0) throw DataError("cannot write " + name + ": " + std::strerror(errno));
    StagedFiles().paths.insert(temp.data());
  }
  // Held open, locked, until it is renamed or removed: the next run over the target leaves it
  // while this one runs.
  LockAsWriter(fd);
  if (replaces) KeepOwnerAndMode(fd, old);
  m_files.push_back(File{name, target, temp.data(), false, fd, false});
  m_plans.push_back(std::move(plan));
  return m_files.size() - 1;
}

int OutputSet::WritingDescriptor(size_t index) {
  File& f = m_files[index];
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
  const int fd = WritingDescriptor(index);
  const std::string& name = m_files[index].name;
  size_t done = 0;
  int err = 0;
  {
    PipeSignalHeld held;
    while (done < bytes.size()) {
      const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        err = w < 0 ? errno : EIO;
        if (err == EPIPE) held.ReaderGone();
        break;
      }
      done += size_t(w);
    }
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

void OutputSet::Commit() {
  for (File& f : m_files) {
    if (f.direct) {
      // Written into already (or never: it keeps what it had).
      if (f.fd >= 0) ::close(f.fd);
      f.fd = -1;
    } else if (!f.written) {
      if (f.temp.empty()) continue;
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

std::string OutputSet::RenameStaged() {
  std::string failed;
  Journal journal;
  journal.pid = ::getpid();
  std::vector<std::string> dirs;
  for (File& f : m_files) {
    if (f.temp.empty()) continue;
    f.target = Absolute(f.target);
    f.temp = Absolute(f.temp);
    journal.renames.emplace_back(f.temp, f.target);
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
  if (failed.empty()) {
    for (const std::string& dir : dirs) SyncFolder(dir);
    for (File& f : m_files) {
      if (f.temp.empty()) continue;
      Step();
      if (std::rename(f.temp.c_str(), f.target.c_str()) != 0) {
        // Left to the journals (with every temporary): the next run over these outputs
        // finishes the set.
        failed = "cannot write " + f.name + ": " + std::strerror(errno);
        if (several) {
          journals.clear();
          for (File& g : m_files) g.temp.clear();
        }
        break;
      }
      f.temp.clear();
    }
  }
  if (failed.empty()) {
    for (const std::string& dir : dirs) SyncFolder(dir);
  }
  for (const std::string& path : journals) {
    Step();
    ::unlink(path.c_str());
  }
  for (int fd : journalFds) ::close(fd);
  for (File& f : m_files) {
    if (f.temp.empty() && f.fd >= 0) {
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

void SetCommitStepHookForTesting(std::function<void()> hook) { StepHook() = std::move(hook); }

}  // namespace standin
