// What every point filter of this family shares: stored names, defaults and panel, PreFilter's
// protocol, the protection twins, identical bytes at every level and tiling, registration; and
// the out-of-range values each filter keeps from doing harm.
#include "PointFilterHarness.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "BuiltInLocalization.h"

namespace {

using namespace pointtest;

// ---- one list per filter: stored names, types, defaults and ranges -----------------------------------
// Copied from the filters' descriptions of their parameters; these names are what settings are
// stored under, so a change here is a change of a stored interface.

enum class Kind { Int, Colour, Thumbnail };

// One row serves two checks: what the filter writes into the host when it is made, and what its
// panel description shows. The colour comes last with a default, so the int rows can leave it out.
struct StoredParam {
  const char* name;
  Kind kind;
  int def;            // int default, or the first thumbnail id
  int min, max;       // slider range; min > max for a parameter without a slider
  int panelDefault;   // the slider's default where the panel differs from the stored default
  Rgb8 colour{0, 0, 0};
};

// Used as min and max these give the empty range 1..0, which the tests recognise by min > max and
// skip.
constexpr int kNoSlider = 1, kNone = 0;
StoredParam Slider(const char* n, int def, int min, int max) { return {n, Kind::Int, def, min, max, def}; }
StoredParam Popup(const char* n, int def) { return {n, Kind::Int, def, kNoSlider, kNone, def}; }
// The panel default of 0 is a filler: the panel test sorts thumbnails out before it compares
// ranges.
StoredParam Thumb(const char* n, int id) { return {n, Kind::Thumbnail, id, kNoSlider, kNone, 0}; }

// The expected state of one filter, and the parameter of the EveryPointFilter suite. The tests
// find the filter itself through its id.
struct FilterEntry {
  const char* id;
  const char* panelName;
  bool histogram;
  std::vector<StoredParam> params;  // in the order the defaults are written
  std::map<std::string, std::string> texts;  // label keys of the panel and their English texts
};

// Shared by the two entries whose histogram flag is set, White Neutralizer and Polarization.
const std::map<std::string, std::string> kProtectionTexts = {
    {"@tavLU.AdvancedTab.ShadowsHilights.Label", "Shadows / Highlights"},
    {"@tavLU.Tab.Basic", "Basic"},
    {"@tavLU.Tab.Advanced", "Advanced"},
    {"@tavLU.AdvancedTab.SliderProtectShadows", "Protect Shadows"},
    {"@tavLU.AdvancedTab.SliderProtectHighlights", "Protect Highlights"},
};

// Works on its own copy of the first map. Where both maps hold a key, the first map's text stays,
// since insert does not overwrite.
std::map<std::string, std::string> With(std::map<std::string, std::string> a, const std::map<std::string, std::string>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// Built once on the first call and handed out by reference. The order of the parameters inside an
// entry is itself tested, so a row must not be moved for looks.
const std::vector<FilterEntry>& Filters() {
  static const std::vector<FilterEntry> filters = [] {
    std::vector<FilterEntry> s;
    s.push_back({"lup3::Foliage",
                 "Foliage",
                 false,
                 {Slider("slider1val", 50, 0, 100), Popup("popup", 0), Thumb("popupa1", 3300), Thumb("popupa2", 3301),
                  Thumb("popupa3", 3302)},
                 {{"@tavLU.Foliage.slider1", "Enhance Foliage"}, {"@tavLU.Foliage.slider2", "Method"}}});
    // Has no slider; its panel control is a colour picker, which the panel test still expects
    // under this name.
    StoredParam cast{"advancedColor1", Kind::Colour, 0, kNoSlider, kNone, 0, Rgb8{255, 235, 160}};
    s.push_back({"lup3::WhiteNeutralizer",
                 "White Neutralizer",
                 true,
                 {Slider("slider1val", 30, 0, 100), Slider("slider2val", 30, 0, 100), cast, Slider("slider1adv", 0, 0, 100),
                  Slider("slider2adv", 0, 0, 100), Slider("slider1adv_2", 0, 0, 100), Slider("slider2adv_2", 0, 0, 100)},
                 With({{"@tavLU.WhiteNeutralizer.slider1", "Neutralize Whites"},
                       {"@tavLU.WhiteNeutralizer.slider2", "Adjust Whole Image"},
                       {"@tavLU.WhiteNeutralizer.slider3", "Color Cast"}},
                      kProtectionTexts)});
    std::vector<StoredParam> sol = {Slider("slider1val", 50, 0, 100), Slider("slider2val", 50, 0, 100), Popup("popup", 1)};
    const char* solThumbs[12] = {"popupa01", "popupa02", "popupa03", "popupa04", "popupa05", "popupa06",
                                 "popupa07", "popupa08", "popupa09", "popupa10", "popupa11", "popupa12"};
    // The ids run on from the first one: popupa01 is 4500 and popupa12 is 4511.
    for (int i = 0; i < 12; ++i) sol.push_back(Thumb(solThumbs[i], 4500 + i));
    s.push_back({"lup3::Solarization",
                 "Solarization: Color",
                 false,
                 sol,
                 {{"@tavLU.SolarizationColor.slider1", "Elapsed Time"},
                  {"@tavLU.SolarizationColor.slider2", "Saturation"},
                  {"@tavLU.SolarizationColor.slider3", "Method"},
                  {"@tavLU.Solarization.methodcolor", "Color"},
                  {"@tavLU.Solarization.methodblackandwhite", "Black and White"}}});
    s.push_back({"lup3::SkylightFilter",
                 "Skylight Filter",
                 false,
                 {Slider("slider1val", 25, 0, 100)},
                 {{"@tavLU.SkylightFilter.slider1", "Strength"}}});
    // The one parameter whose stored default, 291, differs from the default its panel shows, 290.
    // Slider() sets both alike, so the panel's value is replaced afterwards.
    StoredParam hue = Slider("slider1val", 291, 0, 360);
    hue.panelDefault = 290;  // the same hue position: both render alike
    s.push_back({"lup3::RemoveColorCast",
                 "Remove Color Cast",
                 false,
                 {hue, Slider("slider2val", 33, 0, 100)},
                 {{"@tavLU.RemoveColorCast.slider1", "Color"}, {"@tavLU.RemoveColorCast.slider2", "Strength"}}});
    s.push_back({"lup3::Polarization",
                 "Polarization",
                 true,
                 {Slider("slider1val", 100, 0, 200), Slider("slider2val", 90, 0, 180), Slider("slider1adv", 0, 0, 100),
                  Slider("slider2adv", 50, 0, 100), Slider("slider1adv_2", 0, 0, 100), Slider("slider2adv_2", 50, 0, 100)},
                 With({{"@tavLU.Polarization.slider1", "Strength"}, {"@tavLU.Polarization.slider2", "Rotate"}},
                      kProtectionTexts)});
    return s;
  }();
  return filters;
}

// Looks the id up in the harness's list of filter kinds. An id that is not listed gives null, so
// the ids in the tables above have to match that list exactly.
ipmFilterFactory FactoryOf(const std::string& id) {
  for (const FilterKind& k : Kinds())
    if (id == k.id) return k.factory;
  return nullptr;
}

// Names the filter base writes for itself when it is made.
bool BaseName(const std::string& n) {
  return n == "tavluplogo" || n == "hilights_small" || n == "shadows_small";
}

// The tests of this suite run once per entry of Filters(), so an entry added there is covered by
// them without further code.
class EveryPointFilter : public testing::TestWithParam<FilterEntry> {};

// Test names may not contain colons, so the namespace is cut off: in "lup3::Foliage" the first
// colon is at 4, and the name starts at 6 with "Foliage".
std::string EntryName(const testing::TestParamInfo<FilterEntry>& info) {
  std::string n = info.param.id;
  return n.substr(n.find(':') + 2);
}

// GoogleTest finds this by argument-dependent lookup and prints the id in its messages in place of
// the struct's raw bytes.
void PrintTo(const FilterEntry& s, std::ostream* os) { *os << s.id; }

// Compares the writes made during construction as a sequence, so a missing, extra, repeated or
// reordered default fails, and then checks the type and value of each one.
TEST_P(EveryPointFilter, WritesEveryDefaultUnderItsName) {
  const FilterEntry& entry = GetParam();
  Made m(FactoryOf(entry.id));
  std::vector<std::string> written;
  // The base's own pictures are left out, as they are no parameters of the filter and stand in no
  // table.
  for (const std::string& n : m.host.writes)
    if (!BaseName(n)) written.push_back(n);
  std::vector<std::string> want;
  for (const StoredParam& p : entry.params) want.push_back(p.name);
  EXPECT_EQ(want, written);
  for (const StoredParam& p : entry.params) {
    SCOPED_TRACE(p.name);
    const Value& v = ValueOf(m.host, p.name);
    // The type is asserted before std::get, which would throw if the stored value held another
    // alternative.
    switch (p.kind) {
      case Kind::Int:
        ASSERT_TRUE(std::holds_alternative<int>(v));
        EXPECT_EQ(p.def, std::get<int>(v));
        break;
      case Kind::Colour:
        ASSERT_TRUE(std::holds_alternative<Rgb8>(v));
        EXPECT_TRUE(p.colour == std::get<Rgb8>(v));
        break;
      case Kind::Thumbnail: {
        ASSERT_TRUE(std::holds_alternative<const _tavBitmapHandle*>(v));
        const _tavBitmapHandle* h = std::get<const _tavBitmapHandle*>(v);
        ASSERT_NE(nullptr, h);
        EXPECT_EQ(p.def, h->id);
        // A real 58 x 14 picture of 24 bits per pixel.
        ASSERT_GE(h->byteCount, 54);
        // The offsets are those of a BMP file, whose 14-byte file header and 40-byte info header
        // make up the 54 bytes asked for above: width at 18, height at 22, bits per pixel at 28.
        // The low byte comes first, so 58 is stored as 58, 0.
        EXPECT_EQ('B', h->bmpData[0]);
        EXPECT_EQ(58, h->bmpData[18] | h->bmpData[19] << 8);
        EXPECT_EQ(14, h->bmpData[22] | h->bmpData[23] << 8);
        EXPECT_EQ(24, h->bmpData[28]);
        break;
      }
    }
  }
}

// ---- the panel as the builder reads it ------------------------------------------------------------

struct Panel {
  // What the expat callbacks below collect from a panel description. The upper members are the
  // result; those under "parsing state" carry data from one callback to the next.
  std::string name, helpurl;
  struct SliderRead {
    std::string text;
    // -1 marks a value the description did not give. The slider ranges in the tables start at 0 or
    // above, so a missing element cannot pass for a match.
    int min = -1, max = -1, def = -1;
  };
  std::map<std::string, SliderRead> sliders;
  std::map<std::string, std::vector<std::string>> comboImages;  // parameter -> item images
  std::vector<std::string> groupnames;
  std::set<std::string> colorpickers, histograms, tabs, texts;
  // parsing state
  std::vector<std::string> stack;
  // The slider being read: its name comes from a child element and its numbers from element text,
  // so both wait here until the slider closes.
  std::string sliderName, chars;
  SliderRead current;
  bool wellFormed = true;
};

// Called at each opening tag. It notes controls and text keys by their attributes; numbers given
// as element text are left to End.
void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attrs) {
  Panel& p = *static_cast<Panel*>(data);
  std::map<std::string, std::string> a;
  // Expat passes names and values in turn and ends the list with a null, hence the step of two.
  for (int i = 0; attrs[i]; i += 2) a[attrs[i]] = attrs[i + 1];
  const std::string el = name;
  // Has to be taken before the push, or the element would be its own parent.
  const std::string parent = p.stack.empty() ? "" : p.stack.back();
  p.stack.push_back(el);
  // Drops the text gathered so far, so that a leaf element such as minvalue ends with its own
  // characters and not with the white space before it.
  p.chars.clear();
  for (const char* k : {"text", "title"})
    if (a.count(k) && a[k].rfind("@", 0) == 0) p.texts.insert(a[k]);
  // Unlike text and title, a group name is taken as a key whether or not it starts with "@", so a
  // literal group name would show up as an unexpected key.
  if (a.count("groupname")) p.texts.insert(a["groupname"]), p.groupnames.push_back(a["groupname"]);
  if (el == "uidescription") {
    p.name = a["name"];
    p.helpurl = a["helpurl"];
  } else if (el == "slider") {
    // Starts from a blank record, so a slider that lacks a value cannot inherit it from the slider
    // before.
    p.current = Panel::SliderRead{};
    p.sliderName.clear();
  } else if (el == "textitem" && parent == "slider") {
    // A slider is known by the name on its text item, not by one on the slider element. Text items
    // elsewhere are passed over here.
    p.sliderName = a["name"];
    p.current.text = a["text"];
  } else if (el == "imageitem") {
    // Items with the same name belong to one parameter, and their images stay in document order,
    // which the thumbnail check relies on.
    p.comboImages[a["name"]].push_back(a["image"]);
  } else if (el == "colorpicker") {
    // A colour picker without a name is recorded under "btnColour".
    p.colorpickers.insert(a.count("name") ? a["name"] : "btnColour");
  } else if (el == "histogram") {
    p.histograms.insert(a["name"]);
  } else if (el == "tab") {
    p.tabs.insert(a["name"]);
  }
}

// Called at each closing tag, when an element's text is complete. The three numbers go into the
// current slider, which is filed under its name once the slider itself closes.
void XMLCALL End(void* data, const XML_Char* name) {
  Panel& p = *static_cast<Panel*>(data);
  const std::string el = name;
  if (el == "minvalue") p.current.min = std::stoi(p.chars);
  if (el == "maxvalue") p.current.max = std::stoi(p.chars);
  if (el == "default") p.current.def = std::stoi(p.chars);
  if (el == "slider") p.sliders[p.sliderName] = p.current;
  // Matches the push in Start, so that the top of the stack is again the enclosing element.
  p.stack.pop_back();
}

// Expat may deliver the text of one element in several pieces, so they are appended: "1" and "00"
// must become 100.
void XMLCALL Chars(void* data, const XML_Char* s, int len) { static_cast<Panel*>(data)->chars.append(s, size_t(len)); }

// Parses the whole null-terminated text in one call, marked as final by the 1, so an unclosed
// element counts as an error. On malformed input the result holds what was read up to there, and
// callers should look at wellFormed first.
Panel ReadPanel(const char* xml) {
  Panel p;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &p);
  XML_SetElementHandler(parser, &Start, &End);
  XML_SetCharacterDataHandler(parser, &Chars);
  p.wellFormed = XML_Parse(parser, xml, int(std::strlen(xml)), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return p;
}

// Sets the panel text the filter returns against its table entry in both directions: each stored
// parameter needs a control, and each control has to store under a known name.
TEST_P(EveryPointFilter, PanelShowsTheStoredNamesWithTheirRangesAndDefaults) {
  const FilterEntry& entry = GetParam();
  Made m(FactoryOf(entry.id));
  IPM_CALL_GETUIDESCRIPTION call{nullptr};
  ASSERT_EQ(0, m.filter->GetUIDescription(&call));
  ASSERT_NE(nullptr, call.text);
  const Panel panel = ReadPanel(call.text);
  ASSERT_TRUE(panel.wellFormed) << call.text;
  EXPECT_EQ(entry.panelName, panel.name);
  EXPECT_EQ("tavlu/index.htm", panel.helpurl);

  // Sliders, combo boxes and colour pickers are put together, because the comparison with the
  // stored names is about the names and not the sort of control.
  std::set<std::string> bound;  // every name a control of the panel stores under
  for (const auto& [name, s] : panel.sliders) bound.insert(name);
  for (const auto& [name, images] : panel.comboImages) bound.insert(name);
  bound.insert(panel.colorpickers.begin(), panel.colorpickers.end());
  std::set<std::string> stored;
  std::vector<std::string> thumbnails;
  for (const StoredParam& p : entry.params) {
    SCOPED_TRACE(p.name);
    // Thumbnails are stored under names of their own but have no control. They are kept apart, in
    // table order, and compared below with the item images of "popup".
    if (p.kind == Kind::Thumbnail) {
      thumbnails.push_back(p.name);
      continue;
    }
    stored.insert(p.name);
    // False for popups and colours, which have no range. Their names are still checked through the
    // set of stored names.
    if (p.min <= p.max) {
      ASSERT_EQ(1u, panel.sliders.count(p.name));
      const auto& s = panel.sliders.at(p.name);
      EXPECT_EQ(p.min, s.min);
      EXPECT_EQ(p.max, s.max);
      EXPECT_EQ(p.panelDefault, s.def);
    }
  }
  // Equal sets rule out both a parameter that no control sets and a control whose value has no
  // stored default.
  EXPECT_EQ(stored, bound);
  if (!thumbnails.empty()) {
    ASSERT_EQ(1u, panel.comboImages.count("popup"));
    EXPECT_EQ(thumbnails, panel.comboImages.at("popup"));
  }
  // The protection panel: its tab, its histogram, its four sliders.
  EXPECT_EQ(entry.histogram, panel.tabs.count("LUPTab") == 1);
  // Comparing two truth values also makes the test fail when a filter without protection shows the
  // histogram.
  EXPECT_EQ(entry.histogram, panel.histograms.count("AdvancedHistogram") == 1);

  // Every text key of the panel, and the filter's display name, resolve in the built-in table.
  std::set<std::string> keys;
  // Just the keys are compared here; TextsResolveInTheBuiltInTable looks up their English texts.
  for (const auto& [key, english] : entry.texts) keys.insert(key);
  EXPECT_EQ(keys, panel.texts);
}

// The English texts of the panel's keys in the built-in table (nested keys, "@tavLU." stripped).
std::map<std::string, std::string> BuiltInTexts() {
  // Handed to the callbacks as expat's user data, since lambdas without captures are needed to
  // pass as C function pointers.
  struct State {
    std::vector<std::string> path;
    std::map<std::string, std::string> texts;
    std::string chars;
    bool inEnglish = false;
  } st;
  const std::string_view doc = tav::BuiltInLocalizationText("tavLU");
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &st);
  XML_SetElementHandler(
      parser,
      [](void* d, const XML_Char* name, const XML_Char** attrs) {
        State& s = *static_cast<State*>(d);
        std::map<std::string, std::string> a;
        for (int i = 0; attrs[i]; i += 2) a[attrs[i]] = attrs[i + 1];
        // Keys are nested, and the path holds the names of those open: "slider1" inside "Foliage"
        // becomes "@tavLU.Foliage.slider1".
        if (std::string(name) == "key") s.path.push_back(a["name"]);
        // Text is gathered between the tags of an "en:us" language element; for other languages
        // the flag stays false and their characters are dropped.
        if (std::string(name) == "language" && a["regioncode"] == "en:us") {
          s.inEnglish = true;
          s.chars.clear();
        }
      },
      [](void* d, const XML_Char* name) {
        State& s = *static_cast<State*>(d);
        // Undoes the push made when the key opened, so the next sibling starts from the parent's
        // path.
        if (std::string(name) == "key") s.path.pop_back();
        if (std::string(name) == "language" && s.inEnglish) {
          std::string key = "@tavLU";
          for (const std::string& p : s.path) key += "." + p;
          s.texts[key] = s.chars;
          s.inEnglish = false;
        }
      });
  XML_SetCharacterDataHandler(parser, [](void* d, const XML_Char* c, int len) {
    State& s = *static_cast<State*>(d);
    if (s.inEnglish) s.chars.append(c, size_t(len));
  });
  // The document is passed with its length, as a string_view need not end in a null. An ASSERT
  // could not be used in this function, because it returns a value.
  EXPECT_EQ(XML_STATUS_OK, XML_Parse(parser, doc.data(), int(doc.size()), 1));
  XML_ParserFree(parser);
  return st.texts;
}

