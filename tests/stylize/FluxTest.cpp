// Flux through its class: the blur width, gain and shifts; the five methods on chosen maps at 8
// and 16 bits (the host's blur replaced by a copy of a chosen image); write-through, margins,
// preview scales, tiling, the protocol and the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Flux.h"
#include "GlowHost.h"
#include "KernelFrame.h"
#include "LoopMembers.h"
#include "PanelXml.h"
#include "PointTestImages.h"
#include "ScaleSweep.h"
#include "ipmModule.h"

namespace {

using glowtest::Blur;
using glowtest::GlowHost;
using pointtest::TestImage;
using Params = std::map<std::string, int>;
using Pixel = std::array<uint32_t, 3>;

// Sets up a filter that is ready to run. The steps have an order: the defaults are written to the
// host first, then params replace some of them, and PreFilter comes last because it reads what the
// host then holds. Its status is kept in prefilter so that a test can check it, as Render does.
struct Made {
  explicit Made(const Params& params = {}, Blur blur = Blur::Copy) {
    host.blur = blur;
    filter.GetDefaultParameters();
    for (const auto& [name, value] : params) host.ints[name] = value;
    prefilter = Prefilter();
  }
  // Can be called again after the host's values change, with skip set to 1 to ask for no reading;
  // PreFilterSkipsOnRequestAndReportsTheMethodRead relies on both.
  int Prefilter(int32_t skip = 0) {
    IPM_CALL_PREFILTER call{nullptr, 1.0, 1, skip, 1, 0, 0};
    return filter.PreFilter(&call);
  }
  // Renders rect at one chosen loop level instead of leaving the choice to the filter, so one test
  // can compare the levels on the same input.
  int Run(int32_t level, _tavImage* in, _tavImage* out, const tavRect& rect, double scale = 1.0) {
    IPM_CALL_FILTER call{in, out, rect, scale, 4, 0};
    return LoopMemberAccess::Run(&filter, level, &call);
  }
  // Must stay declared before filter: members are initialised in this order and filter's
  // initialiser already calls host.get(). Destruction runs the other way, so the host outlives the
  // filter.
  GlowHost host;
  Flux filter{host.get()};
  int prefilter = -1;
};

// The expected radii are whole numbers plus a half, which a float holds exactly, so EXPECT_EQ is
// enough. In these cases the gain falls with the square of the scale: 3932 becomes 983 at scale
// 0.5 (a quarter), and 655 becomes 41 at 0.25 (655 / 16 = 40.9). Strength 0 still gives a gain of
// 1, not 0.
TEST(Flux, BlurWidthAndGain) {
  const struct {
    int32_t size, strength;
    double scale;
    float radius;
    int32_t gain;
  } cases[] = {
      {25, 50, 1.0, 4.5f, 655},  {100, 100, 1.0, 12.5f, 3932}, {100, 100, 0.5, 6.5f, 983},
      {25, 50, 0.25, 1.5f, 41},  {25, 0, 1.0, 4.5f, 1},        {0, 100, 1.0, 2.5f, 655},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << ", " << c.strength << " at " << c.scale);
    EXPECT_EQ(Flux::Radius(c.size, c.scale), c.radius);
    EXPECT_EQ(Flux::Gain(c.size, c.strength, c.scale), c.gain);
  }
}

