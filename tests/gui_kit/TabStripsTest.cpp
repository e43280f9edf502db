// The tab strips and notebooks: layout tables, selection and its events, the mouse, the framed
// page areas and the choicebook's page switching.
#include <functional>

#include <wx/sizer.h>

#include "CenteredTabControl.h"
#include "ChoicebookPanel.h"
#include "ComboBox.h"
#include "KitTestSupport.h"
#include "Notebook.h"
#include "RoundEdgeControl.h"
#include "RoundEdgeNotebook.h"

namespace {

using kittest::At;
using kittest::Rgb;

// Labels "40" etc. render as bitmaps of that height (vertical strip) or width (horizontal strip),
// so that layouts can be checked against fixed numbers.
class FixedVertical : public RoundEdgeControl {
 public:
  using RoundEdgeControl::RoundEdgeControl;

 protected:
  // A label of "40" gives a bitmap 12 wide and 40 high whatever font is installed. The vertical
  // tab around it then comes out 72 high, 32 more than its label, which is where the heights in
  // the tests below come from.
  wxBitmap RenderLabel(const wxString& label) const override {
    long n = 0;
    label.ToLong(&n);
    return wxBitmap(12, int(n), 32);
  }
};
class FixedHorizontal : public HorizontalRoundEdgeControl {
 public:
  using HorizontalRoundEdgeControl::HorizontalRoundEdgeControl;

 protected:
  // Here the number sets the width and the height stays 9, because a horizontal tab grows along
  // the other axis: "40" makes a tab 54 wide, 14 more than its label.
  wxBitmap RenderLabel(const wxString& label) const override {
    long n = 0;
    label.ToLong(&n);
    return wxBitmap(int(n), 9, 32);
  }
};

// Only records the indices a strip reports and never calls back into the strip, so any selection
// seen in the strip is the strip's own doing.
struct PickLog : NotebookInterface {
  std::vector<int> picks;
  void SetSelection(int index) override { picks.push_back(index); }
};

using TabStrips = kittest::KitTest;

// The strip starts 24 pixels in and is 46 narrower than the control. At width 347 that leaves 301
// pixels for three tabs: rounding each edge down from the whole gives 0, 100, 200 and 301, so the
// odd pixel lands in the last tab and no gap is left at the right.
TEST_F(TabStrips, CentredTabsShareTheStripWithoutAccumulatedRounding) {
  auto* c = new CenteredTabControl(panel(), wxID_ANY);
  EXPECT_EQ(wxSize(0, 0), c->GetBestSize());
  for (const char* l : {"Tone", "Colour", "Detail"}) c->AddTab(l);
  const struct {
    int width;
    int x[3], w[3];
  } cases[] = {{346, {24, 124, 224}, {100, 100, 100}}, {347, {24, 124, 224}, {100, 100, 101}}};
  for (const auto& k : cases) {
    c->SetSize(k.width, 19);
    EXPECT_EQ(wxRect(24, 0, k.width - 46, 19), c->GetStripRect());
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(k.x[i], c->GetTab(size_t(i))->GetRect().x) << k.width << " tab " << i;
      EXPECT_EQ(k.w[i], c->GetTab(size_t(i))->GetRect().width) << k.width << " tab " << i;
    }
  }
  // wxWidgets caches a window's best size, and it was already asked for while the strip was empty.
  // Dropping the cache makes the next call work out the size from the tabs, which now ask for the
  // strip width of the current layout.
  c->InvalidateBestSize();
  EXPECT_EQ(wxSize(347 - 46, 19), c->GetBestSize());
}

