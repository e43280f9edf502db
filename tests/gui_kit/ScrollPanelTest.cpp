// The scroll panel: sizes of the content, the footer and the bar, when the bar shows, scrolling the
// content from the bar, and the notifications it reacts to.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <wx/notebook.h>

#include "KitTestSupport.h"
#include "ScrollBar.h"
#include "ScrollPanel.h"
#include "WindowTreePicture.h"

namespace {

// Content with two children laid out by hand: a red one shown and a blue one hidden, both below
// the first visible 130 px.
class Content : public wxPanel {
 public:
  explicit Content(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    SetBackgroundColour(wxColour(200, 200, 200));
    shown = new wxPanel(this, wxID_ANY, wxPoint(10, 200), wxSize(60, 40));
    shown->SetBackgroundColour(*wxRED);
    hidden = new wxPanel(this, wxID_ANY, wxPoint(80, 220), wxSize(60, 40));
    hidden->SetBackgroundColour(*wxBLUE);
    hidden->Hide();
  }
  wxPanel* shown = nullptr;
  wxPanel* hidden = nullptr;
};

// What the process writes to its standard error while `run` runs (the toolkit reports there).
template <class F>
std::string StandardErrorOf(F run) {
  std::fflush(stderr);
  char path[] = "/tmp/scroll_panel_stderr_XXXXXX";
  const int file = mkstemp(path);
  const int saved = dup(STDERR_FILENO);
  dup2(file, STDERR_FILENO);
  run();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(file);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path);
  return text.str();
}

class ScrollPanelFixture : public kittest::KitTest {
 protected:
  // A panel of 200 x 150 with content of the given minimum height and a footer of 20 px.
  void Build(int palette, bool fit, int contentHeight, bool footer = true) {
    sp = new ScrollPanel(panel(), palette, fit);
    content = new Content(sp);
    content->SetMinSize(wxSize(100, contentHeight));
    sp->SetTargetWindow(content);
    if (footer) {
      foot = new wxPanel(panel(), wxID_ANY);
      foot->SetMinSize(wxSize(50, 20));
      sp->SetFooterWindow(foot);
    }
    Show();
    sp->SetSize(0, 0, 200, 150);
    sp->UpdateVirtualSize();
    kittest::Pump();
  }
  ScrollPanel* sp = nullptr;
  Content* content = nullptr;
  wxPanel* foot = nullptr;
};

TEST_F(ScrollPanelFixture, ShortContentHidesTheBarAndKeepsTheFooterUnderIt) {
  struct Case {
    bool fit;
    int contentH, areaH, virtualH;
  };
  // visible height 150 - 20 = 130
  for (const Case& c : {Case{false, 80, 80, 80}, Case{true, 80, 130, 130}}) {
    SCOPED_TRACE(c.fit ? "fit" : "no fit");
    Build(0, c.fit, c.contentH);
    EXPECT_FALSE(sp->IsScrollBarShown());
    EXPECT_EQ(wxSize(200, c.areaH), content->GetSize());
    EXPECT_EQ(wxRect(0, 0, 200, c.areaH), sp->GetScrolledArea());
    EXPECT_EQ(c.virtualH, content->GetVirtualSize().y);
    EXPECT_EQ(foot->GetParent(), sp);
    EXPECT_EQ(wxRect(0, c.areaH, 200, 20), foot->GetRect());
    sp->ScrollToEnd();  // hidden bar: nothing
    kittest::Pump();
    EXPECT_EQ(0, sp->GetScrolledBy());
    EXPECT_EQ(wxPoint(10, 200), content->shown->GetPosition());
    sp->Destroy();
    kittest::Pump();
  }
}

