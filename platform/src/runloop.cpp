// Per-thread run loops with mode-filtered timers, pumping GLib between timer passes.
#include "pl/runloop.h"

#include <glib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace pl {

struct Timer::Impl {
  double interval = kMinTimerInterval;
  bool repeats = false;
  Callback callback;
  std::atomic<bool> valid{true};
  double fireAt = 0;  // read and written only by the loop that runs the timer
};

Timer::Timer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::Create(double interval, bool repeats, Callback callback) {
  auto impl = std::make_unique<Impl>();
  // Zero, negative and NaN intervals all mean the shortest one.
  impl->interval = interval > kMinTimerInterval ? interval : kMinTimerInterval;
  impl->repeats = repeats;
  impl->callback = std::move(callback);
  impl->fireAt = CurrentClock().Now() + impl->interval;
  return std::shared_ptr<Timer>(new Timer(std::move(impl)));
}

// The callback is kept until the loop drops the timer: Invalidate may run inside it.
void Timer::Invalidate() { impl_->valid.store(false); }
bool Timer::IsValid() const { return impl_->valid.load(); }
double Timer::Interval() const { return impl_->interval; }
bool Timer::Repeats() const { return impl_->repeats; }

namespace {

constexpr int kModeCount = 3;

int ModeIndex(RunLoopMode mode) {
  switch (mode) {
    case RunLoopMode::Default: return 0;
    case RunLoopMode::EventTracking: return 1;
    case RunLoopMode::ModalPanel: return 2;
  }
  return 0;
}

bool IsMainThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

// The GLib context this thread's loop pumps: the thread-default one if the thread pushed one,
// the global default on the main thread, and none elsewhere (a worker must never dispatch the
// toolkit's sources).
GMainContext* ContextForThisThread() {
  if (GMainContext* c = g_main_context_get_thread_default()) return c;
  return IsMainThread() ? g_main_context_default() : nullptr;
}

gboolean StopWaiting(gpointer) { return G_SOURCE_REMOVE; }

}  // namespace

struct RunLoop::Impl {
  std::vector<std::shared_ptr<Timer>> timers[kModeCount];

  void Prune() {
    for (auto& list : timers) {
      list.erase(std::remove_if(list.begin(), list.end(),
                                [](const std::shared_ptr<Timer>& t) { return !t->IsValid(); }),
                 list.end());
    }
  }

  double NextDue(int mode) const {
    double next = std::numeric_limits<double>::infinity();
    for (const auto& t : timers[mode]) {
      if (t->IsValid()) next = std::min(next, t->impl_->fireAt);
    }
    return next;
  }

  int FireDue(int mode) {
    Prune();
    // A copy: callbacks may add or invalidate timers, or run a nested pass.
    const std::vector<std::shared_ptr<Timer>> list = timers[mode];
    const double now = CurrentClock().Now();
    int fired = 0;
    for (const auto& t : list) {
      Timer::Impl& ti = *t->impl_;
      if (!ti.valid.load() || ti.fireAt > now) continue;
      // Move the due time on before the callback, so a nested pass does not fire it again.
      if (ti.repeats) {
        double next = ti.fireAt + ti.interval;
        if (next <= now) {  // missed intervals are skipped, not made up
          next = ti.fireAt + (std::floor((now - ti.fireAt) / ti.interval) + 1) * ti.interval;
          if (next <= now) next = now + ti.interval;
        }
        ti.fireAt = next;
      } else {
        ti.valid.store(false);
      }
      if (ti.callback) ti.callback(*t);
      ++fired;
    }
    Prune();
    return fired;
  }
};

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {}
RunLoop::~RunLoop() = default;

RunLoop& RunLoop::Current() {
  thread_local RunLoop loop;
  return loop;
}

void RunLoop::AddTimer(const std::shared_ptr<Timer>& timer, RunLoopMode mode) {
  if (!timer || !timer->IsValid()) return;
  auto& list = impl_->timers[ModeIndex(mode)];
  if (std::find(list.begin(), list.end(), timer) == list.end()) list.push_back(timer);
}

void RunLoop::AddTimer(Timer* timer, RunLoopMode mode) {
  if (timer == nullptr) return;
  AddTimer(timer->shared_from_this(), mode);
}

int RunLoop::RunOnce(RunLoopMode runMode, double maxWait) {
  const int mode = ModeIndex(runMode);
  int fired = impl_->FireDue(mode);

  double wait = 0;
  if (maxWait > 0) {
    const double untilNext = impl_->NextDue(mode) - CurrentClock().Now();
    wait = std::max(0.0, std::min(maxWait, untilNext));
  }

  if (GMainContext* context = ContextForThisThread()) {
    if (wait > 0) {
      // Bound the blocking iteration: a timeout source wakes it when the wait is over.
      const double ms = std::ceil(wait * 1000.0);
      GSource* timeout = g_timeout_source_new(ms > G_MAXUINT ? G_MAXUINT : static_cast<guint>(ms));
      g_source_set_callback(timeout, StopWaiting, nullptr, nullptr);
      g_source_attach(timeout, context);
      g_main_context_iteration(context, TRUE);
      g_source_destroy(timeout);
      g_source_unref(timeout);
    } else {
      g_main_context_iteration(context, FALSE);
    }
  } else if (wait > 0) {
    CurrentClock().Sleep(wait);
  }

  if (wait > 0) fired += impl_->FireDue(mode);
  return fired;
}

std::vector<std::shared_ptr<Timer>> RunLoop::Timers(RunLoopMode mode) const {
  std::vector<std::shared_ptr<Timer>> out;
  for (const auto& t : impl_->timers[ModeIndex(mode)]) {
    if (t->IsValid()) out.push_back(t);
  }
  return out;
}

struct ModalSession {
  void* window = nullptr;
  RunLoop* loop = nullptr;
};

ModalSession* BeginModalSession(void* window) {
  auto* session = new ModalSession;
  session->window = window;
  session->loop = &RunLoop::Current();
  return session;
}

int RunModalSession(ModalSession* session) {
  if (session == nullptr || session->loop == nullptr) return -1;
  return session->loop->RunOnce(RunLoopMode::ModalPanel, 0);
}

void EndModalSession(ModalSession* session) { delete session; }

void* ModalSessionWindow(const ModalSession* session) {
  return session ? session->window : nullptr;
}

}  // namespace pl
