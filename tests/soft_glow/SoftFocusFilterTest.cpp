// Glamour, Fog, Dynamic Skin Softener, Duplex and Classical Soft Focus as the host drives them:
// registration, defaults, thumbnails and panels, PreFilter's protocol, every level and tiling
// alike, margins that hold every blur at every preview scale, scratch images on every way out,
// values from scripts kept in range and jitter that follows the call's rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BuiltInLocalization.h"
#include "ClassicalSoftFocus.h"
#include "Duplex.h"
#include "DynamicSkinSoftener.h"
#include "Fog.h"
#include "Glamour.h"
#include "PanelXml.h"
#include "PointTestImages.h"
#include "SoftGlowHarness.h"
#include "ipmModule.h"

namespace {

using glowtest::Blur;
using glowtest::GlowHost;
using glowtest::Made;
using glowtest::Params;
using point2test::XmlNode;
using pointtest::TestImage;

using Render = std::function<int32_t(int32_t level, _tavImage* in, _tavImage* out, const tavRect& rect)>;

// One row of facts for each filter under test. The tests loop over these rows, so a filter's
// expected values live here and the test bodies stay the same for every row. The two functions
// hide the filter's class: make yields a renderer that builds its own filter and host, while
// create yields a bare filter over the caller's host, which has to outlive it.
struct Family {
  const char* id;
  // The order counts: the tests compare this list with the host's ordered log of integer writes,
  // so a default written twice, left out or moved makes them fail.
  std::vector<std::pair<std::string, int>> defaults;  // int parameters in writing order
  std::vector<std::pair<std::string, int32_t>> thumbs;  // name, bitmap id
  int margin;                                           // margin constant
  bool grain;                                           // random offsets per call
  bool mirrors;                                         // the protection twins mirror
  std::function<Render(Params, Blur, double)> make;
  std::function<std::unique_ptr<ipmLUFilter>(_tavHost*)> create;
  // Sliders with their panel ranges (popups apart).
  std::vector<std::tuple<std::string, int, int>> sliders;
};

// Binds a filter class and its settings into a plain callable. The settings are captured by value,
// and a fresh filter is built inside each call, so no state passes from one render to the next and
// two renders can differ only through their arguments.
template <class F>
Render Renderer(Params params, Blur blur, double scale) {
  return [=](int32_t level, _tavImage* in, _tavImage* out, const tavRect& rect) -> int32_t {
    Made<F> f(params, blur);
    return f.Run(level, in, out, rect, scale);
  };
}

// Makes a Family row for class F. F survives only inside the two lambdas, which is what lets
// filters of unrelated types sit in one vector.
template <class F>
Family Of(const char* id, std::vector<std::pair<std::string, int>> defaults,
          std::vector<std::pair<std::string, int32_t>> thumbs, int margin, bool grain, bool mirrors,
          std::vector<std::tuple<std::string, int, int>> sliders) {
  // Aggregate initialisation goes by position, so these values must keep the order in which Family
  // declares its members.
  return {id,
          std::move(defaults),
          std::move(thumbs),
          margin,
          grain,
          mirrors,
          [](Params p, Blur b, double s) { return Renderer<F>(p, b, s); },
          [](_tavHost* h) { return std::unique_ptr<ipmLUFilter>(new F(h)); },
          std::move(sliders)};
}

// Ranges of the two protection sliders. Their "_2" twins are not listed: the panel test matches a
// twin to its base name, and the out-of-range test drives the base names alone.
const std::vector<std::tuple<std::string, int, int>> kProtection = {{"slider1adv", 0, 100}, {"slider2adv", 0, 100}};

// Takes the list by value, so it can append the protection rows to its own copy. Dynamic Skin
// Softener's row goes without this call, as its panel is expected to have no protection tab.
std::vector<std::tuple<std::string, int, int>> With(std::vector<std::tuple<std::string, int, int>> s) {
  s.insert(s.end(), kProtection.begin(), kProtection.end());
  return s;
}

// The order of the rows is relied on elsewhere: the panel test reads its own table by the same
// index, and the scripted-values test takes row 4 as Classical Soft Focus. A new filter therefore
// belongs at the end, together with a new row in the panel table.
const std::vector<Family>& Families() {
  static const std::vector<Family> all = {
      Of<Glamour>("lup3::GlamourGlow",
                  {{"slider1val", 50}, {"slider2val", 0}, {"slider3val", 0}, {"slider2adv", 0}, {"slider1adv", 0},
                   {"slider1adv_2", 0}, {"slider2adv_2", 0}},
                  {}, 150, false, true,
                  With({{"slider1val", 0, 100}, {"slider2val", -100, 100}, {"slider3val", -100, 100}})),
      Of<Fog>("lup3::Fog",
              {{"slider1val", 50}, {"popup", 0}, {"slider1adv", 0}, {"slider2adv", 0}, {"slider1adv_2", 0},
               {"slider2adv_2", 0}},
              {{"popupa1", 3700}, {"popupa2", 3701}, {"popupa3", 3702}, {"popupa4", 3703}}, 150, true, true,
              With({{"slider1val", 0, 100}})),
      Of<DynamicSkinSoftener>("lup3::DynamicSkinSoftener",
                              {{"slider1val", 25}, {"slider2val", 20}, {"slider3val", 10}, {"slider4val", 5},
                               {"slider1adv", 0}, {"slider2adv", 0}, {"slider1adv_2", 0}, {"slider2adv_2", 0}},
                              {}, 50, false, false,
                              {{"slider1val", 0, 100}, {"slider2val", 0, 100}, {"slider3val", 0, 100},
                               {"slider4val", 0, 100}}),
      Of<Duplex>("lup3::Duplex",
                 {{"slider4val", 50}, {"slider3val", 50}, {"slider2val", 25}, {"slider1val", 50}, {"slider1adv", 0},
                  {"slider2adv", 0}, {"slider1adv_2", 0}, {"slider2adv_2", 0}},
                 {}, 100, false, true,
                 With({{"slider1val", 0, 100}, {"slider2val", 0, 100}, {"slider3val", 0, 100}, {"slider4val", 0, 100}})),
      Of<ClassicalSoftFocus>("lup3::ClassicalSoftFocus",
                             {{"slider1val", 50}, {"slider2val", 50}, {"slider3val", 0}, {"popup", 1}, {"slider1adv", 0},
                              {"slider2adv", 0}, {"slider1adv_2", 0}, {"slider2adv_2", 0}, {"popup2", 0}},
                             {{"popupa1", 3500}, {"popupa2", 3501}, {"popupa3", 3502}}, 150, true, true,
                             With({{"slider1val", 0, 100}, {"slider2val", 0, 100}, {"slider3val", -100, 100}})),
  };
  return all;
}

// One filter made by the module over a GlowHost.
struct Instance {
  explicit Instance(const char* id) : entry(ipmCreateFilter(host.get(), id)) {}
  // The entry is null when the module does not know the id, so a test can fail on its own
  // assertion and still unwind through here.
  ~Instance() {
    if (entry) entry->releaseInstance(entry);
  }
  const char* Panel() {
    IPM_CALL_GETUIDESCRIPTION call{nullptr};
    entry->getUIDescription(entry, &call);
    return call.text;
  }
  // Must stay declared before entry: members are built in declaration order, and the constructor
  // passes this host's record to the module. The destructor body releases the entry while the host
  // is still alive.
  GlowHost host;
  _ipmEntryInstance* entry;
};

std::string Lower(std::string s) {
  // The cast matters because tolower is undefined for a negative char other than EOF, which a byte
  // above 127 becomes where char is signed.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every key of the built-in table, lower case (the lookup ignores case).
const std::set<std::string>& Keys() {
  static const std::set<std::string> keys = [] {
    std::set<std::string> k;
    const std::string loc(tav::BuiltInLocalizationText("tavLU"));
    const auto table = point2test::ParseXml(loc.c_str());
    // Walks nested key elements and joins their names with dots, so a key "fog" inside a key
    // "filtername" becomes "@tavlu.filtername.fog". It is a std::function because the lambda has
    // to call itself.
    std::function<void(const XmlNode&, const std::string&)> collect = [&](const XmlNode& n, const std::string& path) {
      for (const auto& c : n.kids) {
        if (c->name != "key") continue;
        const std::string p = path + "." + c->Attr("name");
        // A key counts as a text only if it has a language child of its own. A key that merely
        // groups others is walked through but not stored, so a panel that names a group by mistake
        // is caught.
        if (c->Child("language") != nullptr) k.insert(Lower(p));
        collect(*c, p);
      }
    };
    // If the table does not parse, the set stays empty and the lookups in the tests fail, rather
    // than the parse result being dereferenced as null.
    if (table) collect(*table, "@tavLU");
    return k;
  }();
  return keys;
}

// ---------------------------------------------------------------------------------------------
// Registration, defaults and panels

TEST(SoftFocus, RegisteredWithDefaultsAndThumbnails) {
  for (const Family& fam : Families()) {
    SCOPED_TRACE(fam.id);
    Instance f(fam.id);
    ASSERT_NE(f.entry, nullptr);
    // The log was filled while the module made the filter, since nothing else has written to this
    // host yet.
    EXPECT_EQ(f.host.intWrites, fam.defaults);
    EXPECT_EQ(f.host.strings.count("RedIntegral"), 1u);  // histogram flag set
    // The subtraction is unsigned: with fewer than three bitmaps it wraps to a huge number, which
    // still fails the comparison.
    EXPECT_EQ(f.host.bitmaps.size() - 3, fam.thumbs.size());  // beside the base's three
    for (const auto& [name, id] : fam.thumbs) {
      ASSERT_EQ(f.host.bitmaps.count(name), 1u) << name;
      ASSERT_NE(f.host.bitmaps[name], nullptr) << name;
      EXPECT_EQ(f.host.bitmaps[name]->id, id) << name;
    }
    // Adding 6 skips the prefix "lup3::", so "lup3::Fog" is looked up as "@tavlu.filtername.fog".
    EXPECT_EQ(Keys().count(Lower(std::string("@tavLU.filtername.") + (fam.id + 6))), 1u);
  }
  // The two colour filters hand their colour to the host.
  Instance skin("lup3::DynamicSkinSoftener"), duplex("lup3::Duplex");
  // Two hosts are alive here, yet each holds its own filter's colour, because the parameter slots
  // find their host through the record's context. Image calls would both go to the host built
  // last.
  EXPECT_EQ(skin.host.colors["advancedColor1"], (std::array<uint8_t, 3>{200, 140, 100}));
  EXPECT_EQ(duplex.host.colors["advancedColor1"], (std::array<uint8_t, 3>{200, 140, 80}));
}

TEST(SoftFocus, PanelsBindTheParametersWithTheirDefaultsAndKnownTexts) {
  // Rows stand in the order of Families(), since the loop below uses one index for both. Classical
  // Soft Focus counts six popup items because its three pictures appear once in each of two
  // groups.
  const struct {
    const char* id;
    const char* name;
    int popupItems;
    bool protection;
  } panels[] = {{"lup3::GlamourGlow", "Glamour", 0, true},
                {"lup3::Fog", "Fog", 4, true},
                {"lup3::DynamicSkinSoftener", "Dynamic Skin Softener", 0, false},
                {"lup3::Duplex", "Duplex: Color", 0, true},
                {"lup3::ClassicalSoftFocus", "Classical Soft Focus", 6, true}};
  for (size_t k = 0; k < Families().size(); ++k) {
    const Family& fam = Families()[k];
    SCOPED_TRACE(fam.id);
    Instance f(fam.id);
    const auto root = point2test::ParseXml(f.Panel());
    ASSERT_NE(root, nullptr) << "not well-formed";
    const XmlNode* ui = root->Child("uidescription");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->Attr("name"), panels[k].name);
    EXPECT_EQ(ui->Attr("helpurl"), "tavlu/index.htm");
    // The order of the defaults is dropped here on purpose, because a panel may show its sliders
    // in another order than the filter writes them.
    std::map<std::string, int> defaults(fam.defaults.begin(), fam.defaults.end());
    int popupItems = 0, tabs = 0, pickers = 0;
    std::vector<std::string> images, groups;
    // An ASSERT inside this lambda leaves only the lambda, so the walk goes on with the next node.
    // The counters checked after the walk still cover the whole panel.
    root->Walk([&](const XmlNode& n) {
      for (const auto& [attr, value] : n.attrs) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Literal texts and numbers pass through unchecked.
        if (value.rfind("@tavLU.", 0) == 0) {
          EXPECT_EQ(Keys().count(Lower(value)), 1u) << value;
        }
      }
      if (n.name == "slider") {
        const XmlNode* item = n.Child("textitem");
        ASSERT_NE(item, nullptr);
        const std::string name = item->Attr("name");
        ASSERT_EQ(defaults.count(name), 1u) << name;
        EXPECT_EQ(std::stoi(n.Child("default")->text), defaults[name]) << name;
        for (const auto& [slider, lo, hi] : fam.sliders) {
          // A twin takes its base slider's range, so "slider1adv_2" is held to the row of
          // "slider1adv". A slider without a row in the family's list gets no range check.
          if (slider != name && slider + "_2" != name) continue;
          EXPECT_EQ(std::stoi(n.Child("minvalue")->text), lo) << name;
          EXPECT_EQ(std::stoi(n.Child("maxvalue")->text), hi) << name;
        }
        // Glamour's large protection sliders propose 0..25.
        if (std::string(fam.id) == "lup3::GlamourGlow" && name.size() > 2 && name.substr(name.size() - 2) == "_2") {
          ASSERT_NE(n.Child("maxproposed"), nullptr) << name;
          EXPECT_EQ(n.Child("minproposed")->text, "0");
          EXPECT_EQ(n.Child("maxproposed")->text, "25");
        }
      } else if (n.name == "imageitem" && n.Attr("name") == "popup") {
        ++popupItems;
        images.push_back(n.Attr("image"));
        groups.push_back(n.Attr("groupname"));
      } else if (n.name == "tab") {
        ++tabs;
      } else if (n.name == "colorpicker") {
        ++pickers;
        EXPECT_EQ(n.Attr("name"), "advancedColor1");
        EXPECT_EQ(n.Attr("eyedropper"), "true");
      }
    });
    EXPECT_EQ(popupItems, panels[k].popupItems);
    EXPECT_EQ(tabs, panels[k].protection ? 1 : 0);
    // The bool is compared as a number: one colour picker for these two filters, none for the
    // others.
    EXPECT_EQ(pickers, std::string(fam.id) == "lup3::DynamicSkinSoftener" || std::string(fam.id) == "lup3::Duplex");
    if (std::string(fam.id) == "lup3::ClassicalSoftFocus") {
      // Pictures were collected in document order, so the list also fixes the position of each
      // style: the first three items belong to the first group and the next three to the second.
      EXPECT_EQ(images, (std::vector<std::string>{"popupa1", "popupa2", "popupa3", "popupa1", "popupa2", "popupa3"}));
      for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i], i < 3 ? "@tavLU.classicalsoftfocus.option1" : "@tavLU.classicalsoftfocus.option2");
      }
    }
    if (std::string(fam.id) == "lup3::Fog") {
      EXPECT_EQ(images, (std::vector<std::string>{"popupa1", "popupa2", "popupa3", "popupa4"}));
    }
  }
}

