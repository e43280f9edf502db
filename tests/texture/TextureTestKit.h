// What the texture-filter tests share: a filter over the conformance host with settings over its
// defaults, a run of Filter, and the two checks every kernel filter must pass: the same output
// whether the input holds the whole image or only the needed rectangle at every preview scale,
// and the same output for an image rendered whole or in tiles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConformanceHost.h"
#include "PointTestImages.h"
#include "ipmLUFilter.h"
#include "ipmModule.h"

namespace texturetest {

using pointtest::TestImage;
using Settings = std::map<std::string, int>;

struct Instance {
  Instance(ipmFilterFactory factory, const Settings& settings) : filter(factory(host.get())) {
    filter->GetDefaultParameters();
    for (const auto& [name, value] : settings) host.ints[name] = value;
    TestImage picture(16, 16, 1);
    IPM_CALL_PREFILTER call{picture.get(), 1.0, 1, 0, 1, 0, 0};
    prefilter = filter->PreFilter(&call);
  }
  int Run(_tavImage* in, _tavImage* out, const tavRect& rect, double scale = 1.0) {
    IPM_CALL_FILTER call{in, out, rect, scale, 4, 0};
    return filter->Filter(&call);
  }
  conformance::ConformanceHost host;
  std::unique_ptr<ipmFilter> filter;
  int prefilter = -1;
};

// An input pixel that varies smoothly with a little noise, as photographs do.
inline void FillPhoto(TestImage& image, int32_t w, int32_t h, uint32_t seed) {
  uint32_t s = seed;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int p = 0; p < 3; ++p) {
        s = s * 1664525u + 1013904223u;
        const int32_t base = (x * (3 + p) + y * (5 - p)) % 512;
        const int32_t v = (base < 256 ? base : 511 - base) + int32_t(s >> 28) - 8;
        const int32_t c = v < 0 ? 0 : v > 255 ? 255 : v;
        image.Set(p, x, y, image.bytes() == 1 ? uint32_t(c) : uint32_t(c) * 257u);
      }
}

// For preview factors 1..maxFactor (scale 1 / f): the filter's margin at that scale gives the
// rectangle the host supplies; an input holding only that rectangle (one tile) gives what the
// whole input gives, for a tile inside the image and one at its corner. So no call reads beyond
// what it is given, and every call succeeds.
inline void ExpectEveryPreviewScaleReadsOnlyItsMargin(ipmFilterFactory factory, const Settings& settings,
                                                     int32_t maxFactor, int32_t bytes) {
  constexpr int32_t kW = 640, kH = 480;
  Instance f(factory, settings);
  ASSERT_EQ(0, f.prefilter);
  TestImage full(kW, kH, bytes);
  FillPhoto(full, kW, kH, 99);
  for (int32_t factor = 1; factor <= maxFactor; ++factor) {
    const double scale = 1.0 / factor;
    for (const tavRect rect : {tavRect{300, 200, 64, 48}, tavRect{0, 0, 37, 29}}) {
      SCOPED_TRACE(testing::Message() << "factor " << factor << ", rectangle at " << rect.x << ", " << rect.y);
      IPM_CALL_GETFILTERBOUNDS bounds{kW, kH, rect, rect, scale};
      ASSERT_EQ(0, f.filter->GetFilterBounds(&bounds));
      tavRect needed = bounds.needed;
      _tavImage* part = tavImageCreate4Image(full.get(), &needed);
      ASSERT_NE(nullptr, part);
      tavPoint at{needed.x, needed.y};
      ASSERT_EQ(0, tavImageCopy(full.get(), part, &needed, &at, 7));
      TestImage fromFull(rect.w, rect.h, bytes, 1, 1, rect.x, rect.y), fromPart(rect.w, rect.h, bytes, 1, 1, rect.x,
                                                                                rect.y);
      EXPECT_EQ(0, f.Run(full.get(), fromFull.get(), rect, scale));
      EXPECT_EQ(0, f.Run(part, fromPart.get(), rect, scale));
      tavImageRelease(part);
      ASSERT_EQ(fromFull.Pixels(rect), fromPart.Pixels(rect));
    }
  }
}

// A 1500 x 1200 image rendered as one rectangle and as 256-pixel tiles: every pixel for which
// same(x, y, tile) holds must come out the same.
inline void ExpectTilesJoin(Instance& f, int32_t bytes,
                            const std::function<bool(int32_t x, int32_t y, const tavRect& tile)>& same) {
  constexpr int32_t kW = 1500, kH = 1200, kTile = 256;
  TestImage in(kW, kH, bytes);
  FillPhoto(in, kW, kH, 7);
  TestImage whole(kW, kH, bytes), tiled(kW, kH, bytes);
  ASSERT_EQ(0, f.Run(in.get(), whole.get(), {0, 0, kW, kH}));
  std::vector<tavRect> tiles;
  for (int32_t y = 0; y < kH; y += kTile)
    for (int32_t x = 0; x < kW; x += kTile) {
      const tavRect t{x, y, std::min(kTile, kW - x), std::min(kTile, kH - y)};
      tiles.push_back(t);
      ASSERT_EQ(0, f.Run(in.get(), tiled.get(), t));
    }
  int64_t compared = 0, differing = 0;
  for (const tavRect& t : tiles)
    for (int32_t y = t.y; y < t.y + t.h; ++y)
      for (int32_t x = t.x; x < t.x + t.w; ++x) {
        if (!same(x, y, t)) continue;
        ++compared;
        for (int p = 0; p < 3; ++p)
          if (whole.Get(p, x, y) != tiled.Get(p, x, y)) {
            if (++differing < 5) ADD_FAILURE() << "pixel " << x << ", " << y << " plane " << p;
          }
      }
  EXPECT_EQ(0, differing);
  EXPECT_GT(compared, int64_t(kW) * kH / 2);
}

}  // namespace texturetest
