/*
 * Draws and runs a row of icon segments. RadioBarGeometry turns the skin's widths into segment
 * rectangles and maps a point back to a segment; painting, partial refreshes and hit tests share
 * it. Mouse events change the pressed and hovered segments, and LookOf combines these with the
 * selection into a skin picture at paint time. A click that ends where it began reaches
 * SelectAndNotify, which SetValue uses as well.
 */
#include "RadioButtonBar.h"
#include "KitEvents.h"

#include <algorithm>

#include <wx/dcclient.h>

#include "BaseButton.h"
#include "KitArt.h"
#include "KitArtData.h"

namespace {

// The three tables are indexed by LookOf's result, so the four pictures of each must stay in that
// order.
const char* const* const kLeft[4] = {kitart::radioLeft0, kitart::radioLeft1, kitart::radioLeft2, kitart::radioLeft3};
const char* const* const kMiddle[4] = {kitart::radioMiddle0, kitart::radioMiddle1, kitart::radioMiddle2,
                                       kitart::radioMiddle3};
const char* const* const kRight[4] = {kitart::radioRight0, kitart::radioRight1, kitart::radioRight2,
                                      kitart::radioRight3};

}  // namespace

// With widths 30, 28 and 31 and four segments, segment 2 starts at 30 + 28 = 58 and segment 3 at
// 30 + 2 * 28 = 86. A bar of two segments has no middle, so its right end starts at the left
// width.
wxRect RadioBarGeometry::Segment(int i) const {
  const int last = segmentCount - 1;
  if (i == 0) return wxRect(0, 0, left, height);
  if (i == last) return wxRect(left + (last - 1) * middle, 0, right, height);
  return wxRect(left + (i - 1) * middle, 0, middle, height);
}

// Compares against each segment's exclusive right edge, from left to right. With the widths 30, 28
// and 31 and four segments, x = 58 fails 58 < 58 and passes 58 < 86, giving segment 2; from x =
// 117 on the result is -1.
int RadioBarGeometry::HitTest(const wxPoint& p) const {
  if (p.x < 0 || p.y < 0 || p.y >= height) return -1;
  if (p.x < left) return 0;
  for (int i = 1; i <= segmentCount - 2; ++i)
    if (p.x < left + i * middle) return i;
  if (p.x < left + (segmentCount - 2) * middle + right) return segmentCount - 1;
  return -1;
}

wxBEGIN_EVENT_TABLE(RadioButtonBar, wxControl)
  EVT_PAINT(RadioButtonBar::OnPaint)
  EVT_ERASE_BACKGROUND(RadioButtonBar::OnEraseBackground)
  EVT_KIT_MOUSE_GROUP(RadioButtonBar::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(RadioButtonBar::OnMouseCaptureLost)
  EVT_CHILD_FOCUS(RadioButtonBar::OnChildFocus)
wxEND_EVENT_TABLE()

RadioButtonBar::RadioButtonBar(wxWindow* parent, wxWindowID id, int segmentCount_, const wxBitmap* icons_,
                               const wxBitmap* selectedIcons_, const wxArrayString& tooltips_)
    : segmentCount(std::max(2, segmentCount_)), tooltips(tooltips_) {
  // Fewer than two segments has no geometry (a left and a right end): such a bar gets two.
  wxControl::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "control");
  // The caller's arrays are read only up to the count it passed, so a segment added by the minimum
  // of two gets empty bitmaps, which PaintTo skips.
  for (int i = 0; i < segmentCount; ++i) {
    const bool given = i < segmentCount_;
    icons.push_back(given && icons_ ? icons_[i] : wxBitmap());
    selectedIcons.push_back(given && selectedIcons_ ? selectedIcons_[i] : wxBitmap());
  }
  const wxBitmap& l = KitArt::Bitmap(kLeft[0]);
  const wxBitmap& m = KitArt::Bitmap(kMiddle[0]);
  const wxBitmap& r = KitArt::Bitmap(kRight[0]);
  geometry = {segmentCount, l.GetWidth(), m.GetWidth(), r.GetWidth(), m.GetHeight()};
  const wxSize size(geometry.Width(), geometry.height);
  // Equal minimum and maximum sizes keep a sizer from stretching the bar, whose pictures are drawn
  // unscaled.
  SetMinSize(size);
  SetMaxSize(size);
  SetSize(size);
}

RadioButtonBar::~RadioButtonBar() {
  // The toolkit does not allow a window to be destroyed while it still holds the mouse capture.
  if (HasCapture()) ReleaseMouse();
}

void RadioButtonBar::RefreshSegment(int i) {
  if (i >= 0 && i < segmentCount) RefreshRect(geometry.Segment(i), false);
}

void RadioButtonBar::SetSelection(int index) {
  if (index < 0 || index >= segmentCount || index == selection) return;
  const int old = selection;
  selection = index;
  RefreshSegment(old);
  RefreshSegment(index);
}

