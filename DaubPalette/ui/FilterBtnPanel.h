// A page of filter buttons: a plain panel with a one-pixel sunken frame along its edges, and the
// rules by which a page places its buttons in its grid.
#pragma once

#include <vector>

#include <wx/panel.h>

#include "KitPaintable.h"

class wxGridSizer;

namespace daub {

// Columns of a tab page: 2 when the section has two or more tabs; a single tab gets 1 column when
// it holds 3 filters or fewer, else 2.
int PageColumns(int tabCount, int filtersOnTab);

// The item shown in each grid cell, filled row by row, for n items numbered column-major in c
// columns: cell (r, k) shows item r + k * rows when below n, else -1 (an empty cell).
std::vector<int> ColumnMajorCells(int n, int columns);

// Adds windows to a grid of that many columns in column-major order; empty cells become 0 x 0
// expanding spacers.
void PlaceColumnMajor(wxGridSizer* grid, const std::vector<wxWindow*>& items, int columns);

class FilterBtnPanel : public wxPanel, public KitPaintable {
 public:
  FilterBtnPanel(wxWindow* parent, wxWindowID id);

  void PaintTo(wxDC& dc) override;
  // The colour of the nearest of window and its parents whose background was set explicitly;
  // window's own background colour when none was.
  static wxColour GetParentBackgroundColour(wxWindow* window);
  // What a resize from the old to the new client size repaints: the column or row where the
  // right or bottom edge moved.
  static std::vector<wxRect> EdgeRefreshRects(const wxSize& oldSize, const wxSize& newSize);

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void OnPaint(wxPaintEvent& event);

  wxDECLARE_EVENT_TABLE();
};

}  // namespace daub