TEST_F(TabStrips, SelectionSendsEventsOnlyAfterTheFirstAndIgnoresBadIndices) {
  auto* c = new CenteredTabControl(panel(), 77);
  auto* v = new FixedVertical(panel(), 78, wxDefaultPosition, wxSize(30, 400), wxVERTICAL);
  auto* h = new FixedHorizontal(panel(), 79);
  for (int i = 0; i < 3; ++i) {
    c->AddTab("Tab");
    v->AddTab("40");
    h->AddTab("40");
  }
  // The recorder sits on the parent panel and still sees the events because command events travel
  // up from the control that sends them.
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_CHOICE_SELECTED});
  for (NotebookControlInterface* strip : std::initializer_list<NotebookControlInterface*>{c, v, h}) {
    // One recorder serves all three strips, so the events of the previous strip must go before the
    // counts below mean anything.
    rec.events.clear();
    strip->SelectTab(1);
    EXPECT_TRUE(rec.events.empty());  // the first selection ever
    // 1 is the tab already selected, -1 lies before the first and 3 is one past the last of three
    // tabs. None of them may send an event or, as the single event afterwards shows, disturb the
    // next real change.
    for (int bad : {1, -1, 3}) strip->SelectTab(bad);
    EXPECT_TRUE(rec.events.empty());
    strip->SelectTab(2);
    ASSERT_EQ(1u, rec.events.size());
    EXPECT_EQ(2, rec.events[0].integer);
  }
  EXPECT_EQ(77, c->GetId());
}

TEST_F(TabStrips, CentredTabSelectsOnlyWhenReleasedOverThePressedTab) {
  auto* c = new CenteredTabControl(panel(), wxID_ANY);
  PickLog log;
  c->SetListener(&log);
  for (const char* l : {"A", "B", "C"}) c->AddTab(l);
  // At this width the tabs cover x 24 to 123, 124 to 223 and 224 to 323, so 140 and 150 are on tab
  // 1 and 250 is on tab 2.
  c->SetSize(346, 19);
  // Press on tab 1, drag onto tab 2, release: nothing.
  kittest::Mouse(c, wxEVT_LEFT_DOWN, wxPoint(150, 9));
  kittest::Mouse(c, wxEVT_MOTION, wxPoint(250, 9));
  kittest::Mouse(c, wxEVT_LEFT_UP, wxPoint(250, 9));
  EXPECT_EQ(-1, c->GetSelection());
  EXPECT_TRUE(log.picks.empty());
  // Press on tab 1, drag off and back, release on it: selected, and the notebook is told.
  kittest::Mouse(c, wxEVT_LEFT_DOWN, wxPoint(150, 9));
  kittest::Mouse(c, wxEVT_MOTION, wxPoint(250, 9));
  kittest::Mouse(c, wxEVT_MOTION, wxPoint(140, 9));
  kittest::Mouse(c, wxEVT_LEFT_UP, wxPoint(140, 9));
  EXPECT_EQ(1, c->GetSelection());
  EXPECT_EQ(std::vector<int>{1}, log.picks);
}

// The three strips share one pointer behaviour: moving over a tab makes it the hovered one,
// leaving the window forgets it, and a press and release on a tab picks it and tells the notebook.
TEST_F(TabStrips, EveryStripHoversAndPicksTheTabUnderThePointer) {
  auto* c = new CenteredTabControl(panel(), wxID_ANY);
  auto* v = new FixedVertical(panel(), wxID_ANY, wxDefaultPosition, wxSize(30, 400), wxVERTICAL);
  auto* h = new FixedHorizontal(panel(), wxID_ANY);
  for (int i = 0; i < 3; ++i) {
    c->AddTab("Tab");
    v->AddTab("40");
    h->AddTab("40");
  }
  c->SetSize(346, 19);
  h->SetSize(400, 40);
  // The window and strip members point to the same object through two of its bases: mouse events
  // need the window, the listener needs the interface. The two functions capture the concrete
  // pointer, so one loop can query three different classes.
  struct Strip {
    const char* name;
    wxControl* window;
    NotebookControlInterface* strip;
    std::function<int()> hover, selection;
    wxPoint onTab2, outside;
  };
  // Tab 2 covers x 224 to 323 in the centred strip, y 154 to 225 in the vertical one (10 + 2 * 72)
  // and x 128 to 181 in the horizontal one (10 + 2 * (54 + 5)). Each outside point misses every
  // tab but is still inside the window.
  const Strip strips[] = {
      {"centred", c, c, [c] { return c->GetHoverIndex(); }, [c] { return c->GetSelection(); }, {250, 9}, {5, 9}},
      {"vertical", v, v, [v] { return v->GetHoverIndex(); }, [v] { return v->GetSelection(); }, {15, 175}, {2, 5}},
      {"horizontal", h, h, [h] { return h->GetHoverIndex(); }, [h] { return h->GetSelection(); }, {140, 10}, {300, 10}},
  };
  for (const Strip& s : strips) {
    SCOPED_TRACE(s.name);
    PickLog log;
    s.strip->SetListener(&log);
    kittest::Mouse(s.window, wxEVT_MOTION, s.onTab2);
    EXPECT_EQ(2, s.hover());
    kittest::Mouse(s.window, wxEVT_MOTION, s.outside);
    EXPECT_EQ(-1, s.hover());
    kittest::Mouse(s.window, wxEVT_MOTION, s.onTab2);
    // The leave event carries a point that is still on tab 2, so it has to be the kind of event,
    // not its position, that clears the hover.
    kittest::Mouse(s.window, wxEVT_LEAVE_WINDOW, s.onTab2);
    EXPECT_EQ(-1, s.hover());
    kittest::Click(s.window, s.onTab2);
    EXPECT_EQ(2, s.selection());
    EXPECT_EQ(std::vector<int>{2}, log.picks);
    // A click beside the tabs neither clears the selection nor reports anything to the listener.
    kittest::Click(s.window, s.outside);
    EXPECT_EQ(2, s.selection());
    EXPECT_EQ(std::vector<int>{2}, log.picks);
    // The log ends with this iteration while the strip lives on in the panel, so the strip must
    // let go of the pointer first.
    s.strip->SetListener(nullptr);
  }
}

