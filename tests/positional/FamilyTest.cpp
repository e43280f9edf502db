// What every positional filter shares: registration and stored defaults, panels and their
// texts, identical bytes at every level and on a repeated call, tiny images, values from
// scripts, the picked centre under a selection, cancelling, scratch images released.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <set>

#include "BuiltInLocalization.h"
#include "PanelXml.h"
#include "BiColorFilter.h"
#include "BiColorUserDefined.h"
#include "Graduated.h"
#include "GraduatedFog.h"
#include "GraduatedNeutralDensity.h"
#include "GraduatedUserDefined.h"
#include "InfraredThermalCamera.h"
#include "PositionalHarness.h"
#include "Reflector.h"
#include "Vignette.h"
#include "VignetteBlur.h"
#include "ipmModule.h"
#include "tavThreads.h"

using namespace postest;
using point2test::XmlNode;

namespace {

// One slider and the inclusive ends its value is brought to when a script or the store holds
// something outside them.
struct Range {
  std::string name;
  int min, max;
};

// What the tests below expect of one filter. The table fills it by position, so a field added or
// moved here must be added or moved in each entry too, and the neighbouring bools would swap
// without a compile error.
struct Kind {
  // Starts with the six characters "lup3::", which the tests skip with id + 6 to get the name used
  // in the localisation key.
  const char* id;
  ipmFilterFactory factory;
  std::vector<std::string> defaultsOrder;  // every name GetDefaultParameters writes, in order
  // Expected integer values after creation. A name may stand here with 0 and be absent from
  // defaultsOrder, as slider1adv_2 and slider2adv_2 are for the two user-defined filters, which do
  // not write them.
  std::map<std::string, int> intDefaults;
  std::vector<std::pair<std::string, int>> thumbnails;  // parameter, bitmap id
  bool centre;                                          // has "positionPicker"
  // Selects the filters for the test of a failed scratch allocation.
  bool scratch;                                         // asks the host for scratch images
  bool dither;                                          // the result depends on the call's rectangle
  // Set for Vignette and VignetteBlur. A cancel during that pass leaves no finished output rows,
  // so the cancel tests expect something else from these two.
  bool firstPass;                                       // builds a mask over all rows before writing
  std::vector<Range> sliders;                           // read from the store and kept in range
};

const std::vector<Kind>& Kinds() {
  // Built on the first call and shared by the tests afterwards. A filter added here goes through
  // all the loops below, so its entry must list the sliders of its panel in both intDefaults and
  // sliders, and its thumbnails in the order in which the panel shows them.
  static const std::vector<Kind> kinds = {
      {"lup3::DarkenLightenCenter",
       &DarkenLightenCenter::Create,
       {"positionPicker", "slider1val", "slider2val", "slider3val", "popup", "popupa1", "popupa2"},
       {{"slider1val", 50}, {"slider2val", -25}, {"slider3val", 0}, {"popup", 0}},
       {{"popupa1", 2900}, {"popupa2", 2901}},
       true,
       false,
       true,
       false,
       {{"slider1val", 0, 100}, {"slider2val", -100, 100}, {"slider3val", -100, 100}}},
      {"lup3::GraduatedNeutralDensity",
       &GraduatedNeutralDensity::Create,
       {"slider1val", "slider2val", "slider3val", "slider4val", "slider5val", "slider1adv", "slider2adv",
        "slider1adv_2", "slider2adv_2"},
       {{"slider1val", 180}, {"slider2val", 50}, {"slider3val", 0}, {"slider4val", -25}, {"slider5val", 25},
        {"slider1adv", 0}, {"slider2adv", 0}, {"slider1adv_2", 0}, {"slider2adv_2", 0}},
       {},
       false,
       false,
       true,
       false,
       {{"slider1val", 0, 360}, {"slider2val", 0, 100}, {"slider3val", -100, 100}, {"slider4val", -100, 100},
        {"slider5val", 0, 100}, {"slider1adv", 0, 100}, {"slider2adv", 0, 100}, {"slider1adv_2", 0, 100},
        {"slider2adv_2", 0, 100}}},
      {"lup3::GraduatedFog",
       &GraduatedFog::Create,
       {"slider1val", "slider2val", "slider3val", "slider4val", "popup", "slider1adv", "slider2adv", "slider1adv_2",
        "slider2adv_2", "popupa1", "popupa2", "popupa3", "popupa4"},
       {{"slider1val", 180}, {"slider2val", 50}, {"slider3val", 25}, {"slider4val", 80}, {"popup", 0},
        {"slider1adv", 0}, {"slider2adv", 0}, {"slider1adv_2", 0}, {"slider2adv_2", 0}},
       {{"popupa1", 1800}, {"popupa2", 1801}, {"popupa3", 1802}, {"popupa4", 1803}},
       false,
       true,
       true,
       false,
       {{"slider1val", 0, 360}, {"slider2val", 0, 100}, {"slider3val", 0, 100}, {"slider4val", 0, 100},
        {"slider1adv", 0, 100}, {"slider2adv", 0, 100}, {"slider1adv_2", 0, 100}, {"slider2adv_2", 0, 100}}},
      {"lup3::GraduatedUserDefined",
       &GraduatedUserDefined::Create,
       {"slider1val", "slider2val", "slider3val", "slider4val", "advancedColor1", "slider1adv", "slider2adv"},
       {{"slider1val", 180}, {"slider2val", 40}, {"slider3val", 33}, {"slider4val", 75}, {"slider1adv", 0},
        {"slider2adv", 0}, {"slider1adv_2", 0}, {"slider2adv_2", 0}},
       {},
       false,
       false,
       true,
       false,
       {{"slider1val", 0, 360}, {"slider2val", 0, 100}, {"slider3val", 0, 100}, {"slider4val", 0, 100},
        {"slider1adv", 0, 100}, {"slider2adv", 0, 100}, {"slider1adv_2", 0, 100}, {"slider2adv_2", 0, 100}}},
      {"lup3::BiColorUserDefined",
       &BiColorUserDefined::Create,
       {"slider1val", "slider2val", "slider3val", "slider4val", "advancedColor1", "advancedColor2", "slider1adv",
        "slider2adv"},
       {{"slider1val", 180}, {"slider2val", 45}, {"slider3val", 50}, {"slider4val", 50}, {"slider1adv", 0},
        {"slider2adv", 0}, {"slider1adv_2", 0}, {"slider2adv_2", 0}},
       {},
       false,
       false,
       true,
       false,
       {{"slider1val", 0, 360}, {"slider2val", 0, 100}, {"slider3val", 0, 100}, {"slider4val", 0, 100},
        {"slider1adv", 0, 100}, {"slider2adv", 0, 100}, {"slider1adv_2", 0, 100}, {"slider2adv_2", 0, 100}}},
      {"lup3::GraduatedFilters",
       &Graduated::Create,
       {"slider1val", "slider2val", "slider3val", "slider4val", "popup", "slider1adv", "slider2adv", "slider1adv_2",
        "slider2adv_2", "popupa01", "popupa02", "popupa03", "popupa04", "popupa05", "popupa06", "popupa07", "popupa08", "popupa09", "popupa10", "popupa11", "popupa12", "popupa13", "popupa14", "popupa15", "popupa16", "advancedColor1"},
       {{"slider1val", 180}, {"slider2val", 40}, {"slider3val", 33}, {"slider4val", 75}, {"popup", 1},
        {"slider1adv", 0}, {"slider2adv", 0}, {"slider1adv_2", 0}, {"slider2adv_2", 0}},
       {{"popupa01", 2010}, {"popupa02", 2011}, {"popupa03", 2012}, {"popupa04", 2013}, {"popupa05", 2014}, {"popupa06", 2015}, {"popupa07", 2016}, {"popupa08", 2017}, {"popupa09", 2018}, {"popupa10", 2019}, {"popupa11", 2020}, {"popupa12", 2021}, {"popupa13", 2022}, {"popupa14", 2023}, {"popupa15", 2024}, {"popupa16", 2025}},
       false,
       false,
       true,
       false,
       {{"slider1val", 0, 360}, {"slider2val", 0, 100}, {"slider3val", 0, 100}, {"slider4val", 0, 100},
        {"slider1adv", 0, 100}, {"slider2adv", 0, 100}, {"slider1adv_2", 0, 100}, {"slider2adv_2", 0, 100}}},
      {"lup3::BiColorFilters",
       &BiColorFilter::Create,
       {"slider1val", "slider2val", "slider3val", "slider4val", "popup", "advancedColor1", "advancedColor2",
        "slider1adv", "slider2adv", "slider1adv_2", "slider2adv_2", "popupa01", "popupa02", "popupa03", "popupa04", "popupa05", "popupa06", "popupa07", "popupa08", "popupa09", "popupa10", "popupa11", "popupa12", "popupa13", "popupa14", "popupa15", "popupa16", "popupa17", "popupa18", "popupa19", "popupa20"},
       {{"slider1val", 180}, {"slider2val", 45}, {"slider3val", 50}, {"slider4val", 50}, {"popup", 1},
        {"slider1adv", 0}, {"slider2adv", 0}, {"slider1adv_2", 0}, {"slider2adv_2", 0}},
       {{"popupa01", 1000}, {"popupa02", 1001}, {"popupa03", 1002}, {"popupa04", 1003}, {"popupa05", 1004}, {"popupa06", 1005}, {"popupa07", 1006}, {"popupa08", 1007}, {"popupa09", 1008}, {"popupa10", 1009}, {"popupa11", 1010}, {"popupa12", 1011}, {"popupa13", 1012}, {"popupa14", 1013}, {"popupa15", 1014}, {"popupa16", 1015}, {"popupa17", 1016}, {"popupa18", 1017}, {"popupa19", 1018}, {"popupa20", 1019}},
       false,
       false,
       true,
       false,
       {{"slider1val", 0, 360}, {"slider2val", 0, 100}, {"slider3val", 0, 100}, {"slider4val", 0, 100},
        {"slider1adv", 0, 100}, {"slider2adv", 0, 100}, {"slider1adv_2", 0, 100}, {"slider2adv_2", 0, 100}}},
      {"lup3::InfraredThermalCamera",
       &InfraredThermalCamera::Create,
       {"positionPicker", "slider1val", "slider2val", "slider3val", "popup", "popupa1", "popupa2"},
       {{"slider1val", 50}, {"slider2val", 40}, {"slider3val", 15}, {"popup", 0}},
       {{"popupa1", 3900}, {"popupa2", 3901}},
       true,
       true,
       true,
       false,
       {{"slider1val", 0, 100}, {"slider2val", 0, 100}, {"slider3val", 0, 100}}},
      {"lup3::ReflectorEffects",
       &Reflector::Create,
       {"slider1val", "slider2val", "popup", "slider3val", "slider4val"},
       {{"slider1val", 90}, {"slider2val", 50}, {"popup", 0}, {"slider3val", 50}, {"slider4val", 50}},
       {},
       false,
       true,
       true,
       false,
       {{"slider1val", 0, 360}, {"slider2val", 0, 100}, {"slider3val", 0, 100}, {"slider4val", 0, 100}}},
      {"lup3::Vignette",
       &Vignette::Create,
       {"positionPicker", "slider1val", "slider2val", "slider3val", "slider4val", "popup", "advancedColor1", "popupa1",
        "popupa2", "popupa3", "popupa4"},
       {{"slider1val", 100}, {"slider2val", 60}, {"slider3val", 10}, {"slider4val", 20}, {"popup", 0}},
       {{"popupa1", 4700}, {"popupa2", 4701}, {"popupa3", 4702}, {"popupa4", 4703}},
       true,
       true,
       false,
       true,
       {{"slider1val", 0, 200}, {"slider2val", 0, 100}, {"slider3val", 0, 100}, {"slider4val", 0, 100}}},
      {"lup3::VignetteBlur",
       &VignetteBlur::Create,
       {"positionPicker", "slider1val", "slider2val", "slider3val", "popup", "blurpopup", "popupa1", "popupa2",
        "popupa3", "popupb1", "popupb2", "popupb3", "popupb4"},
       {{"slider1val", 90}, {"slider2val", 60}, {"slider3val", 80}, {"popup", 0}, {"blurpopup", 0}},
       {{"popupa1", 4800}, {"popupa2", 4801}, {"popupa3", 4802}, {"popupb1", 4900}, {"popupb2", 4901},
        {"popupb3", 4902}, {"popupb4", 4903}},
       true,
       true,
       true,
       true,
       {{"slider1val", 0, 100}, {"slider2val", 0, 100}, {"slider3val", 0, 100}}},
  };
  return kinds;
}

// Creates a filter by its registered id through the module's entry point, where Made takes the
// factory directly. This way registration, the defaults written at creation and the panel are
// tested along the path by id.
class Instance {
 public:
  // An unknown id may leave entry null, so the first test asserts it before use and the destructor
  // checks it.
  explicit Instance(const char* id) : entry(ipmCreateFilter(host.get(), id)) {}
  ~Instance() {
    if (entry) entry->releaseInstance(entry);
  }
  // A copy would hold the same entry and release it a second time.
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  // Needs a non-null entry. Callers parse the text while the Instance is still alive.
  const char* Panel() {
    IPM_CALL_GETUIDESCRIPTION call{};
    entry->getUIDescription(entry, &call);
    return call.text;
  }
  // Must stay declared before entry: members are built in this order and destroyed in reverse, so
  // the host exists when the filter is created with it and outlives the release in the destructor.
  FakeHost host;
  _ipmEntryInstance* entry;
};

TEST(PositionalFilters, RegisteredWithTheirDefaultsAndThumbnails) {
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.id);
    bool listed = false;
    // Being listed is not enough. The localisation key must match the id too, so "lup3::Vignette"
    // needs "@tavLU.filtername.Vignette"; an entry with another key leaves listed false.
    for (const ipmBuiltInFilter& f : ipmBuiltInFilters())
      if (std::string(f.classId) == k.id) listed = std::string(f.localisationKey) == std::string("@tavLU.filtername.") + (k.id + 6);
    EXPECT_TRUE(listed);
    Instance f(k.id);
    ASSERT_NE(f.entry, nullptr);
    // The host's record of writes is compared as a sequence, so a changed order, a missing write
    // or a second write of the same name fails. The three names left out here are not part of the
    // table's lists.
    std::vector<std::string> writes;
    for (const std::string& w : f.host.writes)
      if (w != "tavluplogo" && w != "hilights_small" && w != "shadows_small") writes.push_back(w);
    EXPECT_EQ(writes, k.defaultsOrder);
    for (const auto& [name, value] : k.intDefaults) EXPECT_EQ(f.host.ints[name], value) << name;
    if (k.centre) {
      // (-1, -1) is the stored value for no picked point; the filters then use the middle of the
      // image.
      EXPECT_EQ(f.host.points["positionPicker"].x, -1);
      EXPECT_EQ(f.host.points["positionPicker"].y, -1);
    }
    for (const auto& [name, id] : k.thumbnails) {
      // A fatal check, since the next line reads the id through this pointer.
      ASSERT_NE(f.host.bitmaps[name], nullptr) << name;
      EXPECT_EQ(f.host.bitmaps[name]->id, id) << name;
    }
  }
}

