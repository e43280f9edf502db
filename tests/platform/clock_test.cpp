/*
 * Checks that tick delays and plain sleeps both go through whichever pl::Clock is installed, by
 * recording the seconds handed to Sleep.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pl/clock.h"

namespace {

struct RecordingClock : pl::Clock {
  double now = 50;
  std::vector<double> sleeps;
  double Now() override { return now; }
  void Sleep(double seconds) override {
    sleeps.push_back(seconds);
    now += seconds;
  }
};

TEST(Clock, TickDelaysAndSleepsGoThroughTheInstalledClock) {
  RecordingClock fake;
  pl::SetClock(&fake);
  pl::DelayTicks(900);  // the installer's 15 s poll limit
  pl::DelayTicks(1);
  pl::DelayTicks(0);
  pl::SleepFor(1.0 / 60.0);
  // Uninstalls the fake before it goes out of scope; null brings the system clock back, as the
  // last check confirms.
  pl::SetClock(nullptr);

  ASSERT_EQ(fake.sleeps.size(), 4u);
  EXPECT_DOUBLE_EQ(fake.sleeps[0], 15.0);
  EXPECT_DOUBLE_EQ(fake.sleeps[1], 1.0 / 60.0);
  EXPECT_DOUBLE_EQ(fake.sleeps[2], 0.0);
  EXPECT_DOUBLE_EQ(fake.sleeps[3], 1.0 / 60.0);
  EXPECT_EQ(&pl::CurrentClock(), &pl::SystemClock());
}

}  // namespace
