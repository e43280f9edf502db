// Midnight, Lowkey, Infrared Film and Highkey as the host drives them: their known pixels at 8
// and 16 bits (over flat areas, where the blurred copy equals the input), their stored parameters,
// panels and texts, the margin at every preview scale, and values from scripts kept in range.
// Expected values follow the filters' rules, computed by a plain computation.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BuiltInLocalization.h"
#include "Highkey.h"
#include "InfraredFilm.h"
#include "Lowkey.h"
#include "Midnight.h"
#include "PanelXml.h"
#include "PointTestImages.h"
#include "SoftGlowHarness.h"
#include "StepLanes.h"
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

struct KnownPixel {
  Params params;  // over the defaults
  int32_t bytes;
  Rgb in, out;
};

// One pixel through the filter, its blurred copy equal to it (the host's blur is a copy here).
template <class F>
void ExpectKnownPixels(const std::vector<KnownPixel>& pixels) {
  for (const KnownPixel& e : pixels) {
    SCOPED_TRACE(testing::Message() << e.bytes * 8 << "-bit " << e.in[0] << "," << e.in[1] << "," << e.in[2]);
    Made<F> f(e.params, Blur::Copy);
    TestImage in(1, 1, e.bytes), out(1, 1, e.bytes);
    in.SetPixel(0, 0, e.in[0], e.in[1], e.in[2]);
    ASSERT_EQ(0, f.Filter(in.get(), out.get(), {0, 0, 1, 1}));
    EXPECT_EQ((Rgb{out.Get(0, 0, 0), out.Get(1, 0, 0), out.Get(2, 0, 0)}), e.out);
  }
}

// ---------------------------------------------------------------------------------------------
// Known pixels

TEST(SoftGlowKeys, MidnightKnownPixels) {
  const auto style = [](int s) { return Params{{"colorstylecombobox", s}}; };
  ExpectKnownPixels<Midnight>({
      // Defaults: neutral, Color 60 (f = 0.5), Brightness 40 (D = 2360), Contrast 40, shadows 20.
      {{}, 1, {0, 0, 0}, {1, 1, 1}},
      {{}, 1, {128, 128, 128}, {47, 47, 47}},
      {{}, 1, {255, 255, 255}, {241, 241, 241}},
      {{}, 1, {200, 100, 50}, {80, 27, 13}},
      {{}, 2, {32768, 32768, 32768}, {12224, 12224, 12224}},
      {{}, 2, {65535, 65535, 65535}, {61952, 61952, 61952}},
      {{}, 2, {51200, 25600, 12800}, {20704, 7136, 3360}},
      {{}, 2, {0, 0, 0}, {256, 256, 256}},
      // The tints: blue, green, sepia, violet; 7 is neutral, a negative style the plain tint.
      {style(1), 1, {128, 128, 128}, {34, 41, 63}},
      {style(1), 1, {255, 255, 255}, {196, 220, 255}},
      {style(3), 1, {128, 128, 128}, {58, 54, 36}},
      {style(2), 1, {200, 100, 50}, {78, 35, 8}},
      {style(4), 1, {200, 100, 50}, {81, 21, 8}},
      {style(7), 1, {200, 100, 50}, {80, 27, 13}},
      {style(-1), 1, {200, 100, 50}, {24, 9, 4}},
      {style(1), 2, {51200, 25600, 12800}, {14048, 6048, 3872}},
      {style(3), 2, {51200, 25600, 12800}, {22400, 8224, 2304}},
      // Color, Brightness and Contrast at their ends.
      {{{"slider1val", 0}}, 1, {200, 100, 50}, {47, 31, 24}},
      {{{"slider1val", 100}}, 1, {200, 100, 50}, {106, 25, 8}},
      {{{"slider2val", 0}}, 1, {200, 100, 50}, {58, 18, 9}},
      {{{"slider2val", 100}}, 1, {200, 100, 50}, {153, 63, 31}},
      {{{"slider3val", 0}}, 1, {200, 100, 50}, {84, 35, 19}},
      {{{"slider3val", 100}}, 1, {200, 100, 50}, {75, 18, 6}},
  });
}

