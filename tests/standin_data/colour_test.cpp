// Colour maths of the host: exact values of its formulas.
#include <gtest/gtest.h>

#include "standin/colour.h"

namespace standin {
namespace {

struct ColourCase {
  PlColourKind from, to;
  int bits;
  std::vector<int32_t> in, out;
  ColourMaths maths = ColourMaths::kStandard;
};

TEST(ColourMaths, ConversionTable) {
  const PlColourKind G = kPlColourGrey, R = kPlColourRGB, C = kPlColourCMYK, L = kPlColourLab;
  const ColourCase cases[] = {
      // RGB -> grey is (2R + 3G + B) / 6, truncated.
      {R, G, 8, {255, 0, 0}, {85}},
      {R, G, 8, {0, 255, 0}, {127}},
      {R, G, 8, {0, 0, 255}, {42}},
      {R, G, 8, {10, 20, 30}, {18}},
      {R, G, 16, {32768, 32768, 32768}, {32768}},
      {G, R, 8, {77}, {77, 77, 77}},
      // CMYK (stored as max - ink) -> RGB is C K / max.
      {C, R, 8, {255, 128, 0, 200}, {200, 100, 0}},
      {C, R, 8, {255, 255, 255, 0}, {0, 0, 0}},
      {C, R, 16, {32768, 16384, 0, 16384}, {16384, 8192, 0}},
      {C, G, 8, {255, 255, 255, 255}, {255}},
      // RGB -> CMYK: K = max(R, G, B), C = round(R max / K); all max when K = 0.
      {R, C, 8, {200, 100, 0}, {255, 128, 0, 200}},
      {R, C, 8, {0, 0, 0}, {255, 255, 255, 0}},
      {R, C, 16, {16384, 8192, 0}, {32768, 16384, 0, 16384}},
      // sRGB <-> CIELAB (D65), 8-bit and 16-bit encodings.
      {R, L, 8, {255, 255, 255}, {255, 128, 128}},
      {R, L, 8, {0, 0, 0}, {0, 128, 128}},
      {R, L, 8, {255, 0, 0}, {136, 208, 195}},
      {R, L, 16, {32768, 32768, 32768}, {32768, 16448, 16448}},
      {R, L, 16, {0, 0, 0}, {0, 16448, 16448}},
      {L, R, 8, {255, 128, 128}, {255, 255, 255}},
      {L, R, 8, {0, 128, 128}, {0, 0, 0}},
      // 16-bit a and b have no exact neutral: 16448 is a* = -0.002, which tints white by a quarter step.
      {L, R, 16, {32768, 16448, 16448}, {32767, 32768, 32768}},
      {G, L, 8, {255}, {255, 128, 128}},
      // Plain maths copies Lab channels.
      {L, R, 16, {1000, 2000, 3000}, {1000, 2000, 3000}, ColourMaths::kPlain},
      {R, L, 8, {10, 20, 30}, {10, 20, 30}, ColourMaths::kPlain},
      // Out-of-range input is clamped first.
      {R, G, 8, {300, -5, 255}, {85 + 42}},
  };
  for (const ColourCase& c : cases) {
    int32_t out[4] = {-1, -1, -1, -1};
    ConvertColour(c.from, c.to, c.bits, c.in.data(), out, c.maths);
    EXPECT_EQ(std::vector<int32_t>(out, out + c.out.size()), c.out)
        << c.from << "->" << c.to << " bits " << c.bits << " in[0] " << c.in[0];
  }
}

TEST(ColourMaths, SampleMappings) {
  struct Case {
    uint16_t in, out;
  };
  for (Case c : {Case{0, 0}, Case{32768, 16384}, Case{65535, 32768}, Case{1, 1}, Case{65534, 32767}})
    EXPECT_EQ(FileToHost16(c.in), c.out) << c.in;
  for (Case c : {Case{0, 0}, Case{16384, 32768}, Case{32768, 65535}, Case{1, 2}})
    EXPECT_EQ(HostToFile16(c.in), c.out) << c.in;
  // Every host value survives the trip through a file.
  for (uint32_t h = 0; h <= 32768; ++h) ASSERT_EQ(FileToHost16(HostToFile16(uint16_t(h))), h);
  for (Case c : {Case{0, 0}, Case{255, 32768}, Case{128, 16448}, Case{1, 129}})
    EXPECT_EQ(Depth8To16(c.in), c.out) << c.in;
  for (Case c : {Case{0, 0}, Case{32768, 255}, Case{16448, 128}, Case{64, 0}, Case{65, 1}})
    EXPECT_EQ(Depth16To8(c.in), c.out) << c.in;
  for (uint16_t v = 0; v <= 255; ++v) ASSERT_EQ(Depth16To8(Depth8To16(v)), v);
}

TEST(ColourMaths, ImageConversionsKeepAlpha) {
  Image rgb = Image::Make(2, 1, 8, kPlColourRGB, true);
  const uint16_t px[2][3] = {{255, 0, 0}, {200, 100, 0}};
  for (int x = 0; x < 2; ++x)
    for (int p = 0; p < 3; ++p) rgb.planes[size_t(p)].Set(x, 0, px[x][p]);
  rgb.alpha->Set(1, 0, 7);

  const Image grey = ConvertImage(rgb, kPlColourGrey);
  EXPECT_EQ(grey.Mode(), kPlModeGrey8);
  EXPECT_EQ(grey.planes[0].At(0, 0), 85);
  EXPECT_EQ(grey.planes[0].At(1, 0), (400 + 300 + 0) / 6);
  EXPECT_EQ(grey.alpha->At(1, 0), 7);

  const Image cmyk16 = ConvertDepth(ConvertImage(rgb, kPlColourCMYK), 16);
  EXPECT_EQ(cmyk16.Mode(), kPlModeCMYK16);
  EXPECT_EQ(cmyk16.planes[1].At(1, 0), Depth8To16(128));
  EXPECT_EQ(cmyk16.planes[3].At(1, 0), Depth8To16(200));
  EXPECT_EQ(cmyk16.alpha->At(0, 0), 32768);
  EXPECT_EQ(cmyk16.alpha->At(1, 0), Depth8To16(7));
  EXPECT_EQ(ConvertImage(ConvertDepth(cmyk16, 8), kPlColourRGB), rgb);
}

}  // namespace
}  // namespace standin
