/*
 * Implements a self-drawn vertical scroll bar and its two skins. A skin constructor fills in
 * pictures and margins before calling Create, because size hints and geometry are worked out from
 * them. UpdateGeometry turns range, thumb size and position into pixels, and PositionFromThumb
 * goes back the other way after the user moves the thumb. Presses, drags and timer ticks change
 * thumbTop, derive position from it and report through Send, whereas the setters change position
 * without sending an event.
 */
#include "ScrollBar.h"
#include "KitEvents.h"

#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "KitArt.h"
#include "KitArtData.h"

wxBEGIN_EVENT_TABLE(ScrollBar, wxControl)
  EVT_PAINT(ScrollBar::OnPaint)
  EVT_ERASE_BACKGROUND(ScrollBar::OnEraseBackground)
  EVT_KIT_MOUSE_GROUP(ScrollBar::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(ScrollBar::OnMouseCaptureLost)
  EVT_TIMER(ScrollBar::kRepeatTimerId, ScrollBar::OnTimer)
wxEND_EVENT_TABLE()

namespace {
// An invalid picture counts as zero pixels, so the length sums below work for a bar that lacks
// some part.
int Height(const wxBitmap& b) { return b.IsOk() ? b.GetHeight() : 0; }
int Width(const wxImage& i) { return i.IsOk() ? i.GetWidth() : 0; }
}  // namespace

ScrollBar::~ScrollBar() {
  // wxWidgets expects a window to give up the mouse capture before it is destroyed. The timer
  // exists only once Create has run, hence the null test that follows.
  if (HasCapture()) ReleaseMouse();
  if (repeatTimer) {
    repeatTimer->Stop();
    delete repeatTimer;
    repeatTimer = nullptr;
  }
}

void ScrollBar::Create(wxWindow* parent, wxWindowID id, int range_, int thumbSize_, const wxPoint& pos,
                       const wxSize& size) {
  wxControl::Create(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator, "control");
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  const int w = Width(trackImages[0]);
  // The bar must hold the thumb pictures with their margins as well as the two track ends, so the
  // larger of both sums is the minimum, plus an arrow at each end. The width is fixed by the track
  // picture; the height has no upper limit.
  const int l1 = topMargin + bottomMargin + Height(thumbTopImages[0]) + Height(thumbGripImages[0]) +
                 Height(thumbBottomImages[0]);
  const int l2 = Height(trackTopImages[0]) + Height(trackBottomImages[0]);
  const int l = std::max(l1, l2) + 2 * arrowHeight;
  SetSizeHints(w, l, w, -1);
  if (trackImages[0].IsOk())
    SetBackgroundColour(wxColour(trackImages[0].GetRed(w / 2, 0), trackImages[0].GetGreen(w / 2, 0),
                                 trackImages[0].GetBlue(w / 2, 0), wxALPHA_OPAQUE));
  // Range and thumb size are stored only now, so the geometry is computed here and not left to
  // DoSetSize, which reacts only to a change of height.
  range = range_;
  thumbSize = thumbSize_;
  UpdateGeometry();
  repeatTimer = new wxTimer(this, kRepeatTimerId);
}

// The position is stored as given, so the caller keeps it within 0 .. range - thumbSize.
void ScrollBar::SetScrollbar(int position_, int thumbSize_, int range_, bool refresh) {
  if (position_ == position && thumbSize_ == thumbSize && range_ == range) return;
  position = position_;
  thumbSize = thumbSize_;
  range = range_;
  UpdateGeometry();
  if (refresh) Refresh(true, nullptr);
}

void ScrollBar::SetThumbPosition(int position_, bool refresh) {
  // Besides saving a repaint, this keeps a dragged thumb on its pixel when the parent hands back
  // the position it was just sent. At 2.5 units per pixel an offset of 33 pixels reports 82, and
  // recomputing from 82 would give 32.8, so the thumb would slip back to 32.
  if (position_ == position) return;
  position = position_;
  UpdateGeometry();
  if (refresh) Refresh(true, nullptr);
}

// Starts from the thumb's lower limit and derives the position from it, as a drag to the end does.
// An event goes out only if the thumb moved, but the repaint happens either way.
void ScrollBar::ScrollToEnd() {
  if (thumbTop != thumbMaxTop) {
    thumbTop = thumbMaxTop;
    position = PositionFromThumb();
    Send(wxEVT_SCROLLWIN_THUMBTRACK);
  }
  Refresh(true, nullptr);
}

void ScrollBar::ScrollToStart() {
  if (thumbTop != thumbMinTop) {
    thumbTop = thumbMinTop;
    position = PositionFromThumb();
    Send(wxEVT_SCROLLWIN_THUMBTRACK);
  }
  Refresh(true, nullptr);
}

void ScrollBar::SendScrollEvent(wxScrollWinEvent& event) {
  // The queue keeps its own copy, so the caller's event may live on the stack. The parent handles
  // it later, after the current mouse or timer handler has returned.
  if (wxWindow* parent = GetParent()) parent->GetEventHandler()->AddPendingEvent(event);
}

void ScrollBar::Send(wxEventType type) {
  wxScrollWinEvent ev(type, position, wxVERTICAL);
  ev.SetId(0);
  SendScrollEvent(ev);
}

void ScrollBar::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  const int before = GetSize().y;
  wxControl::DoSetSize(x, y, width, height, sizeFlags);
  // Only the height affects the geometry. The position survives a resize, and the thumb's place is
  // derived from it again.
  if (GetSize().y != before) {
    UpdateGeometry();
    Refresh(true, nullptr);
  }
}