// Checks the table's texts word for word. The filter's display name is held to mere presence,
// under its id without the namespace, such as "@tavLU.filtername.Foliage".
TEST_P(EveryPointFilter, TextsResolveInTheBuiltInTable) {
  const FilterEntry& entry = GetParam();
  const std::map<std::string, std::string> texts = BuiltInTexts();
  for (const auto& [key, english] : entry.texts) {
    ASSERT_EQ(1u, texts.count(key)) << key;
    EXPECT_EQ(english, texts.at(key)) << key;
  }
  const std::string id = entry.id;
  EXPECT_EQ(1u, texts.count("@tavLU.filtername." + id.substr(id.find(':') + 2)));
}

// ---- PreFilter -------------------------------------------------------------------------------------------

// The first read of each filter (whose failure goes unreported) and its last read (whose failure
// is PreFilter's result).
struct ReadOrder {
  const char* id;
  const char* first;
  const char* last;
};
// Skylight Filter reads a single value, which counts as its last read, so it has no first one to
// test.
const ReadOrder kReads[] = {
    {"lup3::Foliage", "slider1val", "popup"},
    {"lup3::WhiteNeutralizer", "slider1val", "slider2adv"},
    {"lup3::Solarization", "slider1val", "popup"},
    {"lup3::SkylightFilter", nullptr, "slider1val"},
    {"lup3::RemoveColorCast", "slider1val", "slider2val"},
    {"lup3::Polarization", "slider1val", "slider2adv"},
};