// The event carries the selection in force, not the index asked for. An index out of range
// therefore changes nothing but still sends an event with the old selection, as does a click on
// the selected segment.
void RadioButtonBar::SelectAndNotify(int index) {
  SetSelection(index);
  wxCommandEvent ev(wxEVT_COMMAND_RADIOBOX_SELECTED, GetId());
  ev.SetInt(selection);
  GetEventHandler()->ProcessEvent(ev);
}

void RadioButtonBar::SetPressedSegment(int index, bool refresh) {
  // There is no lower bound because -1 means no segment; RefreshSegment ignores it.
  if (index >= segmentCount || index == pressedSegment) return;
  if (refresh) RefreshSegment(pressedSegment);
  pressedSegment = index;
  if (refresh && index >= 0) RefreshSegment(index);
}

void RadioButtonBar::SetHoverSegment(int index) {
  // Leaving early for an unchanged segment spares a repaint and a tooltip reset on each mouse move
  // within it.
  if (index >= segmentCount || index == hoverSegment) return;
  RefreshSegment(hoverSegment);
  hoverSegment = index;
  if (index < 0) {
    SetToolTip(wxString());
  } else {
    RefreshSegment(index);
    SetToolTip(size_t(index) < tooltips.size() ? tooltips[index] : wxString());
  }
}

int RadioButtonBar::LookOf(int i) const {
  // A segment that is pressed but neither selected nor hovered looks normal, so dragging off it
  // takes the highlight away while the press lasts.
  if (i == selection || i == pressedSegment) return i == hoverSegment ? 3 : i == selection ? 2 : 0;
  return i == hoverSegment ? 1 : 0;
}

void RadioButtonBar::SetValue(const wxString&, int type, const void* value) {
  // Type 1 is the only one handled here, and its pointer must lead to an int64_t.
  if (type != 1 || !value) return;
  const int64_t v = *static_cast<const int64_t*>(value);
  // Out of int's range is out of range for any bar: kept out of range rather than wrapped.
  SelectAndNotify(v < INT_MIN || v > INT_MAX ? -1 : int(v));
}

bool RadioButtonBar::GetValue(const wxString&, int type, void* out) {
  if (type != 1 || !out) return false;
  *static_cast<int64_t*>(out) = selection;
  return true;
}

void RadioButtonBar::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void RadioButtonBar::PaintTo(wxDC& dc) {
  const int H = geometry.height;
  const wxBrush bg(BaseButton::GetParentBackgroundColour(this));
  for (int i = 0; i < segmentCount; ++i) {
    const int k = LookOf(i);
    const wxRect r = geometry.Segment(i);
    dc.SetBrush(bg);
    dc.SetPen(*wxTRANSPARENT_PEN);
    if (i == 0) {
      // The end pictures go first; then their outer corner pixels are painted in the parent's
      // background colour, which makes the bar look rounded.
      dc.DrawBitmap(KitArt::Bitmap(kLeft[k]), 0, 0, true);
      dc.DrawRectangle(0, 0, 1, 1);
      dc.DrawRectangle(0, H - 1, 1, 1);
    } else if (i == segmentCount - 1) {
      dc.DrawBitmap(KitArt::Bitmap(kRight[k]), r.x, 0, true);
      dc.DrawRectangle(r.x + r.width - 1, 0, 1, 1);
      dc.DrawRectangle(r.x + r.width - 1, H - 1, 1, 1);
    } else {
      dc.DrawBitmap(KitArt::Bitmap(kMiddle[k]), r.x, 0, false);
    }
    const wxBitmap& icon = i == selection ? selectedIcons[i] : icons[i];
    if (icon.IsOk())
      dc.DrawBitmap(icon, r.x + (r.width - icon.GetWidth()) / 2, (H - icon.GetHeight()) / 2, true);
  }
}

// While the button is down the capture keeps motion events coming from outside the bar; HitTest
// then gives -1 and the hover ends.
void RadioButtonBar::OnMouse(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  const wxEventType t = event.GetEventType();
  if (t == wxEVT_LEFT_DOWN && !pressed) {
    CaptureMouse();
    pressed = true;
    SetPressedSegment(HitTest(p), true);
    event.Skip();
  } else if (t == wxEVT_LEFT_UP && pressed) {
    if (HasCapture()) ReleaseMouse();
    pressed = false;
    const int k = HitTest(p);
    if (k == pressedSegment) {
      // No repaint is needed here: SelectAndNotify repaints the segment if it becomes selected,
      // and if it already was, the press did not alter its look.
      SetPressedSegment(-1, false);
      SelectAndNotify(k);
    } else {
      SetPressedSegment(-1, true);
    }
  } else if (t == wxEVT_LEAVE_WINDOW) {
    SetHoverSegment(-1);
  } else if (t == wxEVT_MOTION) {
    SetHoverSegment(HitTest(p));
  } else {
    event.Skip();
  }
}