// Travel is the number of pixels the shortest possible thumb can move, and s is the number of
// units it has to cover.
void ScrollBar::UpdateGeometry() {
  const int h = GetSize().y;
  const int t = Height(thumbTopImages[0]) + Height(thumbGripImages[0]) + Height(thumbBottomImages[0]);
  const int travel = h - topMargin - t - bottomMargin - 2 * arrowHeight;
  const int s = range - thumbSize;
  thumbMinTop = topMargin + arrowHeight;
  if (travel <= 0 && s > 0) {
    // No room to move: the thumb stays at the top rather than dividing by a travel of zero.
    unitsPerPixel = 1.0;
    thumbLength = t;
    thumbTop = thumbMinTop;
    thumbMaxTop = thumbMinTop;
    return;
  }
  // More units than pixels: the thumb keeps its shortest length and each pixel covers several
  // units. With travel 100 and s 250 that is 2.5 units per pixel, so position 50 puts the thumb 20
  // pixels below its top limit.
  if (travel < s) {
    unitsPerPixel = double(s) / double(travel);
    thumbLength = t;
  } else {
    // One pixel per unit, with the thumb taking up the spare room. With t 30, travel 100 and s 40
    // it is 90 pixels long and has exactly 40 pixels left to move.
    unitsPerPixel = 1.0;
    thumbLength = t + travel - s;
  }
  thumbTop = thumbMinTop + int(double(position) / unitsPerPixel);
  thumbMaxTop = h - bottomMargin - thumbLength - arrowHeight;
}

int ScrollBar::PositionFromThumb() const {
  const double v = std::trunc(double(thumbTop - topMargin - arrowHeight) * unitsPerPixel);
  // A thumb that fills the whole travel sits past its top and would report a negative position.
  const double hi = std::max(0, range - thumbSize);
  return int(std::clamp(v, 0.0, hi));
}

// Position is recomputed only if the thumb really moved, so a move stopped by a limit leaves an
// exactly set position alone. The result tells the caller whether there is anything to report.
bool ScrollBar::MoveThumb(int top) {
  const int before = thumbTop;
  thumbTop = std::min(std::max(top, thumbMinTop), thumbMaxTop);
  if (thumbTop == before) return false;
  position = PositionFromThumb();
  return true;
}

int ScrollBar::HitTest(const wxPoint& p) const {
  const wxSize sz = GetSize();
  const int tw = Width(thumbImages[0]);
  // Thumb and track react only across the thumb's width, and the thumb is tested first because it
  // lies on the track. The arrows react across the whole bar; with arrowHeight 0 neither arrow can
  // be hit.
  if (p.x >= thumbX && p.x < thumbX + tw) {
    if (p.y >= thumbTop && p.y < thumbTop + thumbLength) return kThumb;
    if (p.y >= arrowHeight + topMargin && p.y < sz.y - bottomMargin - arrowHeight) return kTrack;
  }
  if (p.x < 0 || p.y < 0 || p.x >= sz.x || p.y >= sz.y) return kOutside;
  if (p.y < arrowHeight) return kTopArrow;
  if (p.y >= sz.y - arrowHeight) return kBottomArrow;
  return kNoPart;
}