// trunc(d x f + base) rounds the product before the sum: a fused multiply-add, rounding once,
// would give 6 here (-18 x 110/180 lies a hair below -11).
TEST(SoftGlowKeys, MidnightMixRoundsTheProductFirst) {
  EXPECT_EQ(tav::glow::MidnightMix(-18, (80 + 30.0) / 180.0, 18), 7);
  EXPECT_EQ(tav::glow::MidnightMix(-19 + 1, (80 + 30.0) / 180.0, 19), 8);
  EXPECT_EQ(tav::glow::MidnightMix(0, 0.5, 1024), 1024);
  EXPECT_EQ(tav::glow::MidnightMix(-1000, 0.5, 400), -100);  // toward zero
}

TEST(SoftGlowKeys, LowkeyKnownPixels) {
  ExpectKnownPixels<Lowkey>({
      // Defaults: strength 50, saturation 50, glow 50, protections 25 and 25.
      {{}, 1, {128, 128, 128}, {72, 72, 72}},
      {{}, 1, {0, 0, 0}, {4, 4, 4}},
      {{}, 1, {255, 255, 255}, {237, 237, 237}},
      {{}, 1, {200, 120, 60}, {148, 59, 8}},
      {{}, 1, {0, 0, 255}, {0, 0, 186}},
      {{{"slider1val", 100}}, 1, {200, 120, 60}, {103, 0, 0}},
      {{}, 2, {32768, 32768, 32768}, {18464, 18464, 18464}},
      {{}, 2, {0, 0, 0}, {1184, 1184, 1184}},
      {{}, 2, {65535, 65535, 65535}, {60896, 60896, 60896}},
      {{}, 2, {51200, 25600, 12800}, {37568, 11072, 1312}},
      // Strength 0: the protected input; without protection the input itself.
      {{{"slider1val", 0}}, 1, {255, 255, 255}, {244, 244, 244}},
      {{{"slider1val", 0}}, 1, {0, 0, 0}, {9, 9, 9}},
      {{{"slider1val", 0}, {"slider1adv", 0}, {"slider2adv", 0}}, 1, {200, 100, 50}, {200, 100, 50}},
      {{{"slider1val", 0}, {"slider1adv", 0}, {"slider2adv", 0}}, 2, {51231, 25631, 12831}, {51200, 25600, 12800}},
      // Saturation and glow at their ends.
      {{{"slider2val", 0}}, 1, {200, 100, 50}, {127, 58, 28}},
      {{{"slider2val", 100}}, 1, {200, 100, 50}, {165, 28, 0}},
      {{{"slider3val", 0}}, 1, {200, 100, 50}, {163, 44, 0}},
      {{{"slider3val", 100}}, 1, {200, 100, 50}, {136, 42, 8}},
  });
}

TEST(SoftGlowKeys, HighkeyKnownPixels) {
  ExpectKnownPixels<Highkey>({
      // Defaults: strength 33, saturation 50, glow 50, protections 0 and 25.
      {{}, 1, {128, 128, 128}, {164, 165, 169}},
      {{}, 1, {0, 0, 0}, {8, 8, 8}},
      {{}, 1, {255, 255, 255}, {248, 248, 248}},
      {{}, 1, {200, 120, 60}, {222, 158, 106}},
      {{}, 1, {0, 0, 255}, {0, 0, 255}},  // blue's blend index -209
      {{{"slider1val", 100}}, 1, {200, 120, 60}, {255, 235, 198}},
      {{}, 2, {32768, 32768, 32768}, {42144, 42240, 43328}},
      {{}, 2, {0, 0, 0}, {2112, 2112, 2112}},
      {{}, 2, {65535, 65535, 65535}, {63776, 63776, 63776}},
      {{}, 2, {51200, 25600, 12800}, {58240, 35712, 23424}},
      // Strength 0: the protected input; without protection the input itself.
      {{{"slider1val", 0}}, 1, {255, 255, 255}, {244, 244, 244}},
      {{{"slider1val", 0}}, 1, {0, 0, 0}, {0, 0, 0}},
      {{{"slider1val", 0}, {"slider2adv", 0}}, 1, {200, 100, 50}, {200, 100, 50}},
      {{{"slider1val", 0}, {"slider2adv", 0}}, 2, {51231, 25631, 12831}, {51200, 25600, 12800}},
      // Saturation 0 and glow at its ends.
      {{{"slider2val", 0}}, 1, {200, 100, 50}, {216, 143, 103}},
      {{{"slider3val", 0}}, 1, {200, 100, 50}, {231, 132, 83}},
      {{{"slider3val", 100}}, 1, {200, 100, 50}, {225, 143, 96}},
  });
}

