/*
 * Puts margins around one window and paints a frame behind it that fits whatever size the area
 * gets. The constructor loads the art for the skin, takes the content over as a child and builds
 * the margins from nested sizers. PaintTo draws corners as they are and stretches the edges by
 * colour, while DoSetSize invalidates just the frame strips that a resize has moved.
 */
#include "FoldPanelArea.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/sizer.h>

#include "KitArt.h"
#include "KitArtData.h"

wxIMPLEMENT_DYNAMIC_CLASS(FoldPanelArea, wxPanel);

wxBEGIN_EVENT_TABLE(FoldPanelArea, wxPanel)
  EVT_PAINT(FoldPanelArea::OnPaint)
  EVT_ERASE_BACKGROUND(FoldPanelArea::OnEraseBackground)
  EVT_MOUSEWHEEL(FoldPanelArea::OnMouseWheel)
wxEND_EVENT_TABLE()

FoldPanelArea::FoldPanelArea(wxWindow* parent, wxWindow* content_, int padTop, int padLeft, int padRight,
                             int padBottom, int skin_)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      skin(skin_) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Corners are kept as bitmaps to be drawn unchanged, edges as images because PaintTo reads their
  // pixels. Skin 1 loads neither, so its edge images stay invalid, which DoSetSize tests for.
  if (skin == 0) {
    SetBackgroundColour(wxColour(41, 41, 41));
    topLeft = KitArt::Bitmap(kitart::areaDarkTopLeft);
    topRight = KitArt::Bitmap(kitart::areaDarkTopRight);
    bottomLeft = KitArt::Bitmap(kitart::areaDarkBottomLeft);
    bottomRight = KitArt::Bitmap(kitart::areaDarkBottomRight);
    topEdge = KitArt::Image(kitart::areaDarkTop);
    leftEdge = KitArt::Image(kitart::areaDarkLeft);
    rightEdge = KitArt::Image(kitart::areaDarkRight);
    bottomEdge = KitArt::Image(kitart::areaDarkBottom);
  } else if (skin == 1) {
    SetBackgroundColour(wxColour(237, 237, 235));
  } else if (skin == 2) {
    SetBackgroundColour(wxColour(219, 211, 211));
    topLeft = KitArt::Bitmap(kitart::areaWarmTopLeft);
    topRight = KitArt::Bitmap(kitart::areaWarmTopRight);
    bottomLeft = KitArt::Bitmap(kitart::areaWarmBottomLeft);
    bottomRight = KitArt::Bitmap(kitart::areaWarmBottomRight);
    topEdge = KitArt::Image(kitart::areaWarmTop);
    leftEdge = KitArt::Image(kitart::areaWarmLeft);
    rightEdge = KitArt::Image(kitart::areaWarmRight);
    bottomEdge = KitArt::Image(kitart::areaWarmBottom);
  }
  content = content_;
  // A sizer expects its windows to be children of the window it lays out, so this comes before the
  // content is added. From here on the content is destroyed along with the area.
  if (content) content->Reparent(this);
  // Fixed spacers surround the content, which takes up the stretch. Margins of 5 above and below
  // and 10 at each side turn a content minimum of 200 x 100 into 220 x 110.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(padLeft, 0, 0, wxEXPAND, 0);
  if (content) row->Add(content, 1, wxEXPAND, 0);
  row->Add(padRight, 0, 0, wxEXPAND, 0);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(0, padTop, 0, wxEXPAND, 0);
  column->Add(row, 1, wxEXPAND, 0);
  column->Add(0, padBottom, 0, wxEXPAND, 0);
  SetSizer(column);
}

void FoldPanelArea::PaintTo(wxDC& dc) {
  const wxSize sz = GetSize();
  const int w = sz.x, h = sz.y;
  dc.SetPen(*wxTRANSPARENT_PEN);
  auto fill = [&](const wxColour& c, int x, int y, int ww, int hh) {
    dc.SetBrush(wxBrush(c));
    dc.DrawRectangle(x, y, ww, hh);
  };
  // Edges are sampled along a single column or row, so edge art must have the same colour along
  // its length.
  auto px = [](const wxImage& i, int x, int y) { return wxColour(i.GetRed(x, y), i.GetGreen(x, y), i.GetBlue(x, y)); };
  if (skin == 1) {
    fill(wxColour(237, 237, 235), 0, 0, w, h);
    return;
  }
  if (skin != 0 && skin != 2) return;
  // In an area of 100 x 60 with edges 4 thick, the top edge fills x 4 to 95, the sides y 4 to 55,
  // and the centre is 92 x 52.
  const int t = topEdge.GetHeight(), l = leftEdge.GetWidth(), r = rightEdge.GetWidth(), b = bottomEdge.GetHeight();
  dc.DrawBitmap(topLeft, 0, 0, false);
  for (int i = 0; i < t; ++i) fill(px(topEdge, 0, i), l, i, w - l - r, 1);
  dc.DrawBitmap(topRight, w - r, 0, false);
  for (int i = 0; i < l; ++i) fill(px(leftEdge, i, 0), i, t, 1, h - t - b);
  for (int i = 0; i < r; ++i) fill(px(rightEdge, i, 0), w - r + i, t, 1, h - t - b);
  dc.DrawBitmap(bottomLeft, 0, h - b, false);
  for (int i = 0; i < b; ++i) fill(px(bottomEdge, 0, i), l, h - b + i, w - l - r, 1);
  dc.DrawBitmap(bottomRight, w - r, h - b, false);
  fill(skin == 0 ? wxColour(41, 41, 41) : wxColour(219, 211, 211), l, t, w - l - r, h - t - b);
}

void FoldPanelArea::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void FoldPanelArea::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  const wxSize old = GetSize();
  wxPanel::DoSetSize(x, y, width, height, sizeFlags);
  // A width or height of -1 fails both tests below, so an unspecified dimension invalidates
  // nothing.
  const int nw = width, nh = height;
  if (rightEdge.IsOk()) {
    const int r = rightEdge.GetWidth();
    // With a right edge 4 wide, growing from 200 to 260 leaves the old edge at x 196 to 199, which
    // must become centre. Shrinking to 150 puts the new edge at 146 to 149, over old centre
    // pixels.
    if (nw > old.x)
      RefreshRect(wxRect(old.x - r, 0, r, old.y), false);
    else if (nw > 0 && nw < old.x)
      RefreshRect(wxRect(nw - r, 0, r, std::min(nh, old.y)), false);
  }
  if (bottomEdge.IsOk()) {
    const int b = bottomEdge.GetHeight();
    // The same for rows: with a bottom edge 4 high, shrinking from 100 to 80 repaints rows 76 to
    // 79.
    if (nh > old.y)
      RefreshRect(wxRect(0, old.y - b, old.x, b), false);
    else if (nh > 0 && nh < old.y)
      RefreshRect(wxRect(0, nh - b, std::min(nw, old.x), b), false);
  }
}
