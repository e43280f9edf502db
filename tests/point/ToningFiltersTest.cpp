// The filters as the host drives them: registration and defaults, panels, PreFilter and Filter
// through the entry block on real images, the protection twins, and values from scripts.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BuiltInLocalization.h"
#include "ConformanceHost.h"
#include "IndianSummerPanel.h"
#include "InkPixels.h"
#include "PanelXml.h"
#include "PaperTonerPixels.h"
#include "PhotoStylizerPixels.h"
#include "PointFilter.h"
#include "PointTestImages.h"
#include "ProContrastPixels.h"
#include "SaturationStylizerPixels.h"
#include "ipmModule.h"

namespace {

using conformance::ConformanceHost;
using point2test::XmlNode;
using pointtest::TestImage;
using Rgb = std::array<uint32_t, 3>;

// One filter made by the module over a fake host.
class Instance {
 public:
  // The initialiser reads host, so host has to be built by the time entry is created. An id the
  // module does not know can leave entry null, which is why tests check it before the first call
  // through it.
  explicit Instance(const char* id) : entry(ipmCreateFilter(host.get(), id)) {}
  ~Instance() {
    // The filter is released through its own function table. This body runs before the members are
    // destroyed, so the host record is still alive while the filter lets go of it.
    if (entry) entry->releaseInstance(entry);
  }
  // A copy would hold the same entry pointer and release it a second time in its own destructor.
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Hands back the filter's own status: the tests below expect 0 for success and 16 when a
  // parameter is missing from the store. A non-zero skip asks the filter to keep the state of its
  // previous PreFilter.
  int Prefilter(_tavImage* image, int32_t skip = 0) {
    IPM_CALL_PREFILTER call{image, 1.0, 1, skip, 1, 0, 0};
    return entry->prefilter(entry, &call);
  }
  // Works from the state the last PreFilter left, so a test that changes host.ints has to call
  // Prefilter again before the change can show here.
  int Filter(_tavImage* in, _tavImage* out, const tavRect& rect) {
    IPM_CALL_FILTER call{in, out, rect, 1.0, 4, 0};
    return entry->filter(entry, &call);
  }
  void Update(const char* name, int32_t value) {
    host.ints[name] = value;  // the dialog writes the store, then tells the filter
    // Both pointers refer to the local value, so they are valid only for the length of this call.
    IPM_CALL_UPDATEPARAMETER call{name, &value, &value};
    entry->updateParameter(entry, &call);
  }
  const char* Panel() {
    IPM_CALL_GETUIDESCRIPTION call{nullptr};
    entry->getUIDescription(entry, &call);
    return call.text;
  }
  // PreFilter over the picture, then Filter of its whole area; the output pixels.
  std::vector<uint32_t> Run(TestImage& in) {
    // One rectangle serves as the size of the output, the area to filter and the area to read
    // back, so the result holds width * height * 3 samples.
    const tavRect all{0, 0, in.get()->width, in.get()->height};
    TestImage out(all.w, all.h, in.bytes());
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. After
    // a failed status the pixels are still returned, and the caller's comparison is likely to fail
    // as well.
    EXPECT_EQ(0, Prefilter(in.get()));
    EXPECT_EQ(0, Filter(in.get(), out.get(), all));
    return out.Pixels(all);
  }
  // The single pixel is also the whole picture that PreFilter sees. Samples are given and returned
  // in the range of the chosen depth: 0 to 255 for one byte, 0 to 65535 for two.
  Rgb RunPixel(Rgb v, int32_t bytes) {
    TestImage in(1, 1, bytes);
    in.SetPixel(0, 0, v[0], v[1], v[2]);
    const std::vector<uint32_t> p = Run(in);
    return {p[0], p[1], p[2]};
  }