TEST(PositionalFilters, PanelsBindTheParametersWithTheirDefaults) {
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.id);
    Instance f(k.id);
    const auto root = point2test::ParseXml(f.Panel());
    ASSERT_NE(root, nullptr) << "not well-formed";
    EXPECT_EQ(root->name, "ipm");
    ASSERT_NE(root->Child("uidescription"), nullptr);
    EXPECT_EQ(root->Child("uidescription")->Attr("helpurl"), "tavlu/index.htm");
    // Collected by parameter name while the panel's tree is walked. Thumbnails go into a vector
    // instead because their order is compared as well.
    std::map<std::string, int> sliders;
    std::vector<std::string> images;
    int pickers = 0;
    root->Walk([&](const XmlNode& n) {
      if (n.name == "slider") {
        const XmlNode* item = n.Child("textitem");
        const XmlNode* def = n.Child("default");
        // Inside the lambda a fatal check leaves only the current node's visit, not the test. It
        // is needed here because the next line dereferences both children.
        ASSERT_TRUE(item && def);
        sliders[item->Attr("name")] = std::stoi(def->text);
      } else if (n.name == "imageitem") {
        images.push_back(n.Attr("image"));
      } else if (n.name == "eyedropper") {
        EXPECT_EQ(n.Attr("mode"), "viewCoordinates");
        ASSERT_NE(n.Child("textitem"), nullptr);
        EXPECT_EQ(n.Child("textitem")->Attr("name"), "positionPicker");
        ++pickers;
      }
    });
    for (const auto& [name, def] : sliders) {
      // Must stop the loop for a name the table does not know, because at() on the next line would
      // throw.
      ASSERT_EQ(k.intDefaults.count(name), 1u) << name;
      EXPECT_EQ(def, k.intDefaults.at(name)) << name;
    }
    // The equal count together with the lookup of each table name shows that both sides hold the
    // same set of names: a slider too many in the panel fails the count, a renamed one fails the
    // lookup.
    EXPECT_EQ(sliders.size(), k.sliders.size());
    for (const Range& r : k.sliders) EXPECT_EQ(sliders.count(r.name), 1u) << r.name;
    std::vector<std::string> thumbs;
    for (const auto& t : k.thumbnails) thumbs.push_back(t.first);
    EXPECT_EQ(images, thumbs);
    EXPECT_EQ(pickers, k.centre ? 1 : 0);
  }
}