TEST(SoftFocus, ProtectionTwinsMirrorAndResetRestoresDefaults) {
  for (const Family& fam : Families()) {
    SCOPED_TRACE(fam.id);
    Instance f(fam.id);
    for (const auto& [a, b] : {std::pair<const char*, const char*>{"slider1adv", "slider1adv_2"},
                               {"slider2adv_2", "slider2adv"}}) {
      int32_t value = 63;
      // The new value is stored before the filter is told of it, so a filter that reads the
      // parameter back sees 63 too. The two pairs run in opposite directions, one from the small
      // slider to its twin and one back. 63 differs from the default 0, which is what the twin
      // must still hold where nothing mirrors.
      f.host.ints[a] = value;
      IPM_CALL_UPDATEPARAMETER call{a, &value, &value};
      f.entry->updateParameter(f.entry, &call);
      EXPECT_EQ(f.host.ints[b], fam.mirrors ? 63 : 0) << a;
    }
    // Drops the writes made at creation and by the mirroring, so that the comparison below sees
    // just what the reset wrote, again in the full default order.
    f.host.intWrites.clear();
    int32_t zero = 0;
    IPM_CALL_UPDATEPARAMETER reset{"Reset", &zero, &zero};
    f.entry->updateParameter(f.entry, &reset);
    EXPECT_EQ(f.host.intWrites, fam.defaults);
  }
}