TEST_F(TabStrips, VerticalStripSpacersShareTheFreeHeight) {
  struct Case {
    int height;
    std::vector<const char*> entries;
    std::vector<wxRect> rects;  // of the tabs, in order
    int minHeight;
  };
  // Tabs start at y 10 and the layout keeps 20 pixels free below. With 400 pixels and tabs of 72
  // and 62, the two spacers share 400 - 30 - 134 = 236, which puts the last tab at 82 + 236 = 318.
  // With 100 pixels nothing is left to share, so the spacers shrink to zero and the last tab runs
  // past the window. The minimum height is the sum of the tab heights alone.
  const Case cases[] = {
      {400, {"40", "60", "@", "30"}, {{5, 10, 25, 72}, {5, 82, 25, 92}, {5, 318, 25, 62}}, 226},
      {400, {"40", "@", "@", "30"}, {{5, 10, 25, 72}, {5, 318, 25, 62}}, 134},
      {100, {"40", "@", "@", "30"}, {{5, 10, 25, 72}, {5, 82, 25, 62}}, 134},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.height);
    auto* v = new FixedVertical(panel(), wxID_ANY, wxDefaultPosition, wxSize(30, k.height), wxVERTICAL);
    for (const char* e : k.entries) v->AddTab(e);
    std::vector<wxRect> got;
    // An "@" entry takes an index but has no tab, so GetTab gives null for it and only real tabs
    // are compared.
    for (size_t i = 0; i < v->GetCount(); ++i)
      if (v->GetTab(i)) got.push_back(v->GetTab(i)->GetRect());
    EXPECT_EQ(k.rects, got);
    EXPECT_EQ(k.minHeight, v->GetMinSize().y);
    EXPECT_EQ(30, v->GetMinSize().x);
    v->Destroy();
  }
}

TEST_F(TabStrips, DisabledVerticalTabCannotBePicked) {
  auto* v = new FixedVertical(panel(), wxID_ANY, wxDefaultPosition, wxSize(30, 400), wxVERTICAL);
  for (const char* e : {"40", "40", "40"}) v->AddTab(e);
  // Starting from a selected tab lets the refused click show as an unchanged 0 rather than as no
  // selection at all.
  v->SelectTab(0);
  v->SetTab(1, "40", false);
  // The rectangle is (5, 82, 25, 72), and it is reused after the tab is enabled again because the
  // label, and with it the layout, stays the same.
  const wxRect r = v->GetTab(1)->GetRect();
  kittest::Click(v, wxPoint(r.x + 10, r.y + 20));
  EXPECT_EQ(0, v->GetSelection());
  v->SetTab(1, "40", true);
  kittest::Click(v, wxPoint(r.x + 10, r.y + 20));
  EXPECT_EQ(1, v->GetSelection());
}