// A random image through the class at the process's level, the result's pixels.
std::vector<uint32_t> Render(Made& m, int bytes, uint32_t seed = 5) {
  // Input() fills an image of the same size from the same default seed, so a result from here can
  // be compared directly with the untouched source.
  TestImage in(33, 7, bytes), out(33, 7, bytes);
  in.FillRandom(seed);
  EXPECT_EQ(0, m.Filter(in.get(), out.get(), {0, 0, 33, 7}));
  return out.Pixels({0, 0, 33, 7});
}

std::vector<uint32_t> Input(int bytes, uint32_t seed = 5) {
  TestImage in(33, 7, bytes);
  in.FillRandom(seed);
  return in.Pixels({0, 0, 33, 7});
}

// Each case works on a freshly made filter, so a value erased in one block cannot affect the next.
TEST(PointFilterPreFilter, OnlyTheLastReadCountsAndSkipKeepsTheCurves) {
  for (const ReadOrder& r : kReads) {
    SCOPED_TRACE(r.id);
    {
      Made m(FactoryOf(r.id));
      // Without the value of the last read PreFilter has to report 16.
      Erase(m.host, r.last);
      EXPECT_EQ(16, m.PreFilter());
    }
    if (r.first) {
      Made m(FactoryOf(r.id));
      // The same gap at the first read must leave the result at 0.
      Erase(m.host, r.first);
      EXPECT_EQ(0, m.PreFilter());
    }
    // A skipped PreFilter reads nothing: the result stays that of the defaults.
    Made m(FactoryOf(r.id));
    ASSERT_EQ(0, m.PreFilter());
    const std::vector<uint32_t> before = Render(m, 1);
    for (const char* n : {"slider1val", "slider2val", "popup"})
      if (Has(m.host, n)) Put(m.host, n, m.host.ints.at(n) / 2 + 7);
    EXPECT_EQ(0, m.PreFilter(1));
    // Still the old picture, although the host's values differ. The normal PreFilter that follows
    // must pick them up; without that last check a filter ignoring its parameters would pass too.
    EXPECT_EQ(before, Render(m, 1));
    ASSERT_EQ(0, m.PreFilter());
    EXPECT_NE(before, Render(m, 1));
  }
}

