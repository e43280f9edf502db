// The point-filter frame, once for all filters: working values, edge replication, tiles, the
// cancel query, output runs, and the formats and rectangles it refuses.
#include "PointTestImages.h"

#include <gtest/gtest.h>

#include <climits>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tavThreads.h"

namespace {

using pointtest::kPoison;
using pointtest::TestImage;
using namespace tav::point;

constexpr int32_t kLevels[] = {kTavLevelPortable, kTavLevelSSE, kTavLevelSSE2};

// Keeps the working values: shows what the frame alone does to a pixel.
struct Keep {
  void operator()(int32_t&, int32_t&, int32_t&) const {}
};

// The same in eight 16-bit lanes, for the SSE2 member's 16-bit lane path.
struct Keep8 : Keep {
#if defined(__SSE2__)
  void Step8(__m128i&, __m128i&, __m128i&) const {}
#endif
};

// Writes fixed working values, to see the output conversion of values outside 0..2047.
struct Constant {
  int32_t r, g, b;
  void operator()(int32_t& R, int32_t& G, int32_t& B) const {
    R = r;
    G = g;
    B = b;
  }
};

template <typename Pixel, typename Cancel>
int32_t RunLevel(int32_t level, _tavImage* in, _tavImage* out, const tavRect& rect, const Cancel& cancel,
            const Pixel& pixel) {
  const bool wide = tavImageBytesPerSample(in) == 2;
  switch (level) {
    case kTavLevelSSE2:
      return wide ? RunRows<kTavLevelSSE2, uint16_t>(in, out, rect, cancel, pixel)
                  : RunRows<kTavLevelSSE2, uint8_t>(in, out, rect, cancel, pixel);
    case kTavLevelSSE:
      return wide ? RunRows<kTavLevelSSE, uint16_t>(in, out, rect, cancel, pixel)
                  : RunRows<kTavLevelSSE, uint8_t>(in, out, rect, cancel, pixel);
    default:
      return wide ? RunRows<kTavLevelPortable, uint16_t>(in, out, rect, cancel, pixel)
                  : RunRows<kTavLevelPortable, uint8_t>(in, out, rect, cancel, pixel);
  }
}

const auto kNever = [] { return false; };

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

TEST(PointFrame, WorkingValuesAndOutputConversion) {
  struct Case {
    int32_t in;  // working value
    uint8_t out8;
    uint16_t out16;
  };
  const Case cases[] = {
      {-1, 0, 0}, {0, 0, 0}, {7, 0, 224}, {8, 1, 256}, {2040, 255, 65280}, {2047, 255, 65504}, {2048, 255, 65504},
      {5000, 255, 65504},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out8, Out8(c.in));
    EXPECT_EQ(c.out16, Out16(c.in));
  }
  EXPECT_EQ(2040, In8(255));
  EXPECT_EQ(2047, In16(65535));
  EXPECT_EQ(0, In16(31));
  EXPECT_EQ(1, In16(32));

  // Through the frame: 8-bit 255 comes back as 255, 16-bit 65535 as 65504; values outside
  // 0..2047 are limited on the way out.
  for (int32_t level : kLevels) {
    TestImage in8(2, 1, 1), out8(2, 1, 1), in16(2, 1, 2), out16(2, 1, 2);
    in8.SetPixel(0, 0, 255, 0, 17);
    in16.SetPixel(0, 0, 65535, 0, 17 * 257);
    in8.SetPixel(1, 0, 1, 2, 3);
    in16.SetPixel(1, 0, 1, 2, 3);
    ASSERT_EQ(0, RunLevel(level, in8.get(), out8.get(), {0, 0, 1, 1}, kNever, Keep{}));
    ASSERT_EQ(0, RunLevel(level, in16.get(), out16.get(), {0, 0, 1, 1}, kNever, Keep{}));
    EXPECT_EQ((std::vector<uint32_t>{255, 0, 17}), out8.Pixels({0, 0, 1, 1}));
    EXPECT_EQ((std::vector<uint32_t>{65504, 0, 4352}), out16.Pixels({0, 0, 1, 1}));
    ASSERT_EQ(0, RunLevel(level, in8.get(), out8.get(), {1, 0, 1, 1}, kNever, Constant{-5, 2048, 1023}));
    ASSERT_EQ(0, RunLevel(level, in16.get(), out16.get(), {1, 0, 1, 1}, kNever, Constant{-5, 2048, 1023}));
    EXPECT_EQ((std::vector<uint32_t>{0, 255, 127}), out8.Pixels({1, 0, 1, 1}));
    EXPECT_EQ((std::vector<uint32_t>{0, 65504, 32736}), out16.Pixels({1, 0, 1, 1}));
  }
}

