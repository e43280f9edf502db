// The soft-glow filters as the host drives them: registration, defaults and panels, PreFilter's
// protocol, every level and tiling alike, margins that hold the blur at every preview scale,
// the scratch image on every way out, cancel, and values from scripts kept in range.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BuiltInLocalization.h"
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

struct Thumb {
  std::string name;
  int32_t id;
};

struct ClassCase {
  const char* id;
  std::vector<std::pair<std::string, int>> defaults;  // in writing order
  std::vector<Thumb> thumbs;
};

std::vector<Thumb> Thumbs(const std::string& prefix, int count, int32_t firstId) {
  std::vector<Thumb> t;
  for (int i = 0; i < count; ++i) t.push_back({prefix + std::to_string(i + 1), firstId + i});
  return t;
}

const std::vector<ClassCase>& Classes() {
  static const std::vector<ClassCase> classes = [] {
    std::vector<Thumb> oldPhoto = Thumbs("popupaBW", 6, 4000);
    for (const Thumb& t : Thumbs("popupaC", 6, 4100)) oldPhoto.push_back(t);
    return std::vector<ClassCase>{
        {"lup3::Pastel",
         {{"slider1val", 70}, {"slider2val", 80}, {"slider3val", 50}, {"popup", 0}, {"slider1adv", 25},
          {"slider2adv", 25}, {"slider1adv_2", 25}, {"slider2adv_2", 25}},
         Thumbs("popupa", 3, 4300)},
        {"lup3::OldPhoto",
         {{"slider1val", 40}, {"slider2val", 50}, {"popup", 1}, {"slider1adv", 20}, {"slider2adv", 20},
          {"slider1adv_2", 20}, {"slider2adv_2", 20}},
         oldPhoto},
        {"lup3::MondayMorning",
         {{"slider1val", 20}, {"slider2val", 30}, {"slider3val", 30}, {"slider4val", 20}, {"slider1adv", 0},
          {"slider2adv", 0}, {"slider1adv_2", 0}, {"slider2adv_2", 0}, {"popup", 0}},
         Thumbs("popupa", 5, 5300)},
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

// Runs a member of the filter of class F with params over a fresh filter each time.
using Render = std::function<int32_t(int32_t level, _tavImage* in, _tavImage* out, const tavRect& rect)>;

template <class F>
Render Renderer(Params params = {}, Blur blur = Blur::Copy, double scale = 1.0) {
  return [=](int32_t level, _tavImage* in, _tavImage* out, const tavRect& rect) -> int32_t {
    Made<F> f(params, blur);
    return f.Run(level, in, out, rect, scale);
  };
}

// Each class by id, with a renderer.
struct Family {
  const char* name;
  std::function<Render(Params, Blur, double)> make;
};
const std::vector<Family>& Families() {
  static const std::vector<Family> all = {
      {"Pastel", [](Params p, Blur b, double s) { return Renderer<Pastel>(p, b, s); }},
      {"OldPhoto", [](Params p, Blur b, double s) { return Renderer<OldPhoto>(p, b, s); }},
      {"MondayMorning", [](Params p, Blur b, double s) { return Renderer<MondayMorning>(p, b, s); }},
  };
  return all;
}

// ---------------------------------------------------------------------------------------------
// Registration, defaults and panels

TEST(SoftGlow, RegisteredWithDefaultsAndThumbnails) {
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.id);
    Instance f(c.id);
    ASSERT_NE(f.entry, nullptr);
    EXPECT_EQ(f.host.intWrites, c.defaults);
    EXPECT_EQ(f.host.strings.count("RedIntegral"), 1u);  // histogram flag set
    for (const Thumb& t : c.thumbs) {
      ASSERT_EQ(f.host.bitmaps.count(t.name), 1u) << t.name;
      ASSERT_NE(f.host.bitmaps[t.name], nullptr) << t.name;
      EXPECT_EQ(f.host.bitmaps[t.name]->id, t.id) << t.name;
    }
  }
}

TEST(SoftGlow, PanelsBindTheParametersWithTheirDefaultsAndKnownTexts) {
  const std::string loc(tav::BuiltInLocalizationText("tavLU"));
  const auto table = point2test::ParseXml(loc.c_str());
  ASSERT_NE(table, nullptr);
  std::set<std::string> keys;
  std::function<void(const XmlNode&, const std::string&)> collect = [&](const XmlNode& n, const std::string& path) {
    for (const auto& k : n.kids) {
      if (k->name != "key") continue;
      const std::string p = path + "." + k->Attr("name");
      if (k->Child("language") != nullptr) keys.insert(p);
      collect(*k, p);
    }
  };
  collect(*table, "@tavLU");
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.id);
    Instance f(c.id);
    EXPECT_EQ(keys.count(std::string("@tavLU.filtername.") + (c.id + 6)), 1u);
    const auto root = point2test::ParseXml(f.Panel());
    ASSERT_NE(root, nullptr) << "not well-formed";
    ASSERT_NE(root->Child("uidescription"), nullptr);
    EXPECT_EQ(root->Child("uidescription")->Attr("helpurl"), "tavlu/index.htm");
    std::map<std::string, int> defaults(c.defaults.begin(), c.defaults.end());
    std::vector<std::string> images;
    int sliders = 0, popupItems = 0;
    root->Walk([&](const XmlNode& n) {
      for (const auto& [attr, value] : n.attrs) {
        if (value.rfind("@tavLU.", 0) == 0) {
          EXPECT_EQ(keys.count(value), 1u) << value;
        }
      }
      if (n.name == "slider") {
        const XmlNode* item = n.Child("textitem");
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(defaults.count(item->Attr("name")), 1u) << item->Attr("name");
        EXPECT_EQ(std::stoi(n.Child("default")->text), defaults[item->Attr("name")]) << item->Attr("name");
        ++sliders;
      } else if ((n.name == "imageitem" || n.name == "textitem") && n.Attr("name") == "popup") {
        ++popupItems;
        if (n.name == "imageitem") images.push_back(n.Attr("image"));
      }
    });
    EXPECT_EQ(sliders, int(c.defaults.size()) - 1);  // every int parameter but "popup"
    EXPECT_EQ(popupItems, c.id == std::string("lup3::OldPhoto") ? 12 : c.id == std::string("lup3::Pastel") ? 3 : 5);
    std::vector<std::string> thumbs;
    if (!images.empty()) {
      for (const Thumb& t : c.thumbs) thumbs.push_back(t.name);
    }
    EXPECT_EQ(images, thumbs);
  }
}