TEST(SoftGlowKeys, InfraredFilmKnownPixels) {
  const auto m = [](int popup) { return Params{{"popup", popup}}; };
  ExpectKnownPixels<InfraredFilm>({
      // Defaults (method 1): v = (960, 1440, 480), N = 1767, curve 2011.
      {{}, 1, {100, 150, 50}, {251, 251, 251}},
      {{}, 1, {40, 80, 120}, {1, 1, 1}},
      {{}, 1, {0, 0, 0}, {0, 0, 0}},
      {{}, 1, {255, 255, 255}, {255, 255, 255}},
      {{{"slider2val", 100}}, 1, {255, 255, 255}, {255, 255, 255}},
      {{}, 2, {25600, 38400, 12800}, {64352, 64352, 64352}},
      // Every black-and-white method; method 2 with its glow (the blur equal to the input here),
      // and a value below 1: the grey mean through the curves.
      {m(2), 1, {100, 150, 50}, {255, 255, 255}},
      {m(2), 1, {90, 70, 60}, {29, 29, 29}},
      {m(3), 1, {90, 70, 60}, {136, 136, 136}},
      {m(4), 1, {90, 70, 60}, {160, 160, 160}},
      {m(0), 1, {100, 150, 50}, {112, 112, 112}},
      {m(0), 2, {25600, 38400, 12800}, {28704, 28704, 28704}},
      {m(1), 1, {90, 70, 60}, {20, 20, 20}},
      // Every colour method: u = (864, 672, 576), L = 475, (R', G', B') = (635, 443, 347) for
      // (90, 70, 60).
      {m(6), 1, {90, 70, 60}, {8, 5, 1}},
      {m(7), 1, {90, 70, 60}, {30, 18, 12}},
      {m(8), 1, {90, 70, 60}, {12, 20, 61}},
      {m(9), 1, {90, 70, 60}, {16, 8, 1}},
      {m(10), 1, {90, 70, 60}, {25, 10, 10}},
      {m(6), 2, {25600, 38400, 12800}, {48704, 57952, 10976}},
      {m(7), 2, {25600, 38400, 12800}, {65504, 57280, 65152}},
      {m(8), 2, {25600, 38400, 12800}, {65504, 64352, 5312}},
      {m(9), 2, {25600, 38400, 12800}, {65504, 48704, 10976}},
      {m(10), 2, {25600, 38400, 12800}, {65504, 62976, 62976}},
      // The colour title row (5) and values past the list pass R', G', B' on.
      {m(5), 1, {90, 70, 60}, {41, 16, 8}},
      {m(11), 1, {90, 70, 60}, {41, 16, 8}},
      {m(5), 2, {25600, 38400, 12800}, {64352, 65504, 48704}},
      // The protection divisor follows the branch: 5 for black and white, 3 for colour.
      {{{"slider1adv", 30}, {"slider2adv", 30}}, 1, {100, 150, 50}, {246, 246, 246}},
      {{{"popup", 8}, {"slider1adv", 30}, {"slider2adv", 30}}, 1, {100, 150, 50}, {255, 234, 31}},
  });
}

