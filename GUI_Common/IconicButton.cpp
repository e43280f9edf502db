/*
 * Shows one of several pictures chosen by the button's state code, at the size of the first
 * picture. Both constructors end in one shared fill step, which sets up the picture table, the
 * fixed size and the tooltip. Painting then looks up the picture and covers whatever it leaves
 * free with the parent's background colour.
 */
#include "IconicButton.h"

#include <wx/dcclient.h>

wxBEGIN_EVENT_TABLE(IconicButton, BaseButton)
  EVT_PAINT(IconicButton::OnPaint)
wxEND_EVENT_TABLE()

IconicButton::IconicButton(wxWindow* parent, wxWindowID id, const wxBitmap& p0, const wxBitmap& p1,
                           const wxBitmap& p2, const wxBitmap& p3, const wxString& tooltip, const wxPoint& pos)
    : BaseButton(parent, id, wxString(), pos, wxDefaultSize, wxBORDER_NONE, "button") {
  Fill(p0, p1, p2, p3, tooltip);
}

IconicButton::IconicButton(wxWindow* parent, wxWindowID id, const char* const* xpm0, const char* const* xpm1,
                           const char* const* xpm2, const char* const* xpm3, const wxString& tooltip,
                           const wxPoint& pos)
    : BaseButton(parent, id, wxString(), pos, wxDefaultSize, wxBORDER_NONE, "button") {
  wxASSERT_MSG(xpm0, "an iconic button needs its normal picture");
  const wxBitmap p0 = xpm0 ? wxBitmap(xpm0) : wxBitmap();
  const wxBitmap p1 = xpm1 ? wxBitmap(xpm1) : p0;
  const wxBitmap p2 = xpm2 ? wxBitmap(xpm2) : p0;
  const wxBitmap p3 = xpm3 ? wxBitmap(xpm3) : (xpm2 ? p2 : p1);
  Fill(p0, p1, p2, p3, tooltip);
}

void IconicButton::Fill(const wxBitmap& p0, const wxBitmap& p1, const wxBitmap& p2, const wxBitmap& p3,
                        const wxString& tooltip) {
  // State codes 0 to 4 index this table, with 4 showing the normal picture again. Codes 5 to 9
  // repeat the same five, so code 7 shows p2.
  const wxBitmap* byCode[5] = {&p0, &p1, &p2, &p3, &p0};
  for (int i = 0; i < 5; ++i) images[i] = images[i + 5] = *byCode[i];
  const wxSize s = p0.IsOk() ? p0.GetSize() : wxSize(0, 0);
  // Equal minimum and maximum keep sizers from stretching the button.
  SetSizeHints(s.x, s.y, s.x, s.y, -1, -1);
  SetSize(s);
  SetToolTip(tooltip);
}

wxSize IconicButton::DoGetBestSize() const {
  const wxSize s = images[0].IsOk() ? images[0].GetSize() : wxSize(0, 0);
  CacheBestSize(s);
  return s;
}

void IconicButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void IconicButton::PaintTo(wxDC& dc) {
  const wxBitmap& pic = GetPicture(state);
  if (pic.IsOk()) dc.DrawBitmap(pic, 0, 0, true);
  const int iw = images[0].IsOk() ? images[0].GetWidth() : 0, ih = images[0].IsOk() ? images[0].GetHeight() : 0;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetParentBackgroundColour(this)));
  // The four corner pixels are painted over in the parent's colour, after the picture, so the
  // button looks slightly rounded.
  if (iw > 0 && ih > 0)
    for (const wxPoint& c : {wxPoint(0, 0), wxPoint(0, ih - 1), wxPoint(iw - 1, 0), wxPoint(iw - 1, ih - 1)})
      dc.DrawRectangle(c.x, c.y, 1, 1);
  const wxSize sz = GetSize();
  // A picture 20 wide in a button 24 wide leaves a strip of 4 pixels on the right to fill.
  if (iw < sz.x) dc.DrawRectangle(iw, 0, sz.x - iw, sz.y);
  if (ih < sz.y) dc.DrawRectangle(0, ih, sz.x, sz.y - ih);
}
