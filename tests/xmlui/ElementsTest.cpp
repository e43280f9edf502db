// Captions, comments, pictures, text buttons, check boxes and the control-point button: what each
// element reads, what it creates, and how bound controls follow the store both ways.
#include <string>

#include <vector>

#include <wx/mstream.h>
#include <wx/stattext.h>

#include "CheckBox.h"
#include "IconicButton.h"
#include "ImagePanel.h"
#include "TextualButton.h"
#include "XmlUiTestSupport.h"

using namespace xmluitest;

namespace {

// Builds one element at a time and checks the finished controls. One puts the element into a row
// and a control, Build makes a panel of it, and FindNamed fetches the control by its name. Three
// shared objects show the effects: ids maps a control's id to its full parameter name, store holds
// the parameter values, and sink records the events sent to the dialog. A user's change travels
// from the control to sink, through ids to the name, and from there into store.
std::string One(const std::string& element) { return "<row><control>" + element + "</control></row>"; }

// The panel's only row, without the panel margins: the row's item shape.
std::string ItemShape(wxPanel* panel) {
  // A panel of shape "V(H(22 X 22)+)" yields just X. A shape that starts differently or is too
  // short comes back whole, so that a failed comparison shows it in full.
  const std::string s = Shape(panel->GetSizer());
  const std::string head = "V(H(22 ", tail = " 22)+)";
  if (s.compare(0, head.size(), head) != 0 || s.size() < head.size() + tail.size()) return s;
  return s.substr(head.size(), s.size() - head.size() - tail.size());
}

class Elements : public Builder {};

// An empty or missing caption leaves a 28x28 gap and no control. The alignment is matched by exact
// case: "Center" is laid out like a label with no alignment. "right" puts a stretching spacer of
// weight 3 before the caption's weight of 1.
TEST_F(Elements, LabelLayoutsByAlignment) {
  struct Case {
    std::string element, shape;
  } cases[] = {
      {"<label><textitem name=\"leer\" text=\"\"/></label>", "V(28x28)*1"},
      {"<label/>", "V(28x28)*1"},
      {"<label><textitem name=\"c\" text=\"Cap\"/></label>", "V(12x12 W:c)*1"},
      {"<label alignment=\"Center\"><textitem name=\"c\" text=\"Cap\"/></label>", "V(12x12 W:c)*1"},
      {"<label alignment=\"right\"><textitem name=\"c\" text=\"Cap\"/></label>", "H(~*3 V(12x12 W:c)*1)*1"},
      {"<label alignment=\"center\"><textitem name=\"c\" text=\"Cap\"/></label>", "V(9x9 H(~ V(12x12 W:c) ~) 7x7)*1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    // The map would otherwise still hold the ids of the cases before, and the count below would be
    // wrong.
    ids.clear();
    wxPanel* panel = Build(Describe(One(c.element)));
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(c.shape, ItemShape(panel));
    // An id is registered only where a caption control was created.
    EXPECT_EQ(c.shape.find("W:c") != std::string::npos ? 1u : 0u, ids.size());
  }
}

TEST_F(Elements, LabelCaptionIsTranslatedGreyAndSizedByAlignment) {
  wxPanel* panel = Build(Describe(
      One("<label><textitem name=\"  known\" text=\"@tavLU.Tab.Advanced\"/></label>") +
      One("<label alignment=\"center\"><textitem name=\"plain\" text=\"As written\"/></label>")));
  auto* known = dynamic_cast<wxStaticText*>(FindNamed(panel, "known"));  // leading blanks removed
  ASSERT_NE(nullptr, known);
  // A text beginning with "@" is looked up as a key. The test asks only for some other, non-empty
  // text, so it does not depend on the wording.
  EXPECT_NE("@tavLU.Tab.Advanced", known->GetLabel());
  EXPECT_FALSE(known->GetLabel().empty());
  EXPECT_EQ(wxColour(154, 154, 154), known->GetForegroundColour());
  EXPECT_EQ(13, known->GetFont().GetPixelSize().y);
  EXPECT_EQ(wxFONTWEIGHT_NORMAL, known->GetFont().GetWeight());
  auto* plain = dynamic_cast<wxStaticText*>(FindNamed(panel, "plain"));
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ("As written", plain->GetLabel());
  // A centred caption is bold and one pixel taller than the plain one above.
  EXPECT_EQ(14, plain->GetFont().GetPixelSize().y);
  EXPECT_EQ(wxFONTWEIGHT_BOLD, plain->GetFont().GetWeight());
  EXPECT_EQ(1u, ids.count(known->GetId()));
  EXPECT_EQ("lup3::Test.known", ids[known->GetId()]);
  EXPECT_EQ(0u, store.GetCount());  // captions touch no parameter
}

TEST_F(Elements, CommentShowsTheElementsOwnContentInItalics) {
  wxPanel* panel = Build(Describe(One("<comment name=\"note\">written between the tags</comment>")));
  auto* note = dynamic_cast<wxStaticText*>(FindNamed(panel, "note"));
  ASSERT_NE(nullptr, note);
  // The text between the tags does not become the control's label, which stays empty.
  EXPECT_EQ("", note->GetLabel());
  EXPECT_EQ(wxFONTSTYLE_ITALIC, note->GetFont().GetStyle());
  // Unlike a label's caption, a comment registers no id.
  EXPECT_TRUE(ids.empty());
}

// With no bitmap to show, the size element decides. A side it does not give is 10, and a later
// size element replaces the earlier one entirely, so width 3 followed by height 4 gives 10 by 4.
// Without a size element, or with a side of 0, the picture is 0 by 0.
TEST_F(Elements, ImageLabelSubstitutesAMarkedPictureForAMissingBitmap) {
  struct Case {
    std::string children;
    wxSize size;
  } cases[] = {
      {"<textitem name=\"missing\"/><size width=\"16\" height=\"8\"/>", wxSize(16, 8)},
      {"<size/>", wxSize(10, 10)},
      {"<size width=\"3\"/><size height=\"4\"/>", wxSize(10, 4)},
      {"", wxSize(0, 0)},
      {"<size width=\"0\" height=\"5\"/>", wxSize(0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    wxPanel* panel = Build(Describe(One("<imagelabel name=\"pic\">" + c.children + "</imagelabel>")));
    auto* pic = dynamic_cast<ImagePanel*>(FindNamed(panel, "pic"));
    ASSERT_NE(nullptr, pic);
    EXPECT_EQ(c.size, pic->GetSize());
    if (c.size == wxSize(16, 8)) {
      // The grey background would show up as green 40, so the zero green below proves that the
      // substitute covers the whole area.
      const wxImage image = PaintPanel(pic, wxColour(40, 40, 40));
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
          // The mark is a black diagonal on red from (0,0) to (7,7); columns 8 to 15 are plain
          // red.
          const int red = x == y ? 0 : 200;
          EXPECT_EQ(red, image.GetRed(x, y)) << x << "," << y;
          EXPECT_EQ(0, image.GetGreen(x, y));
        }
    }
  }
}

TEST_F(Elements, ImageLabelRefusesHugeOrNonNumericSidesWithAMessage) {
  for (const char* side : {"100000", "-1", "12px", "", "1e9"}) {
    SCOPED_TRACE(side);
    wxPanel* panel =
        Build(Describe(One("<imagelabel name=\"pic\"><size width=\"" + std::string(side) + "\" height=\"6\"/></imagelabel>")));
    auto* pic = FindNamed(panel, "pic");
    ASSERT_NE(nullptr, pic);
    // Only the refused width falls back to 10; the valid height of 6 is kept.
    EXPECT_EQ(wxSize(10, 6), pic->GetSize());
    EXPECT_EQ(1u, builder->GetProblems().size());
  }
}

TEST_F(Elements, ImageLabelShowsTheFiltersBitmapAtItsOwnSize) {
  // A filter publishes its pictures as bitmap parameters holding a BMP file.
  wxImage picture(7, 5);
  picture.SetRGB(wxRect(0, 0, 7, 5), 10, 200, 30);
  wxMemoryOutputStream out;
  ASSERT_TRUE(picture.SaveFile(out, wxBITMAP_TYPE_BMP));
  std::vector<unsigned char> bytes(out.GetSize());
  out.CopyTo(bytes.data(), bytes.size());
  // The handle holds a bare pointer into bytes, so the vector has to outlive the use of the
  // handle.
  const _tavBitmapHandle handle{1, bytes.data(), int32_t(bytes.size())};
  store.SetBmpHandle("lup3::Test.logo", &handle);
  wxPanel* panel = Build(
      Describe(One("<imagelabel name=\"pic\"><textitem name=\"logo\"/><size width=\"30\" height=\"30\"/></imagelabel>")));
  auto* pic = FindNamed(panel, "pic");
  ASSERT_NE(nullptr, pic);
  // The bitmap's own 7 by 5 wins over the 30 by 30 of the size element, which matters only when
  // the bitmap is missing.
  EXPECT_EQ(wxSize(7, 5), pic->GetSize());
  const wxImage shown = PaintPanel(pic, wxColour(0, 0, 0));
  // The substitute picture has no green at all, so 200 proves that the stored bitmap is shown.
  EXPECT_EQ(200, shown.GetGreen(3, 2));
}

// The last text item replaces the earlier ones as a whole: in the case with "a" and "b" the
// tooltip "first" is gone, not inherited. A button without a text item is still created, with an
// empty name.
TEST_F(Elements, ButtonReadsItsLastTextItemAndRegistersItsIdOnly) {
  struct Case {
    std::string children;
    bool clickWhenOn;
    wxString label, tooltip, name;
  } cases[] = {
      {"<textitem name=\"save\" text=\"Save\" tooltip=\"Keep it\"/>", true, "Save", "Keep it", "save"},
      {"<textitem name=\"b\" isToggleButton=\"false\"/>", false, "", "", "b"},
      {"<textitem name=\"b\" isToggleButton=\"yes\"/>", true, "", "", "b"},
      {"<textitem name=\"b\" isToggleButton=\"True\"/>", false, "", "", "b"},
      {"<textitem name=\"a\" tooltip=\"first\"/><textitem name=\"b\" text=\"Second\"/>", true, "Second", "", "b"},
      {"", false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    ids.clear();
    wxPanel* panel = Build(Describe(One("<button>" + c.children + "<alignment alignment=\"right\"/></button>")));
    TextualButton* button = nullptr;
    // The button is searched by its class because in the last case it has no name to find it by.
    for (wxWindow* w : panel->GetChildren())
      if ((button = dynamic_cast<TextualButton*>(w))) break;
    ASSERT_NE(nullptr, button);
    EXPECT_EQ(c.name, button->GetName());
    EXPECT_EQ(c.label, button->GetLabel());
    EXPECT_EQ(c.tooltip, button->GetToolTipText());
    ASSERT_EQ(1u, ids.size());
    // With an empty name the registered name ends in the dot.
    EXPECT_EQ("lup3::Test." + c.name, ids[button->GetId()]);
    EXPECT_EQ(0u, store.GetCount());
    sink.events.clear();
    // The event stands in for a click and goes through the button's own handlers, so its arrival
    // in sink shows that the button is connected to the dialog.
    wxCommandEvent probe(wxEVT_COMMAND_BUTTON_CLICKED, button->GetId());
    button->GetEventHandler()->ProcessEvent(probe);
    ASSERT_EQ(1u, sink.events.size());
    // A text button sends no command string, while the control-point button carries
    // "controlpoint".
    EXPECT_EQ("", sink.events[0].command);
  }
}

// A stored value beats the default. Any non-zero value means on and is kept as it is, so 7 stays
// 7. Only the exact word "true" switches a default on, and the last default element counts: true,
// empty, false ends as off.
TEST_F(Elements, CheckBoxStartValueAndStore) {
  struct Case {
    std::string children;
    bool stored;
    long storedValue;
    bool on;
    long after;
  } cases[] = {
      {"<textitem name=\"c\" text=\"C\"/><default>false</default>", false, 0, false, 0},
      {"<textitem name=\"c\" text=\"C\"/><default>true</default>", false, 0, true, 1},
      {"<textitem name=\"c\" text=\"C\"/><default>true</default>", true, 0, false, 0},
      {"<textitem name=\"c\" text=\"C\"/><default>false</default>", true, 7, true, 7},
      {"<textitem name=\"c\" text=\"C\"/><default>True</default>", false, 0, false, 0},
      {"<textitem name=\"c\"/><default>true</default><default/><default>false</default>", false, 0, false, 0},
      {"<textitem name=\"c\"/>", false, 0, false, 0},  // no usable default: off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    // Each case needs a store and a builder of its own, since the parameter "c" created by one
    // case would count as stored in the next.
    DynamicParametersHostIPM fresh;
    VUROzizXMLBuilder b(&sink, wxEventHandler(Sink::OnControl), &ids, &fresh, nullptr);
    // The value must be there before the build, because the box reads it when it is bound.
    if (c.stored) fresh.SetInt("lup3::Test.c", int(c.storedValue), false);
    const std::string xml = Describe(One("<checkbox>" + c.children + "</checkbox>"));
    wxMemoryInputStream in(xml.data(), xml.size());
    b.LoadDescription(in, "lup3::Test");
    wxPanel* panel = b.Build(host, 0, "lup3::Test");
    auto* box = dynamic_cast<CheckBox*>(FindNamed(panel, "c"));
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(c.on, box->IsChecked());
    // Binding creates a missing parameter from the default, so a default of true leaves 1 in the
    // store.
    EXPECT_EQ(c.after, fresh.GetIntValue("lup3::Test.c"));
    // The box is bound to fresh, so the panel goes before that store leaves scope.
    panel->Destroy();
  }
  // The first child is the default element: no label or name, the default still counts.
  wxPanel* panel = Build(Describe(One("<checkbox><default>true</default></checkbox>")));
  // Without a text item the name is empty, and the parameter is called by the prefix and the dot
  // alone.
  EXPECT_EQ(1, store.GetIntValue("lup3::Test."));
  (void)panel;
}

TEST_F(Elements, CheckBoxFollowsTheStoreBothWays) {
  wxPanel* panel = Build(Describe(One("<checkbox><textitem name=\"c\" text=\"C\"/><default>false</default></checkbox>")));
  auto* box = dynamic_cast<CheckBox*>(FindNamed(panel, "c"));
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(wxColour(154, 154, 154), box->GetForegroundColour());
  // A change in the store reaches the box ...
  store.SetInt("lup3::Test.c", 1, true);
  EXPECT_TRUE(box->IsChecked());
  store.SetInt("lup3::Test.c", 0, true);
  EXPECT_FALSE(box->IsChecked());
  // ... and a click in the box reaches the dialog, which writes the store by the mapped name.
  sink.events.clear();
  // Toggle acts like the user's click and sends one event; the store changes above go the other
  // way.
  box->Toggle();
  ASSERT_EQ(1u, sink.events.size());
  // The event carries only the control's id, and the map turns it into the parameter to write.
  const wxString full = ids[sink.events[0].id];
  EXPECT_EQ("lup3::Test.c", full);
  store.SetInt(full, int(sink.events[0].integer), false);
  EXPECT_EQ(1, store.GetIntValue("lup3::Test.c"));
}

// The parameter already exists as a text, so the box cannot take its state from it. It starts from
// its default and leaves the text in place.
TEST_F(Elements, CheckBoxOverAParameterOfAnotherTypeLeavesItAlone) {
  store.SetString("lup3::Test.c", "text", false);
  wxPanel* panel = Build(Describe(One("<checkbox><textitem name=\"c\"/><default>true</default></checkbox>")));
  auto* box = dynamic_cast<CheckBox*>(FindNamed(panel, "c"));
  ASSERT_NE(nullptr, box);
  EXPECT_TRUE(box->IsChecked());
  EXPECT_EQ("text", store.GetStringValue("lup3::Test.c"));
}

// Here the first text item gives the name, whereas a text button takes the last one. The pushed
// state lives in a parameter of its own, the name followed by ".State".
TEST_F(Elements, ControlPointButtonKeepsItsPushedStateInTheStore) {
  wxPanel* panel = Build(Describe(
      "<row><control tooltip=\"@tavLU.Tab.Advanced\"><controlpointbutton><textitem name=\"cp\"/>"
      "<textitem name=\"ignored\"/></controlpointbutton></control></row>"));
  auto* button = dynamic_cast<IconicButton*>(FindNamed(panel, "cp"));
  ASSERT_NE(nullptr, button);
  // The tooltip comes from the enclosing control element and is shown as written, without the
  // lookup a caption gets.
  EXPECT_EQ("@tavLU.Tab.Advanced", button->GetToolTipText());
  EXPECT_EQ(wxSize(19, 17), button->GetSize());
  EXPECT_EQ("controlpoint", button->GetCommandString());
  // Starting from true, a false afterwards can only have been read from the store.
  bool state = true;
  ASSERT_TRUE(store.GetBool("lup3::Test.cp.State", &state));
  EXPECT_FALSE(state);
  EXPECT_FALSE(button->IsToggled());
  ASSERT_EQ(1u, ids.size());
  EXPECT_EQ("lup3::Test.cp", ids[button->GetId()]);  // the button's name, not the state's
  store.SetBool("lup3::Test.cp.State", true, true);
  EXPECT_TRUE(button->IsToggled());
  // A stored state pushes the next build's button in; clicks are sent while it is in.
  wxPanel* again = Build(Describe(One("<controlpointbutton><textitem name=\"cp\"/></controlpointbutton>")));
  auto* second = dynamic_cast<IconicButton*>(FindNamed(again, "cp"));
  ASSERT_NE(nullptr, second);
  // The new button was never clicked, so its pushed state comes from the value stored above.
  EXPECT_TRUE(second->IsToggled());
}

}  // namespace
