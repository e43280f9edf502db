/*
 * Draws a dialog's push button from ready-made pieces and keeps its label as a rendered bitmap.
 * The constructor loads the skin for all ten state codes, so painting only picks by the current
 * state. Text and colour changes go through labelRenderer, and bitmap is then fetched again,
 * because PaintTo draws bitmap and not the text. State changes recolour the label until
 * SetForegroundColour sets a colour of its own.
 */
#include "DialogButton.h"

#include <wx/dcclient.h>

#include "KitArt.h"
#include "KitArtData.h"

// Disabled (codes 4 and 9) is tested before hover, so it wins where both could apply. Look 0 has
// no hover colour.
wxColour DialogButtonLabelColour(int look, int code) {
  const bool hover = IsHoverStateCode(code), disabled = code == 4 || code == 9;
  switch (look) {
    case 1:
      return disabled ? wxColour(223, 223, 223) : hover ? wxColour(0, 0, 0) : wxColour(49, 49, 49);
    case 2:
      return disabled || hover ? wxColour(223, 223, 223) : wxColour(178, 172, 172);
    default:
      return disabled ? wxColour(100, 100, 100) : wxColour(163, 163, 163);
  }
}

wxBEGIN_EVENT_TABLE(DialogButton, BaseButton)
  EVT_PAINT(DialogButton::OnPaint)
  EVT_KEY_DOWN(DialogButton::OnKeyDown)
wxEND_EVENT_TABLE()

DialogButton::DialogButton(wxWindow* parent, wxWindowID id, const wxString& label_, const wxString& tooltip,
                           int look_, const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : BaseButton(parent, id, label_, pos, size, style, name), look(look_ >= 0 && look_ <= 2 ? look_ : 0) {
  // Indexed by look, then by state code; look was already held to 0 to 2 in the initialiser list.
  const char* const* const* left[3] = {kitart::dialog0Left, kitart::dialog1Left, kitart::dialog2Left};
  const char* const* const* middle[3] = {kitart::dialog0Middle, kitart::dialog1Middle, kitart::dialog2Middle};
  const char* const* const* right[3] = {kitart::dialog0Right, kitart::dialog1Right, kitart::dialog2Right};
  for (int i = 0; i < 10; ++i) {
    leftCaps[i] = KitArt::Bitmap(left[look][i]);
    middleColumns[i] = KitArt::Image(middle[look][i]);
    rightCaps[i] = KitArt::Bitmap(right[look][i]);
  }
  // Called on wxWindow directly: this class's override would use labelRenderer, which does not
  // exist yet.
  wxWindow::SetForegroundColour(DialogButtonLabelColour(look, 0));
  if (id == wxID_OK) SetHighlighted(true);
  customColour = false;
  // Built after the colour and the highlighting are set, since it takes both as they stand now.
  labelRenderer = std::make_unique<TextBitmap>(label_, GetForegroundColour(), GetFont(), IsHighlighted(), 4,
                                               look == 0 ? 10.5 : 9.5, 5, 6, false);
  bitmap = labelRenderer->GetBitmap();
  SetToolTip(tooltip);
}

DialogButton::~DialogButton() = default;

void DialogButton::Recolour(const wxColour& c) {
  labelRenderer->SetColour(c);
  bitmap = labelRenderer->GetBitmap();
}

void DialogButton::SetLabel(const wxString& text) {
  label = text;
  // The owner resizes the button when it wants to: the cached best size stays as it was.
  const wxSize cached = m_bestSizeCache;
  wxControl::SetLabel(text);
  // wxControl::SetLabel drops the cached best size. With none cached, the next request measures
  // the new label.
  if (cached.IsFullySpecified()) CacheBestSize(cached);
  labelRenderer->SetText(text);
  bitmap = labelRenderer->GetBitmap();
  Refresh(true, nullptr);
}

bool DialogButton::Enable(bool enable) {
  const bool changed = BaseButton::Enable(enable);
  // Runs after the base call, so this colour replaces one that OnStateChanged may have set on the
  // way.
  if (changed && look == 1) Recolour(IsEnabled() ? *wxBLACK : wxColour(153, 147, 147));
  return changed;
}

bool DialogButton::SetForegroundColour(const wxColour& colour) {
  if (!wxWindow::SetForegroundColour(colour)) return false;
  Recolour(colour);
  // From here on OnStateChanged leaves the label colour alone.
  customColour = true;
  return true;
}

wxSize DialogButton::DoGetBestSize() const {
  const wxImage& m = middleColumns[state >= 0 && state <= 9 ? state : 0];
  // The label's width plus 34, at the skin's height: a 60-pixel label asks for 94.
  const wxSize s((bitmap.IsOk() ? bitmap.GetWidth() : 0) + 34, m.IsOk() ? m.GetHeight() : 0);
  CacheBestSize(s);
  return s;
}

void DialogButton::OnStateChanged() {
  BaseButton::OnStateChanged();
  // A state change during construction can come before the renderer exists.
  if (!labelRenderer || customColour) return;
  Recolour(DialogButtonLabelColour(look, state));
}

void DialogButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void DialogButton::PaintTo(wxDC& dc) {
  const int s = state >= 0 && state <= 9 ? state : 0;
  const wxSize sz = GetClientSize();
  const int w = sz.x, h = sz.y;
  const int lw = leftCaps[s].IsOk() ? leftCaps[s].GetWidth() : 0;
  const int rw = rightCaps[s].IsOk() ? rightCaps[s].GetWidth() : 0;
  if (leftCaps[s].IsOk()) dc.DrawBitmap(leftCaps[s], 0, 0, false);
  if (rightCaps[s].IsOk()) dc.DrawBitmap(rightCaps[s], w - rw, 0, false);
  dc.SetPen(*wxTRANSPARENT_PEN);
  const wxImage& m = middleColumns[s];
  if (m.IsOk() && w - lw - rw > 0)
    for (int y = 0; y < m.GetHeight(); ++y) {
      // Stretches a one-pixel column by drawing each of its rows as a bar: with w 100 and caps of
      // 6, bars 88 wide from x 6.
      dc.SetBrush(wxBrush(wxColour(m.GetRed(0, y), m.GetGreen(0, y), m.GetBlue(0, y))));
      dc.DrawRectangle(lw, y, w - lw - rw, 1);
    }
  if (bitmap.IsOk()) dc.DrawBitmap(bitmap, (w - bitmap.GetWidth()) / 2, (h - bitmap.GetHeight()) / 2, true);
}

void DialogButton::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (GetId() == wxID_OK && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
    // Return sends the click itself and the key is not skipped, so it gets no further handling.
    wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, wxID_OK);
    GetEventHandler()->ProcessEvent(click);
    return;
  }
  event.Skip();
}