TEST(SoftFocus, GlamourReportsEveryParameterEnabled) {
  GlowHost host;
  Glamour glamour(host.get());
  Duplex duplex(host.get());
  for (const char* name : {"RedIntegral", "BlueIntegral", "slider1val", "anything"}) {
    // The answer starts out false, so the check passes only if Glamour sets it. The Duplex query
    // below starts from true for the opposite reason: Duplex has to clear it.
    IPM_CALL_ISPARAMETERENABLED call{name, false};
    EXPECT_EQ(0, glamour.IsParameterEnabled(&call));
    EXPECT_TRUE(call.enabled) << name;
  }
  IPM_CALL_ISPARAMETERENABLED readOut{"RedIntegral", true};
  duplex.IsParameterEnabled(&readOut);
  EXPECT_FALSE(readOut.enabled);
}

// ---------------------------------------------------------------------------------------------
// PreFilter

template <class F>
std::vector<uint32_t> Output(Made<F>& f) {
  // The input comes from a fixed seed and the rectangle never changes, so two outputs of one
  // filter can differ only through what the filter holds. This works for the grain filters too,
  // whose offsets follow the rectangle.
  TestImage in(24, 10, 1), out(24, 10, 1);
  in.FillRandom(3);
  const tavRect rect{0, 0, 24, 10};
  EXPECT_EQ(0, f.Filter(in.get(), out.get(), rect));
  return out.Pixels(rect);
}

