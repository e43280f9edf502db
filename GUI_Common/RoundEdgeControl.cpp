/*
 * Lays out and paints two tab strips, one vertical and one horizontal, over the entries kept by
 * TabStrip. A label is rendered to a bitmap first, LayoutTabs derives the tab rectangles from the
 * bitmap sizes, and PaintTo draws from those rectangles, so a changed label or size needs a new
 * layout before painting. A null entry in the shared tab list is a spacer, which the vertical
 * strip turns into a gap and the horizontal one passes over. SelectTab in both ignores the current
 * index and one out of range.
 */
#include "RoundEdgeControl.h"

#include <wx/dc.h>

#include "BaseButton.h"
#include "BitmapUtils.h"
#include "KitArt.h"
#include "KitArtData.h"
#include "TextBitmap.h"

namespace {

// Indexes topCaps, faces and bottomCaps, which hold four pieces each; a further look needs larger
// arrays.
enum Look { kNormal, kSelected, kLast, kLastSelected };

// Only row 0 is read: the painters stretch a single row of pixels downwards, one column at a time.
wxColour ColumnColour(const wxImage& img, int x) { return wxColour(img.GetRed(x, 0), img.GetGreen(x, 0), img.GetBlue(x, 0)); }

wxBitmap FromMask(const char* const* image, const char* const* mask) {
  wxBitmap b;
  CreateAlphaBitmapFromMask(b, image, mask);
  return b;
}

}  // namespace

// ---- RoundEdgeControl ----

RoundEdgeControl::RoundEdgeControl(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize& size, long style)
    : TabStrip(parent, id, wxDefaultPosition, size, 0, false) {
  orientation = (style & wxVERTICAL) ? wxVERTICAL : wxHORIZONTAL;
  stripBackground = KitArt::Image(kitart::reStrip);
  // The art's width replaces the default tab width, and layout, size hints and painting follow it.
  tabWidth = stripBackground.GetWidth();
  topCaps[kNormal] = KitArt::TwoTone(kitart::reNormalTop);
  faces[kNormal] = KitArt::Image(kitart::reNormalFace);
  bottomCaps[kNormal] = KitArt::TwoTone(kitart::reNormalBottom);
  topCaps[kSelected] = KitArt::TwoTone(kitart::reSelectedTop);
  faces[kSelected] = KitArt::Image(kitart::reSelectedFace);
  bottomCaps[kSelected] = KitArt::TwoTone(kitart::reSelectedBottom);
  topCaps[kLast] = FromMask(kitart::reLastTop, kitart::reLastTopMask);
  faces[kLast] = KitArt::Image(kitart::reLastFace);
  bottomCaps[kLast] = FromMask(kitart::reLastBottom, kitart::reLastBottomMask);
  topCaps[kLastSelected] = FromMask(kitart::reLastSelTop, kitart::reLastSelTopMask);
  faces[kLastSelected] = KitArt::Image(kitart::reLastSelFace);
  bottomCaps[kLastSelected] = FromMask(kitart::reLastSelBottom, kitart::reLastSelBottomMask);
}

// The turn comes last, so the bitmap's height is the length of the text. LayoutTabs relies on that
// when it sizes a tab.
wxBitmap RoundEdgeControl::RenderLabel(const wxString& label) const {
  TextBitmap text(label, wxColour(193, 193, 193), GetFont(), true, 0, 8.5, 5, 5, true);
  wxBitmap b = text.GetBitmap();
  TextBitmap::RotateCounterClockwise(b);
  return b;
}