// The Old Photo list is grouped: six black-and-white items, then six colour items.
TEST(SoftGlow, OldPhotoStylesAreGrouped) {
  Instance f("lup3::OldPhoto");
  const auto root = point2test::ParseXml(f.Panel());
  ASSERT_NE(root, nullptr);
  std::vector<std::string> groups, texts;
  root->Walk([&](const XmlNode& n) {
    if (n.name != "imageitem") return;
    groups.push_back(n.Attr("groupname"));
    texts.push_back(n.Attr("text"));
  });
  ASSERT_EQ(groups.size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(groups[i], i < 6 ? "@tavLU.OldPhoto.methodblackandwhite" : "@tavLU.OldPhoto.methodcolor");
    EXPECT_EQ(texts[i], std::to_string(i % 6 + 1));
  }
  EXPECT_EQ(root->Child("uidescription")->Attr("name"), "Old Photo: Black and White");
}

TEST(SoftGlow, ProtectionTwinsMirrorAndResetRestoresDefaults) {
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.id);
    Instance f(c.id);
    for (const auto& [a, b] : {std::pair<const char*, const char*>{"slider1adv", "slider1adv_2"},
                               {"slider2adv_2", "slider2adv"}}) {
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

// ---------------------------------------------------------------------------------------------
// PreFilter

// The output of one render of a fixed random image.
template <class F>
std::vector<uint32_t> Output(Made<F>& f) {
  TestImage in(24, 10, 1), out(24, 10, 1);
  in.FillRandom(3);
  const tavRect rect{0, 0, 24, 10};
  EXPECT_EQ(0, f.Filter(in.get(), out.get(), rect));
  return out.Pixels(rect);
}

TEST(SoftGlow, PrefilterReportsItsNamedReadAndKeepsCurvesOnFailure) {
  {
    // Pastel reports the last read, "slider2adv", and rebuilds its curves anyway.
    Made<Pastel> f;
    const auto before = Output(f);
    f.host.ints.erase("slider2adv");
    f.host.ints["slider1val"] = 0;
    EXPECT_EQ(16, f.Prefilter());
    EXPECT_NE(Output(f), before);
  }
  {
    // Old Photo stops at a failed "slider2adv" with its curves as they were.
    Made<OldPhoto> f;
    const auto before = Output(f);
    f.host.ints.erase("slider2adv");
    f.host.ints["slider1val"] = 90;
    EXPECT_EQ(16, f.Prefilter());
    EXPECT_EQ(Output(f), before);
  }
  {
    // Monday Morning stops at a failed "popup" with its protection curve as it was.
    Made<MondayMorning> f;
    const auto before = Output(f);
    f.host.ints.erase("popup");
    f.host.ints["slider1adv"] = 100;
    EXPECT_EQ(16, f.Prefilter());
    EXPECT_EQ(Output(f), before);
  }
}

TEST(SoftGlow, SkippedPrefilterKeepsEverything) {
  Made<Pastel> pastel;
  Made<OldPhoto> oldPhoto;
  Made<MondayMorning> monday;
  const auto p = Output(pastel), o = Output(oldPhoto), m = Output(monday);
  for (GlowHost* h : {&pastel.host, &oldPhoto.host, &monday.host}) {
    h->ints["slider1val"] = 3;
    h->ints["slider1adv"] = 90;
    h->ints["popup"] = 2;
  }
  EXPECT_EQ(0, pastel.Prefilter(1));
  EXPECT_EQ(0, oldPhoto.Prefilter(1));
  EXPECT_EQ(0, monday.Prefilter(1));
  EXPECT_EQ(Output(pastel), p);
  EXPECT_EQ(Output(oldPhoto), o);
  EXPECT_EQ(Output(monday), m);
}

// ---------------------------------------------------------------------------------------------
// Levels, tiles and margins

// With a copying blur, over a rectangle reaching past every edge: every level writes the same
// bytes, for an input of one tile or a grid of tiles, and every pixel of the rectangle.
TEST(SoftGlow, LevelsAndInputTilesAgree) {
  for (const Family& fam : Families()) {
    SCOPED_TRACE(fam.name);
    pointtest::ExpectLevelsAndTilesAgree(fam.make({}, Blur::Copy, 1.0));
  }
}

// An image with smooth areas and edges, as blurs see in photos.
void FillScene(TestImage& img, int32_t w, int32_t h) {
  const uint32_t top = img.bytes() == 1 ? 255 : 65535;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t r = uint32_t((x * 7 + y * 3) % 256), g = uint32_t(((x / 9 + y / 7) % 2) * 200 + 20),
                     b = uint32_t((x * y) % 251);
      img.SetPixel(x, y, r * top / 255, g * top / 255, b * top / 255);
    }
}