TEST(SoftFocus, PrefilterReportsItsNamedReadAndKeepsCurvesOnFailure) {
  {
    // Glamour reads every time, skipped or not, and reports nothing.
    Made<Glamour> f;
    const auto before = Output(f);
    f.host.ints["slider1val"] = 100;
    // The argument 1 marks the call as skipped. Glamour picks up the new slider value all the
    // same, which is why it has no place in the test of skipped calls below.
    EXPECT_EQ(0, f.Prefilter(1));
    const auto after = Output(f);
    EXPECT_NE(after, before);
    // With an empty map each integer read answers 16 and leaves the caller's variable alone. The
    // call must still return 0, and the output must still be the one for slider value 100.
    f.host.ints.clear();
    EXPECT_EQ(0, f.Prefilter());
    EXPECT_EQ(Output(f), after);
  }
  {
    // Fog stops at a failed "slider2adv" with its curve as it was.
    Made<Fog> f;
    const auto before = Output(f);
    f.host.ints.erase("slider2adv");
    // Changed together with the missing name on purpose: had the filter rebuilt its curve in spite
    // of the failure, this value would show in the output. Without it, an unchanged result would
    // prove nothing.
    f.host.ints["slider1adv"] = 100;
    EXPECT_EQ(16, f.Prefilter());
    EXPECT_EQ(Output(f), before);
  }
  {
    // Dynamic Skin Softener reports "slider2adv", which takes no part in its output.
    Made<DynamicSkinSoftener> f;
    f.host.ints.erase("slider2adv");
    EXPECT_EQ(16, f.Prefilter());
  }
  {
    Made<Duplex> f;
    const auto before = Output(f);
    f.host.ints.erase("slider2adv");
    f.host.ints["slider1adv"] = 100;
    f.host.ints["slider1val"] = 0;
    EXPECT_EQ(16, f.Prefilter());
    EXPECT_EQ(Output(f), before);
  }
  {
    Made<ClassicalSoftFocus> f;
    const auto before = Output(f);
    f.host.ints.erase("popup2");
    f.host.ints["slider1adv"] = 100;
    EXPECT_EQ(16, f.Prefilter());
    EXPECT_EQ(Output(f), before);
  }
}