// The SSE2 member runs a step's four-lane (or eight-lane) form on whole groups of pixels and its
// scalar form on the rest; reading and writing the lanes must match the scalar path, values outside 0..2047
// included. Rows of several widths put the groups and the rest in every place of a run.
TEST(PointFrame, FourLaneStepsReadAndWriteLikeTheScalarStep) {
  struct Spread {
    void operator()(int32_t& r, int32_t& g, int32_t& b) const {
      r = 3 * r - 2048;
      b = 2047 - 2 * b;
      (void)g;
    }
  };
  struct SpreadLanes : Spread {
#if defined(__SSE2__)
    void Step4(__m128i& r, __m128i&, __m128i& b) const {
      r = _mm_sub_epi32(_mm_add_epi32(r, _mm_add_epi32(r, r)), _mm_set1_epi32(2048));
      b = _mm_sub_epi32(_mm_set1_epi32(2047), _mm_add_epi32(b, b));
    }
#endif
  };
  struct SpreadLanes8 : Spread {
#if defined(__SSE2__)
    void Step8(__m128i& r, __m128i&, __m128i& b) const {  // 3 r - 2048 stays inside int16 for r <= 2047
      r = _mm_sub_epi16(_mm_add_epi16(r, _mm_add_epi16(r, r)), _mm_set1_epi16(2048));
      b = _mm_sub_epi16(_mm_set1_epi16(2047), _mm_add_epi16(b, b));
    }
#endif
  };
#if defined(__SSE2__)
  static_assert(detail::HasStep8<SpreadLanes8>::value, "the eight-lane form is seen");
  static_assert(!detail::HasStep8<SpreadLanes>::value, "a four-lane step has none");
  static_assert(detail::HasStep4<SpreadLanes>::value, "the four-lane form is seen");
  static_assert(!detail::HasStep4<Spread>::value, "a scalar step has none");
#endif
  // Far outside 0..2047 both ways, up to the ends of int32: the packs must saturate, not wrap.
  struct Far {
    void operator()(int32_t& r, int32_t& g, int32_t& b) const {
      r = r * 1000000 - 1000000000;
      g = g == 0 ? INT32_MIN : g == 2047 ? INT32_MAX : g - 1024;
      b = -b * 65536;
    }
  };
  struct FarLanes : Far {
#if defined(__SSE2__)
    void Step4(__m128i& r, __m128i& g, __m128i& b) const {
      alignas(16) int32_t v[3][4];
      _mm_store_si128(reinterpret_cast<__m128i*>(v[0]), r);
      _mm_store_si128(reinterpret_cast<__m128i*>(v[1]), g);
      _mm_store_si128(reinterpret_cast<__m128i*>(v[2]), b);
      for (int l = 0; l < 4; ++l) Far::operator()(v[0][l], v[1][l], v[2][l]);
      r = _mm_load_si128(reinterpret_cast<const __m128i*>(v[0]));
      g = _mm_load_si128(reinterpret_cast<const __m128i*>(v[1]));
      b = _mm_load_si128(reinterpret_cast<const __m128i*>(v[2]));
    }
#endif
  };
  // The eight-lane form: the scalar result saturated to int16, as its contract allows.
  struct FarLanes8 : Far {
#if defined(__SSE2__)
    void Step8(__m128i& r, __m128i& g, __m128i& b) const {
      alignas(16) int16_t v[3][8];
      _mm_store_si128(reinterpret_cast<__m128i*>(v[0]), r);
      _mm_store_si128(reinterpret_cast<__m128i*>(v[1]), g);
      _mm_store_si128(reinterpret_cast<__m128i*>(v[2]), b);
      for (int l = 0; l < 8; ++l) {
        int32_t w[3] = {v[0][l], v[1][l], v[2][l]};
        Far::operator()(w[0], w[1], w[2]);
        for (int k = 0; k < 3; ++k) v[k][l] = int16_t(w[k] < -32768 ? -32768 : w[k] > 32767 ? 32767 : w[k]);
      }
      r = _mm_load_si128(reinterpret_cast<const __m128i*>(v[0]));
      g = _mm_load_si128(reinterpret_cast<const __m128i*>(v[1]));
      b = _mm_load_si128(reinterpret_cast<const __m128i*>(v[2]));
    }
#endif
  };
  const auto compare = [](const auto& scalarStep, const auto& laneStep, const char* name) {
    for (const int32_t bytes : {1, 2}) {
      for (const int32_t width : {1, 7, 8, 15, 16, 17, 100, 131, 300}) {
        SCOPED_TRACE(std::string(name) + ", " + std::to_string(bytes) + "-byte samples, width " +
                     std::to_string(width));
        TestImage in(width, 3, bytes), scalar(width, 3, bytes), lanes(width, 3, bytes);
        in.FillRandom(uint32_t(width * 31 + bytes));
        if (width > 2) {  // the ends of the range, where Far jumps to the ends of int32
          in.SetPixel(0, 0, 0, 0, 0);
          in.SetPixel(1, 0, bytes == 1 ? 255 : 65535, bytes == 1 ? 255 : 65535, bytes == 1 ? 255 : 65535);
        }
        const tavRect rect{0, 0, width, 3};
        for (int32_t level : kLevels) {
          ASSERT_EQ(0, RunLevel(level, in.get(), scalar.get(), rect, kNever, scalarStep));
          ASSERT_EQ(0, RunLevel(level, in.get(), lanes.get(), rect, kNever, laneStep));
          EXPECT_EQ(scalar.Pixels(rect), lanes.Pixels(rect)) << "level " << level;
        }
      }
    }
  };
  compare(Spread{}, SpreadLanes{}, "spread");
  compare(Far{}, FarLanes{}, "far");
  compare(Spread{}, SpreadLanes8{}, "spread, eight lanes");
  compare(Far{}, FarLanes8{}, "far, eight lanes");
}

