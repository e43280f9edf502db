/*
 * Draws a push button from a left cap, a middle made of full-width colour rows and a right cap,
 * with the label centred on top. The constructor loads ten versions of each piece for one look,
 * indexed by state code, and fixes the height to the middle art. A paint event goes to PaintTo,
 * which builds the whole picture off screen and copies it to the target in one step, taking the
 * text's place and colour from LabelPosition and LabelColour.
 */
#include "TextualButton.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "KitArt.h"
#include "KitArtData.h"
#include "KitFont.h"
#include "Localizer/Localizer.h"

namespace {

struct LookColours {
  wxColour normal, hover, disabled;
};

// Looks 3 and 4 use black for both normal and hover, so their label gives no hover cue of its own.
LookColours ColoursOf(int look) {
  switch (look) {
    case 2: return {wxColour(67, 67, 67), wxColour(0, 0, 0), wxColour(160, 160, 160)};
    case 3:
    case 4: return {wxColour(0, 0, 0), wxColour(0, 0, 0), wxColour(165, 165, 165)};
    default: return {wxColour(152, 152, 152), wxColour(223, 223, 223), wxColour(84, 84, 84)};
  }
}

}  // namespace

wxBEGIN_EVENT_TABLE(TextualButton, BaseButton)
  EVT_PAINT(TextualButton::OnPaint)
wxEND_EVENT_TABLE()

TextualButton::TextualButton(wxWindow* parent, wxWindowID id, const wxString& label_, const wxString& tooltip,
                             int look_, const wxString& name)
    : BaseButton(parent, id, label_, wxDefaultPosition, wxDefaultSize, 0, name),
      look(look_ >= 0 && look_ <= 4 ? look_ : 0) {
  const char* const* const* left[5] = {kitart::textual0Left, kitart::textual1Left, kitart::textual2Left,
                                        kitart::textual3Left, kitart::textual4Left};
  const char* const* const* middle[5] = {kitart::textual0Middle, kitart::textual1Middle, kitart::textual2Middle,
                                          kitart::textual3Middle, kitart::textual4Middle};
  const char* const* const* right[5] = {kitart::textual0Right, kitart::textual1Right, kitart::textual2Right,
                                         kitart::textual3Right, kitart::textual4Right};
  // One picture per state code; look was already forced into 0 to 4, so it is a valid index into
  // the five-entry tables.
  for (int i = 0; i < 10; ++i) {
    leftCaps[i] = KitArt::Bitmap(left[look][i]);
    middleColumns[i] = KitArt::Image(middle[look][i]);
    rightCaps[i] = KitArt::Bitmap(right[look][i]);
  }
  const LookColours c = ColoursOf(look);
  normalColour = c.normal;
  hoverColour = c.hover;
  disabledColour = c.disabled;
  const int h = middleColumns[0].IsOk() ? middleColumns[0].GetHeight() : 0;
  font = KitTextFont(this);
  // Equal minimum and maximum pin the height, while -1 leaves the width to the layout.
  SetSizeHints(-1, h, -1, h);
  SetToolTip(tooltip);
}

// One colour replaces all three, so a label coloured this way no longer changes on hover or when
// disabled.
bool TextualButton::SetForegroundColour(const wxColour& colour) {
  const bool changed = wxWindow::SetForegroundColour(colour);
  if (changed) normalColour = hoverColour = disabledColour = colour;
  return changed;
}

// Adds 22 px to the text width, so a 60 px label asks for 82. The cached size stands until the
// best size is invalidated.
wxSize TextualButton::DoGetBestSize() const {
  const wxSize s(GetTextExtent(label).GetWidth() + 22, middleColumns[0].IsOk() ? middleColumns[0].GetHeight() : 0);
  CacheBestSize(s);
  return s;
}

void TextualButton::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  BaseButton::DoSetSize(x, y, width, height, sizeFlags);
  // The right cap and the centred label move with the width, so the whole button is repainted, not
  // just the newly exposed strip.
  Refresh(true, nullptr);
}

wxColour TextualButton::LabelColour() const {
  // Tested before hover, so a disabled button keeps its disabled colour.
  if (state == 4 || state == 9) return disabledColour;
  if (IsHoverStateCode(state)) return hoverColour;
  return normalColour;
}

// Also selects the font into dc, which PaintTo relies on when it draws the label. In a 100 x 27
// client area a 40 x 15 text lands at 30, 6, or at 30, 9 in Japanese.
wxPoint TextualButton::LabelPosition(wxDC& dc) const {
  dc.SetFont(font);
  wxCoord tw = 0, th = 0;
  dc.GetTextExtent(label, &tw, &th);
  const wxSize sz = GetClientSize();
  int y = (sz.y - th) / 2;
  if (Localizer::GetLanguage() == "ja") y += 3;  // the Japanese fonts sit high in their box
  return wxPoint((sz.x - tw) / 2, y);
}

void TextualButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void TextualButton::PaintTo(wxDC& target) {
  const wxSize sz = GetClientSize();
  // A bitmap needs at least one pixel each way, even while the window has no size yet.
  const int w = std::max(1, sz.x), h = std::max(1, sz.y);
  wxBitmap buffer(w, h);
  {
    // Ends with this block, which releases the bitmap before it is drawn to the target.
    wxMemoryDC dc(buffer);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetParentBackgroundColour(this)));
    dc.DrawRectangle(0, 0, w, h);
    const int s = state >= 0 && state <= 9 ? state : 0;
    const int lw = leftCaps[s].IsOk() ? leftCaps[s].GetWidth() : 0;
    const int rw = rightCaps[s].IsOk() ? rightCaps[s].GetWidth() : 0;
    const wxImage& m = middleColumns[s];
    const int mh = m.IsOk() ? m.GetHeight() : 0;
    const int top = (h - mh) / 2;
    if (leftCaps[s].IsOk()) dc.DrawBitmap(leftCaps[s], 0, top, true);
    if (rightCaps[s].IsOk()) dc.DrawBitmap(rightCaps[s], w - rw, top, true);
    // Each art row gives one colour, drawn as a 1 px strip between the caps: 90 px long for a 100
    // px button with 5 px caps. Nothing is drawn once the caps meet or overlap.
    for (int y = 0; y < mh && w - lw - rw > 0; ++y) {
      const wxColour c(m.GetRed(0, y), m.GetGreen(0, y), m.GetBlue(0, y));
      if (c.Red() == 255 && c.Green() == 0 && c.Blue() == 255) continue;  // magenta: row left out
      dc.SetBrush(wxBrush(c));
      dc.DrawRectangle(lw, top + y, w - lw - rw, 1);
    }
    const wxPoint at = LabelPosition(dc);
    dc.SetTextForeground(LabelColour());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(label, at.x, at.y);
  }
  target.DrawBitmap(buffer, 0, 0, false);
}