// State 0 is normal and 1 is hovered; OnMouse sets 2 for a pressed part and 3 for both arrows
// during a thumb drag. The states index the picture arrays in PaintTo.
void ScrollBar::HoverUpdate(const wxPoint& p) {
  const int t0 = thumbState, a0 = topArrowState, b0 = bottomArrowState;
  thumbState = topArrowState = bottomArrowState = 0;
  switch (HitTest(p)) {
    case kThumb: thumbState = 1; break;
    case kTopArrow: topArrowState = 1; break;
    case kBottomArrow: bottomArrowState = 1; break;
    default: break;
  }
  if (t0 != thumbState || a0 != topArrowState || b0 != bottomArrowState) Refresh(true, nullptr);
}

void ScrollBar::OnMouse(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  const wxEventType type = event.GetEventType();
  // The second press of a quick pair arrives as a double click, so it must count as a press or
  // fast clicking on an arrow would lose steps.
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
    event.Skip();
    if (pressed) return;
    // With the capture, motion and the button release still arrive when the pointer has left the
    // bar.
    if (!HasCapture()) CaptureMouse();
    pressed = true;
    pressPoint = p;
    pressPart = HitTest(p);
    switch (pressPart) {
      case kThumb:
        pressThumbTop = thumbTop;
        thumbState = 2;
        topArrowState = bottomArrowState = 3;
        Refresh(true, nullptr);
        break;
      case kTrack:
        // Centres the thumb on the pointer. The release event is sent at once, and since pressPart
        // is not kThumb, letting the button go sends no second one.
        if (MoveThumb(p.y - thumbLength / 2)) {
          Send(wxEVT_SCROLLWIN_THUMBRELEASE);
          Refresh(true, nullptr);
        }
        break;
      case kTopArrow:
      case kBottomArrow: {
        const bool top = pressPart == kTopArrow;
        repeatStep = top ? -5 : 5;
        (top ? topArrowState : bottomArrowState) = 2;
        // The press itself moves the thumb 10 pixels, twice the 5 of a repeat step. The timer
        // starts only if there is still room in that direction.
        if (MoveThumb(thumbTop + 2 * repeatStep)) Send(wxEVT_SCROLLWIN_THUMBTRACK);
        Refresh(true, nullptr);
        if (top ? thumbTop > thumbMinTop : thumbTop < thumbMaxTop) {
          repeatTicks = 0;
          repeatTimer->Start(60, wxTIMER_CONTINUOUS);
        }
        break;
      }
      default:
        break;
    }
    return;
  }
  if (type == wxEVT_LEFT_UP) {
    if (!pressed) {
      event.Skip();
      return;
    }
    if (HasCapture()) ReleaseMouse();
    if (pressPart == kThumb) Send(wxEVT_SCROLLWIN_THUMBRELEASE);
    if ((pressPart == kTopArrow || pressPart == kBottomArrow) && repeatTimer->IsRunning()) repeatTimer->Stop();
    pressed = false;
    HoverUpdate(p);
    return;
  }
  if (type == wxEVT_MOTION) {
    if (pressed) {
      // Measured from where the press began, not from the last motion, so overshooting a limit
      // does not shift the grip. A thumb at 40 pressed at y 45 and dragged to y 65 goes to 60.
      if (pressPart == kThumb && MoveThumb(pressThumbTop + p.y - pressPoint.y)) {
        Send(wxEVT_SCROLLWIN_THUMBTRACK);
        Refresh(true, nullptr);
      }
    } else {
      HoverUpdate(p);
    }
    return;
  }
  if (type == wxEVT_LEAVE_WINDOW && !pressed) {
    thumbState = topArrowState = bottomArrowState = 0;
    Refresh(true, nullptr);
    return;
  }
  event.Skip();
}

