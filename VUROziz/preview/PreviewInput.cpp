// The Preview's overlays (objects drawn over the image, the split view's separator) and what the
// pointer and keys do: the tools, the rubber band, dragging, zoom steps.
#include "Preview.h"

#include <algorithm>
#include <cstdlib>

#include "Navigator.h"
#include "PreviewInternal.h"
#include "PreviewSeparator.h"

using preview_internal::kCentred;
using preview_internal::SaturatingInt;

// ---------------------------------------------------------------------------------------------
// Overlays

void Preview::Update(PreviewChildObjectList*, PreviewChildEvent* event, PreviewChildObject* object, wxRect) {
  // Codes 5 and 6 may arrive under a list's lock: nothing here locks a list.
  const int code = event ? event->GetCode() : 0;
  // The pointers to a removed object must be dropped here, or the next mouse event would call into
  // it. If the left button was down on it, the drag and the mouse capture end as well.
  if (code == kChildRemoved) {
    if (object && object == m_hotObject) {
      if (m_leftButton) {
        m_dragging = m_leftButton = false;
        if (HasCapture()) ReleaseMouse();
      }
      m_hotObject = nullptr;
      UnsetToolTip();
    }
    if (object && object == m_hotSelected) m_hotSelected = nullptr;
    RefreshImageArea();
    return;
  }
  if (code == kChildAdded && m_dragging && !m_hotObject && object) {
    // An object placed during a press takes over the drag at once.
    m_hotObject = object;
    // The new object gets the original press position rather than the present pointer position, so
    // its drag covers the whole movement since the press.
    object->OnLeftDown(AreaPoint(m_pressPosition), GetViewInfo(event->GetFlags()), this, m_hotSelected != nullptr);
  }
  // Selection is remembered for the hot object alone; selecting another object clears it.
  if (code == kChildSelected) m_hotSelected = object && object == m_hotObject ? object : nullptr;
  if (object && object->IsKindOf(wxCLASSINFO(PreviewSeparator)))
    Refresh(true);
  else
    RefreshImageArea();
}

// Creates the separator once, for whatever layout is set, and shows it in layouts 5 to 8. It needs
// a valid image and the Preview's own list.
void Preview::SetupSeparator() {
  if (m_separator || !m_geometry.IsImageValid() || !m_ownList) return;
  const wxRect area = m_geometry.GetImageArea();
  const int w = area.width, h = area.height;
  const int layout = m_geometry.GetViewLayout();
  // Line ends are relative to the image area. In an area of 400 x 300, layout 6 runs from (400,
  // 150) to (0, 150) and the others from (200, 0) to (200, 300).
  const wxPoint start = layout == 6 ? wxPoint(w, h / 2) : wxPoint(w / 2, 0);
  const wxPoint end = layout == 6 ? wxPoint(0, h / 2) : wxPoint(w / 2, h);
  const wxSize handle = m_hasDividerButton ? m_handleMarkers[0].GetSize() : wxSize(-1, -1);
  m_separatorShown = layout >= 5 && layout <= 8;
  m_separator = new PreviewSeparator(m_ownList, m_geometry.GetImageRect(), GetFont(), area,
                                     m_geometry.GetClientSize(), start, end, false, handle);
  // Layout 5 is the split with the turnable divider.
  m_separator->SetTurnable(layout == 5);
}

// Layouts 6 and 7 put the line back in the middle whenever this runs. Layouts 5 and 8 receive new
// bounds but no new line from here.
void Preview::PlaceSeparator() {
  if (!m_geometry.IsImageValid()) return;
  const int layout = m_geometry.GetViewLayout();
  m_separatorShown = layout >= 5 && layout <= 8;
  if (!m_separatorShown || !m_separator) return;
  const wxRect area = m_geometry.GetImageArea();
  m_separator->SetBounds(area, m_geometry.GetClientSize());
  const int w = area.width, h = area.height;
  if (layout == 7) m_separator->SetLine(wxPoint(w / 2, 0), wxPoint(w / 2, h));
  if (layout == 6) m_separator->SetLine(wxPoint(w, h / 2), wxPoint(0, h / 2));
  m_separator->SetTurnable(layout == 5);
}

// Besides returning 4 or 0 this sets the hot object, and a miss clears it. Callers that need the
// previous one must save it first.
int Preview::HitTestSeparator(const wxPoint& p, const PreviewViewInfo& view) {
  if (m_separatorShown && m_separator && m_separator->HitTest(AreaPoint(p), view, IsHotSelected(m_separator))) {
    m_hotObject = m_separator;
    return 4;
  }
  m_hotObject = nullptr;
  return 0;
}

