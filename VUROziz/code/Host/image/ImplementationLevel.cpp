// The implementation level of every pixel loop, chosen once per process.
#include "tavImage.h"
#include "tavImageKernels.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
// 0 until the first call; the threads that race on the first call all store the same value.
std::atomic<int> g_level{0};
}  // namespace

int32_t tavParseImplementationLevel(const char* value) {
  if (value) {
    // Exact and with case, in this order.
    static const char* const kNames[] = {"ANSIC", "SSE", "SSE2", "ALTIVEC"};
    for (int32_t i = 0; i < 4; ++i) {
      if (std::strcmp(value, kNames[i]) == 0) return i + 1;
    }
  }
  return kTavLevelSSE2;
}

int32_t GetImplementationLevel() {
  int level = g_level.load(std::memory_order_relaxed);
  if (level == 0) {
    level = tavParseImplementationLevel(std::getenv("KESTREL_IMPLSEL"));
    g_level.store(level, std::memory_order_relaxed);
  }
  return level;
}
