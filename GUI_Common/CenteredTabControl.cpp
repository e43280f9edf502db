/*
 * Lays out tabs of equal share across the strip, paints them and joins the strip to a notebook in
 * one panel. LayoutTabs computes the rectangles from the client width, and PaintTo relies on them,
 * so a change of size or of the tabs has to pass through it before the repaint. Painting picks the
 * skin from the shared hover, press and selection indexes. The panel owns both windows and sends
 * page calls to the notebook, which was given the strip when it was made.
 */
#include "CenteredTabControl.h"

#include <wx/dc.h>
#include <wx/sizer.h>

#include "BaseButton.h"
#include "KitArt.h"
#include "KitArtData.h"
#include "Notebook.h"

namespace {

// The strip's margins: 24 pixels at the left, 22 at the right.
constexpr int kLeftMargin = 24;
// Must stay the sum of both margins: the left one places the strip, while this one sets its width.
constexpr int kMargins = 46;

}  // namespace

CenteredTabControl::CenteredTabControl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                       long style)
    : TabStrip(parent, id, pos, size, style, true) {
  tabHeight = KitArt::Image(kitart::tabFaces[0]).GetHeight();
}

void CenteredTabControl::LayoutTabs(int w) {
  stripRect = wxRect(kLeftMargin, 0, w - kMargins, tabHeight);
  const int n = int(tabs.size());
  for (int i = 0; i < n; ++i) {
    if (!tabs[size_t(i)]) continue;
    // Integer positions from the start: widths differ by at most one pixel, no error adds up.
    const int x0 = kLeftMargin + int((int64_t(i) * (w - kMargins)) / n);
    // The right edge uses the same formula as the next tab's left edge, so no gaps appear. A
    // client width of 146 leaves 100 for three tabs: edges at 24, 57, 90 and 124, widths 33, 33
    // and 34. The 64-bit product avoids overflow, and with no tabs the loop never divides by zero.
    const int x1 = kLeftMargin + int((int64_t(i + 1) * (w - kMargins)) / n);
    tabs[size_t(i)]->SetRect(wxRect(x0, 0, x1 - x0, tabHeight));
  }
}

void CenteredTabControl::Relayout() {
  LayoutTabs(GetClientSize().x);
  InvalidateBestSize();
}

void CenteredTabControl::SelectTab(int index) {
  // Selecting the current tab again does nothing, so no second event is sent.
  if (index == selection || index < 0 || index >= int(tabs.size())) return;
  const int old = selection;
  // The old index can be out of range, for example before a first selection, and must not be used
  // to look up a tab then.
  const bool hadSelection = old >= 0 && old < int(tabs.size());
  if (hadSelection && tabs[size_t(old)]) RefreshPart(tabs[size_t(old)]->GetRect());
  selection = index;
  Layout();
  if (tabs[size_t(index)]) RefreshPart(tabs[size_t(index)]->GetRect());
  // A selection made when there was no valid earlier one sends no event.
  if (hadSelection) SendSelectionEvent(index);
}

void CenteredTabControl::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  if (ResizeTo(x, y, width, height, sizeFlags) == wxDefaultSize) return;
  // The rectangles depend on the new width, so they are computed before the repaint is requested.
  LayoutTabs(GetClientSize().x);
  Refresh();
}