int Preview::HitTestOverlays(const wxPoint& p, const PreviewViewInfo& view) {
  // Walked without the lists' locks: every change of them happens on this thread.
  const wxPoint a = AreaPoint(p);
  PreviewChildObject* hit = nullptr;
  // The search runs to the end and the last hit wins, so later lists and later objects take
  // precedence. The hot object is overwritten even when nothing is hit.
  for (PreviewChildObjectList* list : m_lists)
    for (PreviewChildObject* object : *list)
      if (object && object->IsVisible() && object->HitTest(a, view, IsHotSelected(object))) hit = object;
  m_hotObject = hit;
  return hit ? 3 : 0;
}

// ---------------------------------------------------------------------------------------------
// Pointer, keys and tools

namespace {

bool IsSeparator(const PreviewChildObject* object) {
  return object && object->IsKindOf(wxCLASSINFO(PreviewSeparator));
}

int64_t FlagsOf(const wxMouseState& state, bool space) {
  // Command is the toolkit's command key: Control here.
  int64_t flags = 0;
  if (state.AltDown()) flags |= kPreviewAlt;
  if (state.ShiftDown()) flags |= kPreviewShift;
  if (state.CmdDown()) flags |= kPreviewCommand;
  if (space) flags |= kPreviewSpace;
  return flags;
}

// Both corners are included and may come in either order: 3 and 7 span 5 pixels, and equal points
// give a 1 x 1 rectangle.
wxRect Spanned(const wxPoint& a, const wxPoint& b) {
  return wxRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x) + 1, std::abs(b.y - a.y) + 1);
}

wxCursor CursorFrom(const wxImage& picture, const wxPoint& hotSpot) {
  // The hot spot must be set as image options before the cursor is built. Working on a copy leaves
  // the caller's picture unchanged.
  wxImage img = picture;
  img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hotSpot.x);
  img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hotSpot.y);
  return wxCursor(img);
}

}  // namespace

// During a drag the point stays relative to the image that was pressed, even when the pointer is
// over the other one.
wxPoint Preview::AreaPoint(const wxPoint& p) const {
  bool first = true;
  return m_geometry.ToImageAreaPoint(p, m_dragging, m_pressInFirst, &first);
}

// Adds the display offset, then scales back and truncates: at 4:1 with offset 2, area position 10
// gives 12 / 4 = 3 pixels past the visible start. The product is formed in 64 bits so a large
// denominator cannot overflow it.
wxPoint Preview::ImagePointOf(const wxPoint& p) const {
  const wxPoint a = AreaPoint(p), o = m_geometry.GetDisplayOffset();
  const wxRect v = m_geometry.GetVisibleRect();
  const int64_t num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
  return wxPoint(int((a.x + o.x) * denom / num) + v.x, int((a.y + o.y) * denom / num) + v.y);
}

void Preview::PreciseImagePointOf(const wxPoint& p, double out[2]) const {
  const wxPoint a = AreaPoint(p), o = m_geometry.GetDisplayOffset();
  const wxRect v = m_geometry.GetVisibleRect();
  const double num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
  out[0] = (a.x + o.x) * denom / num + v.x;
  out[1] = (a.y + o.y) * denom / num + v.y;
}

// The event is processed before this returns, which is why callers may pass the address of a local
// variable as data. A handler can also write back through it, as ObjectDrag expects, but must not
// keep the pointer.
void Preview::Notify(int code, long extra, void* data, const wxString& text) {
  wxCommandEvent event(wxEVT_COMMAND_ENTER, GetId());
  event.SetInt(code);
  event.SetExtraLong(extra);
  event.SetClientData(data);
  event.SetString(text);
  GetEventHandler()->ProcessEvent(event);
}

void Preview::SetTool(int tool) {
  m_tool = tool;
  UpdateEffectiveTool(0);
}

void Preview::SetEffectiveTool(int tool) {
  if (!m_dragging) m_effectiveTool = tool;
}

// Mouse events do not report the space key, so its state is kept here for the flags OnMouse builds
// later. Leftover wheel rotation is dropped, since a modifier changes what a wheel step does.
void Preview::SetModifierKeys(int64_t flags) {
  m_wheelRemainder = 0;
  UpdateEffectiveTool(flags);
  if (m_navigator) m_navigator->SetModifierKeys(flags);
  m_spaceHeld = (flags & kPreviewSpace) != 0;
}