TEST_F(ScrollPanelFixture, TallContentShowsTheBarBesideIt) {
  for (int palette : {0, 1}) {
    SCOPED_TRACE(palette);
    Build(palette, false, 300);
    const int bw = palette ? 14 : 18;
    EXPECT_EQ(bw, sp->GetScrollBarWidth());
    EXPECT_EQ(palette ? 38 : 30, sp->GetScrollBarMinLength());
    ASSERT_TRUE(sp->IsScrollBarShown());
    EXPECT_EQ(wxSize(200 - bw, 130), content->GetSize());
    EXPECT_EQ(wxRect(200 - bw, 0, bw, 130), sp->GetScrollBar()->GetRect());
    EXPECT_EQ(wxRect(0, 130, 200, 20), foot->GetRect());
    EXPECT_EQ(wxRect(0, 0, 200, 130), sp->GetScrolledArea());
    EXPECT_EQ(300, sp->GetScrollRange(wxVERTICAL));
    EXPECT_EQ(130, sp->GetScrollThumb(wxVERTICAL));
    sp->Destroy();
    kittest::Pump();
  }
}

TEST_F(ScrollPanelFixture, BarEventsScrollTheContentWithinItsRange) {
  Build(0, false, 300);
  const std::string complaints = StandardErrorOf([&] {
    sp->ScrollToEnd();
    kittest::Pump();  // the dark bar's events are queued
  });
  EXPECT_EQ(std::string::npos, complaints.find("CRITICAL")) << complaints;
  const int end = sp->GetScrollBar()->GetThumbPosition();
  EXPECT_GE(end, 169);  // 170 = 300 - 130, less one where the thumb's position truncates
  EXPECT_LE(end, 170);
  EXPECT_EQ(end, sp->GetScrolledBy());
  // Every child moves up by the scrolled distance, the hidden one too: shown later, it appears
  // where the scrolled layout has it.
  EXPECT_EQ(wxPoint(10, 200 - end), content->shown->GetPosition());
  EXPECT_EQ(wxPoint(80, 220 - end), content->hidden->GetPosition());
  EXPECT_EQ(wxSize(60, 40), content->hidden->GetSize());
  // A position past the range is kept inside it.
  wxScrollWinEvent past(wxEVT_SCROLLWIN_THUMBTRACK, 500, wxVERTICAL);
  sp->GetEventHandler()->ProcessEvent(past);
  EXPECT_EQ(170, sp->GetScrolledBy());
  EXPECT_EQ(170, sp->GetScrollPos(wxHORIZONTAL));  // any orientation reads the one bar
  EXPECT_EQ(wxPoint(10, 30), content->shown->GetPosition());
  // As drawn: the shown child at 30..70, the hidden one, shown now, at 50..90.
  content->hidden->Show();
  kittest::Pump();
  const wxImage picture = PaintWindowPicture(panel()).ConvertToImage();
  EXPECT_EQ((kittest::Rgb{255, 0, 0}), kittest::At(picture, 20, 35));
  EXPECT_EQ((kittest::Rgb{0, 0, 255}), kittest::At(picture, 100, 85));
  EXPECT_EQ((kittest::Rgb{200, 200, 200}), kittest::At(picture, 20, 100));
  EXPECT_EQ((kittest::Rgb{200, 200, 200}), kittest::At(picture, 100, 20));
  sp->ScrollToStart();
  kittest::Pump();
  EXPECT_EQ(0, sp->GetScrolledBy());
  EXPECT_EQ(wxPoint(10, 200), content->shown->GetPosition());
  EXPECT_EQ(wxPoint(80, 220), content->hidden->GetPosition());
  // The wheel does not scroll.
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.m_wheelRotation = -120;
  wheel.m_wheelDelta = 120;
  wheel.m_linesPerAction = 3;
  sp->GetEventHandler()->ProcessEvent(wheel);
  kittest::Pump();
  EXPECT_EQ(0, sp->GetScrolledBy());
}