  // Must stay declared before entry: members are built in declaration order, and the initialiser
  // of entry calls host.get().
  ConformanceHost host;
  _ipmEntryInstance* entry;
};

// ---------------------------------------------------------------------------------------------
// Registration, defaults, thumbnails

struct Thumbs {
  const char* base;  // image names: base + item number
  int32_t count;
  // Item i has the id firstId + i, so eight items from 4200 end at 4207.
  int32_t firstId;
  bool twoDigits;
};

// What one filter class is expected to do at creation, in its panel and on reset. Several tests
// loop over these records, so a changed default or thumbnail is edited in one place.
struct ClassCase {
  const char* id;
  // Drives three checks: the "RedIntegral" string in the store, one histogram element in the
  // panel, and one histogram published after filtering.
  bool histogram;
  // Compared as a whole with the host's log of writes, so a changed order, a repeated write or an
  // extra one fails even when the final values are right. The same list is expected again after
  // "Reset".
  std::vector<std::pair<std::string, int>> defaults;  // in the order of writing
  // Follows the order of the lists in the panel, because the panel test compares the image names
  // as one sequence.
  std::vector<Thumbs> thumbs;
};

// Built on the first call and kept until the program ends, so references and pointers to its
// elements stay valid between calls.
const std::vector<ClassCase>& Classes() {
  static const std::vector<ClassCase> cases = {
      {"lup3::SaturationStylizer",
       false,
       {{"LUPTab", 0},
        {"slider1valRB", 50},
        {"slider2valRB", 100},
        {"slider1valSB", 50},
        {"slider2valSB", 50},
        {"slider3valSB", 20},
        {"popup", 0}},
       {{"popupa", 6, 2700, false}}},
      {"lup3::ProContrast",
       true,
       {{"slider1val", 50},
        {"slider2val", 50},
        {"slider1adv", 25},
        {"slider2adv", 25},
        {"slider1adv_2", 25},
        {"slider2adv_2", 25}},
       {}},
      {"lup3::PhotoStylizer",
       true,
       {{"LUPTab", 0},
        {"slider1valV", 90},
        {"popupV", 0},
        {"slider1valCI", 50},
        {"popupCI", 0},
        {"slider1valCS", 50},
        {"popupCS", 0},
        {"slider1valC", 80},
        {"slider2valC", 80},
        {"slider1valR", 80},
        {"popupR", 0},
        {"slider1adv", 0},
        {"slider2adv", 0},
        {"slider1adv_2", 0},
        {"slider2adv_2", 0}},
       {{"popupaV", 7, 2500, false},
        {"popupaCI", 3, 2200, false},
        {"popupaCS", 3, 2300, false},
        {"popupaR", 4, 2400, false}}},
      {"lup3::PaperToner",
       true,
       {{"slider1val", 50},
        {"popup", 0},
        {"slider1adv", 0},
        {"slider2adv", 0},
        {"slider1adv_2", 0},
        {"slider2adv_2", 0}},
       {{"popupa", 8, 4200, false}}},
      {"lup3::Ink",
       true,
       {{"slider1val", 80},
        {"popup", 0},
        {"slider1adv", 0},
        {"slider2adv", 0},
        {"slider1adv_2", 0},
        {"slider2adv_2", 0}},
       {{"popupa", 11, 3400, true}}},
  };
  return cases;
}

// Takes a zero-based index and returns a name that counts from 1. With twoDigits, index 0 of
// "popupa" gives "popupa01" and index 10 gives "popupa11"; without it, index 0 gives "popupa1".
std::string ThumbName(const Thumbs& t, int32_t i) {
  std::string n = std::to_string(i + 1);
  if (t.twoDigits && n.size() < 2) n = "0" + n;
  return t.base + n;
}

// Reads a little-endian number of up to four bytes, from the last byte down so that each step
// shifts the earlier ones up. The bytes 58, 0, 0, 0 give 58 on any machine, whatever the alignment
// of p.
uint32_t Le(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

TEST(ToningFilters, RegisteredWithDefaultsAndThumbnails) {
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.id);
    Instance f(c.id);
    // ASSERT, since the lines below go through the filter's host data and have no meaning without
    // a filter. It ends the whole test, not just this class.
    ASSERT_NE(f.entry, nullptr);
    EXPECT_EQ(f.host.intWrites, c.defaults);
    EXPECT_EQ(f.host.strings.count("RedIntegral"), c.histogram ? 1u : 0u);
    for (const Thumbs& t : c.thumbs) {
      for (int32_t i = 0; i < t.count; ++i) {
        const std::string name = ThumbName(t, i);
        // Checked before the lookup below, because operator[] would quietly add a null entry for
        // an unknown name.
        ASSERT_EQ(f.host.bitmaps.count(name), 1u) << name;
        const _tavBitmapHandle* h = f.host.bitmaps[name];
        ASSERT_NE(h, nullptr) << name;
        EXPECT_EQ(h->id, t.firstId + i);
        // A whole 58 x 14 24-bit BMP file.
        ASSERT_GE(h->byteCount, 54);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(h->bmpData), 2), "BM");
        // In a BMP file the width is at byte 18, the height at 22 and the bits per pixel at 28.
        // The size check above covers the 54 bytes of the two headers, so these reads stay inside
        // the data.
        EXPECT_EQ(Le(h->bmpData + 18, 4), 58u);
        EXPECT_EQ(Le(h->bmpData + 22, 4), 14u);
        EXPECT_EQ(Le(h->bmpData + 28, 2), 24u);
      }
    }
  }
}

