// Compares a soft-glow pixel step's four-lane form (Step4) with its scalar form, four pixels at a
// time in the frame's pixel order: two copies of the step, so a step drawing grain draws the same
// sequence in both. Inputs: a lattice of 8-bit input pixels (every one at stride 1), each with
// blurred values drawn from the 8-bit values (often equal to the input, sometimes black or
// white), then random 16-bit pixels and blurred values with the ends of the range favoured.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>
#include <random>

#include "StepLanes.h"

namespace glowtest {

struct PlacedInputs {
  int32_t stride8 = 1;   // 8-bit input samples 0, stride8, ... 255 in each channel; 0: none
  int32_t random16 = 0;  // random 16-bit pixels (working values s >> 5)
  uint32_t seed = 1;
};

// Pixels whose four-lane result differs from the scalar one in any channel. N scratch images.
template <int N, class Pixel>
int64_t PlacedLaneMismatches(const Pixel& pixel, const PlacedInputs& in) {
  Pixel scalar = pixel, lanes = pixel;
  int64_t wrong = 0;
  alignas(16) int32_t v[3][4];
  alignas(16) int32_t s[3 * N + 1][4];
  int32_t one[4][3], side[4][3 * N + 1];
  int n = 0;
  int32_t x = 0;
  const auto flush = [&] {
    __m128i lv[3], ls[3 * N + 1];
    for (int c = 0; c < 3; ++c) lv[c] = _mm_load_si128(reinterpret_cast<const __m128i*>(v[c]));
    for (int k = 0; k < 3 * N; ++k) ls[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(s[k]));
    lanes.Step4(x, lv, N > 0 ? ls : nullptr);
    for (int c = 0; c < 3; ++c) _mm_store_si128(reinterpret_cast<__m128i*>(v[c]), lv[c]);
    for (int l = 0; l < n; ++l) {
      scalar(x + l, one[l], N > 0 ? side[l] : nullptr);
      wrong += one[l][0] != v[0][l] || one[l][1] != v[1][l] || one[l][2] != v[2][l];
    }
    x += 4;
    n = 0;
  };
  std::mt19937 rng(in.seed);
  const auto add = [&](const int32_t p[3], const int32_t* b) {
    for (int c = 0; c < 3; ++c) v[c][n] = one[n][c] = p[c];
    for (int k = 0; k < 3 * N; ++k) s[k][n] = side[n][k] = b[k];
    if (++n == 4) flush();
  };
  const auto blurred8 = [&](int32_t own) {
    switch (rng() % 8) {
      case 0: return int32_t(0);
      case 1: return int32_t(255 << 3);
      case 2:
      case 3: return own;
      default: return int32_t(rng() % 256) << 3;
    }
  };
  if (in.stride8 > 0) {
    for (int32_t r = 0; r < 256; r += in.stride8)
      for (int32_t g = 0; g < 256; g += in.stride8)
        for (int32_t b = 0; b < 256; b += in.stride8) {
          const int32_t p[3] = {r << 3, g << 3, b << 3};
          int32_t e[3 * N + 1];
          for (int k = 0; k < 3 * N; ++k) e[k] = blurred8(p[k % 3]);
          add(p, e);
        }
  }
  const auto sample = [&] { return pointtest::RandomWorkingSample(rng); };
  for (int32_t i = 0; i < in.random16; ++i) {
    int32_t p[3];
    for (int32_t& c : p) c = sample();
    int32_t e[3 * N + 1];
    for (int k = 0; k < 3 * N; ++k) e[k] = rng() % 4 == 0 ? p[k % 3] : sample();
    add(p, e);
  }
  // The last group's spare lanes run too but are not counted.
  if (n != 0) {
    const int used = n;
    for (int l = used; l < 4; ++l) {
      for (int c = 0; c < 3; ++c) v[c][l] = 0;
      for (int k = 0; k < 3 * N; ++k) s[k][l] = 0;
    }
    n = used;
    flush();
  }
  return wrong;
}

}  // namespace glowtest

#endif  // __SSE2__