void ScrollBar::OnMouseCaptureLost(wxMouseCaptureLostEvent&) {
  pressed = false;
  thumbState = topArrowState = bottomArrowState = 0;
  Refresh(true, nullptr);
}

// The first five ticks only count, which delays the repeat: at 60 ms per tick the thumb first
// moves on the sixth, about 360 ms after the press. Reaching past either limit places the thumb
// there and stops the timer.
void ScrollBar::RepeatTick() {
  if (repeatTicks <= 4) {
    ++repeatTicks;
    return;
  }
  const int before = thumbTop;
  const int t = thumbTop + repeatStep;
  if (t <= thumbMinTop) {
    thumbTop = thumbMinTop;
    repeatTimer->Stop();
  } else if (t > thumbMaxTop) {
    thumbTop = thumbMaxTop;
    repeatTimer->Stop();
  } else {
    thumbTop = t;
  }
  if (thumbTop != before) {
    position = PositionFromThumb();
    Send(wxEVT_SCROLLWIN_THUMBTRACK);
    Refresh(true, nullptr);
  }
}

void ScrollBar::PaintTo(wxDC& dc) {
  const wxSize sz = GetSize();
  const int s = std::clamp(thumbState, 0, 2);
  dc.SetPen(*wxTRANSPARENT_PEN);
  // Stretches a picture to any height by drawing each pixel of its top row as a one-pixel-wide
  // bar.
  auto column = [&](const wxImage& img, int x0, int y, int h) {
    if (!img.IsOk() || h <= 0) return;
    for (int x = 0; x < img.GetWidth(); ++x) {
      dc.SetBrush(wxBrush(wxColour(img.GetRed(x, 0), img.GetGreen(x, 0), img.GetBlue(x, 0))));
      dc.DrawRectangle(x0 + x, y, 1, h);
    }
  };
  auto draw = [&](const wxBitmap& b, int x, int y, bool mask) {
    if (b.IsOk()) dc.DrawBitmap(b, x, y, mask);
  };
  if (arrowHeight > 0) draw(topArrowImages[std::clamp(topArrowState, 0, 3)], 0, 0, false);
  draw(trackTopImages[s], 0, arrowHeight, false);
  const int y0 = arrowHeight + Height(trackTopImages[s]);
  const int m = sz.y - y0 - Height(trackBottomImages[s]) - arrowHeight;
  column(trackImages[s], 0, y0, m);
  draw(trackBottomImages[s], 0, y0 + m, false);
  if (arrowHeight > 0)
    draw(bottomArrowImages[std::clamp(bottomArrowState, 0, 3)], 0, y0 + m + Height(trackBottomImages[s]), false);
  draw(thumbTopImages[s], thumbX, thumbTop, true);
  // What the end pieces and the grip leave over is split around the grip. Rounding the second part
  // up loses no pixel: 7 becomes 3 above and 4 below.
  const int n = thumbLength - Height(thumbTopImages[s]) - Height(thumbGripImages[s]) - Height(thumbBottomImages[s]);
  const int y1 = thumbTop + Height(thumbTopImages[s]);
  column(thumbImages[s], thumbX, y1, n / 2);
  draw(thumbGripImages[s], thumbX, y1 + n / 2, false);
  const int y2 = y1 + n / 2 + Height(thumbGripImages[s]);
  column(thumbImages[s], thumbX, y2, (n + 1) / 2);
  draw(thumbBottomImages[s], thumbX, y2 + (n + 1) / 2, true);
}

void ScrollBar::OnPaint(wxPaintEvent&) {
  // The paint DC is created before the early return because wxWidgets requires one in every paint
  // handler.
  wxPaintDC paint(this);
  const wxSize sz = GetSize();
  if (sz.x <= 0 || sz.y <= 0) return;
  wxBitmap canvas(sz.x, sz.y);
  {
    // The inner block ends the memory DC, which frees the bitmap before it is drawn to the window.
    wxMemoryDC mem(canvas);
    PaintTo(mem);
  }
  paint.DrawBitmap(canvas, 0, 0, false);
}

// ---- skins ----

