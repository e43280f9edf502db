/*
 * Draws a labelled tick box from pictures and turns mouse clicks or bound parameter values into
 * its ticked state. LayoutParts places box, mark and label from the loaded pictures and the text
 * size, and painting relies on those rectangles, so pictures must be loaded before layout. A click
 * goes through OnMouse to Toggle, which reports to the box's own event handler. A typed SetValue
 * reports to the parent's handler instead, while the plain bool SetValue reports to nobody.
 */
#include "CheckBox.h"
#include "KitEvents.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/rawbmp.h>
#include <wx/weakref.h>

#include "BaseButton.h"
#include "KitArt.h"
#include "KitArtData.h"

wxBEGIN_EVENT_TABLE(CheckBox, wxControl)
  EVT_KIT_MOUSE_GROUP(CheckBox::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(CheckBox::OnMouseCaptureLost)
  EVT_PAINT(CheckBox::OnPaint)
  EVT_ERASE_BACKGROUND(CheckBox::OnEraseBackground)
wxEND_EVENT_TABLE()

CheckBox::CheckBox(wxWindow* parent, wxWindowID id, const wxString& label_, bool labelFirst_, const wxPoint& pos,
                   const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : label(label_), labelFirst(labelFirst_) {
  wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE, validator, name);
  boxImage = KitArt::Bitmap(IsEnabled() ? kitart::checkBoxEnabled : kitart::checkBoxDisabled);
  BuildMarkImage();
  if (size != wxDefaultSize) SetInitialSize(size);
  LayoutParts();
}

CheckBox::~CheckBox() {
  // A window must not be destroyed while it still holds the mouse capture.
  if (HasCapture()) ReleaseMouse();
}

wxColour CheckBox::GetParentBackgroundColour(wxWindow* window) { return BaseButton::GetParentBackgroundColour(window); }

void CheckBox::SetValue(bool value) {
  if (value == checked) return;
  checked = value;
  RefreshRect(markRect, false);
}

void CheckBox::Toggle() {
  checked = !checked;
  // The refresh follows the event: keep a weak reference so a handler that destroys the box does
  // not make the refresh touch a dead window.
  wxWeakRef<CheckBox> self(this);
  // The tick is already flipped here, so a handler that calls IsChecked sees the new state.
  Notify(GetEventHandler(), checked ? 1 : 0);
  if (self) RefreshRect(markRect, false);
}

// ProcessEvent runs the handlers before it returns, so callers must expect them to have changed or
// destroyed this window.
void CheckBox::Notify(wxEvtHandler* handler, long value) {
  if (!handler) return;
  wxCommandEvent ev(wxEVT_COMMAND_CHECKBOX_CLICKED, GetId());
  ev.SetInt(int(value));
  ev.SetExtraLong(value);
  handler->ProcessEvent(ev);
}

bool CheckBox::Enable(bool enable) {
  const bool changed = wxControl::Enable(enable);
  if (changed) {
    boxImage = KitArt::Bitmap(IsEnabled() ? kitart::checkBoxEnabled : kitart::checkBoxDisabled);
    BuildMarkImage();
    Refresh();
  }
  return changed;
}

// Type 1 reads an int64_t and type 2 a single byte; another type or a null pointer changes nothing
// and sends nothing. Any nonzero value ticks the box, but the event carries the number itself: 5
// ticks it and reports 5. The event goes out even when the tick did not change.
void CheckBox::SetValue(const wxString&, int type, const void* value) {
  if (!value) return;
  long v;
  if (type == 1) {
    const int64_t raw = *static_cast<const int64_t*>(value);
    // The event carries the raw value; one beyond a long's range is kept as its sign.
    v = raw > LONG_MAX ? LONG_MAX : raw < LONG_MIN ? LONG_MIN : long(raw);
    SetValue(raw != 0);
  } else if (type == 2) {
    v = *static_cast<const unsigned char*>(value);
    SetValue(v != 0);
  } else {
    return;
  }
  if (GetParent()) Notify(GetParent()->GetEventHandler(), v);
}

// Gives back only 0 or 1, so a 5 stored through SetValue reads as 1. On false, the output is left
// untouched.
bool CheckBox::GetValue(const wxString&, int type, void* out) {
  if (!out) return false;
  if (type == 1) {
    *static_cast<int64_t*>(out) = checked ? 1 : 0;
    return true;
  }
  if (type == 2) {
    *static_cast<unsigned char*>(out) = checked ? 1 : 0;
    return true;
  }
  return false;
}

// The box is centred vertically in the window and the label is centred on the box, with a 7 pixel
// gap between them. With the label first and 40 pixels wide, the box starts at x = 47.
void CheckBox::LayoutParts() {
  wxCoord tw = 0, th = 0, d = 0;
  GetTextExtent(label, &tw, &th, &d);
  const int labelHeight = th + std::min(d, 3);
  const int bw = boxImage.IsOk() ? boxImage.GetWidth() : 0, bh = boxImage.IsOk() ? boxImage.GetHeight() : 0;
  const int mw = markImage.IsOk() ? markImage.GetWidth() : 0, mh = markImage.IsOk() ? markImage.GetHeight() : 0;
  const int bx = labelFirst ? tw + 7 : 0;
  const int h = GetSize().y;
  boxRect = wxRect(bx, (h - bh) / 2, bw, bh);
  // The mark's right edge lies one pixel beyond the box's and its top one pixel above, so the tick
  // overhangs the box. RefreshRect must therefore use markRect, not boxRect.
  markRect = wxRect(bx + bw + 1 - mw, boxRect.y - 1, mw, mh);
  wxRect area = boxRect;
  boxArea = area.Union(markRect);
  textRect = wxRect(labelFirst ? 0 : bw + bx + 7, (bh - labelHeight) / 2 + boxRect.y, tw, labelHeight);
}

wxSize CheckBox::DoGetBestSize() const {
  const int bh = boxImage.IsOk() ? boxImage.GetHeight() : 0;
  if (label.empty()) return wxSize(boxArea.width, bh + 2);
  wxCoord tw = 0, th = 0, d = 0;
  GetTextExtent(label, &tw, &th, &d);
  // The amount by which the text sticks out above and below the box. Text height 16, descent 3 and
  // box height 11 give 3 + 1 = 4, so the height is 11 + 8 = 19; when the result is not positive,
  // the box plus 2 pixels decides.
  const int a = std::min(d, 3) + (th - bh - 2) / 2;
  return wxSize(tw + boxArea.width + 7, a > 0 ? bh + 2 * a : bh + 2);
}

void CheckBox::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  const wxSize old = GetSize();
  wxControl::DoSetSize(x, y, width, height, sizeFlags);
  // A plain move, or a size equal to the old one, keeps the layout and needs no repaint.
  if ((width > 0 && width != old.x) || (height > 0 && height != old.y)) {
    LayoutParts();
    Refresh();
  }
}