TEST(PositionalFilters, PanelTextsAreInTheBuiltInTable) {
  const std::string loc(tav::BuiltInLocalizationText("tavLU"));
  const auto table = point2test::ParseXml(loc.c_str());
  ASSERT_NE(table, nullptr);
  std::set<std::string> keys;
  // Walks the nested keys and joins their names with dots. A key "Vignette" inside a key
  // "filtername" becomes "@tavLU.filtername.Vignette". It is a std::function because a lambda held
  // in an auto variable could not call itself by name here.
  std::function<void(const XmlNode&, const std::string&)> collect = [&](const XmlNode& n, const std::string& path) {
    for (const auto& k : n.kids) {
      if (k->name != "key") continue;
      const std::string p = path + "." + k->Attr("name");
      // Only a key with a language child carries a text. A key that merely groups others is not
      // entered in the set, so a panel naming the group alone would fail, but its children are
      // still visited.
      if (k->Child("language") != nullptr) keys.insert(p);
      collect(*k, p);
    }
  };
  collect(*table, "@tavLU");
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(keys.count(std::string("@tavLU.filtername.") + (k.id + 6)), 1u);
    Instance f(k.id);
    const auto root = point2test::ParseXml(f.Panel());
    ASSERT_NE(root, nullptr);
    int checked = 0;
    root->Walk([&](const XmlNode& n) {
      for (const auto& [attr, value] : n.attrs) {
        // rfind with start position 0 can match only at the beginning, so this is a prefix test;
        // attributes holding plain values are passed over.
        if (value.rfind("@tavLU.", 0) != 0) continue;
        ++checked;
        EXPECT_EQ(keys.count(value), 1u) << value;
      }
    });
    // Keeps the test from passing on nothing: if the walk found no localised attributes, the
    // lookups above would never run.
    EXPECT_GE(checked, 4);
  }
}