// The classes with the protection panel publish the histogram of each result it shows.
TEST(ToningFilters, HistogramPublishedAfterFiltering) {
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.id);
    Instance f(c.id);
    TestImage in(6, 4, 1);
    in.FillRandom(2);
    // PreFilter and Filter run first, so PostFilter is called in the host's usual order.
    f.Run(in);
    IPM_CALL_POSTFILTER call{in.get(), in.get(), 1.0};
    EXPECT_EQ(0, f.entry->postfilter(f.entry, &call));
    // The count covers the whole life of the instance, so 1 also rules out a second publication
    // from PreFilter or Filter.
    EXPECT_EQ(f.host.histogramsSet, c.histogram ? 1 : 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Panels

struct PanelSummary {
  // Keyed by the parameter name on the slider's text item. Two sliders with one name would share
  // an entry, the later one winning.
  std::map<std::string, int> sliderDefaults;
  std::vector<std::string> images;  // image items, in order
  // Pointers into the parsed tree, so the root has to outlive the summary.
  std::vector<const XmlNode*> tabs;
  int histograms = 0;
};

// Gathers everything in one walk, in the order the walk visits the nodes. A slider without a text
// item or a default is left out, so it shows up later as a name the comparison cannot find.
PanelSummary Summarise(const XmlNode& root) {
  PanelSummary s;
  root.Walk([&](const XmlNode& n) {
    if (n.name == "slider") {
      const XmlNode* item = n.Child("textitem");
      const XmlNode* def = n.Child("default");
      if (item && def) s.sliderDefaults[item->Attr("name")] = std::stoi(def->text);
    } else if (n.name == "imageitem") {
      s.images.push_back(n.Attr("image"));
    } else if (n.name == "tab") {
      s.tabs.push_back(&n);
    } else if (n.name == "histogram") {
      ++s.histograms;
    }
  });
  return s;
}

TEST(ToningFilters, PanelsBindTheParametersWithTheirDefaults) {
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.id);
    Instance f(c.id);
    const auto root = point2test::ParseXml(f.Panel());
    ASSERT_NE(root, nullptr) << "not well-formed";
    EXPECT_EQ(root->name, "ipm");
    ASSERT_NE(root->Child("uidescription"), nullptr);
    EXPECT_EQ(root->Child("uidescription")->Attr("helpurl"), "tavlu/index.htm");
    const PanelSummary s = Summarise(*root);
    // Every slider's default is the one the class writes, and every int the class writes that is
    // no page or list choice has its slider.
    std::map<std::string, int> defaults(c.defaults.begin(), c.defaults.end());
    std::set<std::string> expectedSliders, sliders;
    // The test rfind(x, 0) == 0 means "starts with x". For lup3::Ink this drops "popup" and keeps
    // slider1val and the four protection sliders, twins included.
    for (const auto& [name, def] : c.defaults)
      if (name != "LUPTab" && name.rfind("popup", 0) != 0) expectedSliders.insert(name);
    for (const auto& [name, def] : s.sliderDefaults) sliders.insert(name);
    // Comparing the sets catches both directions: a slider bound to a parameter the class does not
    // write, and a written parameter without a slider.
    EXPECT_EQ(sliders, expectedSliders);
    for (const auto& [name, def] : s.sliderDefaults) {
      // Has to come before defaults[name] below, which would insert a 0 for an unknown name and
      // compare against that.
      ASSERT_EQ(defaults.count(name), 1u) << name;
      EXPECT_EQ(def, defaults[name]) << name;
    }
    // Every list image is a thumbnail the class stores.
    std::vector<std::string> thumbs;
    for (const Thumbs& t : c.thumbs)
      for (int32_t i = 0; i < t.count; ++i) thumbs.push_back(ThumbName(t, i));
    // Compared as a sequence, so an image that is repeated, out of place or left over fails too.
    EXPECT_EQ(s.images, thumbs);
    EXPECT_EQ(s.histograms, c.histogram ? 1 : 0);
  }
}

// Both style panels hold a style tab ("LUPTab" as an int, switched by a list) and, with
// protection sliders, a twirler tab of the same name that keeps only "LUPTab.open".
TEST(ToningFilters, StyleTabAndProtectionTabShareTheirName) {
  const struct {
    const char* id;
    std::vector<std::string> pages;
    bool protection;
  } cases[] = {
      {"lup3::PhotoStylizer",
       {"@tavLU.PhotoStyler.popup1", "@tavLU.PhotoStyler.popup2", "@tavLU.PhotoStyler.popup3",
        "@tavLU.PhotoStyler.popup4", "@tavLU.PhotoStyler.popup5"},
       true},
      {"lup3::SaturationStylizer", {"@tavLU.SaturationStylizer.Option1", "@tavLU.SaturationStylizer.Option2"}, false}};
  // The style tab comes first in the walk and the protection tab second; the indexes 0 and 1 below
  // rely on that order.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Instance f(c.id);
    const auto root = point2test::ParseXml(f.Panel());
    ASSERT_NE(root, nullptr);
    const PanelSummary s = Summarise(*root);
    ASSERT_EQ(s.tabs.size(), c.protection ? 2u : 1u);
    const XmlNode& style = *s.tabs[0];
    EXPECT_EQ(style.Attr("name"), "LUPTab");
    // Guards the kids[0] below, which would read past an empty list.
    ASSERT_FALSE(style.kids.empty());
    ASSERT_EQ(style.kids[0]->name, "control");
    const XmlNode* list = style.kids[0]->Child("combobox");
    ASSERT_NE(list, nullptr);
    std::vector<std::string> labels;
    for (const auto& k : list->kids) labels.push_back(k->Attr("text"));
    EXPECT_EQ(labels, c.pages);
    // The extra child is the control row that holds the list. With five labels the tab needs six
    // children; a label without a page would let the user pick a style that shows nothing.
    EXPECT_EQ(style.kids.size(), c.pages.size() + 1);  // one page per label
    if (c.protection) {
      const XmlNode& protect = *s.tabs[1];
      EXPECT_EQ(protect.Attr("name"), "LUPTab");
      ASSERT_EQ(protect.kids.size(), 3u);
      EXPECT_EQ(protect.kids[0]->name, "twirlercontrol");
      EXPECT_EQ(protect.kids[0]->Attr("name"), "LUPTabControl");
    }
  }
  // The panel's style index is the one the filter reads: page 4 is Copper.
  Instance f("lup3::PhotoStylizer");
  // The index counts from 0, so 3 selects the fourth label. Writing the store is enough here,
  // because RunPixel calls PreFilter before Filter.
  f.host.ints["LUPTab"] = 3;
  EXPECT_EQ(f.RunPixel({128, 128, 128}, 1), (Rgb{163, 99, 37}));
}

