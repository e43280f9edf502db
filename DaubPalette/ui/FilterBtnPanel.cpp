/*
 * Works out where a page's filter buttons go in its grid and draws the thin frame around the page.
 * The placement functions turn a list of windows into row-by-row additions that read down the
 * columns. The panel repaints just the frame lines that a resize moved.
 */
#include "FilterBtnPanel.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>

#include "BaseButton.h"

namespace daub {

wxBEGIN_EVENT_TABLE(FilterBtnPanel, wxPanel)
  EVT_PAINT(FilterBtnPanel::OnPaint)
wxEND_EVENT_TABLE()

int PageColumns(int tabCount, int filtersOnTab) {
  if (tabCount > 1) return 2;
  return filtersOnTab <= 3 ? 1 : 2;
}

std::vector<int> ColumnMajorCells(int n, int columns) {
  std::vector<int> cells;
  if (n <= 0 || columns <= 0) return cells;
  // Rounded up so that the items fit: 5 items in 2 columns need 3 rows, and the cells come out as
  // 0, 3, 1, 4, 2, -1.
  const int rows = (n + columns - 1) / columns;
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < columns; ++k) {
      const int item = r + k * rows;
      cells.push_back(item < n ? item : -1);
    }
  return cells;
}

void PlaceColumnMajor(wxGridSizer* grid, const std::vector<wxWindow*>& items, int columns) {
  for (int item : ColumnMajorCells(int(items.size()), columns)) {
    if (item >= 0)
      grid->Add(items[size_t(item)], 0, wxEXPAND);
    else
      grid->Add(0, 0, 0, wxEXPAND);
  }
}

FilterBtnPanel::FilterBtnPanel(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel") {}

wxColour FilterBtnPanel::GetParentBackgroundColour(wxWindow* window) {
  return BaseButton::GetParentBackgroundColour(window);
}

// Shrinking repaints the line at the new edge, growing the line at the old edge, where the former
// frame now lies inside the panel. Going from 100 to 120 wide at height 50 gives the rectangle
// (99, 0, 1, 50).
std::vector<wxRect> FilterBtnPanel::EdgeRefreshRects(const wxSize& o, const wxSize& n) {
  std::vector<wxRect> r;
  if (n.x < o.x) r.emplace_back(n.x - 1, 0, 1, n.y);
  if (n.x > o.x) r.emplace_back(o.x - 1, 0, 1, n.y);
  if (n.y < o.y) r.emplace_back(0, n.y - 1, n.x, 1);
  if (n.y > o.y) r.emplace_back(0, o.y - 1, n.x, 1);
  return r;
}

void FilterBtnPanel::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  // Read before the base call, which changes it.
  const wxSize old = GetClientSize();
  wxPanel::DoSetSize(x, y, width, height, sizeFlags);
  // The size the panel now has, so that a move (-1 for width and height) repaints nothing.
  for (const wxRect& r : EdgeRefreshRects(old, GetClientSize()))
    if (r.width > 0 && r.height > 0) RefreshRect(r, false);
}

void FilterBtnPanel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void FilterBtnPanel::PaintTo(wxDC& dc) {
  const wxSize s = GetClientSize();
  const int w = s.x, h = s.y;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(190, 190, 189)));
  dc.DrawRectangle(0, 0, w - 1, 1);
  dc.DrawRectangle(0, 1, 1, h - 2);
  dc.SetBrush(wxBrush(wxColour(255, 255, 255)));
  dc.DrawRectangle(w - 1, 1, 1, h - 1);
  dc.DrawRectangle(1, h - 1, w - 2, 1);
  // The strips above leave out the top right and bottom left corners, where dark and light edges
  // meet; these take the surrounding colour.
  dc.SetBrush(wxBrush(GetParentBackgroundColour(this)));
  dc.DrawRectangle(w - 1, 0, 1, 1);
  dc.DrawRectangle(0, h - 1, 1, 1);
}

}  // namespace daub