// Settings that reach every branch a filter has, over its defaults.
std::vector<std::map<std::string, int>> Settings(const Kind& k) {
  // The list starts with one empty map, which is the run on plain defaults.
  std::vector<std::map<std::string, int>> s{{}};
  // These values are also stored for filters without a "popup" parameter.
  for (int popup = 0; popup <= 3; ++popup) s.push_back({{"popup", popup}});
  // Pairs the four blur types with the three shapes, giving the shapes 0, 1, 2 and 0 again. Not
  // all twelve combinations are run.
  if (std::string(k.id) == "lup3::VignetteBlur")
    for (int type = 0; type <= 3; ++type) s.push_back({{"blurpopup", type}, {"popup", type % 3}});
  std::map<std::string, int> high;
  // Puts the sliders a tenth of the range below their upper end: 90 for 0 to 100, 324 for 0 to 360
  // and 80 for -100 to 100. This moves parameters off zero, among them the adv sliders, whose
  // default of 0 could leave a branch untaken.
  for (const Range& r : k.sliders) high[r.name] = r.max - (r.max - r.min) / 10;
  s.push_back(high);
  return s;
}

// On random images of 8 and 16 bits the portable, SSE and SSE2 loops and Filter write the same
// bytes, every pixel of the rectangle is written, and the same call twice gives the same bytes.
TEST(PositionalFilters, LevelsAgreeAndRepeatedCallsAreIdentical) {
  constexpr int32_t kW = 157, kH = 41;
  // Left, top, width and height. The rectangle lies strictly inside the image, so writes beyond
  // any of its sides land in pixels that are compared. Its width of 131 is not a multiple of 4, 8
  // or 16, which leaves a remainder at the row's end for loops that take several pixels at once.
  const tavRect rect{5, 3, 131, 29};
  for (const Kind& k : Kinds()) {
    for (const auto& setting : Settings(k)) {
      for (int32_t bytes : {1, 2}) {
        SCOPED_TRACE(testing::Message() << k.id << (bytes == 1 ? " 8-bit" : " 16-bit") << ", setting with "
                                        << (setting.empty() ? "defaults" : setting.begin()->first));
        Made f(k.factory);
        for (const auto& [name, value] : setting) f.host.ints[name] = value;
        if (k.centre) f.host.points["positionPicker"] = tavPoint{40, 30};
        ASSERT_EQ(0, f.Pre());
        TestImage in(kW, kH, bytes);
        in.FillRandom(7);
        std::vector<uint8_t> reference;
        // Level 0 stands first to set the reference and again last, so the closing round repeats
        // the first call on the same instance after the other levels have run and would show state
        // left behind by them.
        for (int32_t level : {0, int32_t(kTavLevelPortable), int32_t(kTavLevelSSE), int32_t(kTavLevelSSE2), 0}) {
          TestImage out(kW, kH, bytes);
          ASSERT_EQ(0, f.Run(in.get(), out.get(), rect, 1.0, level));
          if (reference.empty()) {
            reference = out.Bytes();
            // The same render goes into an image prefilled with the inverted poison byte. A pixel
            // that the filter skips keeps its fill and so differs between the two images. Only the
            // rectangle is compared, because outside it the fills differ anyway.
            TestImage other(kW, kH, bytes, 1, 1, 0, 0, uint8_t(~pointtest::kPoison));
            ASSERT_EQ(0, f.Run(in.get(), other.get(), rect, 1.0, level));
            EXPECT_EQ(out.Pixels(rect), other.Pixels(rect)) << "pixels left unwritten";
          } else {
            // Compares the whole buffer, so a level that writes outside the rectangle where level
            // 0 does not is caught as well.
            EXPECT_EQ(reference, out.Bytes()) << "level " << level;
          }
        }
        // Checked after all the runs of this instance, so a scratch image leaked at one level is
        // enough to fail.
        EXPECT_EQ(f.host.created, f.host.released);
      }
    }
  }
}