ScrollBarDark::ScrollBarDark(wxWindow* parent, wxWindowID id, int range, int thumbSize, const wxPoint& pos,
                             const wxSize& size) {
  topMargin = 4;
  bottomMargin = 5;
  arrowHeight = 0;
  // All three states share the same pictures, so hovering or pressing does not change this skin's
  // look.
  for (int s = 0; s < 3; ++s) {
    trackTopImages[s] = KitArt::Bitmap(kitart::sbDarkTrackTop);
    trackImages[s] = KitArt::Image(kitart::sbDarkTrack);
    trackBottomImages[s] = KitArt::Bitmap(kitart::sbDarkTrackBottom);
    thumbTopImages[s] = KitArt::TwoTone(kitart::sbDarkThumbTop);
    thumbImages[s] = KitArt::Image(kitart::sbDarkThumb);
    thumbGripImages[s] = KitArt::Bitmap(kitart::sbDarkGrip);
    thumbBottomImages[s] = KitArt::TwoTone(kitart::sbDarkThumbBottom);
  }
  thumbX = (trackImages[0].GetWidth() - thumbImages[0].GetWidth()) / 2;
  Create(parent, id, range, thumbSize, pos, size);
}

int ScrollBarDark::GetBarWidth() { return KitArt::Image(kitart::sbDarkTrack).GetWidth(); }

// The 10 is the margins, 4 and 5, plus one pixel, which leaves the shortest thumb a travel of 1.
int ScrollBarDark::GetMinLength() {
  return KitArt::TwoTone(kitart::sbDarkThumbTop).GetHeight() + KitArt::TwoTone(kitart::sbDarkThumbBottom).GetHeight() +
         KitArt::Bitmap(kitart::sbDarkGrip).GetHeight() + 10;
}

ScrollBarDP::ScrollBarDP(wxWindow* parent, wxWindowID id, int range, int thumbSize, const wxPoint& pos,
                         const wxSize& size) {
  topMargin = 1;
  bottomMargin = 1;
  for (int s = 0; s < 4; ++s) {
    topArrowImages[s] = KitArt::Bitmap(kitart::sbPalTopArrows[s]);
    bottomArrowImages[s] = KitArt::Bitmap(kitart::sbPalBottomArrows[s]);
  }
  for (int s = 0; s < 3; ++s) {
    trackTopImages[s] = KitArt::Bitmap(kitart::sbPalTrack);
    trackImages[s] = KitArt::Image(kitart::sbPalTrack);
    trackBottomImages[s] = KitArt::Bitmap(kitart::sbPalTrack);
    thumbTopImages[s] = KitArt::Bitmap(kitart::sbPalThumbEnd);
    thumbImages[s] = KitArt::Image(kitart::sbPalThumbs[s]);
    thumbGripImages[s] = KitArt::Bitmap(kitart::sbPalGrips[s]);
    thumbBottomImages[s] = KitArt::Bitmap(kitart::sbPalThumbEnd);
  }
  // Must follow the loading of the arrows and precede Create, which reserves this height at both
  // ends.
  arrowHeight = topArrowImages[0].GetHeight();
  thumbX = (trackImages[0].GetWidth() - thumbImages[0].GetWidth()) / 2 + 1;
  Create(parent, id, range, thumbSize, pos, size);
}

void ScrollBarDP::SendScrollEvent(wxScrollWinEvent& event) {
  // The parent's handler runs before Send returns, so it may call back into the bar in the middle
  // of a mouse or timer handler.
  if (wxWindow* parent = GetParent()) parent->GetEventHandler()->ProcessEvent(event);
}

int ScrollBarDP::GetBarWidth() { return KitArt::Image(kitart::sbPalTrack).GetWidth(); }

int ScrollBarDP::GetMinLength() {
  return KitArt::Bitmap(kitart::sbPalTopArrows[0]).GetHeight() + KitArt::Bitmap(kitart::sbPalThumbEnd).GetHeight() +
         KitArt::Bitmap(kitart::sbPalThumbEnd).GetHeight() + KitArt::Bitmap(kitart::sbPalGrips[0]).GetHeight() +
         KitArt::Bitmap(kitart::sbPalBottomArrows[0]).GetHeight() + 3;
}
