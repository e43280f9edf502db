// The positional frame's shared pieces: the centre point, the gradient angle and the dither.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "PointTestImages.h"
#include "PositionalFrame.h"

using namespace tav::position;

namespace {

TEST(PositionalFrame, CentrePoint) {
  const struct {
    tavPoint picked, origin;
    int32_t w, h;
    double scale;
    int32_t cx, cy;
  } cases[] = {
      {{-1, -1}, {0, 0}, 100, 80, 1.0, 49, 39},
      {{-1, -1}, {0, 0}, 101, 101, 1.0, 50, 50},
      {{-1, -1}, {300, 200}, 101, 101, 0.25, 50, 50},  // the middle is the image's, at any scale
      {{-1, 5}, {0, 0}, 100, 100, 0.5, 0, 2},            // one coordinate -1 is an ordinary point
      {{-1, 5}, {0, 0}, 100, 100, 3.0, -3, 15},
      {{1000, 500}, {0, 0}, 4000, 2000, 0.25, 250, 125},
      {{320, 215}, {300, 200}, 90, 70, 1.0, 20, 15},  // the corner first, then the scale
      {{320, 215}, {300, 200}, 90, 70, 0.5, 10, 7},
      {{INT32_MAX, INT32_MIN}, {-5, 5}, 10, 10, 1.0, INT32_MAX, INT32_MIN},  // saturates
  };
  for (const auto& c : cases) {
    const Centre r = CentreOf(c.picked, c.origin, c.w, c.h, c.scale);
    EXPECT_EQ(r.x, c.cx) << c.picked.x << ", " << c.picked.y << " scale " << c.scale;
    EXPECT_EQ(r.y, c.cy) << c.picked.x << ", " << c.picked.y << " scale " << c.scale;
  }
}

TEST(PositionalFrame, GradientAngleScaledToThousandths) {
  const struct {
    int32_t rotation, sine, cosine;
  } cases[] = {{0, 999, -1}, {90, -4, -999}, {180, -999, 6}, {270, 9, 999}, {360, 999, -11}};
  for (const auto& c : cases) {
    const double a = GradientAngle(c.rotation);
    EXPECT_EQ(int32_t(std::sin(a) * 1000.0), c.sine) << c.rotation;
    EXPECT_EQ(int32_t(1000.0 * std::cos(a)), c.cosine) << c.rotation;
  }
}

TEST(PositionalFrame, DitherSequences) {
  // Fifteen bits modulo 50 less 25, from a rectangle at (0, 0).
  Dither d(tavRect{0, 0, 9, 9});
  const int32_t noise[] = {13, -6, 13, 12, -20};
  for (int32_t n : noise) EXPECT_EQ(Dither::Bits15(d.Step()) % 50 - 25, n);
  // Bits 16 and 17 of two steps per pixel.
  Dither e(tavRect{0, 0, 9, 9});
  const int32_t pairs[][2] = {{2, 3}, {2, 1}, {3, 1}};
  for (const auto& p : pairs) {
    EXPECT_EQ(Dither::Bits2(e.Step()), p[0]);
    EXPECT_EQ(Dither::Bits2(e.Step()), p[1]);
  }
  // Seeded with x + y: (300, 700) starts where (1000, 0) does.
  Dither a(tavRect{300, 700, 1, 1}), b(tavRect{1000, 0, 5, 5});
  EXPECT_EQ(a.Step(), b.Step());
  // Negative corners wrap as unsigned state.
  Dither n(tavRect{-3, 1, 1, 1});
  EXPECT_EQ(n.state, 0xFFFFFFFEu);
}

// A band of rows starts its dither where the rows above it left it: Skip(n) lands where n steps
// land, for counts around the powers of two its rounds take apart and beyond 32 bits.
TEST(PositionalFrame, DitherSkipLandsWhereSteppingLands) {
  const uint64_t counts[] = {0, 1, 2, 3, 7, 8, 255, 256, 1000, 65537};
  for (const uint32_t seed : {0u, 12345u, 0xFFFFFFFEu}) {
    Dither stepped{tavRect{0, 0, 1, 1}};
    stepped.state = seed;
    uint64_t done = 0;
    for (const uint64_t n : counts) {
      while (done < n) {
        stepped.Step();
        ++done;
      }
      Dither skipped{tavRect{0, 0, 1, 1}};
      skipped.state = seed;
      skipped.Skip(n);
      EXPECT_EQ(stepped.state, skipped.state) << "seed " << seed << ", " << n << " steps";
    }
  }
  // The state has period 2^32: a skip of 2^32 + 5 is one of 5.
  Dither far{tavRect{0, 0, 1, 1}}, near{tavRect{0, 0, 1, 1}};
  far.Skip((uint64_t(1) << 32) + 5);
  near.Skip(5);
  EXPECT_EQ(far.state, near.state);
}

TEST(PositionalFrame, GuardsForDegenerateSizes) {
  EXPECT_EQ(NonZero(0), 1);
  EXPECT_EQ(NonZero(-7), -7);
  EXPECT_EQ(TruncSat(std::nan("")), 0);
  EXPECT_EQ(TruncSat(1e300), INT32_MAX);
  EXPECT_EQ(TruncSat(-1e300), INT32_MIN);
  EXPECT_EQ(TruncSat(-2.9), -2);
  EXPECT_EQ(RoundedHypot(1500, 1500), 2121);
  EXPECT_EQ(RoundedHypot(int64_t(1) << 40, 0), int64_t(1) << 30);
  const tavRect r = GrowClipped({10, 5, 20, 20}, 8, 35, 100);
  EXPECT_EQ(r.x, 2);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.w, 33);
  EXPECT_EQ(r.h, 33);
}