// Images of 1 x 1 to 4 x 4, 1 x N and N x 1 pixels through every filter and branch, with the
// middle, a picked point inside and points far outside: no fault, status 0, everything released.
TEST(PositionalFilters, TinyImagesAndFarCentres) {
  // Sixteen sizes from 1 x 1 to 4 x 4 plus four strips one pixel thick, twenty in all. Radii and
  // distances derived from such sides can become 0.
  std::vector<std::pair<int32_t, int32_t>> sizes;
  for (int32_t w = 1; w <= 4; ++w)
    for (int32_t h = 1; h <= 4; ++h) sizes.push_back({w, h});
  for (int32_t n : {7, 33}) {
    sizes.push_back({1, n});
    sizes.push_back({n, 1});
  }
  // The INT32 ends would overflow 32-bit arithmetic when a coordinate is subtracted or squared.
  // The last point has only one coordinate at -1, unlike the unset value, where both are.
  const tavPoint centres[] = {{-1, -1}, {0, 0}, {1, 2}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}, {-1, 70000}};
  for (const Kind& k : Kinds()) {
    for (const auto& setting : Settings(k)) {
      for (auto [w, h] : sizes) {
        for (int32_t bytes : {1, 2}) {
          for (const tavPoint& c : centres) {
            SCOPED_TRACE(testing::Message() << k.id << " " << w << " x " << h << " bytes " << bytes << " centre "
                                            << c.x << ", " << c.y);
            Made f(k.factory);
            for (const auto& [name, value] : setting) f.host.ints[name] = value;
            f.host.points["positionPicker"] = c;
            ASSERT_EQ(0, f.Pre());
            TestImage in(w, h, bytes), out(w, h, bytes);
            in.FillRandom(uint32_t(w * 31 + h));
            // The small scale shrinks lengths that depend on it, on images that are already tiny.
            for (double scale : {1.0, 0.125}) EXPECT_EQ(0, f.Run(in.get(), out.get(), {0, 0, w, h}, scale));
            EXPECT_EQ(f.host.created, f.host.released);
            // Stands at the end of the body so that a filter without a picked centre still runs
            // once; the remaining points could not change its result.
            if (!k.centre) break;
          }
        }
      }
    }
  }
}