// Derives the effective tool from the chosen tool, the modifiers and the zoom mode: 1 is the hand,
// 2 the arrow, 3 the zoom tool and 4 the custom tool. Fit mode turns tools 0 and 5 into the arrow.
void Preview::UpdateEffectiveTool(int64_t flags) {
  const bool fit = m_geometry.GetZoomMode() == 1;
  const bool command = (flags & kPreviewCommand) != 0, space = (flags & kPreviewSpace) != 0;
  // Starting from the present tool means that a switch refused during a drag leaves it unchanged.
  int tool = m_effectiveTool;
  // Only the plain tool and the loupe in fit mode switch during a drag; the rest waits for the
  // release, which calls this again.
  auto idle = [&](int t) {
    if (!m_dragging) tool = t;
  };
  switch (m_tool) {
    case 0: tool = fit ? 2 : 1; break;
    case 4:
      if (space && !fit)
        idle(1);
      else
        idle(4);
      break;
    case 5:
      if (fit)
        tool = 2;
      else if (space)
        idle(1);
      else
        idle(4);
      break;
    default:
      if (command && space)
        idle(3);
      else if (command)
        idle(2);
      else if (space)
        idle(1);
      else
        idle(m_tool);
      break;
  }
  // Before the dialog is on screen there is no pointer position to map (the toolkit complains).
  const wxPoint p = IsShownOnScreen() ? ScreenToClient(wxGetMousePosition()) : wxPoint(-1, -1);
  const bool changed = tool != m_effectiveTool;
  m_effectiveTool = tool;
  // A hot object keeps its state while the tool stays the same. When the tool changes, the object
  // is told the pointer has left before the new tool sees a motion. Without a hot object the
  // motion is sent in either case, which updates the cursor.
  if (m_hotObject) {
    if (!changed) return;
    m_hotObject->OnMouseLeave(AreaPoint(p), GetViewInfo(flags), this);
    m_hotObject = nullptr;
  }
  DispatchToTool(wxEVT_MOTION, p, flags);
}

void Preview::SetCustomTool(const wxString& name, const wxImage& picture1, const wxImage* picture2, wxPoint hot1,
                            wxPoint hot2) {
  // A negative hot spot means the default of 6, and the second picture falls back on the first
  // one's hot spot. Without a usable second picture the arrow cursor serves.
  if (hot1.x < 0) hot1.x = 6;
  if (hot1.y < 0) hot1.y = 6;
  wxCursor cursor2(wxCURSOR_ARROW);
  if (picture2 && picture2->IsOk()) {
    if (hot2.x < 0) hot2.x = hot1.x;
    if (hot2.y < 0) hot2.y = hot1.y;
    cursor2 = CursorFrom(*picture2, hot2);
  }
  SetCustomToolData(name, CursorFrom(picture1, hot1), cursor2);
}

void Preview::SetCustomToolData(const wxString& name, const wxCursor& cursor1, const wxCursor& cursor2) {
  m_customToolName = name;
  m_customCursors[0] = cursor1;
  m_customCursors[1] = cursor2;
  // Forgets the cursor kind in use, because the pictures behind the custom kinds have just
  // changed.
  m_cursorKind = -1;
  // Tools 0 and 5 both follow the zoom mode, so coming from either gives 5, which still becomes
  // the arrow in fit mode. Other tools give 4, which stays custom there.
  m_tool = m_tool == 0 || m_tool == 5 ? 5 : 4;
  UpdateEffectiveTool(0);
}

void Preview::DispatchToTool(wxEventType type, const wxPoint& p, int64_t flags) {
  switch (m_effectiveTool) {
    case 1: OnMouseHandTool(type, p, flags); break;
    case 2: OnMouseArrowTool(type, p, flags); break;
    case 3: OnMouseZoomTool(type, p, flags); break;
    case 4: OnMouseCustomTool(type, p, flags); break;
    default: break;
  }
}

