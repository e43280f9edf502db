// Time for the platform layer: the clock the run loop reads, sleeping, and the 1/60 s tick delay.
//
// Everything here goes through one process-wide clock that tests may replace, so that code which
// waits (a modal pass sleeping 1/60 s, a pane polling for 900 ticks) runs instantly under a test
// and a test can move time forward by hand.
#pragma once

#include <cstdint>

#include "pl/api.h"

namespace pl {

class PL_API Clock {
 public:
  virtual ~Clock();
  // Monotonic time in seconds; only differences are meaningful.
  virtual double Now() = 0;
  // Blocks the calling thread for `seconds` (nothing for zero or less).
  virtual void Sleep(double seconds) = 0;
};

// The steady system clock.
PL_API Clock& SystemClock();

// Replaces the process-wide clock; nullptr restores the system clock. The caller keeps ownership
// and must restore the clock before destroying its own.
PL_API void SetClock(Clock* clock);

// The clock in force.
PL_API Clock& CurrentClock();

// Sleeps `seconds` on the clock in force.
PL_API void SleepFor(double seconds);

// Sleeps `ticks` sixtieths of a second on the clock in force.
PL_API void DelayTicks(uint32_t ticks);

}  // namespace pl