TEST_F(TabStrips, HorizontalTabsFollowTheirLabelsAndTheSelectedStandsTaller) {
  auto* h = new FixedHorizontal(panel(), wxID_ANY);
  h->SetSize(400, 40);
  EXPECT_EQ(21, h->GetTabHeight());
  h->AddTab("40");
  h->AddTab("60");
  h->SelectTab(1);
  // The second tab starts at 10 + 54 + 5 = 69. Selecting moves a tab's top up from 2 to 0 and
  // leaves its bottom at 19, so positions along the strip don't shift when the selection changes.
  EXPECT_EQ(wxRect(10, 2, 54, 17), h->GetTab(0)->GetRect());
  EXPECT_EQ(wxRect(69, 0, 74, 19), h->GetTab(1)->GetRect());
  h->SelectTab(0);
  EXPECT_EQ(wxRect(10, 0, 54, 19), h->GetTab(0)->GetRect());
  EXPECT_EQ(wxRect(69, 2, 74, 17), h->GetTab(1)->GetRect());
  EXPECT_EQ(wxRect(10, 0, 380, 21), h->GetStripRect());
}

TEST_F(TabStrips, StripWithoutTheVerticalBitDrawsOnlyItsBackground) {
  auto* flat = new RoundEdgeControl(panel(), wxID_ANY, wxDefaultPosition, wxSize(30, 200), 0);
  flat->AddTab("Favourites");
  flat->SetSize(30, 200);
  // The unusual fill colour shows up wherever the strip leaves a pixel unpainted, so the greys
  // expected below can only come from its own drawing.
  const wxImage img = kittest::Paint(flat, wxColour(1, 2, 3));
  EXPECT_EQ((Rgb{80, 80, 80}), At(img, 10, 40));  // strip background where a tab would be
  EXPECT_EQ((Rgb{49, 49, 49}), At(img, 27, 40));
  EXPECT_EQ((Rgb{31, 31, 31}), At(img, 29, 40));
}

TEST_F(TabStrips, RoundEdgeNotebookFramesEachPageAndPlacesItsTabs) {
  for (long style : {0L, 0x40L}) {
    SCOPED_TRACE(style);
    auto* book = new RoundEdgeNotebookPanel(panel(), wxID_ANY, style);
    auto* page = new wxPanel(book, wxID_ANY);
    page->SetMinSize(wxSize(100, 50));
    book->AddPage(page, "General", true);
    book->SetSize(400, 300);
    book->Layout();
    book->LayoutNotebook();
    // The page was created as a child of the book, but AddPage moves it into an area of its own
    // inside the notebook. The area insets the page by 8 pixels on each side, hence the 16 in the
    // width check.
    auto* area = dynamic_cast<NotebookArea*>(page->GetParent());
    ASSERT_TRUE(area);
    EXPECT_EQ(book->GetNotebook(), area->GetParent());
    EXPECT_EQ(wxPoint(8, 8), page->GetPosition());
    EXPECT_EQ(area->GetSize().x - 16, page->GetSize().x);
    const wxRect picker = book->GetPicker()->GetRect(), pages = book->GetNotebook()->GetRect();
    if (style == 0) {
      EXPECT_TRUE(dynamic_cast<HorizontalRoundEdgeControl*>(book->GetPicker()));
      // GetBottom is the last row inside a wxRect, not the one after it, so picker and pages may
      // share at most one row here.
      EXPECT_LE(picker.GetBottom(), pages.y);
    } else {
      EXPECT_TRUE(dynamic_cast<RoundEdgeControl*>(book->GetPicker()));
      EXPECT_LE(picker.GetRight(), pages.x);
    }
    book->Destroy();
  }
  // Growing and shrinking an area repaints where its bottom edge was and now is.
  auto* area = new NotebookArea(panel(), nullptr, 8, 8, 8, 8);
  area->SetSize(200, 100);
  area->SetSize(200, 150);
  // The repainted band is 4 rows high and starts 4 above the smaller of the two heights: growing
  // from 100 to 150 clears the old edge at 96, shrinking to 60 draws the new one at 56.
  EXPECT_EQ(wxRect(0, 96, 200, 4), area->GetLastRepaint());
  area->SetSize(200, 60);
  EXPECT_EQ(wxRect(0, 56, 200, 4), area->GetLastRepaint());
  const wxImage img = kittest::Paint(area);
  EXPECT_EQ((Rgb{164, 164, 164}), At(img, 100, 0));
  EXPECT_EQ((Rgb{163, 168, 169}), At(img, 0, 30));
  EXPECT_EQ((Rgb{177, 177, 177}), At(img, 100, 59));
  EXPECT_EQ((Rgb{219, 219, 219}), At(img, 100, 30));
  EXPECT_EQ((Rgb{218, 218, 218}), At(img, 199, 7));  // no frame at the right: the band runs on
}

