/*
 * Turns mouse input, toggling, highlighting and enabling into one state code and repaints only
 * when that code changes. SetToggled, SetHighlighted, Enable and the mouse handler all end in
 * UpdateState, which stores the new code, calls the OnStateChanged hook and asks for a refresh.
 * The code also serves as the memory of hover: RefreshState reads it back from there instead of
 * asking for the pointer position. A press takes the mouse capture, so its release reaches the
 * button even outside the button's area.
 */
#include "BaseButton.h"
#include "KitEvents.h"

#include <wx/button.h>
#include <wx/dcclient.h>

wxDEFINE_EVENT(wxEVT_COMMAND_BUTTON_RIGHT_CLICKED, wxCommandEvent);

// The order of the tests matters: disabled hides hover, pressed and toggled, and pressed counts
// only together with hover, so dragging out of a pressed button gives 0 again. Hover, toggled and
// highlighted together give 3 + 5 = 8.
int ButtonStateCode(bool enabled, bool hover, bool pressed, bool toggled, bool highlighted) {
  int code;
  if (!enabled)
    code = 4;
  else if (hover && (pressed || toggled))
    code = 3;
  else if (hover)
    code = 1;
  else if (toggled)
    code = 2;
  else
    code = 0;
  return highlighted ? code + 5 : code;
}

wxBEGIN_EVENT_TABLE(BaseButton, wxControl)
  EVT_PAINT(BaseButton::OnPaint)
  EVT_ERASE_BACKGROUND(BaseButton::OnEraseBackground)
  EVT_KIT_MOUSE_GROUP(BaseButton::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(BaseButton::OnMouseCaptureLost)
  EVT_CHILD_FOCUS(BaseButton::OnChildFocus)
wxEND_EVENT_TABLE()

BaseButton::BaseButton(wxWindow* parent, wxWindowID id, const wxString& label_, const wxPoint& pos,
                       const wxSize& size, long style, const wxString& name) {
  wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator, name);
  // Clears the label and all flags, so it has to run before the label is stored.
  ResetState();
  label = label_;
  wxControl::SetLabel(label_);
  if (size != wxDefaultSize) SetInitialSize(size);
}

BaseButton::BaseButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap_, const wxPoint& pos,
                       const wxSize& size) {
  wxControl::Create(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator, "button");
  ResetState();
  bitmap = bitmap_;
  if (size != wxDefaultSize) SetInitialSize(size);
}

BaseButton::~BaseButton() {
  // A window must not be destroyed while it still holds the capture.
  if (HasCapture()) ReleaseMouse();
}

void BaseButton::SetToggled(bool on) {
  if (on == toggled) return;
  toggled = on;
  RefreshState();
}

void BaseButton::SetHighlighted(bool on) {
  highlighted = on;
  RefreshState();
}

void BaseButton::UpdateState(bool hover) {
  const int code = ButtonStateCode(IsEnabled(), hover, pressed, toggled, highlighted);
  if (code == state) return;
  state = code;
  OnStateChanged();
  Refresh(true, nullptr);
}

void BaseButton::ResetState() {
  label.clear();
  commandString.clear();
  bitmap = wxNullBitmap;
  pressed = rightPressed = highlighted = toggled = clickWhenToggled = rightClickEnabled = false;
  state = 0;
  UpdateState(false);
}

// The search starts at the window itself, not at its parent. If no window up the chain has a
// colour of its own, the default colour of the given window is used, or black when there is none.
wxColour BaseButton::GetParentBackgroundColour(wxWindow* window) {
  for (wxWindow* w = window; w; w = w->GetParent())
    if (w->UseBgCol()) return w->GetBackgroundColour();
  return window ? window->GetBackgroundColour() : wxColour(0, 0, 0);
}

void BaseButton::SetLabel(const wxString& text) {
  // A button made with an empty label keeps drawing its bitmap.
  if (!label.empty()) {
    label = text;
    wxControl::SetLabel(text);
  }
  Refresh(true, nullptr);
}

bool BaseButton::Enable(bool enable) {
  const bool changed = wxControl::Enable(enable);
  if (changed) {
    // A press cannot end while disabled (no mouse events reach the button): end it here so the
    // button never keeps the capture.
    if (!IsEnabled() && pressed) EndPress();
    // Codes 4 and 9 carry no hover, so a button enabled again under the pointer looks unhovered
    // until the next mouse event.
    RefreshState();
  }
  return changed;
}

void BaseButton::SetValue(const wxString&, int type, const void* value) {
  if (type != 2 || !value) return;
  // Reads a single byte, any nonzero value meaning on. SetToggled sends no click event, so a
  // parameter change does not run the command.
  SetToggled(*static_cast<const unsigned char*>(value) != 0);
}

bool BaseButton::GetValue(const wxString&, int type, void* out) {
  if (type != 2 || !out) return false;
  *static_cast<unsigned char*>(out) = toggled ? 1 : 0;
  return true;
}