// Every pixel of the rectangle reads the nearest input pixel: rows and columns clamped on their
// own, with one tile or a grid of tiles, including a rectangle wholly right of the image.
TEST(PointFrame, EdgesRepeatTheNearestPixel) {
  constexpr int32_t kW = 37, kH = 9;
  struct Area {
    const char* name;
    tavRect rect;
  };
  const Area areas[] = {
      {"around", {-4, -3, kW + 9, kH + 5}},
      {"leftTop", {-70, -2, 75, 4}},
      {"rightOf", {kW + 3, 2, 5, 3}},
      {"below", {3, kH + 1, 30, 2}},
  };
  for (int32_t bytes : {1, 2}) {
    for (int32_t columns : {1, 3}) {
      TestImage in(kW, kH, bytes, columns, columns == 1 ? 1 : 2);
      in.FillRandom(7);
      for (const Area& a : areas) {
        for (int32_t level : kLevels) {
          SCOPED_TRACE(testing::Message() << a.name << " bytes " << bytes << " tiles " << columns << " level "
                                          << level);
          TestImage out(a.rect.w, a.rect.h, bytes, 1, 1, a.rect.x, a.rect.y);
          ASSERT_EQ(0, RunLevel(level, in.get(), out.get(), a.rect, kNever, Keep{}));
          std::vector<uint32_t> want;
          for (int32_t y = a.rect.y; y < a.rect.y + a.rect.h; ++y)
            for (int32_t x = a.rect.x; x < a.rect.x + a.rect.w; ++x)
              for (int p = 0; p < 3; ++p) {
                const uint32_t s = in.Get(p, Clamp(x, 0, kW - 1), Clamp(y, 0, kH - 1));
                want.push_back(bytes == 1 ? s : (s >> 5) << 5);
              }
          EXPECT_EQ(want, out.Pixels(a.rect));
        }
      }
      EXPECT_EQ(in.counts().locks, in.counts().unlocks);
      if (columns > 1) {
        EXPECT_GT(in.counts().locks, 10);  // strip mode: a lock per row
      }
    }
  }
}

// Rows end on every kind of run boundary: a row starting on a 64- or 128-byte line, rows shorter
// than a run (flushed when the next row starts), rows spanning several runs. Only the rectangle
// changes; padding, neighbours and the gaps between planes keep their poison.
TEST(PointFrame, RunsWriteExactlyTheRectangle) {
  const tavRect rects[] = {{0, 0, 3, 4}, {0, 0, 64, 2}, {1, 1, 63, 3}, {5, 0, 130, 2},
                           {0, 2, 200, 3}, {61, 1, 70, 4}, {127, 0, 1, 5}, {2, 3, 129, 1}};
  for (int32_t bytes : {1, 2}) {
    TestImage in(200, 5, bytes);
    in.FillRandom(11);
    for (const tavRect& r : rects) {
      for (int32_t level : kLevels) {
        SCOPED_TRACE(testing::Message() << "rect " << r.x << "," << r.y << " " << r.w << "x" << r.h << " bytes "
                                        << bytes << " level " << level);
        TestImage out(200, 5, bytes), out8(200, 5, bytes);
        const std::vector<uint8_t> before = out.Bytes();
        ASSERT_EQ(0, RunLevel(level, in.get(), out.get(), r, kNever, Keep{}));
        ASSERT_EQ(0, RunLevel(level, in.get(), out8.get(), r, kNever, Keep8{}));
        EXPECT_EQ(out.Bytes(), out8.Bytes());
        // Same image through the rectangle's pixels: write them into a copy of the poison and compare.
        TestImage want(200, 5, bytes);
        for (int32_t y = r.y; y < r.y + r.h; ++y)
          for (int32_t x = r.x; x < r.x + r.w; ++x)
            for (int p = 0; p < 3; ++p) {
              const uint32_t s = in.Get(p, x, y);
              want.Set(p, x, y, bytes == 1 ? s : (s >> 5) << 5);
            }
        EXPECT_EQ(want.Bytes(), out.Bytes());
        EXPECT_NE(before, out.Bytes());
      }
    }
  }
}