// Values from scripts or stored settings far outside the sliders' ranges are brought into them
// when read: the result equals that of the nearest end of the range.
TEST(PositionalFilters, ScriptedSlidersAreKeptInRange) {
  for (const Kind& k : Kinds()) {
    for (const Range& r : k.sliders) {
      // INT_MIN and INT_MAX would overflow if a slider were used in arithmetic before being
      // brought into its range.
      for (int extreme : {INT_MIN, -1000000, 1000000, INT_MAX}) {
        SCOPED_TRACE(testing::Message() << k.id << " " << r.name << " = " << extreme);
        // At 16 bits smaller differences between the two renders stay visible than at 8.
        TestImage in(64, 48, 2);
        in.FillRandom(11);
        std::vector<uint32_t> results[2];
        for (int pass = 0; pass < 2; ++pass) {
          Made f(k.factory);
          // Pass 0 stores the extreme and pass 1 the end of the range it should fall on. For
          // slider2val of DarkenLightenCenter, from -100 to 100, a stored -1000000 has to render
          // like -100 and 1000000 like 100.
          f.host.ints[r.name] = pass == 0 ? extreme : extreme < 0 ? r.min : r.max;
          ASSERT_EQ(0, f.Pre());
          TestImage out(64, 48, 2);
          ASSERT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 64, 48}));
          results[pass] = out.Pixels({0, 0, 64, 48});
        }
        EXPECT_EQ(results[0], results[1]);
      }
    }
  }
}

// A selection that does not start at the image's corner: the filter's images start at the
// selection's corner and the picked point is in whole-image pixels, so a point picked at (fx + a,
// fy + b) under a selection at (fx, fy) gives what (a, b) gives without it; the same stored point
// without the corner would land elsewhere.
TEST(PositionalFilters, PickedCentreStaysOnItsPixelUnderASelection) {
  for (const Kind& k : Kinds()) {
    if (!k.centre) continue;
    SCOPED_TRACE(k.id);
    TestImage in(90, 70, 1);
    in.FillRandom(5);
    // The host's origin is set in all renders; reportsOrigin alone decides whether the filter gets
    // to know it.
    auto render = [&](tavPoint picked, bool reportsOrigin) {
      Made f(k.factory);
      f.host.points["positionPicker"] = picked;
      f.host.reportsOrigin = reportsOrigin;
      f.host.origin = tavPoint{300, 200};
      EXPECT_EQ(0, f.Pre());
      TestImage out(90, 70, 1);
      EXPECT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 90, 70}));
      return out.Pixels({0, 0, 90, 70});
    };
    const auto plain = render({20, 15}, false);
    // 320 - 300 = 20 and 215 - 200 = 15, the point of the plain render.
    EXPECT_EQ(render({320, 215}, true), plain);
    // Without the origin the same point lies outside the 90 x 70 image and must change the
    // picture. This also proves that the centre matters at all; otherwise the equality above would
    // hold for a filter that ignores it.
    EXPECT_NE(render({320, 215}, false), plain);
  }
}

