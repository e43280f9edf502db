/*
 * Paints an icon button in layers: a face picked by state code, an icon centred on it, then the
 * four corner pixels. Face also supplies the fixed size, so layout and painting depend on the same
 * art.
 */
#include "ToolBarButton.h"

#include <wx/dcclient.h>

#include "KitArt.h"
#include "KitArtData.h"

wxBEGIN_EVENT_TABLE(ToolBarButton, BaseButton)
  EVT_PAINT(ToolBarButton::OnPaint)
wxEND_EVENT_TABLE()

const wxBitmap& ToolBarButton::Face(int code) {
  // idle 0, 4, 5, 9; hover 1, 6; on 2, 7; pushed 3, 8
  static const char* const* const faces[10] = {
      kitart::toolFaceIdle, kitart::toolFaceHover, kitart::toolFaceOn, kitart::toolFacePushed, kitart::toolFaceIdle,
      kitart::toolFaceIdle, kitart::toolFaceHover, kitart::toolFaceOn, kitart::toolFacePushed, kitart::toolFaceIdle};
  // A code outside 0 to 9 falls back to the idle face instead of reading past the table.
  return KitArt::Bitmap(faces[code >= 0 && code <= 9 ? code : 0]);
}

ToolBarButton::ToolBarButton(wxWindow* parent, wxWindowID id, const wxBitmap& icon_, const wxBitmap& highlightedIcon_,
                             const wxString& tooltip, const wxPoint& pos)
    : BaseButton(parent, id, wxString(), pos, wxDefaultSize, wxBORDER_NONE, "button"),
      icon(icon_),
      highlightedIcon(highlightedIcon_) {
  const wxSize skin = Face(0).GetSize();
  SetMinSize(skin);
  SetMaxSize(skin);
  SetSize(skin);
  SetToolTip(tooltip);
}

wxSize ToolBarButton::DoGetBestSize() const {
  const wxSize s = Face(0).GetSize();
  CacheBestSize(s);
  return s;
}

void ToolBarButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void ToolBarButton::PaintTo(wxDC& dc) {
  const wxSize sz = GetSize();
  const int w = sz.x, h = sz.y;
  dc.DrawBitmap(Face(state), 0, 0, true);
  // Codes 5 to 8 take the highlighted icon; 9 goes back to the plain one. A 16 x 16 icon on a 24 x
  // 18 face is drawn at 4, 1.
  const wxBitmap& i = state >= 5 && state <= 8 ? highlightedIcon : icon;
  if (i.IsOk()) dc.DrawBitmap(i, (w - i.GetWidth()) / 2, (h - i.GetHeight()) / 2, true);
  dc.SetBrush(wxBrush(GetParentBackgroundColour(this)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  // Drawn last, over the face, so the parent's colour in the corners makes the button look
  // rounded.
  for (const wxPoint& c : {wxPoint(0, 0), wxPoint(0, h - 1), wxPoint(w - 1, 0), wxPoint(w - 1, h - 1)})
    dc.DrawRectangle(c.x, c.y, 1, 1);
}
