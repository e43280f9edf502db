// The fold panel and its section headers: sections, look-up, folding and the events it sends,
// the filler below the sections, and the header's parts and painting.
#include <wx/notebook.h>
#include <wx/sizer.h>

#include "FoldPanel.h"
#include "FoldPanelArea.h"
#include "FoldPanelButton.h"
#include "KitTestSupport.h"
#include "ScrollBar.h"
#include "Separator.h"

namespace {

using kittest::At;
using kittest::Rgb;

class FoldPanelFixture : public kittest::KitTest {
 protected:
  wxPanel* Content(int height) {
    auto* c = new wxPanel(panel(), wxID_ANY);
    c->SetMinSize(wxSize(200, height));
    return c;
  }
  FoldPanel* Make(int skin, bool fit = false) {
    auto* p = new FoldPanel(panel(), skin, fit);
    auto* s = new wxBoxSizer(wxVERTICAL);
    s->Add(p, 1, wxEXPAND);
    panel()->SetSizer(s);
    return p;
  }
  // The windows of the container's sizer, in order.
  static std::vector<wxWindow*> Items(FoldPanel* p) {
    std::vector<wxWindow*> out;
    for (wxSizerItem* i : p->GetContainer()->GetSizer()->GetChildren()) out.push_back(i->GetWindow());
    return out;
  }
  static FoldPanelButton* HeaderOf(FoldPanel* p, wxWindow* content) { return p->FindHeader(content); }
};

TEST_F(FoldPanelFixture, SectionsStackHeaderExtraAndAreaWithSeparatorsOnlyBetweenPaletteSections) {
  for (int skin : {0, 1}) {
    SCOPED_TRACE(skin);
    FoldPanel* p = Make(skin);
    wxPanel* a = Content(40);
    wxPanel* b = Content(50);
    wxPanel* extra = Content(10);
    p->AddSection("First", a, true, 7);
    p->AddSection("Second", b, false, 7, extra);
    const std::vector<wxWindow*> items = Items(p);
    ASSERT_EQ(skin == 1 ? 6u : 5u, items.size());
    size_t i = 0;
    EXPECT_TRUE(dynamic_cast<FoldPanelButton*>(items[i++]));
    EXPECT_EQ(a->GetParent(), items[i++]);
    if (skin == 1) {
      auto* sep = dynamic_cast<Separator*>(items[i++]);
      ASSERT_TRUE(sep);
      EXPECT_EQ(3, sep->GetLook());
      EXPECT_EQ("separator", sep->GetName());
    }
    EXPECT_EQ(p->GetLastHeader(), items[i++]);
    EXPECT_EQ(extra->GetParent(), items[i++]);
    EXPECT_EQ(b->GetParent(), items[i++]);
    // Every section starts expanded, the non-foldable one too.
    EXPECT_TRUE(p->IsSectionExpanded(a));
    EXPECT_TRUE(p->IsSectionExpanded(b));
    EXPECT_TRUE(p->IsLastSectionExpanded());
    EXPECT_EQ("FPBtn", p->GetLastHeader()->GetName());
    EXPECT_EQ(wxString("FoldPanel"), p->GetClassInfo()->GetClassName());
    // Minimum width: the sections plus the bar; height: the bar's minimum length (not fitting).
    const wxSize m = p->GetContainer()->GetSizer()->GetMinSize();
    const int barWidth = skin == 0 ? ScrollBarDark::GetBarWidth() : ScrollBarDP::GetBarWidth();
    const int barMin = skin == 0 ? ScrollBarDark::GetMinLength() : ScrollBarDP::GetMinLength();
    EXPECT_EQ(m.x + barWidth, p->GetMinSize().x);
    EXPECT_EQ(barMin, p->GetMinSize().y);
    EXPECT_EQ(skin == 0 ? wxColour(53, 53, 53) : wxColour(237, 237, 235), p->GetBackgroundColour());
    panel()->SetSizer(nullptr);
    p->Destroy();
    kittest::Pump();
  }
}

TEST_F(FoldPanelFixture, LookupByContentWindowNullMeansFirstAndStrangersChangeNothing) {
  FoldPanel* p = Make(0);
  wxPanel* a = Content(40);
  wxPanel* b = Content(40);
  p->AddSection("A", a, true, 7);
  p->AddSection("B", b, true, 7);
  Show();
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_BUTTON_CLICKED});

  p->ExpandSection(nullptr, false);
  EXPECT_FALSE(p->IsSectionExpanded(a));
  EXPECT_FALSE(p->IsSectionExpanded(nullptr));
  EXPECT_TRUE(p->IsSectionExpanded(b));
  ASSERT_EQ(1u, rec.events.size());
  EXPECT_EQ(p->GetId(), rec.events[0].id);
  EXPECT_EQ("", rec.events[0].text);

  wxPanel* stranger = Content(10);
  p->ExpandSection(stranger, false);
  p->SetSectionLabel(stranger, "X");
  EXPECT_FALSE(p->IsSectionExpanded(stranger));
  EXPECT_EQ(1u, rec.events.size());  // no layout pass, no event

  p->SetSectionLabel(b, "Renamed");
  EXPECT_EQ("Renamed", HeaderOf(p, b)->GetLabel());
  p->SetLabel("Last");
  EXPECT_EQ("Last", p->GetLastHeader()->GetLabel());
  // Expanding an expanded section still lays out and tells the parent.
  p->ExpandLastSection(true);
  EXPECT_EQ(2u, rec.events.size());
}

