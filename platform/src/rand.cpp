// The process-wide generator: splitmix64, as documented in pl/crt_rand.h.
#include "pl/crt_rand.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex& RandMutex() {
  static std::mutex m;
  return m;
}

#ifndef PL_USE_LIBC_RAND
uint64_t g_state = 1;  // as if seeded with 1, like the C library
#endif

}  // namespace

extern "C" void pl_srand(unsigned seed) {
  std::lock_guard<std::mutex> lock(RandMutex());
#ifdef PL_USE_LIBC_RAND
  srand(seed);
#else
  g_state = seed;
#endif
}

extern "C" int pl_rand(void) {
  std::lock_guard<std::mutex> lock(RandMutex());
#ifdef PL_USE_LIBC_RAND
  return rand() & PL_RAND_MAX;
#else
  g_state += UINT64_C(0x9E3779B97F4A7C15);
  uint64_t z = g_state;
  z = (z ^ (z >> 30)) * UINT64_C(0xBF58476D1CE4E5B9);
  z = (z ^ (z >> 27)) * UINT64_C(0x94D049BB133111EB);
  z ^= z >> 31;
  return static_cast<int>(z >> 33);
#endif
}
