// Pixels of the graduated and bi-colour filters on flat images: one pixel rendered alone, at 8
// and 16 bits, through Filter and each level's loop.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "PositionalHarness.h"

namespace postest {

struct FlatCase {
  const char* what;
  std::map<std::string, int> ints;  // over the defaults
  int32_t x, y;                     // the pixel rendered, alone
  Rgb in8, out8;
  std::map<std::string, std::array<int, 3>> colours = {};  // bytes, over the defaults
};

// The pixel of a side x side image filled with c.in8 (at 16 bits with in8 x 256, the same working
// value) must come out as c.out8; at 16 bits as the same working value, so the high bytes are
// c.out8 and the low five bits clear.
inline void ExpectFlatPixel(ipmFilterFactory factory, const FlatCase& c, int32_t side,
                            const char* hostId = kTavBuiltInHostId) {
  SCOPED_TRACE(c.what);
  for (int32_t bytes : {1, 2}) {
    SCOPED_TRACE(bytes == 1 ? "8-bit" : "16-bit");
    const uint32_t scale = bytes == 1 ? 1 : 256;
    TestImage src(side, side, bytes);
    src.Fill(c.in8[0] * scale, c.in8[1] * scale, c.in8[2] * scale);
    for (int32_t level : {0, int32_t(kTavLevelPortable), int32_t(kTavLevelSSE), int32_t(kTavLevelSSE2)}) {
      SCOPED_TRACE(testing::Message() << "level " << level);
      Made f(factory, hostId);
      f.host.copyingBlur = true;
      for (const auto& [name, value] : c.ints) f.host.ints[name] = value;
      for (const auto& [name, value] : c.colours) f.host.colours[name] = value;
      ASSERT_EQ(0, f.Pre());
      TestImage dst(side, side, bytes);
      ASSERT_EQ(0, f.Run(src.get(), dst.get(), {c.x, c.y, 1, 1}, 1.0, level));
      const Rgb got{dst.Get(0, c.x, c.y), dst.Get(1, c.x, c.y), dst.Get(2, c.x, c.y)};
      if (bytes == 1) {
        EXPECT_EQ(got, c.out8);
      } else {
        EXPECT_EQ((Rgb{got[0] >> 8, got[1] >> 8, got[2] >> 8}), c.out8);
        EXPECT_EQ((got[0] | got[1] | got[2]) & 31u, 0u);
      }
    }
  }
}

}  // namespace postest