// Turns mouse events into calls to the effective tool. A left press latches position, image, view
// centre, Alt and Shift; the tools work from these until the release, so letting go of a key in
// mid-drag does not change the action.
void Preview::OnMouse(wxMouseEvent& event) {
  const int64_t flags = FlagsOf(event, m_spaceHeld);
  const wxPoint p = event.GetPosition();
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN) {
    if (!m_dragging) {
      // Must come before m_dragging is set, as most tool switches are refused during a drag.
      UpdateEffectiveTool(flags);
      m_pressPosition = p;
      bool first = true;
      // Passes false for dragging because the latch from an earlier press must not decide which
      // image this press belongs to.
      m_geometry.ToImageAreaPoint(p, false, true, &first);
      m_pressInFirst = first;
      GetViewCentre(&m_pressCentre[0], &m_pressCentre[1]);
      m_altAtPress = event.AltDown();
      m_shiftAtPress = event.ShiftDown();
      // With the capture the release arrives here even when the pointer has left the window.
      if (!HasCapture()) CaptureMouse();
      m_dragging = m_leftButton = true;
      DispatchToTool(type, p, flags);
    }
    event.Skip();
  } else if (type == wxEVT_LEFT_UP) {
    if (m_dragging) {
      // The tool sees the release while m_dragging is still set, so its points remain relative to
      // the pressed image. Clearing the flag afterwards lets the tool change that was held back
      // take effect.
      DispatchToTool(type, p, flags);
      if (HasCapture()) ReleaseMouse();
      m_dragging = m_leftButton = false;
      UpdateEffectiveTool(flags);
      // UpdateEffectiveTool returns early when a hot object stays under an unchanged tool, so the
      // hover look is brought up to date by a motion of its own.
      DispatchToTool(wxEVT_MOTION, p, flags);
      if (m_navigator)
        m_navigator->TrackMainPreviewPoint(this, HitTest(p) == 2 ? ImagePointOf(p) : wxPoint(-1, -1));
    }
    event.Skip();
  } else if (type == wxEVT_RIGHT_DOWN) {
    if (!m_dragging) {
      // A right press on an object goes to the tool. Elsewhere the listener is told, with 1 when
      // the press is over an image and 0 otherwise.
      if (HitTestOverlays(p, GetViewInfo(flags)) == 3) {
        DispatchToTool(type, p, flags);
      } else {
        const int code = HitTest(p);
        if (!HasCapture()) CaptureMouse();
        m_dragging = true;
        // m_dragging without m_leftButton marks a right-button press. A left press is ignored
        // until it ends, while motion still counts as hovering.
        m_leftButton = false;
        const wxPoint q = ImagePointOf(p);
        int32_t point[2] = {q.x, q.y};
        Notify(kPreviewContextPress, code == 2 ? 1 : 0, point);
      }
    }
    event.Skip();
  } else if (type == wxEVT_RIGHT_UP) {
    if (m_dragging) {
      if (HasCapture()) ReleaseMouse();
      m_dragging = false;
    } else {
      event.Skip();
    }
  } else if (type == wxEVT_MOTION) {
    if (!m_leftButton) UpdateEffectiveTool(flags);
    bool made = false;
    wxPoint point(-1, -1);
    if (m_navigator && (!m_dragging || m_effectiveTool == 4)) {
      // The image point is taken before the tool runs, because the tool may change the view that
      // the point is measured in.
      if (HitTest(p) == 2) point = ImagePointOf(p);
      made = true;
    }
    DispatchToTool(type, p, flags);
    if (made && m_navigator) m_navigator->TrackMainPreviewPoint(this, point);
  } else if (type == wxEVT_ENTER_WINDOW) {
    if (!m_leftButton) Refresh(true);
  } else if (type == wxEVT_LEAVE_WINDOW) {
    if (!m_leftButton) {
      if (m_navigator) m_navigator->TrackMainPreviewPoint(this, wxPoint(-1, -1));
      if (m_hotObject) {
        m_hotObject->OnMouseLeave(AreaPoint(p), GetViewInfo(flags), this);
        m_hotObject = nullptr;
      }
      Refresh(true);
    }
  } else if (type == wxEVT_LEFT_DCLICK) {
    OnDoubleClick(p, flags);
  } else if (type == wxEVT_MOUSEWHEEL) {
    const wxRect v = m_geometry.GetVisibleRect(), image = m_geometry.GetImageRect();
    // The wheel scrolls when part of the image is hidden. Otherwise the event is passed on to the
    // parent windows.
    if (v.width < image.width || v.height < image.height) {
      const int delta = event.GetWheelDelta();
      if (delta == 0) return;  // a smooth-scroll event without a notch size
      // Rotation adds up until it makes a full notch: with a delta of 120, three turns of 50 give
      // one step and leave 30 for later.
      m_wheelRemainder += event.GetWheelRotation();
      const int steps = m_wheelRemainder / delta;
      m_wheelRemainder -= steps * delta;
      if (steps == 0) return;
      // A step is 3 display pixels, or 100 with Shift, converted to image pixels: at 1:4 a plain
      // step moves the centre by 12. Positive rotation moves the view up, or left with the command
      // key.
      const double length = (event.ShiftDown() ? 100.0 : 3.0) * m_geometry.GetScaleDenom() / m_geometry.GetScaleNum();
      double c[2];
      GetViewCentre(&c[0], &c[1]);
      if (event.CmdDown())
        c[0] -= steps * length;
      else
        c[1] -= steps * length;
      ScrollTo(c[0], c[1], kCentred);
      RebuildTiles(false);
      RefreshImageArea();
    } else {
      event.Skip();
      event.ResumePropagation(65);
    }
  } else {
    event.Skip();
  }
}

// No release follows a lost capture, so the hot object is given one here to end its drag. A rubber
// band is dropped without any selection being reported.
void Preview::OnMouseCaptureLost(wxMouseCaptureLostEvent&) {
  if (m_hotObject)
    m_hotObject->OnLeftUp(m_pressPosition, GetViewInfo(0), this, IsHotSelected(m_hotObject));
  SetCursorKind(-1);
  m_dragging = m_leftButton = false;
  // A band whose release never comes ends with the capture.
  if (m_rubberBand) {
    m_rubberBand = false;
    Refresh(true);
  }
}

