/*
 * Builds the pictures for all ten state codes once, at construction, and paints the button from
 * them by indexing with the current code. The three constructors differ only in how they make the
 * normal, hover and disabled icons; Finish then fills in missing icons, loads the skin and fixes
 * the window size. Mouse handling and state changes stay with BaseButton, whose refresh leads back
 * to PaintTo here.
 */
#include "BigIconicButton.h"

#include <wx/dcclient.h>

#include "BitmapUtils.h"
#include "KitArt.h"
#include "KitArtData.h"

namespace {

// Missing picture data gives an invalid bitmap, which Finish takes as the sign to use a
// substitute.
wxBitmap TwoTone(const char* const* xpm) {
  wxBitmap b;
  if (xpm) CreateTwoToneAlphaBitmap(b, xpm, 1.0);
  return b;
}

wxBitmap Masked(const char* const* image, const char* const* mask) {
  wxBitmap b;
  if (image && mask) CreateAlphaBitmapFromMask(b, image, mask);
  return b;
}

}  // namespace

// This table is searched before the base class's one, so painting is handled here while mouse
// events go on to BaseButton.
wxBEGIN_EVENT_TABLE(BigIconicButton, BaseButton)
  EVT_PAINT(BigIconicButton::OnPaint)
wxEND_EVENT_TABLE()

BigIconicButton::BigIconicButton(wxWindow* parent, wxWindowID id, const char* const* normal, const char* const* hover,
                                 const char* const* disabled, const wxString& tooltip, int plainXpm)
    : BaseButton(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "button") {
  auto load = [&](const char* const* xpm) {
    if (!xpm) return wxBitmap();
    return plainXpm == 1 ? wxBitmap(xpm) : TwoTone(xpm);
  };
  Finish(load(normal), load(hover), load(disabled), false, tooltip);
}

BigIconicButton::BigIconicButton(wxWindow* parent, wxWindowID id, const char* const* normalImage,
                                 const char* const* normalMask, const char* const* hoverImage,
                                 const char* const* hoverMask, const char* const* disabledImage,
                                 const char* const* disabledMask, const wxString& tooltip)
    : BaseButton(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "button") {
  Finish(Masked(normalImage, normalMask), Masked(hoverImage, hoverMask), Masked(disabledImage, disabledMask), false,
         tooltip);
}

BigIconicButton::BigIconicButton(wxWindow* parent, wxWindowID id, const char* const* normal,
                                 const char* const* disabled, const wxString& tooltip, bool compact)
    : BaseButton(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "button") {
  Finish(TwoTone(normal), wxBitmap(), TwoTone(disabled), compact, tooltip);
}

void BigIconicButton::Finish(const wxBitmap& n, const wxBitmap& h, const wxBitmap& d, bool compact,
                             const wxString& tooltip) {
  const wxBitmap& hover = h.IsOk() ? h : n;
  // Indexed by state code: hovered codes 1 and 3 use the hover icon, 4 the disabled one.
  // Highlighting changes only the skin, so code 8 shows the same icon as code 3. The pointers
  // refer to the parameters and hold only during this call; the icons array stores its own
  // bitmaps.
  const wxBitmap* byCode[5] = {&n, &hover, &n, &hover, d.IsOk() ? &d : &n};
  for (int i = 0; i < 5; ++i) icons[i] = icons[i + 5] = *byCode[i];
  for (int i = 0; i < 10; ++i) {
    leftCaps[i] = KitArt::Bitmap(compact ? kitart::bigCompactLeft[i] : kitart::bigStandardLeft[i]);
    middles[i] = KitArt::Image(compact ? kitart::bigCompactMiddle[i] : kitart::bigStandardMiddle[i]);
    rightCaps[i] = KitArt::Bitmap(compact ? kitart::bigCompactRight[i] : kitart::bigStandardRight[i]);
  }
  // Needs icons[0] and middles[0], so it must follow both loops.
  const wxSize s = DoGetBestSize();
  // Equal minimum and maximum keep sizers from stretching the button.
  SetSizeHints(s.x, s.y, s.x, s.y, -1, -1);
  SetSize(s);
  SetToolTip(tooltip);
}

wxSize BigIconicButton::DoGetBestSize() const {
  const wxSize s((icons[0].IsOk() ? icons[0].GetWidth() : 0) + 2, middles[0].IsOk() ? middles[0].GetHeight() : 0);
  CacheBestSize(s);
  return s;
}

void BigIconicButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void BigIconicButton::PaintTo(wxDC& dc) {
  const int s = Code(state);
  const wxSize sz = GetSize();
  const int w = sz.x, h = sz.y;
  const int lw = leftCaps[s].IsOk() ? leftCaps[s].GetWidth() : 0;
  const int rw = rightCaps[s].IsOk() ? rightCaps[s].GetWidth() : 0;
  const int mh = middles[s].IsOk() ? middles[s].GetHeight() : 0;
  // An icon narrower than the two caps leaves no middle: nothing to stretch then.
  const int mw = w - lw - rw;
  if (leftCaps[s].IsOk()) dc.DrawBitmap(leftCaps[s], 0, 0, true);
  dc.SetPen(*wxTRANSPARENT_PEN);
  if (mw > 0)
    for (int i = 0; i < mh; ++i) {
      // Only column 0 of the middle image is used, each row drawn as a one-pixel-high stripe. With
      // a width of 32 and caps of 4 each, the stripes are 24 wide.
      dc.SetBrush(wxBrush(wxColour(middles[s].GetRed(0, i), middles[s].GetGreen(0, i), middles[s].GetBlue(0, i))));
      dc.DrawRectangle(lw, i, mw, 1);
    }
  if (rightCaps[s].IsOk()) dc.DrawBitmap(rightCaps[s], w - rw, 0, true);
  const wxBitmap& icon = icons[s];
  // With the width from DoGetBestSize, an icon 30 wide sits in a button of 32, leaving one pixel
  // at each side.
  if (icon.IsOk()) dc.DrawBitmap(icon, (w - icon.GetWidth()) / 2, (h - icon.GetHeight()) / 2, true);
  // The corner pixels go last, over the caps, so that the face looks rounded against what lies
  // behind it.
  dc.SetBrush(wxBrush(GetParentBackgroundColour(this)));
  for (const wxPoint& c : {wxPoint(0, 0), wxPoint(0, h - 1), wxPoint(w - 1, 0), wxPoint(w - 1, h - 1)})
    dc.DrawRectangle(c.x, c.y, 1, 1);
}