void CenteredTabControl::PaintTo(wxDC& dc) {
  const wxSize cs = GetClientSize();
  if (cs.x <= 0 || cs.y <= 0) return;
  const wxColour bg = BaseButton::GetParentBackgroundColour(this);
  dc.SetPen(*wxTRANSPARENT_PEN);
  auto fill = [&](const wxColour& c, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;  // a window smaller than its margins
    dc.SetBrush(wxBrush(c));
    dc.DrawRectangle(x, y, w, h);
  };
  fill(bg, 0, 0, stripRect.x, cs.y);
  fill(bg, stripRect.x + stripRect.width, 0, cs.x - stripRect.x - stripRect.width, cs.y);
  const int gy = stripRect.y + stripRect.height / 2;
  // A two-pixel groove in each margin at half the strip's height. Being 19 wide, it ends 5 pixels
  // before the tabs at the left and starts 3 after them at the right.
  for (int x : {0, cs.x - 19}) {
    fill(wxColour(10, 10, 10), x, gy, 19, 1);
    fill(wxColour(71, 71, 71), x, gy + 1, 19, 1);
  }
  dc.SetFont(GetFont());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int n = int(tabs.size());
  for (int i = 0; i < n; ++i) {
    const TabItem* tab = tabs[size_t(i)].get();
    if (!tab) continue;  // a spacer keeps its share of the strip and shows the background
    const wxRect r = tab->GetRect();
    int state = i == hoverIndex ? 1 : 0;
    // Gives 0 to 3: hover adds 1, selected or pressed adds 2. A press counts only while the
    // pointer is on the tab where it began, so a pressed tab shows 3 and falls back when the
    // pointer leaves.
    if (i == selection || (pressed && i == pressedIndex && i == hoverIndex)) state += 2;
    int lw, rw;
    if (i == 0) {
      const wxBitmap& cap = KitArt::Bitmap(kitart::tabFirstLeft[state]);
      dc.DrawBitmap(cap, r.x, r.y, false);
      lw = cap.GetWidth();
      fill(bg, r.x, r.y, 1, 1);
      fill(bg, r.x, r.y + r.height - 1, 1, 1);
    } else {
      const wxBitmap& edge = KitArt::Bitmap(kitart::tabLeftEdge[state]);
      dc.DrawBitmap(edge, r.x, r.y, false);
      lw = edge.GetWidth();
    }
    // Tested apart from the first tab, because a single tab is both and needs both rounded caps.
    if (i == n - 1) {
      const wxBitmap& cap = KitArt::Bitmap(kitart::tabLastRight[state]);
      rw = cap.GetWidth();
      dc.DrawBitmap(cap, r.x + r.width - rw, r.y, false);
      fill(bg, r.x + r.width - 1, r.y, 1, 1);
      fill(bg, r.x + r.width - 1, r.y + r.height - 1, 1, 1);
    } else {
      const wxBitmap& edge = KitArt::Bitmap(kitart::tabRightEdge[state]);
      rw = edge.GetWidth();
      dc.DrawBitmap(edge, r.x + r.width - rw, r.y, false);
    }
    const wxImage& face = KitArt::Image(kitart::tabFaces[state]);
    // The face fills the space between the edges row by row from column 0; in a tab narrower than
    // its two edges, fill draws nothing.
    for (int row = 0; row < face.GetHeight(); ++row)
      fill(wxColour(face.GetRed(0, row), face.GetGreen(0, row), face.GetBlue(0, row)), r.x + lw, r.y + row,
           r.width - lw - rw, 1);
    dc.SetTextForeground(i == hoverIndex ? wxColour(223, 223, 223) : wxColour(152, 152, 152));
    dc.DrawText(tab->GetLabel(), r.x + (i == 0 ? 8 : 7), r.y + (r.height - dc.GetCharHeight()) / 2);
  }
}

CenteredNotebookPanel::CenteredNotebookPanel(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {
  // The strip has to exist before the notebook, which takes it as an argument. Both get the
  // caller's id, while the panel itself uses wxID_ANY. As child windows they are destroyed with
  // the panel.
  tabs = new CenteredTabControl(this, id);
  notebook = new Notebook(this, tabs, id);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // Proportion 0 leaves the strip at its own height, and the notebook takes the remaining space.
  sizer->Add(tabs, 0, wxEXPAND);
  sizer->Add(notebook, 1, wxEXPAND);
  SetSizer(sizer);
}

void CenteredNotebookPanel::AddPage(wxWindow* page, const wxString& label, bool select) {
  notebook->AddPage(page, label, select);
}

void CenteredNotebookPanel::SetSelection(int index) { notebook->SelectPage(index); }