TEST_F(FoldPanelFixture, HeaderClicksFoldResetAndToggleWithOneEventEach) {
  FoldPanel* p = Make(0);
  wxPanel* a = Content(40);
  wxPanel* b = Content(40);
  p->CreateSection("Tone", a, true, 7, 7, 7, 7, nullptr, nullptr, false, true, true, "Effect on/off", "Reset",
                   "tone");
  p->AddSection("Fixed", b, false, 7);
  Show();
  p->SetSize(300, 300);
  kittest::Pump();
  FoldPanelButton* h = HeaderOf(p, a);
  ASSERT_EQ(21, h->GetSize().y);
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_BUTTON_CLICKED, wxEVT_COMMAND_CHECKBOX_CLICKED});

  // A fold click on the bar (away from both icons): the area hides, one empty-string event.
  kittest::Click(h, wxPoint(120, 10));
  EXPECT_FALSE(p->IsSectionExpanded(a));
  EXPECT_FALSE(a->GetParent()->IsShown());
  ASSERT_EQ(1u, rec.events.size());
  EXPECT_EQ(wxEVT_COMMAND_BUTTON_CLICKED, rec.events[0].type);
  EXPECT_EQ(p->GetId(), rec.events[0].id);
  EXPECT_EQ("", rec.events[0].text);

  // The reset icon: one event with the section name, no fold, no layout event.
  rec.events.clear();
  kittest::Click(h, h->GetResetRect().GetTopLeft() + wxPoint(3, 3));
  ASSERT_EQ(1u, rec.events.size());
  EXPECT_EQ("reset.tone", rec.events[0].text);
  EXPECT_EQ(p->GetId(), rec.events[0].id);
  EXPECT_FALSE(p->IsSectionExpanded(a));

  // The effect toggle starts on: the first click sends 0, the second 1; no fold.
  rec.events.clear();
  kittest::Click(h, h->GetEffectRect().GetTopLeft() + wxPoint(3, 3));
  kittest::Click(h, h->GetEffectRect().GetTopLeft() + wxPoint(3, 3));
  ASSERT_EQ(2u, rec.events.size());
  EXPECT_EQ(wxEVT_COMMAND_CHECKBOX_CLICKED, rec.events[0].type);
  EXPECT_EQ("effect.tone", rec.events[0].text);
  EXPECT_EQ(0, rec.events[0].integer);
  EXPECT_EQ(1, rec.events[1].integer);
  EXPECT_FALSE(p->IsSectionExpanded(a));

  // A non-foldable header without icons does nothing at all.
  rec.events.clear();
  kittest::Click(HeaderOf(p, b), wxPoint(50, 10));
  EXPECT_TRUE(p->IsSectionExpanded(b));
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(FoldPanelFixture, HeaderNeedsPressAndReleaseInsideAndFoldsOncePerDoubleClick) {
  FoldPanel* p = Make(0);
  wxPanel* a = Content(40);
  p->AddSection("A", a, true, 7);
  Show();
  FoldPanelButton* h = p->GetLastHeader();
  const wxSize s = h->GetSize();
  // Press inside, drag off, release outside: only the capture ends.
  kittest::Mouse(h, wxEVT_LEFT_DOWN, wxPoint(50, 10));
  kittest::Mouse(h, wxEVT_LEFT_UP, wxPoint(50, s.y + 20));
  EXPECT_TRUE(p->IsSectionExpanded(a));
  // A release without a press on the header.
  kittest::Mouse(h, wxEVT_LEFT_UP, wxPoint(50, 10));
  EXPECT_TRUE(p->IsSectionExpanded(a));
  // Down, up, double click, up: one fold.
  kittest::Mouse(h, wxEVT_LEFT_DOWN, wxPoint(50, 10));
  kittest::Mouse(h, wxEVT_LEFT_UP, wxPoint(50, 10));
  kittest::Mouse(h, wxEVT_LEFT_DCLICK, wxPoint(50, 10));
  kittest::Mouse(h, wxEVT_LEFT_UP, wxPoint(50, 10));
  EXPECT_FALSE(p->IsSectionExpanded(a));
}