wxSize BaseButton::DoGetBestSize() const {
  wxSize best(10, 10);
  if (!label.empty()) {
    wxCoord tw = 0, th = 0;
    GetTextExtent(label, &tw, &th);
    // Short labels get a common minimum width: if _CANCEL_ takes 60 pixels, a label of 30 is given
    // 60 and one of 80 keeps 80.
    if (!HasFlag(wxBU_EXACTFIT)) tw = std::max(tw, GetTextExtent("_CANCEL_").GetWidth());
    best = wxSize(tw, th);
  } else if (bitmap.IsOk()) {
    best = wxSize(bitmap.GetWidth(), bitmap.GetHeight());
  }
  CacheBestSize(best);
  return best;
}

void BaseButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void BaseButton::PaintTo(wxDC& dc) {
  const wxSize sz = GetSize();
  const int w = sz.x, h = sz.y;
  const bool hasBg = UseBgCol();
  int x = 0, y = 0, cw = 0, ch = 0;
  bool content = false;
  if (!label.empty()) {
    dc.SetFont(GetFont());
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(label, &tw, &th);
    dc.SetTextForeground(GetForegroundColour());
    if (hasBg) {
      dc.SetTextBackground(GetBackgroundColour());
      dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    } else {
      dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    }
    x = (w - tw) / 2;
    y = (h - th) / 2;
    cw = tw;
    ch = th;
    dc.DrawText(label, x, y);
    content = true;
  } else if (bitmap.IsOk()) {
    cw = std::min(bitmap.GetWidth(), w);
    if (bitmap.GetHeight() < h) {
      ch = bitmap.GetHeight();
      y = (h - ch) / 2;
    } else {
      ch = h;
    }
    x = (w - cw) / 2;
    dc.DrawBitmap(bitmap, x, y, true);
    content = true;
  }
  if (!hasBg) return;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  if (!content) {
    dc.DrawRectangle(0, 0, w, h);
    return;
  }
  auto band = [&](int bx, int by, int bw, int bh) {
    if (bw > 0 && bh > 0) dc.DrawRectangle(bx, by, bw, bh);
  };
  // The four bands surround the content, so the background never covers it. A 40 x 10 label in a
  // 100 x 30 button sits at (30, 10) and leaves 100 x 10 above and below and 30 x 10 at each side.
  band(0, 0, w, y);
  band(0, y, x, ch);
  band(x + cw, y, w - x - cw, ch);
  band(0, y + ch, w, h - y - ch);
}

void BaseButton::SendClick(wxEventType type) {
  wxCommandEvent ev(type, GetId());
  ev.SetString(commandString);
  GetEventHandler()->ProcessEvent(ev);
}

void BaseButton::EndPress() {
  if (HasCapture()) ReleaseMouse();
  pressed = rightPressed = false;
}

void BaseButton::OnMouse(wxMouseEvent& event) {
  if (!IsEnabled()) return;
  const wxPoint p = event.GetPosition();
  // Computed from the position, because a captured mouse also reports events from outside the
  // button.
  const bool inside = wxRect(wxPoint(0, 0), GetClientSize()).Contains(p);
  const wxEventType t = event.GetEventType();
  if (t == wxEVT_LEFT_DOWN && !pressed) {
    CaptureMouse();
    pressed = true;
    event.Skip();
    UpdateState(inside);
    return;
  }
  if (t == wxEVT_RIGHT_DOWN && !pressed && rightClickEnabled) {
    CaptureMouse();
    pressed = rightPressed = true;
    event.Skip();
    UpdateState(inside);
    return;
  }
  // Only the mouse button that began the press can end it; the other one's release falls through
  // to the plain hover update.
  if ((t == wxEVT_LEFT_UP && pressed && !rightPressed) || (t == wxEVT_RIGHT_UP && rightPressed)) {
    const bool right = t == wxEVT_RIGHT_UP;
    // Clears the flags before UpdateState, which would otherwise compute the pressed look once
    // more.
    EndPress();
    if (!inside) {
      UpdateState(false);
      return;
    }
    UpdateState(true);
    if (toggled && !clickWhenToggled) return;
    // The state is final before the event goes out; nothing of the button is touched afterwards,
    // so a receiver may toggle, disable or even destroy it.
    if (!right)
      SendClick(wxEVT_COMMAND_BUTTON_CLICKED);
    else if (rightClickEnabled)
      SendClick(wxEVT_COMMAND_BUTTON_RIGHT_CLICKED);
    return;
  }
  // The press goes on while the pointer is away: coming back before the release shows the pressed
  // look again.
  if (t == wxEVT_LEAVE_WINDOW) {
    UpdateState(false);
    return;
  }
  event.Skip();
  UpdateState(inside);
}

// The capture is already gone here, so only the flags are dropped; a later release then finds no
// press and sends no click.
void BaseButton::OnMouseCaptureLost(wxMouseCaptureLostEvent&) { pressed = rightPressed = false; }