TEST(ToningFilters, DezoroRivariPanel) {
  // This panel's text comes from a free function, so there is no instance and no list of written
  // defaults to compare with; the expected values are spelled out instead.
  const auto root = point2test::ParseXml(IndianSummerPanelXml());
  ASSERT_NE(root, nullptr);
  const XmlNode* ui = root->Child("uidescription");
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->Attr("name"), "Dezoro Rivari");
  const PanelSummary s = Summarise(*root);
  EXPECT_EQ(s.images, (std::vector<std::string>{"popupa1", "popupa2", "popupa3", "popupa4"}));
  EXPECT_EQ(s.sliderDefaults, (std::map<std::string, int>{{"slider1val", 50}}));
  EXPECT_EQ(s.histograms, 0);
  EXPECT_TRUE(s.tabs.empty());  // no protection panel
  const XmlNode* slider = nullptr;
  std::vector<std::string> items;
  root->Walk([&](const XmlNode& n) {
    // Keeps the last slider visited. The summary above has shown a single slider name, so this is
    // the one bound to slider1val.
    if (n.name == "slider") slider = &n;
    if (n.name == "imageitem") items.push_back(n.Attr("name") + "=" + n.Attr("text"));
  });
  // All four items carry the same parameter name, since they are choices of one list; only their
  // texts differ.
  EXPECT_EQ(items, (std::vector<std::string>{"popup=1", "popup=2", "popup=3", "popup=4"}));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->Attr("unit"), "%");
  EXPECT_EQ(slider->Child("textitem")->Attr("text"), "@tavLU.IndianSummer.slider1");
  EXPECT_EQ(slider->Child("minvalue")->text + ".." + slider->Child("maxvalue")->text, "0..100");
  EXPECT_EQ(slider->Child("minproposed")->text + ".." + slider->Child("maxproposed")->text, "30..70");
  // Three rows: the list, the slider, the spacer.
  ASSERT_EQ(ui->kids.size(), 3u);
  EXPECT_EQ(ui->kids[2]->kids[0]->kids[0]->name, "label");
}

// Every text key of the panels has an English text in the built-in table.
TEST(ToningFilters, PanelTextsAreInTheBuiltInTable) {
  // The copy gives the parser a zero-terminated text that lives as long as the test needs it.
  const std::string loc(tav::BuiltInLocalizationText("tavLU"));
  const auto table = point2test::ParseXml(loc.c_str());
  ASSERT_NE(table, nullptr);
  std::set<std::string> keys;
  // A std::function because the lambda calls itself for nested keys, which an auto variable cannot
  // do in its own initialiser. The path grows on the way down, so a key slider1 inside
  // IndianSummer becomes "@tavLU.IndianSummer.slider1".
  std::function<void(const XmlNode&, const std::string&)> collect = [&](const XmlNode& n, const std::string& path) {
    for (const auto& k : n.kids) {
      if (k->name != "key") continue;
      const std::string p = path + "." + k->Attr("name");
      // Only a key with a language child counts as a text. A key that merely groups others is not
      // added, but the walk still goes down into it.
      if (k->Child("language") != nullptr) keys.insert(p);
      collect(*k, p);
    }
  };
  collect(*table, "@tavLU");
  std::vector<const char*> panels{IndianSummerPanelXml()};
  // Keeps the instances alive until their panels have been parsed, because panels stores bare
  // pointers to the text each filter handed out.
  std::vector<std::unique_ptr<Instance>> filters;
  for (const ClassCase& c : Classes()) {
    filters.push_back(std::make_unique<Instance>(c.id));
    panels.push_back(filters.back()->Panel());
    // Adding 6 skips the "lup3::" in front of the class name, so "lup3::Ink" looks up
    // "@tavLU.filtername.Ink".
    EXPECT_EQ(keys.count(std::string("@tavLU.filtername.") + (c.id + 6)), 1u) << c.id;
  }
  int checked = 0;
  for (const char* panel : panels) {
    const auto root = point2test::ParseXml(panel);
    ASSERT_NE(root, nullptr);
    root->Walk([&](const XmlNode& n) {
      for (const auto& [attr, value] : n.attrs) {
        if (value.rfind("@tavLU.", 0) != 0) continue;
        ++checked;
        EXPECT_EQ(keys.count(value), 1u) << value;
      }
    });
  }
  // Without this lower bound the test would pass when no attribute matched the prefix at all, for
  // example after a change of the prefix.
  EXPECT_GT(checked, 30);
}