TEST_F(FoldPanelFixture, FittingPanelFollowsItsContentWhenFolded) {
  FoldPanel* p = Make(0, true);
  wxPanel* a = Content(40);
  wxPanel* b = Content(60);
  p->AddSection("A", a, true, 7);
  p->AddSection("B", b, true, 7);
  Show();
  // Two headers of 21 and areas of 40 + 14 and 60 + 14.
  EXPECT_EQ(21 + 54 + 21 + 74, p->GetMinSize().y);
  p->ExpandSection(b, false);
  EXPECT_EQ(21 + 54 + 21, p->GetMinSize().y);
  kittest::Pump();
  EXPECT_EQ(21 + 54 + 21, p->GetContainer()->GetVirtualSize().y);
}

TEST_F(FoldPanelFixture, FooterSitsBelowAndCountsInTheMinimumHeight) {
  FoldPanel* p = Make(1, true);
  wxPanel* a = Content(40);
  p->AddSection("A", a, true, 0);
  wxPanel* f = Content(25);
  p->SetFooter(f);
  ASSERT_TRUE(p->GetFooterArea());
  EXPECT_EQ(p, p->GetFooterArea()->GetParent());
  EXPECT_EQ(p->GetFooterArea(), f->GetParent());
  EXPECT_EQ(17 + 40 + 25, p->GetMinSize().y);
}

