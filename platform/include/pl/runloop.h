// Run-loop timers and modal sessions.
//
// Each thread has one run loop. A timer is registered in one or more modes of a loop and fires
// only while the loop runs a pass in one of those modes:
//   - Default        the host's ordinary event handling;
//   - EventTracking  the host's own tracking loops (dragging, menus);
//   - ModalPanel     the host's own modal UI, and every pass of a modal session.
// Timers fire only inside RunOnce and RunModalSession, never from a signal or another thread,
// which keeps them deterministic. Due times are read from pl::CurrentClock(), so a test clock
// controls them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "pl/api.h"
#include "pl/clock.h"

namespace pl {

enum class RunLoopMode { Default, EventTracking, ModalPanel };

// The shortest interval a timer runs at; an interval of zero or less means this (0.1 ms).
constexpr double kMinTimerInterval = 0.0001;

class PL_API Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer&)>;

  // A timer first due `interval` seconds after now (on the current clock). A repeating timer is
  // then due every interval until invalidated; a one-shot timer invalidates itself when it fires.
  static std::shared_ptr<Timer> Create(double interval, bool repeats, Callback callback);

  // Stops the timer for good and removes it from every mode it was added to. Safe from inside
  // its own callback and from any thread.
  void Invalidate();
  bool IsValid() const;

  // The interval in force (never below kMinTimerInterval).
  double Interval() const;
  bool Repeats() const;

  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer();

 private:
  struct Impl;
  explicit Timer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  friend class RunLoop;
};

class PL_API RunLoop {
 public:
  // The calling thread's loop.
  static RunLoop& Current();

  // Registers `timer` in `mode`; the loop keeps it alive until it is invalidated. Adding a timer
  // twice to the same mode changes nothing. Invalid timers are ignored.
  void AddTimer(const std::shared_ptr<Timer>& timer, RunLoopMode mode);
  void AddTimer(Timer* timer, RunLoopMode mode);

  // One pass in `mode`:
  //   1. fires, in the order they were added, the valid timers of that mode that are due;
  //   2. runs one iteration of the thread's GLib main context (the default context on the main
  //      thread), blocking for at most `maxWait` seconds when `maxWait` > 0 and no timer of the
  //      mode is due earlier, else not blocking;
  //   3. after a wait, fires the timers of that mode that became due.
  // Returns the number of timer callbacks run.
  int RunOnce(RunLoopMode mode, double maxWait);

  // Valid timers registered in `mode`, in the order they were added.
  std::vector<std::shared_ptr<Timer>> Timers(RunLoopMode mode) const;

  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;
  ~RunLoop();

 private:
  RunLoop();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A modal session for one window of the caller's toolkit (opaque here). The calling thread's run
// loop serves it.
struct ModalSession;

// Starts a session; never null.
PL_API ModalSession* BeginModalSession(void* window);

// One modal pass: RunOnce(ModalPanel, 0) on the session's loop. Returns the number of timer
// callbacks run, or -1 for a null session.
PL_API int RunModalSession(ModalSession* session);

// Ends and frees the session (null is ignored).
PL_API void EndModalSession(ModalSession* session);

// The window a session was begun for.
PL_API void* ModalSessionWindow(const ModalSession* session);

}  // namespace pl
