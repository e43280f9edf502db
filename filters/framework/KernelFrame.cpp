// The non-template parts of the kernel frame: blur reach, margins, the part of a rectangle inside
// the image and the noise tables.
#include "KernelFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "BlurPipelines.h"
#include "pl/crt_rand.h"

namespace tav::kernel {

tavRect InsideImage(const tavRect& rect, int32_t width, int32_t height) {
  return GrowClipped(rect, 0, width, height);
}

int32_t ClearUnless(int32_t status, _tavImage* image) {
  if (status == 0 || image == nullptr) return status;
  for (int32_t t = 0; t < image->tileCount; ++t) {
    const int64_t bytes = image->planeDistance[t] * int64_t(image->channels > 0 ? image->channels : 0);
    if (image->data[t] != nullptr && bytes > 0) std::memset(image->data[t], 0, size_t(bytes));
  }
  return status;
}

int32_t RealBlurReach(double sigma) {
  if (!std::isfinite(sigma) || sigma <= 0.0) return 0;
  // The blur's own kernel: the reach is exactly the taps it will use.
  return tav::blur::MakeRealKernel(sigma).r;
}

int32_t LinearBlurReach(double radius) {
  if (!std::isfinite(radius) || radius <= 0.0) return 0;
  const double r = std::floor(radius + 1.5e-8);  // a radius a hair below a whole number counts as it
  return r >= 1.0e8 ? INT32_MAX : int32_t(3 * r);
}

int32_t MarginAtLeast(double k, double scale, int32_t reach) {
  const int32_t m = TruncSat(k * scale);
  return std::max(std::max(m, reach), 0);
}

void FillNoiseTable(int32_t* table, int32_t count, int32_t draws, int32_t modulus, int32_t offset) {
  // The generator is process-wide: two filters built at once must not interleave their draws.
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  pl_srand(0);
  for (int32_t i = 0; i < count; ++i) {
    int32_t v = 0;
    for (int32_t d = 0; d < draws; ++d) v += pl_rand() % modulus;
    table[i] = v + offset;
  }
}

}  // namespace tav::kernel