#if defined(__SSE2__)
// Infrared Film's four-lane point step against its scalar step: every method value (title rows
// and values past the lists too) with the curves PreFilter builds, at the ends of the sliders,
// and with random curves.
TEST(SoftGlowKeys, InfraredFilmFourLaneStepMatchesTheScalarStep) {
  using tav::glow::InfraredPixel;
  std::mt19937 rng(97);
  for (int32_t method = -1; method <= 12; ++method) {
    for (const auto& [contrast, brightness, lighten] : {std::array{0, 0, 0}, {100, 100, 100}, {37, 61, 100}}) {
      ToneCurve protect, contrastCurve;
      tav::glow::BuildInfraredCurves(protect, contrastCurve, method, contrast % 50, brightness % 40);
      const InfraredPixel pixel{protect.zero, contrastCurve.zero, method, contrast + 10, brightness + 200, brightness,
                                lighten};
      const bool every = contrast == 100 && (method == 1 || method == 7);
      EXPECT_EQ(0, pointtest::LaneMismatches(pixel, pointtest::LaneInputs{every ? 1 : 5, 10000, uint32_t(method + 2), {}}))
          << "method " << method << " contrast " << contrast << " brightness " << brightness << " lighten " << lighten;
    }
    const pointtest::RandomCurve protect(rng), contrastCurve(rng);
    const InfraredPixel pixel{protect.zero(), contrastCurve.zero(), method, 110, 300, 100, 100};
    EXPECT_EQ(0, pointtest::LaneMismatches(pixel, pointtest::LaneInputs{7, 20000, uint32_t(method + 2), {}}))
        << "method " << method << " with random curves";
  }
}
#endif

// Only the glow method asks the host for a scratch image and a blur.
TEST(SoftGlowKeys, InfraredFilmBlursOnlyForItsGlowMethod) {
  for (int popup : {0, 1, 2, 3, 4, 5, 6, 10, 11}) {
    Made<InfraredFilm> f({{"popup", popup}}, Blur::Real);
    TestImage in(20, 10, 1), out(20, 10, 1);
    in.FillRandom(2);
    ASSERT_EQ(0, f.Filter(in.get(), out.get(), {0, 0, 20, 10}));
    EXPECT_EQ(f.host.created, popup == 2 ? 1 : 0) << popup;
    EXPECT_EQ(f.host.released, f.host.created) << popup;
    EXPECT_EQ(f.host.radii, popup == 2 ? std::vector<double>{20.0} : std::vector<double>{}) << popup;
  }
}

// Midnight ignores the skip flag; its radius follows Blur (Blur / 4 + 3, no cap at 24); every
// parameter is enabled.
TEST(SoftGlowKeys, MidnightPrefilterRadiusAndEnabledParameters) {
  Made<Midnight> f({}, Blur::Copy);
  TestImage in(6, 4, 1), before(6, 4, 1), after(6, 4, 1);
  in.FillRandom(4);
  ASSERT_EQ(0, f.Filter(in.get(), before.get(), {0, 0, 6, 4}));
  f.host.ints["colorstylecombobox"] = 1;
  EXPECT_EQ(0, f.Prefilter(1));
  ASSERT_EQ(0, f.Filter(in.get(), after.get(), {0, 0, 6, 4}));
  EXPECT_NE(after.Bytes(), before.Bytes());
  for (const auto& [blur, radius] : std::vector<std::pair<int, double>>{{0, 3}, {40, 13}, {100, 28}, {7, 4}}) {
    Made<Midnight> g({{"slider4val", blur}}, Blur::Copy);
    ASSERT_EQ(0, g.Filter(in.get(), after.get(), {0, 0, 6, 4}, 0.5));
    ASSERT_EQ(g.host.radii.size(), 1u);
    EXPECT_EQ(g.host.radii[0], radius * 0.5) << blur;
  }
  for (const char* name : {"slider1val", "RedIntegral", "colorstylecombobox", "nothing"}) {
    IPM_CALL_ISPARAMETERENABLED call{name, false};
    EXPECT_EQ(0, f.filter.IsParameterEnabled(&call));
    EXPECT_TRUE(call.enabled) << name;
  }
}

// ---------------------------------------------------------------------------------------------
// Parameters, panels, texts

struct Thumb {
  std::string name;
  int32_t id;
};

struct ClassCase {
  const char* id;
  const char* panelName;
  std::vector<std::pair<std::string, int>> defaults;  // in writing order
  std::vector<Thumb> thumbs;
  std::vector<std::string> rows;  // the first names of each row of the panel
};