TEST_F(TabStrips, ChoicebookSwitchesPagesFromTheListAndFromItsParameter) {
  auto* book = new ChoicebookPanel(panel(), wxID_ANY, "");
  // Starts at a value no answer would give, so the -1 below proves that GetValue wrote to it even
  // without pages.
  int64_t index = 7;
  EXPECT_TRUE(book->GetValue("x", 1, &index));
  EXPECT_EQ(-1, index);  // no pages
  wxPanel* pages[3];
  for (int i = 0; i < 3; ++i) {
    pages[i] = new wxPanel(book, wxID_ANY);
    book->AddPage(pages[i], wxString::Format("Page %d", i + 1), i == 0);
  }
  EXPECT_TRUE(pages[0]->IsShown());
  // A pick in the list, as the user makes it: the notebook shows the page, the list the item.
  book->GetChoice()->Select(2);
  EXPECT_TRUE(pages[2]->IsShown());
  EXPECT_FALSE(pages[0]->IsShown());
  EXPECT_EQ(2, book->GetChoice()->GetSelection());
  // The parameter side.
  const int64_t one = 1;
  book->SetValue("mode", 1, &one);
  EXPECT_TRUE(pages[1]->IsShown());
  EXPECT_EQ(1, book->GetChoice()->GetSelection());
  EXPECT_TRUE(book->GetValue("mode", 1, &index));
  EXPECT_EQ(1, index);
  // The double holds 0, so if this type were accepted the book would turn to the first page. It
  // stays on the second, and reading with the same type fails too.
  const double d = 0;
  book->SetValue("mode", 3, &d);
  EXPECT_FALSE(book->GetValue("mode", 3, &index));
  EXPECT_TRUE(pages[1]->IsShown());
  // A smaller width than one asked before changes nothing.
  book->SetMinChoiceWidth(300);
  const wxSize wide = book->GetChoice()->GetBestSize();
  book->SetMinChoiceWidth(100);
  EXPECT_EQ(wide, book->GetChoice()->GetBestSize());
  EXPECT_EQ(300, book->GetMinChoiceWidth());
}

TEST_F(TabStrips, ChoicebookCaptionAndListSitAtTheirMargins) {
  auto* book = new ChoicebookPanel(panel(), wxID_ANY, "Method");
  book->AddPage(new wxPanel(book, wxID_ANY), "One", true);
  book->SetSize(400, 200);
  book->Layout();
  // The caption is found by the default name wxWidgets gives to static text, searching only below
  // the book.
  wxWindow* caption = wxWindow::FindWindowByName("staticText", book);
  ASSERT_TRUE(caption);
  EXPECT_EQ(24, caption->GetPosition().x);
  // GetRight is the last column inside the list, so adding 1 gives its outer edge. The margins of
  // 24 and 22 are those of the centred tab strip, which lets the two line up.
  EXPECT_EQ(400 - 22, book->GetChoice()->GetRect().GetRight() + 1);
  // The helper asks for the list's width but no height, so it can reserve the column in another
  // layout without making a row taller.
  ChoicebookAlignHelper align(panel(), book);
  EXPECT_EQ(wxSize(book->GetChoiceSize().x, 0), align.GetBestSize());
}

}  // namespace