// Stacks the tabs from y = 10. In a strip 400 high with tabs of 80 and 90 around one spacer, the
// first ends at 90, the spacer gets 400 - 90 - 90 - 20 = 200, and the second runs from 290 to 380.
// Two spacers in that place would get 100 each, as the share is worked out anew at each spacer.
void RoundEdgeControl::LayoutTabs(wxSize cs) {
  if (orientation != wxVERTICAL) return;
  if (cs == wxDefaultSize) cs = GetClientSize();
  stripRect = wxRect(0, 0, cs.x, cs.y);
  int y = 10, total = 0;
  const size_t n = tabs.size();
  for (size_t i = 0; i < n; ++i) {
    if (tabs[i]) {
      // The 32 pixels are room for 16 above and 16 below the label; DrawTab starts the label 16
      // down.
      const int h = tabs[i]->GetBitmap().GetHeight() + 32;
      tabs[i]->SetRect(wxRect(cs.x - tabWidth, y, tabWidth, h));
      y += h;
      total += h;
      continue;
    }
    // A spacer: the spacers from here on share what is left above the later tabs and a 20 px foot.
    int j = 1, s = 0;
    for (size_t k = i + 1; k < n; ++k) {
      if (tabs[k])
        s += tabs[k]->GetBitmap().GetHeight() + 32;
      else
        ++j;
    }
    const int d = (cs.y - y - s - 20) / j;
    // When the tabs do not fit, the share is negative and the spacer is dropped, so that later
    // tabs never move up over earlier ones.
    if (d >= 0) y += d;
  }
  // The minimum height is the sum of the tabs alone, without the spacers or the 10 pixels at the
  // top.
  SetSizeHints(tabWidth + 5, total, -1, -1, -1, -1);
}

void RoundEdgeControl::SetTab(int index, const wxString& label, bool enabled) {
  // A spacer has no TabItem to relabel, so its index is ignored like one out of range.
  if (index < 0 || index >= int(tabs.size()) || !tabs[size_t(index)]) return;
  TabItem* tab = tabs[size_t(index)].get();
  tab->SetLabel(label);
  tab->SetBitmap(RenderLabel(label));
  tab->SetEnabled(enabled);
  // A new label changes the tab's height and so moves the tabs after it. A disabled tab keeps its
  // room here; PaintTo just leaves it out.
  LayoutTabs();
}

void RoundEdgeControl::SelectTab(int index) {
  if (index == selection || index < 0 || index >= int(tabs.size())) return;
  const bool hadSelection = selection >= 0 && selection < int(tabs.size());
  // The refreshed area reaches 8 pixels above and below the tab because its caps overlap the
  // neighbours.
  if (hadSelection && tabs[size_t(selection)]) RefreshPart(tabs[size_t(selection)]->GetRect().Inflate(0, 8));
  selection = index;
  Layout();
  if (tabs[size_t(index)]) RefreshPart(tabs[size_t(index)]->GetRect().Inflate(0, 8));
  // The first selection, made when none was in force, sends no event.
  if (hadSelection) SendSelectionEvent(index);
}

void RoundEdgeControl::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  const wxSize asked = ResizeTo(x, y, width, height, sizeFlags);
  // wxDefaultSize from ResizeTo means there is nothing to lay out or repaint.
  if (asked == wxDefaultSize) return;
  LayoutTabs(asked);
  Refresh();
}

void RoundEdgeControl::DrawTab(wxDC& dc, int i) {
  const TabItem* tab = tabs[size_t(i)].get();
  // The last look belongs to the last entry, not the last tab: with a spacer at the end, no tab
  // gets it.
  const bool last = i == int(tabs.size()) - 1;
  const bool selected = i == selection;
  const int look = last ? (selected ? kLastSelected : kLast) : (selected ? kSelected : kNormal);
  const wxBitmap& top = topCaps[look];
  const wxBitmap& bottom = bottomCaps[look];
  const wxImage& face = faces[look];
  const wxRect r = tab->GetRect();
  const int th = top.GetHeight(), bh = bottom.GetHeight();
  // The selected tab, label included, sits one pixel further right.
  const int e = r.x + (selected ? 1 : 0);
  // Moves the caps outwards past the tab's rectangle. With caps 20 high, g is 8 and the top cap
  // starts 8 pixels above the tab.
  const int g = bh / 2 - 2;
  const int o = last ? bh - 10 : bh;
  dc.DrawBitmap(top, e, r.y - g, true);
  dc.DrawBitmap(bottom, e, r.y + r.height + g - th, true);
  dc.SetPen(*wxTRANSPARENT_PEN);
  // For a tab 80 high with caps of 20 and g = 8, the face is 80 + 16 - 20 - 20 = 56 high and
  // starts 12 below the tab's top. As the last entry, o is 10, so it starts at 2 and is 66 high.
  const int faceHeight = r.height + 2 * g - th - o;
  for (int c = 0; faceHeight > 0 && c < face.GetWidth(); ++c) {
    dc.SetBrush(wxBrush(ColumnColour(face, c)));
    dc.DrawRectangle(e + c, r.y - g + o, 1, faceHeight);
  }
  if (tab->GetBitmap().IsOk()) dc.DrawBitmap(tab->GetBitmap(), e + 5, r.y + 16, true);
}