void Preview::ObjectPress(const wxPoint& p, const PreviewViewInfo& info) {
  if (!m_hotObject) return;
  // Shift without Alt on an object is a selection request and not a press. The listener gets a
  // one-pixel rectangle at the object's position with code 2, the Shift bit the arrow tool also
  // uses. The object sees no OnLeftDown, so the drag and release code must leave it out under the
  // same condition.
  if (m_shiftAtPress && !m_altAtPress && !IsSeparator(m_hotObject)) {
    m_hotSelected = nullptr;
    wxRect r(m_hotObject->GetPosition(), wxSize(1, 1));
    Notify(kPreviewSelectRect, 2, &r);
    Refresh(true);
  } else {
    SetCursorKind(-1);
    m_hotObject->OnLeftDown(AreaPoint(p), info, this, IsHotSelected(m_hotObject));
  }
}

void Preview::ObjectDrag(const wxPoint& p, const PreviewViewInfo& info) {
  // An Alt press duplicates on the first drag motion, so a mere click makes no copy. The listener
  // replaces the pointer passed to it with the new object; if it leaves it alone, the drag goes on
  // with the original.
  if (m_duplicatePending) {
    PreviewChildObject* copy = m_hotObject;
    Notify(kPreviewDuplicate, 0, &copy);
    if (copy && copy != m_hotObject) {
      if (m_hotObject) m_hotObject->OnMouseLeave(AreaPoint(p), info, this);
      m_hotObject = copy;
      // The copy receives an enter and a press at the original press position, as if it had been
      // pressed itself, and then takes over the drag.
      const wxPoint a = AreaPoint(m_pressPosition);
      copy->OnMouseEnter(a, info, this, false);
      copy->OnLeftDown(a, info, this, false);
    }
    // Cleared whether or not a copy was made, so the listener is asked once per press.
    m_duplicatePending = false;
  }
  if (!m_hotObject) return;
  if (m_shiftAtPress && !m_altAtPress && !IsSeparator(m_hotObject)) {
    const int num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
    // The offset is the total travel since the press, in whole image pixels, and not the step
    // since the last motion: 5 pixels at 1:4 give 20.
    int32_t offset[2] = {(p.x - m_pressPosition.x) * denom / num, (p.y - m_pressPosition.y) * denom / num};
    Notify(kPreviewMoveObjects, 0, offset);
    Refresh(true);
    return;
  }
  m_hotObject->OnDrag(AreaPoint(p), info, this);
}

void Preview::HoverFromPointer(bool inside, const wxPoint& p) {
  // Over the preview the next motion brings the hover look back; a drag in progress keeps its object.
  if (inside || m_leftButton) return;
  if (m_hotObject) {
    m_hotObject->OnMouseLeave(AreaPoint(p), GetViewInfo(FlagsOf(wxGetMouseState(), m_spaceHeld)), this);
    m_hotObject = nullptr;
    Refresh(true);
  }
  SetIconHover(false);
}

void Preview::SetIconHover(bool hover) {
  if (hover == m_iconHover) return;
  m_iconHover = hover;
  RefreshRect(m_geometry.GetIconRect(), false);
}

// Tests the separator first, then the overlay objects, then the image areas and icon. The old hot
// object is saved beforehand because the tests overwrite it, and it gets its leave call before the
// new one gets its enter call.
void Preview::Hover(const wxPoint& p, const PreviewViewInfo& info, bool hand) {
  PreviewChildObject* previous = m_hotObject;
  const wxPoint a = AreaPoint(p);
  int code;
  if (m_separatorShown && m_separator && m_separator->HitTest(a, info, IsHotSelected(m_separator))) {
    m_hotObject = m_separator;
    code = 4;
  } else {
    m_hotObject = nullptr;
    code = HitTestOverlays(p, info);
    if (code == 0) code = HitTest(p);
  }
  if (m_geometry.IsTwoImages()) SetIconHover(code == 6);
  if (previous && previous != m_hotObject) previous->OnMouseLeave(a, info, this);
  switch (code) {
    case 3:
    case 4:
      SetCursorKind(-1);
      if (m_hotObject == previous)
        m_hotObject->OnMouseMove(a, info, this, IsHotSelected(m_hotObject));
      else
        m_hotObject->OnMouseEnter(a, info, this, IsHotSelected(m_hotObject));
      break;
    case 1: SetCursorKind(0); break;
    case 2: SetCursorKind(hand && IsScrollable() ? 1 : 0); break;
    default: break;
  }
}

// Returns true when the separator or an object took the press. A press on the icon is carried out
// here but still returns false, with 6 in code, so the caller must not take false to mean that
// nothing happened.
bool Preview::PressOnSeparatorOrObject(const wxPoint& p, const PreviewViewInfo& info, int* code) {
  if (m_separatorShown && m_separator && m_separator->HitTest(AreaPoint(p), info, IsHotSelected(m_separator))) {
    m_hotObject = m_separator;
    ObjectPress(p, info);
    *code = 4;
    return true;
  }
  m_hotObject = nullptr;
  *code = HitTestOverlays(p, info);
  if (*code == 0) *code = HitTest(p);
  if (*code == 3) {
    ObjectPress(p, info);
    return true;
  }
  if (*code == 6) ToggleSeparateArrangement();
  return false;
}

