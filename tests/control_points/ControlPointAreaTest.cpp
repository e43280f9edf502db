// The control-point area as the builder adds it to a filter's panel: its list follows the points
// of the filter's overlay list ("Control Point 3 - 43%"), a selection in the list selects the
// points and a pointer selection shows in the list, and the controls are enabled as the points
// allow.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/mstream.h>

#include "BigIconicButton.h"
#include "ControlPointArea.h"
#include "ControlPointOverlay.h"
#include "ControlPointSupport.h"
#include "DynamicParametersHostIPM.h"
#include "KitTestSupport.h"
#include "ListBox.h"
#include "Slider.h"
#include "TextualButton.h"
#include "Twirler.h"

namespace {

// The tests build a one-checkbox panel from XML, let the builder append the control-point area,
// and find that area by its window name. Two overlay lists stand behind it: slot 1 belongs to the
// filter under test, slot 0 to another filter whose points must stay out of the area. Points go
// into a list and the area follows the list's notifications, while button and slider state passes
// through the parameter store. Values that the area should start from must therefore be in the
// store before Build.
const wxString F = "lup3::Vignette";

// Records which parameter each control event belongs to, by looking up the event's id in the map
// the builder filled. The ids pointer must be set before the first event, since the handler
// dereferences it unchecked.
struct Sink : wxEvtHandler {
  std::vector<std::string> names;
  ParameterIdMap* ids = nullptr;
  void OnControl(wxCommandEvent& e) { names.push_back((*ids)[e.GetId()].ToStdString()); }
};

class Area : public kittest::KitTest {
 protected:
  void SetUp() override {
    kittest::KitTest::SetUp();
    // The largest size is static and outlives the test, so TearDown sets it back to 1.0.
    ControlPointType::SetMaximumSize(200.0);
    table["selection"] = ControlPointType::GetSelectionType();
    lists[0] = new PreviewChildObjectList(0, "lup3::Other");
    lists[1] = new PreviewChildObjectList(0, F);
    sink.ids = &ids;
  }
  void TearDown() override {
    // The dialog deletes its lists (which send nothing) before its windows go.
    for (PreviewChildObjectList*& l : lists) {
      // Nulling each entry leaves no dangling pointer in the array the builder was constructed
      // with.
      delete l;
      l = nullptr;
    }
    builder.reset();
    ControlPointType::SetMaximumSize(1.0);
    kittest::KitTest::TearDown();
  }
  // Returns null both when no panel is built and when the panel holds no area, because the cast of
  // a window that was not found is null too. The extra XML lands beside the uidescription, inside
  // ipm.
  VUROzizFilterControlPointArea* Build(const std::string& extra = "") {
    builder = std::make_unique<VUROzizXMLBuilder>(&sink, wxCommandEventHandler(Sink::OnControl), &ids, &store,
                                                  lists);
    builder->SetControlPointAreaFactory(VUROzizFilterControlPointArea::Factory());
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ipm><uidescription name=\"Test\"><row>"
                            "<control><checkbox><textitem name=\"check\"/></checkbox></control></row>"
                            "</uidescription>" + extra + "</ipm>";
    wxMemoryInputStream in(xml.data(), xml.size());
    builder->LoadDescription(in, F);
    // The 1 is the slot of this filter's list in lists; the gallery, with a single list, passes 0.
    wxPanel* built = builder->Build(panel(), 1, F);
    if (!built) return nullptr;
    built->SetSize(wxSize(300, 600));
    Show();
    return dynamic_cast<VUROzizFilterControlPointArea*>(built->FindWindow("ControlPointArea"));
  }
  // The constructor puts the point into the list, so count - 1 is its own index: the first point
  // gets 0 and shows as "Control Point 1". Setting a named value notifies nobody, hence the
  // explicit notification that makes the area read the opacity.
  PreviewChildGenericControlPoint* Add(int list, double opacity) {
    auto* p = new PreviewChildGenericControlPoint(lists[list], wxRect(0, 0, 400, 300), *wxNORMAL_FONT,
                                                  wxPoint(10, 10), &table, "selection");
    p->SetValue("opacity", opacity);
    p->SetIndex(int(lists[list]->GetCount()) - 1);
    lists[list]->NotifyValueChanged(p, wxString(), 0, 0.0);
    return p;
  }
  static std::vector<std::string> Rows(ListBox* box) {
    std::vector<std::string> out;
    for (int i = 0; i < box->GetCount(); ++i) out.push_back(box->GetString(i).ToStdString());
    return out;
  }