// ---------------------------------------------------------------------------------------------
// Running the filters

struct RunCase {
  const char* id;
  // Names not listed keep the value the filter wrote when it was created.
  std::map<std::string, int> params;  // over the defaults
  int32_t bytes;
  Rgb in, out;
};

// Fixed results that pin the arithmetic at both depths. The first case adds 12 to each channel,
// 200, 100, 50 becoming 212, 112, 62, so the differences between the channels survive. In the last
// one 1023 << 5 is 32736 on each channel.
TEST(ToningFilters, KnownPixelsThroughTheEntryBlock) {
  const RunCase cases[] = {
      {"lup3::SaturationStylizer", {}, 1, {200, 100, 50}, {212, 112, 62}},
      {"lup3::SaturationStylizer", {}, 2, {32768, 32768, 32768}, {32000, 32000, 32000}},
      {"lup3::SaturationStylizer", {{"LUPTab", 1}}, 1, {255, 0, 0}, {255, 127, 127}},
      {"lup3::SaturationStylizer", {{"LUPTab", 1}, {"slider1valSB", 0}}, 1, {0, 0, 0}, {36, 46, 150}},
      {"lup3::SaturationStylizer", {{"popup", 3}}, 1, {128, 128, 128}, {125, 122, 125}},
      {"lup3::PhotoStylizer", {}, 1, {200, 100, 50}, {255, 102, 38}},
      {"lup3::PhotoStylizer", {}, 2, {65535, 65535, 65535}, {63168, 63360, 64480}},
      {"lup3::PhotoStylizer", {{"LUPTab", 1}}, 1, {128, 128, 128}, {185, 212, 224}},
      {"lup3::PhotoStylizer", {{"LUPTab", 1}, {"popupCI", 3}}, 1, {128, 128, 128}, {217, 222, 225}},
      {"lup3::PhotoStylizer", {{"LUPTab", 2}}, 1, {0, 0, 0}, {0, 1, 15}},
      {"lup3::PhotoStylizer", {{"LUPTab", 2}, {"popupCS", 4}}, 1, {128, 128, 128}, {118, 127, 181}},
      {"lup3::PhotoStylizer", {{"LUPTab", 3}, {"slider1valC", 0}}, 1, {128, 128, 128}, {128, 128, 90}},
      {"lup3::PhotoStylizer", {{"LUPTab", 4}}, 1, {200, 100, 50}, {156, 80, 55}},
      {"lup3::PaperToner", {{"popup", 12}}, 1, {200, 100, 50}, {116, 116, 116}},
      {"lup3::PaperToner", {{"slider1val", 0}, {"popup", 5}}, 2, {65535, 0, 32768}, {1023 << 5, 1023 << 5, 1023 << 5}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.bytes * 8 << "-bit " << c.in[0] << "," << c.in[1] << ","
                                    << c.in[2]);
    Instance f(c.id);
    // Set after creation, which would otherwise overwrite them with the defaults, and before
    // RunPixel, whose PreFilter reads them.
    for (const auto& [name, value] : c.params) f.host.ints[name] = value;
    EXPECT_EQ(f.RunPixel(c.in, c.bytes), c.out);
  }
}

TEST(ToningFilters, DuzIvuzavorTakesItsLevelsFromThePrefilterPicture) {
  // A picture of one grey (8 and 16 bits): the levels meet around it and it comes out mid-grey.
  for (int32_t bytes : {1, 2}) {
    Instance f("lup3::ProContrast");
    // The protections start at 25 for this class, and are put to 0 so that the levels alone decide
    // the result.
    f.host.ints["slider1adv"] = f.host.ints["slider2adv"] = 0;
    TestImage in(12, 9, bytes);
    // 23130 is 90 * 257, the same grey on the 16-bit scale, so both depths should land on their
    // own middle value.
    in.Fill(bytes == 1 ? 90 : 23130, bytes == 1 ? 90 : 23130, bytes == 1 ? 90 : 23130);
    const uint32_t mid = bytes == 1 ? 128 : 32768;
    EXPECT_EQ(f.Run(in), std::vector<uint32_t>(12 * 9 * 3, mid));
  }
  // Both corrections and protections at 0: every pixel unchanged.
  Instance f("lup3::ProContrast");
  for (const char* n : {"slider1val", "slider2val", "slider1adv", "slider2adv"}) f.host.ints[n] = 0;
  TestImage in(31, 7, 1);
  in.FillRandom(3);
  // An exact comparison on random pixels: with all four settings at 0 no rounding may creep in.
  EXPECT_EQ(f.Run(in), in.Pixels(tavRect{0, 0, 31, 7}));
}

