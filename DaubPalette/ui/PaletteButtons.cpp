/*
 * Sizes and paints two picture-based buttons whose art is chosen by the button's state. Both draw
 * fixed end pieces 3 pixels wide around a middle strip stretched to the remaining width, then the
 * text on top. The filter button refits its text whenever it is sized and paints that stored
 * result, while the control button measures its icon and label once in the constructor and locks
 * its size to them.
 */
#include "PaletteButtons.h"

#include <string>
#include <unordered_map>

#include <wx/dcclient.h>

#include "BitmapUtils.h"
#include "KitArt.h"
#include "PaletteArtData.h"

namespace daub {

wxBEGIN_EVENT_TABLE(DPFilterButton, BaseButton)
  EVT_PAINT(DPFilterButton::OnPaint)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(DPCtrlButton, BaseButton)
  EVT_PAINT(DPCtrlButton::OnPaint)
wxEND_EVENT_TABLE()

namespace {

int TextWidth(const wxWindow* w, const wxString& text) {
  int width = 0, height = 0;
  w->GetTextExtent(text, &width, &height);
  return width;
}

// A filter button's text widths, shared by the buttons of one font: a page repeats the same names
// (a favourite shows its filter's), and the toolkit measures each text anew for every window. At
// most a few thousand widths are kept; past that the store starts again.
int FilterTextWidth(const wxWindow* w, const wxString& text) {
  static std::unordered_map<std::wstring, int> widths;
  constexpr size_t kKept = 4096;
  // The zero character separates the font description from the text, so two different pairs cannot
  // run together into the same key.
  const std::wstring key = (w->GetFont().GetNativeFontInfoDesc() + wxUniChar(0) + text).ToStdWstring();
  const auto found = widths.find(key);
  if (found != widths.end()) return found->second;
  // Clearing comes before the insertion, so the map never holds more than kKept entries.
  if (widths.size() >= kKept) widths.clear();
  return widths[key] = TextWidth(w, text);
}

// Stretches a one-column strip across x .. x + width - 1, row by row.
void FillStrip(wxDC& dc, const wxImage& strip, int x, int width) {
  // Without an outline the brush alone colours the one-pixel row; a pen would draw over it.
  dc.SetPen(*wxTRANSPARENT_PEN);
  for (int y = 0; y < strip.GetHeight(); ++y) {
    dc.SetBrush(wxBrush(wxColour(strip.GetRed(0, y), strip.GetGreen(0, y), strip.GetBlue(0, y))));
    dc.DrawRectangle(x, y, width, 1);
  }
}

// The state indexes the art arrays, so a value outside 0 to 9 falls back to the first picture.
int Code(int state) { return state >= 0 && state <= 9 ? state : 0; }

}  // namespace

wxString FitFilterLabel(const wxString& label, int width, const std::function<int(const wxString&)>& measure) {
  if (width - 12 >= measure(label)) return label;
  // With 8 pixels a character and 9 for the dots, "Reverb" (48) in a button 50 wide misses the 38
  // available. The limit is 29, so the loop passes 40 and 32, stops at 24 and gives "Rev...".
  const int limit = width - 12 - measure("...");
  size_t n = label.length();
  wxString shown;
  while (n > 0) {
    --n;
    shown = label.Left(n);
    if (measure(shown) <= limit) break;
  }
  return shown + "...";
}

// ---- DPFilterButton ----

DPFilterButton::DPFilterButton(wxWindow* parent, wxWindowID id, const wxString& label_, const wxPoint& position,
                               const wxSize& size, long style)
    : BaseButton(parent, id, label_, position, size, style, "button") {
  SetForegroundColour(*wxBLACK);
  EnableRightClick(true);
  const int stripHeight = KitArt::Image(paletteart::filterButtonMiddles[0]).GetHeight();
  // The minimum width is exactly what the dots need with the 12 pixels of margin that
  // FitFilterLabel subtracts.
  SetSizeHints(FilterTextWidth(this, "...") + 12, stripHeight, -1, 18, -1, -1);
}

wxSize DPFilterButton::DoGetBestSize() const {
  // A label 40 wide would need 52 and gets 70; one 90 wide gets 102, at which FitFilterLabel
  // returns it whole.
  const wxSize best(std::max(FilterTextWidth(this, label) + 12, 70),
                    KitArt::Image(paletteart::filterButtonMiddles[Code(state)]).GetHeight());
  CacheBestSize(best);
  return best;
}

void DPFilterButton::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  BaseButton::DoSetSize(x, y, width, height, sizeFlags);
  // The width argument may be -1 ("unchanged"): fit to the width the button now has.
  const int w = width >= 0 ? width : GetSize().x;
  // The fitting is done here and not in PaintTo, so repainting does not search for the length
  // again.
  displayText = FitFilterLabel(label, w, [this](const wxString& t) { return FilterTextWidth(this, t); });
  Refresh(true);
}

void DPFilterButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void DPFilterButton::PaintTo(wxDC& dc) {
  const wxSize size = GetClientSize();
  const int s = Code(state);
  dc.DrawBitmap(KitArt::Bitmap(paletteart::filterButtonLefts[s]), 0, 0, false);
  dc.DrawBitmap(KitArt::Bitmap(paletteart::filterButtonRights[s]), size.x - 3, 0, false);
  FillStrip(dc, KitArt::Image(paletteart::filterButtonMiddles[s]), 3, size.x - 6);
  dc.SetFont(GetFont());
  // States 4 and 9 draw the text in light grey.
  dc.SetTextForeground(s == 4 || s == 9 ? wxColour(178, 172, 172) : wxColour(0, 0, 0));
  int tw = 0, th = 0;
  dc.GetTextExtent(displayText, &tw, &th);
  dc.DrawText(displayText, 6, (size.y - th) / 2);
}

// ---- DPCtrlButton ----

DPCtrlButton::DPCtrlButton(wxWindow* parent, wxWindowID id, const wxString& label_, const char* const* iconXpm,
                           const wxPoint& position, const wxSize& size, long style)
    : BaseButton(parent, id, label_, position, size, style, "button") {
  SetForegroundColour(wxColour(80, 80, 80));
  // The icon has to exist before the size is measured below, since its width is part of the best
  // size. A null picture leaves the icon invalid, and it then counts as 0 wide.
  if (iconXpm) CreateTwoToneAlphaBitmap(icon, iconXpm, 1.0);
  // Fixed to the size measured with the font the button has now; a later font changes only the
  // best size.
  const wxSize fixed = DoGetBestSize();
  // Equal minimum and maximum keep sizers from stretching the button.
  SetSizeHints(fixed.x, fixed.y, fixed.x, fixed.y, -1, -1);
  SetSize(fixed);
}

wxSize DPCtrlButton::DoGetBestSize() const {
  const int iconWidth = icon.IsOk() ? icon.GetWidth() : 0;
  // The 15 pixels are 10 before the label and 5 after it. An icon 12 wide and a label of 40 give
  // 67: the icon starts at 5, the label at 22, and it ends 5 short of the edge.
  const wxSize best(TextWidth(this, label) + 15 + iconWidth,
                    KitArt::Image(paletteart::ctrlButtonMiddles[0]).GetHeight());
  CacheBestSize(best);
  return best;
}

void DPCtrlButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void DPCtrlButton::PaintTo(wxDC& dc) {
  const wxSize size = GetClientSize();
  const int s = Code(state);
  dc.DrawBitmap(KitArt::Bitmap(paletteart::ctrlButtonLefts[s]), 0, 0, false);
  dc.DrawBitmap(KitArt::Bitmap(paletteart::ctrlButtonRights[s]), size.x - 3, 0, false);
  FillStrip(dc, KitArt::Image(paletteart::ctrlButtonMiddles[s]), 3, size.x - 6);
  if (icon.IsOk()) dc.DrawBitmap(icon, 5, (size.y - icon.GetHeight()) / 2, true);
  dc.SetFont(GetFont());
  const bool grey = s == 0 || s == 4 || s == 5 || s == 9;
  dc.SetTextForeground(grey ? wxColour(80, 80, 80) : wxColour(0, 0, 0));
  int tw = 0, th = 0;
  dc.GetTextExtent(label, &tw, &th);
  dc.DrawText(label, (icon.IsOk() ? icon.GetWidth() : 0) + 10, (size.y - th) / 2);
}

}  // namespace daub