// With the real blur: all levels identical, one rectangle rendered twice identical, and the
// grain-free Pastel the same whole and in tiles.
TEST(SoftGlow, RealBlurLevelsRepeatAndTiles) {
  constexpr int32_t kW = 150, kH = 90;
  const tavRect whole{0, 0, kW, kH};
  for (int32_t bytes : {1, 2}) {
    TestImage in(kW, kH, bytes);
    FillScene(in, kW, kH);
    for (const Family& fam : Families()) {
      SCOPED_TRACE(testing::Message() << fam.name << ", " << bytes << " bytes");
      const Render render = fam.make({}, Blur::Real, 1.0);
      std::vector<uint32_t> reference;
      for (int32_t level : {kTavLevelPortable, kTavLevelSSE, kTavLevelSSE2, kTavLevelPortable}) {
        TestImage out(kW, kH, bytes);
        ASSERT_EQ(0, render(level, in.get(), out.get(), whole));
        if (reference.empty()) {
          reference = out.Pixels(whole);
        } else {
          EXPECT_EQ(out.Pixels(whole), reference) << "level " << level;
        }
      }
      if (std::string(fam.name) != "Pastel") continue;
      TestImage tiled(kW, kH, bytes);
      for (int32_t y = 0; y < kH; y += 37)
        for (int32_t x = 0; x < kW; x += 41)
          ASSERT_EQ(0, render(kTavLevelSSE2, in.get(), tiled.get(),
                              tavRect{x, y, std::min(41, kW - x), std::min(37, kH - y)}));
      EXPECT_EQ(tiled.Pixels(whole), reference) << "tiled";
    }
  }
}