void RoundEdgeControl::PaintTo(wxDC& dc) {
  const wxSize cs = GetClientSize();
  if (cs.x <= 0 || cs.y <= 0) return;
  dc.SetPen(*wxTRANSPARENT_PEN);
  // With a tab width of 25 and a window 30 wide, the background fills columns 0 to 24 and the band
  // 25 to 29. The tabs are aligned right, from column 5, and are drawn later to lie over both.
  for (int c = 0; cs.y > 0 && c < stripBackground.GetWidth(); ++c) {
    dc.SetBrush(wxBrush(ColumnColour(stripBackground, c)));
    dc.DrawRectangle(c, 0, 1, cs.y);
  }
  dc.SetBrush(wxBrush(wxColour(49, 49, 49)));
  dc.DrawRectangle(tabWidth, 0, 5, cs.y);
  dc.SetPen(wxPen(wxColour(31, 31, 31)));
  dc.DrawLine(cs.x - 1, 0, cs.x - 1, cs.y);
  if (orientation != wxVERTICAL) return;
  for (int i = 0; i < int(tabs.size()); ++i)
    if (tabs[size_t(i)] && tabs[size_t(i)]->IsEnabled()) DrawTab(dc, i);
  // The selected tab lies on top of its neighbours' overlapping caps.
  if (selection >= 0 && selection < int(tabs.size()) && tabs[size_t(selection)] && tabs[size_t(selection)]->IsEnabled())
    DrawTab(dc, selection);
}


// ---- HorizontalRoundEdgeControl ----

HorizontalRoundEdgeControl::HorizontalRoundEdgeControl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                       const wxSize& size, long style)
    : TabStrip(parent, id, pos, size, style, true) {
  // The extra 2 are the baseline's rows: the selected tab starts at 0, and its top and bottom
  // pieces together end just above them.
  tabHeight = KitArt::Bitmap(kitart::hreLeftTop).GetHeight() + KitArt::Bitmap(kitart::hreLeftBottom).GetHeight() + 2;
}

wxBitmap HorizontalRoundEdgeControl::RenderLabel(const wxString& label) const {
  TextBitmap text(label, wxColour(105, 105, 105), GetFont(), false, 4, 10.5, 5, 6, false);
  return text.GetBitmap();
}

void HorizontalRoundEdgeControl::LayoutTabs(wxSize cs) {
  const int w = cs == wxDefaultSize ? GetClientSize().x : cs.x;
  // Below a width of 20 this goes negative, which DoGetBestSize turns into 0.
  stripRect = wxRect(10, 0, w - 20, tabHeight);
  int x = 10;
  for (size_t i = 0; i < tabs.size(); ++i) {
    if (!tabs[i]) continue;  // an "@" entry takes no room in this strip
    const int l = tabs[i]->GetBitmap().GetWidth();
    // The selected tab starts 2 pixels higher, but all end at the same row: with a tabHeight of
    // 21, it is 19 high from 0 and the others 17 high from 2.
    const int y0 = int(i) == selection ? 0 : 2;
    tabs[i]->SetRect(wxRect(x, y0, l + 14, tabHeight - y0 - 2));
    // A tab is its label plus 14 wide, with a gap of 5. Labels of 40 and 50 give tabs at x = 10
    // and x = 69, 54 and 64 wide.
    x += l + 19;
  }
  // The best size comes from stripRect, and the toolkit caches it until told otherwise.
  InvalidateBestSize();
}

