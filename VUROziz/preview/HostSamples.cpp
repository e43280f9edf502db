// Copies and block means of host samples.
#include "HostSamples.h"

#include <algorithm>
#include <cstring>

namespace HostSamples {
namespace {

// Picks one of three loops from the steps alone: whole rows, a three-way scatter, or CopyGeneric
// for the rest. Each writes the same bytes to the same places as long as source and destination do
// not overlap, so a new fast path must match CopyGeneric for the steps it accepts.
void CopySamples(int planes, int64_t width, int64_t height, int bytes, const Steps& from, const uint8_t* source,
                 const Steps& to, uint8_t* destination) {
  if (!source || !destination || width <= 0 || height <= 0) return;
  // When both column steps equal the sample size, a plane's row is one unbroken block on either
  // side: 100 samples of 2 bytes go as one 200-byte memcpy. The row steps may be larger than that,
  // and the padding after each row stays untouched.
  if (from.column == bytes && to.column == bytes) {
    for (int k = 0; k < planes; ++k)
      for (int64_t r = 0; r < height; ++r)
        std::memcpy(destination + k * to.plane + r * to.row, source + k * from.plane + r * from.row,
                    size_t(width * bytes));
    return;
  }
  // Only the source must be interleaved here. With 2-byte samples its column step is 6 and its
  // plane step 2, so the channels lie at s, s + 2 and s + 4; the destination may use any column
  // and plane step.
  if (planes == 3 && from.column == 3 * bytes && from.plane == bytes) {
    for (int64_t r = 0; r < height; ++r) {
      const uint8_t* s = source + r * from.row;
      uint8_t* d = destination + r * to.row;
      for (int64_t c = 0; c < width; ++c, s += 3 * bytes, d += to.column) {
        std::memcpy(d, s, size_t(bytes));
        std::memcpy(d + to.plane, s + bytes, size_t(bytes));
        std::memcpy(d + 2 * to.plane, s + 2 * bytes, size_t(bytes));
      }
    }
    return;
  }
  CopyGeneric(planes, width, height, bytes, from, source, to, destination);
}

// The mean is cut, not rounded: 1, 2, 2, 2 sum to 7 and give 7 / 4 = 1. The sample size is a
// template argument, so each instance knows it at compile time.
template <int kBytes>
void Average(int planes, int factor, int64_t sourceWidth, int64_t sourceHeight, const Steps& from,
             const uint8_t* source, int64_t width, int64_t height, const Steps& to, uint8_t* destination,
             bool to8) {
  if (!source || !destination || factor < 1) return;
  const int64_t s = factor;
  for (int k = 0; k < planes; ++k) {
    for (int64_t i = 0; i < height; ++i) {
      // Blocks are clipped to the source tile. With factor 4 and 10 source rows, i = 2 covers rows
      // 8 and 9 only, and i = 3 gives r0 = 12, r1 = 10, so its loop does not run and count stays
      // 0.
      const int64_t r0 = s * i, r1 = std::min(s * i + s, sourceHeight);
      for (int64_t j = 0; j < width; ++j) {
        const int64_t c0 = s * j, c1 = std::min(s * j + s, sourceWidth);
        uint64_t sum = 0, count = 0;
        for (int64_t r = r0; r < r1; ++r) {
          const uint8_t* p = source + k * from.plane + r * from.row;
          for (int64_t c = c0; c < c1; ++c) sum += LoadSample(p + c * from.column, kBytes);
          // Right of the source tile c1 - c0 is negative and would become a huge unsigned count;
          // the test keeps such a block at 0.
          if (c1 > c0) count += uint64_t(c1 - c0);
        }
        uint32_t mean = count ? uint32_t(sum / count) : 0;
        // 32768 becomes 255, and 16384 becomes 127 (127.5 cut). The product fits 32 bits even for
        // a mean of 65535.
        if (to8) mean = mean * 255 / 32768;
        StoreSample(destination + k * to.plane + i * to.row + j * to.column, to8 ? 1 : kBytes, mean);
      }
    }
  }
}

}  // namespace

// Assumes nothing about the steps beyond their being in bytes. Sizes of 0 or less run no loop, and
// memcpy lets a 2-byte sample start at an odd address.
void CopyGeneric(int planes, int64_t width, int64_t height, int bytes, const Steps& from, const uint8_t* source,
                 const Steps& to, uint8_t* destination) {
  if (!source || !destination) return;
  for (int k = 0; k < planes; ++k)
    for (int64_t r = 0; r < height; ++r)
      for (int64_t c = 0; c < width; ++c)
        std::memcpy(destination + k * to.plane + r * to.row + c * to.column,
                    source + k * from.plane + r * from.row + c * from.column, size_t(bytes));
}

void CopySamples8(int planes, int64_t width, int64_t height, const Steps& from, const uint8_t* source,
                  const Steps& to, uint8_t* destination) {
  CopySamples(planes, width, height, 1, from, source, to, destination);
}

void CopySamples16(int planes, int64_t width, int64_t height, const Steps& from, const uint8_t* source,
                   const Steps& to, uint8_t* destination) {
  CopySamples(planes, width, height, 2, from, source, to, destination);
}

void CopyPixels(int planes, int64_t width, int64_t height, int bytes, const Steps& from, const uint8_t* source,
                const Steps& to, uint8_t* destination) {
  if (!source || !destination || width <= 0 || height <= 0) return;
  // With one plane the plane steps never matter, so this case leaves before the packed test, which
  // would look at them.
  if (planes == 1) return CopySamples(1, width, height, bytes, from, source, to, destination);
  const int64_t pixel = int64_t(planes) * bytes;
  // Packed means no gap between channels or pixels on either side: three 2-byte channels need
  // column step 6 and plane step 2 in both sets.
  const bool packed = from.column == pixel && from.plane == bytes && to.column == pixel && to.plane == bytes;
  if (!packed) return CopyGeneric(planes, width, height, bytes, from, source, to, destination);
  if (planes == 3) {
    for (int64_t r = 0; r < height; ++r) {
      const uint8_t* s = source + r * from.row;
      uint8_t* d = destination + r * to.row;
      for (int64_t c = 0; c < width; ++c, s += pixel, d += pixel) std::memcpy(d, s, size_t(3 * bytes));
    }
    return;
  }
  // For other channel counts a row goes as one block, 400 bytes for 100 pixels of four 1-byte
  // channels. It still goes row by row, since the two row steps may differ.
  for (int64_t r = 0; r < height; ++r)
    std::memcpy(destination + r * to.row, source + r * from.row, size_t(width * pixel));
}

void AverageSamples8(int planes, int factor, int64_t sourceWidth, int64_t sourceHeight, const Steps& from,
                     const uint8_t* source, int64_t width, int64_t height, const Steps& to, uint8_t* destination) {
  Average<1>(planes, factor, sourceWidth, sourceHeight, from, source, width, height, to, destination, false);
}

void AverageSamples16(int planes, int factor, int64_t sourceWidth, int64_t sourceHeight, const Steps& from,
                      const uint8_t* source, int64_t width, int64_t height, const Steps& to, uint8_t* destination) {
  Average<2>(planes, factor, sourceWidth, sourceHeight, from, source, width, height, to, destination, false);
}

// Source steps count 2-byte samples and destination steps 1-byte samples, so the two sets differ
// even for tiles laid out alike.
void AverageSamples16To8(int planes, int factor, int64_t sourceWidth, int64_t sourceHeight, const Steps& from,
                         const uint8_t* source, int64_t width, int64_t height, const Steps& to, uint8_t* destination) {
  Average<2>(planes, factor, sourceWidth, sourceHeight, from, source, width, height, to, destination, true);
}

}  // namespace HostSamples