// ---- levels and tiles -----------------------------------------------------------------------------------

TEST_P(EveryPointFilter, AllLevelsAndTilingsWriteTheSameBytes) {
  const FilterEntry& entry = GetParam();
  Made m(FactoryOf(entry.id));
  ASSERT_EQ(0, m.PreFilter());
  ExpectLevelsAndTilesAgree(m.Members());
  // Once more away from the defaults: every int parameter at three quarters of its range.
  for (const StoredParam& p : entry.params)
    if (p.kind == Kind::Int && p.min <= p.max) Put(m.host, p.name, p.min + (p.max - p.min) * 3 / 4);
  // The number of parameters tells the two filters with a popup apart: Solarization has 15 and
  // gets method 12, one of its inverted black-and-white methods; Foliage has 5 and gets 2, as from
  // 3 on it would leave the image alone.
  if (Has(m.host, "popup")) Put(m.host, "popup", entry.params.size() > 10 ? 12 : 2);
  ASSERT_EQ(0, m.PreFilter());
  ExpectLevelsAndTilesAgree(m.Members(), 99);
}

TEST_P(EveryPointFilter, UnsupportedDepthsAre83) {
  Made m(FactoryOf(GetParam().id));
  ASSERT_EQ(0, m.PreFilter());
  // Apart from these two fields the image is zeroed, so the depth has to be refused before any
  // pixel is touched.
  _tavImage grey{};
  grey.channels = 1;
  grey.bitsPerPixel = 8;
  TestImage rgb(4, 4, 1);
  EXPECT_EQ(83, m.Filter(&grey, &grey, {0, 0, 4, 4}));
  // With a good input and a grey output, this shows that the output's format is checked in its own
  // right.
  EXPECT_EQ(83, m.Filter(rgb.get(), &grey, {0, 0, 4, 4}));
}