std::vector<Thumb> Thumbs(const std::string& prefix, int count, int32_t firstId) {
  std::vector<Thumb> t;
  for (int i = 0; i < count; ++i) t.push_back({prefix + std::to_string(i + 1), firstId + i});
  return t;
}

const std::vector<ClassCase>& Classes() {
  static const std::vector<ClassCase> classes = [] {
    std::vector<Thumb> infrared = Thumbs("popupaBW", 4, 3800);
    for (const Thumb& t : Thumbs("popupaC", 5, 2600)) infrared.push_back(t);
    return std::vector<ClassCase>{
        {"lup3::Midnight",
         "AbsoluteMidnight",
         {{"slider1val", 60}, {"slider2val", 40}, {"slider3val", 40}, {"slider4val", 40}, {"colorstylecombobox", 0},
          {"slider2adv", 0}, {"slider1adv", 20}, {"slider2adv_2", 0}, {"slider1adv_2", 20}},
         Thumbs("popupa", 5, 5200),
         {"colorstylecombobox", "slider4val", "slider3val", "slider2val", "slider1val", "leer", "LUPTab"}},
        {"lup3::LowKey",
         "Lowkey",
         {{"slider1val", 50}, {"slider2val", 50}, {"slider3val", 50}, {"popup", 0}, {"slider1adv", 25},
          {"slider2adv", 25}, {"slider1adv_2", 25}, {"slider2adv_2", 25}},
         {},
         {"slider3val", "slider2val", "slider1val", "leer", "LUPTab"}},
        {"lup3::InfraredFilm",
         "Infrared: Black and White",
         {{"slider1val", 50}, {"slider2val", 40}, {"slider3val", 33}, {"popup", 1}, {"slider1adv", 0},
          {"slider2adv", 0}, {"slider1adv_2", 0}, {"slider2adv_2", 0}},
         infrared,
         {"popupLabel", "slider3val", "slider2val", "slider1val", "leer", "LUPTab"}},
        {"lup3::HighKey",
         "Highkey",
         {{"slider1val", 33}, {"slider2val", 50}, {"slider3val", 50}, {"popup", 0}, {"slider1adv", 0},
          {"slider2adv", 25}, {"slider1adv_2", 0}, {"slider2adv_2", 25}},
         {},
         {"slider3val", "slider2val", "slider1val", "leer", "LUPTab"}},
    };
  }();
  return classes;
}

// One filter made by the module over a GlowHost.
struct Instance {
  explicit Instance(const char* id) : entry(ipmCreateFilter(host.get(), id)) {}
  ~Instance() {
    if (entry) entry->releaseInstance(entry);
  }
  const char* Panel() {
    IPM_CALL_GETUIDESCRIPTION call{nullptr};
    entry->getUIDescription(entry, &call);
    return call.text;
  }
  GlowHost host;
  _ipmEntryInstance* entry;
};

TEST(SoftGlowKeys, RegisteredWithDefaultsThumbnailsAndTwins) {
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.id);
    Instance f(c.id);
    ASSERT_NE(f.entry, nullptr);
    EXPECT_EQ(f.host.intWrites, c.defaults);
    EXPECT_EQ(f.host.strings.count("RedIntegral"), 1u);  // publishes a histogram
    EXPECT_EQ(f.host.bitmaps.size(), c.thumbs.size() + 3);  // the base's logo and two icons
    for (const Thumb& t : c.thumbs) {
      ASSERT_EQ(f.host.bitmaps.count(t.name), 1u) << t.name;
      ASSERT_NE(f.host.bitmaps[t.name], nullptr) << t.name;
      EXPECT_EQ(f.host.bitmaps[t.name]->id, t.id) << t.name;
    }
    for (const auto& [a, b] : {std::pair<const char*, const char*>{"slider1adv_2", "slider1adv"},
                               {"slider2adv", "slider2adv_2"}}) {
      int32_t value = 63;
      f.host.ints[a] = value;
      IPM_CALL_UPDATEPARAMETER call{a, &value, &value};
      f.entry->updateParameter(f.entry, &call);
      EXPECT_EQ(f.host.ints[b], 63) << a;
    }
    f.host.intWrites.clear();
    int32_t zero = 0;
    IPM_CALL_UPDATEPARAMETER reset{"Reset", &zero, &zero};
    f.entry->updateParameter(f.entry, &reset);
    EXPECT_EQ(f.host.intWrites, c.defaults);
  }
}