void Preview::StartRubberBand(const wxPoint& p) {
  m_rubberBand = true;
  m_rubberRect = Spanned(AreaPoint(m_pressPosition), AreaPoint(p));
  const wxRect origin = m_pressInFirst ? m_geometry.GetImageArea() : m_geometry.GetSecondImageArea();
  wxRect dirty = m_rubberRect;
  // The band is kept relative to the pressed image's area, while RefreshRect wants client
  // coordinates.
  dirty.Offset(origin.GetTopLeft());
  RefreshRect(dirty, false);
}

void Preview::OnMouseHandTool(wxEventType type, const wxPoint& p, int64_t flags) {
  const PreviewViewInfo info = GetViewInfo(flags);
  if (type == wxEVT_LEFT_DOWN) {
    int code = 0;
    if (!PressOnSeparatorOrObject(p, info, &code)) {
      if (code == 2) {
        if (m_geometry.GetViewLayout() == 1) {
          RequestVisibleTiles();
          RefreshRect(m_geometry.GetImageArea(), false);
        }
        SetCursorKind(IsScrollable() ? 2 : 0);
      } else if (code == 1) {
        SetCursorKind(0);
      }
    }
    // Must follow the press handling, which decides the hot object. The separator is never
    // duplicated.
    m_duplicatePending = m_altAtPress && m_hotObject && !IsSeparator(m_hotObject);
  } else if (type == wxEVT_LEFT_UP) {
    if (!m_hotObject) {
      // The filtered image comes back after a pan.
      if (m_geometry.GetViewLayout() == 1) RefreshRect(m_geometry.GetImageArea(), false);
    } else if (!(m_shiftAtPress && !m_altAtPress && !IsSeparator(m_hotObject))) {
      m_hotObject->OnLeftUp(AreaPoint(p), info, this, IsHotSelected(m_hotObject));
    }
    Notify(kPreviewHandRelease, 0, nullptr);
  } else if (type == wxEVT_RIGHT_DOWN) {
    if (m_separatorShown && m_separator && m_separator->HitTest(AreaPoint(p), info, IsHotSelected(m_separator))) {
      m_hotObject = m_separator;
      return;
    }
    if (HitTestOverlays(p, info) == 3 && !m_shiftAtPress && !m_altAtPress) {
      SetCursorKind(-1);
      m_hotObject->OnRightDown(AreaPoint(p), info, this, IsHotSelected(m_hotObject));
    }
  } else if (type == wxEVT_MOTION) {
    if (!m_leftButton) {
      Hover(p, info, true);
    } else if (m_hotObject) {
      ObjectDrag(p, info);
    } else if (HitTest(m_pressPosition) == 2) {
      const int num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
      // The centre is worked out from the one latched at the press and the total travel, so
      // rounding does not add up over a long drag. At 1:4, dragging 10 pixels to the right moves
      // the centre 40 image pixels to the left.
      const double cx = m_pressCentre[0] - double((p.x - m_pressPosition.x) * denom) / num;
      const double cy = m_pressCentre[1] - double((p.y - m_pressPosition.y) * denom) / num;
      ScrollTo(cx, cy, kCentred);
      RebuildTiles(false);
      RefreshImageArea();
    }
  }
}

void Preview::OnMouseArrowTool(wxEventType type, const wxPoint& p, int64_t flags) {
  const PreviewViewInfo info = GetViewInfo(flags);
  if (type == wxEVT_LEFT_DOWN) {
    int code = 0;
    PressOnSeparatorOrObject(p, info, &code);
    m_rubberBand = false;
    m_duplicatePending = m_altAtPress && m_hotObject && !IsSeparator(m_hotObject);
  } else if (type == wxEVT_LEFT_UP) {
    if (m_hotObject) {
      // An object pressed with Shift alone never got OnLeftDown, so it gets no OnLeftUp either.
      if (!(m_shiftAtPress && !m_altAtPress && !IsSeparator(m_hotObject)))
        m_hotObject->OnLeftUp(AreaPoint(p), info, this, IsHotSelected(m_hotObject));
    } else {
      m_hotSelected = nullptr;
      if (m_rubberBand) {
        // The band is reported in image pixels with both corners included; Alt adds 1 to the code
        // and Shift adds 2. Without a band the release counts as a plain click.
        wxRect r = Spanned(ImagePointOf(m_pressPosition), ImagePointOf(p));
        Notify(kPreviewSelectRect, (m_altAtPress ? 1 : 0) + (m_shiftAtPress ? 2 : 0), &r);
      } else {
        Notify(kPreviewArrowClick, 0, nullptr);
      }
      Refresh(true);
    }
    m_rubberBand = false;
  } else if (type == wxEVT_RIGHT_DOWN) {
    OnMouseHandTool(type, p, flags);
  } else if (type == wxEVT_MOTION) {
    if (m_rubberBand) {
      UpdateRubberBand(p);
    } else if (m_leftButton) {
      const wxPoint d = p - m_pressPosition;
      if (m_hotObject)
        ObjectDrag(p, info);
      else if (HitTest(m_pressPosition) == 2 && d.x * d.x + d.y * d.y > 16)
        StartRubberBand(p);
    } else {
      Hover(p, info, false);
    }
  }
}

