/*
 * Keeps the entries of a tab strip and turns mouse input into a selection. A press over a usable
 * tab captures the mouse and remembers the tab; the release recomputes the hovered tab and, if it
 * is the same one, SelectAndNotify runs SelectTab and then tells the listener. The derived strip
 * places the tabs in Relayout, and stripRect bounds both hit testing and repainting.
 */
#include "TabStrip.h"

#include <wx/dcbuffer.h>

#include "KitEvents.h"

wxBEGIN_EVENT_TABLE(TabStrip, wxControl)
  EVT_KIT_MOUSE_GROUP(TabStrip::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(TabStrip::OnMouseCaptureLost)
  EVT_PAINT(TabStrip::OnPaint)
  EVT_ERASE_BACKGROUND(TabStrip::OnEraseBackground)
wxEND_EVENT_TABLE()

TabStrip::TabStrip(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                   bool showsHover_)
    : wxControl(parent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator, "control"),
      showsHover(showsHover_) {
  // wxAutoBufferedPaintDC in OnPaint requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
}

TabStrip::~TabStrip() {
  if (HasCapture()) ReleaseMouse();
}

void TabStrip::AddTab(const wxString& label, bool select) {
  const bool spacer = label == "@";
  // A spacer is stored as a null entry and still takes an index: after "A" and "@", adding "B"
  // with select chooses index 2.
  tabs.push_back(spacer ? nullptr : std::make_unique<TabItem>(label));
  if (!spacer) tabs.back()->SetBitmap(RenderLabel(label));
  Relayout();
  RefreshPart(stripRect);
  if (select && !spacer) SelectAndNotify(int(tabs.size()) - 1);
}

void TabStrip::SelectAndNotify(int index) {
  SelectTab(index);
  if (listener) listener->SetSelection(index);
}

void TabStrip::SendSelectionEvent(int index) {
  wxCommandEvent e(wxEVT_COMMAND_CHOICE_SELECTED, GetId());
  e.SetInt(index);
  e.SetEventObject(this);
  GetEventHandler()->ProcessEvent(e);
}

wxSize TabStrip::ResizeTo(int x, int y, int width, int height, int sizeFlags) {
  const wxSize old = GetClientSize();
  wxControl::DoSetSize(x, y, width, height, sizeFlags);
  // A negative width or height counts as unchanged. From 200 x 30, a request for 300 x -1 returns
  // 300 x 30, while 200 x -1 returns wxDefaultSize.
  if ((width < 0 || width == old.x) && (height < 0 || height == old.y)) return wxDefaultSize;
  return wxSize(width >= 0 ? width : old.x, height >= 0 ? height : old.y);
}

void TabStrip::RefreshPart(const wxRect& r) {
  if (!r.IsEmpty()) RefreshRect(r, true);
}

int TabStrip::HitTest(const wxPoint& p) const {
  if (!stripRect.Contains(p)) return -1;
  // Checks the range as well as the entry, because hoverIndex may be -1 and spacers are null.
  auto usable = [&](int i) { return i >= 0 && i < int(tabs.size()) && tabs[size_t(i)] && tabs[size_t(i)]->IsEnabled(); };
  if (usable(hoverIndex) && tabs[size_t(hoverIndex)]->GetRect().Contains(p)) return hoverIndex;
  for (int i = 0; i < int(tabs.size()); ++i)
    if (usable(i) && tabs[size_t(i)]->GetRect().Contains(p)) return i;
  return -1;
}

void TabStrip::OnMouse(wxMouseEvent& event) {
  const wxEventType t = event.GetEventType();
  const bool press = t == wxEVT_LEFT_DOWN && !pressed;
  const bool release = t == wxEVT_LEFT_UP && pressed;
  const int oldHover = hoverIndex;
  // Taken from this event's own position, so a press or release does not depend on an earlier
  // motion event.
  if (press || release || t == wxEVT_MOTION) hoverIndex = HitTest(event.GetPosition());
  if (press) {
    if (hoverIndex != -1) {
      CaptureMouse();
      pressed = true;
      pressedIndex = hoverIndex;
      RefreshPart(stripRect);
    }
    event.Skip();
  } else if (release) {
    if (HasCapture()) ReleaseMouse();
    pressed = false;
    // Pressing tab 1 and releasing over tab 2, or outside the tabs, selects nothing.
    if (hoverIndex == pressedIndex && hoverIndex != -1) SelectAndNotify(hoverIndex);
    RefreshPart(stripRect);
  } else if (t == wxEVT_MOTION) {
    if (showsHover && hoverIndex != oldHover) RefreshPart(stripRect);
  } else if (t == wxEVT_LEAVE_WINDOW) {
    hoverIndex = -1;
    if (showsHover) RefreshPart(stripRect);
  } else {
    event.Skip();
  }
}

void TabStrip::HoverFromPointer(bool inside, const wxPoint& p) {
  // While a button press is pending, only OnMouse changes the hovered tab.
  if (pressed) return;
  const int hover = inside ? HitTest(p) : -1;
  if (hover == hoverIndex) return;
  hoverIndex = hover;
  if (showsHover) RefreshPart(stripRect);
}

void TabStrip::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  PaintTo(dc);
}
