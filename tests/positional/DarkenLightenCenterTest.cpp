// Darken/Lighten Center against hand-computed reference pixels, at 8 and 16 bits, through Filter and
// each level's loop.
#include <gtest/gtest.h>

#include "PositionalHarness.h"

using namespace postest;

namespace {

// Input and expected colour are kept separately for the two depths because the working values have
// 11 bits. An 8-bit sample enters as eight times its value and leaves divided by eight, while a
// 16-bit one drops its low five bits, so 51234 comes back as 51232 even with no change.
struct Case {
  const char* what;
  std::map<std::string, int> params;  // over the defaults
  int32_t x, y;                       // the pixel looked at, on a flat 101 x 101 image
  Rgb in8, out8, in16, out16;
};

TEST(DarkenLightenCenter, KnownPixels) {
  // A slider value is halved downwards and multiplied by 26 to give the gain: 100 gives 1300, -26
  // and -25 both give -338, -24 gives -312 and 1 gives 0. In the first row 1024 - 2 = 1022, which
  // is 127 at 8 bits and 32704 at 16. White darkens only at 8 bits, where it enters as 2040 and
  // becomes 2029, or 253; at 16 bits it enters as 2047, where the change is 0.
  const Case cases[] = {
      {"defaults, centre: R 25..27, gain -4, change -2", {}, 50, 50, {128, 128, 128}, {127, 127, 127},
       {32768, 32768, 32768}, {32704, 32704, 32704}},
      {"ellipse, corner: M 2121, gain -335, change -131", {{"popup", 1}}, 0, 0, {128, 128, 128}, {111, 111, 111},
       {32768, 32768, 32768}, {28576, 28576, 28576}},
      {"centre 100, border -100, size 100: gain 1300 at the centre",
       {{"slider3val", 100}, {"slider2val", -100}, {"slider1val", 100}}, 50, 50, {128, 128, 128},
       {191, 191, 191}, {32768, 32768, 32768}, {48992, 48992, 48992}},
      {"both gains 0: unchanged", {{"slider2val", 0}, {"slider3val", 0}}, 0, 0, {200, 100, 50}, {200, 100, 50},
       {51234, 25600, 12345}, {51232, 25600, 12320}},
      {"both 1 give gain 0 too", {{"slider2val", 1}, {"slider3val", 1}}, 3, 97, {9, 250, 77}, {9, 250, 77},
       {65535, 0, 1000}, {65504, 0, 992}},
      {"black stays black", {{"slider2val", 100}, {"slider3val", 100}}, 10, 10, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
       {0, 0, 0}},
      {"white lightened stays white", {{"slider2val", 100}, {"slider3val", 100}}, 10, 10, {255, 255, 255},
       {255, 255, 255}, {65535, 65535, 65535}, {65504, 65504, 65504}},
      {"white darkened: bump 2, change -11", {{"slider2val", -100}, {"slider3val", -100}}, 10, 10, {255, 255, 255},
       {253, 253, 253}, {65535, 65535, 65535}, {65504, 65504, 65504}},
      {"-26 gives gain -338", {{"slider2val", -26}, {"slider3val", -26}}, 70, 20, {128, 128, 128}, {111, 111, 111},
       {32768, 32768, 32768}, {28512, 28512, 28512}},
      {"-25 gives gain -338 as well", {{"slider2val", -25}, {"slider3val", -25}}, 70, 20, {128, 128, 128},
       {111, 111, 111}, {32768, 32768, 32768}, {28512, 28512, 28512}},
      {"-24 gives gain -312", {{"slider2val", -24}, {"slider3val", -24}}, 70, 20, {128, 128, 128}, {112, 112, 112},
       {32768, 32768, 32768}, {28864, 28864, 28864}},
      {"one gain, each channel its own bump", {{"slider2val", 100}, {"slider3val", 100}}, 0, 0,
       {128, 64, 0}, {191, 111, 0}, {32768, 16384, 0}, {48992, 28544, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t bytes : {1, 2}) {
      SCOPED_TRACE(bytes == 1 ? "8-bit" : "16-bit");
      const Rgb& in = bytes == 1 ? c.in8 : c.in16;
      const Rgb& expected = bytes == 1 ? c.out8 : c.out16;
      for (int32_t level : {0, int32_t(kTavLevelPortable), int32_t(kTavLevelSSE), int32_t(kTavLevelSSE2)}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        // Creating the filter stores its defaults in the host and Pre reads them back, so the
        // case's values have to be written between the two.
        Made f(&DarkenLightenCenter::Create);
        for (const auto& [name, value] : c.params) f.host.ints[name] = value;
        ASSERT_EQ(0, f.Pre());
        TestImage src(101, 101, bytes), dst(101, 101, bytes);
        src.Fill(in[0], in[1], in[2]);
        ASSERT_EQ(0, f.Run(src.get(), dst.get(), {0, 0, 101, 101}, 1.0, level));
        EXPECT_EQ((Rgb{dst.Get(0, c.x, c.y), dst.Get(1, c.x, c.y), dst.Get(2, c.x, c.y)}), expected);
      }
    }
  }
}

// A shape other than circle and ellipse puts every pixel at the centre: the corner gets the
// centre's change (1300 x (2048 - 2R) / 2048 with R 25..27: +494 or +495 at mid-grey).
TEST(DarkenLightenCenter, UnknownShapeGivesEveryPixelTheCentresChange) {
  Made f(&DarkenLightenCenter::Create);
  // The shape is not pulled into a range as the sliders are, so 7 reaches the filter. Centre and
  // border get opposite gains, so a corner treated by its real distance would not come out
  // lightened like the middle.
  f.host.ints["popup"] = 7;
  f.host.ints["slider3val"] = 100;
  f.host.ints["slider2val"] = -100;
  ASSERT_EQ(0, f.Pre());
  TestImage src(101, 101, 1), dst(101, 101, 1);
  src.Fill(128, 128, 128);
  ASSERT_EQ(0, f.Run(src.get(), dst.get(), {0, 0, 101, 101}));
  // With either change the result is the same byte: 1024 + 494 = 1518 and 1024 + 495 = 1519 both
  // give 189 after division by eight.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{100, 100}, std::pair{50, 50}, std::pair{0, 100}})
    EXPECT_EQ(dst.Get(0, x, y), 189u) << x << ", " << y;
}

}  // namespace
