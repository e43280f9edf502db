// Sliders (kinds, ranges, defaults, stored values, proposed ranges, signs, end texts, shaft
// pictures) and the colour picker, eyedropper and histogram elements.
#include <string>

#include <wx/mstream.h>

#include "ColourButton.h"
#include "HistogramDisplay.h"
#include "IconicButton.h"
#include "ImageSlider.h"
#include "ListBox.h"
#include "Slider.h"
#include "XMLUIElements.h"
#include "XmlUiTestSupport.h"

using namespace xmluitest;

namespace {

// Makes the element the only control of a row of its own. Rows can be joined with +, so the picker
// tests put two elements into one description this way.
std::string One(const std::string& element) { return "<row><control>" + element + "</control></row>"; }

// The text item's name is what makes the slider edit lup3::Test.s1. The attributes are pasted
// straight behind the tag name, so a non-empty string has to begin with a blank; an empty one
// gives a slider without a unit.
std::string SliderXml(const std::string& inner, const std::string& attributes = " unit=\"%\"") {
  return "<slider" + attributes + "><textitem name=\"s1\" text=\"Amount\"/>" + inner + "</slider>";
}

class Sliders : public Builder {
 protected:
  // Null means that the panel was not built, or that it holds no slider named s1. The range test
  // below counts on this, because a rejected slider is left out while its panel still builds.
  Slider* BuildSlider(const std::string& inner, const std::string& attributes = " unit=\"%\"") {
    wxPanel* panel = Build(Describe(One(SliderXml(inner, attributes))));
    return panel ? dynamic_cast<Slider*>(FindNamed(panel, "s1")) : nullptr;
  }
};

const std::string kRange = "<minvalue>0</minvalue><maxvalue>100</maxvalue>";

// Separates what the slider shows from what the store holds afterwards. A default is clamped
// before it is written, so 150 in a range of 0 to 100 gives 100 in both places. A value already
// stored is clamped for display only: 3000000 shows as 100 and stays 3000000 in the store.
TEST_F(Sliders, StartValueFromStoreDefaultOrMinimum) {
  struct Case {
    std::string inner;
    bool stored;
    long storedValue;
    int shown;
    long after;
  } cases[] = {
      {kRange + "<default>30</default>", false, 0, 30, 30},
      {kRange + "<default>30</default>", true, 55, 55, 55},
      {kRange + "<default>150</default>", false, 0, 100, 100},  // clamped
      {kRange, false, 0, 0, 0},                                  // no default: the minimum
      {kRange + "<default> -7</default>", false, 0, 0, 0},       // leading blanks and a sign are read
      {kRange + "<default>3x</default>", false, 0, 0, 0},        // not a whole number: ignored
      {kRange + "<default>30</default>", true, 3000000, 100, 3000000},  // shown within range
      {kRange + "<default>30</default>", true, -9, 0, -9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inner + " stored " + std::to_string(c.storedValue));
    // Each case gets its own store and builder, because the build writes the start value. In a
    // shared store the 30 written by the first case would count as a stored value in the next
    // ones.
    DynamicParametersHostIPM fresh;
    VUROzizXMLBuilder b(&sink, wxEventHandler(Sink::OnControl), &ids, &fresh, nullptr);
    // The flag tells a missing parameter from a stored 0; storedValue is ignored when it is false.
    if (c.stored) {
      // Values from a script or an old handle may lie outside any range.
      fresh.SetIntFromString("lup3::Test.s1", wxString::Format("%ld", c.storedValue));
    }
    // The text needs a name of its own: the memory stream reads from this buffer without taking
    // ownership, so the buffer has to outlive the load.
    const std::string xml = Describe(One(SliderXml(c.inner)));
    wxMemoryInputStream in(xml.data(), xml.size());
    b.LoadDescription(in, "lup3::Test");
    wxPanel* panel = b.Build(host, 0, "lup3::Test");
    auto* slider = dynamic_cast<Slider*>(FindNamed(panel, "s1"));
    ASSERT_NE(nullptr, slider);
    EXPECT_EQ(c.shown, slider->GetValue());
    EXPECT_EQ(c.after, fresh.GetIntValue("lup3::Test.s1"));
    // The slider was built against this case's store, which ends with the loop body, so the panel
    // goes first.
    panel->Destroy();
  }
}

TEST_F(Sliders, SliderFollowsTheStoreBothWays) {
  Slider* slider = BuildSlider(kRange + "<default>30</default>");
  ASSERT_NE(nullptr, slider);
  // The last argument asks for listeners to be told; with it the slider moves to 64 without being
  // touched directly.
  store.SetInt("lup3::Test.s1", 64, true);
  EXPECT_EQ(64, slider->GetValue());
  // Drops whatever the build and the store change may have sent, so that the last event below can
  // only come from the move to 12.
  sink.events.clear();
  slider->SetValue(12, true, true);
  ASSERT_FALSE(sink.events.empty());
  EXPECT_EQ(wxEVT_COMMAND_SLIDER_UPDATED, sink.events.back().type);
  EXPECT_EQ("lup3::Test.s1", ids[sink.events.back().id]);
}

// A range needs two whole numbers in rising order whose distance is also manageable. The ends
// -2000000000 and 2000000000 each fit a 32-bit int, but their distance of 4000000000 does not.
TEST_F(Sliders, RangeWithoutBothWholeEndsOrInTheWrongOrderIsLeftOut) {
  for (const std::string& inner :
       {std::string("<maxvalue>100</maxvalue>"), std::string("<minvalue>0</minvalue>"),
        std::string("<minvalue>low</minvalue><maxvalue>100</maxvalue>"),
        std::string("<minvalue>10</minvalue><maxvalue>5</maxvalue>"),
        std::string("<minvalue>0</minvalue><maxvalue>99999999999999</maxvalue>"),
        std::string("<minvalue>-2000000000</minvalue><maxvalue>2000000000</maxvalue>"),
        std::string("<minvalue>1.5</minvalue><maxvalue>100</maxvalue>")}) {
    SCOPED_TRACE(inner);
    EXPECT_EQ(nullptr, BuildSlider(inner));
    // One builder serves all seven descriptions, so a count of one each time also means that the
    // problems of an earlier build are not carried over.
    EXPECT_EQ(1u, builder->GetProblems().size());
    // A rejected slider must not leave a parameter behind. The store is shared by all rounds, so
    // one created in an early round would fail the later ones too.
    EXPECT_EQ(nullptr, store.GetParam("lup3::Test.s1"));
  }
}

TEST_F(Sliders, KindsSignsProposedRangesAndThumbHeights) {
  Slider* plain = BuildSlider("<minvalue>-100</minvalue><maxvalue>100</maxvalue><minproposed>30</minproposed>"
                              "<maxproposed>70</maxproposed><mindescription text=\"Cold\"/><maxdescription text=\"Warm\"/>");
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(nullptr, dynamic_cast<ImageSlider*>(plain));
  // 25 lies outside the proposed 30 to 70 and is still accepted: the proposed range does not limit
  // the value, only minimum and maximum do. As this range goes below zero, the text carries a plus
  // sign.
  plain->SetValue(25, false, true);
  EXPECT_EQ("+25", plain->GetValueText());
  int lead = 0, trail = 0;
  plain->GetLayoutSpan(&lead, &trail);
  EXPECT_EQ(6, lead);
  EXPECT_EQ(6, trail);

  // Only the word true turns the shaft into a spectrum; yes, tried next, gives a plain slider and
  // no error.
  Slider* spectrum = BuildSlider("<minvalue>0</minvalue><maxvalue>360</maxvalue><spectrum>true</spectrum>", "");
  EXPECT_NE(nullptr, dynamic_cast<ImageSlider*>(spectrum));
  Slider* yes = BuildSlider("<minvalue>0</minvalue><maxvalue>360</maxvalue><spectrum>yes</spectrum>", "");
  EXPECT_EQ(nullptr, dynamic_cast<ImageSlider*>(yes));
  Slider* ramp =
      BuildSlider(kRange + "<gradient><start>000000</start><end>ffffff</end></gradient>", " thumbheight=\"5\"");
  ASSERT_NE(nullptr, dynamic_cast<ImageSlider*>(ramp));
  // The span depends on the thumb: height 5 gives 4 at the leading end, where the plain slider
  // above has 6.
  ramp->GetLayoutSpan(&lead, &trail);
  EXPECT_EQ(4, lead);
  // A gradient without both colours, or with one that is no colour, gives a plain slider.
  for (const char* g : {"<gradient><start>000000</start></gradient>", "<gradient><start>zz</start><end>fff</end></gradient>"}) {
    Slider* s = BuildSlider(kRange + g);
    ASSERT_NE(nullptr, s) << g;
    EXPECT_EQ(nullptr, dynamic_cast<ImageSlider*>(s)) << g;
  }
  // An empty, zero, far too large or non-numeric height neither rejects the slider nor is used as
  // given: the span is 6 again, as without the attribute.
  for (const char* thumb : {"", "0", "1000", "x"}) {
    Slider* s = BuildSlider(kRange, " thumbheight=\"" + std::string(thumb) + "\"");
    ASSERT_NE(nullptr, s);
    s->GetLayoutSpan(&lead, &trail);
    EXPECT_EQ(6, lead) << thumb;
  }
}

TEST_F(Sliders, TheHueSpectrumRunsRoundTheColourCircle) {
  const wxImage hue = xmlui::HueSpectrumPicture().ConvertToImage();
  // 361 columns cover 0 to 360 degrees with both ends included, one column per degree, so the
  // first and the last are the same red.
  ASSERT_EQ(wxSize(361, 5), hue.GetSize());
  struct Probe {
    int column, r, g, b;
  } probes[] = {{0, 255, 0, 0}, {60, 255, 255, 0}, {120, 0, 255, 0}, {180, 0, 255, 255},
                {240, 0, 0, 255}, {300, 255, 0, 255}, {360, 255, 0, 0}};
  // The probes sit 60 degrees apart, where each channel is either 0 or 255, so exact comparison
  // needs no allowance for rounding. Only the top one of the five rows is read.
  for (const Probe& p : probes) {
    EXPECT_EQ(p.r, hue.GetRed(p.column, 0)) << p.column;
    EXPECT_EQ(p.g, hue.GetGreen(p.column, 0)) << p.column;
    EXPECT_EQ(p.b, hue.GetBlue(p.column, 0)) << p.column;
  }
}

class Pickers : public Builder {};

// One element yields two controls and two parameters. The pipette takes the picker's name with
// .eyedropper appended, both as window name and in the store, so the dialog can tell the two apart
// by id.
TEST_F(Pickers, ColourPickerWithPipette) {
  wxPanel* panel = Build(Describe(One("<colorpicker name=\"advancedColor1\" eyedropper=\"true\"/>")));
  auto* swatch = dynamic_cast<ColourButton*>(FindNamed(panel, "advancedColor1"));
  auto* pipette = dynamic_cast<IconicButton*>(FindNamed(panel, "advancedColor1.eyedropper"));
  ASSERT_NE(nullptr, swatch);
  ASSERT_NE(nullptr, pipette);
  wxColour colour;
  ASSERT_TRUE(store.GetColour("lup3::Test.advancedColor1", &colour));
  EXPECT_EQ(wxColour(127, 127, 127), colour);
  // Starts at a value the build does not write, so the 0 checked below must have come from the
  // store.
  long pick = -1;
  ASSERT_TRUE(store.GetInt("lup3::Test.advancedColor1.eyedropper", &pick));
  EXPECT_EQ(0, pick);
  EXPECT_EQ("lup3::Test.advancedColor1", ids[swatch->GetId()]);
  EXPECT_EQ("lup3::Test.advancedColor1.eyedropper", ids[pipette->GetId()]);
  EXPECT_EQ("colorpicker", swatch->GetCommandString());
  EXPECT_EQ("eyedropper.viewColor", pipette->GetCommandString());
  EXPECT_EQ("Pick the colour from the preview", pipette->GetToolTipText());
  // The swatch follows the store.
  store.SetColour("lup3::Test.advancedColor1", wxColour(0, 0, 255), true);
  EXPECT_EQ(wxColour(0, 0, 255), swatch->GetColour());
}

TEST_F(Pickers, ColourPickerKeepsAStoredColourAndAddsAPipetteOnlyForTrue) {
  // Stored before the build, which must then keep the red instead of writing its grey default of
  // 127, 127, 127.
  store.SetColour("lup3::Test.c", wxColour(255, 0, 0), false);
  wxPanel* panel = Build(Describe(One("<colorpicker name=\"c\" eyedropper=\"yes\"/>") + One("<colorpicker/>")));
  auto* swatch = dynamic_cast<ColourButton*>(FindNamed(panel, "c"));
  ASSERT_NE(nullptr, swatch);
  EXPECT_EQ(wxColour(255, 0, 0), swatch->GetColour());
  EXPECT_EQ(nullptr, FindNamed(panel, "c.eyedropper"));
  EXPECT_NE(nullptr, FindNamed(panel, "btnColour"));
}

// The mode becomes the tail of the button's command. It is compared with regard to case: ViewColor
// differs from the viewColor of the colour picker's command only in its first letter, yet that
// eyedropper is left out and reported.
TEST_F(Pickers, EyedropperPicksPositionsOrColoursByMode) {
  wxPanel* panel = Build(Describe(
      One("<eyedropper mode=\"viewCoordinates\" caption=\"x\"><textitem name=\"positionPicker\"/></eyedropper>") +
      One("<eyedropper mode=\"ViewColor\"><textitem name=\"other\"/></eyedropper>")));
  auto* button = dynamic_cast<IconicButton*>(FindNamed(panel, "positionPicker.eyedropper"));
  ASSERT_NE(nullptr, button);
  EXPECT_EQ("eyedropper.viewCoordinates", button->GetCommandString());
  EXPECT_EQ("lup3::Test.positionPicker.eyedropper", ids[button->GetId()]);
  EXPECT_NE(nullptr, store.GetParam("lup3::Test.positionPicker"));  // bound to the picked parameter
  EXPECT_EQ(nullptr, FindNamed(panel, "other.eyedropper"));
  EXPECT_EQ(1u, builder->GetProblems().size());
}

TEST_F(Pickers, HistogramWritesItsReadOutsAndBindsItsData) {
  // Unlike a slider or a colour, the read-outs are written on every build: the old text has to
  // give way to A.
  store.SetString("lup3::Test.RedIntegral", "old", false);
  wxPanel* panel = Build(Describe(One("<histogram name=\"AdvancedHistogram\" view=\"luAdvanced\"/>")));
  auto* view = dynamic_cast<HistogramDisplay*>(FindNamed(panel, "AdvancedHistogram"));
  ASSERT_NE(nullptr, view);
  EXPECT_EQ(120, view->GetSize().y);
  const char* letters[4][2] = {{"Red", "A"}, {"Green", "B"}, {"Blue", "C"}, {"Orange", "D"}};
  for (const auto& l : letters)
    EXPECT_EQ(l[1], store.GetStringValue(wxString("lup3::Test.") + l[0] + "Integral"));
  ASSERT_NE(nullptr, store.GetParam("lup3::Test.AdvancedHistogram"));
  EXPECT_EQ(12, store.GetParam("lup3::Test.AdvancedHistogram")->GetType());
  EXPECT_EQ("lup3::Test.AdvancedHistogram", ids[view->GetId()]);
  // The filter's histogram arrives without a notification; the finished preview job refreshes it.
  double bins[4][256] = {};
  // One filled bin per channel is enough, since only a total above zero is asked for. The record
  // merely points at these rows, so they have to stay alive while it is in use.
  bins[0][10] = 500;
  bins[1][10] = 500;
  bins[2][10] = 500;
  bins[3][10] = 500;
  const HistogramRecord record{4, 256, {bins[0], bins[1], bins[2], bins[3]}};
  store.SetHistogram("lup3::Test.AdvancedHistogram", &record);
  // Still zero with the data already in the store; the view takes it in only when RefreshViews
  // runs.
  EXPECT_EQ(0u, view->GetTotal());
  VUROzizXMLControlHistogram::RefreshViews(panel, &store, ids);
  EXPECT_GT(view->GetTotal(), 0u);
  // A dotted name moves the read-outs under its first part.
  Build(Describe(One("<histogram name=\"luma.view\"/>")));
  // With luma.view the read-out lands in lup3::Test.luma.RedIntegral, while the undotted
  // AdvancedHistogram above left it directly in lup3::Test.RedIntegral.
  EXPECT_EQ("A", store.GetStringValue("lup3::Test.luma.RedIntegral"));
}

}  // namespace

