// Layout elements: panel margins, rows, columns, grids, tooltip contexts, tab pages, twirlers and
// the twirler form of a tab with its kept open state. Shapes are the sizer trees (see Shape).
#include <string>

#include <wx/notebook.h>

#include "BaseButton.h"
#include "Twirler.h"
#include "XmlUiTestSupport.h"

using namespace xmluitest;

namespace {

std::string Label(const std::string& name, const std::string& text = "T", const std::string& align = "") {
  return "<label" + (align.empty() ? std::string() : " alignment=\"" + align + "\"") + "><textitem name=\"" + name +
         "\" text=\"" + text + "\"/></label>";
}
std::string Check(const std::string& name) { return "<checkbox><textitem name=\"" + name + "\"/></checkbox>"; }
std::string Row(const std::string& controls) { return "<row>" + controls + "</row>"; }
std::string Ctl(const std::string& element) { return "<control>" + element + "</control>"; }
std::string Col(const std::string& element) { return "<col>" + element + "</col>"; }

// Twirler form of a tab as the filters write it: page 1 full size, page 2 small.
std::string TwirlerTab(const std::string& name) {
  return "<tab name=\"" + name + "\"><twirlercontrol title=\"@tavLU.AdvancedTab.ShadowsHilights.Label\"/>"
         "<tabpage>" + Row(Ctl(Label("big"))) + "</tabpage><tabpage>" + Row(Ctl(Label("small"))) + "</tabpage></tab>";
}

class Layout : public Builder {};

TEST_F(Layout, RowsOfSingleControlsArePaddedTo22PixelsAndWideItemsPlacedDirectly) {
  wxPanel* panel = Build(Describe(Row(Ctl(Label("a"))) + Row(Ctl(Label("leer", ""))) + Row(TwirlerTab("LUPTab"))));
  ASSERT_NE(nullptr, panel);
  EXPECT_EQ("V(H(22 V(12x12 W:a)*1 22)+ H(22 V(28x28)*1 22)+ W:twirler+)", Shape(panel->GetSizer()));
}

TEST_F(Layout, PanelWithoutRowsFirstLaysItsChildrenSideBySide) {
  // The first stacked child is a column: everything goes side by side, margins outside only.
  wxPanel* a = Build(Describe(Ctl(Label("x")) + Col(Ctl(Label("a"))) + Row(Ctl(Label("b")))));
  EXPECT_EQ("H(22 V(12x12 W:x)*1 V(12x12 W:a)*1 V(12x12 W:b)*1 22)", Shape(a->GetSizer()));
  // A control before the first row does not change the vertical layout.
  wxPanel* b = Build(Describe(Ctl(Label("x")) + Row(Ctl(Label("a")))));
  EXPECT_EQ("V(H(22 V(12x12 W:x)*1 22)+ H(22 V(12x12 W:a)*1 22)+)", Shape(b->GetSizer()));
  wxPanel* c = Build(Describe(""));
  EXPECT_EQ("H(22 22)", Shape(c->GetSizer()));
}

TEST_F(Layout, RowPushesRightAlignedItemsOnlyAmongOthers) {
  // Alone in its row the check box keeps no alignment: no stretching spacer in front of it.
  wxPanel* alone = Build(Describe(Row(Ctl(Check("c")))));
  EXPECT_EQ("V(H(22 V(10x10 W:c> 9x9)*1 22)+)", Shape(alone->GetSizer()));
  wxPanel* two = Build(Describe(Row(Col(Ctl(Label("a"))) + Col(Ctl(Check("c"))))));
  EXPECT_EQ("V(H(22 H(V(12x12 W:a)*1 ~ V(10x10 W:c> 9x9)*1)*1 22)+)", Shape(two->GetSizer()));
}

TEST_F(Layout, ColumnPadsItsItemsToTheWidestReach) {
  // A tab reaches 22 pixels to each side, a label none: the label is padded 22 and 22.
  wxPanel* panel = Build(Describe(Row(Col(Ctl(Label("a")) + TwirlerTab("t")))));
  EXPECT_EQ("V(V(H(22 V(12x12 W:a)*1 22)+ W:twirler+)+)", Shape(panel->GetSizer()));
  // A column of one passes its item up as it is.
  wxPanel* one = Build(Describe(Col(Ctl(Label("a")))));
  EXPECT_EQ("H(22 V(12x12 W:a)*1 22)", Shape(one->GetSizer()));
}

TEST_F(Layout, GridPlacesItemsByColumnAndPadsEachColumn) {
  const std::string five = Ctl(Label("a")) + TwirlerTab("t") + Ctl(Label("c")) + Ctl(Label("d")) + Ctl(Label("e"));
  wxPanel* panel = Build(Describe(Row("<grid cols=\"2\">" + five + "</grid>")));
  // Column 0 holds a, c, e (no reach); column 1 the tab (22) and d, padded to 22 and 22.
  EXPECT_EQ("V(H(22 G2(V(12x12 W:a)*1+ W:twirler*1+ V(12x12 W:c)*1+ H(22 V(12x12 W:d)*1+ 22)+ V(12x12 W:e)*1+))+)",
            Shape(panel->GetSizer()));
}

TEST_F(Layout, GridWithoutAUsableColumnCountIsLeftOut) {
  for (const char* cols : {"", "0", "-2", "two", "99999999999999999999", "1e3", "10001"}) {
    SCOPED_TRACE(cols);
    wxPanel* panel =
        Build(Describe(Row("<grid cols=\"" + std::string(cols) + "\" rows=\"1000000\">" + Ctl(Label("a")) + "</grid>")));
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(nullptr, FindNamed(panel, "a"));
    ASSERT_EQ(1u, builder->GetProblems().size());
    EXPECT_NE(wxNOT_FOUND, builder->GetProblems()[0].Find("<grid>"));
  }
  // Too few rows for the items: the grid grows instead of refusing items.
  wxPanel* grows = Build(Describe(Row("<grid cols=\"1\" rows=\"1\">" + Ctl(Label("a")) + Ctl(Label("b")) + "</grid>")));
  EXPECT_NE(nullptr, FindNamed(grows, "b"));
}

TEST_F(Layout, InnerControlTooltipAppliesAndAnInnerControlWithoutOneClearsIt) {
  auto cp = [&](const std::string& n) { return "<controlpointbutton><textitem name=\"" + n + "\"/></controlpointbutton>"; };
  wxPanel* panel = Build(Describe(Row("<control tooltip=\"outer\"><control tooltip=\"@inner.key\">" + cp("a") +
                                      "</control></control>") +
                                  Row("<control tooltip=\"outer\"><control>" + cp("b") + "</control></control>") +
                                  Row("<control tooltip=\"outer\">" + cp("c") + "</control>")));
  ASSERT_NE(nullptr, panel);
  EXPECT_EQ("@inner.key", FindNamed(panel, "a")->GetToolTipText());  // used as written
  EXPECT_EQ("", FindNamed(panel, "b")->GetToolTipText());
  EXPECT_EQ("outer", FindNamed(panel, "c")->GetToolTipText());
}

TEST_F(Layout, TabPagesAndTwirlersArePanelsWithTheirOwnLayout) {
  wxPanel* panel = Build(Describe(Row("<twirler title=\"@tavLU.Tab.Advanced\">" + Row(Ctl(Label("in"))) + "</twirler>")));
  auto* twirler = dynamic_cast<Twirler*>(FindNamed(panel, "twirler"));
  ASSERT_NE(nullptr, twirler);
  EXPECT_FALSE(twirler->IsExpanded());  // a plain twirler always starts collapsed
  wxWindow* inner = FindNamed(twirler, "panel");
  ASSERT_NE(nullptr, inner);
  EXPECT_EQ("V(H(22 V(12x12 W:in)*1 22)+)", Shape(inner->GetSizer()));
  EXPECT_EQ(0u, ids.count(twirler->GetId()));  // keeps no state: not registered
  EXPECT_EQ(nullptr, store.GetParam("lup3::Test..open"));
}

TEST_F(Layout, TwirlerTabKeepsItsOpenStateInTheStore) {
  store.SetBool("lup3::Test.LUPTab.open", true, false);
  wxPanel* panel = Build(Describe(Row(TwirlerTab("LUPTab"))));
  auto* twirler = dynamic_cast<Twirler*>(FindNamed(panel, "twirler"));
  ASSERT_NE(nullptr, twirler);
  EXPECT_TRUE(twirler->IsExpanded());
  EXPECT_TRUE(FindNamed(twirler, "big")->GetParent()->IsShown());
  EXPECT_FALSE(FindNamed(twirler, "small")->GetParent()->IsShown());
  ASSERT_EQ(1u, ids.count(twirler->GetId()));
  EXPECT_EQ("lup3::Test.LUPTab", ids[twirler->GetId()]);

  // The user collapses it: the dialog hears the page change under the tab's id ...
  wxCommandEvent click(wxEVT_BUTTON, Twirler::kHeaderId);
  click.SetEventObject(twirler->GetHeader());
  twirler->GetEventHandler()->ProcessEvent(click);
  ASSERT_EQ(1u, sink.events.size());
  EXPECT_EQ(wxEVT_COMMAND_NOTEBOOK_PAGE_CHANGED, sink.events[0].type);
  EXPECT_EQ("lup3::Test.LUPTab", ids[sink.events[0].id]);
  EXPECT_FALSE(twirler->IsExpanded());
  // ... stores false, and the next build starts collapsed; nothing was written by the build.
  store.SetBool("lup3::Test.LUPTab.open", false, false);
  auto* again = dynamic_cast<Twirler*>(FindNamed(Build(Describe(Row(TwirlerTab("LUPTab")))), "twirler"));
  ASSERT_NE(nullptr, again);
  EXPECT_FALSE(again->IsExpanded());
  EXPECT_EQ(nullptr, store.GetParam("lup3::Test.other.open"));
  Build(Describe(Row(TwirlerTab("other"))));
  EXPECT_EQ(nullptr, store.GetParam("lup3::Test.other.open"));
}

TEST_F(Layout, TwirlerTabWithoutAUsablePageIsLeftOut) {
  wxPanel* none = Build(Describe(Row("<tab name=\"t\"><twirlercontrol title=\"x\"/><!-- no page --></tab>")));
  EXPECT_EQ(nullptr, FindNamed(none, "twirler"));
  EXPECT_EQ(1u, builder->GetProblems().size());
  // A page that is no window (a row) cannot be shown by a twirler.
  wxPanel* row = Build(Describe(Row("<tab name=\"t\"><twirlercontrol/>" + Row(Ctl(Label("r"))) + "</tab>")));
  EXPECT_EQ(nullptr, FindNamed(row, "twirler"));
  EXPECT_EQ(nullptr, FindNamed(row, "r"));
  // One page only: page 1, no page 2.
  wxPanel* one = Build(Describe(Row("<tab name=\"t\"><twirlercontrol/><tabpage>" + Row(Ctl(Label("p"))) +
                                    "</tabpage></tab>")));
  EXPECT_NE(nullptr, FindNamed(one, "p"));
}

}  // namespace