TEST(SoftGlow, MarginsAtScales) {
  const struct {
    double scale;
    int pastel, oldPhoto, monday;
  } cases[] = {{1.0, 100, 100, 150}, {0.5, 50, 50, 75}, {0.333, 33, 33, 49}, {0.01, 1, 1, 1}, {0.0, 0, 0, 0}};
  GlowHost host;
  Pastel pastel(host.get());
  OldPhoto oldPhoto(host.get());
  MondayMorning monday(host.get());
  for (const auto& c : cases) {
    int m[2] = {-1, -1};
    pastel.GetFilterMargin(m, c.scale);
    EXPECT_EQ(m[0], c.pastel);
    EXPECT_EQ(m[1], c.pastel);
    oldPhoto.GetFilterMargin(m, c.scale);
    EXPECT_EQ(m[0], c.oldPhoto);
    monday.GetFilterMargin(m, c.scale);
    EXPECT_EQ(m[1], c.monday);
  }
  // A scale from nowhere saturates instead of overflowing.
  int m[2];
  pastel.GetFilterMargin(m, 1e300);
  EXPECT_EQ(m[0], 1 << 24);
  pastel.GetFilterMargin(m, std::nan(""));
  EXPECT_EQ(m[0], 0);
}

// At every scale the preview uses, an input that holds only the bounds the filter asks for is
// enough: the blur finds every pixel it reads (else the call fails) and the result is the one
// from the whole input.
TEST(SoftGlow, MarginHoldsTheBlurAtEveryScale) {
  constexpr int32_t kW = 400, kH = 300;
  const tavRect rect{170, 130, 50, 40};
  const double scales[] = {1.0,  0.75, 0.5,   0.4,    1.0 / 3, 0.25,   0.2, 0.15,
                           0.125, 0.1, 0.075, 0.0625, 0.05,    1.0 / 30, 0.025, 0.01, 0.0};
  TestImage full(kW, kH, 1);
  FillScene(full, kW, kH);
  const Params strongest[] = {{}, {}, {{"slider2val", 100}}};  // Monday Morning's widest blur
  for (size_t k = 0; k < Families().size(); ++k) {
    const Family& fam = Families()[k];
    for (double scale : scales) {
      SCOPED_TRACE(testing::Message() << fam.name << " at scale " << scale);
      GlowHost host;
      std::unique_ptr<ipmLUFilter> f;
      if (k == 0) f = std::make_unique<Pastel>(host.get());
      if (k == 1) f = std::make_unique<OldPhoto>(host.get());
      if (k == 2) f = std::make_unique<MondayMorning>(host.get());
      IPM_CALL_GETFILTERBOUNDS bounds{kW, kH, rect, rect, scale};
      ASSERT_EQ(0, f->GetFilterBounds(&bounds));
      _tavImage* part = tavImageCreate4Image(full.get(), &bounds.needed);
      ASSERT_NE(part, nullptr);
      const tavPoint at{bounds.needed.x, bounds.needed.y};
      ASSERT_EQ(0, tavImageCopy(full.get(), part, &bounds.needed, &at, 7));
      const Render render = fam.make(strongest[k], Blur::Real, scale);
      TestImage fromPart(kW, kH, 1), fromFull(kW, kH, 1);
      EXPECT_EQ(0, render(kTavLevelSSE2, part, fromPart.get(), rect));
      ASSERT_EQ(0, render(kTavLevelSSE2, full.get(), fromFull.get(), rect));
      EXPECT_EQ(fromPart.Pixels(rect), fromFull.Pixels(rect));
      tavImageRelease(part);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The scratch image, failures and cancel

TEST(SoftGlow, ScratchReleasedOnEveryPathAndFailuresWriteNothing) {
  enum class Way { Done, CancelFirst, BlurFails, NoScratch, OnePlaneOutput, EmptyRect };
  const struct {
    Way way;
    int status, created;
    bool written;
  } cases[] = {
      {Way::Done, 0, 1, true},          {Way::CancelFirst, 0, 1, false},     {Way::BlurFails, 83, 1, false},
      {Way::NoScratch, -108, 0, false}, {Way::OnePlaneOutput, 83, 0, false}, {Way::EmptyRect, 0, 0, false},
  };
  for (const Family& fam : Families()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << fam.name << ", way " << int(c.way));
      (void)fam;
      auto run = [&](auto& made) {
        made.host.blur = c.way == Way::BlurFails ? Blur::Fail : Blur::Real;
        made.host.failCreate = c.way == Way::NoScratch;
        made.host.cancelFrom = c.way == Way::CancelFirst ? 0 : -1;
        TestImage in(30, 20, 1), out(30, 20, 1);
        in.FillRandom(5);
        const tavRect rect{0, 0, 30, c.way == Way::EmptyRect ? 0 : 20};
        int status;
        if (c.way == Way::OnePlaneOutput) {
          std::vector<uint8_t> buffer(30 * 20 + 64, pointtest::kPoison);
          const tavRect tile{0, 0, 30, 20};
          const int64_t stride = 32, distance = 32 * 20;
          uint8_t* data = buffer.data();
          const uint8_t external = 1;
          _tavImage* grey = tavImageCreate(1, tavSize{30, 20}, tavColorModeGray, 1, &tile, &stride, &distance, &data,
                                           &external);
          status = made.Filter(in.get(), grey, rect);
          EXPECT_EQ(std::count(buffer.begin(), buffer.end(), pointtest::kPoison), ptrdiff_t(buffer.size()));
          tavImageFree(grey);
        } else {
          status = made.Filter(in.get(), out.get(), rect);
          const auto pixels = out.Pixels(tavRect{0, 0, 30, 20});
          const uint32_t poison = pointtest::kPoison;
          const bool untouched = std::count(pixels.begin(), pixels.end(), poison) == ptrdiff_t(pixels.size());
          EXPECT_EQ(!untouched, c.written);
        }
        EXPECT_EQ(status, c.status);
        // Read while the host lives: it goes with the filter at the end of its branch below.
        EXPECT_EQ(made.host.created, c.created);
        EXPECT_EQ(made.host.released, c.created);
      };
      if (std::string(fam.name) == "Pastel") {
        Made<Pastel> m;
        run(m);
      } else if (std::string(fam.name) == "OldPhoto") {
        Made<OldPhoto> m;
        run(m);
      } else {
        Made<MondayMorning> m;
        run(m);
      }
    }
  }
}

// A cancel answered before row 3 leaves rows 0 to 2 as a whole render writes them and the rest
// untouched; the call still reports 0.
TEST(SoftGlow, CancelMidImageKeepsTheRowsBefore) {
  constexpr int32_t kW = 70, kH = 8;
  const tavRect rect{0, 0, kW, kH};
  TestImage in(kW, kH, 2);
  in.FillRandom(9);
  Made<OldPhoto> whole({}, Blur::Real), cancelled({}, Blur::Real);
  TestImage full(kW, kH, 2), part(kW, kH, 2);
  ASSERT_EQ(0, whole.Filter(in.get(), full.get(), rect));
  cancelled.host.cancelFrom = 3;
  ASSERT_EQ(0, cancelled.Filter(in.get(), part.get(), rect));
  EXPECT_EQ(part.Pixels(tavRect{0, 0, kW, 3}), full.Pixels(tavRect{0, 0, kW, 3}));
  const auto rest = part.Pixels(tavRect{0, 3, kW, kH - 3});
  const uint32_t poison = 0xA5A5;
  EXPECT_EQ(std::count(rest.begin(), rest.end(), poison), ptrdiff_t(rest.size()));
  EXPECT_EQ(cancelled.host.released, cancelled.host.created);
}

// ---------------------------------------------------------------------------------------------
// Values from scripts

// Every slider far outside its range renders as its nearest end; popups whose every value the
// filter defines map as defined (Old Photo's kept in -10000..10000).
TEST(SoftGlow, ScriptedValuesFarOutsideTheirRanges) {
  const std::vector<std::string> sliders = {"slider1val", "slider2val", "slider3val", "slider4val", "slider1adv",
                                            "slider2adv"};
  const struct {
    int far, nearEnd;
  } values[] = {{1000, 100}, {INT_MAX, 100}, {-1000, 0}, {INT_MIN, 0}};
  for (const Family& fam : Families()) {
    for (const std::string& s : sliders) {
      for (const auto& v : values) {
        SCOPED_TRACE(testing::Message() << fam.name << " " << s << " = " << v.far);
        TestImage in(24, 10, 1), a(24, 10, 1), b(24, 10, 1);
        in.FillRandom(11);
        const tavRect rect{0, 0, 24, 10};
        ASSERT_EQ(0, fam.make({{s, v.far}}, Blur::Copy, 1.0)(kTavLevelSSE2, in.get(), a.get(), rect));
        ASSERT_EQ(0, fam.make({{s, v.nearEnd}}, Blur::Copy, 1.0)(kTavLevelSSE2, in.get(), b.get(), rect));
        EXPECT_EQ(a.Pixels(rect), b.Pixels(rect));
      }
    }
  }
  const struct {
    size_t family;
    int far, same;
  } popups[] = {{0, INT_MIN, 2}, {0, INT_MAX, 2}, {1, INT_MAX, 10000}, {1, INT_MIN, 0},
                {1, -3, 0},      {2, INT_MAX, 4}, {2, INT_MIN, 4},     {2, 5, 4}};
  for (const auto& p : popups) {
    const Family& fam = Families()[p.family];
    SCOPED_TRACE(testing::Message() << fam.name << " popup " << p.far);
    TestImage in(24, 10, 1), a(24, 10, 1), b(24, 10, 1);
    in.FillRandom(12);
    const tavRect rect{0, 0, 24, 10};
    ASSERT_EQ(0, fam.make({{"popup", p.far}}, Blur::Copy, 1.0)(kTavLevelPortable, in.get(), a.get(), rect));
    ASSERT_EQ(0, fam.make({{"popup", p.same}}, Blur::Copy, 1.0)(kTavLevelPortable, in.get(), b.get(), rect));
    EXPECT_EQ(a.Pixels(rect), b.Pixels(rect));
  }
}

}  // namespace