// The values agree with (c - 1024) x gain / 65536 rounded down, then held to +-50. For c = 0 and
// gain 655 that is -670720 / 65536 = -10.2, so -11; for c = 2040 it is 10.15, so 10. Rounding down
// is why a tiny negative product still shifts by -1 while a tiny positive one gives 0.
TEST(Flux, ShiftsOfMapValues) {
  const struct {
    int32_t c, gain, shift;
  } cases[] = {
      // Defaults at scale 1: the 8-bit map values 0, 127, 128, 255.
      {0, 655, -11}, {1016, 655, -1}, {1024, 655, 0}, {2040, 655, 10},
      // Size 100, Strength 100: held at +-50 from 1858 (8-bit 233) up and 207 (8-bit 25) down.
      {1858, 3932, 50}, {1857, 3932, 49}, {2047, 3932, 50}, {207, 3932, -50}, {208, 3932, -49}, {0, 3932, -50},
      // Defaults at scale 0.25: -1 to 0.
      {0, 41, -1}, {2047, 41, 0},
      // Strength 0: below 1024 by -1, else 0.
      {1023, 1, -1}, {0, 1, -1}, {1024, 1, 0}, {2047, 1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Flux::Shift(c.c, c.gain), c.shift) << c.c << " x " << c.gain;
}

// The output pixel of a flat input under a flat map, the same from every loop member.
Pixel Render(const Params& params, int32_t bytes, const Pixel& input, const Pixel& map) {
  // Input and map are both flat, so a displaced read finds the same colour wherever it lands and
  // one inner pixel, (3, 2), can stand for the result.
  Made f(params);
  EXPECT_EQ(0, f.prefilter);
  TestImage in(7, 5, bytes), soft(7, 5, bytes);
  in.Fill(input[0], input[1], input[2]);
  soft.Fill(map[0], map[1], map[2]);
  // The same map is listed three times to match the three runs below, one for each level.
  f.host.blurFrom = {soft.get(), soft.get(), soft.get()};
  Pixel result{};
  for (int32_t level : {kTavLevelPortable, kTavLevelSSE, kTavLevelSSE2}) {
    TestImage out(7, 5, bytes);
    EXPECT_EQ(0, f.Run(level, in.get(), out.get(), {0, 0, 7, 5}));
    const Pixel got{out.Get(0, 3, 2), out.Get(1, 3, 2), out.Get(2, 3, 2)};
    // The portable level comes first in the list, so result is set before the SSE levels are
    // compared with it. With another order the first comparison would be against zeros.
    if (level == kTavLevelPortable) result = got;
    EXPECT_EQ(got, result) << "level " << level;
  }
  return result;
}

// The expected values follow from m, the mean of the channels, and dev, which matches the sum of
// their distances from m: 200 + 0 + 200 = 400 for (800, 600, 400). The inverted grey is then 2048
// - 400 = 1648, which is 206 at 8 bits (1648 >> 3) and 1648 << 5 at 16. A grey map has dev 0, and
// 2048 is held at 2047, so it comes out white.
TEST(Flux, MethodValuesAt8And16Bits) {
  const struct {
    const char* what;
    int method;
    // Both depths should meet in the same working value: 100 << 3 and 25600 >> 5 are both 800.
    // Full red differs, since 255 << 3 is 2040 but 65535 >> 5 is 2047, hence the two dev values
    // noted for it.
    Pixel map8, want8, map16, want16;
  } cases[] = {
      // (r, g, b) = (800, 600, 400): m 600, dev 400.
      {"spread with glow", 2, {100, 75, 50}, {58, 49, 41}, {25600, 19200, 12800}, {465 << 5, 399 << 5, 332 << 5}},
      {"inverted grey spread", 3, {100, 75, 50}, {206, 206, 206}, {25600, 19200, 12800}, {1648 << 5, 1648 << 5, 1648 << 5}},
      {"coloured spread", 4, {100, 75, 50}, {66, 49, 33}, {25600, 19200, 12800}, {530 << 5, 398 << 5, 265 << 5}},
      // (2040, 0, 0) and (2047, 0, 0): dev 2720 and 2729, beyond what the output holds.
      {"spread with glow, red", 2, {255, 0, 0}, {255, 170, 170}, {65535, 0, 0}, {65504, 1364 << 5, 1364 << 5}},
      {"inverted grey spread, red", 3, {255, 0, 0}, {0, 0, 0}, {65535, 0, 0}, {0, 0, 0}},
      {"coloured spread, red", 4, {255, 0, 0}, {255, 0, 0}, {65535, 0, 0}, {65504, 0, 0}},
      // A neutral area: black, white, black.
      {"spread with glow, grey", 2, {90, 90, 90}, {0, 0, 0}, {23040, 23040, 23040}, {0, 0, 0}},
      {"inverted grey spread, grey", 3, {90, 90, 90}, {255, 255, 255}, {23040, 23040, 23040}, {65504, 65504, 65504}},
      {"coloured spread, grey", 4, {90, 90, 90}, {0, 0, 0}, {23040, 23040, 23040}, {0, 0, 0}},
      // Methods 0 and 1 under a flat map show the map and the input.
      {"displaced blur", 0, {100, 75, 50}, {100, 75, 50}, {25600 + 31, 19200, 12800}, {25600, 19200, 12800}},
      {"displaced image", 1, {100, 75, 50}, {13, 200, 77}, {25600, 19200, 12800}, {13 * 256 + 31, 200 * 256, 77 * 256}},
  };
  // The extra 31 in the 16-bit red fills the five low bits, which must be gone after a pass
  // through the working values: 3359 comes back as 3328.
  const Pixel input8{13, 200, 77}, input16{13 * 256 + 31, 200 * 256, 77 * 256};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Render({{"popup", c.method}}, 1, input8, c.map8), c.want8) << "8-bit";
    Pixel want16 = c.want16;
    // Method 1 is the one whose row repeats the input with its low bits. The row of method 0
    // already lists 25600 for a map of 25631.
    if (c.method == 1)
      for (uint32_t& v : want16) v &= ~31u;  // the working values keep 11 bits
    EXPECT_EQ(Render({{"popup", c.method}}, 2, input16, c.map16), want16) << "16-bit";
  }
}