void CheckBox::BuildMarkImage() { markImage = MarkBitmap(IsEnabled()); }

wxBitmap CheckBox::MarkBitmap(bool enabled) {
  const wxImage pic = KitArt::Image(enabled ? kitart::checkMarkEnabled : kitart::checkMarkDisabled);
  if (!pic.IsOk()) return wxBitmap();
  // Black with opacity 255 minus the picture's grey: white parts vanish, the darkest are opaque.
  wxImage m(pic.GetWidth(), pic.GetHeight());
  // A new wxImage has no alpha channel, and SetAlpha needs one.
  m.InitAlpha();
  for (int y = 0; y < pic.GetHeight(); ++y)
    for (int x = 0; x < pic.GetWidth(); ++x) {
      m.SetRGB(x, y, 0, 0, 0);
      // Only red is read, as it equals the other channels in a grey picture: red 200 gives opacity
      // 55.
      m.SetAlpha(x, y, 255 - pic.GetRed(x, y));
    }
  return wxBitmap(m, 32);
}

void CheckBox::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

// The background is filled first over the whole window, because the erase handler does nothing and
// old pixels would otherwise remain under the mark and text.
void CheckBox::PaintTo(wxDC& dc) {
  const wxSize sz = GetSize();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetParentBackgroundColour(this)));
  dc.DrawRectangle(0, 0, sz.x, sz.y);
  if (boxImage.IsOk()) dc.DrawBitmap(boxImage, boxRect.x, boxRect.y, false);
  if (checked && markImage.IsOk()) dc.DrawBitmap(markImage, markRect.x, markRect.y, true);
  dc.SetTextForeground(IsEnabled() ? wxColour(154, 154, 154) : wxColour(93, 93, 93));
  dc.SetFont(GetFont());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawText(label, textRect.x, textRect.y);
}

void CheckBox::OnMouse(wxMouseEvent& event) {
  const wxEventType t = event.GetEventType();
  if (t == wxEVT_LEFT_DOWN && !pressed) {
    // With the mouse captured, the release arrives here even when the pointer has left the box, so
    // pressed cannot stay set.
    CaptureMouse();
    pressed = true;
    event.Skip();
    return;
  }
  if (t == wxEVT_LEFT_UP && pressed) {
    if (HasCapture()) ReleaseMouse();
    pressed = false;
    // Releasing outside the box cancels the click. Toggle comes last, after the capture and
    // pressed are reset, because its event may destroy the box.
    if (wxRect(wxPoint(0, 0), GetSize()).Contains(event.GetPosition()) && IsEnabled()) Toggle();
    return;
  }
  event.Skip();
}
