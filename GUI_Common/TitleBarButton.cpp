/*
 * Shows one of three pictures over a strip of title bar background. The constructor spreads the
 * pictures over ten state codes and locks the window to the size of the normal one; PaintTo looks
 * up the current code on each paint.
 */
#include "TitleBarButton.h"

#include <wx/dcclient.h>

#include "BitmapUtils.h"
#include "KitArt.h"
#include "KitArtData.h"

wxBEGIN_EVENT_TABLE(TitleBarButton, BaseButton)
  EVT_PAINT(TitleBarButton::OnPaint)
wxEND_EVENT_TABLE()

TitleBarButton::TitleBarButton(wxWindow* parent, wxWindowID id, const char* const* normal, const char* const* hover,
                               const char* const* pressed, const wxString& tooltip)
    : BaseButton(parent, id, tooltip, wxDefaultPosition, wxDefaultSize, 0, "button") {
  wxBitmap n, h, p;
  // A null picture leaves its bitmap invalid, and PaintTo then shows the background strip alone.
  if (normal) CreateTwoToneAlphaBitmap(n, normal, 1.0);
  if (hover) CreateTwoToneAlphaBitmap(h, hover, 1.0);
  if (pressed) CreateTwoToneAlphaBitmap(p, pressed, 1.0);
  // normal 0 4 5 9, hover 1 6, pressed 2 3 7 8
  const wxBitmap* byCode[5] = {&n, &h, &p, &p, &n};
  // Codes 5 to 9 repeat 0 to 4, so code 7 shows the same picture as code 2.
  for (int i = 0; i < 5; ++i) images[i] = images[i + 5] = *byCode[i];
  const wxSize s = n.IsOk() ? n.GetSize() : wxSize(0, 0);
  SetSizeHints(s.x, s.y, s.x, s.y, -1, -1);
  SetSize(s);
  SetToolTip(tooltip);
}

wxSize TitleBarButton::DoGetBestSize() const { return images[0].IsOk() ? images[0].GetSize() : wxSize(0, 0); }

void TitleBarButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void TitleBarButton::PaintTo(wxDC& dc) {
  dc.DrawBitmap(KitArt::Bitmap(kitart::titleUnderlay), 0, 0, false);
  const wxBitmap& pic = GetPicture(state);
  if (pic.IsOk()) dc.DrawBitmap(pic, 0, 0, true);
}