TEST(ToningFilters, PrefilterProtocol) {
  // Skip flag: nothing is read, the previous curves stay.
  Instance f("lup3::PaperToner");
  f.host.ints["popup"] = 99;  // the grey level
  TestImage in(1, 1, 1);
  in.SetPixel(0, 0, 200, 100, 50);
  ASSERT_EQ(f.Run(in), (std::vector<uint32_t>{116, 116, 116}));
  // Changed in the store before the skipped call, so a result that still shows 116 proves the new
  // tone was not picked up.
  f.host.ints["popup"] = 3;
  TestImage out(1, 1, 1);
  EXPECT_EQ(0, f.Prefilter(in.get(), 1));
  EXPECT_EQ(0, f.Filter(in.get(), out.get(), tavRect{0, 0, 1, 1}));
  EXPECT_EQ(out.Pixels(tavRect{0, 0, 1, 1}), (std::vector<uint32_t>{116, 116, 116}));
  // A missing last parameter: its status comes back and the curves stay as they were, though the
  // protection read before it would have changed them.
  TestImage picture(31, 7, 1);
  picture.FillRandom(4);
  const tavRect all{0, 0, 31, 7};
  for (const char* id : {"lup3::PaperToner", "lup3::Ink", "lup3::ProContrast", "lup3::PhotoStylizer"}) {
    SCOPED_TRACE(id);
    Instance g(id);
    // Gives g a complete set of curves from the defaults; the failed PreFilter below must leave
    // exactly these in place.
    const std::vector<uint32_t> before = g.Run(picture);
    Instance moved(id);
    moved.host.ints["slider1adv"] = 100;
    // A control on a second instance: it shows that slider1adv at 100 does alter this picture, so
    // an unchanged result from g means the new value was held back.
    ASSERT_NE(moved.Run(picture), before) << "the protection changes nothing: the check below proves nothing";
    g.host.ints["slider1adv"] = 100;
    // Removed after slider1adv was changed, so PreFilter meets a new value first and the gap
    // afterwards. A filter that rebuilt its curves while still reading would be caught here.
    g.host.ints.erase("slider2adv");
    EXPECT_EQ(16, g.Prefilter(picture.get()));
    TestImage again(31, 7, 1);
    // Filter still succeeds after the failed PreFilter, since it uses the curves of the last
    // complete one.
    EXPECT_EQ(0, g.Filter(picture.get(), again.get(), all));
    EXPECT_EQ(again.Pixels(all), before);
  }
  Instance s("lup3::SaturationStylizer");
  s.host.ints.erase("popup");
  // This class has no protection sliders, so only the returned status is checked.
  EXPECT_EQ(16, s.Prefilter(in.get()));
}

// A style, tab or tone index that names no page writes the input through unchanged: no stale
// output reaches the picture.
TEST(ToningFilters, UnknownPagesWriteTheInputThrough) {
  const struct {
    const char* id;
    const char* name;
    int32_t value;
  } cases[] = {{"lup3::PhotoStylizer", "LUPTab", 5},
               {"lup3::PhotoStylizer", "LUPTab", -1},
               {"lup3::SaturationStylizer", "LUPTab", 2},
               {"lup3::SaturationStylizer", "LUPTab", -7}};
  // The bad values lie on both sides of the valid range: the first index past the last page (5 of
  // five pages, 2 of two) and a negative one.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.name << " " << c.value);
    Instance f(c.id);
    f.host.ints[c.name] = c.value;
    // The output image starts with contents of its own, so equality with the input shows that the
    // filter wrote the pixels and did not just return.
    TestImage in(40, 3, 1);
    in.FillRandom(11);
    EXPECT_EQ(f.Run(in), in.Pixels(tavRect{0, 0, 40, 3}));
    // The same instance goes on to a second picture of another size and depth, so nothing kept
    // from the 8-bit run may matter.
    TestImage in16(9, 2, 2);
    in16.FillRandom(12);
    // 16-bit samples are copied exactly, low bits included.
    EXPECT_EQ(f.Run(in16), in16.Pixels(tavRect{0, 0, 9, 2}));
  }
}

// Values from a script or a stored handle that would read outside a table are brought into range.
TEST(ToningFilters, ScriptedValuesKeptInRange) {
  const struct {
    const char* id;
    // The settings as a script might give them, and the in-range settings they have to behave
    // like.
    std::map<std::string, int> wild, tame;
  } cases[] = {
      {"lup3::Ink", {{"popup", 99}}, {{"popup", 10}}},
      {"lup3::Ink", {{"popup", -3}}, {{"popup", 0}}},
      {"lup3::Ink", {{"slider1val", 5000}, {"popup", 8}}, {{"slider1val", 100}, {"popup", 8}}},
      {"lup3::Ink", {{"slider1val", -900}}, {{"slider1val", 0}}},
      {"lup3::ProContrast", {{"slider1val", 4000}}, {{"slider1val", 100}}},
      {"lup3::ProContrast", {{"slider1val", -4000}, {"slider2val", 900}}, {{"slider1val", 0}, {"slider2val", 100}}},
      {"lup3::ProContrast", {{"slider1adv", 250}, {"slider2adv", -3}}, {{"slider1adv", 100}, {"slider2adv", 0}}},
      {"lup3::PhotoStylizer",
       {{"LUPTab", 3}, {"slider1valC", 100000}, {"slider2valC", -5000}},
       {{"LUPTab", 3}, {"slider1valC", 100}, {"slider2valC", 0}}},
      {"lup3::PhotoStylizer",
       {{"LUPTab", 3}, {"slider1valC", -300}, {"slider2valC", 700}},
       {{"LUPTab", 3}, {"slider1valC", 0}, {"slider2valC", 100}}},
  };
  // Here values are clamped to the nearest end, unlike a page index, which passes the input
  // through. For lup3::Ink a popup of 99 must act as 10, the last of its eleven items, and a
  // slider1val of 5000 as 100.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Instance wild(c.id), tame(c.id);
    for (const auto& [n, v] : c.wild) wild.host.ints[n] = v;
    for (const auto& [n, v] : c.tame) tame.host.ints[n] = v;
    TestImage a(64, 4, 1), b(64, 4, 1);
    // The same seed gives both pictures the same pixels, so any difference in the results comes
    // from the settings.
    a.FillRandom(5);
    b.FillRandom(5);
    EXPECT_EQ(wild.Run(a), tame.Run(b));
  }
}