// A step that uses everything the frame hands over: the column, a draw of the per-call dither in
// pixel order, every scratch value, and results outside 0..2047 both ways.
template <int N>
struct PlacedStep {
  Dither dither{tavRect{3, 4, 0, 0}};
  int32_t row = 0;
  void Row(int32_t y) { row = y; }
  void operator()(int32_t x, int32_t v[3], const int32_t* e) {
    const int32_t d = Dither::Bits15(dither.Step()) % 301 - 150;
    int32_t side = 0;
    for (int k = 0; k < 3 * N; ++k) side += (k + 1) * e[k];
    int32_t ends = 0;
    if constexpr (N > 0) ends = e[0] - e[3 * N - 1];
    v[0] = 3 * v[0] - 2048 + d + ends;
    v[1] = v[1] + 7 * x - 5 * row + side % 911;
    v[2] = 2047 - 2 * v[2] + d * x;
  }
};

// The same step offered four pixels at a time: each lane through the scalar step, in lane order,
// so the result is the scalar one exactly when the frame feeds and stores the lanes as it should.
template <int N>
struct PlacedStepLanes : PlacedStep<N> {
#if defined(__SSE2__)
  void Step4(int32_t x, __m128i v[3], const __m128i* extra) {
    alignas(16) int32_t in[3][4];
    alignas(16) int32_t side[3 * N + 1][4];
    for (int c = 0; c < 3; ++c) _mm_store_si128(reinterpret_cast<__m128i*>(in[c]), v[c]);
    for (int k = 0; k < 3 * N; ++k) _mm_store_si128(reinterpret_cast<__m128i*>(side[k]), extra[k]);
    for (int l = 0; l < 4; ++l) {
      int32_t px[3] = {in[0][l], in[1][l], in[2][l]};
      int32_t e[3 * N + 1];
      for (int k = 0; k < 3 * N; ++k) e[k] = side[k][l];
      PlacedStep<N>::operator()(x + l, px, e);
      for (int c = 0; c < 3; ++c) in[c][l] = px[c];
    }
    for (int c = 0; c < 3; ++c) v[c] = _mm_load_si128(reinterpret_cast<const __m128i*>(in[c]));
  }
#endif
};

template <int32_t Level, typename Sample, int N, typename Pixel>
int32_t RunPlaced(_tavImage* in, _tavImage* const* extra, _tavImage* out, const tavRect& rect, Pixel pixel) {
  return RunPlacedRows<Level, Sample, N>(in, extra, out, rect, [] { return false; }, pixel);
}

template <int N>
void ComparePlacedLanes() {
#if defined(__SSE2__)
  static_assert(detail::HasPlacedStep4<PlacedStepLanes<N>>::value, "the four-lane form is seen");
  static_assert(!detail::HasPlacedStep4<PlacedStep<N>>::value, "a scalar step has none");
#endif
  for (const int32_t bytes : {1, 2}) {
    for (const int32_t width : {1, 7, 8, 15, 16, 17, 100, 131, 300}) {
      SCOPED_TRACE(std::to_string(N) + " scratch images, " + std::to_string(bytes) + "-byte samples, width " +
                   std::to_string(width));
      constexpr int32_t kRows = 4;
      // Tiles of different cuts in the input and the scratch images break the rows into stretches
      // at different places; the rectangle reaches one pixel beyond the input on each side.
      pointtest::TestImage in(width, kRows, bytes, width > 20 ? 3 : 1, 2);
      pointtest::TestImage s0(width, kRows, bytes, width > 20 ? 2 : 1, 1), s1(width, kRows, bytes, 1, 2);
      in.FillRandom(uint32_t(width * 7 + bytes));
      s0.FillRandom(uint32_t(width * 11 + bytes));
      s1.FillRandom(uint32_t(width * 13 + bytes));
      _tavImage* const extra[2] = {s0.get(), s1.get()};
      const tavRect rect{-1, 0, width + 2, kRows};
      pointtest::TestImage scalar(width + 2, kRows, bytes, 1, 1, -1, 0), lanes(width + 2, kRows, bytes, 1, 1, -1, 0);
      const auto run = [&](auto level, pointtest::TestImage& out, auto pixel) {
        constexpr int32_t L = decltype(level)::value;
        return bytes == 1 ? RunPlaced<L, uint8_t, N>(in.get(), extra, out.get(), rect, pixel)
                          : RunPlaced<L, uint16_t, N>(in.get(), extra, out.get(), rect, pixel);
      };
      const auto both = [&](auto level) {
        ASSERT_EQ(0, run(level, scalar, PlacedStep<N>{}));
        ASSERT_EQ(0, run(level, lanes, PlacedStepLanes<N>{}));
        EXPECT_EQ(scalar.Pixels(rect), lanes.Pixels(rect)) << "level " << decltype(level)::value;
      };
      both(std::integral_constant<int32_t, kTavLevelPortable>{});
      both(std::integral_constant<int32_t, kTavLevelSSE>{});
      both(std::integral_constant<int32_t, kTavLevelSSE2>{});
    }
  }
}

// The four-lane path: the same pixels, columns, scratch values and dither draws as the scalar
// loop, for rows of every width around a round, tiles and edges included.
TEST(PositionalFrame, FourLaneStepsSeeAndWriteWhatTheScalarStepDoes) {
  ComparePlacedLanes<0>();
  ComparePlacedLanes<1>();
  ComparePlacedLanes<2>();
}

}  // namespace
