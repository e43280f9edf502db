/*
 * Drives pl::RunLoop one pass at a time on a clock moved by hand, so timers are tested without
 * real waiting. A typical test makes a counting timer, adds it to the current thread's loop under
 * one or more modes, advances the clock and runs a pass, which returns how many timers fired. A
 * timer comes due only once the clock has moved by its interval. The loop outlives a single test,
 * so timers have to be invalidated before the next one starts.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "pl/runloop.h"

namespace {

using pl::RunLoop;
using pl::RunLoopMode;
using pl::Timer;

struct FakeClock : pl::Clock {
  double now = 1000;
  double Now() override { return now; }
  void Sleep(double seconds) override {
    // Ignores zero and negative waits, so this clock never runs backwards.
    if (seconds > 0) now += seconds;
  }
};

// Every test runs on a clock it moves by hand; timers it made are invalidated afterwards so the
// thread's loop is clean for the next test.
class RunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { pl::SetClock(&clock_); }
  void TearDown() override {
    for (auto& t : made_) t->Invalidate();
    RunLoop::Current().RunOnce(RunLoopMode::Default, 0);  // drops them
    // clock_ is a member of the fixture, so it must be uninstalled before the fixture is
    // destroyed.
    pl::SetClock(nullptr);
  }
  // The callback holds the raw count pointer, so the counter must live until the last pass in
  // which the timer can fire.
  std::shared_ptr<Timer> Make(double interval, bool repeats, int* count) {
    auto t = Timer::Create(interval, repeats, [count](Timer&) { ++*count; });
    made_.push_back(t);
    return t;
  }
  int Pass(RunLoopMode mode) { return RunLoop::Current().RunOnce(mode, 0); }

  FakeClock clock_;
  std::vector<std::shared_ptr<Timer>> made_;
};

// A timer fires only in passes of the modes it was added to.
TEST_F(RunLoopTest, TimersFireOnlyInTheirModes) {
  struct Case {
    std::vector<RunLoopMode> added;
    int firesIn[3];  // Default, EventTracking, ModalPanel
  };
  const Case cases[] = {
      {{RunLoopMode::EventTracking, RunLoopMode::ModalPanel}, {0, 1, 1}},  // the kick-off timer
      {{RunLoopMode::Default}, {1, 0, 0}},
      {{RunLoopMode::EventTracking}, {0, 1, 0}},
      {{RunLoopMode::ModalPanel}, {0, 0, 1}},
  };
  const RunLoopMode modes[] = {RunLoopMode::Default, RunLoopMode::EventTracking,
                               RunLoopMode::ModalPanel};
  for (const Case& c : cases) {
    for (int m = 0; m < 3; ++m) {
      int count = 0;
      auto t = Make(0.5, true, &count);
      for (RunLoopMode mode : c.added) RunLoop::Current().AddTimer(t, mode);
      // Moves the clock by exactly one interval: a timer is due at its time, not only after it.
      clock_.now += 0.5;
      EXPECT_EQ(Pass(modes[m]), c.firesIn[m]);
      EXPECT_EQ(count, c.firesIn[m]);
      // Keeps this timer from firing in the passes of later combinations, when its counter no
      // longer exists.
      t->Invalidate();
    }
  }
}

TEST_F(RunLoopTest, FiresWhenDueAndNonPositiveIntervalsMeanATenthOfAMillisecond) {
  int count = 0;
  auto t = Make(0.5, false, &count);
  RunLoop::Current().AddTimer(t, RunLoopMode::Default);
  clock_.now += 0.4;
  EXPECT_EQ(Pass(RunLoopMode::Default), 0);
  clock_.now += 0.1;
  EXPECT_EQ(Pass(RunLoopMode::Default), 1);

  // NaN fails every ordered comparison, so a plain "interval <= 0" test would miss it.
  for (double interval : {0.0, -1.0, std::nan("")}) {
    int n = 0;
    auto z = Make(interval, false, &n);
    EXPECT_DOUBLE_EQ(z->Interval(), 0.0001);
    RunLoop::Current().AddTimer(z.get(), RunLoopMode::ModalPanel);
    // Half of the 0.0001 s interval, so nothing is due. The next step brings the total to 0.00011
    // s, slightly past it, which leaves room for rounding on a clock near 1000.
    clock_.now += 0.00005;
    EXPECT_EQ(Pass(RunLoopMode::ModalPanel), 0);
    clock_.now += 0.00006;
    EXPECT_EQ(Pass(RunLoopMode::ModalPanel), 1);
    EXPECT_EQ(n, 1);
  }
}

TEST_F(RunLoopTest, OneShotAndRepeatingTimers) {
  int once = 0, every = 0;
  auto a = Make(1, false, &once);
  auto b = Make(1, true, &every);
  RunLoop& loop = RunLoop::Current();
  loop.AddTimer(a, RunLoopMode::EventTracking);
  loop.AddTimer(b, RunLoopMode::EventTracking);
  loop.AddTimer(b, RunLoopMode::EventTracking);  // twice in one mode: still one timer
  for (int i = 0; i < 3; ++i) {
    clock_.now += 1;
    Pass(RunLoopMode::EventTracking);
  }
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(a->IsValid());
  EXPECT_EQ(every, 3);
  // Missed intervals are skipped, not made up.
  clock_.now += 10;
  // Ten intervals have gone by, yet the timer fires once. The next pass, with the clock unmoved,
  // fires nothing, so the new due time already lies ahead.
  EXPECT_EQ(Pass(RunLoopMode::EventTracking), 1);
  EXPECT_EQ(every, 4);
  EXPECT_EQ(Pass(RunLoopMode::EventTracking), 0);
  // The spent one-shot timer has left the list, and b is there once although it was added twice.
  EXPECT_EQ(loop.Timers(RunLoopMode::EventTracking), std::vector<std::shared_ptr<Timer>>{b});

  b->Invalidate();
  clock_.now += 1;
  EXPECT_EQ(Pass(RunLoopMode::EventTracking), 0);
  EXPECT_EQ(every, 4);
  EXPECT_TRUE(loop.Timers(RunLoopMode::EventTracking).empty());
}

// A callback may invalidate its own timer, start a nested pass, and add a timer; none of that
// fires anything twice in one pass.
TEST_F(RunLoopTest, CallbacksMayInvalidateNestAndAdd) {
  RunLoop& loop = RunLoop::Current();
  int fires = 0, nestedFired = -1, added = 0;
  std::weak_ptr<Timer> addedTimer;
  auto t = Timer::Create(1, true, [&](Timer& self) {
    ++fires;
    if (fires == 1) {
      // The outer timer is due in this same mode, but the nested pass must not fire it again while
      // its callback is running, hence the expected 0.
      nestedFired = loop.RunOnce(RunLoopMode::ModalPanel, 0);
      // After the callback returns, only the loop holds a strong reference to this timer. The weak
      // pointer can therefore show when the loop releases it.
      auto extra = Timer::Create(1, false, [&](Timer&) { ++added; });
      addedTimer = extra;
      loop.AddTimer(extra, RunLoopMode::ModalPanel);
    }
    if (fires == 2) self.Invalidate();
  });
  made_.push_back(t);
  loop.AddTimer(t, RunLoopMode::ModalPanel);
  clock_.now += 1;
  EXPECT_EQ(Pass(RunLoopMode::ModalPanel), 1);
  EXPECT_EQ(nestedFired, 0);
  clock_.now += 1;
  EXPECT_EQ(Pass(RunLoopMode::ModalPanel), 2);  // t, which invalidates itself, and the added one
  EXPECT_EQ(fires, 2);
  EXPECT_EQ(added, 1);
  clock_.now += 1;
  EXPECT_EQ(Pass(RunLoopMode::ModalPanel), 0);
  EXPECT_TRUE(addedTimer.expired());  // the loop let go of both
}

TEST_F(RunLoopTest, ModalSessionPassesRunModalPanelTimers) {
  int modal = 0, tracking = 0;
  // A zero interval becomes 0.0001 s, so each step of 1/60 s below makes both timers due. Only the
  // modal one fires, three times in three passes.
  RunLoop::Current().AddTimer(Make(0, true, &modal), RunLoopMode::ModalPanel);
  RunLoop::Current().AddTimer(Make(0, true, &tracking), RunLoopMode::EventTracking);
  int window = 0;
  pl::ModalSession* session = pl::BeginModalSession(&window);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(pl::ModalSessionWindow(session), &window);
  for (int i = 0; i < 3; ++i) {
    clock_.now += 1.0 / 60.0;
    EXPECT_EQ(pl::RunModalSession(session), 1);
  }
  pl::EndModalSession(session);
  EXPECT_EQ(modal, 3);
  EXPECT_EQ(tracking, 0);
  EXPECT_EQ(pl::RunModalSession(nullptr), -1);
}

TEST_F(RunLoopTest, PassesDispatchGlibSources) {
  int idles = 0;
  g_idle_add(
      [](gpointer data) -> gboolean {
        ++*static_cast<int*>(data);
        return G_SOURCE_REMOVE;
      },
      &idles);
  // Idle sources have low priority in GLib, so one pass need not reach them; up to five are
  // allowed. G_SOURCE_REMOVE keeps the source from running again.
  for (int i = 0; i < 5 && idles == 0; ++i) Pass(RunLoopMode::Default);
  EXPECT_EQ(idles, 1);
}

TEST_F(RunLoopTest, EachThreadHasItsOwnLoop) {
  int count = 0;
  RunLoop* other = nullptr;
  std::thread([&] {
    other = &RunLoop::Current();
    other->AddTimer(Timer::Create(1, true, [&](Timer&) { ++count; }), RunLoopMode::Default);
    clock_.now += 1;
    EXPECT_EQ(other->RunOnce(RunLoopMode::Default, 0), 1);
    // Invalidated before the thread ends, because the callback refers to count on the test's
    // stack.
    for (auto& t : other->Timers(RunLoopMode::Default)) t->Invalidate();
  }).join();
  // Once its thread has ended, the other loop is only compared by address and never used.
  EXPECT_NE(other, &RunLoop::Current());
  clock_.now += 1;
  EXPECT_EQ(Pass(RunLoopMode::Default), 0);
  EXPECT_EQ(count, 1);
}

}  // namespace