// Zooming happens on the release, so a press can still grow into a rubber band. A band zooms in
// one step around its middle, a click around the clicked point, and an Alt click zooms out.
void Preview::OnMouseZoomTool(wxEventType type, const wxPoint& p, int64_t flags) {
  if (type == wxEVT_LEFT_DOWN) {
    m_rubberBand = false;
    if (HitTest(p) == 6) ToggleSeparateArrangement();
  } else if (type == wxEVT_LEFT_UP) {
    m_hotObject = nullptr;
    const int code = HitTest(p);
    // A click must end over an image to zoom, but a band counts wherever the button is released.
    if (code != 2 && !m_rubberBand) {
      if (code == 1) SetCursorKind(0);
      m_rubberBand = false;
      return;
    }
    wxPoint a = AreaPoint(p);
    if (m_rubberBand) {
      const wxPoint b = AreaPoint(m_pressPosition);
      a = wxPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
    }
    const wxPoint o = m_geometry.GetDisplayOffset();
    const wxRect v = m_geometry.GetVisibleRect();
    const double num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
    // Uses AreaPoint rather than whole image pixels, so that an enlarged view is centred on the
    // exact spot clicked.
    const double centre[2] = {(a.x + o.x) * denom / num + v.x, (a.y + o.y) * denom / num + v.y};
    const bool zoomIn = m_rubberBand || !m_altAtPress;
    m_rubberBand = false;
    ZoomStep(zoomIn, centre);
  } else if (type == wxEVT_MOTION) {
    if (m_rubberBand) {
      UpdateRubberBand(p);
    } else if (m_leftButton) {
      const wxPoint d = p - m_pressPosition;
      // Alt means zooming out, for which a band has no meaning, so none is started.
      if (!m_altAtPress && HitTest(m_pressPosition) == 2 && d.x * d.x + d.y * d.y > 16) StartRubberBand(p);
    } else {
      if (m_hotObject) {
        m_hotObject->OnMouseLeave(AreaPoint(p), GetViewInfo(flags), this);
        m_hotObject = nullptr;
      }
      const int code = HitTest(p);
      if (m_geometry.IsTwoImages()) SetIconHover(code == 6);
      if (code == 2) SetCursorKind(flags & kPreviewAlt ? 6 : 5);
      if (code == 1) SetCursorKind(0);
    }
  }
}

void Preview::OnMouseCustomTool(wxEventType type, const wxPoint& p, int64_t flags) {
  const PreviewViewInfo info = GetViewInfo(flags);
  auto notify = [&](int code) {
    // The image point's quotient is also divided by the display factor before truncation.
    const wxPoint a = AreaPoint(p), o = m_geometry.GetDisplayOffset();
    const wxRect v = m_geometry.GetVisibleRect();
    const double num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
    const double f = m_geometry.GetDisplayFactor() > 0 ? m_geometry.GetDisplayFactor() : 1.0;
    // At 1:2 and a display factor of 1.5, area position 30 gives 30 * 2 / 1.5 = 40. The point is
    // sent even when it lies outside the images; the 1 or 0 passed with it tells the listener
    // which it is.
    int32_t point[2] = {SaturatingInt((a.x + o.x) * denom / num / f) + v.x,
                        SaturatingInt((a.y + o.y) * denom / num / f) + v.y};
    Notify(code, HitTest(p) == 2 ? 1 : 0, point, m_customToolName);
    m_rubberBand = false;
  };
  if (type == wxEVT_LEFT_DOWN) {
    // The hot object is released before the listener hears of the press. If the listener then
    // places an object, Update makes it the hot one, and the drag and release branches below pass
    // the movement on to it.
    if (m_hotObject) {
      m_hotObject->OnMouseLeave(AreaPoint(p), info, this);
      m_hotObject = nullptr;
    }
    if (HitTest(p) == 6) ToggleSeparateArrangement();
    notify(kPreviewCustomPress);
  } else if (type == wxEVT_LEFT_UP) {
    if (m_hotObject) m_hotObject->OnLeftUp(AreaPoint(p), info, this, true);
    notify(kPreviewCustomRelease);
  } else if (type == wxEVT_MOTION) {
    if (m_leftButton) {
      if (m_hotObject) m_hotObject->OnDrag(AreaPoint(p), info, this);
      notify(kPreviewCustomDrag);
    } else {
      if (m_hotObject) {
        m_hotObject->OnMouseLeave(AreaPoint(p), info, this);
        m_hotObject = nullptr;
      }
      const int code = HitTest(p);
      if (m_geometry.IsTwoImages()) SetIconHover(code == 6);
      if (code == 2) SetCursorKind(7);
      if (code == 1) SetCursorKind(8);
    }
  }
}

