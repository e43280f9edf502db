// Reading the parameter ranges out of a filter's panel description, and the resource path a
// filter id maps to.
#include <gtest/gtest.h>

#include <string>

#include "standin/error.h"
#include "standin/panel_ranges.h"

namespace standin {
namespace {

// The rows are pasted in unescaped, so a test can pass any markup or plain padding. The text
// before them is 67 characters long, which the cut-short case relies on: its cut at 80 falls 13
// characters into the row, inside the opening control tag.
std::string Panel(const std::string& rows) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ipm><uidescription name=\"T\">" + rows +
         "</uidescription></ipm>";
}

// Bounds are strings, not numbers, so that the refusal cases can put words, fractions or nothing
// at all where a number belongs.
std::string Slider(const std::string& name, const std::string& lo, const std::string& hi) {
  return "<row><control><slider unit=\"%\"><textitem name=\"" + name + "\" text=\"t\"/><minvalue>" + lo +
         "</minvalue><maxvalue>" + hi + "</maxvalue><default>0</default></slider></control></row>";
}

TEST(PanelRanges, SlidersListsAndTabs) {
  const std::string xml = Panel(
      Slider("strength", "-100", " 250 ") +
      "<row><control><label><textitem name=\"popupLabel\" text=\"x\"/></label></control></row>"
      "<row><tab name=\"LUPTab\"><control><combobox title=\"s\"><textitem name=\"stylepopup\" text=\"a\"/>"
      "<textitem name=\"stylepopup\" text=\"b\"/></combobox></control>"
      "<tabpage>" + Slider("amount", "0", "100") + "</tabpage>"
      "<tabpage>" + Slider("amount", "20", "140") +
      "<row><control><combobox><imageitem name=\"popup\" image=\"i1\"/><imageitem name=\"popup\" image=\"i2\"/>"
      "<imageitem name=\"popup\" image=\"i3\"/></combobox></control></row></tabpage>"
      "<tabpage/></tab></row>");
  const auto ranges = ReadPanelRanges(xml);
  // The two sliders named amount, 0 to 100 and 20 to 140, merge into the widest span, 0 to 140.
  // Lists and tabs count from 0: three popup images give 0 to 2, and so do the three tab pages,
  // the empty last one included. The spaces around 250 are ignored.
  const struct {
    const char* name;
    int64_t min, max;
  } kWant[] = {{"strength", -100, 250}, {"amount", 0, 140}, {"popup", 0, 2}, {"LUPTab", 0, 2}, {"stylepopup", 0, 1}};
  for (const auto& w : kWant) {
    // Fatal on purpose: at() below must not be asked for a name that is missing.
    ASSERT_EQ(1u, ranges.count(w.name)) << w.name;
    EXPECT_EQ(w.min, ranges.at(w.name).min) << w.name;
    EXPECT_EQ(w.max, ranges.at(w.name).max) << w.name;
  }
  EXPECT_EQ(0u, ranges.count("popupLabel"));  // a label bounds nothing
  // With the five distinct names found above, this total shows that nothing else was reported.
  EXPECT_EQ(5u, ranges.size());
}

TEST(PanelRanges, GroupHeadersTakeValuesOfTheirOwn) {
  // Runs of g1, g2 and g1 again: a header before each run, so five items and three headers, 0..7.
  const std::string grouped = Panel(
      "<row><control><combobox><imageitem name=\"method\" image=\"a\" groupname=\"g1\"/>"
      "<imageitem name=\"method\" image=\"b\" groupname=\"g1\"/><imageitem name=\"method\" image=\"c\" "
      "groupname=\"g2\"/><imageitem name=\"method\" image=\"d\" groupname=\"g2\"/>"
      "<textitem name=\"method\" text=\"e\" groupname=\"g1\"/></combobox></control></row>");
  // Numbered in order: header 0, a 1, b 2, header 3, c 4, d 5, header 6, e 7. Counting g1 only
  // once would give 6.
  EXPECT_EQ(7, ReadPanelRanges(grouped).at("method").max);
  // One item without a group name turns grouping off.
  const std::string mixed = Panel(
      "<row><control><combobox><textitem name=\"m\" text=\"a\" groupname=\"g1\"/>"
      "<textitem name=\"m\" text=\"b\"/></combobox></control></row>");
  // Two items and no header give 0 to 1; a header for g1 would have made it 2.
  EXPECT_EQ(1, ReadPanelRanges(mixed).at("m").max);
}

TEST(PanelRanges, BadDescriptionsAreRefused) {
  const struct {
    const char* what;
    // In the too-large case the padding alone equals the limit, so the wrapper added by Panel
    // takes it over.
    std::string xml;
    // A fragment looked for anywhere in the error text, not the whole message.
    const char* message;
  } kCases[] = {
      {"not XML", "slider", "syntax error"},
      {"cut short", Panel(Slider("a", "0", "1")).substr(0, 80), ""},
      {"a bound in words", Panel(Slider("a", "zero", "1")), "not a whole number: \"zero\""},
      {"an empty bound", Panel(Slider("a", "", "1")), "not a whole number"},
      {"a fraction", Panel(Slider("a", "0", "1.5")), "not a whole number"},
      {"beyond 64 bits", Panel(Slider("a", "0", "99999999999999999999")), "not a whole number"},
      {"a bound too long", Panel(Slider("a", "0", std::string(100, '1'))), "longer than 64"},
      {"minimum above maximum", Panel(Slider("a", "5", "1")), "minimum above its maximum"},
      {"one bound", Panel("<slider><textitem name=\"a\"/><minvalue>0</minvalue></slider>"), "only one of its bounds"},
      {"an entity", "<!DOCTYPE ipm [<!ENTITY a \"aaaa\">]><ipm>&a;</ipm>", "entity declaration"},
      {"too large", Panel(std::string(kMaxPanelDescriptionBytes, ' ')), "at most"},
      {"another root", "<foo/>", "root element <foo>"},
      {"another root around a panel", "<foo><ipm>" + Slider("a", "0", "1") + "</ipm></foo>", "root element <foo>"},
  };
  for (const auto& c : kCases) {
    try {
      // Only DataError is caught below, so an exception of another type fails the test too.
      ReadPanelRanges(c.xml);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const DataError& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.message)) << c.what << ": " << e.what();
    }
  }
}

TEST(PanelRanges, FilterIdsMapInsideTheBundleOnly) {
  // The double colon becomes a dot in the file name. An id that itself holds a dot gets an empty
  // path, so a.b cannot name the same file as a::b.
  EXPECT_EQ("/b/Resources/panels/lup3.Foliage.xml", PanelDescriptionPath("/b", "lup3::Foliage"));
  EXPECT_EQ("/b/Resources/panels/a_1.xml", PanelDescriptionPath("/b", "a_1"));
  for (const char* id : {"", "lup3::", "::Foliage", "lup3:Foliage", "lup3:::Foliage", "../x", "a/b", "a.b", "a b",
                         "lup3::..", "a::b\n"})
    EXPECT_EQ("", PanelDescriptionPath("/b", id)) << id;
}

}  // namespace
}  // namespace standin