// A Russet or Cool Silver variant that names no preset, in the first build of its style, uses
// the spread of variant "1" that the filter starts with: no value is read before it is set.
TEST(ToningFilters, FirstBuildOfAnUnknownVariantHasADefinedSpread) {
  using namespace tav::photostyle;
  const struct {
    int32_t style;
    const char* variantName;
    // The strength is the style's default slider value, 80 for slider1valR and 50 for
    // slider1valCS, since the test leaves those sliders alone.
    int32_t strength, spread;
  } cases[] = {{kRusset, "popupR", 80, 25}, {kCoolSilver, "popupCS", 50, 40}};
  for (const auto& c : cases) {
    Instance f("lup3::PhotoStylizer");
    f.host.ints["LUPTab"] = c.style;
    // Index 9 lies beyond the items of both lists, and a fresh instance has built no earlier look
    // whose spread could be left over.
    f.host.ints[c.variantName] = 9;
    // The same look built by hand: amounts 0 and the starting spread.
    ToneCurve curves[kStyleCurves];
    ToneCurve* cp[kStyleCurves];
    const int32_t* z[kStyleCurves];
    for (int i = 0; i < kStyleCurves; ++i) {
      cp[i] = &curves[i];
      // Taken before the curves are built. The builders fill the same objects through cp, so z
      // sees the finished values; the curves must not be moved or copied in between.
      z[i] = curves[i].zero;
    }
    // A copy, because the builder takes a pointer it may write through. For an unknown variant the
    // starting value has to come out unchanged.
    int32_t spread = c.spread;
    if (c.style == kRusset) {
      BuildRusset(cp, 9, 0, 0, &spread);
    } else {
      BuildCoolSilver(cp, 9, 0, 0, &spread);
    }
    const Toning look(z, c.strength, spread, false);
    for (Rgb in : {Rgb{200, 100, 50}, Rgb{30, 160, 220}}) {
      // The look works on 8-bit samples times 8, so 200 goes in as 1600. It changes r, g and b in
      // place, and Out8 brings them back to 0 to 255.
      int32_t r = int32_t(in[0]) << 3, g = int32_t(in[1]) << 3, b = int32_t(in[2]) << 3;
      look(r, g, b);
      EXPECT_EQ(f.RunPixel(in, 1), (Rgb{uint32_t(tav::point::Out8(r)), uint32_t(tav::point::Out8(g)),
                                        uint32_t(tav::point::Out8(b))}))
          << c.variantName;
    }
  }
}

TEST(ToningFilters, ProtectionTwinsAndReset) {
  for (const char* id : {"lup3::ProContrast", "lup3::PhotoStylizer", "lup3::PaperToner", "lup3::Ink"}) {
    SCOPED_TRACE(id);
    Instance f(id);
    f.Update("slider1adv", 37);
    EXPECT_EQ(f.host.ints["slider1adv_2"], 37);
    // Tried from the twin's side as well, since a protection value can be edited under either name
    // and both have to agree.
    f.Update("slider2adv_2", 64);
    EXPECT_EQ(f.host.ints["slider2adv"], 64);
    f.Update("slider1val", 5);  // no twin
    EXPECT_EQ(f.host.ints["slider1adv"], 37);
    // Drops the writes made at creation and by the updates above, so the log holds only what
    // "Reset" writes.
    f.host.intWrites.clear();
    f.Update("Reset", 0);
    const ClassCase* c = nullptr;
    // Finds the expected defaults by comparing text, because id and k.id are separate pointers and
    // comparing those would not be reliable.
    for (const ClassCase& k : Classes())
      if (std::string(k.id) == id) c = &k;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(f.host.intWrites, c->defaults);
  }
  // A reset returns Vivav Edadizor to its first page.
  Instance f("lup3::PhotoStylizer");
  // Moves off the first page beforehand; otherwise the 0 checked below could simply be the default
  // left from creation.
  f.Update("LUPTab", 4);
  f.Update("Reset", 0);
  EXPECT_EQ(f.host.ints["LUPTab"], 0);
}