void Preview::UpdateRubberBand(const wxPoint& p) {
  const wxPoint a = AreaPoint(m_pressPosition);
  wxPoint b = AreaPoint(p);
  const wxRect area = m_geometry.GetImageArea();
  // The moving corner is held inside the image area. Both areas have the same size, so the first
  // one's limits also hold for a band in the second image. The inner maximum keeps an empty area
  // from giving a negative limit.
  b.x = std::min(std::max(b.x, 0), std::max(0, area.width - 1));
  b.y = std::min(std::max(b.y, 0), std::max(0, area.height - 1));
  const wxRect old = m_rubberRect;
  m_rubberRect = Spanned(a, b);
  // Equal signs mean a band drawn down-right or up-left, which gets cursor 3; the other diagonal
  // gets 4.
  SetCursorKind((b.x < a.x) == (b.y < a.y) ? 3 : 4);
  const wxRect origin = m_pressInFirst ? area : m_geometry.GetSecondImageArea();
  // Repainting the old and new rectangles together also removes the old outline when the band
  // shrinks.
  wxRect dirty = old.Union(m_rubberRect);
  dirty.Offset(origin.GetTopLeft());
  RefreshRect(dirty, false);
}

void Preview::OnDoubleClick(const wxPoint& p, int64_t) {
  // A double click switches between fit and 1:1 for the tools not ruled out here.
  if (m_tool == 0 || m_tool == 3 || m_tool == 4 || m_tool == 5) return;
  if (HitTest(p) != 2) return;
  if (m_geometry.GetZoomMode() != 1) {
    ZoomToFit();
    return;
  }
  const wxPoint q = ImagePointOf(p);
  const double centre[2] = {double(q.x), double(q.y)};
  ZoomTo100(centre);
}

void Preview::ZoomStep(bool zoomIn, const double centre[2]) {
  if (!m_geometry.IsImageValid() || !m_geometry.HasZoomTable()) return;
  const std::vector<PreviewZoom>& table = m_geometry.GetZoomTable();
  const int count = int(table.size());
  // The current scale need not be in the table. With 0/0, 1/8, 1/4, 1/2, 1/1 a fitted 1:3 counts
  // as 1/4, so zooming in gives 1:2 and zooming out 1:8. The guard above ensures that the index is
  // not -1.
  const int k = m_geometry.GetZoomIndex();
  const int index = zoomIn ? std::min(k + 1, count - 1) : std::max(k - 1, 0);
  const PreviewZoom entry = table[size_t(index)];
  const int oldMode = m_geometry.GetZoomMode();
  // The mode is set before the scale because a framed Preview has a smaller view in fit mode, and
  // the fitted denominator depends on that view.
  SetZoomMode(entry.num == 0 && entry.denom == 0 ? 1 : 0);
  const int oldNum = m_geometry.GetScaleNum(), oldDenom = m_geometry.GetScaleDenom();
  SetScaleAndUpdate(entry.num, entry.denom, 1.0);
  // Going from a fit that came out as 1:4 to the table's own 1:4 changes the mode but not the
  // scale. The frame still depends on the mode, so the whole window is repainted.
  if (m_geometry.GetScaleNum() == oldNum && m_geometry.GetScaleDenom() == oldDenom &&
      m_geometry.GetZoomMode() != oldMode)
    Refresh(true);
  ScrollTo(centre[0], centre[1], kCentred);
  RebuildTiles(false);
  RefreshImageArea();
  int32_t scale[2] = {m_geometry.GetScaleNum(), m_geometry.GetScaleDenom()};
  Notify(kPreviewZoomChanged, m_geometry.GetZoomMode(), scale);
}

void Preview::ZoomTo100(const double centre[2]) {
  SetZoomMode(0);
  SetScaleAndUpdate(1, 1, 1.0);
  ScrollTo(centre[0], centre[1], kCentred);
  RebuildTiles(false);
  RefreshImageArea();
  Refresh(true);
  // Reads the scale back so that listeners learn the one in effect and not the one asked for.
  int32_t scale[2] = {m_geometry.GetScaleNum(), m_geometry.GetScaleDenom()};
  Notify(kPreviewZoomChanged, m_geometry.GetZoomMode(), scale);
}

void Preview::ZoomToFit() {
  SetZoomMode(1);
  // 0:0 asks for the fitted scale. The denominator chosen for it is read back below, so the
  // listener never receives the 0:0 request itself.
  SetScaleAndUpdate(0, 0, 1.0);
  LayoutImageAreas();
  Refresh(true);
  int32_t scale[2] = {m_geometry.GetScaleNum(), m_geometry.GetScaleDenom()};
  Notify(kPreviewZoomChanged, m_geometry.GetZoomMode(), scale);
}
