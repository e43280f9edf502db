// Four-lane helpers for the SSE2 forms (Step4) of the point filters' pixel steps: the same
// int32 arithmetic as PixelMath.h on four pixels at once, with the same truncations.
//
// SSE2 has no 32-bit multiply or divide. Products and quotients of integers therefore go through
// single precision, where they are exact as long as every operand, product and sum stays below
// 2^24 in magnitude: a product is then the exact integer, and the correctly rounded quotient of
// two such integers never reaches the next integer, so truncating it gives the integer quotient.
// A step using them states why its values stay in that range; its test compares it with the
// scalar step.
#ifndef TAV_POINT_PIXEL_LANES_H
#define TAV_POINT_PIXEL_LANES_H

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace tav::point::lanes {

inline __m128i Set(int32_t v) { return _mm_set1_epi32(v); }

// Four values drawn lane after lane, lane 0 first: the order in which the scalar loop draws them
// pixel by pixel, so a step drawing grain keeps the random sequence.
template <class Draw>
inline __m128i DrawInLaneOrder(Draw draw) {
  alignas(16) int32_t v[4];
  for (int l = 0; l < 4; ++l) v[l] = draw();
  return _mm_load_si128(reinterpret_cast<const __m128i*>(v));
}
inline __m128 Float(__m128i v) { return _mm_cvtepi32_ps(v); }
inline __m128i Add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
inline __m128i Sub(__m128i a, __m128i b) { return _mm_sub_epi32(a, b); }

// mask ? yes : no, lane by lane.
inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}
inline __m128i Abs(__m128i v) {
  const __m128i sign = _mm_srai_epi32(v, 31);
  return _mm_sub_epi32(_mm_xor_si128(v, sign), sign);
}
inline __m128i Max(__m128i a, __m128i b) { return Select(_mm_cmpgt_epi32(a, b), a, b); }
inline __m128i Min(__m128i a, __m128i b) { return Select(_mm_cmplt_epi32(a, b), a, b); }

// a * b, exact below 2^24 (see above).
inline __m128i Times(__m128i a, __m128i b) { return _mm_cvttps_epi32(_mm_mul_ps(Float(a), Float(b))); }
// a / d truncated toward zero, d != 0; exact below 2^24 (see above).
inline __m128i Quotient(__m128 a, __m128 d) { return _mm_cvttps_epi32(_mm_div_ps(a, d)); }
inline __m128i Quotient(__m128i a, __m128i d) { return Quotient(Float(a), Float(d)); }
inline __m128i Quotient(__m128i a, int32_t d) { return Quotient(Float(a), _mm_set1_ps(float(d))); }

// A constant divisor d >= 1 as its single-precision reciprocal, for quotients by multiplying.
struct Divisor {
  explicit Divisor(int32_t d) : reciprocal(_mm_set1_ps(1.0f / float(d))) {}
  __m128 reciprocal;
};
// a / d truncated toward zero as trunc((a +- 1/2) x fl(1/d)), the half taking a's sign; a holds
// integers with |a| < 2^22. (|a| + 1/2) / d lies at least 1/(2d) from every integer and has the
// same integer part as |a| / d; the two roundings (of 1/d and of the product) move it by less
// than (|a| + 1/2) x 2^-23 / d < 1/(2d), so the truncation is the integer quotient. A step using
// it states why its dividends stay in that range.
inline __m128i QuotientBy(__m128 a, const Divisor& d) {
  const __m128 half = _mm_or_ps(_mm_and_ps(a, _mm_set1_ps(-0.0f)), _mm_set1_ps(0.5f));
  return _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(a, half), d.reciprocal));
}
inline __m128i QuotientBy(__m128i a, const Divisor& d) { return QuotientBy(Float(a), d); }

// a * b exactly, for a and b within -32768..32767: one 16-bit multiply-add per lane, the high
// half of b's lane cleared so that only the low halves meet.
inline __m128i Mul16(__m128i a, __m128i b) { return _mm_madd_epi16(a, _mm_and_si128(b, _mm_set1_epi32(0xFFFF))); }

// a / d truncated toward zero for any int32 a and d != 0, through double precision: the correctly
// rounded quotient lies closer to a / d than 1/|d|, because |a| < 2^53, so it never reaches the
// next integer. Two lanes per division; for dividends beyond the single-precision forms.
inline __m128i QuotientWide(__m128i a, __m128i d) {
  const __m128i aHigh = _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2));
  const __m128i dHigh = _mm_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 3, 2));
  const __m128i low = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(a), _mm_cvtepi32_pd(d)));
  const __m128i high = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(aHigh), _mm_cvtepi32_pd(dHigh)));
  return _mm_unpacklo_epi64(low, high);
}
inline __m128i QuotientWide(__m128i a, int32_t d) { return QuotientWide(a, _mm_set1_epi32(d)); }

// a / 2^n truncated toward zero, as the integer division does for negative a.
template <int N>
inline __m128i QuotientPow2(__m128i a) {
  const __m128i bias = _mm_srli_epi32(_mm_srai_epi32(a, 31), 32 - N);  // 2^n - 1 below 0, else 0
  return _mm_srai_epi32(_mm_add_epi32(a, bias), N);
}

// lo <= v <= hi ? v : the nearer end, lane by lane.
inline __m128i Limit(__m128i v, int32_t lo, int32_t hi) { return Min(Max(v, Set(lo)), Set(hi)); }

// table[v] for each lane; the caller keeps the lanes inside the table, as the scalar step does.
inline __m128i Look(const int32_t* table, __m128i v) {
  alignas(16) int32_t at[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(at), v);
  return _mm_setr_epi32(table[at[0]], table[at[1]], table[at[2]], table[at[3]]);
}

// table[v] for each of eight int16 lanes (Step8), saturated to int16 as that form allows; the
// caller keeps the lanes inside the table, as the scalar step does.
inline __m128i Look8(const int32_t* table, __m128i v) {
  alignas(16) int16_t at[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(at), v);
  return _mm_packs_epi32(_mm_setr_epi32(table[at[0]], table[at[1]], table[at[2]], table[at[3]]),
                         _mm_setr_epi32(table[at[4]], table[at[5]], table[at[6]], table[at[7]]));
}

}  // namespace tav::point::lanes

#endif  // __SSE2__
#endif  // TAV_POINT_PIXEL_LANES_H