TEST_F(FoldPanelFixture, FillerBelowTheSectionsByRemainingHeight) {
  struct Probe {
    int y;
    Rgb c;
  };
  FoldPanel* p = Make(0);
  wxPanel* a = Content(40);
  p->AddSection("A", a, true, 0);
  Show();
  const int sections = 21 + 40;
  for (int rem : {0, 1, 2, 5}) {
    SCOPED_TRACE(rem);
    p->SetSize(300, sections + rem);
    p->GetContainer()->SetSize(0, 0, 280, sections);
    const wxImage img = kittest::Paint(p, wxColour(1, 2, 3));
    std::vector<Probe> probes;
    if (rem >= 1) probes.push_back({sections, {72, 72, 72}});
    if (rem > 2) probes.push_back({sections + 1, {53, 53, 53}});
    if (rem >= 2) probes.push_back({sections + rem - 1, {41, 41, 41}});
    for (const Probe& pr : probes) EXPECT_EQ(pr.c, At(img, 100, pr.y)) << pr.y;
    if (rem >= 1) {
      EXPECT_EQ((Rgb{62, 62, 62}), At(img, 279, sections + rem - 1));
      EXPECT_EQ((Rgb{1, 2, 3}), At(img, 290, sections));  // right of the container: untouched
    }
    EXPECT_EQ((Rgb{1, 2, 3}), At(img, 100, sections - 1));           // the sections themselves
  }
  // Palette: a grey line, a white line, then the background.
  FoldPanel* q = new FoldPanel(panel(), 1, false);
  q->AddSection("A", Content(40), true, 0);
  q->SetSize(300, 17 + 40 + 5);
  q->GetContainer()->SetSize(0, 0, 280, 17 + 40);
  const wxImage img = kittest::Paint(q, wxColour(1, 2, 3));
  EXPECT_EQ((Rgb{215, 215, 215}), At(img, 10, 57));
  EXPECT_EQ((Rgb{255, 255, 255}), At(img, 10, 58));
  EXPECT_EQ((Rgb{237, 237, 235}), At(img, 10, 61));
}

TEST_F(FoldPanelFixture, SetValueDrivesTheLastEffectToggleAndUpdateVirtualSize) {
  FoldPanel* p = Make(0);
  wxPanel* a = Content(40);
  p->CreateSection("A", a, true, 0, 0, 0, 0, nullptr, nullptr, false, true, false, "", "", "a");
  Show();
  FoldPanelButton* h = p->GetLastHeader();
  const long long off = 0, on = 1;
  p->SetValue("x.y", 1, &off);
  EXPECT_FALSE(h->IsEffectOn());
  const double d = 1.0;
  p->SetValue("x.y", 3, &d);  // other types are ignored
  EXPECT_FALSE(h->IsEffectOn());
  // Content grew behind the panel's back: "UpdateVirtualSize" takes it in.
  a->SetMinSize(wxSize(200, 90));
  a->GetParent()->SetMinSize(wxDefaultSize);
  p->SetValue("UpdateVirtualSize", 1, &on);
  EXPECT_TRUE(h->IsEffectOn());
  EXPECT_EQ(21 + 90, p->GetContainer()->GetVirtualSize().y);
  long long out = 7;
  EXPECT_FALSE(p->GetValue("x", 1, &out));
  EXPECT_EQ(7, out);
}

// The fold panel's table chains to the scroll panel's: a page change inside a section (a twirler
// opening, a notebook page) reaches the scroll panel's row and the scrolled height follows.
TEST_F(FoldPanelFixture, PageChangeInsideASectionUpdatesTheScrolledHeight) {
  FoldPanel* p = Make(0);
  wxPanel* a = Content(40);
  p->AddSection("A", a, true, 0);
  p->ExpandSection(a, true);
  Show();
  EXPECT_EQ(21 + 40, p->GetContainer()->GetVirtualSize().y);
  a->SetMinSize(wxSize(200, 120));
  a->GetParent()->InvalidateBestSize();
  wxCommandEvent changed(wxEVT_NOTEBOOK_PAGE_CHANGED, a->GetId());
  changed.SetEventObject(a);
  a->GetEventHandler()->ProcessEvent(changed);
  EXPECT_EQ(21 + 120, p->GetContainer()->GetVirtualSize().y);
}