TEST(Flux, DisplacedImageReadsAlongTheDiagonalAndRepeatsTheEdge) {
  // A flat map of 0 shifts by -11 at the defaults; 1024 (8-bit 128) does not shift.
  for (const auto& [mapValue, shift] : {std::pair<uint32_t, int32_t>{0, -11}, {128, 0}, {255, 10}}) {
    for (int32_t bytes : {1, 2}) {
      Made f({{"popup", 1}});
      TestImage in(40, 30, bytes), soft(40, 30, bytes), out(40, 30, bytes);
      in.FillRandom(17);
      // Times 256 keeps the working value the same at both depths: 255 gives 2040 either way, so
      // the shift of 10 holds for both.
      const uint32_t m = bytes == 1 ? mapValue : mapValue * 256;
      soft.Fill(m, m, m);
      f.host.blurFrom = {soft.get()};
      ASSERT_EQ(0, f.Run(kTavLevelSSE2, in.get(), out.get(), {0, 0, 40, 30}));
      for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
          // Each axis is clamped on its own. With shift -11, pixel (3, 20) reads (0, 9): the
          // column stops at the edge while the row still moves the full distance.
          const int32_t sx = std::clamp(x + shift, 0, 39), sy = std::clamp(y + shift, 0, 29);
          for (int p = 0; p < 3; ++p) {
            const uint32_t want = bytes == 1 ? in.Get(p, sx, sy) : in.Get(p, sx, sy) & ~31u;
            ASSERT_EQ(out.Get(p, x, y), want) << x << ", " << y << " shift " << shift;
          }
        }
    }
  }
}

// The methods are 0 to 4, so 5 is the first number past the end. The 16-bit comparison has no &
// ~31 here, unlike the displaced image: written-through samples must keep their low five bits and
// so cannot pass through the 11-bit working values.
TEST(Flux, AMethodOutsideTheListWritesTheInputThrough) {
  for (int method : {5, -1, 1000}) {
    for (int32_t bytes : {1, 2}) {
      Made f({{"popup", method}});
      TestImage in(9, 7, bytes), out(9, 7, bytes);
      in.FillRandom(uint32_t(method + 50));
      for (int32_t level : {kTavLevelPortable, kTavLevelSSE, kTavLevelSSE2}) {
        ASSERT_EQ(0, f.Run(level, in.get(), out.get(), {0, 0, 9, 7}));
        EXPECT_EQ(in.Pixels({0, 0, 9, 7}), out.Pixels({0, 0, 9, 7})) << method << " " << bytes;
      }
      // Counted over the three runs: without a valid method no map may be requested from the host.
      EXPECT_EQ(f.host.created, 0);
    }
  }
}

