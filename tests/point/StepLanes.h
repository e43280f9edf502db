// Compares a pixel step's four-lane form (Step4) with its scalar form, lane by lane, over the
// pixels a render can hand it: a lattice of 8-bit pixels (every one at stride 1), random 16-bit
// pixels with the ends of the range favoured, and any extra pixels a case names. Shared by the
// tests of every filter that offers a four-lane step.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace pointtest {

struct LaneInputs {
  int32_t stride8 = 1;  // 8-bit samples 0, stride8, ... 255 in each channel; 0: none
  int32_t random16 = 0;  // random 16-bit pixels (working values s >> 5)
  uint32_t seed = 1;
  std::vector<std::array<int32_t, 3>> extra;  // working values
};

// A random 16-bit working value (s >> 5), the ends of the range favoured: where exactness breaks.
inline int32_t RandomWorkingSample(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: return int32_t(rng() % 65536) >> 5;
    case 1: return int32_t(rng() % 2) * 2047;
    case 2: return int32_t(rng() % 16);
    default: return int32_t(2047 - rng() % 16);
  }
}

// Every pixel of in, in a fixed order: the 8-bit grid at the working scale, then the seeded
// random working samples, then the extra pixels.
template <class Add>
void ForEachLaneInput(const LaneInputs& in, Add&& add) {
  if (in.stride8 > 0) {
    for (int32_t r = 0; r < 256; r += in.stride8)
      for (int32_t g = 0; g < 256; g += in.stride8)
        for (int32_t b = 0; b < 256; b += in.stride8) add(r << 3, g << 3, b << 3);
  }
  std::mt19937 rng(in.seed);
  const auto sample = [&] { return RandomWorkingSample(rng); };
  for (int32_t i = 0; i < in.random16; ++i) {
    const int32_t r = sample(), g = sample();
    add(r, g, sample());
  }
  for (const auto& p : in.extra) add(p[0], p[1], p[2]);
}

// Pixels of in whose four-lane result differs from the scalar one in any channel.
template <class Pixel>
int64_t LaneMismatches(const Pixel& pixel, const LaneInputs& in) {
  int64_t wrong = 0;
  alignas(16) int32_t lanes[3][4];
  int32_t scalar[4][3];
  int n = 0;
  const auto flush = [&] {
    __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes[0]));
    __m128i g = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes[1]));
    __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes[2]));
    pixel.Step4(r, g, b);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), r);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), g);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), b);
    for (int l = 0; l < n; ++l) {
      pixel(scalar[l][0], scalar[l][1], scalar[l][2]);
      wrong += scalar[l][0] != lanes[0][l] || scalar[l][1] != lanes[1][l] || scalar[l][2] != lanes[2][l];
    }
    n = 0;
  };
  const auto add = [&](int32_t r, int32_t g, int32_t b) {
    lanes[0][n] = scalar[n][0] = r;
    lanes[1][n] = scalar[n][1] = g;
    lanes[2][n] = scalar[n][2] = b;
    if (++n == 4) flush();
  };
  ForEachLaneInput(in, add);
  // The last group's spare lanes run too but are not counted.
  if (n != 0) {
    for (int l = n; l < 4; ++l) lanes[0][l] = lanes[1][l] = lanes[2][l] = 0;
    flush();
  }
  return wrong;
}

// Pixels of in whose eight-lane result (Step8) differs in any channel from the scalar one
// saturated to int16, which is all that form promises.
template <class Pixel>
int64_t EightLaneMismatches(const Pixel& pixel, const LaneInputs& in) {
  int64_t wrong = 0;
  alignas(16) int16_t lanes[3][8];
  int32_t scalar[8][3];
  int n = 0;
  const auto saturated = [](int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
  const auto flush = [&] {
    __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes[0]));
    __m128i g = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes[1]));
    __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes[2]));
    pixel.Step8(r, g, b);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), r);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), g);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), b);
    for (int l = 0; l < n; ++l) {
      pixel(scalar[l][0], scalar[l][1], scalar[l][2]);
      for (int k = 0; k < 3; ++k) wrong += saturated(scalar[l][k]) != lanes[k][l];
    }
    n = 0;
  };
  const auto add = [&](int32_t r, int32_t g, int32_t b) {
    scalar[n][0] = r;
    scalar[n][1] = g;
    scalar[n][2] = b;
    lanes[0][n] = int16_t(r);
    lanes[1][n] = int16_t(g);
    lanes[2][n] = int16_t(b);
    if (++n == 8) flush();
  };
  ForEachLaneInput(in, add);
  if (n != 0) {
    for (int l = n; l < 8; ++l) lanes[0][l] = lanes[1][l] = lanes[2][l] = 0;
    flush();
  }
  return wrong;
}

// A random curve of 0..2047 with the frame's entry layout: index it from -2048 to 4094.
struct RandomCurve {
  explicit RandomCurve(std::mt19937& rng) : values(6143) {
    for (int32_t& v : values) v = int32_t(rng() % 2048);
  }
  const int32_t* zero() const { return values.data() + 2048; }
  std::vector<int32_t> values;
};

}  // namespace pointtest

#endif  // __SSE2__