void HorizontalRoundEdgeControl::SelectTab(int index) {
  if (index == selection || index < 0 || index >= int(tabs.size())) return;
  const bool hadSelection = selection >= 0 && selection < int(tabs.size());
  if (hadSelection && tabs[size_t(selection)]) {
    TabItem* old = tabs[size_t(selection)].get();
    wxRect r = old->GetRect();
    // The same 2 pixels as in LayoutTabs: the top edge moves while the bottom stays on the
    // baseline. Change both places together.
    r.y += 2;
    r.height -= 2;
    old->SetRect(r);
    RefreshPart(r.Inflate(2, 0));
  }
  selection = index;
  Layout();
  if (TabItem* now = tabs[size_t(index)].get()) {
    wxRect r = now->GetRect();
    r.y -= 2;
    r.height += 2;
    now->SetRect(r);
    RefreshPart(r.Inflate(2, 0));
  }
  if (hadSelection) SendSelectionEvent(index);
}

void HorizontalRoundEdgeControl::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  const wxSize asked = ResizeTo(x, y, width, height, sizeFlags);
  if (asked == wxDefaultSize) return;
  LayoutTabs(asked);
  Refresh();
}

void HorizontalRoundEdgeControl::PaintTo(wxDC& dc) {
  const wxSize cs = GetClientSize();
  if (cs.x <= 0 || cs.y <= 0) return;
  dc.SetPen(*wxTRANSPARENT_PEN);
  auto fill = [&](const wxColour& c, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;  // a window smaller than its margins
    dc.SetBrush(wxBrush(c));
    dc.DrawRectangle(x, y, w, h);
  };
  // The backdrop goes down first, from top to bottom: the parent's colour behind the tabs, the two
  // baseline rows, then the area below in the colour of the tab bodies.
  fill(BaseButton::GetParentBackgroundColour(this), 0, 0, cs.x, tabHeight - 2);
  fill(wxColour(227, 227, 227), 0, tabHeight - 2, cs.x, 1);
  fill(wxColour(201, 201, 201), 0, tabHeight - 1, cs.x, 1);
  fill(wxColour(233, 233, 233), 0, tabHeight, cs.x, cs.y - tabHeight);
  const wxBitmap& leftTop = KitArt::Bitmap(kitart::hreLeftTop);
  const wxBitmap& rightTop = KitArt::Bitmap(kitart::hreRightTop);
  const wxBitmap& leftBottom = KitArt::Bitmap(kitart::hreLeftBottom);
  const wxBitmap& rightBottom = KitArt::Bitmap(kitart::hreRightBottom);
  const int lw = leftTop.GetWidth(), rw = rightTop.GetWidth(), capH = leftTop.GetHeight();
  for (int i = 0; i < int(tabs.size()); ++i) {
    const TabItem* tab = tabs[size_t(i)].get();
    if (!tab) continue;
    const wxRect r = tab->GetRect();
    fill(wxColour(246, 246, 246), r.x + lw, r.y, r.width - lw - rw, 1);
    fill(wxColour(233, 233, 233), r.x + lw, r.y + 1, r.width - lw - rw, r.height - 1);
    dc.DrawBitmap(leftTop, r.x, r.y, true);
    dc.DrawBitmap(rightTop, r.x + r.width - rw, r.y, true);
    if (i == selection) {
      dc.DrawBitmap(leftBottom, r.x + lw - 7, r.y + capH, true);
      dc.DrawBitmap(rightBottom, r.x + r.width - rw, r.y + capH, true);
    }
    if (tab->GetBitmap().IsOk()) dc.DrawBitmap(tab->GetBitmap(), r.x + 4, r.y + 6, true);
  }
}

