/*
 * Paints one of two bitmaps at the panel's top left corner and turns a left press into a button
 * event for the parent. SetShowSecond picks the bitmap and asks for a repaint; OnPaint passes its
 * device context to PaintTo, which can also draw into another one. The erase handler does nothing,
 * so PaintTo itself must fill the area around the picture.
 */
#include "ImagePanel.h"
#include "KitEvents.h"

#include <wx/dcclient.h>

#include "CrispDrawing.h"

wxBEGIN_EVENT_TABLE(ImagePanel, wxPanel)
  EVT_PAINT(ImagePanel::OnPaint)
  EVT_ERASE_BACKGROUND(ImagePanel::OnEraseBackground)
  EVT_KIT_MOUSE_GROUP(ImagePanel::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(ImagePanel::OnMouseCaptureLost)
wxEND_EVENT_TABLE()

ImagePanel::ImagePanel(wxWindow* parent, wxWindowID id, const wxBitmap& first,
                       const wxBitmap& second, const wxPoint& pos, const wxSize& size,
                       long style)
    : wxPanel(parent, id, pos, size, style, "panel"), first_(first), second_(second) {
  Init(size);
}

ImagePanel::ImagePanel(wxWindow* parent, wxWindowID id, const wxImage& first,
                       const wxImage& second, const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style, "panel") {
  // An invalid image leaves the bitmap empty, and PaintTo then shows only the background.
  if (first.IsOk()) first_ = wxBitmap(first);
  if (second.IsOk()) second_ = wxBitmap(second);
  Init(size);
}

void ImagePanel::Init(const wxSize& size) {
  if (size != wxDefaultSize) SetMinSize(size);
}

void ImagePanel::SetShowSecond(bool second) {
  if (second == showSecond_) return;
  showSecond_ = second;
  Refresh();
}

void ImagePanel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void ImagePanel::PaintTo(wxDC& dc) {
  UseCrispDrawing(dc);
  const wxSize size = GetClientSize();
  const wxColour bg = GetBackgroundColour();
  dc.SetPen(wxPen(bg, 1));
  dc.SetBrush(wxBrush(bg));
  const wxBitmap& shown = showSecond_ ? second_ : first_;
  const int bw = shown.IsOk() ? shown.GetWidth() : 0;
  const int bh = shown.IsOk() ? shown.GetHeight() : 0;
  if (size.y > bh && bw > 0) dc.DrawRectangle(0, bh, bw, size.y - bh);
  if (size.x > bw) dc.DrawRectangle(bw, 0, size.x - bw, size.y);
  if (shown.IsOk()) dc.DrawBitmap(shown, 0, 0, true);
}

void ImagePanel::OnMouse(wxMouseEvent& event) {
  // The second press of a double click arrives as a different event type, so it sends no click.
  if (event.GetEventType() != wxEVT_LEFT_DOWN || !GetParent()) return;
  wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, GetId());
  GetParent()->GetEventHandler()->ProcessEvent(click);
}