// Scrolling a window inside into view moves the least that shows it whole, or its top when it is
// taller than the visible 130 px; a window that shows, or one outside the content, moves nothing.
TEST_F(ScrollPanelFixture, ScrollIntoViewShowsAWindowInsideTheContent) {
  Build(0, false, 320);
  // Placed with the content unscrolled: y 10..30, 100..280 (taller than the area), and a window
  // inside another at 260..280.
  auto* top = new wxPanel(content, wxID_ANY, wxPoint(10, 10), wxSize(60, 20));
  auto* tall = new wxPanel(content, wxID_ANY, wxPoint(150, 100), wxSize(20, 180));
  auto* holder = new wxPanel(content, wxID_ANY, wxPoint(0, 250), wxSize(100, 60));
  auto* inner = new wxPanel(holder, wxID_ANY, wxPoint(5, 10), wxSize(20, 20));
  auto* outside = new wxPanel(panel(), wxID_ANY, wxPoint(0, 0), wxSize(10, 10));
  const struct {
    const char* name;
    int from;
    wxWindow* w;
    int to;
  } rows[] = {{"below: its bottom at the area's", 0, content->shown, 110},
              {"shown already", 170, content->shown, 170},
              {"above: its top at the area's", 170, top, 10},
              {"taller than the area: its top", 0, tall, 100},
              {"inside another window", 0, inner, 150},
              {"outside the content", 60, outside, 60}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    wxScrollWinEvent to(wxEVT_SCROLLWIN_THUMBTRACK, r.from, wxVERTICAL);
    sp->GetEventHandler()->ProcessEvent(to);
    ASSERT_EQ(r.from, sp->GetScrolledBy());
    sp->ScrollIntoView(r.w);
    EXPECT_EQ(r.to, sp->GetScrolledBy());
    EXPECT_EQ(r.to, sp->GetScrollBar()->GetThumbPosition());
  }
  EXPECT_EQ(wxPoint(10, 10 - 60), top->GetPosition());  // the children moved with the scrolling
}

TEST_F(ScrollPanelFixture, SetScrollbarShowsAndHidesOnlyForVertical) {
  Build(0, false, 300);
  ASSERT_TRUE(sp->IsScrollBarShown());
  sp->SetScrollbar(wxHORIZONTAL, 0, 10, 10, true);
  EXPECT_TRUE(sp->IsScrollBarShown());
  sp->SetScrollbar(wxVERTICAL, 0, 130, 130, true);  // page not smaller than range
  EXPECT_FALSE(sp->IsScrollBarShown());
  sp->SetScrollbar(wxVERTICAL, 5, 50, 200, true);
  EXPECT_TRUE(sp->IsScrollBarShown());
  EXPECT_EQ(5, sp->GetScrollPos(wxVERTICAL));
  sp->SetScrollPos(wxHORIZONTAL, 9, true);
  EXPECT_EQ(5, sp->GetScrollPos(wxVERTICAL));
  sp->SetScrollPos(wxVERTICAL, 9, true);
  EXPECT_EQ(9, sp->GetScrollPos(wxVERTICAL));
  sp->SetScrollbar(wxVERTICAL, 0, 0, 0, true);  // range 0
  EXPECT_FALSE(sp->IsScrollBarShown());
}

TEST_F(ScrollPanelFixture, PageChangeBelowUpdatesTheSizeAndStillRisesToParents) {
  Build(0, false, 80);
  EXPECT_FALSE(sp->IsScrollBarShown());
  int reachedParent = 0;
  panel()->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [&](wxBookCtrlEvent&) { ++reachedParent; });
  content->SetMinSize(wxSize(100, 400));
  wxBookCtrlEvent ev(wxEVT_NOTEBOOK_PAGE_CHANGED, wxID_ANY);
  ev.SetEventObject(content);
  content->GetEventHandler()->ProcessEvent(ev);
  EXPECT_TRUE(sp->IsScrollBarShown());
  EXPECT_EQ(400, content->GetVirtualSize().y);
  EXPECT_EQ(1, reachedParent);
}

TEST_F(ScrollPanelFixture, WithoutABarNothingHappens) {
  ScrollPanel bare;
  EXPECT_FALSE(bare.IsScrollBarShown());
  EXPECT_EQ(0, bare.GetScrollPos(wxVERTICAL));
  EXPECT_EQ(0, bare.GetScrollRange(wxVERTICAL));
  bare.SetScrollbar(wxVERTICAL, 1, 2, 10, true);
  bare.SetScrollPos(wxVERTICAL, 3, true);
  bare.ScrollToEnd();
  EXPECT_EQ(0, bare.GetScrollThumb(wxVERTICAL));
}

}  // namespace
