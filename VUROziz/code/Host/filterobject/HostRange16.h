// Host 16-bit samples run 0..32768, the filters' 0..65535: v x 65535 / 32768 (at most 65535) and
// v x 32768 / 65535, truncated. The integer forms give the truncated double products of those
// factors exactly for every 16-bit value; the row forms give the same eight samples at a time.
#ifndef TAV_HOST_RANGE16_H
#define TAV_HOST_RANGE16_H

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tav::hostrange {

inline uint16_t ToFilter(uint16_t v) {
  const uint32_t d = ((uint32_t(v) << 16) - v) >> 15;
  return uint16_t(d > 65535u ? 65535u : d);
}
inline uint16_t ToHost(uint16_t v) {
  const uint32_t x = uint32_t(v) << 15;
  return uint16_t((x + (x >> 16) + 1) >> 16);
}

// n samples of a row; in and out may be the same row.
inline void ToFilterRow(const uint16_t* in, uint16_t* out, int32_t n) {
  int32_t x = 0;
#if defined(__SSE2__)
  // (65536 v - v) >> 15 is 2 v - 1 for v in 1..32768 and above 65535 beyond: v + (v - 1) with
  // both steps saturating (0 stays 0).
  const __m128i one = _mm_set1_epi16(1);
  for (; x + 8 <= n; x += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_adds_epu16(v, _mm_subs_epu16(v, one)));
  }
#endif
  for (; x < n; ++x) out[x] = ToFilter(in[x]);
}

inline void ToHostRow(const uint16_t* in, uint16_t* out, int32_t n) {
  int32_t x = 0;
#if defined(__SSE2__)
  // (32768 v + (v >> 1) + 1) >> 16 is v >> 1, except 32768 for 65535.
  const __m128i top = _mm_set1_epi16(-1);
  for (; x + 8 <= n; x += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_sub_epi16(_mm_srli_epi16(v, 1), _mm_cmpeq_epi16(v, top)));
  }
#endif
  for (; x < n; ++x) out[x] = ToHost(in[x]);
}

}  // namespace tav::hostrange

#endif  // TAV_HOST_RANGE16_H