// The cancel query is asked once before each row. A true answer before the first row writes
// nothing; later, the rows before are complete, the short run at the end of the last one
// included, and the rest keeps what it held. The result is 0 either way.
TEST(PointFrame, CancelStopsBeforeARow) {
  for (int32_t bytes : {1, 2}) {
    for (int32_t level : kLevels) {
      for (int32_t stopAt : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << "bytes " << bytes << " level " << level << " stop before row " << stopAt);
        TestImage in(3, 5, bytes), out(3, 5, bytes);
        in.Fill(10, 20, 30);
        int32_t asked = 0;
        const auto cancel = [&] { return asked++ == stopAt; };
        ASSERT_EQ(0, RunLevel(level, in.get(), out.get(), {0, 0, 3, 5}, cancel, Keep{}));
        EXPECT_EQ(stopAt + 1, asked);
        for (int32_t y = 0; y < 5; ++y) {
          const uint32_t w = y < stopAt ? (bytes == 1 ? 10u : 0u) : (bytes == 1 ? kPoison : 0xA5A5u);
          EXPECT_EQ(w, out.Get(0, 2, y)) << "row " << y;
        }
      }
    }
  }
}

// Rows split over threads: the cancel query is asked on the calling thread only; a cancel that
// is pending when the call starts writes nothing; a later one ends the call with 0.
TEST(PointFrame, CancelIsAskedOnTheCallingThreadOnly) {
  struct RestoreThreads {
    ~RestoreThreads() { tav::SetThreadCount(0); }
  } restore;
  tav::SetThreadCount(8);
  const std::thread::id caller = std::this_thread::get_id();
  for (int32_t bytes : {1, 2}) {
    for (int32_t stopAt : {0, 2}) {
      SCOPED_TRACE(testing::Message() << "bytes " << bytes << " stop at ask " << stopAt);
      TestImage in(64, 2000, bytes), out(64, 2000, bytes);
      in.Fill(10, 20, 30);
      std::atomic<int32_t> asked{0}, elsewhere{0};
      const auto cancel = [&] {
        if (std::this_thread::get_id() != caller) ++elsewhere;
        return asked++ == stopAt;
      };
      ASSERT_EQ(0, RunLevel(kTavLevelSSE2, in.get(), out.get(), {0, 0, 64, 2000}, cancel, Keep{}));
      EXPECT_EQ(0, elsewhere.load());
      // At most once per row of the caller's bands, and never after the answer that stopped it.
      EXPECT_GE(asked.load(), 1);
      EXPECT_LE(asked.load(), stopAt + 1);
      if (stopAt == 0) {
        for (int32_t y = 0; y < 2000; y += 37) EXPECT_EQ(bytes == 1 ? kPoison : 0xA5A5u, out.Get(0, 5, y)) << y;
      }
    }
  }
}