TEST_P(EveryPointFilter, PublishesTheHistogramOnlyWithTheProtectionPanel) {
  const FilterEntry& entry = GetParam();
  Made m(FactoryOf(entry.id));
  TestImage img(8, 8, 1);
  img.FillRandom(1);
  // The filter is asked through PostFilter, and the host counts the histograms it receives: one
  // for the two filters with the protection panel, none for the others.
  IPM_CALL_POSTFILTER call{img.get(), img.get(), 1.0};
  EXPECT_EQ(0, m.filter->PostFilter(&call));
  EXPECT_EQ(entry.histogram ? 1 : 0, m.host.histogramsSet);
}

// Registered under its id through the module's list, and driven through its entry block the way
// the host drives it.
TEST_P(EveryPointFilter, RegisteredAndDrivenThroughItsEntryBlock) {
  const FilterEntry& filter = GetParam();
  const ipmFilterNode* node = ipmGetModuleInfo()->filters;
  while (node && std::string(node->classId) != filter.id) node = node->next;
  // The walk ends on null if no node carries the id, so this stops the test before the node is
  // used.
  ASSERT_NE(nullptr, node);
  const std::string id = filter.id;
  EXPECT_EQ("@tavLU.filtername." + id.substr(id.find(':') + 2), node->localisationKey);

  ConformanceHost host;
  // From here on the calls go through the block's function pointers, each of which takes the block
  // itself as its first argument, and not through the C++ object.
  _ipmEntryInstance* entry = ipmCreateFilter(host.get(), filter.id);
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(3, entry->version);
  IPM_CALL_PREFILTER pre{};
  EXPECT_EQ(0, entry->prefilter(entry, &pre));
  TestImage in(20, 3, 2), out(20, 3, 2);
  in.FillRandom(8);
  IPM_CALL_FILTER call{in.get(), out.get(), {0, 0, 20, 3}, 1.0, 4, 0};
  EXPECT_EQ(0, entry->filter(entry, &call));
  // The area starts at 10 and is 20 wide, so it would end at 30 in an output of 20. The call must
  // be turned down with 80.
  IPM_CALL_FILTER bad{in.get(), out.get(), {10, 0, 20, 3}, 1.0, 4, 0};  // past the output's tile
  EXPECT_EQ(80, entry->filter(entry, &bad));
  // Ends the life of the instance, so the block must not be used after it.
  EXPECT_EQ(0, entry->releaseInstance(entry));
}