TEST(SoftFocus, SkippedPrefilterKeepsEverything) {
  // Four hosts live at once, and the one built last, soft's, serves the image calls of all four
  // filters. That does not matter here because no image count or blur log is read.
  Made<Fog> fog;
  Made<DynamicSkinSoftener> skin;
  Made<Duplex> duplex;
  Made<ClassicalSoftFocus> soft;
  const auto a = Output(fog), b = Output(skin), c = Output(duplex), d = Output(soft);
  for (GlowHost* h : {&fog.host, &skin.host, &duplex.host, &soft.host}) {
    // The same names go to each host. A name that a filter does not use just sits in the map, so
    // one list can disturb all four filters.
    h->ints["slider1val"] = 97;
    h->ints["slider2val"] = 3;
    h->ints["slider1adv"] = 90;
    h->ints["popup"] = 2;
    h->colors["advancedColor1"] = {10, 200, 30};
    EXPECT_EQ(0, h == &fog.host ? fog.Prefilter(1) : h == &skin.host ? skin.Prefilter(1)
                 : h == &duplex.host                                 ? duplex.Prefilter(1)
                                                                     : soft.Prefilter(1));
  }
  EXPECT_EQ(Output(fog), a);
  EXPECT_EQ(Output(skin), b);
  EXPECT_EQ(Output(duplex), c);
  EXPECT_EQ(Output(soft), d);
}

// ---------------------------------------------------------------------------------------------
// Levels, tiles and margins

TEST(SoftFocus, LevelsAndInputTilesAgree) {
  for (const Family& fam : Families()) {
    SCOPED_TRACE(fam.id);
    pointtest::ExpectLevelsAndTilesAgree(fam.make({}, Blur::Copy, 1.0));
  }
}

void FillScene(TestImage& img, int32_t w, int32_t h) {
  const uint32_t top = img.bytes() == 1 ? 255 : 65535;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Red is a diagonal ramp that wraps, green a board of 9 by 7 blocks of 20 or 220, and blue
      // the product x * y modulo 251, so a blur meets both slopes and hard edges. At (10, 8) the
      // values are 94, 20 and 80.
      const uint32_t r = uint32_t((x * 7 + y * 3) % 256), g = uint32_t(((x / 9 + y / 7) % 2) * 200 + 20),
                     b = uint32_t((x * y) % 251);
      // Scales 0..255 to the full range of the sample size. For two bytes the factor is 65535 /
      // 255 = 257, so 94 becomes 24158.
      img.SetPixel(x, y, r * top / 255, g * top / 255, b * top / 255);
    }
}