// The listed margins equal int(52 x scale) + 50, for example int(15.6) + 50 = 65 at scale 0.3. The
// 50 does not shrink with the scale, because the limit on the shift does not either.
TEST(Flux, MarginsHoldTheShiftAndTheMapBlur) {
  Made f;
  const struct {
    double scale;
    int margin;
  } cases[] = {{1.0, 102}, {0.5, 76}, {0.3, 65}, {0.25, 63}};
  for (const auto& c : cases) {
    // Starting both entries at -1 exposes a call that fills in just one of them.
    int m[2] = {-1, -1};
    f.filter.GetFilterMargin(m, c.scale);
    EXPECT_EQ(m[0], c.margin) << c.scale;
    EXPECT_EQ(m[1], c.margin) << c.scale;
  }
  // Every preview factor: at least the largest shift plus the widest blur's reach.
  for (int factor = 1; factor <= 400; ++factor) {
    const double scale = 1.0 / factor;
    int m[2];
    f.filter.GetFilterMargin(m, scale);
    // Size 100 gives the widest blur. The displaced position may lie 50 pixels away and the blur
    // reads around that position, so the two distances add up.
    EXPECT_GE(m[0], 50 + tav::kernel::RealBlurReach(Flux::Radius(100, scale))) << factor;
    EXPECT_GE(m[0], int(scale * 52.0) + 50) << factor;
  }
}

TEST(Flux, EveryPreviewScaleReadsOnlyTheInputItAskedFor) {
  for (int method = 0; method < 5; ++method) {
    // The real blur is needed here, because copying a chosen image would not test how far the blur
    // reads. Method 1 runs at Size 100 and the others at 40, 60, 70 and 80, with Strength at its
    // full 100.
    Made f({{"popup", method}, {"slider1val", method == 1 ? 100 : 40 + 10 * method}, {"slider2val", 100}}, Blur::Real);
    for (int32_t bytes : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "method " << method << ", " << 8 * bytes << "-bit");
      EXPECT_EQ(0, stylizetest::SweepPreviewScales(f.filter, bytes, [&](IPM_CALL_FILTER* call) {
                  return f.filter.Filter(call);
                }));
    }
  }
}

// Each tile blurs its own map from the pixels around it, so a margin that is too small would show
// as a difference along the tile borders.
TEST(Flux, WholeImageEqualsTiles) {
  for (int method : {1, 4}) {
    Made f({{"popup", method}, {"slider1val", 70}, {"slider2val", 90}}, Blur::Real);
    for (int32_t bytes : {1, 2}) {
      TestImage in(1500, 1200, bytes), whole(1500, 1200, bytes), tiled(1500, 1200, bytes);
      in.FillRandom(uint32_t(3 + method));
      ASSERT_EQ(0, f.Run(kTavLevelSSE2, in.get(), whole.get(), {0, 0, 1500, 1200}));
      // Neither side is a multiple of 256, so the last column of tiles is 220 wide and the last
      // row 176 high, which covers partial tiles as well.
      for (int32_t y = 0; y < 1200; y += 256)
        for (int32_t x = 0; x < 1500; x += 256)
          ASSERT_EQ(0, f.Run(kTavLevelSSE2, in.get(), tiled.get(),
                             {x, y, std::min(256, 1500 - x), std::min(256, 1200 - y)}));
      EXPECT_EQ(whole.Bytes(), tiled.Bytes()) << "method " << method << ", " << 8 * bytes << "-bit";
    }
  }
}

TEST(Flux, CancelBeforeTheFirstRowWritesNothingAndReleasesTheMap) {
  Made f({{"popup", 2}});
  f.host.cancelFrom = 0;
  TestImage in(8, 8, 1), out(8, 8, 1);
  in.FillRandom(9);
  const std::vector<uint8_t> before = out.Bytes();
  // A cancel is not an error: the status stays 0.
  EXPECT_EQ(0, f.Run(kTavLevelSSE, in.get(), out.get(), {0, 0, 8, 8}));
  EXPECT_EQ(out.Bytes(), before);
  // The map is made before the row loop first asks about a cancel, so it exists even though no row
  // is written, and it must still be given back exactly once.
  EXPECT_EQ(f.host.created, 1);
  EXPECT_EQ(f.host.released, 1);
}