TEST(SoftGlowKeys, PanelsBindTheParametersWithKnownTexts) {
  const std::string loc(tav::BuiltInLocalizationText("tavLU"));
  const auto table = point2test::ParseXml(loc.c_str());
  ASSERT_NE(table, nullptr);
  std::map<std::string, std::string> texts;  // keys lowered: the localiser ignores case
  std::function<void(const XmlNode&, const std::string&)> collect = [&](const XmlNode& n, const std::string& path) {
    for (const auto& k : n.kids) {
      if (k->name != "key") continue;
      std::string p = path + "." + k->Attr("name");
      for (char& ch : p) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      if (const XmlNode* l = k->Child("language")) texts[p] = l->text;
      collect(*k, p);
    }
  };
  collect(*table, "@tavlu");
  const auto text = [&](std::string key) {
    for (char& ch : key) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return texts.count(key) ? texts[key] : std::string("(missing)");
  };
  const std::map<std::string, std::string> names = {{"lup3::Midnight", "Midnight"},
                                                    {"lup3::LowKey", "Low Key"},
                                                    {"lup3::InfraredFilm", "Infrared Film"},
                                                    {"lup3::HighKey", "High Key"}};
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.id);
    Instance f(c.id);
    EXPECT_EQ(text(std::string("@tavLU.filtername.") + (c.id + 6)), names.at(c.id));
    const auto root = point2test::ParseXml(f.Panel());
    ASSERT_NE(root, nullptr) << "not well-formed";
    const XmlNode* ui = root->Child("uidescription");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->Attr("name"), c.panelName);
    EXPECT_EQ(ui->Attr("helpurl"), "tavlu/index.htm");
    std::vector<std::string> rows;
    for (const auto& row : ui->kids) {
      std::string first;
      std::function<void(const XmlNode&)> walk = [&](const XmlNode& n) {
        if (!first.empty()) return;
        if (n.name == "tab") first = n.Attr("name");
        if (n.name == "textitem") first = n.Attr("name");
        for (const auto& k : n.kids) walk(*k);
      };
      walk(*row);
      rows.push_back(first);
    }
    EXPECT_EQ(rows, c.rows);
    std::map<std::string, int> defaults(c.defaults.begin(), c.defaults.end());
    std::vector<std::string> images;
    root->Walk([&](const XmlNode& n) {
      for (const auto& [attr, value] : n.attrs) {
        if (value.rfind("@tavLU.", 0) == 0) {
          EXPECT_NE(text(value), "(missing)") << value;
        }
      }
      if (n.name == "slider") {
        const std::string name = n.Child("textitem")->Attr("name");
        ASSERT_EQ(defaults.count(name), 1u) << name;
        EXPECT_EQ(std::stoi(n.Child("default")->text), defaults[name]) << name;
      }
      if (n.name == "imageitem") images.push_back(n.Attr("image"));
    });
    // Midnight's list shows texts; its thumbnails are published but not shown.
    std::vector<std::string> thumbs;
    if (std::string(c.id) != "lup3::Midnight") {
      for (const Thumb& t : c.thumbs) thumbs.push_back(t.name);
    }
    EXPECT_EQ(images, thumbs);
  }
  // The crossed keys of Lowkey and Highkey, Midnight's Blur key and the Infrared groups.
  EXPECT_EQ(text("@tavLU.LowKey.slider2"), "Add Glow");
  EXPECT_EQ(text("@tavLU.HighKey.slider3"), "Saturation");
  EXPECT_EQ(text("@tavLU.AbsoluteMidnight.BlurSlider"), "Blur");
  EXPECT_EQ(text("@tavLU.Midnight.Option5"), "Midnight Violet");
  EXPECT_EQ(text("@tavLU.infrared.methodcolor"), "Color");
  EXPECT_EQ(text("@tavLU.InfraredColor.slider4"), "Infrared Method");
  // Midnight's advanced sliders propose 0..25.
  Instance midnight("lup3::Midnight");
  const std::string panel = midnight.Panel();
  const size_t twin = panel.find("\"slider1adv_2\"");
  ASSERT_NE(twin, std::string::npos);
  EXPECT_LT(panel.find("<maxproposed>25</maxproposed>", twin), panel.find("</slider>", twin));
}