TEST(PointFrame, RefusesFormatsItCannotServe) {
  struct Case {
    const char* name;
    tavColorMode inMode;
    int32_t inBytes;
    tavColorMode outMode;
    int32_t outBytes;
  };
  const Case cases[] = {
      {"grey8", tavColorModeGray, 1, tavColorModeGray, 1},    {"grey16", tavColorModeGray, 2, tavColorModeGray, 2},
      {"cmyk8", tavColorModeCMYK, 1, tavColorModeCMYK, 1},    {"cmyk16", tavColorModeCMYK, 2, tavColorModeCMYK, 2},
      {"rgb8to16", tavColorModeRGB, 1, tavColorModeRGB, 2},   {"rgb16to8", tavColorModeRGB, 2, tavColorModeRGB, 1},
      {"rgbToGrey", tavColorModeRGB, 1, tavColorModeGray, 1}, {"rgbToCmyk", tavColorModeRGB, 1, tavColorModeCMYK, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the format fields matter to the dispatcher.
    _tavImage in{};
    in.channels = c.inMode == tavColorModeGray ? 1 : c.inMode == tavColorModeCMYK ? 4 : 3;
    in.bitsPerPixel = 8 * c.inBytes * in.channels;
    _tavImage out{};
    out.channels = c.outMode == tavColorModeGray ? 1 : c.outMode == tavColorModeCMYK ? 4 : 3;
    out.bitsPerPixel = 8 * c.outBytes * out.channels;
    bool ran = false;
    EXPECT_EQ(83, Dispatch(&in, &out, kTavLevelSSE2, [&](int32_t, int32_t) {
                ran = true;
                return 0;
              }));
    EXPECT_FALSE(ran);
  }
  TestImage a(2, 2, 1), b(2, 2, 2);
  EXPECT_EQ(1, SampleBytesOf(a.get(), a.get()));
  EXPECT_EQ(2, SampleBytesOf(b.get(), b.get()));
}

TEST(PointFrame, LevelChoiceOfTheDispatcher) {
  struct Case {
    int32_t level, member;
  };
  const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 1}, {0, 1}, {-7, 1}, {99, 1}};
  TestImage img(2, 2, 2);
  for (const Case& c : cases) {
    int32_t got = 0, bytes = 0;
    EXPECT_EQ(5, Dispatch(img.get(), img.get(), c.level, [&](int32_t b, int32_t l) {
                bytes = b;
                got = l;
                return 5;
              }));
    EXPECT_EQ(c.member, got) << "level " << c.level;
    EXPECT_EQ(2, bytes);
  }
}

// A rectangle that one output tile does not hold, or an input row without a tile, is refused
// with 80 before anything is written; an empty rectangle writes nothing and succeeds. Every
// region taken is given back.
TEST(PointFrame, RectanglesItRefuses) {
  for (int32_t level : kLevels) {
    SCOPED_TRACE(level);
    TestImage in(20, 10, 1);
    in.FillRandom(3);
    {
      TestImage out(20, 10, 1);
      const std::vector<uint8_t> before = out.Bytes();
      for (const tavRect& r : {tavRect{-1, 0, 5, 5}, tavRect{16, 0, 5, 5}, tavRect{0, 8, 5, 3}, tavRect{30, 30, 2, 2}}) {
        EXPECT_EQ(80, RunLevel(level, in.get(), out.get(), r, kNever, Keep{}));
      }
      EXPECT_EQ(before, out.Bytes());
      for (const tavRect& r : {tavRect{0, 0, 0, 5}, tavRect{0, 0, 5, 0}, tavRect{3, 3, -2, 4}, tavRect{50, 50, 0, 0}}) {
        EXPECT_EQ(0, RunLevel(level, in.get(), out.get(), r, kNever, Keep{}));
      }
      EXPECT_EQ(before, out.Bytes());
    }
    {
      // An output split into tiles: the rectangle crosses from one into the next.
      TestImage out(20, 10, 1, 2, 1);
      const std::vector<uint8_t> before = out.Bytes();
      EXPECT_EQ(80, RunLevel(level, in.get(), out.get(), {0, 0, 20, 2}, kNever, Keep{}));
      EXPECT_EQ(before, out.Bytes());
      EXPECT_EQ(out.counts().locks, out.counts().unlocks);
    }
    {
      // An input whose record has no tile for its lower rows.
      TestImage partial(20, 10, 1, 1, 2);
      partial.get()->tileCount = 1;
      TestImage out(20, 10, 1);
      const std::vector<uint8_t> before = out.Bytes();
      EXPECT_EQ(80, RunLevel(level, partial.get(), out.get(), {0, 0, 20, 10}, kNever, Keep{}));
      EXPECT_EQ(before, out.Bytes());
      partial.get()->tileCount = 2;
      EXPECT_EQ(partial.counts().locks, partial.counts().unlocks);
    }
  }
}

TEST(PointFrame, LevelsAndTilesAgree) {
  // An arithmetic that mixes the channels, so that a plane mix-up or a misplaced pixel shows.
  struct Mix {
    void operator()(int32_t& r, int32_t& g, int32_t& b) const {
      const int32_t m = (r + 2 * g + b) / 4;
      r = 2 * r - m;
      g = (g + b) / 2;
      b = 2047 - b;
    }
  };
  pointtest::ExpectLevelsAndTilesAgree(pointtest::FrameMembers(Mix{}));
}

}  // namespace
