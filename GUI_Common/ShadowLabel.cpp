/*
 * Draws a title panel once into an off-screen bitmap and copies that bitmap to the screen at each
 * paint. The bitmap is made at the first paint that finds a client area with both sides above
 * zero, and the label and border setters render into it again before asking for a repaint. Mouse
 * presses matter only when there is an icon: a press and release that both land on it queue a
 * button event for the panel's own handler.
 */
#include "ShadowLabel.h"
#include "KitEvents.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "KitFont.h"

wxBEGIN_EVENT_TABLE(ShadowLabel, wxPanel)
  EVT_PAINT(ShadowLabel::OnPaint)
  EVT_KIT_MOUSE_GROUP(ShadowLabel::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(ShadowLabel::OnMouseCaptureLost)
wxEND_EVENT_TABLE()

namespace {
const long kStyle = wxTAB_TRAVERSAL | wxBORDER_NONE;
}

ShadowLabel::ShadowLabel(wxWindow* parent, wxWindowID id, const wxString& label, const wxString& subText,
                         const wxColour& background, const wxColour& text, const wxColour& shadow,
                         const wxPoint& shadowOffset)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, kStyle, "panel"),
      m_shadowOffset(shadowOffset),
      m_label(label),
      m_subText(subText),
      m_textColour(text),
      m_shadowColour(shadow),
      m_backgroundColour(background) {}

// Leaves the background colour invalid on purpose: RenderLabel takes an invalid colour as the sign
// to paint the rows from the picture instead of a filled frame.
ShadowLabel::ShadowLabel(wxWindow* parent, wxWindowID id, const wxString& label, const wxString& subText,
                         const wxImage& picture, const wxBitmap& icon, const wxColour& text, const wxColour& shadow,
                         const wxPoint& shadowOffset, const wxSize& size)
    : wxPanel(parent, id, wxDefaultPosition, size, kStyle, "panel"),
      m_shadowOffset(shadowOffset),
      m_label(label),
      m_subText(subText),
      m_textColour(text),
      m_shadowColour(shadow),
      m_backgroundColour(wxNullColour),
      m_picture(picture),
      m_icon(icon) {}

ShadowLabel::ShadowLabel(wxWindow* parent, wxWindowID id, const wxString& label, const wxString& subText,
                         const wxImage& picture, const wxColour& text, const wxColour& shadow,
                         const wxPoint& shadowOffset, const wxSize& size)
    : ShadowLabel(parent, id, label, subText, picture, wxNullBitmap, text, shadow, shadowOffset, size) {}

void ShadowLabel::SetLabel(const wxString& text) {
  m_label = text;
  RenderLabel();
  Refresh(true, nullptr);
}

// The edges value combines wxLEFT, wxTOP and wxBOTTOM. An edge without its flag is drawn in the
// background colour, and the flags have no effect on a panel painted from a picture.
void ShadowLabel::SetBorder(int edges, const wxColour& top, const wxColour& bottom, const wxColour& left,
                            const wxColour& fourth) {
  m_borderFlags = edges;
  m_topColour = top;
  m_bottomColour = bottom;
  m_leftColour = left;
  m_fourthColour = fourth;
  RenderLabel();
  Refresh(true, nullptr);
}

