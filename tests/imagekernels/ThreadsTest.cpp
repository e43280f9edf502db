// The thread pool's splits: every item once, bands on the calling thread marked, a stop flag
// honoured, a split inside a band or beside another split run on its caller alone.
#include "tavThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

struct ThreadCountScope {
  explicit ThreadCountScope(int32_t n) { tav::SetThreadCount(n); }
  ~ThreadCountScope() { tav::SetThreadCount(0); }
};

TEST(Threads, EveryItemOnceInBandsOfAtLeastTheGrain) {
  struct Case {
    int32_t threads, count, grain;
  };
  const Case cases[] = {{1, 100, 1}, {8, 100, 1}, {8, 1000, 7}, {3, 5, 10}, {8, 1, 1}, {8, 0, 1}, {64, 999, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.count << " items, grain " << c.grain);
    ThreadCountScope scope(c.threads);
    std::vector<std::atomic<int>> seen(size_t(c.count));
    std::atomic<int32_t> shortBands{0};
    tav::ForEachBand(c.count, c.grain, [&](int32_t begin, int32_t end, bool) {
      if (end - begin < c.grain) ++shortBands;
      for (int32_t i = begin; i < end; ++i) ++seen[size_t(i)];
    });
    for (int32_t i = 0; i < c.count; ++i) EXPECT_EQ(1, seen[size_t(i)].load()) << "item " << i;
    EXPECT_LE(shortBands.load(), 1);
  }
}

TEST(Threads, OnlyTheCallingThreadIsToldItIsTheCaller) {
  ThreadCountScope scope(8);
  const std::thread::id caller = std::this_thread::get_id();
  std::mutex m;
  std::set<std::thread::id> threads;
  std::atomic<int> wrong{0};
  std::atomic<bool> anotherRan{false};
  for (int round = 0; round < 5; ++round) {
    tav::ForEachBand(800, 1, [&](int32_t, int32_t, bool onCaller) {
      const bool isCaller = std::this_thread::get_id() == caller;
      if (onCaller != isCaller) ++wrong;
      if (!isCaller) {
        anotherRan = true;
      } else {
        // The caller's bands wait until another thread has taken one, so the rows are shared
        // however busy the machine is (the limit only keeps a broken pool from hanging the test).
        const auto start = std::chrono::steady_clock::now();
        while (!anotherRan && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
          std::this_thread::yield();
      }
      std::lock_guard<std::mutex> lock(m);
      threads.insert(std::this_thread::get_id());
    });
  }
  EXPECT_EQ(0, wrong.load());
  EXPECT_TRUE(anotherRan.load());
  EXPECT_GT(threads.size(), 1u);  // the rows were shared
}

TEST(Threads, ASetStopFlagStartsNoBand) {
  ThreadCountScope scope(8);
  const std::atomic<bool> stop{true};
  std::atomic<int> bands{0};
  tav::ForEachBand(100, 1, [&](int32_t, int32_t, bool) { ++bands; }, &stop);
  EXPECT_EQ(0, bands.load());
}

TEST(Threads, ASplitInsideABandRunsOnItsThread) {
  ThreadCountScope scope(8);
  std::atomic<int> items{0}, elsewhere{0};
  tav::ForEachBand(16, 1, [&](int32_t begin, int32_t end, bool) {
    const std::thread::id outer = std::this_thread::get_id();
    for (int32_t i = begin; i < end; ++i) {
      tav::ForEachBand(10, 1, [&](int32_t b, int32_t e, bool onCaller) {
        if (std::this_thread::get_id() != outer || !onCaller) ++elsewhere;
        items += e - b;
      });
    }
  });
  EXPECT_EQ(160, items.load());
  EXPECT_EQ(0, elsewhere.load());
}

TEST(Threads, SplitsFromSeveralThreadsAtOnceAllFinish) {
  ThreadCountScope scope(4);
  std::atomic<int64_t> total{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&] {
      for (int round = 0; round < 50; ++round) {
        tav::ForEachBand(100, 3, [&](int32_t b, int32_t e, bool) { total += e - b; });
      }
    });
  }
  for (std::thread& c : callers) c.join();
  EXPECT_EQ(4 * 50 * 100, total.load());
}

}  // namespace
