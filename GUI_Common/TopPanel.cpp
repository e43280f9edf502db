/*
 * Paints a fixed-height bar by stretching each pixel of a one-pixel-wide picture across the client
 * width. Background erasing is switched off, so PaintTo alone has to cover the bar.
 */
#include "TopPanel.h"

#include <wx/dcclient.h>

namespace {

// 1 x 24, top to bottom.
const char* const kTopPanelXpm[] = {
    "1 24 9 1", "a c #1D1D1D", "b c #404040", "c c #353535", "d c #343434", "e c #333333", "f c #323232",
    "g c #313131", "h c #2F2F2F", "i c #2E2E2E",
    "a", "b", "c", "c", "c", "c", "c", "d", "d", "d", "d", "d", "e", "e", "e", "f", "f", "f", "f", "g", "g", "h",
    "g", "i"};

}  // namespace

wxBEGIN_EVENT_TABLE(TopPanel, wxPanel)
  EVT_PAINT(TopPanel::OnPaint)
  EVT_ERASE_BACKGROUND(TopPanel::OnEraseBackground)
wxEND_EVENT_TABLE()

TopPanel::TopPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxPanel(parent, id, pos, size, wxBORDER_NONE, name), background(kTopPanelXpm) {
  SetBackgroundColour(wxColour(53, 53, 53));
  const int h = background.GetHeight();
  // The picture has 24 rows, so minimum and maximum height are both 24 and the rows fill the bar
  // exactly; the width stays free.
  SetSizeHints(-1, h, -1, h);
}

void TopPanel::PaintTo(wxDC& dc) {
  const int w = GetClientSize().x;
  if (w <= 0) return;
  dc.SetPen(*wxTRANSPARENT_PEN);
  for (int y = 0; y < background.GetHeight(); ++y) {
    // The brush alone colours the row, since the transparent pen adds no outline.
    dc.SetBrush(wxBrush(wxColour(background.GetRed(0, y), background.GetGreen(0, y), background.GetBlue(0, y))));
    dc.DrawRectangle(0, y, w, 1);
  }
}

void TopPanel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}