// With the real blur: all levels identical, one rectangle rendered twice identical, and the
// filters without random offsets the same whole and in tiles.
TEST(SoftFocus, RealBlurLevelsRepeatAndTiles) {
  constexpr int32_t kW = 150, kH = 90;
  const tavRect whole{0, 0, kW, kH};
  for (int32_t bytes : {1, 2}) {
    TestImage in(kW, kH, bytes);
    FillScene(in, kW, kH);
    for (const Family& fam : Families()) {
      SCOPED_TRACE(testing::Message() << fam.id << ", " << bytes << " bytes");
      const Render render = fam.make({}, Blur::Real, 1.0);
      std::vector<uint32_t> reference;
      // The portable level stands at both ends: its first run becomes the reference, and its last
      // is the repeat that has to match it.
      for (int32_t level : {kTavLevelPortable, kTavLevelSSE, kTavLevelSSE2, kTavLevelPortable}) {
        TestImage out(kW, kH, bytes);
        ASSERT_EQ(0, render(level, in.get(), out.get(), whole));
        if (reference.empty()) {
          reference = out.Pixels(whole);
        } else {
          EXPECT_EQ(out.Pixels(whole), reference) << "level " << level;
        }
      }
      // Random offsets depend on the rectangle of the call, so a tile draws other offsets than the
      // whole image and the two cannot be compared.
      if (fam.grain) continue;
      TestImage tiled(kW, kH, bytes);
      // Tiles of 41 by 37 do not divide the image: the last column is 27 pixels wide and the last
      // row 16 high. A width of 41 also leaves one pixel over after ten groups of four.
      for (int32_t y = 0; y < kH; y += 37)
        for (int32_t x = 0; x < kW; x += 41)
          ASSERT_EQ(0, render(kTavLevelSSE2, in.get(), tiled.get(),
                              tavRect{x, y, std::min(41, kW - x), std::min(37, kH - y)}));
      EXPECT_EQ(tiled.Pixels(whole), reference) << "tiled";
    }
  }
}

TEST(SoftFocus, MarginsAtScales) {
  GlowHost host;
  for (const Family& fam : Families()) {
    const auto f = fam.create(host.get());
    for (double scale : {1.0, 0.5, 1.0 / 3, 0.25, 0.01, 0.0}) {
      int m[2] = {-1, -1};
      f->GetFilterMargin(m, scale);
      // The product is truncated, not rounded: a margin of 50 at scale 1/3 gives 16, 150 at 0.25
      // gives 37, and 50 at 0.01 gives 0.
      EXPECT_EQ(m[0], int(fam.margin * scale)) << fam.id << " at " << scale;
      EXPECT_EQ(m[1], m[0]);
    }
    int m[2];
    // Converting a NaN to int is undefined in C++, so the filter has to catch this scale before
    // the conversion. The expected margin is 0.
    f->GetFilterMargin(m, std::nan(""));
    EXPECT_EQ(m[0], 0);
  }
}

