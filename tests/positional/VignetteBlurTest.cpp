// Vignette Blur against hand-computed reference pixels, at 8 and 16 bits, through Filter and each
// level's loop.
#include <gtest/gtest.h>

#include "PositionalHarness.h"
#include "VignetteBlur.h"

using namespace postest;

namespace {

struct Case {
  const char* what;
  std::map<std::string, int> params;  // over the defaults
  int32_t x, y;                       // the pixel looked at, on a flat 101 x 101 image
  Rgb in8, out8, in16, out16;
};

// On a 101 x 101 image the circle's shape value is 30 x the distance along the centre row and
// 2121 in the corners; the mask curve at the defaults is 0 up to 355, 2045 at 1500 and 2047 from
// 1507 on. Type 3 fades to 2000 without noise; the 8-bit mask reads back in multiples of 8. The
// blurred cases take a blurred copy equal to the flat image.
TEST(VignetteBlur, KnownPixels) {
  const std::map<std::string, int> fade{{"blurpopup", 3}, {"slider1val", 100}};
  auto with = [&](std::map<std::string, int> extra) {
    extra.insert(fade.begin(), fade.end());
    return extra;
  };
  const Case cases[] = {
      {"fade, corner: mask 2047 (8-bit 2040), black", fade, 0, 0, {0, 0, 0}, {249, 249, 249}, {0, 0, 0},
       {63968, 63968, 63968}},
      {"fade, corner: white", fade, 100, 100, {255, 255, 255}, {250, 250, 250}, {65535, 65535, 65535},
       {64000, 64000, 64000}},
      {"fade, N 330 eleven pixels from the centre: mask 0", fade, 61, 50, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
       {0, 0, 0}},
      {"fade, N 330 on the centre column", fade, 50, 39, {77, 77, 77}, {77, 77, 77}, {31000, 31000, 31000},
       {30976, 30976, 30976}},
      {"fade, N 1500 at the edge of the centre row: mask 2045", fade, 100, 50, {0, 0, 0}, {249, 249, 249},
       {0, 0, 0}, {63904, 63904, 63904}},
      {"fade, a square image: the ellipse is the circle", with({{"popup", 1}}), 100, 50, {0, 0, 0},
       {249, 249, 249}, {0, 0, 0}, {63904, 63904, 63904}},
      {"fade, rectangle without mask blur: 2048 on the border", with({{"popup", 3}}), 0, 50, {0, 0, 0},
       {249, 249, 249}, {0, 0, 0}, {63968, 63968, 63968}},
      {"fade, rectangle: -1952 limited to -500 at the centre", with({{"popup", 3}}), 50, 50, {10, 20, 30},
       {10, 20, 30}, {2600, 5200, 7800}, {2592, 5184, 7776}},
      {"opacity 0", {{"slider1val", 0}}, 0, 0, {1, 2, 3}, {1, 2, 3}, {100, 200, 300}, {96, 192, 288}},
      {"blur, corner: noise 13 on the flat blurred copy", {{"slider1val", 100}}, 0, 0, {128, 128, 128},
       {129, 129, 129}, {32768, 32768, 32768}, {33152, 33152, 33152}},
      {"blur, next pixel: noise -6", {{"slider1val", 100}}, 1, 0, {128, 128, 128}, {127, 127, 127},
       {32768, 32768, 32768}, {32576, 32576, 32576}},
      {"brightened blur, corner: 600 over the blurred copy", {{"slider1val", 100}, {"blurpopup", 1}}, 0, 0,
       {128, 128, 128}, {204, 204, 204}, {32768, 32768, 32768}, {52352, 52352, 52352}},
      {"an unknown type is the finer blur", {{"slider1val", 100}, {"blurpopup", 8}}, 0, 0, {128, 128, 128},
       {129, 129, 129}, {32768, 32768, 32768}, {33152, 33152, 33152}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t bytes : {1, 2}) {
      SCOPED_TRACE(bytes == 1 ? "8-bit" : "16-bit");
      const Rgb& in = bytes == 1 ? c.in8 : c.in16;
      const Rgb& expected = bytes == 1 ? c.out8 : c.out16;
      TestImage src(101, 101, bytes);
      src.Fill(in[0], in[1], in[2]);
      for (int32_t level : {0, int32_t(kTavLevelPortable), int32_t(kTavLevelSSE), int32_t(kTavLevelSSE2)}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        Made f(&VignetteBlur::Create);
        for (const auto& [name, value] : c.params) f.host.ints[name] = value;
        f.host.copyingBlur = true;
        ASSERT_EQ(0, f.Pre());
        TestImage dst(101, 101, bytes);
        ASSERT_EQ(0, f.Run(src.get(), dst.get(), {0, 0, 101, 101}, 1.0, level));
        EXPECT_EQ((Rgb{dst.Get(0, c.x, c.y), dst.Get(1, c.x, c.y), dst.Get(2, c.x, c.y)}), expected);
        EXPECT_EQ(f.host.created, 2);
        EXPECT_EQ(f.host.released, 2);
      }
    }
  }
}

// The fade has no noise and the masks depend on the place only: any cut of the image into call
// rectangles gives the bytes of one call over the whole image, for every shape.
TEST(VignetteBlur, FadeIsTheSameInEveryTiling) {
  for (int shape = 0; shape <= 3; ++shape) {
    for (int32_t bytes : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "shape " << shape << " bytes " << bytes);
      TestImage in(120, 90, bytes);
      in.FillRandom(9);
      Made f(&VignetteBlur::Create);
      f.host.ints["blurpopup"] = 3;
      f.host.ints["popup"] = shape;
      f.host.points["positionPicker"] = tavPoint{70, 30};
      ASSERT_EQ(0, f.Pre());
      TestImage whole(120, 90, bytes), tiled(120, 90, bytes);
      ASSERT_EQ(0, f.Run(in.get(), whole.get(), {0, 0, 120, 90}));
      for (int32_t y = 0; y < 90; y += 37)
        for (int32_t x = 0; x < 120; x += 50)
          ASSERT_EQ(0, f.Run(in.get(), tiled.get(), {x, y, std::min(50, 120 - x), std::min(37, 90 - y)}));
      EXPECT_EQ(whole.Bytes(), tiled.Bytes());
    }
  }
}

// Shape 3 is shape 2 without the mask blur; shapes beyond the list leave the image as it is.
TEST(VignetteBlur, RectangleShapesAndUnknownShapes) {
  TestImage in(80, 60, 2);
  in.FillRandom(4);
  auto render = [&](int shape) {
    Made f(&VignetteBlur::Create);
    f.host.ints["blurpopup"] = 3;
    f.host.ints["popup"] = shape;
    EXPECT_EQ(0, f.Pre());
    TestImage out(80, 60, 2);
    EXPECT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 80, 60}));
    EXPECT_EQ(f.host.blurs, shape == 2 ? 1 : 0);
    return out.Pixels({0, 0, 80, 60});
  };
  EXPECT_NE(render(2), render(3));
  for (int shape : {4, -1, 1000}) EXPECT_EQ(render(shape), in.Pixels({0, 0, 80, 60})) << shape;
}

}  // namespace