// ---------------------------------------------------------------------------------------------
// Margins and scripts

TEST(SoftGlowKeys, MarginsAtScales) {
  const struct {
    double scale;
    int midnight, key;  // key: Lowkey, Infrared Film and Highkey
  } cases[] = {{1.0, 150, 100}, {0.5, 75, 50}, {0.333, 49, 33}, {0.04, 6, 4}, {0.01, 1, 1}, {0.0, 0, 0}};
  GlowHost host;
  Midnight midnight(host.get());
  Lowkey lowkey(host.get());
  InfraredFilm infrared(host.get());
  Highkey highkey(host.get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    int m[2] = {-1, -1};
    midnight.GetFilterMargin(m, c.scale);
    EXPECT_EQ(m[0], c.midnight);
    EXPECT_EQ(m[1], c.midnight);
    for (ipmLUFilter* f : std::initializer_list<ipmLUFilter*>{&lowkey, &infrared, &highkey}) {
      f->GetFilterMargin(m, c.scale);
      EXPECT_EQ(m[0], c.key);
      EXPECT_EQ(m[1], c.key);
    }
  }
}

// At every scale the preview uses, an input holding only the bounds a filter asks for gives what
// the whole input gives (the blur finds every pixel it reads, else the call fails). Sunshine,
// which prefilters five blur radii around the rectangle, is swept as well.
TEST(SoftGlowKeys, MarginHoldsWhatEachFilterReadsAtEveryScale) {
  constexpr int32_t kW = 400, kH = 300;
  const tavRect rect{170, 130, 50, 40};
  const double scales[] = {1.0,   0.75, 0.5,   0.4,    1.0 / 3, 0.25,     0.2,   0.15, 0.125,
                           0.1, 0.075, 0.0625, 0.05, 1.0 / 30, 0.025, 0.01, 0.0};
  TestImage full(kW, kH, 1);
  full.FillRandom(31);
  using Make = std::function<std::unique_ptr<ipmLUFilter>(GlowHost&)>;
  const std::vector<std::pair<std::string, Make>> filters = {
      {"Midnight", [](GlowHost& h) { return std::make_unique<Midnight>(h.get()); }},
      {"Lowkey", [](GlowHost& h) { return std::make_unique<Lowkey>(h.get()); }},
      {"InfraredFilm", [](GlowHost& h) { return std::make_unique<InfraredFilm>(h.get()); }},
      {"Highkey", [](GlowHost& h) { return std::make_unique<Highkey>(h.get()); }},
      {"Sunshine", [](GlowHost& h) { return std::make_unique<Sunshine>(h.get()); }},
  };
  // Each at its widest reach: Midnight's Blur 100, Infrared Film's glow method, Sunshine's Radius 100.
  const std::map<std::string, Params> widest = {
      {"Midnight", {{"slider4val", 100}}}, {"InfraredFilm", {{"popup", 2}}}, {"Sunshine", {{"slider3val", 100}}}};
  for (const auto& [name, make] : filters) {
    for (double scale : scales) {
      SCOPED_TRACE(testing::Message() << name << " at scale " << scale);
      GlowHost host;
      host.blur = Blur::Real;
      std::unique_ptr<ipmLUFilter> f = make(host);
      f->GetDefaultParameters();
      if (widest.count(name)) {
        for (const auto& [p, v] : widest.at(name)) host.ints[p] = v;
      }
      IPM_CALL_PREFILTER pre{nullptr, 1.0, 1, 0, 1, 0, 0};
      f->PreFilter(&pre);
      IPM_CALL_GETFILTERBOUNDS bounds{kW, kH, rect, rect, scale};
      ASSERT_EQ(0, f->GetFilterBounds(&bounds));
      _tavImage* part = tavImageCreate4Image(full.get(), &bounds.needed);
      ASSERT_NE(part, nullptr);
      const tavPoint at{bounds.needed.x, bounds.needed.y};
      ASSERT_EQ(0, tavImageCopy(full.get(), part, &bounds.needed, &at, 7));
      TestImage fromPart(kW, kH, 1), fromFull(kW, kH, 1);
      IPM_CALL_FILTER onPart{part, fromPart.get(), rect, scale, 4, 0};
      IPM_CALL_FILTER onFull{full.get(), fromFull.get(), rect, scale, 4, 0};
      EXPECT_EQ(0, f->Filter(&onPart));
      ASSERT_EQ(0, f->Filter(&onFull));
      EXPECT_EQ(fromPart.Pixels(rect), fromFull.Pixels(rect));
      tavImageRelease(part);
    }
  }
}

