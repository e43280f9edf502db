// Sunshine as the host drives it: its protection curve, prefilter styles and light arithmetic at
// 8 and 16 bits, the radius and the grown rectangle at preview scales, results that do not depend
// on the tiling, the two scratch images on every way out, and its stored parameters and panel.
// Expected values follow the filter's rules, computed by hand or by a plain computation.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BuiltInLocalization.h"
#include "PanelXml.h"
#include "PointTestImages.h"
#include "SoftGlowHarness.h"
#include "Sunshine.h"
#include "ipmModule.h"

namespace {

using glowtest::Blur;
using glowtest::GlowHost;
using glowtest::Made;
using glowtest::Params;
using point2test::XmlNode;
using pointtest::TestImage;
using Rgb = std::array<uint32_t, 3>;
using tav::sunshine::LightPixel;

// The pixels of one column of an image of `height` rows, every pixel `in`, rendered whole.
std::vector<Rgb> RenderColumn(const Params& params, int32_t bytes, Rgb in, int32_t height,
                              Blur blur = Blur::Copy) {
  Made<Sunshine> f(params, blur);
  TestImage src(1, height, bytes), dst(1, height, bytes);
  src.Fill(in[0], in[1], in[2]);
  EXPECT_EQ(0, f.Filter(src.get(), dst.get(), {0, 0, 1, height}));
  std::vector<Rgb> out;
  for (int32_t y = 0; y < height; ++y) out.push_back({dst.Get(0, 0, y), dst.Get(1, 0, y), dst.Get(2, 0, y)});
  return out;
}

// The base image as the output shows it: light off, no cool-colour reduction, no saturation.
Params BaseOnly(Params p) {
  p["popupA"] = 3;
  p["slider6val"] = 0;
  p["slider7val"] = 0;
  return p;
}

// ---------------------------------------------------------------------------------------------
// Values

// At 16 bits the base image keeps all 11 bits: with Prefilter Strength 0 the output of the input
// x << 5 is the protection curve's entry at x, shifted back.
TEST(Sunshine, ProtectionCurveAtItsSettings) {
  const int32_t inputs[] = {0, 132, 133, 256, 512, 1024, 1536, 2040, 2047};
  const struct {
    int32_t shadows, highlights;
    std::array<uint32_t, 9> entries;
  } cases[] = {
      {0, 20, {0, 0, 1, 137, 410, 918, 1373, 1770, 1774}},
      {0, 0, {0, 0, 1, 139, 418, 949, 1442, 1891, 1897}},
      {100, 0, {150, 262, 263, 365, 574, 971, 1342, 1681, 1685}},
      {0, 100, {0, 0, 0, 129, 376, 780, 1062, 1221, 1221}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "shadows " << c.shadows << ", highlights " << c.highlights);
    Made<Sunshine> f(BaseOnly({{"slider1val", 0}, {"slider1adv", c.shadows}, {"slider2adv", c.highlights}}));
    TestImage src(9, 1, 2), dst(9, 1, 2);
    for (int32_t i = 0; i < 9; ++i) src.SetPixel(i, 0, uint32_t(inputs[i]) << 5, uint32_t(inputs[i]) << 5, 0);
    ASSERT_EQ(0, f.Filter(src.get(), dst.get(), {0, 0, 9, 1}));
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(dst.Get(0, i, 0), c.entries[size_t(i)] << 5) << inputs[i];
  }
}

// The source pixel (128, 96, 64), as 8 and 16 bits, in an image 100 rows high: its base value at
// the top and bottom rows for every prefilter style at the defaults (Prefilter Strength 50).
TEST(Sunshine, PrefilterStylesAtTheTopAndBottomRows) {
  const struct {
    int32_t style;
    Rgb top8, bottom8;
  } cases8[] = {
      {0, {128, 98, 66}, {182, 155, 126}}, {1, {45, 18, 16}, {133, 103, 71}},   {2, {151, 122, 91}, {151, 122, 91}},
      {3, {114, 83, 51}, {114, 83, 51}},   {4, {184, 158, 129}, {184, 158, 129}}, {5, {142, 80, 15}, {142, 80, 15}},
      {6, {189, 130, 83}, {189, 130, 83}}, {7, {103, 74, 62}, {166, 105, 50}},
      // An unknown style has the targets 0.
      {9, {0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases8) {
    SCOPED_TRACE(testing::Message() << "8-bit style " << c.style);
    const std::vector<Rgb> out = RenderColumn(BaseOnly({{"popupB", c.style}}), 1, {128, 96, 64}, 100);
    EXPECT_EQ(out[0], c.top8);
    EXPECT_EQ(out[99], c.bottom8);
  }
  const struct {
    int32_t style;
    Rgb top16, bottom16;
  } cases16[] = {
      {0, {32928, 25216, 17088}, {46656, 39744, 32416}},
      {1, {11520, 4800, 4224}, {34080, 26432, 18400}},
      {6, {48448, 33344, 21280}, {48448, 33344, 21280}},
      {7, {26560, 19008, 16096}, {42592, 27104, 12896}},
  };
  for (const auto& c : cases16) {
    SCOPED_TRACE(testing::Message() << "16-bit style " << c.style);
    const std::vector<Rgb> out = RenderColumn(BaseOnly({{"popupB", c.style}}), 2, {32768, 24576, 16384}, 100);
    EXPECT_EQ(out[0], c.top16);
    EXPECT_EQ(out[99], c.bottom16);
  }
  // Strength 0 keeps the source before the curve; 40 gives the target exactly (style 9: 0).
  EXPECT_EQ(RenderColumn(BaseOnly({{"slider1val", 0}}), 1, {128, 96, 64}, 100)[0], (Rgb{114, 83, 51}));
  EXPECT_EQ(RenderColumn(BaseOnly({{"slider1val", 40}, {"popupB", 9}}), 1, {128, 96, 64}, 100)[0], (Rgb{0, 0, 0}));
}

// An all-white image at the defaults with the light off: base 1774 (221 at 8 bits), raised red
// and green, then saturated (L 1824, f 1248).
TEST(Sunshine, WhiteImageWithTheLightOff) {
  for (int32_t y : {0, 5}) {
    EXPECT_EQ(RenderColumn({{"popupA", 3}}, 1, {255, 255, 255}, 6)[size_t(y)], (Rgb{234, 230, 219}));
    EXPECT_EQ(RenderColumn({{"popupA", 3}}, 2, {65535, 65535, 65535}, 6)[size_t(y)], (Rgb{60384, 59424, 56288}));
  }
}

// A black image stays black in 8 bits for every light style; in 16 bits the screen style writes
// one step (32): a black base and glow give 2047 - ((2047 x 2047) >> 11) = 1.
TEST(Sunshine, BlackImageForEveryLightStyle) {
  for (int32_t style = 0; style <= 3; ++style) {
    SCOPED_TRACE(testing::Message() << "light style " << style);
    const Params p{{"popupA", style}};
    EXPECT_EQ(RenderColumn(p, 1, {0, 0, 0}, 4, Blur::Real)[2], (Rgb{0, 0, 0}));
    const uint32_t v = style == 1 ? 32 : 0;
    EXPECT_EQ(RenderColumn(p, 2, {0, 0, 0}, 4, Blur::Real)[2], (Rgb{v, v, v}));
  }
}

// The light, cool-colour and saturation steps on one pixel: base (1000, 600, 200) and glow
// (1800, 1500, 1200) on the 11-bit scale. Each intermediate passes the storage of the sample
// size, which 8-bit samples show by their three lost bits.
TEST(Sunshine, LightStylesCoolColorAndSaturation) {
  const struct {
    int32_t style, intensity;
    Rgb out16, out8;
  } cases[] = {
      {0, 25, {1326, 846, 368}, {165, 105, 46}},   {1, 25, {1630, 1276, 835}, {203, 158, 104}},
      {2, 25, {1425, 798, 241}, {177, 99, 30}},    {3, 25, {1058, 626, 200}, {132, 78, 25}},
      {0, 100, {2047, 1544, 903}, {}},             {1, 100, {2047, 2047, 2047}, {}},
      {2, 100, {2047, 2047, 639}, {}},             {3, 100, {1058, 626, 200}, {}},
      // An unknown style leaves the base as the off style does.
      {4, 25, {1058, 626, 200}, {132, 78, 25}},    {-1, 25, {1058, 626, 200}, {132, 78, 25}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << ", intensity " << c.intensity);
    const LightPixel<uint16_t> wide{c.style, 3 * c.intensity, 30, 40};
    int32_t v[3] = {1000, 600, 200};
    const int32_t glow[3] = {1800, 1500, 1200};
    wide(0, v, glow);
    EXPECT_EQ((Rgb{uint32_t(v[0]), uint32_t(v[1]), uint32_t(v[2])}), c.out16);
    if (c.intensity != 25) continue;
    const LightPixel<uint8_t> narrow{c.style, 3 * c.intensity, 30, 40};
    int32_t w[3] = {1000, 600, 200};
    narrow(0, w, glow);
    EXPECT_EQ((Rgb{uint32_t(tav::point::Out8(w[0])), uint32_t(tav::point::Out8(w[1])),
                   uint32_t(tav::point::Out8(w[2]))}),
              c.out8);
  }
  // Saturation Correction 40: L 1749 is left alone, L 1750 spread by f = 1026 (the arithmetic
  // shift takes blue from 1453 to 1452).
  const LightPixel<uint16_t> off{3, 75, 0, 40};
  int32_t below[3] = {2046, 1749, 1452}, above[3] = {2047, 1750, 1453};
  const int32_t none[3] = {0, 0, 0};
  off(0, below, none);
  off(0, above, none);
  EXPECT_EQ((Rgb{uint32_t(below[0]), uint32_t(below[1]), uint32_t(below[2])}), (Rgb{2046, 1749, 1452}));
  EXPECT_EQ((Rgb{uint32_t(above[0]), uint32_t(above[1]), uint32_t(above[2])}), (Rgb{2047, 1750, 1452}));
  // Cool Color Reduction 100: red x 612 / 512, green x 587 / 512, blue as it was.
  const LightPixel<uint16_t> cool{3, 75, 100, 0};
  int32_t v[3] = {1200, 900, 300};
  cool(0, v, none);
  EXPECT_EQ((Rgb{uint32_t(v[0]), uint32_t(v[1]), uint32_t(v[2])}), (Rgb{1434, 1031, 300}));
}

// Screen at Light Intensity 0 raises every base value below 2047 by one 11-bit step, which
// 8-bit storage drops; add and dodge at 0 leave the base as it is.
TEST(Sunshine, ZeroIntensity) {
  for (int32_t style = 0; style <= 2; ++style) {
    SCOPED_TRACE(testing::Message() << "light style " << style);
    const int32_t none[3] = {0, 0, 0};
    int32_t wide[3] = {1000, 500, 0}, narrow[3] = {1000, 496, 0};
    LightPixel<uint16_t>{style, 0, 0, 0}(0, wide, none);
    LightPixel<uint8_t>{style, 0, 0, 0}(0, narrow, none);
    const int32_t up = style == 1 ? 1 : 0;
    EXPECT_EQ((Rgb{uint32_t(wide[0]), uint32_t(wide[1]), uint32_t(wide[2])}),
              (Rgb{uint32_t(1000 + up), uint32_t(500 + up), uint32_t(up)}));
    EXPECT_EQ((Rgb{uint32_t(narrow[0]), uint32_t(narrow[1]), uint32_t(narrow[2])}), (Rgb{1000, 496, 0}));
  }
}

// ---------------------------------------------------------------------------------------------
// Radius, grown rectangle, margin, tiles

TEST(Sunshine, BlurRadiusAndMarginAtScales) {
  using tav::sunshine::BlurRadius;
  EXPECT_EQ(BlurRadius(40, 1.0), 40);
  EXPECT_EQ(BlurRadius(40, 0.33), 13);
  EXPECT_EQ(BlurRadius(0, 1.0), 0);
  EXPECT_EQ(BlurRadius(100, 0.125), 12);        // 12.5 is rounded down
  EXPECT_EQ(BlurRadius(7, 0.5), 3);             // and 3.5
  EXPECT_EQ(BlurRadius(30, 0.1), 3);            // 3.0000000000000004
  EXPECT_EQ(BlurRadius(1, 2.99999999), 3);      // a hair below 3 counts as 3
  EXPECT_EQ(BlurRadius(1, 2.9999999), 2);       // a little more below does not
  EXPECT_EQ(BlurRadius(10, -1.0), 0);           // never negative
  EXPECT_EQ(BlurRadius(10, std::nan("")), 0);  // NaN gives 0
  const struct {
    double scale;
    int margin;
  } margins[] = {{1.0, 501}, {0.5, 251}, {0.25, 126}, {0.125, 63}, {0.0, 1}, {-1.0, 0}, {1e12, 1 << 24}};
  for (const auto& m : margins) {
    Made<Sunshine> f;
    int margin[2] = {-7, -7};
    f.filter.GetFilterMargin(margin, m.scale);
    EXPECT_EQ(margin[0], m.margin) << m.scale;
    EXPECT_EQ(margin[1], m.margin) << m.scale;
  }
}

// The scratch images cover the call's rectangle grown by five radii and clipped to the input;
// the blur gets the radius as a whole number.
TEST(Sunshine, ScratchImagesCoverTheGrownRectangle) {
  const struct {
    double scale;
    tavRect rect, grown;
    double radius;
  } cases[] = {
      {1.0, {300, 250, 100, 50}, {100, 50, 500, 450}, 40},
      {0.33, {300, 250, 100, 50}, {235, 185, 230, 180}, 13},
      {1.0, {0, 0, 64, 32}, {0, 0, 264, 232}, 40},           // grows only right and down
      {1.0, {0, 0, 700, 600}, {0, 0, 700, 600}, 40},         // the whole image does not grow
      {1.0, {690, 590, 30, 30}, {490, 390, 210, 210}, 40},   // reaches past the image
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", rect " << c.rect.x << "," << c.rect.y);
    Made<Sunshine> f;
    TestImage src(700, 600, 1), dst(720, 620, 1);
    src.Fill(90, 120, 150);
    ASSERT_EQ(0, f.Filter(src.get(), dst.get(), c.rect, c.scale));
    ASSERT_EQ(f.host.createdRects.size(), 2u);
    for (const tavRect& r : f.host.createdRects) {
      EXPECT_EQ((std::array<int32_t, 4>{r.x, r.y, r.w, r.h}),
                (std::array<int32_t, 4>{c.grown.x, c.grown.y, c.grown.w, c.grown.h}));
    }
    ASSERT_EQ(f.host.radii.size(), 1u);
    EXPECT_EQ(f.host.radii[0], c.radius);
  }
}

// A scene with edges rendered whole and in tiles of uneven sizes (each tile reading the whole
// input, as the host hands it over) gives the same pixels, at 8 and 16 bits, for each light style
// and a radius whose glow reaches across many tiles.
TEST(Sunshine, ResultDoesNotDependOnTheTiling) {
  constexpr int32_t kW = 171, kH = 123;
  for (int32_t bytes : {1, 2}) {
    for (int32_t style : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << bytes * 8 << "-bit, light style " << style);
      const Params p{{"popupA", style}, {"slider3val", 9}, {"popupB", 7}};
      Made<Sunshine> f(p, Blur::Real);
      TestImage src(kW, kH, bytes), whole(kW, kH, bytes), tiled(kW, kH, bytes);
      const uint32_t top = bytes == 1 ? 255 : 65535;
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
          src.SetPixel(x, y, uint32_t((x * 7 + y * 3) % 256) * top / 255, ((x / 9 + y / 7) % 2) * top * 3 / 4,
                       uint32_t((x * y) % 251) * top / 255);
      ASSERT_EQ(0, f.Filter(src.get(), whole.get(), {0, 0, kW, kH}));
      for (int32_t y = 0; y < kH; y += 29)
        for (int32_t x = 0; x < kW; x += 37)
          ASSERT_EQ(0, f.Filter(src.get(), tiled.get(), {x, y, std::min(37, kW - x), std::min(29, kH - y)}));
      EXPECT_EQ(whole.Pixels({0, 0, kW, kH}), tiled.Pixels({0, 0, kW, kH}));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Scratch images, blur failures, cancel

// Both scratch images are released on every way out; a blur or a scratch image that fails is
// reported and leaves the output unwritten. The pass never asks the host to cancel: a host that
// wants to cancel still gets the whole rectangle.
TEST(Sunshine, ScratchReleasedOnEveryPathAndFailuresReported) {
  enum class Way { Done, CancelAsked, BlurFails, FirstScratchFails, SecondScratchFails, EmptyRect };
  const struct {
    Way way;
    int status, created;
    bool written;
  } cases[] = {
      {Way::Done, 0, 2, true},           {Way::CancelAsked, 0, 2, true},         {Way::BlurFails, 83, 2, false},
      {Way::FirstScratchFails, -108, 0, false}, {Way::SecondScratchFails, -108, 1, false},
      {Way::EmptyRect, 0, 0, false},
  };
  for (int32_t bytes : {1, 2}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << bytes * 8 << "-bit, way " << int(c.way));
      Made<Sunshine> f({}, c.way == Way::BlurFails ? Blur::Fail : Blur::Real);
      f.host.failCreateAfter = c.way == Way::FirstScratchFails ? 0 : c.way == Way::SecondScratchFails ? 1 : -1;
      f.host.cancelFrom = c.way == Way::CancelAsked ? 0 : -1;
      TestImage in(30, 20, bytes), out(30, 20, bytes);
      in.FillRandom(5);
      const tavRect rect{0, 0, 30, c.way == Way::EmptyRect ? 0 : 20};
      EXPECT_EQ(f.Filter(in.get(), out.get(), rect), c.status);
      const auto pixels = out.Pixels(tavRect{0, 0, 30, 20});
      const uint32_t poison = bytes == 1 ? pointtest::kPoison : pointtest::kPoison * 0x101u;
      const ptrdiff_t untouched = std::count(pixels.begin(), pixels.end(), poison);
      if (c.written) {
        EXPECT_LT(untouched, ptrdiff_t(pixels.size()) / 10);  // a few outputs may equal the poison
      } else {
        EXPECT_EQ(untouched, ptrdiff_t(pixels.size()));
      }
      EXPECT_EQ(f.host.created, c.created);
      EXPECT_EQ(f.host.released, c.created);
      EXPECT_EQ(f.host.cancelAsked, 0);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Parameters and panel

const std::vector<std::pair<std::string, int>> kDefaults = {
    {"slider1val", 50}, {"slider3val", 40}, {"slider4val", 25}, {"slider6val", 30},  {"slider7val", 40},
    {"popupA", 0},      {"popupB", 6},      {"slider1adv", 0},  {"slider2adv", 20},  {"slider1adv_2", 0},
    {"slider2adv_2", 20}};

// One Sunshine made by the module over a GlowHost.
struct Instance {
  Instance() : entry(ipmCreateFilter(host.get(), "lup3::Sunshine")) {}
  ~Instance() {
    if (entry) entry->releaseInstance(entry);
  }
  void Update(const char* name, int32_t value) {
    host.ints[name] = value;
    IPM_CALL_UPDATEPARAMETER call{name, &value, &value};
    entry->updateParameter(entry, &call);
  }
  GlowHost host;
  _ipmEntryInstance* entry;
};

TEST(Sunshine, RegisteredWithItsDefaultsAndThumbnails) {
  Instance f;
  ASSERT_NE(f.entry, nullptr);
  EXPECT_EQ(f.host.intWrites, kDefaults);
  EXPECT_EQ(f.host.strings.count("RedIntegral"), 1u);  // publishes a histogram
  for (int i = 0; i < 12; ++i) {
    const std::string name = (i < 4 ? "popupa" : "popupb") + std::to_string(i < 4 ? i + 1 : i - 3);
    ASSERT_EQ(f.host.bitmaps.count(name), 1u) << name;
    ASSERT_NE(f.host.bitmaps[name], nullptr) << name;
    EXPECT_EQ(f.host.bitmaps[name]->id, 2100 + i) << name;
  }
  // The registry's name key is lower case; the built-in table finds it without regard to case.
  const ipmFilterNode* node = ipmGetModuleInfo()->filters;
  while (node != nullptr && std::string(node->classId) != "lup3::Sunshine") node = node->next;
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->localisationKey, "@tavLU.filtername.sunshine");
}

TEST(Sunshine, PanelRowsBindTheParametersInReverseProcessingOrder) {
  Instance f;
  IPM_CALL_GETUIDESCRIPTION call{nullptr};
  f.entry->getUIDescription(f.entry, &call);
  const auto root = point2test::ParseXml(call.text);
  ASSERT_NE(root, nullptr) << "not well-formed";
  const XmlNode* ui = root->Child("uidescription");
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->Attr("name"), "Sunshine");
  EXPECT_EQ(ui->Attr("helpurl"), "tavlu/index.htm");
  std::vector<std::string> rows;
  for (const auto& row : ui->kids) {
    std::string names;
    std::function<void(const XmlNode&)> walk = [&](const XmlNode& n) {
      if (n.name == "tab") {
        names += n.Attr("name");
        return;
      }
      if (n.name == "textitem") names += (names.empty() ? "" : "+") + n.Attr("name");
      if (n.name == "combobox" && !n.kids.empty()) {
        names += "+" + n.kids[0]->Attr("name") + "x" + std::to_string(n.kids.size());
        return;
      }
      for (const auto& k : n.kids) walk(*k);
    };
    walk(*row);
    rows.push_back(names);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"slider7val", "slider6val", "popupLabelA+popupAx4", "slider4val",
                                            "slider3val", "popupLabelB+popupBx8", "slider1val", "leer", "LUPTab"}));
  // Every slider shows its stored default; every thumbnail is a stored image; the keys have texts.
  const std::string loc(tav::BuiltInLocalizationText("tavLU"));
  const auto table = point2test::ParseXml(loc.c_str());
  ASSERT_NE(table, nullptr);
  std::map<std::string, std::string> texts;
  std::function<void(const XmlNode&, const std::string&)> collect = [&](const XmlNode& n, const std::string& path) {
    for (const auto& k : n.kids) {
      if (k->name != "key") continue;
      const std::string p = path + "." + k->Attr("name");
      if (const XmlNode* l = k->Child("language")) texts[p] = l->text;
      collect(*k, p);
    }
  };
  collect(*table, "@tavLU");
  std::map<std::string, int> defaults(kDefaults.begin(), kDefaults.end());
  int sliders = 0;
  root->Walk([&](const XmlNode& n) {
    if (n.name == "slider") {
      const std::string name = n.Child("textitem")->Attr("name");
      EXPECT_EQ(std::stoi(n.Child("default")->text), defaults.at(name)) << name;
      ++sliders;
    }
    if (n.name == "imageitem") {
      EXPECT_EQ(f.host.bitmaps.count(n.Attr("image")), 1u) << n.Attr("image");
    }
  });
  EXPECT_EQ(sliders, 9);
  const std::map<std::string, std::string> labels = {
      {"@tavLU.Sunshine.slider1", "Prefilter Strength"}, {"@tavLU.Sunshine.slider2", "Prefilter"},
      {"@tavLU.Sunshine.slider3", "Radius"},             {"@tavLU.Sunshine.slider4", "Light Intensity"},
      {"@tavLU.Sunshine.slider5", "Light"},              {"@tavLU.Sunshine.slider6", "Cool Color Reduction"},
      {"@tavLU.Sunshine.slider7", "Saturation Correction"}};
  for (const auto& [key, text] : labels) EXPECT_EQ(texts[key], text) << key;
  EXPECT_EQ(texts["@tavLU.filtername.sunshine"], "Sunshine");
}

TEST(Sunshine, TwinsMirrorResetRestoresAndSkipKeepsEverything) {
  Instance f;
  f.Update("slider1adv_2", 37);
  EXPECT_EQ(f.host.ints["slider1adv"], 37);
  f.Update("slider2adv", 64);
  EXPECT_EQ(f.host.ints["slider2adv_2"], 64);
  f.host.intWrites.clear();
  f.Update("Reset", 0);
  EXPECT_EQ(f.host.intWrites, kDefaults);

  Made<Sunshine> made({{"popupB", 2}, {"popupA", 1}});
  TestImage in(24, 10, 1), before(24, 10, 1), after(24, 10, 1), missing(24, 10, 1);
  in.FillRandom(3);
  ASSERT_EQ(0, made.Filter(in.get(), before.get(), {0, 0, 24, 10}));
  made.host.ints["popupB"] = 5;
  made.host.ints["slider2adv"] = 90;
  EXPECT_EQ(0, made.Prefilter(1));
  ASSERT_EQ(0, made.Filter(in.get(), after.get(), {0, 0, 24, 10}));
  EXPECT_EQ(after.Bytes(), before.Bytes());
  // A failed last read is reported; the curve stays as it was, the other members are read.
  made.host.ints.erase("slider2adv");
  made.host.ints["popupB"] = 2;
  EXPECT_EQ(16, made.Prefilter());
  ASSERT_EQ(0, made.Filter(in.get(), missing.get(), {0, 0, 24, 10}));
  EXPECT_EQ(missing.Bytes(), before.Bytes());
}

// Values from a script far outside the panel's ranges render as the nearest end of each range;
// the radius never leaves 0..100, so the grown rectangle stays within the margin.
TEST(Sunshine, ScriptedValuesFarOutsideTheRanges) {
  const struct {
    Params wild, tame;
  } cases[] = {
      {{{"slider1val", INT_MAX}, {"slider3val", INT_MAX}, {"slider4val", 1000}, {"slider6val", INT_MIN},
        {"slider7val", 5000}, {"slider1adv", -9}, {"slider2adv", 1 << 30}},
       {{"slider1val", 100}, {"slider3val", 100}, {"slider4val", 100}, {"slider6val", 0}, {"slider7val", 100},
        {"slider1adv", 0}, {"slider2adv", 100}}},
      {{{"slider3val", INT_MIN}, {"slider1val", -1}, {"slider4val", INT_MIN}, {"popupA", 77}},
       {{"slider3val", 0}, {"slider1val", 0}, {"slider4val", 0}, {"popupA", 3}}},
      {{{"popupB", INT_MIN}}, {{"popupB", 8}}},
  };
  for (const auto& c : cases) {
    for (int32_t bytes : {1, 2}) {
      SCOPED_TRACE(testing::Message() << bytes * 8 << "-bit");
      Made<Sunshine> wild(c.wild, Blur::Real), tame(c.tame, Blur::Real);
      TestImage in(40, 30, bytes), a(40, 30, bytes), b(40, 30, bytes);
      in.FillRandom(11);
      ASSERT_EQ(0, wild.Filter(in.get(), a.get(), {5, 4, 30, 20}));
      ASSERT_EQ(0, tame.Filter(in.get(), b.get(), {5, 4, 30, 20}));
      EXPECT_EQ(a.Bytes(), b.Bytes());
    }
  }
}

}  // namespace