TEST_F(FoldPanelFixture, HeaderPartsAndLabelPlaceBySkin) {
  FoldPanel* p = Make(0);
  p->CreateSection("Tone", Content(40), true, 0, 0, 0, 0, nullptr, nullptr, false, true, true, "", "", "t");
  Show();
  FoldPanelButton* h = p->GetLastHeader();
  h->SetSize(200, 21);
  EXPECT_EQ(wxRect(4, 6, 9, 9), h->GetFoldRect());  // y 6 to 14
  EXPECT_EQ(wxRect(20, 4, 14, 14), h->GetEffectRect());
  EXPECT_EQ(wxRect(200 - 22, 4, 14, 14), h->GetResetRect());
  // Without icons both rectangles are empty and answer no point.
  auto* plain = new FoldPanelButton(panel(), wxID_ANY, "x", nullptr, false, 0, nullptr, false, false, "", "", "");
  plain->SetSize(100, 21);
  EXPECT_EQ(wxRect(-1, -1, -1, -1), plain->GetEffectRect());
  EXPECT_EQ(wxRect(4, 6, 1, 9), plain->GetFoldRect());
  // Palette skin: the fold glyph is an 11 x 13 picture at the corner; best height 17.
  auto* pal = new FoldPanelButton(panel(), wxID_ANY, "Filters", nullptr, true, 1, nullptr, false, false, "", "", "");
  pal->SetSize(100, 17);
  EXPECT_EQ(wxRect(0, 0, 11, 13), pal->GetFoldRect());
  EXPECT_EQ(17, pal->GetBestSize().y);
  EXPECT_EQ(21, h->GetBestSize().y);
}

TEST_F(FoldPanelFixture, HeaderPaintsItsGradientTriangleAndIcons) {
  FoldPanel* p = Make(0);
  // A 1 x 8 gradient given as XPM: the header owns the image made from it.
  static const char* const gradient[] = {"1 8 2 1", "a c #404040", "b c #202020", "a", "a", "a", "a",
                                         "b", "b", "b", "b"};
  wxPanel* first = Content(30);
  p->AddSectionXpm("", first, true, nullptr, gradient, false);
  p->CreateSection("Tone", Content(40), true, 0, 0, 0, 0, nullptr, nullptr, false, true, true, "", "", "t");
  Show();
  FoldPanelButton* g = p->FindHeader(first);
  ASSERT_TRUE(g->GetHeaderImage());
  g->SetSize(100, 21);
  wxImage img = kittest::Paint(g);
  EXPECT_EQ((Rgb{64, 64, 64}), At(img, 50, 0));
  EXPECT_EQ((Rgb{32, 32, 32}), At(img, 50, 7));
  EXPECT_EQ((Rgb{41, 41, 41}), At(img, 50, 8));  // below the image's rows
  EXPECT_EQ((Rgb{41, 41, 41}), At(img, 99, 3));  // the last column keeps the plain fill
  // The expanded triangle points down (tip at x 8, y 14); folded it points right.
  EXPECT_EQ((Rgb{108, 108, 108}), At(img, 8, 12));
  EXPECT_EQ((Rgb{108, 108, 108}), At(img, 5, 10));
  g->SetExpanded(false);
  img = kittest::Paint(g);
  EXPECT_EQ((Rgb{108, 108, 108}), At(img, 9, 10));
  EXPECT_NE((Rgb{108, 108, 108}), At(img, 5, 10));

  // The plain dark bar with both icons: top line, body, right edge, and the icon pictures.
  FoldPanelButton* h = p->GetLastHeader();
  h->SetSize(200, 21);
  img = kittest::Paint(h);
  EXPECT_EQ((Rgb{72, 72, 72}), At(img, 100, 0));
  EXPECT_EQ((Rgb{53, 53, 53}), At(img, 100, 20));
  EXPECT_EQ((Rgb{62, 62, 62}), At(img, 199, 10));
  EXPECT_EQ((Rgb{53, 53, 53}), At(img, 178, 4));  // reset icon's corner: the bar colour
  EXPECT_EQ((Rgb{32, 32, 32}), At(img, 20, 4));   // effect toggle's corner
  // Destroying the panel frees each header image once (a double free aborts here).
  panel()->SetSizer(nullptr);
  p->Destroy();
  kittest::Pump();
}

}  // namespace