void ShadowLabel::RenderLabel() {
  // Before the first paint there is no bitmap, so setters called early only store their values;
  // EnsureBuffer renders them later.
  if (!m_buffer.IsOk()) return;
  wxMemoryDC dc;
  dc.SelectObject(m_buffer);
  if (!dc.IsOk()) return;
  const wxSize sz = GetClientSize();
  const int w = sz.x, h = sz.y;
  if (!m_backgroundColour.IsOk()) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The picture must be exactly as high as the panel, because row y of the panel takes its
    // colour from pixel (0, y). With another height the rows are skipped.
    if (m_picture.IsOk() && m_picture.GetHeight() == h) {
      for (int y = 0; y < h; ++y) {
        dc.SetBrush(wxBrush(wxColour(m_picture.GetRed(0, y), m_picture.GetGreen(0, y), m_picture.GetBlue(0, y))));
        dc.DrawRectangle(0, y, w, 1);
      }
    }
  } else {
    dc.SetPen(wxPen(m_backgroundColour));
    dc.SetBrush(wxBrush(m_backgroundColour));
    dc.DrawRectangle(1, 1, w - 2, h - 2);
    // The left edge is drawn before the top and bottom ones, so the two left corner pixels end up
    // in the colours of those later edges.
    dc.SetPen(wxPen((m_borderFlags & wxLEFT) ? m_leftColour : m_backgroundColour));
    dc.DrawRectangle(0, 0, 1, h);
    dc.SetPen(wxPen((m_borderFlags & wxTOP) ? m_topColour : m_backgroundColour));
    dc.DrawRectangle(0, 0, w, 1);
    dc.SetPen(wxPen((m_borderFlags & wxBOTTOM) ? m_bottomColour : m_backgroundColour));
    dc.DrawRectangle(0, h - 1, w, 1);
  }
  int iconSpace = 0;
  if (m_icon.IsOk()) {
    // In a panel 200 wide, a 16-pixel icon with the spacing of 9 takes 25 pixels: it is drawn at x
    // = 175 and leaves 9 pixels free at the right. GetIconRect repeats this arithmetic, so change
    // both together.
    iconSpace = m_icon.GetWidth() + m_spacing;
    dc.DrawBitmap(m_icon, w - iconSpace, (h - m_icon.GetHeight()) / 2, true);
  }
  const wxFont base = GetFont();
  wxFont labelFont = KitArialFont(base, 15, false);
  dc.SetFont(labelFont);
  m_labelPixels = 15;
  // The text starts at x = 20, so 25 adds five spare pixels. With a width of 200 and 25 pixels of
  // icon space, a label wider than 150 gets the smaller font.
  if (w < dc.GetTextExtent(m_label).x + 25 + iconSpace) {
    labelFont = KitArialFont(base, 12, false);
    m_labelPixels = 12;
  }
  const wxFont subFont = KitArialFont(base, 11, false);
  // Integer arithmetic: a height of 50 puts the label at 28, or 29 in the smaller font, and the
  // sub text at 15.
  const int labelY = 3 * h / 5 - 2 + (m_labelPixels == 12 ? 1 : 0);
  const int subY = 2 * h / 3 - 18;
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  // The shadow goes down first so that the text covers it. With a zero offset it would lie right
  // under the text, so it is left out.
  if (m_shadowOffset != wxPoint(0, 0)) {
    dc.SetTextForeground(m_shadowColour);
    dc.SetFont(labelFont);
    dc.DrawText(m_label, 20 + m_shadowOffset.x, labelY + m_shadowOffset.y);
    dc.SetFont(subFont);
    dc.DrawText(m_subText, 20 + m_shadowOffset.x, subY + m_shadowOffset.y);
  }
  dc.SetTextForeground(m_textColour);
  dc.SetFont(labelFont);
  dc.DrawText(m_label, 20, labelY);
  dc.SetFont(subFont);
  dc.DrawText(m_subText, 20, subY);
  // The bitmap has to leave the memory DC before PaintTo draws it onto another one.
  dc.SelectObject(wxNullBitmap);
}

void ShadowLabel::EnsureBuffer() {
  if (m_buffer.IsOk()) return;
  const wxSize sz = GetClientSize();
  // A panel not yet laid out can have no area. Nothing is made then, and the next paint tries
  // again.
  if (sz.x <= 0 || sz.y <= 0) return;
  m_buffer = wxBitmap(sz.x, sz.y, 24);
  RenderLabel();
}

void ShadowLabel::PaintTo(wxDC& dc) {
  EnsureBuffer();
  if (m_buffer.IsOk()) dc.DrawBitmap(m_buffer, 0, 0, true);
}

void ShadowLabel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

wxRect ShadowLabel::GetIconRect() const {
  if (!m_icon.IsOk()) return wxRect();
  const wxSize sz = GetClientSize();
  wxRect r(sz.x - m_icon.GetWidth() - m_spacing, (sz.y - m_icon.GetHeight()) / 2, m_icon.GetWidth(),
           m_icon.GetHeight());
  // The clickable area is three pixels smaller on each side than the drawn icon: a 16 x 16 icon
  // reacts on 10 x 10.
  r.Deflate(3, 3);
  return r;
}

void ShadowLabel::OnMouse(wxMouseEvent& event) {
  if (!m_icon.IsOk()) {
    event.Skip();
    return;
  }
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN) {
    // Capture brings the release here even when the pointer has left the panel, so a press dragged
    // away ends without a click.
    if (!HasCapture()) CaptureMouse();
    m_pressPoint = event.GetPosition();
    return;
  }
  if (type == wxEVT_LEFT_UP) {
    if (HasCapture()) ReleaseMouse();
    const wxRect icon = GetIconRect();
    if (icon.Contains(m_pressPoint) && icon.Contains(event.GetPosition())) {
      // The event is queued, not processed at once, so its handler runs after this mouse handler
      // has returned.
      wxCommandEvent click(wxEVT_BUTTON, kIconClickedId);
      GetEventHandler()->AddPendingEvent(click);
    }
    return;
  }
  event.Skip();
}