// Values from a script far outside the panels' ranges render as the nearest end of each range.
TEST(SoftGlowKeys, ScriptedValuesFarOutsideTheRanges) {
  const struct {
    const char* name;
    std::function<std::unique_ptr<ipmLUFilter>(GlowHost&)> make;
    Params wild, tame;
  } cases[] = {
      {"Midnight", [](GlowHost& h) { return std::make_unique<Midnight>(h.get()); },
       {{"slider1val", INT_MAX}, {"slider2val", INT_MIN}, {"slider3val", 1000}, {"slider4val", INT_MAX},
        {"slider1adv", -5}, {"slider2adv", 700}},
       {{"slider1val", 100}, {"slider2val", 0}, {"slider3val", 100}, {"slider4val", 100}, {"slider1adv", 0},
        {"slider2adv", 100}}},
      {"Lowkey", [](GlowHost& h) { return std::make_unique<Lowkey>(h.get()); },
       {{"slider1val", INT_MIN}, {"slider2val", INT_MAX}, {"slider3val", 1000}, {"slider2adv", INT_MIN}},
       {{"slider1val", 0}, {"slider2val", 100}, {"slider3val", 100}, {"slider2adv", 0}}},
      {"Highkey", [](GlowHost& h) { return std::make_unique<Highkey>(h.get()); },
       {{"slider1val", 300}, {"slider3val", INT_MIN}, {"slider1adv", INT_MAX}},
       {{"slider1val", 100}, {"slider3val", 0}, {"slider1adv", 100}}},
      {"InfraredFilm", [](GlowHost& h) { return std::make_unique<InfraredFilm>(h.get()); },
       {{"slider1val", INT_MAX}, {"slider2val", INT_MAX}, {"slider3val", INT_MIN}, {"popup", 7}},
       {{"slider1val", 100}, {"slider2val", 100}, {"slider3val", 0}, {"popup", 7}}},
      {"InfraredFilm", [](GlowHost& h) { return std::make_unique<InfraredFilm>(h.get()); },
       {{"popup", INT_MAX}}, {{"popup", 11}}},
  };
  for (const auto& c : cases) {
    for (int32_t bytes : {1, 2}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << bytes * 8 << "-bit");
      std::vector<uint8_t> results[2];
      for (int k = 0; k < 2; ++k) {
        GlowHost host;
        host.blur = Blur::Real;
        std::unique_ptr<ipmLUFilter> f = c.make(host);
        f->GetDefaultParameters();
        for (const auto& [p, v] : (k == 0 ? c.wild : c.tame)) host.ints[p] = v;
        IPM_CALL_PREFILTER pre{nullptr, 1.0, 1, 0, 1, 0, 0};
        f->PreFilter(&pre);
        TestImage in(40, 30, bytes), out(40, 30, bytes);
        in.FillRandom(17);
        IPM_CALL_FILTER call{in.get(), out.get(), {5, 4, 30, 20}, 1.0, 4, 0};
        ASSERT_EQ(0, f->Filter(&call));
        results[k] = out.Bytes();
      }
      EXPECT_EQ(results[0], results[1]);
    }
  }
}

}  // namespace