TEST(ToningFilters, CancelBeforeTheFirstRowWritesNothing) {
  Instance f("lup3::Ink");
  TestImage in(8, 2, 1), out(8, 2, 1);
  in.FillRandom(1);
  ASSERT_EQ(0, f.Prefilter(in.get()));
  // Set only after PreFilter has succeeded, so the cancel is met by Filter alone.
  f.host.cancel = true;
  const std::vector<uint8_t> before = out.Bytes();
  // A cancelled run still returns 0: stopping on request is not reported as an error.
  EXPECT_EQ(0, f.Filter(in.get(), out.get(), tavRect{0, 0, 8, 2}));
  EXPECT_EQ(out.Bytes(), before);
}

// ---------------------------------------------------------------------------------------------
// Levels and tiles: every member of every look writes the same bytes, one tile or many

TEST(ToningFilters, LevelsAndTilesAgree) {
  using pointtest::ExpectLevelsAndTilesAgree;
  using pointtest::FrameMembers;
  {
    SCOPED_TRACE("Radezedazi Radadava");
    // Indexes 0 to 5 cover the six items of the popup list.
    for (int32_t style = 0; style < 6; ++style)
      ExpectLevelsAndTilesAgree(FrameMembers(tav::saturation::RemoveBrightness(60, 150, style)));
    ExpectLevelsAndTilesAgree(FrameMembers(tav::saturation::SaturationToBrightness(10, 70, 40)));
  }
  {
    SCOPED_TRACE("Duz Ivuzavor");
    TestImage picture(40, 30, 1);
    picture.FillRandom(9);
    auto h = std::make_unique<tav::procontrast::Histograms>();
    // From here the data goes as in the filter: the picture gives histograms, these give
    // statistics, and the statistics with the four settings give the curves.
    tav::procontrast::GatherHistograms(picture.get(), kTavLevelSSE2, h.get());
    ToneCurve c[3];
    ToneCurve* cp[3] = {&c[0], &c[1], &c[2]};
    tav::procontrast::BuildCurves({70, 60, 30, 20}, tav::procontrast::StatisticsOf(*h), cp);
    // The 70 repeats the first setting given to BuildCurves, so the pixel and its curves describe
    // the same look.
    ExpectLevelsAndTilesAgree(FrameMembers(tav::procontrast::Pixel(70, c[0].zero, c[1].zero, c[2].zero)));
  }
  {
    SCOPED_TRACE("Vivav Edadizor");
    using namespace tav::photostyle;
    // One set of curves serves the four styles below. Each build overwrites it and the looks only
    // point into it, so each check has to finish before the next build.
    ToneCurve c[kStyleCurves];
    ToneCurve* cp[kStyleCurves];
    const int32_t* z[kStyleCurves];
    for (int i = 0; i < kStyleCurves; ++i) {
      cp[i] = &c[i];
      z[i] = c[i].zero;
    }
    BuildVaritone(cp, 10, 40);
    // All variants share one build, because only the first two curves are used. The list has seven
    // items, 0 to 6, so 7 also covers an index past its end.
    for (int32_t variant = 0; variant < 8; ++variant)
      ExpectLevelsAndTilesAgree(FrameMembers(Varitone(z[0], z[1], 75, variant)));
    BuildCoolIce(cp, 70, 2, 5, 5);
    ExpectLevelsAndTilesAgree(FrameMembers(CoolIce(z)));
    // Filled in by BuildRusset, so the look has to be made after that call; made earlier it would
    // get a spread of 0.
    int32_t spread = 0;
    BuildRusset(cp, 1, 20, 10, &spread);
    ExpectLevelsAndTilesAgree(FrameMembers(Toning(z, 65, spread, false)));
    BuildCopper(cp, 0, 30);
    ExpectLevelsAndTilesAgree(FrameMembers(Toning(z, 90, CopperSpread(100), true)));
  }
  {
    SCOPED_TRACE("Dediz Idaru");
    ToneCurve c[3];
    ToneCurve* cp[3] = {&c[0], &c[1], &c[2]};
    for (int32_t tone : {0, 3, 6}) {
      tav::papertoner::BuildCurves(90, tone, 40, 40, cp);
      // The look holds pointers into c, which the next tone rebuilds, so it is made and checked
      // within the same pass.
      ExpectLevelsAndTilesAgree(FrameMembers(tav::papertoner::Pixel{c[0].zero, c[1].zero, c[2].zero}));
    }
  }
  {
    SCOPED_TRACE("Ink");
    ToneCurve protect, contrast;
    tav::point::BuildProtectionCurve(protect, 60, 30, 6, 6, 3);
    tav::ink::BuildContrastCurve(contrast);
    // A selection from the eleven sets that includes both ends, 0 and 10. The two curves do not
    // depend on the set and are built once.
    for (int32_t set : {0, 4, 7, 8, 10})
      ExpectLevelsAndTilesAgree(FrameMembers(tav::ink::Pixel(protect.zero, contrast.zero, 100, set)));
  }
}

}  // namespace
