/*
 * Pins down how colour and geometry parameters parse text, flatten into records, write descriptor
 * items and config entries, compare, clone and notify a listener. Tests run a conversion through
 * the small helpers and compare the result with literal text or bytes, so the expectations fix the
 * stored formats. Parsing is all or nothing: a rejected text returns -1 and leaves the earlier
 * value in place. A descriptor item that does not fit returns -50 and is not counted by the
 * writer.
 */
#include <vector>

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "ColorParams.h"
#include "GeometryParams.h"
#include "TestSupport.h"

namespace {

// Flattens into a buffer of exactly the announced size and returns only the value bytes, which
// follow 25 fixed bytes and the name field. The 0xA5 fill makes a value byte that Flatten leaves
// unwritten show up in the comparison instead of passing as zero.
std::vector<unsigned char> FlatValue(const ParamObject& p, const wxString& name) {
  std::vector<unsigned char> bytes(size_t(p.GetFlatSize(name)), 0xA5);
  EXPECT_EQ(0, p.Flatten(reinterpret_cast<FlatParamRecord*>(bytes.data()), name));
  return std::vector<unsigned char>(bytes.begin() + 25 + ParamObject::GetFlatNameLength(name), bytes.end());
}

// Reading from an empty stream gives a config with no entries. The stream may be local because the
// constructor parses it completely.
std::unique_ptr<wxFileConfig> EmptyConfig() {
  wxStringInputStream empty(wxString{});
  return std::unique_ptr<wxFileConfig>(new wxFileConfig(empty));
}

// Writes the value under one key and reads that entry back as raw text, so the stored form is
// checked without the parameter's own parser.
std::string ConfigText(const ParamObject& p) {
  auto config = EmptyConfig();
  p.WriteConfig(config.get(), "k");
  wxString text;
  config->Read("k", &text);
  return tav_params::ToUtf8(text);
}

// Returns the first item's text, or an empty string when nothing was put, so a failed write shows
// as a mismatch rather than an access into an empty vector.
std::string DescriptorText(const ParamObject& p, const wxString& name) {
  RecordingWriter w;
  EXPECT_EQ(0, p.WriteDescriptor(&w, name));
  return w.items.empty() ? std::string() : w.items[0].second;
}

// Words not listed stay zero, which the whole-struct comparisons rely on. Neither list may hold
// more than four entries, since the copy does not check.
ExtColor Ext(std::initializer_list<uint16_t> preview, std::initializer_list<uint16_t> components, int32_t model) {
  ExtColor c{};
  std::copy(preview.begin(), preview.end(), c.preview);
  std::copy(components.begin(), components.end(), c.components);
  c.model = model;
  return c;
}

// ------------------------------------------------------------------------------------ Color

TEST(ColorParamText, ParsesThreeNumbersKeepingLow8Bits) {
  // Commas and parentheses act as plain separators and runs of them collapse, so "1,,2)(3" is
  // still three numbers. Each number keeps its low 8 bits: 256 becomes 0 and -1 becomes 255. Any
  // count other than three is refused.
  const struct {
    const char* text;
    int result;
    int r, g, b;
  } cases[] = {
      {"(10,20,30)", 0, 10, 20, 30}, {"10,20,30", 0, 10, 20, 30}, {"1,,2)(3", 0, 1, 2, 3},
      {"(256,-1,255)", 0, 0, 255, 255}, {"(10,20)", -1, 7, 7, 7}, {"(10,20,30,40)", -1, 7, 7, 7},
      {"(1,2,x)", -1, 7, 7, 7}, {"", -1, 7, 7, 7},
  };
  for (const auto& c : cases) {
    // The starting 7,7,7 appears in no accepted text, so a partly applied rejection would be
    // visible.
    ColorParam p(wxColour(7, 7, 7));
    EXPECT_EQ(c.result, p.FromString(c.text, false)) << c.text;
    EXPECT_EQ(wxColour(c.r, c.g, c.b), p.GetValue()) << c.text;
  }
}

TEST(ColorParamForms, RecordDescriptorAndConfigOfOneColour) {
  ColorParam p(wxColour(255, 128, 0));
  EXPECT_EQ(std::vector<unsigned char>({0xFF, 0x80, 0x00}), FlatValue(p, "c"));
  // 25 fixed bytes, 2 for the name field and 3 channel bytes make 30.
  EXPECT_EQ(2 + 28, p.GetFlatSize("c"));
  EXPECT_EQ("col:c=(255,128,0)", DescriptorText(p, "c"));
  EXPECT_EQ("(255,128,0)", ConfigText(p));

  auto config = EmptyConfig();
  p.WriteConfig(config.get(), "k");
  ColorParam back(wxColour(1, 1, 1));
  back.ReadConfig(config.get(), "k");
  EXPECT_TRUE(back.IsEqual(&p));
}

// Construction from text has no earlier value to keep, so a failed parse must end in black; a
// default wxColour would not be IsOk.
TEST(ColorParamForms, AnUnparsableTextLeavesAUsableColour) {
  ColorParam p(wxString("not a colour"));
  ASSERT_TRUE(p.GetValue().IsOk());
  EXPECT_EQ(wxColour(0, 0, 0), p.GetValue());
  EXPECT_EQ("col:c=(0,0,0)", DescriptorText(p, "c"));
}

TEST(ColorParamNotify, EachChannelIsToldAsAnInt) {
  RecordingListener l;
  ColorParam p(wxColour(0, 0, 0));
  // Binding with false makes no call of its own, so the three calls counted below come from
  // FromString alone.
  p.Bind(&l, false);
  EXPECT_EQ(0, p.FromString("(1,2,3)", true));
  ASSERT_EQ(3u, l.calls.size());
  const char* names[] = {"r", "g", "b"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(names[i], l.calls[size_t(i)].name);
    EXPECT_EQ(1, l.calls[size_t(i)].type);
    EXPECT_EQ(std::to_string(i + 1), l.calls[size_t(i)].value);
  }
  // An explicit notification passes the whole colour as type 7 under the given name, unlike the
  // per-channel calls above.
  p.NotifyListener("f.c", &l);
  EXPECT_EQ(7, l.calls.back().type);
  EXPECT_EQ("f.c", l.calls.back().name);
}

// --------------------------------------------------------------------------------- ColorExt

TEST(ColorExtParamText, ModelWordDecidesTheComponents) {
  // The fourth token names the model and fixes how many numbers must follow: one for Gray, three
  // for RGB and LAB, four for CMYK. The word is case-sensitive. Numbers keep their low 16 bits, so
  // 70000 becomes 4464 and -10 becomes 0xFFF6.
  const struct {
    const char* text;
    int result;
    ExtColor value;
  } cases[] = {
      {"0,0,0,Gray,128", 0, Ext({0, 0, 0, 0}, {128, 0, 0, 0}, 2)},
      {"200,100,50,RGB,200,100,50", 0, Ext({200, 100, 50, 0}, {200, 100, 50, 0}, 0)},
      {"(1,2,3,CMYK,4,5,6,7)", 0, Ext({1, 2, 3, 0}, {4, 5, 6, 7}, 1)},
      {"1,2,3,LAB,50,-10,10", 0, Ext({1, 2, 3, 0}, {50, 0xFFF6, 10, 0}, 3)},
      {"70000,0,0,Gray,1", 0, Ext({70000 & 0xFFFF, 0, 0, 0}, {1, 0, 0, 0}, 2)},
      {"0,0,0,gray,128", -1, Ext({9, 9, 9, 0}, {9, 0, 0, 0}, 2)},
      {"0,0,0,Gray,128,5", -1, Ext({9, 9, 9, 0}, {9, 0, 0, 0}, 2)},
      {"0,0,0,RGB,1,2", -1, Ext({9, 9, 9, 0}, {9, 0, 0, 0}, 2)},
      {"0,0,0", -1, Ext({9, 9, 9, 0}, {9, 0, 0, 0}, 2)},
  };
  for (const auto& c : cases) {
    ColorExtParam p(Ext({9, 9, 9, 0}, {9, 0, 0, 0}, 2));
    EXPECT_EQ(c.result, p.FromString(c.text, false)) << c.text;
    // Comparing raw bytes also covers words the model does not use, which IsEqual ignores; they
    // must be zero after a successful parse.
    EXPECT_EQ(0, std::memcmp(&c.value, &p.GetValue(), sizeof(ExtColor))) << c.text;
  }
}

// Components are stored as unsigned words, so -10 is printed as 65526. Parsing 65526 gives the
// same word again, which keeps the round trip exact although the sign is lost in the text.
TEST(ColorExtParamForms, TextsPrintUnsignedAndRoundTrip) {
  ColorExtParam rgb(Ext({200, 100, 50, 0}, {200, 100, 50, 0}, 0));
  EXPECT_EQ("colx:e=200,100,50,RGB,200,100,50", DescriptorText(rgb, "e"));
  EXPECT_EQ("200,100,50,RGB,200,100,50", ConfigText(rgb));

  ColorExtParam lab(wxString("1,2,3,LAB,50,-10,10"));
  EXPECT_EQ("colx:e=1,2,3,LAB,50,65526,10", DescriptorText(lab, "e"));
  EXPECT_EQ("1,2,3,LAB,50,65526,10", ConfigText(lab));
  ColorExtParam again(wxString("1,2,3,LAB,50,65526,10"));
  EXPECT_TRUE(again.IsEqual(&lab));

  // An unknown model writes nothing after p2, and such a text does not parse back.
  ColorExtParam odd(Ext({1, 2, 3, 0}, {4, 5, 6, 0}, 9));
  EXPECT_EQ("colx:e=1,2,3", DescriptorText(odd, "e"));
  // The config text keeps the comma after the third preview number, while the descriptor text
  // above ends without one.
  EXPECT_EQ("1,2,3,", ConfigText(odd));
  EXPECT_EQ(-1, again.FromString("1,2,3,", false));
}

TEST(ColorExtParamForms, RecordHoldsTheTwentyBytes) {
  ColorExtParam p(Ext({0x0102, 0x0304, 0x0506, 0}, {0x0708, 0x090A, 0x0B0C, 0x0D0E}, 1));
  EXPECT_EQ(2 + 45, p.GetFlatSize("e"));
  // Each 16-bit word is stored low byte first: four preview words, four component words, then the
  // model as four bytes.
  EXPECT_EQ(std::vector<unsigned char>({0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x00, 0x00, 0x08, 0x07,
                                        0x0A, 0x09, 0x0C, 0x0B, 0x0E, 0x0D, 0x01, 0x00, 0x00, 0x00}),
            FlatValue(p, "e"));
}

// Gray compares one component, RGB three and CMYK four. The fourth preview word is ignored, as the
// first pair shows with 0 against 4, and different models are unequal even when the numbers match.
TEST(ColorExtParamEquality, OnlyTheModelsComponentsCount) {
  const struct {
    ExtColor a, b;
    bool equal;
  } cases[] = {
      {Ext({1, 2, 3, 0}, {5, 0, 0, 0}, 2), Ext({1, 2, 3, 4}, {5, 6, 7, 8}, 2), true},
      {Ext({1, 2, 3, 0}, {5, 6, 7, 0}, 0), Ext({1, 2, 3, 0}, {5, 6, 7, 9}, 0), true},
      {Ext({1, 2, 3, 0}, {5, 6, 7, 0}, 1), Ext({1, 2, 3, 0}, {5, 6, 7, 9}, 1), false},
      {Ext({1, 2, 3, 0}, {5, 6, 7, 0}, 0), Ext({1, 2, 4, 0}, {5, 6, 7, 0}, 0), false},
      {Ext({1, 2, 3, 0}, {5, 6, 7, 0}, 0), Ext({1, 2, 3, 0}, {5, 6, 7, 0}, 3), false},
  };
  for (const auto& c : cases) {
    ColorExtParam a(c.a), b(c.b);
    EXPECT_EQ(c.equal, a.IsEqual(&b));
  }
}

// An extended colour is sent as one type 20 value with an empty name, not split into channels as
// ColorParam does.
TEST(ColorExtParamNotify, TellsTheWholeValueOnce) {
  RecordingListener l;
  ColorExtParam p(Ext({}, {}, 0));
  p.Bind(&l, false);
  p.FromString("0,0,0,Gray,128", true);
  ASSERT_EQ(1u, l.calls.size());
  EXPECT_EQ("", l.calls[0].name);
  EXPECT_EQ(20, l.calls[0].type);
  EXPECT_EQ("0,0,0,0/128,0,0,0/2", l.calls[0].value);
}

TEST(ColorDescriptor, AnItemLongerThan254BytesIsRefused) {
  RecordingWriter w;
  // "col:" + name + "=(255,128,0)" + NUL = 254 exactly with a 237-byte name.
  ColorParam p(wxColour(255, 128, 0));
  EXPECT_EQ(0, p.WriteDescriptor(&w, wxString(std::string(237, 'n'))));
  EXPECT_EQ(254, w.lengthBytes.back());
  // One more name byte makes 255, over the limit, and the counter must stay at 1.
  EXPECT_EQ(-50, p.WriteDescriptor(&w, wxString(std::string(238, 'n'))));
  EXPECT_EQ(1, w.GetCounter());
  ColorExtParam e(Ext({1, 1, 1, 0}, {1, 1, 1, 0}, 0));
  // "colx:" and the name already fill 254 bytes, leaving no room for the value or the NUL.
  EXPECT_EQ(-50, e.WriteDescriptor(&w, wxString(std::string(249, 'n'))));
  EXPECT_EQ(1, w.GetCounter());
}

// --------------------------------------------------------------------------------- geometry

TEST(GeometryParamText, PointTextsFromTheTable) {
  // A space before a number is accepted but one after it is not, so " 3, 4" parses and "3 ,4"
  // fails. A leading plus is allowed. Large numbers keep their low 32 bits: 5000000000 -
  // 4294967296 = 705032704.
  const struct {
    const char* text;
    int result;
    wxPoint value;
  } cases[] = {
      {"(3,4)", 0, wxPoint(3, 4)},     {"3,4", 0, wxPoint(3, 4)},        {"((3,,4))", 0, wxPoint(3, 4)},
      {" 3, 4", 0, wxPoint(3, 4)},     {"3 ,4", -1, wxPoint(9, 9)},      {"(1,2,3)", -1, wxPoint(9, 9)},
      {"", -1, wxPoint(9, 9)},         {"(-3,+4)", 0, wxPoint(-3, 4)},
      {"(5000000000,1)", 0, wxPoint(int32_t(int64_t(5000000000) & 0xFFFFFFFF), 1)},
  };
  for (const auto& c : cases) {
    PointParam p(wxPoint(9, 9));
    EXPECT_EQ(c.result, p.FromString(c.text, false)) << c.text;
    EXPECT_EQ(c.value, p.GetValue()) << c.text;
  }
  EXPECT_EQ(705032704, PointParam(wxString("(5000000000,1)")).GetValue().x);
}

// The number count must match the type exactly: two for a point or size, four for a rectangle.
// Extra numbers are refused rather than dropped.
TEST(GeometryParamText, FourNumbersAreARectangleOnly) {
  PointParam pt(wxPoint(0, 0));
  SizeParam sz;
  RectParam rc;
  EXPECT_EQ(-1, pt.FromString("(1,2,3,4)", false));
  EXPECT_EQ(-1, sz.FromString("(1,2,3,4)", false));
  EXPECT_EQ(0, rc.FromString("(1,2,3,4)", false));
  EXPECT_EQ(wxRect(1, 2, 3, 4), rc.GetValue());
  EXPECT_EQ(-1, rc.FromString("(1,2,3)", false));
  EXPECT_EQ(0, sz.FromString("(-5,-6)", false));  // no range limits
  EXPECT_EQ(wxSize(-5, -6), sz.GetValue());
  EXPECT_EQ(wxPoint(0, 0), PointParam(wxString("junk")).GetValue());
}

TEST(GeometryParamForms, RecordsDescriptorsAndConfig) {
  PointParam pt(wxPoint(-1, 2));
  SizeParam sz(wxSize(3, 4));
  RectParam rc(wxRect(5, -6, 7, 8));
  EXPECT_EQ(2 + 33, pt.GetFlatSize("p"));
  EXPECT_EQ(2 + 33, sz.GetFlatSize("p"));
  EXPECT_EQ(2 + 41, rc.GetFlatSize("p"));
  EXPECT_EQ(std::vector<unsigned char>({0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}), FlatValue(pt, "p"));
  // Each field takes four bytes, low byte first in two's complement, so -6 becomes FA FF FF FF.
  EXPECT_EQ(std::vector<unsigned char>({5, 0, 0, 0, 0xFA, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 8, 0, 0, 0}),
            FlatValue(rc, "p"));
  EXPECT_EQ("pt:a.b=(-1,2)", DescriptorText(pt, "a.b"));
  EXPECT_EQ("sz:a.b=(3,4)", DescriptorText(sz, "a.b"));
  EXPECT_EQ("rect:a.b=(5,-6,7,8)", DescriptorText(rc, "a.b"));
  EXPECT_EQ("(-1,2)", ConfigText(pt));
  EXPECT_EQ("(5,-6,7,8)", ConfigText(rc));

  auto config = EmptyConfig();
  rc.WriteConfig(config.get(), "r");
  RectParam back;
  back.ReadConfig(config.get(), "r");
  EXPECT_TRUE(back.IsEqual(&rc));
  back.ReadConfig(config.get(), "missing");  // keeps its value
  EXPECT_TRUE(back.IsEqual(&rc));
}

// A refused item must not use up a key. The prefix and name alone take 254 bytes in both refused
// calls, 3 + 251 and 5 + 249, so the next item that fits still gets "p000".
TEST(GeometryParamForms, NameTooLongForAnItemGivesTheKeyToTheNext) {
  RecordingWriter w;
  PointParam pt(wxPoint(1, 2));
  RectParam rc(wxRect(1, 2, 3, 4));
  EXPECT_EQ(-50, pt.WriteDescriptor(&w, wxString(std::string(251, 'n'))));
  EXPECT_EQ(-50, rc.WriteDescriptor(&w, wxString(std::string(249, 'n'))));
  EXPECT_EQ(0, pt.WriteDescriptor(&w, "next"));
  ASSERT_EQ(1u, w.items.size());
  EXPECT_EQ("p000", w.items[0].first);
}

TEST(GeometryParamNotify, ComponentsAreToldByName) {
  RecordingListener l;
  SizeParam sz;
  sz.Bind(&l, false);
  EXPECT_EQ(0, sz.FromString("(640,480)", true));
  RectParam rc;
  rc.Bind(&l, false);
  EXPECT_EQ(0, rc.FromString("(1,2,3,4)", true));
  std::vector<std::string> got;
  for (const ListenerCall& c : l.calls) {
    EXPECT_EQ(1, c.type);
    got.push_back(c.name + "=" + c.value);
  }
  // A size reports its width and height as x and y, while a rectangle uses w and h for them.
  EXPECT_EQ(std::vector<std::string>({"x=640", "y=480", "x=1", "y=2", "w=3", "h=4"}), got);

  EXPECT_EQ(-1, rc.FromString("(1,2)", true));  // a rejected text tells nobody
  EXPECT_EQ(6u, l.calls.size());
}

// A clone equals its source but starts without a listener or registration, so changing it does not
// reach the source's listener. Equality also needs the same parameter type: a point and a size
// both holding 3,4 differ.
TEST(GeometryParamClone, CarriesOnlyTheValue) {
  RecordingListener l;
  PointParam pt(wxPoint(3, 4));
  pt.Bind(&l, false);
  std::unique_ptr<ParamObject> clone(pt.Clone());
  EXPECT_TRUE(clone->IsEqual(&pt));
  EXPECT_EQ(nullptr, clone->GetListener());
  EXPECT_FALSE(clone->IsRegistered());
  SizeParam sz(wxSize(3, 4));
  EXPECT_FALSE(pt.IsEqual(&sz));
}

}  // namespace
