// Control-point descriptions become the filter's control-point types: ranges and their defaults,
// proposed ranges, labels, advanced sliders, and ranges a control could not hold.
#include <cmath>
#include <string>

#include <wx/mstream.h>

#include "XmlUiTestSupport.h"

using namespace xmluitest;

namespace {

// Loads small control-point descriptions and checks the sliders built from them. Collect wraps the
// given children in a whole "ipm" document, loads it and has the builder fill the types map; One
// goes through Collect and hands back the single slider of type "t", or null. Both empty the map
// first, which deletes the types of the call before, so a slider has to be checked before the next
// Collect or One.
class ControlPoints : public Builder {
 protected:
  // The types are released first, while what the base fixture set up is still there.
  void TearDown() override {
    Clear();
    Builder::TearDown();
  }
  void Clear() {
    // The map owns its types except the one GetSelectionType returns. That one is shared, and
    // deleting it would leave its next user with a dead pointer.
    for (auto& entry : types)
      if (entry.second != ControlPointType::GetSelectionType()) delete entry.second;
    // The deleted pointers must leave the map too, or the next Clear would delete them again.
    types.clear();
  }
  // Collects the types of a "cpdescription" holding the given children.
  void Collect(const std::string& children) {
    Clear();
    const std::string xml = "<ipm><uidescription/><cpdescription>" + children + "</cpdescription></ipm>";
    // The stream reads straight from the string's buffer, so xml has to live until loading is
    // done.
    wxMemoryInputStream in(xml.data(), xml.size());
    // A failed assertion returns from Collect only, not from the test that called it. The map is
    // then still empty, and One answers null.
    ASSERT_TRUE(builder->LoadDescription(in, "lup3::Test"));
    builder->StoreControlPointTypes(&types);
  }
  // The only slider of type "t" built from one "cpslider" with these children.
  const ControlPointSlider* One(const std::string& sliderChildren, const std::string& attributes = "") {
    // The attributes follow the tag name directly, so they must begin with a blank, as in "
    // tooltip=...".
    Collect("<cptype name=\"t\"><cpslider" + attributes + ">" + sliderChildren + "</cpslider></cptype>");
    // The count is asked first because types["t"] would insert a null type under a missing name,
    // and the slider count would then be read through it.
    if (types.count("t") == 0 || types["t"]->GetSliderCount() != 1) return nullptr;
    return types["t"]->GetSlider(0);
  }
  ControlPointTypeMap types;
};

// Wraps the text in an element: "maxvalue" and "40" give <maxvalue>40</maxvalue>. The text is not
// escaped.
std::string Value(const char* element, const std::string& text) {
  return "<" + std::string(element) + ">" + text + "</" + element + ">";
}

// A missing minimum is 0 and a missing maximum 100, unless the given end lies beyond them. A lone
// maximum of -10 then gets twice itself as minimum, -20, and a lone minimum of 150 gets the
// maximum 300, while 99 still fits under 100.
TEST_F(ControlPoints, RangeDefaults) {
  struct Case {
    std::string children;
    double min, max;
  } cases[] = {
      {"", 0, 100},
      {Value("maxvalue", "-10"), -20, -10},
      {Value("maxvalue", "0"), 0, 0},
      {Value("maxvalue", "40"), 0, 40},
      {Value("minvalue", "150"), 150, 300},
      {Value("minvalue", "99"), 99, 100},
      {Value("minvalue", "-50"), -50, 100},
      {Value("minvalue", "abc"), 0, 100},  // not a number: absent
      {Value("minvalue", "nan") + Value("maxvalue", "20"), 0, 20},
      {Value("minvalue", "5") + Value("maxvalue", "7.5"), 5, 7.5},
      {Value("minvalue", "5") + Value("minvalue", "x"), 0, 100},  // a later child replaces an earlier one
      {"<minvalue/>" + Value("maxvalue", "30"), 0, 30},           // no content: skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    const ControlPointSlider* s = One("<textitem name=\"s\" text=\"S\"/>" + c.children);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(c.min, s->minValue);
    EXPECT_EQ(c.max, s->maxValue);
    EXPECT_FALSE(s->hasProposedRange);
  }
}

// One proposed end is enough to switch the proposed range on; the other end comes from the
// slider's own range, here the default 0 to 100.
TEST_F(ControlPoints, ProposedRangeDefaultsToTheRangesEnds) {
  const ControlPointSlider* a = One("<textitem name=\"s\" text=\"S\"/>" + Value("minproposed", "30"));
  ASSERT_NE(nullptr, a);
  EXPECT_TRUE(a->hasProposedRange);
  EXPECT_EQ(30, a->minProposed);
  EXPECT_EQ(100, a->maxProposed);
  const ControlPointSlider* b = One("<textitem name=\"s\" text=\"S\"/>" + Value("maxproposed", "70"));
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(0, b->minProposed);
  EXPECT_EQ(70, b->maxProposed);
}

TEST_F(ControlPoints, SliderTextsFlagsAndIncrement) {
  const ControlPointSlider* s = One(
      "<textitem name=\"amount\" text=\"Amount\"/><unit text=\"%\"/><mindescription text=\"less\"/>"
      "<maxdescription text=\"more\"/>" + Value("increment", "2.5 steps"),
      " tooltip=\"tip\"");
  ASSERT_NE(nullptr, s);
  EXPECT_EQ("amount", s->name);
  EXPECT_EQ("Amount", s->labelText);
  EXPECT_EQ("tip", s->tooltip);
  EXPECT_EQ("%", s->unit);
  EXPECT_EQ("less", s->minDescription);
  EXPECT_EQ("more", s->maxDescription);
  // The leading number counts and the words after it are ignored.
  EXPECT_EQ(2.5, s->increment);
  // Without the attribute the values are integers.
  EXPECT_TRUE(s->integerValues);
  // Even "yes" and "True" switch integer values off.
  for (const char* flag : {"false", "yes", "True"}) {
    const ControlPointSlider* f = One("<textitem name=\"s\" text=\"S\"/>", " integervalues=\"" + std::string(flag) + "\"");
    ASSERT_NE(nullptr, f);
    EXPECT_FALSE(f->integerValues) << flag;
  }
}

TEST_F(ControlPoints, PictureLabelComesFromTheFiltersBitmapParameterAndTheLaterItemNamesTheSlider) {
  const ControlPointSlider* pic = One("<imageitem name=\"p\" image=\"missing\"/>");
  ASSERT_NE(nullptr, pic);
  EXPECT_EQ("p", pic->name);
  EXPECT_TRUE(pic->labelText.empty());
  EXPECT_FALSE(pic->labelImage.IsOk());  // no such bitmap parameter
  // Name and text are taken separately: the later item replaces the name, but having no text it
  // leaves "Words" in place.
  const ControlPointSlider* both = One("<textitem name=\"first\" text=\"Words\"/><imageitem name=\"second\" image=\"x\"/>");
  ASSERT_NE(nullptr, both);
  EXPECT_EQ("second", both->name);
  EXPECT_EQ("Words", both->labelText);
}

TEST_F(ControlPoints, AdvancedSlidersEndTheType) {
  Collect(
      "<cptype name=\"t\" tooltip=\"Warm\"><!-- c --><cpslider><textitem name=\"one\" text=\"1\"/></cpslider>"
      "<cpadvanced><cpslider><textitem name=\"two\" text=\"2\"/></cpslider></cpadvanced>"
      "<cpslider><textitem name=\"three\" text=\"3\"/></cpslider></cptype>");
  ASSERT_EQ(1u, types.count("t"));
  ControlPointType* t = types["t"];
  EXPECT_EQ("Warm", t->GetTooltip());
  // Slider "three" follows the advanced block and is dropped, so two of the three remain.
  ASSERT_EQ(2u, t->GetSliderCount());
  EXPECT_EQ("one", t->GetSlider(0)->name);
  EXPECT_EQ("two", t->GetSlider(1)->name);
  // The index of "two", the first slider from the advanced block; "one" at index 0 is an ordinary
  // one.
  EXPECT_EQ(1, t->GetFirstAdvanced());
}

TEST_F(ControlPoints, LaterTypeOfTheSameNameWinsAndAnEmptyDescriptionGivesNoTypes) {
  Collect("<cptype name=\"t\"><cpslider/></cptype><!-- between --><other/><cptype name=\"t\"/>");
  ASSERT_EQ(1u, types.size());
  // The first "t" had a slider and the second has none, so zero shows replacement, not merging.
  EXPECT_EQ(0u, types["t"]->GetSliderCount());
  Collect("<!-- nothing -->");
  EXPECT_TRUE(types.empty());
}

TEST_F(ControlPoints, RangesNoSliderCouldHoldAreLeftOutWithAMessage) {
  // The first range is crossed. The lone 1e300 would need a maximum of 2e300, and -5e9 is below
  // the smallest 32-bit integer, about -2.1e9.
  for (const std::string& bad : {Value("minvalue", "10") + Value("maxvalue", "5"),
                                Value("minvalue", "1e300"),                       // its doubled end
                                Value("maxvalue", "-1e300"),
                                Value("minvalue", "-5e9") + Value("maxvalue", "0"),
                                Value("maxvalue", "1e400")}) {                   // not finite: absent, 0..100
    SCOPED_TRACE(bad);
    Collect("<cptype name=\"t\"><cpslider><textitem name=\"s\" text=\"S\"/>" + bad + "</cpslider></cptype>");
    ASSERT_EQ(1u, types.count("t"));
    // 1e400 is too large for a double and counts as absent, so this slider stays and gets the
    // default maximum.
    if (bad == Value("maxvalue", "1e400")) {
      ASSERT_EQ(1u, types["t"]->GetSliderCount());
      EXPECT_EQ(100, types["t"]->GetSlider(0)->maxValue);
      continue;
    }
    // Only the slider is left out; its type stays in the map, empty.
    EXPECT_EQ(0u, types["t"]->GetSliderCount());
    ASSERT_EQ(1u, builder->GetProblems().size());
    // The message names the element and the slider, so the author of a description can find the
    // place.
    EXPECT_NE(wxNOT_FOUND, builder->GetProblems()[0].Find("<cpslider> \"s\""));
  }
  // A proposed range is kept inside the range.
  const ControlPointSlider* s =
      One("<textitem name=\"s\" text=\"S\"/>" + Value("minproposed", "-40") + Value("maxproposed", "400"));
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(0, s->minProposed);
  EXPECT_EQ(100, s->maxProposed);
}

}  // namespace