// The generator runs the suite over the table, and EntryName gives each run a readable ending such
// as "Foliage" in place of an index.
INSTANTIATE_TEST_SUITE_P(PointFilters, EveryPointFilter, testing::ValuesIn(Filters()), EntryName);

// ---- protection twins --------------------------------------------------------------------------------

int Update(Made& m, const char* name, int32_t value) {
  // Tells the filter that a parameter has changed. It does not store the value in the host, so
  // tests that need it there call Put first.
  IPM_CALL_UPDATEPARAMETER call{name, nullptr, &value};
  return m.filter->UpdateParameter(&call);
}

TEST(PointFilterProtection, TwinsStayEqualAndResetRestoresEverything) {
  for (const char* id : {"lup3::WhiteNeutralizer", "lup3::Polarization"}) {
    SCOPED_TRACE(id);
    Made m(FactoryOf(id));
    // Taken before any change, as the reference for what "Reset" has to bring back.
    const std::map<std::string, Value> defaults = Values(m.host);
    struct Step {
      const char* changed;
      const char* twin;
      int value;
    };
    // Each of the four names is the changed one once, so mirroring is tested in both directions.
    // The third step replaces the twins' 40 by 5 and the fourth their 70 by 0, which shows that
    // later changes win.
    for (const Step& s : {Step{"slider1adv", "slider1adv_2", 40}, Step{"slider2adv_2", "slider2adv", 70},
                          Step{"slider1adv_2", "slider1adv", 5}, Step{"slider2adv", "slider2adv_2", 0}}) {
      Put(m.host, s.changed, s.value);
      EXPECT_EQ(0, Update(m, s.changed, s.value));
      // The twin was not put by the test, so its value can only come from UpdateParameter.
      EXPECT_EQ(s.value, m.host.ints.at(s.twin)) << s.changed;
    }
    const size_t writes = m.host.writes.size();
    EXPECT_EQ(0, Update(m, "slider1val", 3));  // any other name: nothing written
    EXPECT_EQ(writes, m.host.writes.size());
    // Moves an ordinary slider off its default as well, so that the comparison after "Reset"
    // covers more than the protection sliders.
    Put(m.host, "slider1val", 3);
    EXPECT_EQ(0, Update(m, "Reset", 0));
    for (const auto& [name, value] : defaults) EXPECT_TRUE(value == ValueOf(m.host, name)) << name;
  }
  // A class without the sliders mirrors nothing.
  Made f(FactoryOf("lup3::Foliage"));
  const size_t writes = f.host.writes.size();
  EXPECT_EQ(0, Update(f, "slider1adv", 40));
  EXPECT_EQ(writes, f.host.writes.size());
}

