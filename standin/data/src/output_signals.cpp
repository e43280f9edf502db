// The signals that end a process (SIGTERM, Control-C's SIGINT, a supervisor's SIGHUP...): taken by
// one thread of a program that owns them, and held back while a set of outputs is renamed, so
// that a run they end leaves no temporary behind and no set half replaced.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <string>

#include "output_files_internal.h"

namespace standin {
namespace output_internal {
namespace {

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

// Ends the process by sig as its default action does, with nothing staged left behind and no
// reader of an unopened FIFO waiting for ever. Called with the owner's mutex held, so that no
// commit begins meanwhile.
[[noreturn]] void EndBySignal(int sig) {
  // The list stays locked until the process is gone: another thread still staging (the next
  // output of the run) waits in Stage instead of making a temporary that nobody would remove.
  StagedFiles().mutex.lock();
  UnlinkStagedLocked();
  // A FIFO among the outputs that the run never opened (the palette's and the installer's are
  // opened only at their end) gives its waiting reader its end, as every other way out does.
  EndUnopenedFifos();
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
struct sigaction* Saved() {
  static struct sigaction saved[kEndingCount];
  return saved;
}

bool* Replaced() {
  static bool replaced[kEndingCount];
  return replaced;
}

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

// A process that owns its ending signals has them blocked in every thread and taken by one
// thread, which only notes them during a commit. Otherwise a mask reaches only the thread that
// sets it, while the filter's workers and the toolkit's threads are already running: a handler,
// the process's whichever thread the kernel picks, notes the signal, and the commit delivers it
// once it is done. Ignored signals stay ignored.
EndingSignalsHeld::EndingSignalsHeld() {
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

EndingSignalsHeld::~EndingSignalsHeld() {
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

}  // namespace output_internal

using namespace output_internal;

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

}  // namespace standin