TEST(Flux, PreFilterSkipsOnRequestAndReportsTheMethodRead) {
  Made f({{"popup", 3}});
  // If the skip request were ignored, 9 would be taken as the method and the run below would write
  // the random input through instead of white.
  f.host.ints["popup"] = 9;
  EXPECT_EQ(0, f.Prefilter(1));
  f.host.ints.erase("popup");
  EXPECT_EQ(16, f.Prefilter());  // missing: the earlier method stays
  TestImage in(6, 6, 1), soft(6, 6, 1), out(6, 6, 1);
  in.FillRandom(4);
  soft.Fill(90, 90, 90);
  f.host.blurFrom = {soft.get()};
  ASSERT_EQ(0, f.Run(kTavLevelPortable, in.get(), out.get(), {0, 0, 6, 6}));
  EXPECT_EQ(out.Get(0, 2, 2), 255u);  // method 3 on a neutral map: white
}

TEST(Flux, RegisteredWithDefaultsThumbnailsAndPanel) {
  GlowHost host;
  _ipmEntryInstance* entry = ipmCreateFilter(host.get(), "lup3::Flux");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(host.intWrites, (std::vector<std::pair<std::string, int>>{{"slider1val", 25}, {"slider2val", 50}, {"popup", 0}}));
  EXPECT_EQ(host.strings.count("RedIntegral"), 0u);  // no histogram read-outs
  for (int i = 1; i <= 5; ++i) {
    // The thumbnail names count from 1 while the methods count from 0, so popupa1, with id 3600,
    // belongs to method 0.
    const std::string name = "popupa" + std::to_string(i);
    ASSERT_EQ(host.bitmaps.count(name), 1u) << name;
    ASSERT_NE(host.bitmaps[name], nullptr) << name;
    EXPECT_EQ(host.bitmaps[name]->id, 3599 + i);
  }
  IPM_CALL_GETUIDESCRIPTION call{nullptr};
  entry->getUIDescription(entry, &call);
  const auto root = point2test::ParseXml(call.text);
  ASSERT_NE(root, nullptr) << "not well-formed";
  const point2test::XmlNode* ui = root->Child("uidescription");
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->Attr("name"), "Flux");
  ASSERT_EQ(ui->kids.size(), 4u);
  std::vector<std::string> seen;
  root->Walk([&](const point2test::XmlNode& n) {
    if (n.name == "textitem" || n.name == "imageitem")
      seen.push_back(n.Attr("name") + ":" + n.Attr("text") + (n.name == "imageitem" ? ":" + n.Attr("image") : ""));
    if (n.name == "slider") {
      EXPECT_EQ(n.Child("minproposed"), nullptr);
      EXPECT_EQ(n.Child("default")->text, n.Child("textitem")->Attr("name") == "slider1val" ? "25" : "50");
    }
  });
  // The walk collects items in document order, so this fixes the order of the panel as well as its
  // contents: slider2val stands above slider1val.
  EXPECT_EQ(seen, (std::vector<std::string>{"popupLabel:@tavLU.Flux.slider3", "popup:1:popupa1", "popup:2:popupa2",
                                            "popup:3:popupa3", "popup:4:popupa4", "popup:5:popupa5",
                                            "slider2val:@tavLU.Flux.slider2", "slider1val:@tavLU.Flux.slider1",
                                            "leer:"}));
  // Creating the filter already wrote the three defaults, so they are cleared to count what Reset
  // writes by itself.
  host.intWrites.clear();
  int32_t zero = 0;
  IPM_CALL_UPDATEPARAMETER reset{"Reset", &zero, &zero};
  entry->updateParameter(entry, &reset);
  EXPECT_EQ(host.intWrites.size(), 3u);
  EXPECT_EQ(0, entry->releaseInstance(entry));
}

}  // namespace