namespace {

// One filter object renders one rectangle twice alike; a rectangle with another x + y gets other
// grain over the same pixels, one with the same x + y the same grain.
TEST(SoftGlow, GrainFollowsTheCallsRectangle) {
  constexpr int32_t kW = 40, kH = 40;
  TestImage in(kW, kH, 1);
  in.Fill(128, 128, 128);  // flat grey: with a copying blur only the grain varies
  const tavRect first{4, 6, 8, 5}, sameSum{6, 4, 8, 5}, otherSum{5, 6, 8, 5};
  auto grainOf = [&](auto& f, const tavRect& rect) {
    TestImage out(kW, kH, 1);
    EXPECT_EQ(0, f.Filter(in.get(), out.get(), rect));
    return out.Pixels(rect);
  };
  Made<OldPhoto> oldPhoto;
  Made<MondayMorning> monday;
  const auto o = grainOf(oldPhoto, first), m = grainOf(monday, first);
  EXPECT_EQ(grainOf(oldPhoto, first), o);
  EXPECT_EQ(grainOf(monday, first), m);
  EXPECT_EQ(grainOf(oldPhoto, sameSum), o);
  EXPECT_EQ(grainOf(monday, sameSum), m);
  EXPECT_NE(grainOf(oldPhoto, otherSum), o);
  EXPECT_NE(grainOf(monday, otherSum), m);
}

}  // namespace