// "Reset" also puts White Neutralizer's cast member back, which its loops read directly.
TEST(PointFilterProtection, ResetRestoresTheCastTheLoopsRead) {
  Made m(FactoryOf("lup3::WhiteNeutralizer"));
  ASSERT_EQ(0, m.PreFilter());
  const std::vector<uint32_t> defaults = Render(m, 1);
  Put(m.host, "advancedColor1", Rgb8{20, 90, 200});
  ASSERT_EQ(0, m.PreFilter());
  EXPECT_NE(defaults, Render(m, 1));
  EXPECT_EQ(0, Update(m, "Reset", 0));
  ASSERT_EQ(0, m.PreFilter());
  EXPECT_EQ(defaults, Render(m, 1));
}

// ---- out-of-range values ------------------------------------------------------------------------------

std::vector<uint32_t> RenderWith(const char* id, const std::map<std::string, int>& params, int bytes) {
  // Makes a new filter for each call, so results do not depend on earlier ones. Parameters not
  // named keep their defaults, and the image is the one from Render's default seed.
  Made m(FactoryOf(id));
  for (const auto& [n, v] : params) Put(m.host, n, v);
  EXPECT_EQ(0, m.PreFilter());
  return Render(m, bytes);
}

TEST(PointFilterRanges, SolarizationKeepsSaturationAndMethodInRange) {
  for (int bytes : {1, 2}) {
    SCOPED_TRACE(bytes);
    for (int method : {1, 2, 3, 8}) {
      // A scripted saturation beyond the slider acts as its nearest end.
      EXPECT_EQ(RenderWith("lup3::Solarization", {{"popup", method}, {"slider2val", 100}}, bytes),
                RenderWith("lup3::Solarization", {{"popup", method}, {"slider2val", 5000}}, bytes));
      EXPECT_EQ(RenderWith("lup3::Solarization", {{"popup", method}, {"slider2val", 0}}, bytes),
                RenderWith("lup3::Solarization", {{"popup", method}, {"slider2val", -300}}, bytes));
    }
    // A heading or a negative index writes the image through unchanged (16-bit: working precision).
    std::vector<uint32_t> through = Input(bytes);
    if (bytes == 2)
      for (uint32_t& v : through) v = (v >> 5) << 5;
    for (int method : {0, -4}) EXPECT_EQ(through, RenderWith("lup3::Solarization", {{"popup", method}}, bytes));
    // The second heading computes as the first black-and-white method; indices beyond the list
    // follow the same decoding (20: method 12 of the group, inverted with the brightness base).
    EXPECT_EQ(RenderWith("lup3::Solarization", {{"popup", 8}}, bytes),
              RenderWith("lup3::Solarization", {{"popup", 7}}, bytes));
    EXPECT_EQ(RenderWith("lup3::Solarization", {{"popup", 11}}, bytes),
              RenderWith("lup3::Solarization", {{"popup", 20}}, bytes));
  }
}