TEST(PositionalFilters, UnsupportedDepthsTouchNothing) {
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.id);
    Made f(k.factory);
    ASSERT_EQ(0, f.Pre());
    TestImage in(8, 8, 1), out(8, 8, 1);
    const auto before = out.Bytes();
    // Only the header is changed, while the pixel memory stays at 8 bits for each of three
    // channels. The filter must therefore refuse from the header before it touches a row.
    in.get()->bitsPerPixel = 32;
    EXPECT_EQ(83, f.Run(in.get(), out.get(), {0, 0, 8, 8}));
    in.get()->bitsPerPixel = 24;
    // The input is back at a supported depth, so this call can be refused only for the output's
    // depth.
    out.get()->bitsPerPixel = 64;
    EXPECT_EQ(83, f.Run(in.get(), out.get(), {0, 0, 8, 8}));
    // Restored before the buffer is read again for the comparison.
    out.get()->bitsPerPixel = 24;
    EXPECT_EQ(before, out.Bytes());
    // The refusal has to come before scratch images are requested, not merely release them
    // afterwards.
    EXPECT_EQ(f.host.created, 0);
  }
}

// A cancel before the first row writes nothing; one later leaves the rows before it complete
// and the rest untouched; scratch images are released either way.
TEST(PositionalFilters, CancelStopsCleanly) {
  for (const Kind& k : Kinds()) {
    for (int32_t bytes : {1, 2}) {
      SCOPED_TRACE(testing::Message() << k.id << " bytes " << bytes);
      TestImage in(40, 30, bytes);
      in.FillRandom(3);
      Made whole(k.factory);
      ASSERT_EQ(0, whole.Pre());
      TestImage full(40, 30, bytes);
      ASSERT_EQ(0, whole.Run(in.get(), full.get(), {0, 0, 40, 30}));
      for (int from : {0, 7}) {
        Made f(k.factory);
        ASSERT_EQ(0, f.Pre());
        // Queries with this index or a later one answer true. At 7 the queries 0 to 6 let seven
        // rows through, which matches one query before each output row at this image size.
        f.host.cancelFrom = from;
        TestImage out(40, 30, bytes);
        // Taken before the run, so it holds the fill that unreached rows must keep.
        const auto untouched = out.Pixels({0, 0, 40, 30});
        // A cancelled call still returns status 0; a caller cannot tell it from a finished one by
        // the result.
        ASSERT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 40, 30}));
        EXPECT_EQ(f.host.created, f.host.released);
        // Rows finished before the cancel are the full render's; the others are untouched.
        // A cancel inside the first pass stops before anything is written.
        const int32_t done = k.firstPass ? 0 : from;
        // With done at 0 both rectangles are empty and the comparison holds trivially; the next
        // check then covers the whole image.
        EXPECT_EQ(out.Pixels({0, 0, 40, done}), full.Pixels({0, 0, 40, done}));
        // Pixels returns the samples row by row, three for each pixel. For done = 7 the first 7 x
        // 40 x 3 = 840 samples are skipped.
        EXPECT_EQ(out.Pixels({0, done, 40, 30 - done}),
                  std::vector<uint32_t>(untouched.begin() + done * 40 * 3, untouched.end()));
      }
    }
  }
}

// A cancel that answers true once, inside the first pass of a masked filter, ends that pass only:
// the blurs are still made and the second pass asks again and writes every row. Rows the first
// pass did not reach carry no effect, so every sample lies between the input (through the
// fixed point) and the full render; a cancel at the first query leaves the whole picture so.
TEST(PositionalFilters, OneCancelInTheFirstPassStillRendersTheSecond) {
  for (const Kind& k : Kinds()) {
    if (!k.firstPass) continue;
    for (int32_t bytes : {1, 2}) {
      SCOPED_TRACE(testing::Message() << k.id << " bytes " << bytes);
      TestImage in(40, 30, bytes);
      in.FillRandom(5);
      const std::vector<uint32_t> source = in.Pixels({0, 0, 40, 30});
      std::vector<uint32_t> unchanged = source;
      if (bytes == 2)
        for (uint32_t& v : unchanged) v &= ~31u;  // 11-bit working values
      Made whole(k.factory);
      ASSERT_EQ(0, whole.Pre());
      TestImage full(40, 30, bytes);
      ASSERT_EQ(0, whole.Run(in.get(), full.get(), {0, 0, 40, 30}));
      const std::vector<uint32_t> rendered = full.Pixels({0, 0, 40, 30});
      // If the full render equalled the input, the bounds below would coincide and the test would
      // say nothing about the effect.
      ASSERT_NE(rendered, unchanged);
      for (int at : {0, 3}) {
        SCOPED_TRACE(at);
        Made f(k.factory);
        ASSERT_EQ(0, f.Pre());
        // Only the query with this index answers true, unlike cancelFrom, so the second pass is
        // free to run to its end.
        f.host.cancelOnlyAt = at;
        TestImage out(40, 30, bytes);
        ASSERT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 40, 30}));
        // As many blurs as in the uncancelled render show that the steps between the passes were
        // not skipped.
        EXPECT_EQ(f.host.blurs, whole.host.blurs);
        // Query indices start at 0, so at = 3 means that four queries were made up to the cancel.
        // More than four prove that the filter went on asking afterwards.
        EXPECT_GT(f.host.cancelQueries, at + 1);
        EXPECT_EQ(f.host.created, f.host.released);
        const std::vector<uint32_t> got = out.Pixels({0, 0, 40, 30});
        if (at == 0) {
          EXPECT_EQ(got, unchanged);
          continue;
        }
        for (size_t i = 0; i < got.size(); ++i) {
          // The effect may lighten or darken a sample, so the bounds are sorted before the check.
          const uint32_t lo = std::min(unchanged[i], rendered[i]), hi = std::max(unchanged[i], rendered[i]);
          ASSERT_TRUE(got[i] >= lo && got[i] <= hi) << i << ": " << got[i] << " not in " << lo << ".." << hi;
        }
      }
    }
  }
}

