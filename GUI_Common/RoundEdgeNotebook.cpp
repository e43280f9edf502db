/*
 * Puts a framed page area and a tab strip together into one notebook panel. RoundEdgeNotebookPanel
 * builds the strip and the notebook and passes pages on; the notebook's PreparePage wraps each
 * page in a NotebookArea, which holds it inside margins and paints the frame around it. The
 * notebook then shows and hides the areas, not the bare pages.
 */
#include "RoundEdgeNotebook.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/sizer.h>

#include "KitArt.h"
#include "KitArtData.h"
#include "RoundEdgeControl.h"

wxBEGIN_EVENT_TABLE(NotebookArea, wxPanel)
  EVT_PAINT(NotebookArea::OnPaint)
  EVT_ERASE_BACKGROUND(NotebookArea::OnEraseBackground)
wxEND_EVENT_TABLE()

NotebookArea::NotebookArea(wxWindow* parent, wxWindow* page, int top, int left, int right, int bottom)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {
  // The background is not cleared before painting, so PaintTo has to fill the client area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(wxColour(219, 219, 219));
  // The page must be a child of this panel before the panel's sizer may place it.
  if (page) page->Reparent(this);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(left, 0);
  if (page) row->Add(page, 1, wxEXPAND);
  row->Add(right, 0);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(0, top);
  column->Add(row, 1, wxEXPAND);
  column->Add(0, bottom);
  SetSizer(column);
}

// Edges are stretched from one pixel per row or column. The top and bottom rows run to the right
// border, as the frame has no right edge of its own. With all edges 4 thick, a 100 by 60 area
// leaves an interior of 96 by 52.
void NotebookArea::PaintTo(wxDC& dc) {
  const wxSize s = GetClientSize();
  const int w = s.x, h = s.y;
  const wxImage& topEdge = KitArt::Image(kitart::nbAreaTop);
  const wxImage& leftEdge = KitArt::Image(kitart::nbAreaLeft);
  const wxImage& bottomEdge = KitArt::Image(kitart::nbAreaBottom);
  const int t = topEdge.GetHeight(), l = leftEdge.GetWidth(), b = bottomEdge.GetHeight();
  auto px = [](const wxImage& i, int x, int y) { return wxColour(i.GetRed(x, y), i.GetGreen(x, y), i.GetBlue(x, y)); };
  dc.SetPen(*wxTRANSPARENT_PEN);
  auto fill = [&](const wxColour& c, int x, int y, int ww, int hh) {
    if (ww <= 0 || hh <= 0) return;  // a window smaller than its frame
    dc.SetBrush(wxBrush(c));
    dc.DrawRectangle(x, y, ww, hh);
  };
  dc.DrawBitmap(KitArt::Bitmap(kitart::nbAreaTopLeft), 0, 0, false);
  for (int r = 0; r < t; ++r) fill(px(topEdge, 0, r), l, r, w - l, 1);
  for (int c = 0; c < l; ++c) fill(px(leftEdge, c, 0), c, t, 1, h - t - b);
  dc.DrawBitmap(KitArt::Bitmap(kitart::nbAreaBottomLeft), 0, h - b, false);
  for (int r = 0; r < b; ++r) fill(px(bottomEdge, 0, r), l, h - b + r, w - l, 1);
  fill(wxColour(219, 219, 219), l, t, w - l, h - t - b);
}

void NotebookArea::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void NotebookArea::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  // Taken before the base call, which changes it.
  const wxSize old = GetClientSize();
  wxPanel::DoSetSize(x, y, width, height, sizeFlags);
  lastRepaint = wxRect();
  // The bottom edge moves with the height. Growing from 100 to 140 repaints rows 96 to 99, where
  // the old edge was; shrinking from 140 to 100 repaints the same rows, where the new one belongs.
  // A height of -1 repaints nothing here.
  if (height > old.y)
    lastRepaint = wxRect(0, old.y - 4, old.x, 4);
  else if (height > 0 && height < old.y)
    lastRepaint = wxRect(0, height - 4, std::min(old.x, width), 4);
  if (!lastRepaint.IsEmpty()) RefreshRect(lastRepaint);
}

wxWindow* RoundEdgeNotebook::PreparePage(wxWindow* page) { return new NotebookArea(this, page, 8, 8, 8, 8); }

RoundEdgeNotebookPanel::RoundEdgeNotebookPanel(wxWindow* parent, wxWindowID id, long style)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {
  wxBoxSizer* sizer;
  NotebookControlInterface* tabs;
  // Bit 0x40 puts the vertical strip beside the pages; otherwise the horizontal one goes above
  // them.
  if (style & 0x40) {
    sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* strip = new RoundEdgeControl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVERTICAL);
    picker = strip;
    tabs = strip;
  } else {
    sizer = new wxBoxSizer(wxVERTICAL);
    auto* strip = new HorizontalRoundEdgeControl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    picker = strip;
    tabs = strip;
  }
  // The strip has to exist by now, since the notebook registers itself as its listener on
  // creation. The caller's id goes to the notebook, so page events carry it, not the panel's.
  notebook = new RoundEdgeNotebook(this, tabs, id);
  sizer->Add(picker, 0, wxEXPAND);
  sizer->Add(notebook, 1, wxEXPAND);
  SetSizer(sizer);
}

void RoundEdgeNotebookPanel::AddPage(wxWindow* page, const wxString& label, bool select) {
  notebook->AddPage(page, label, select);
}

// SelectPage rather than the notebook's SetSelection, which would change the page and leave the
// tab behind.
void RoundEdgeNotebookPanel::SetSelection(int index) { notebook->SelectPage(index); }

void RoundEdgeNotebookPanel::LayoutNotebook() { notebook->Layout(); }
