#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "pl/crt_rand.h"

namespace {

std::vector<int> Draw(size_t n) {
  std::vector<int> v(n);
  for (int& x : v) x = pl_rand();
  return v;
}

#ifndef PL_USE_LIBC_RAND
TEST(Rand, DocumentedSequenceFromSeedZero) {
  pl_srand(0);
  EXPECT_EQ(Draw(8), (std::vector<int>{1896895516, 926699317, 56766092, 2084953172, 228377781,
                                        702926726, 373378399, 1656883613}));
  pl_srand(1);
  EXPECT_EQ(Draw(3), (std::vector<int>{1216681718, 1601554128, 2085212535}));
}
#endif

TEST(Rand, ReseedRestartsTheSequenceAfterForeignDraws) {
  pl_srand(0);
  const std::vector<int> first = Draw(1000);
  pl_srand(12345);
  Draw(17);
  std::srand(3);
  (void)std::rand();  // the C library's generator is a separate one
  pl_srand(0);
  EXPECT_EQ(Draw(1000), first);
  pl_srand(2);  // (the C library takes seeds 0 and 1 as the same one)
  EXPECT_NE(Draw(1000), first);
}

TEST(Rand, ValuesCoverTheWholeRange) {
  pl_srand(0);
  int lo = PL_RAND_MAX, hi = 0;
  for (int i = 0; i < 100000; ++i) {
    const int v = pl_rand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, PL_RAND_MAX);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // 31 significant bits, not the 15 of a short generator.
  EXPECT_LT(lo, 1 << 16);
  EXPECT_GT(hi, PL_RAND_MAX - (1 << 16));
}

// Draws from several threads at once take distinct steps of the one sequence: none is lost or
// repeated.
TEST(Rand, ConcurrentDrawsShareOneSequence) {
  constexpr int kThreads = 4, kEach = 5000;
  pl_srand(0);
  const std::vector<int> expected = Draw(kThreads * kEach);
  pl_srand(0);
  std::vector<std::vector<int>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&got, t] { got[t] = Draw(kEach); });
  }
  for (auto& th : threads) th.join();
  std::vector<int> all;
  for (const auto& g : got) all.insert(all.end(), g.begin(), g.end());
  std::vector<int> want = expected;
  std::sort(all.begin(), all.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(all, want);
}

}  // namespace