// A cancel in the first pass over a picture of many row bands, on scratch memory that arrives
// full of 0xFF as reused memory may: mask rows the pass never reached carry no effect. On eight
// threads a cancel at the first query reaches no row; on one thread a cancel at the sixth query
// reaches five, and rows past the mask blur's reach of them keep the input.
TEST(PositionalFilters, MaskRowsACancelledPassNeverReachedCarryNoEffectOnReusedMemory) {
  constexpr int32_t kW = 256, kH = 200;  // bands of eight rows
  // Runs on leaving the test, also through a failed ASSERT. Otherwise the thread count chosen for
  // a case would stay in force for the tests that follow.
  struct RestoreThreads {
    ~RestoreThreads() { tav::SetThreadCount(0); }
  } restore;
  const struct {
    // The last number is the first row that must equal the input. With one thread the rows 0 to 4
    // are reached and the blur carries their mask at most 100 rows further, so the check starts at
    // row 105 and covers the remaining 95.
    int threads, at, unreachedFrom;
  } cases[] = {{8, 0, 0}, {1, 5, 5 + 100}};
  for (const Kind& k : Kinds()) {
    if (!k.firstPass) continue;
    for (int32_t bytes : {1, 2}) {
      TestImage in(kW, kH, bytes);
      in.FillRandom(11);
      std::vector<uint32_t> unchanged = in.Pixels({0, 0, kW, kH});
      if (bytes == 2)
        for (uint32_t& v : unchanged) v &= ~31u;  // 11-bit working values
      for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << k.id << " bytes " << bytes << " threads " << c.threads << " at " << c.at);
        tav::SetThreadCount(c.threads);
        Made f(k.factory);
        ASSERT_EQ(0, f.Pre());
        // Makes a mask row that nobody cleared show up as an effect, where zeroed memory would
        // hide it.
        f.host.dirtyScratch = true;
        f.host.cancelOnlyAt = c.at;
        TestImage out(kW, kH, bytes);
        ASSERT_EQ(0, f.Run(in.get(), out.get(), {0, 0, kW, kH}));
        EXPECT_EQ(f.host.created, f.host.released);
        // Offset in samples: row 105 gives 105 x 256 x 3 = 80640 of the 153600 in the image.
        const size_t from = size_t(c.unreachedFrom) * kW * 3;
        const std::vector<uint32_t> got = out.Pixels({0, 0, kW, kH});
        EXPECT_TRUE(std::equal(got.begin() + std::ptrdiff_t(from), got.end(), unchanged.begin() + std::ptrdiff_t(from)));
      }
    }
  }
}

// A scratch image the host cannot make: the call reports it and writes nothing.
TEST(PositionalFilters, MissingScratchImageWritesNothing) {
  for (const Kind& k : Kinds()) {
    if (!k.scratch) continue;
    for (int32_t bytes : {1, 2}) {
      SCOPED_TRACE(testing::Message() << k.id << " bytes " << bytes);
      Made f(k.factory);
      ASSERT_EQ(0, f.Pre());
      // Set after Pre, so the failure meets the request made during Run.
      f.host.failCreate = true;
      TestImage in(30, 20, bytes), out(30, 20, bytes);
      in.FillRandom(8);
      const auto before = out.Bytes();
      EXPECT_EQ(-108, f.Run(in.get(), out.get(), {0, 0, 30, 20}));
      EXPECT_EQ(before, out.Bytes());
      // Balanced counts are required on the failing path too, so an image obtained before the
      // failure has to be given back.
      EXPECT_EQ(f.host.created, f.host.released);
    }
  }
}

}  // namespace
