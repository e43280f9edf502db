// The twirler: building both looks, the order of a header click, and the header's geometry.
#include <wx/notebook.h>
#include <wx/sizer.h>

#include "KitTestSupport.h"
#include "Twirler.h"

namespace {

using kittest::At;
using kittest::Rgb;

// Build makes one twirler under the test panel and leaves its three windows in the pointers below.
// Tests that make their own twirler do not call Build, so the pointers stay null there. The
// windows belong to their wx parents, so nothing is deleted here.
class TwirlerFixture : public kittest::KitTest {
 protected:
  // A boxed twirler with content and alternate; headerFirst chooses their side of the header.
  void Build(bool expanded, bool headerFirst) {
    // The id 55 is what the click test expects in the event sent to the outside, as opposed to the
    // header's own id 1000.
    twirler = new Twirler(panel(), 55, 22, 22);
    content = new wxPanel(twirler, wxID_ANY, wxDefaultPosition, wxSize(150, 60));
    alternate = new wxPanel(twirler, wxID_ANY, wxDefaultPosition, wxSize(150, 20));
    twirler->SetContent("Control points", content, alternate, false, expanded, headerFirst);
    auto* s = new wxBoxSizer(wxVERTICAL);
    s->Add(twirler, 0, wxEXPAND);
    panel()->SetSizer(s);
    // The size is set by hand and laid out before Show, so the header has a real position that a
    // test can compare before and after a click.
    twirler->SetSize(200, 120);
    twirler->Layout();
    Show();
  }
  void ClickHeader() { kittest::Click(twirler->GetHeader(), wxPoint(5, 3)); }
  Twirler* twirler = nullptr;
  wxPanel* content = nullptr;
  wxPanel* alternate = nullptr;
};

TEST_F(TwirlerFixture, HeaderClickTogglesShowsNotifiesThenLaysOut) {
  Build(true, false);
  TwirlerButton* header = twirler->GetHeader();
  EXPECT_EQ(1000, header->GetId());
  EXPECT_TRUE(twirler->IsExpanded());
  EXPECT_FALSE(alternate->IsShown());
  // Kept from before the click for two comparisons: during the event the header must still be
  // here, and afterwards it must be higher up. With the content above the header, collapsing swaps
  // 60 px of content for the 20 px alternate.
  const int headerYExpanded = header->GetPosition().y;  // below the 60-px content
  // The recorder sits on the twirler's parent and listens for the button click too. A click that
  // travelled past the twirler would make the count below 2 instead of 1.
  kittest::Recorder rec(panel(), {wxEVT_NOTEBOOK_PAGE_CHANGED, wxEVT_COMMAND_BUTTON_CLICKED});
  // The starting values are the opposite of what is expected, so the checks below also fail if the
  // callback does not run.
  bool toggledAtEvent = true, shownAtEvent = true, altAtEvent = false;
  int headerYAtEvent = -1;
  rec.also = [&](wxEvent& e) {
    if (e.GetEventType() != wxEVT_NOTEBOOK_PAGE_CHANGED) return;
    toggledAtEvent = header->IsToggled();
    shownAtEvent = static_cast<Twirler*>(e.GetEventObject())->IsExpanded();
    altAtEvent = alternate->IsShown();
    headerYAtEvent = header->GetPosition().y;
  };
  ClickHeader();
  ASSERT_EQ(1u, rec.events.size());  // the click itself does not travel on
  const kittest::Seen& e = rec.events[0];
  EXPECT_EQ(wxEVT_NOTEBOOK_PAGE_CHANGED, e.type);
  EXPECT_EQ(55, e.id);
  EXPECT_EQ(twirler, e.object);
  // Both clicks report selection 0 and old selection 1, whichever way the twirler went. A listener
  // has to ask IsExpanded for the new state.
  EXPECT_EQ(0, e.selection);
  EXPECT_EQ(1, e.oldSelection);
  // Toggle and visibility came first, the layout after the event.
  EXPECT_FALSE(toggledAtEvent);
  EXPECT_FALSE(shownAtEvent);
  EXPECT_TRUE(altAtEvent);
  EXPECT_EQ(headerYExpanded, headerYAtEvent);
  EXPECT_LT(header->GetPosition().y, headerYExpanded);
  // Together with the boxed test below, the index works out as 2 for expanded plus 1 for hover:
  // collapsed and hovered is 1, expanded and idle is 2, expanded and hovered is 3.
  EXPECT_EQ(1, header->IndicatorIndex());  // collapsed, pointer still over it
  // Again: everything back, the same event values.
  ClickHeader();
  ASSERT_EQ(2u, rec.events.size());
  EXPECT_EQ(0, rec.events[1].selection);
  EXPECT_EQ(1, rec.events[1].oldSelection);
  EXPECT_TRUE(twirler->IsExpanded());
  EXPECT_FALSE(alternate->IsShown());
  EXPECT_EQ(headerYExpanded, header->GetPosition().y);
}

// Two-step creation by run-time class name: an unregistered class gives null, which the cast
// passes on to the assertion. Create then supplies the parent and sizes.
TEST_F(TwirlerFixture, CreatedByClassName) {
  wxObject* made = wxCreateDynamicObject("Twirler");
  Twirler* t = dynamic_cast<Twirler*>(made);
  ASSERT_NE(nullptr, t);
  ASSERT_TRUE(t->Create(panel(), wxID_ANY, 22, 22));
  EXPECT_EQ("twirler", t->GetName());
  EXPECT_FALSE(t->IsExpanded());  // no content yet
}

// The twirler reacts to the id 1000 in a click that rises from its content, not to the header as
// the sender. A control inside the content that used this id would toggle it as well.
TEST_F(TwirlerFixture, ReservedIdFromInsideToggles) {
  Build(true, true);
  wxCommandEvent fromInside(wxEVT_COMMAND_BUTTON_CLICKED, 1000);
  content->GetEventHandler()->ProcessEvent(fromInside);
  EXPECT_FALSE(twirler->IsExpanded());
  EXPECT_FALSE(twirler->GetHeader()->IsToggled());
}

TEST_F(TwirlerFixture, SetExpandedIsSilent) {
  Build(true, true);
  kittest::Recorder rec(panel(), {wxEVT_NOTEBOOK_PAGE_CHANGED});
  // Changes content, alternate and header just as a click does, but without the event, so code
  // that sets the state does not hear its own change.
  twirler->SetExpanded(false);
  EXPECT_FALSE(twirler->IsExpanded());
  EXPECT_TRUE(alternate->IsShown());
  EXPECT_FALSE(twirler->GetHeader()->IsToggled());
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(TwirlerFixture, SizerOrderFollowsHeaderFirst) {
  for (bool headerFirst : {false, true}) {
    SCOPED_TRACE(headerFirst);
    Twirler* t = new Twirler(panel(), wxID_ANY, 10);
    wxPanel* c = new wxPanel(t, wxID_ANY);
    wxPanel* a = new wxPanel(t, wxID_ANY);
    t->SetContent("x", c, a, false, true, headerFirst);
    const wxSizerItemList& items = t->GetBoxSizer()->GetChildren();
    ASSERT_EQ(5u, items.size());
    std::vector<wxSizerItem*> v(items.begin(), items.end());
    // Header first gives spacer 0, header row 1, gap 2, content 3, alternate 4. Otherwise content
    // 0 and alternate 1 come first, then spacer 2, row 3 and gap 4.
    const size_t spacer = headerFirst ? 0 : 2;
    EXPECT_EQ(c, v[headerFirst ? 3 : 0]->GetWindow());
    EXPECT_EQ(a, v[headerFirst ? 4 : 1]->GetWindow());
    EXPECT_TRUE(v[spacer]->IsSpacer());
    EXPECT_EQ(wxSize(0, 0), v[spacer]->GetSpacer());
    EXPECT_TRUE(v[spacer + 1]->IsSizer());  // the header row: separator, header, separator
    EXPECT_EQ(3u, v[spacer + 1]->GetSizer()->GetChildren().size());
    EXPECT_EQ(wxSize(5, 5), v[spacer + 2]->GetSpacer());
  }
}

TEST_F(TwirlerFixture, CompactHeaderGeometry) {
  Twirler* t = new Twirler(panel(), wxID_ANY, 0);
  wxPanel* c = new wxPanel(t, wxID_ANY, wxDefaultPosition, wxSize(100, 30));
  t->SetCompactContent("Details", c, true, false);
  EXPECT_FALSE(t->IsExpanded());
  EXPECT_EQ(t->GetBoxSizer()->GetMinSize(), t->GetMinSize());  // fitted
  TwirlerButton* h = t->GetHeader();
  h->SetSize(120, 20);
  wxCoord tw = 0, th = 0, d = 0;
  h->GetTextExtent("Details", &tw, &th, &d);
  // Integer division keeps the side odd, so the triangle has a middle pixel. With th 16 the side
  // is 9; with tw 40 the label starts at x 80 and the indicator at 120 - 40 - 9 - 4 = 67.
  const int side = (th / 4) * 2 + 1;
  EXPECT_EQ(wxRect(120 - tw, (20 - th) / 2, tw, th), h->GetLabelRect());
  EXPECT_EQ(wxRect(120 - tw - side - 4, (20 - side) / 2, side, side), h->GetIndicatorRect());
  EXPECT_EQ(1, side % 2);
  EXPECT_EQ(wxSize(tw + 3 + ((th + d) / 2) * 2, th + d), h->GetBestSize());
  // Painted triangle: collapsed points right (its right half is lit at mid-height, the top
  // right corner is not); expanded points down (lit just under the middle of its top edge).
  const wxRect r = h->GetIndicatorRect();
  // These are the last pixels inside the square, hence the - 1. For a side of 9 half is 4, so
  // right - half + 1 lies one pixel past the centre.
  const int right = r.x + r.width - 1, bottom = r.y + r.height - 1, half = side / 2;
  wxImage img = kittest::Paint(h);
  EXPECT_EQ((Rgb{154, 154, 154}), At(img, right - half + 1, r.y + half));
  EXPECT_EQ((Rgb{40, 40, 40}), At(img, right, r.y));
  // Crisp: every pixel of the indicator square is the triangle's grey or the panel's.
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x) {
      const Rgb p = At(img, x, y);
      EXPECT_TRUE(p == (Rgb{154, 154, 154}) || p == (Rgb{40, 40, 40})) << x << "," << y << " " << p;
    }
  h->SetToggled(true);
  img = kittest::Paint(h);
  EXPECT_EQ((Rgb{154, 154, 154}), At(img, r.x + half, bottom - half + 1));
  EXPECT_EQ((Rgb{40, 40, 40}), At(img, r.x, bottom));
}

TEST_F(TwirlerFixture, BoxedHeaderPaintsIndicatorLineAndCaption) {
  Build(true, true);
  TwirlerButton* h = twirler->GetHeader();
  h->SetSize(150, 16);
  const wxRect ind = h->GetIndicatorRect();
  // The indicator takes the last 11 px of the width, and the line fills what is left between label
  // and indicator: a 60 px label would give a line from 60 that is 79 wide.
  EXPECT_EQ(wxRect(150 - 11, 0, 11, 11), ind);
  EXPECT_EQ(h->GetLabelRect().width, h->GetLineRect().x);
  EXPECT_EQ(150 - 11 - h->GetLabelRect().width, h->GetLineRect().width);
  const int before = h->LayoutCount();
  h->SetSize(150, 16);  // same size: no new layout
  EXPECT_EQ(before, h->LayoutCount());
  wxImage img = kittest::Paint(h);
  const int lx = h->GetLineRect().x + 10;
  EXPECT_EQ((Rgb{10, 10, 10}), At(img, lx, 7));  // engraved line: dark over light
  EXPECT_EQ((Rgb{71, 71, 71}), At(img, lx, 8));
  EXPECT_EQ(2, h->IndicatorIndex());
  h->UpdateState(true);
  EXPECT_EQ(3, h->IndicatorIndex());
  const Rgb hoverTriangle = At(kittest::Paint(h), ind.x + 5, ind.y + 5);
  h->UpdateState(false);
  EXPECT_NE(hoverTriangle, At(kittest::Paint(h), ind.x + 5, ind.y + 5));
  // Disabled draws like idle; SetLabel changes nothing that is drawn.
  const wxImage idle = kittest::Paint(h);
  h->SetLabel("Other");
  h->Enable(false);
  const wxImage disabled = kittest::Paint(h);
  for (int x = 0; x < 150; x += 3) ASSERT_EQ(At(idle, x, 8), At(disabled, x, 8)) << x;
}

}  // namespace
