/*
 * Gives the program its time and its waits through a replaceable clock. Waits go to the clock last
 * set, or to the steady system clock when none is set or null was stored. The pointer is borrowed,
 * so a replacement must outlive its use.
 */
#include "pl/clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace pl {
namespace {

class SteadyClock final : public Clock {
 public:
  double Now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void Sleep(double seconds) override {
    if (!(seconds > 0)) return;  // also refuses NaN
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
};

std::atomic<Clock*> g_clock{nullptr};

}  // namespace

Clock::~Clock() = default;

Clock& SystemClock() {
  static SteadyClock clock;
  return clock;
}

void SetClock(Clock* clock) { g_clock.store(clock); }

Clock& CurrentClock() {
  Clock* c = g_clock.load();
  return c ? *c : SystemClock();
}

void SleepFor(double seconds) { CurrentClock().Sleep(seconds); }

// Sixty ticks make one second, so 30 ticks wait 0.5 seconds.
void DelayTicks(uint32_t ticks) { CurrentClock().Sleep(ticks / 60.0); }

}  // namespace pl
