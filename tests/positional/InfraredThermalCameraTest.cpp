// Infrared Thermal Camera against hand-computed reference pixels, at 8 and 16 bits, through Filter and
// each level's loop.
#include <gtest/gtest.h>

#include "InfraredThermalCamera.h"
#include "PositionalHarness.h"

using namespace postest;

namespace {

// One known pixel: a flat image, the settings that differ from the defaults, and the result
// expected at each depth. KnownPixels runs such cases through Filter and through each loop, while
// the smear test compares whole renders with each other and needs no reference values. Both build
// a new host and filter per run, set parameters before PreFilter, and only then filter.
struct Case {
  const char* what;
  std::map<std::string, int> params;  // over the defaults
  int32_t size;                       // flat square image
  tavRect rect;                       // the call's rectangle; its first pixel is looked at
  // The two results describe the same 11-bit value: 388 gives 388 >> 3 = 48 at 8 bits and 388 x 32
  // = 12416 at 16.
  Rgb in8, out8, in16, out16;
};

TEST(InfraredThermalCamera, KnownPixels) {
  // The seeds named here are x + y of the pixel, 500 + 500 = 1000 and 800 + 900 = 1700, so moving
  // a rectangle changes the expected noise. In the green palette rows green is twice red and blue
  // half of it, as in 24832, 49664, 12416.
  const Case cases[] = {
      {"centre pixel: seed 1000, noise 0 and 1, d 100, v 128.85", {}, 1001, {500, 500, 1, 1}, {128, 128, 128},
       {97, 1, 98}, {32768, 32768, 32768}, {24832, 256, 25088}},
      {"centre pixel, green palette", {{"popup", 1}}, 1001, {500, 500, 1, 1}, {128, 128, 128}, {97, 194, 48},
       {32768, 32768, 32768}, {24832, 49664, 12416}},
      {"(800, 900): seed 1700, noise 2 and 2, d 4748 lowered to 2550, v 153.38", {}, 1001, {800, 900, 1, 1},
       {128, 128, 128}, {42, 1, 114}, {32768, 32768, 32768}, {10752, 256, 29184}},
      {"(800, 900), green palette", {{"popup", 1}}, 1001, {800, 900, 1, 1}, {128, 128, 128}, {42, 84, 21},
       {32768, 32768, 32768}, {10752, 21504, 5376}},
      {"no radial term: grey", {{"slider3val", 0}}, 31, {0, 0, 31, 31}, {128, 128, 128}, {98, 1, 97},
       {32768, 32768, 32768}, {25088, 256, 24832}},
      {"no radial term: grey, green palette", {{"slider3val", 0}, {"popup", 1}}, 31, {3, 4, 20, 20},
       {128, 128, 128}, {98, 196, 49}, {32768, 32768, 32768}, {25088, 50176, 12544}},
      {"no radial term: black", {{"slider3val", 0}}, 31, {0, 0, 31, 31}, {0, 0, 0}, {215, 232, 1}, {0, 0, 0},
       {55040, 59392, 256}},
      {"no radial term: white", {{"slider3val", 0}}, 31, {0, 0, 31, 31}, {255, 255, 255}, {1, 1, 112},
       {65535, 65535, 65535}, {256, 256, 28672}},
      {"no radial term: white, green palette (blue 4 in 11 bits)", {{"slider3val", 0}, {"popup", 1}}, 31,
       {0, 0, 31, 31}, {255, 255, 255}, {1, 2, 0}, {65535, 65535, 65535}, {256, 512, 128}},
      {"any palette but 1 is the false-colour one", {{"slider3val", 0}, {"popup", 9}}, 31, {0, 0, 31, 31},
       {128, 128, 128}, {98, 1, 97}, {32768, 32768, 32768}, {25088, 256, 24832}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t bytes : {1, 2}) {
      SCOPED_TRACE(bytes == 1 ? "8-bit" : "16-bit");
      const Rgb& in = bytes == 1 ? c.in8 : c.in16;
      const Rgb& expected = bytes == 1 ? c.out8 : c.out16;
      TestImage src(c.size, c.size, bytes);
      src.Fill(in[0], in[1], in[2]);
      // Level 0 goes through Filter; the others call one loop directly, so a slip in a single loop
      // shows up under its own trace.
      for (int32_t level : {0, int32_t(kTavLevelPortable), int32_t(kTavLevelSSE), int32_t(kTavLevelSSE2)}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        // A new host for each level starts the image counts at 0. Its constructor has already
        // written the defaults, so the case's values must come after it.
        Made f(&InfraredThermalCamera::Create);
        for (const auto& [name, value] : c.params) f.host.ints[name] = value;
        ASSERT_EQ(0, f.Pre());
        TestImage dst(c.size, c.size, bytes);
        ASSERT_EQ(0, f.Run(src.get(), dst.get(), c.rect, 1.0, level));
        const int32_t x = c.rect.x, y = c.rect.y;
        EXPECT_EQ((Rgb{dst.Get(0, x, y), dst.Get(1, x, y), dst.Get(2, x, y)}), expected);
        // Exactly one scratch image per run, even where the radial term is off, and it has to be
        // given back.
        EXPECT_EQ(f.host.created, 1);
        EXPECT_EQ(f.host.released, 1);
      }
    }
  }
}

// "Smear" 0 takes only the image: the blur does not matter. 100 takes only the blurred copy: with
// a blur that copies it equals 0, with the real blur of a striped picture it does not.
TEST(InfraredThermalCamera, SmearChoosesBetweenImageAndBlurredCopy) {
  // Red alternates by column and blue changes every third row, so a real blur alters both; a flat
  // picture could not tell the two sources apart.
  TestImage stripes(40, 40, 1);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) stripes.SetPixel(x, y, x % 2 ? 250 : 10, 128, y % 3 ? 60 : 200);
  // Checks inside use EXPECT because gtest's ASSERT macros cannot return from a lambda that yields
  // a value.
  auto render = [&](int smear, bool copying) {
    Made f(&InfraredThermalCamera::Create);
    f.host.ints["slider2val"] = smear;
    f.host.copyingBlur = copying;
    EXPECT_EQ(0, f.Pre());
    TestImage out(40, 40, 1);
    // The same rectangle each time keeps position-dependent noise equal between renders, leaving
    // the smear and the blur as the only differences.
    EXPECT_EQ(0, f.Run(stripes.get(), out.get(), {10, 10, 20, 20}));
    EXPECT_EQ(f.host.blurs, 1);  // the blur runs whatever the smear
    return out.Pixels({10, 10, 20, 20});
  };
  const auto imageOnly = render(0, false);
  EXPECT_EQ(render(0, true), imageOnly);
  EXPECT_EQ(render(100, true), imageOnly);
  // Without this check a filter that ignored the smear setting would pass the two equalities
  // above.
  EXPECT_NE(render(100, false), imageOnly);
}

}  // namespace