  ControlPointTypeMap table;
  PreviewChildObjectList* lists[2] = {nullptr, nullptr};
  DynamicParametersHostIPM store;
  ParameterIdMap ids;
  Sink sink;
  // Declared last and so destroyed first, ahead of the store, ids and sink it was handed.
  std::unique_ptr<VUROzizXMLBuilder> builder;
};

TEST_F(Area, WithoutPointsOneDisabledLineAndTheBaseEffectStoredAtFull) {
  VUROzizFilterControlPointArea* area = Build();
  ASSERT_TRUE(area);
  EXPECT_EQ(std::vector<std::string>{"0 Control Points used"}, Rows(area->GetPointList()));
  EXPECT_FALSE(area->GetPointList()->IsEnabled());
  EXPECT_FALSE(area->GetClearButton()->IsEnabled());
  EXPECT_FALSE(area->GetDeleteButton()->IsEnabled());
  EXPECT_TRUE(area->GetBaseEffectSlider()->IsEnabled());
  EXPECT_EQ(100, area->GetBaseEffectSlider()->GetValue());
  EXPECT_EQ(100, store.GetIntValue(F + ".SliderBaseEffect"));
  for (const char* b : {"BtnAddSelectionCP100", "BtnAddSelectionCP0", "BtnAddSelectionCP100Small",
                        "BtnAddSelectionCP0Small"}) {
    // Starting from true shows that the false comes from the store and is not just an untouched
    // variable.
    bool on = true;
    EXPECT_TRUE(store.GetBool(F + "." + b, &on)) << b;
    EXPECT_FALSE(on);
  }
  EXPECT_FALSE(area->GetSection()->IsExpanded());
  EXPECT_EQ("controlpoint", area->GetAddFullButton()->GetCommandString());
}

TEST_F(Area, AFilterWithItsOwnPointDescriptionGetsNoArea) {
  EXPECT_EQ(nullptr, Build("<cpdescription><cptype name=\"t\"/></cpdescription>"));
}

TEST_F(Area, TheListNamesEveryPointWithItsRoundedOpacity) {
  // Both entries precede Build: the slider then starts at 40 instead of the default 100, and the
  // section starts open.
  store.SetInt(F + ".SliderBaseEffect", 40, false);
  store.SetBool(F + ".controlPointTab.open", true, false);
  VUROzizFilterControlPointArea* area = Build();
  ASSERT_TRUE(area);
  EXPECT_EQ(40, area->GetBaseEffectSlider()->GetValue());
  EXPECT_TRUE(area->GetSection()->IsExpanded());
  Add(1, 100);
  Add(1, 0);
  // 42.6 tells rounding from truncation: the row must say 43%, not 42%.
  PreviewChildGenericControlPoint* third = Add(1, 42.6);
  EXPECT_EQ((std::vector<std::string>{"Control Point 1 - 100%", "Control Point 2 - 0%", "Control Point 3 - 43%"}),
            Rows(area->GetPointList()));
  EXPECT_TRUE(area->GetPointList()->IsEnabled());
  // Clear needs only a point in the list, Delete a selected one.
  EXPECT_TRUE(area->GetClearButton()->IsEnabled());
  EXPECT_FALSE(area->GetDeleteButton()->IsEnabled());
  // Another filter's points are not listed.
  Add(0, 50);
  EXPECT_EQ(3, area->GetPointList()->GetCount());
  // A dragged opacity rebuilds the list at every change of value.
  third->SetSelected(true);
  // A new point takes its first press as one on the knob, wherever it lands. This hover ends that
  // state, so the press below reaches the opacity thumb.
  third->OnMouseMove({0, 0}, cptest::View(400, 300), nullptr, true);
  // The opacity thumb's centre: 36 + (int)(0.426 x 95 + 0.5) + 2 = 78; 19 pixels on is + 20.
  third->OnLeftDown({78, 25}, cptest::View(400, 300), nullptr, true);
  // 42.6 + 20 = 62.6 snaps to 63, and the row changes without the test notifying the list itself.
  third->OnDrag({97, 25}, cptest::View(400, 300), nullptr);
  EXPECT_EQ("Control Point 3 - 63%", Rows(area->GetPointList())[2]);
  EXPECT_TRUE(area->GetPointList()->IsSelected(2));
  EXPECT_TRUE(area->GetDeleteButton()->IsEnabled());
}

TEST_F(Area, ListAndPointSelectionsStayInStep) {
  VUROzizFilterControlPointArea* area = Build();
  ASSERT_TRUE(area);
  // Braced initialisers run left to right, so p[0] to p[2] match rows 0 to 2.
  PreviewChildGenericControlPoint* p[3] = {Add(1, 10), Add(1, 20), Add(1, 30)};
  PreviewChildGenericControlPoint* elsewhere = Add(0, 50);
  elsewhere->SetSelected(true);
  ListBox* box = area->GetPointList();
  // The row rectangles are asked for next, so the layout has to be settled first.
  box->Layout();
  kittest::Pump();
  // Pick rows 1 and 3 in the list like a person: click, then Control-click.
  kittest::Click(box, box->GetRowRect(0).GetPosition() + wxPoint(3, 3));
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetPosition(box->GetRowRect(2).GetPosition() + wxPoint(3, 3));
  down.SetControlDown(true);
  // On macOS ControlDown stands for the Command key and the raw flag for the Control key;
  // elsewhere they are the same. Setting both holds the modifier on each platform.
  down.SetRawControlDown(true);
  box->GetEventHandler()->ProcessEvent(down);
  wxMouseEvent up(wxEVT_LEFT_UP);
  up.SetPosition(down.GetPosition());
  box->GetEventHandler()->ProcessEvent(up);
  kittest::Pump();
  EXPECT_TRUE(p[0]->IsSelected());
  EXPECT_FALSE(p[1]->IsSelected());
  EXPECT_TRUE(p[2]->IsSelected());
  EXPECT_TRUE(elsewhere->IsSelected());  // the list's selection is not exclusive across filters
  EXPECT_TRUE(area->GetDeleteButton()->IsEnabled());

  // Pressing a point on the preview leaves exactly its row selected.
  for (PreviewChildGenericControlPoint* q : p) q->Deselect();
  // All three points lie at (10, 10), so the press is handed straight to p[1] instead of being
  // found by position.
  p[1]->OnLeftDown({10, 10}, cptest::View(400, 300), nullptr, true);
  EXPECT_FALSE(box->IsSelected(0));
  EXPECT_TRUE(box->IsSelected(1));
  EXPECT_FALSE(box->IsSelected(2));
  p[1]->Deselect();
  EXPECT_FALSE(area->GetDeleteButton()->IsEnabled());
  // Removing every point brings the disabled line back.
  for (PreviewChildGenericControlPoint* q : p) delete q;
  EXPECT_EQ(std::vector<std::string>{"0 Control Points used"}, Rows(box));
  EXPECT_FALSE(box->IsEnabled());
  EXPECT_FALSE(area->GetClearButton()->IsEnabled());
}

TEST_F(Area, ItsButtonsAndSliderReachTheDialogUnderTheirParameterNames) {
  VUROzizFilterControlPointArea* area = Build();
  ASSERT_TRUE(area);
  // Without a point the Clear button is disabled and the first click would report nothing.
  Add(1, 10);
  kittest::Click(area->GetClearButton(), wxPoint(5, 5));
  kittest::Click(area->GetAddNoneButton(), wxPoint(5, 5));
  kittest::Pump();
  // Exactly these two names, in click order: adding the point must not send a control event of its
  // own.
  EXPECT_EQ((std::vector<std::string>{"lup3::Vignette.BtnClearControlPoints", "lup3::Vignette.BtnAddSelectionCP0"}),
            sink.names);
  // The dialog presses an add button through its parameter.
  store.SetBool(F + ".BtnAddSelectionCP0", true, true);
  EXPECT_TRUE(area->GetAddNoneButton()->IsToggled());
}

}  // namespace