// At every scale the preview uses, an input that holds only the bounds the filter asks for is
// enough: every blur finds every pixel it reads (else the call fails) and the result is the one
// from the whole input. Each filter with the settings of its widest blur.
TEST(SoftFocus, MarginHoldsTheBlursAtEveryScale) {
  constexpr int32_t kW = 400, kH = 300;
  // Placed well inside the image: 130 rows are free above and below, and at least 170 columns on
  // either side. A margin of 112, which is 150 at scale 0.75, fits on all sides, while the full
  // 150 runs past the top and bottom edges.
  const tavRect rect{170, 130, 50, 40};
  const double scales[] = {1.0,  0.75, 0.5,   0.4,    1.0 / 3, 0.25,   0.2,      0.15,  0.125,
                           0.1, 0.075, 0.0625, 0.05, 1.0 / 28, 1.0 / 30, 0.025, 0.01, 0.0};
  TestImage full(kW, kH, 1);
  FillScene(full, kW, kH);
  for (const Family& fam : Families()) {
    for (double scale : scales) {
      SCOPED_TRACE(testing::Message() << fam.id << " at scale " << scale);
      // Serves just the creation of the filter and its bounds query. The renders below build hosts
      // of their own, and once such a host is gone no host is current, so this filter must not
      // render afterwards.
      GlowHost host;
      const auto f = fam.create(host.get());
      IPM_CALL_GETFILTERBOUNDS bounds{kW, kH, rect, rect, scale};
      ASSERT_EQ(0, f->GetFilterBounds(&bounds));
      _tavImage* part = tavImageCreate4Image(full.get(), &bounds.needed);
      ASSERT_NE(part, nullptr);
      // The target point is the corner of the bounds themselves, so the pixels keep the
      // coordinates they have in the full image and one rectangle serves both renders.
      const tavPoint at{bounds.needed.x, bounds.needed.y};
      ASSERT_EQ(0, tavImageCopy(full.get(), part, &bounds.needed, &at, 7));
      const Render render = fam.make({}, Blur::Real, scale);
      TestImage fromPart(kW, kH, 1), fromFull(kW, kH, 1);
      EXPECT_EQ(0, render(kTavLevelSSE2, part, fromPart.get(), rect));
      ASSERT_EQ(0, render(kTavLevelSSE2, full.get(), fromFull.get(), rect));
      EXPECT_EQ(fromPart.Pixels(rect), fromFull.Pixels(rect));
      tavImageRelease(part);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Scratch images, failures and cancel

template <class F>
void ExpectWaysOut(int images) {
  enum class Way { Done, CancelFirst, BlurFails, NoScratch, LastScratchMissing, OnePlaneOutput, EmptyRect };
  // A cancelled call still returns 0 and has made its full set of images, since the query comes
  // after the blurs, but it leaves the output untouched. A failing blur stops the call with a
  // single image made, even for a filter that uses three.
  const struct {
    Way way;
    int status, created;
    bool written;
  } cases[] = {
      {Way::Done, 0, images, true},
      {Way::CancelFirst, 0, images, false},
      {Way::BlurFails, 83, 1, false},
      {Way::NoScratch, -108, 0, false},
      {Way::LastScratchMissing, -108, images - 1, false},
      {Way::OnePlaneOutput, 83, 0, false},
      {Way::EmptyRect, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "way " << int(c.way));
    Made<F> made;
    made.host.blur = c.way == Way::BlurFails ? Blur::Fail : Blur::Real;
    made.host.failCreate = c.way == Way::NoScratch;
    // The host refuses once this many images exist. For a filter with one scratch image that is 0,
    // so the case then equals having no scratch image at all.
    made.host.failCreateAfter = c.way == Way::LastScratchMissing ? images - 1 : -1;
    made.host.cancelFrom = c.way == Way::CancelFirst ? 0 : -1;
    TestImage in(30, 20, 1), out(30, 20, 1);
    in.FillRandom(5);
    const tavRect rect{0, 0, 30, c.way == Way::EmptyRect ? 0 : 20};
    int status;
    if (c.way == Way::OnePlaneOutput) {
      // The test owns the memory of the grey image so that it can inspect it afterwards. Twenty
      // rows of 32 bytes take 640 of the 664, and the count below also covers the row padding and
      // the spare tail.
      std::vector<uint8_t> buffer(30 * 20 + 64, pointtest::kPoison);
      const tavRect tile{0, 0, 30, 20};
      const int64_t stride = 32, distance = 32 * 20;
      uint8_t* data = buffer.data();
      const uint8_t external = 1;
      _tavImage* grey =
          tavImageCreate(1, tavSize{30, 20}, tavColorModeGray, 1, &tile, &stride, &distance, &data, &external);
      status = made.Filter(in.get(), grey, rect);
      EXPECT_EQ(std::count(buffer.begin(), buffer.end(), pointtest::kPoison), ptrdiff_t(buffer.size()));
      tavImageFree(grey);
    } else {
      status = made.Filter(in.get(), out.get(), rect);
      const auto pixels = out.Pixels(tavRect{0, 0, 30, 20});
      const uint32_t poison = pointtest::kPoison;
      // Comparing with the poison value shows whether anything was written, not whether the pixels
      // are right; other tests check the values.
      const bool untouched = std::count(pixels.begin(), pixels.end(), poison) == ptrdiff_t(pixels.size());
      EXPECT_EQ(!untouched, c.written);
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(made.host.created, c.created);
    // Equal counts on each way out mean that nothing leaks, including images made before a later
    // step failed.
    EXPECT_EQ(made.host.released, c.created);
  }
}

TEST(SoftFocus, ScratchImagesReleasedOnEveryPathAndFailuresWriteNothing) {
  ExpectWaysOut<Glamour>(1);
  ExpectWaysOut<Fog>(1);
  // The one filter here with several scratch images, so it alone shows that two finished images
  // are released when the third cannot be made.
  ExpectWaysOut<DynamicSkinSoftener>(3);
  ExpectWaysOut<Duplex>(1);
  ExpectWaysOut<ClassicalSoftFocus>(1);
}

// ---------------------------------------------------------------------------------------------
// Values from scripts

// Every slider far outside its range renders as its nearest end; popups keep their meaning.
TEST(SoftFocus, ScriptedValuesFarOutsideTheirRanges) {
  for (const Family& fam : Families()) {
    for (const auto& [slider, lo, hi] : fam.sliders) {
      // The pairs with 1000 and -1000 test plain clamping, so Fog's slider1val at 1000 must render
      // like 100. INT_MAX and INT_MIN would also expose arithmetic done on the raw value before it
      // is limited.
      for (const auto& [far, nearEnd] :
           std::vector<std::pair<int, int>>{{1000, hi}, {INT_MAX, hi}, {-1000, lo}, {INT_MIN, lo}}) {
        SCOPED_TRACE(testing::Message() << fam.id << " " << slider << " = " << far);
        TestImage in(24, 10, 1), a(24, 10, 1), b(24, 10, 1);
        in.FillRandom(11);
        const tavRect rect{0, 0, 24, 10};
        ASSERT_EQ(0, fam.make({{slider, far}}, Blur::Copy, 1.0)(kTavLevelSSE2, in.get(), a.get(), rect));
        ASSERT_EQ(0, fam.make({{slider, nearEnd}}, Blur::Copy, 1.0)(kTavLevelSSE2, in.get(), b.get(), rect));
        EXPECT_EQ(a.Pixels(rect), b.Pixels(rect));
      }
    }
  }
  // Classical Soft Focus keeps stored styles in -10000..10000; each keeps its meaning there.
  const Family& soft = Families()[4];
  // The first two pairs test the limits. In the others the values lie three apart and must render
  // alike, below zero as well: 8 and 11 both leave 2 when divided by 3, and -7 and -4 both leave
  // -1.
  const std::pair<int, int> popups[] = {{INT_MAX, 10000}, {INT_MIN, -10000}, {8, 11}, {-7, -4}};
  for (const auto& [far, same] : popups) {
    SCOPED_TRACE(testing::Message() << "popup " << far);
    TestImage in(24, 10, 1), a(24, 10, 1), b(24, 10, 1);
    in.FillRandom(12);
    const tavRect rect{0, 0, 24, 10};
    ASSERT_EQ(0, soft.make({{"popup", far}}, Blur::Copy, 1.0)(kTavLevelPortable, in.get(), a.get(), rect));
    ASSERT_EQ(0, soft.make({{"popup", same}}, Blur::Copy, 1.0)(kTavLevelPortable, in.get(), b.get(), rect));
    EXPECT_EQ(a.Pixels(rect), b.Pixels(rect));
  }
  // A host scale far above the built-in host's keeps the jittered indexes on the curve.
  TestImage in(24, 10, 2), out(24, 10, 2);
  in.FillRandom(13);
  // Only the status is compared, as there is no nearest valid scale to render against. 1e300 is
  // far beyond what an int can hold, so an offset scaled by it has to be limited before it is used
  // as an index.
  for (double scale : {5.0, 1e6, 1e300}) {
    EXPECT_EQ(0, soft.make({{"slider2val", 100}}, Blur::Copy, scale)(kTavLevelSSE2, in.get(), out.get(),
                                                                    tavRect{0, 0, 24, 10}));
  }
}

// One filter object renders one rectangle twice alike; a rectangle with another x + y gets other
// offsets over the same pixels, one with the same x + y the same offsets.
TEST(SoftFocus, RandomOffsetsFollowTheCallsRectangle) {
  constexpr int32_t kW = 40, kH = 40;
  TestImage in(kW, kH, 1);
  in.Fill(128, 128, 128);  // flat grey: with a copying blur only the offsets vary
  // The corners add up to 10, 10 and 11. The three rectangles have the same size, so their pixel
  // lists can be compared one to one.
  const tavRect first{4, 6, 8, 5}, sameSum{6, 4, 8, 5}, otherSum{5, 6, 8, 5};
  // Unlike the renderers above, this reuses one filter object across calls, so it would notice a
  // random sequence that ran on from one call into the next.
  auto offsetsOf = [&](auto& f, const tavRect& rect) {
    TestImage out(kW, kH, 1);
    EXPECT_EQ(0, f.Filter(in.get(), out.get(), rect));
    return out.Pixels(rect);
  };
  Made<Fog> fog;
  Made<ClassicalSoftFocus> soft;
  const auto a = offsetsOf(fog, first), b = offsetsOf(soft, first);
  EXPECT_EQ(offsetsOf(fog, first), a);
  EXPECT_EQ(offsetsOf(soft, first), b);
  EXPECT_EQ(offsetsOf(fog, sameSum), a);
  EXPECT_EQ(offsetsOf(soft, sameSum), b);
  EXPECT_NE(offsetsOf(fog, otherSum), a);
  EXPECT_NE(offsetsOf(soft, otherSum), b);
}

}  // namespace