TEST(PointFilterRanges, WhiteNeutralizerNeverDividesByZero) {
  // Neutralize -50 would make the divisor 0; it acts as the slider's end.
  EXPECT_EQ(RenderWith("lup3::WhiteNeutralizer", {{"slider1val", 0}}, 1),
            RenderWith("lup3::WhiteNeutralizer", {{"slider1val", -50}}, 1));
  // The same at the upper end, where 900 has to act as 100.
  EXPECT_EQ(RenderWith("lup3::WhiteNeutralizer", {{"slider1val", 100}}, 1),
            RenderWith("lup3::WhiteNeutralizer", {{"slider1val", 900}}, 1));
}

TEST(PointFilterRanges, FoliageOtherMethodsLeaveTheImage) {
  // At one byte per channel the pixels are expected back exactly, with no rounding as in the
  // 16-bit Solarization case.
  std::vector<uint32_t> through = Input(1);
  for (int method : {3, -1, 1000}) EXPECT_EQ(through, RenderWith("lup3::Foliage", {{"popup", method}}, 1));
}

// ---- Solarization's method groups ------------------------------------------------------------------------

TEST(SolarizationMethods, GroupsInversionAndSaturation) {
  // Methods 8 to 13 are the black-and-white group. The pixels come as three values each, so equal
  // triples mean a grey picture.
  for (int bw = 8; bw <= 13; ++bw) {
    const std::vector<uint32_t> px = RenderWith("lup3::Solarization", {{"popup", bw}}, 2);
    for (size_t i = 0; i < px.size(); i += 3) {
      ASSERT_EQ(px[i], px[i + 1]) << "method " << bw;
      ASSERT_EQ(px[i], px[i + 2]) << "method " << bw;
    }
  }
  // The inverted methods give 2048 - o of their partners: at 16 bits, o << 5 against
  // min(2047, 2048 - o) << 5.
  for (int plain : {1, 2, 3, 8, 9, 10}) {
    // The inverted partner lies three places on within its group: 1 pairs with 4, and 8 with 11.
    const int inverted = plain + 3;
    const std::vector<uint32_t> a = RenderWith("lup3::Solarization", {{"popup", plain}, {"slider2val", 70}}, 2);
    const std::vector<uint32_t> b = RenderWith("lup3::Solarization", {{"popup", inverted}, {"slider2val", 70}}, 2);
    for (size_t i = 0; i < a.size(); ++i) {
      // Back to the working scale: a stored 1600 is o = 50, and its partner must be 1998 << 5 =
      // 63936. For o = 0 the difference of 2048 is capped at 2047, which gives 65504.
      const uint32_t o = a[i] >> 5;
      ASSERT_EQ(std::min<uint32_t>(2047, 2048 - o) << 5, b[i]) << "methods " << plain << ", " << inverted;
    }
  }
  // Saturation 0 makes every colour method grey; at saturation 80 the black-and-white group uses
  // the colour group's curve, so method 8 there equals colour method 1 at saturation 0.
  for (int colour : {1, 2, 3, 4, 5, 6}) {
    const std::vector<uint32_t> px = RenderWith("lup3::Solarization", {{"popup", colour}, {"slider2val", 0}}, 1);
    for (size_t i = 0; i < px.size(); i += 3) ASSERT_TRUE(px[i] == px[i + 1] && px[i] == px[i + 2]) << colour;
  }
  EXPECT_EQ(RenderWith("lup3::Solarization", {{"popup", 1}, {"slider2val", 0}}, 1),
            RenderWith("lup3::Solarization", {{"popup", 8}, {"slider2val", 80}}, 1));
}

}  // namespace