namespace {

class Lists : public Builder {};

// The first item's name, a, also names the list's parameter. The XML comment between the items
// must not count as an entry, which the expected count of 3 checks.
std::string ListXml(const std::string& attributes) {
  return "<listbox" + attributes +
         "><textitem name=\"a\" text=\"One\"/><!-- c --><textitem name=\"b\" text=\"Two\"/>"
         "<textitem name=\"c\" text=\"Three\"/></listbox>";
}

TEST_F(Lists, ListBoxAppliesAStoredIndexOnlyWithSingleSelection) {
  struct Case {
    std::string attributes;
    long stored;
    int selected;
    bool enabled;
  } cases[] = {
      {" multiselect=\"false\"", 1, 1, true},
      {" multiselect=\"false\"", 3, -1, true},  // beyond the items: ignored
      {"", 1, -1, true},                        // multiselect by default: never applied
      {" multiselect=\"false\" enabled=\"false\"", 2, 2, false},
      {" multiselect=\"false\" enabled=\"yes\"", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes + " " + std::to_string(c.stored));
    // Written anew in each round, as the store is shared and would otherwise still hold the
    // previous case's index.
    store.SetInt("lup3::Test.a.selectedIndex", int(c.stored), false);
    wxPanel* panel = Build(Describe(One(ListXml(c.attributes))));
    ListBox* list = nullptr;
    // The window is called listBox and not after its first item, so it is looked up by type. If no
    // child matches, the last failed cast leaves the pointer null for the assertion.
    for (wxWindow* w : panel->GetChildren())
      if ((list = dynamic_cast<ListBox*>(w))) break;
    ASSERT_NE(nullptr, list);
    EXPECT_EQ("listBox", list->GetName());
    EXPECT_EQ(3, list->GetCount());
    wxArrayInt chosen;
    list->GetSelections(chosen);
    EXPECT_EQ(c.selected < 0 ? 0u : 1u, chosen.size());
    // The size check above does not stop the test, so an empty selection must be kept from being
    // indexed.
    if (c.selected >= 0 && !chosen.empty()) {
      EXPECT_EQ(c.selected, chosen[0]);
    }
    EXPECT_EQ(c.enabled, list->IsEnabled());
    EXPECT_EQ("lup3::Test.a", ids[list->GetId()]);
    // The build only reads the index: even 3, which is beyond the items and selects nothing, stays
    // in the store.
    EXPECT_EQ(c.stored, store.GetIntValue("lup3::Test.a.selectedIndex"));
    panel->Destroy();
  }
}

TEST_F(Lists, TextBoxIsNamedByItsFirstChildAndDisabled) {
  wxPanel* panel = Build(Describe(One("<textbox><!-- skipped --><readout/></textbox>") + One("<textbox/>")));
  wxWindow* field = FindNamed(panel, "readout");
  ASSERT_NE(nullptr, field);
  EXPECT_FALSE(field->IsEnabled());
  EXPECT_EQ("lup3::Test.readout", ids[field->GetId()]);
  // The one problem comes from the second text box, which has no child element to take a name
  // from.
  EXPECT_EQ(1u, builder->GetProblems().size());
}

}  // namespace
