/*
 * Shows one of several curves on a plot and lets the user add, drag and remove its points. Each
 * channel holds a SplineCurve whose points are in plot pixels, with y growing downwards;
 * PlotPosition takes the margins off a mouse position first. Mouse edits go to the current
 * channel, after which NotifyChange recomputes the curve's coefficients and queues an event for
 * the parent, and painting evaluates the curve column by column. SetValue and GetValue reach the
 * same curves through dotted parameter names. Without a current channel the editing methods do
 * nothing and the queries return neutral values.
 */
#include "SplineControl.h"
#include "KitEvents.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/msgdlg.h>

#include "CrispDrawing.h"
#include "KitArt.h"
#include "KitArtData.h"
#include "KitFont.h"

wxBEGIN_EVENT_TABLE(SplineControl, wxControl)
  EVT_KIT_MOUSE_GROUP(SplineControl::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(SplineControl::OnMouseCaptureLost)
  EVT_PAINT(SplineControl::OnPaint)
  EVT_ERASE_BACKGROUND(SplineControl::OnEraseBackground)
wxEND_EVENT_TABLE()

namespace {

const char* const kChannelNames[4] = {"luminance", "red", "green", "blue"};

// The name's text after its last "." (the whole name without one).
wxString LastComponent(const wxString& name) {
  // "a.red.p[3]" gives "p[3]" here, and ChannelComponent gives "red" for it.
  const int dot = name.Find('.', true);
  return dot == wxNOT_FOUND ? name : name.Mid(size_t(dot) + 1);
}

// The last component of the text before the name's last ".".
wxString ChannelComponent(const wxString& name) {
  const int dot = name.Find('.', true);
  return dot == wxNOT_FOUND ? wxString() : LastComponent(name.Left(size_t(dot)));
}

// The channel index of a channel component: compared exactly, anything else is channel 0.
int ChannelIndex(const wxString& component) {
  // The result is used as a position in the channel list, not matched with the curve's own name,
  // so the owner has to add luminance, red, green and blue in this order for names to reach the
  // right curves.
  for (int i = 0; i < 4; ++i)
    if (component == kChannelNames[i]) return i;
  return 0;
}

// The point number between "[" and the following "]" of the last component: 1..limit, or 0 when
// it is missing, not a plain decimal number or out of range.
long PointNumber(const wxString& name, long limit) {
  const wxString tail = LastComponent(name);
  const int open = tail.Find('[');
  if (open == wxNOT_FOUND) return 0;
  const wxString rest = tail.Mid(size_t(open) + 1);
  const int close = rest.Find(']');
  if (close == wxNOT_FOUND) return 0;
  const wxString digits = rest.Left(size_t(close));
  // Nine digits stay below 2^31, so v cannot overflow where long has 32 bits. The text before the
  // bracket is not checked.
  if (digits.empty() || digits.size() > 9) return 0;
  long v = 0;
  for (wxUniChar ch : digits) {
    if (ch < '0' || ch > '9') return 0;
    v = v * 10 + long(ch - '0');
  }
  return (v >= 1 && v <= limit) ? v : 0;
}

int Truncate(double v) {
  // Converting a NaN or an out-of-range double to int is undefined, so both are dealt with before
  // the cast.
  if (std::isnan(v)) return 0;
  return int(std::clamp(v, -1e9, 1e9));
}

}  // namespace

SplineControl::SplineControl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& plotSize, long,
                             const wxValidator& validator, int marginX_, int marginY_) {
  const wxSize size(plotSize.x + 2 * marginX_, plotSize.y + 2 * marginY_);
  wxControl::Create(parent, id, pos, size, wxBORDER_NONE, validator, "SplineControl");
  // wxAutoBufferedPaintDC in OnPaint needs this style; with it PaintTo has to fill the whole area,
  // margins included.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Equal minimum and maximum sizes keep sizers from stretching the control, as the points are
  // stored in pixels of this plot.
  SetMinSize(size);
  SetMaxSize(size);
  plotWidth = plotSize.x;
  plotHeight = plotSize.y;
  marginX = marginX_;
  marginY = marginY_;
  channels = new SplineChannelList;
  markImage = KitArt::Bitmap(kitart::curveMark);
  selectedMarkImage = KitArt::Bitmap(kitart::curveMarkSelected);
  narrowMarkImage = KitArt::Bitmap(kitart::curveMarkNarrow);
  selectedNarrowMarkImage = KitArt::Bitmap(kitart::curveMarkNarrowSelected);
}

SplineControl::~SplineControl() {
  channels->Clear();
  delete channels;
}

const wxBitmap& SplineControl::GetMark(int which) const {
  switch (which) {
    case 1: return selectedMarkImage;
    case 2: return narrowMarkImage;
    case 3: return selectedNarrowMarkImage;
    default: return markImage;
  }
}

// ---- channels ----

void SplineControl::AddChannel(const wxString& name) {
  channels->Append(new SplineCurve(name, 0.0, double(plotHeight)));
  if (currentChannel < 0) currentChannel = 0;
}

size_t SplineControl::GetChannelCount() const { return channels->GetCount(); }

void SplineControl::SetCurrentChannel(int index) {
  if (index == currentChannel) return;
  // The signed comparison lets a negative index through, which means no current channel; an index
  // past the end is ignored.
  if (index < int(GetChannelCount())) currentChannel = index;
  Refresh(true, nullptr);
}

SplineCurve* SplineControl::GetChannel(int index) const {
  if (index < 0 || size_t(index) >= GetChannelCount()) return nullptr;
  return channels->Item(size_t(index))->GetData();
}

SplineCurve* SplineControl::GetCurrentChannel() const { return currentChannel < 0 ? nullptr : GetChannel(currentChannel); }

void SplineControl::SampleChannel(int index, int n, double* out, double* minValue, double* maxValue) const {
  const SplineCurve* c = GetChannel(index);
  if (!c || n <= 0 || !out) return;
  c->Sample(n, out, minValue, maxValue, plotWidth, plotHeight);
}

// ---- points ----

long SplineControl::AddPoint(wxPoint position, int kind) {
  SplineCurve* c = GetCurrentChannel();
  if (!c) return 0;
  // A limit of 0 means no limit. A refused point still sends the notification, and 0 is returned.
  if (maxPoints != 0 && c->GetPointCount() >= maxPoints) {
    NotifyChange(-1, true);
    return 0;
  }
  const long index = long(c->AddPoint(position, kind, true, true));
  NotifyChange(-1, true);
  return index;
}

long SplineControl::AddPointFixed(wxPoint position, bool fixed) { return AddPoint(position, fixed ? 3 : 1); }

// Neither notifies nor repaints; OnMouse does both after calling it, and a new caller has to do
// the same or the parent will not learn of the change. The point stays when the curve is already
// down to minPoints (0 means no lower limit) or when the question is not answered with yes.
void SplineControl::RemoveSelectedPoint(bool ask, bool reselect) {
  SplineCurve* c = GetCurrentChannel();
  if (!c) return;
  if (minPoints != 0 && c->GetPointCount() <= minPoints) return;
  if (ask && c->GetPointCount() > 0 &&
      wxMessageBox("Soll der Kontrollpunkt wirklich entfernt werden?", "Kontrollpunkt entfernen?", wxYES_NO,
                   nullptr) != wxYES)
    return;
  c->DeleteSelectedPoint(reselect);
}

// With recompute the current channel's coefficients are refreshed, whatever channel is passed, so
// code that changes another channel must compute that one itself and pass false, as SetValue does.
// The event is queued rather than processed, so the parent's handler runs after the current edit
// has finished; wxWidgets keeps its own copy of the local event object. A negative channel reports
// the current one.
void SplineControl::NotifyChange(int channel, bool recompute) {
  if (recompute)
    if (SplineCurve* c = GetCurrentChannel()) c->ComputeCoefficients();
  wxWindow* parent = GetParent();
  if (!parent) return;
  wxCommandEvent event(wxEVT_COMMAND_ENTER, GetId());
  event.SetEventObject(this);
  event.SetString(typeName);
  event.SetInt(channel < 0 ? currentChannel : channel);
  parent->GetEventHandler()->AddPendingEvent(event);
}

// Mask bits are 1 for the half line, 2 for quarters, 4 for eighths and 8 for sixteenths, so 3
// shows the half and the quarters. Nothing is repainted here.
void SplineControl::SetGrid(int16_t verticalMask, int16_t horizontalMask, const wxColour& half,
                            const wxColour& quarter, const wxColour& eighth, const wxColour& sixteenth) {
  verticalGridMask = verticalMask;
  horizontalGridMask = horizontalMask;
  halfGridColour = half;
  quarterGridColour = quarter;
  eighthGridColour = eighth;
  sixteenthGridColour = sixteenth;
}

void SplineControl::SetColours(const wxColour& curve, const wxColour& background, const wxColour& frame) {
  curveColour = curve;
  backgroundColour = background;
  frameColour = frame;
}

void SplineControl::MoveSelectedPoint(wxPoint position) {
  SplineCurve* c = GetCurrentChannel();
  if (c && c->MoveSelectedPoint(position)) NotifyChange(-1, true);
}

size_t SplineControl::RemovePointsNear(double x, double tolerance) {
  SplineCurve* c = GetCurrentChannel();
  if (!c) return 0;
  const size_t before = c->GetPointCount();
  const int32_t removed = c->RemovePointsNear(x, tolerance);
  if (c->GetPointCount() != before) NotifyChange(-1, true);
  return size_t(std::max(removed, 0));
}

int SplineControl::FindPoint(wxPoint position, int radius, bool skipSelected) const {
  const SplineCurve* c = GetCurrentChannel();
  return c ? c->FindNearestPoint(position, radius, skipSelected) : -1;
}

void SplineControl::SelectPoint(size_t index) {
  if (SplineCurve* c = GetCurrentChannel()) c->SetSelected(int64_t(index));
}

long SplineControl::GetSelectedPoint() const {
  const SplineCurve* c = GetCurrentChannel();
  return c ? long(c->GetSelected()) : -1;
}

int SplineControl::GetSelectedPointKind() const {
  const SplineCurve* c = GetCurrentChannel();
  return c ? c->GetSelectedKind() : 0;
}

bool SplineControl::CanMoveSelectedTo(int x) const {
  const SplineCurve* c = GetCurrentChannel();
  return c && c->CanMoveSelectedTo(x);
}

bool SplineControl::IsPositionFree(int x) const {
  const SplineCurve* c = GetCurrentChannel();
  return !c || c->IsFreeX(x);
}

double SplineControl::Evaluate(double x) const {
  const SplineCurve* c = GetCurrentChannel();
  return c ? c->Evaluate(x) : 0.0;
}

void SplineControl::Recompute() {
  if (SplineCurve* c = GetCurrentChannel()) c->ComputeCoefficients();
}

double SplineControl::EvaluateChannel(int index, double x, double rangeLow, double rangeHigh, double valueLow,
                                      double valueHigh) const {
  const SplineCurve* c = GetChannel(index);
  if (!c || plotHeight == 0) return valueLow;
  // x runs over [rangeLow, rangeHigh], which spans the plot's width.
  const double span = rangeHigh - rangeLow;
  const double px = span != 0.0 ? (x - rangeLow) * plotWidth / span : 0.0;
  const double y = c->Evaluate(px);
  // Turns the curve the right way up, because y 0 is the top of the plot: with plotHeight 160 and
  // values 0..255, y 40 gives 120 * 255 / 160 = 191.25 and y 160 gives 0.
  return (plotHeight - y) * (valueHigh - valueLow) / plotHeight + valueLow;
}

wxString SplineControl::Describe(const wxString& prefix, int channel) const {
  wxString out = prefix;
  for (size_t i = 0; i < GetChannelCount(); ++i) {
    if (channel >= 0 && size_t(channel) != i) continue;
    const SplineCurve* c = GetChannel(int(i));
    out << c->GetName() << wxString::Format(" (%d/%d)", int(c->GetPointCount()), int(c->GetPointCount(true)));
    for (size_t k = 0; k < c->GetPointCount(); ++k) {
      const SplinePoint* p = c->GetPoint(k);
      if (p) out << wxString::Format(" (%d/%d)", Truncate(p->x), Truncate(p->y));
    }
    out << "\n";
  }
  return out;
}

// ---- parameter exchange ----

void SplineControl::SetValue(const wxString& name, int type, const void* value) {
  if (!value) return;
  const long limit = maxPoints != 0 ? long(std::min<size_t>(maxPoints, 1000000)) : kStoredPointLimit;
  if (type == 1) {
    const int32_t v = int32_t(*static_cast<const int64_t*>(value));
    const wxString last = LastComponent(name);
    if (last == "channel") {
      // Changing the channel or the point count repaints without sending an event; setting a point
      // further down does notify.
      if (v != currentChannel) {
        if (v < int(GetChannelCount())) currentChannel = v;
        Refresh(true, nullptr);
      }
    } else if (last == "curvePointCount") {
      SplineCurve* c = GetChannel(ChannelIndex(ChannelComponent(name)));
      if (!c) return;
      // A stored count comes from scripts and files: brought into 0..the point limit.
      c->SetPointCount(size_t(std::clamp<long>(v, 0, limit)));
      c->ComputeCoefficients();
      Refresh(true, nullptr);
    }
    return;
  }
  if (type == 4) {
    // Numbers in names start at 1. The bound here is the point limit, not the curve's present
    // count, which GetValue uses.
    const long i = PointNumber(name, limit);
    if (i == 0) return;
    const int channel = ChannelIndex(ChannelComponent(name));
    SplineCurve* c = GetChannel(channel);
    if (!c) return;
    const int32_t* xy = static_cast<const int32_t*>(value);
    c->SetPointAt(size_t(i - 1), double(xy[0]), double(xy[1]));
    c->ComputeCoefficients();
    // Passes false since this channel's coefficients were computed just above, and NotifyChange
    // would recompute the current channel, which can be another one.
    NotifyChange(channel, false);
    Refresh(true, nullptr);
  }
}

bool SplineControl::GetValue(const wxString& name, int type, void* out) {
  if (!out) return false;
  const wxString last = LastComponent(name);
  int channel = -1;
  const wxString component = ChannelComponent(name);
  // Case is ignored here and an unknown channel stays -1, so reading fails where SetValue would
  // fall back to channel 0.
  for (int i = 0; i < 4; ++i)
    if (component.IsSameAs(kChannelNames[i], false)) channel = i;
  if (type == 1) {
    // Bound names carry the parameter's prefix: matched by their last components.
    if (last.IsSameAs("channel", false)) {
      *static_cast<int64_t*>(out) = currentChannel;
      return true;
    }
    if (last.IsSameAs("curvePointCount", false) && channel >= 0) {
      const SplineCurve* c = GetChannel(channel);
      if (!c) return false;
      *static_cast<int64_t*>(out) = int64_t(c->GetPointCount());
      return true;
    }
    return false;
  }
  if (type == 4 && channel >= 0) {
    const SplineCurve* c = GetChannel(channel);
    const long i = PointNumber(name, 1000000);
    if (!c || i == 0 || size_t(i) > c->GetPointCount()) return false;
    const SplinePoint* p = c->GetPoint(size_t(i - 1));
    if (!p) return false;
    int32_t* xy = static_cast<int32_t*>(out);
    xy[0] = Truncate(p->x);
    xy[1] = Truncate(p->y);
    return true;
  }
  return false;
}

// ---- mouse ----

wxPoint SplineControl::PlotPosition(const wxPoint& p) const {
  // Both ends are included, so a drag beyond the plot sticks to its edge: with margin 10 and width
  // 160, mouse x 200 gives 160 and x 5 gives 0.
  return wxPoint(std::clamp(p.x - marginX, 0, plotWidth), std::clamp(p.y - marginY, 0, plotHeight));
}

void SplineControl::MoveAndNotify(const wxPoint& p) {
  // Needs a current channel; OnMouse has checked that before calling. The parent gets one event
  // when the move is refused and two when it succeeds.
  SplineCurve* c = GetCurrentChannel();
  if (c->MoveSelectedPoint(p)) NotifyChange(-1, true);
  Refresh(true, nullptr);
  NotifyChange(-1, true);
}

void SplineControl::UpdateCursor() {
  // The cursor follows the kind of the selected point: arrows in all directions for 1, up and down
  // for 2, no entry for 3. Without a channel the kind is 0, which gives the plain arrow.
  switch (GetSelectedPointKind()) {
    case 1: SetCursor(wxCursor(wxCURSOR_SIZING)); break;
    case 2: SetCursor(wxCursor(wxCURSOR_SIZENS)); break;
    case 3: SetCursor(wxCursor(wxCURSOR_NO_ENTRY)); break;
    default: SetCursor(wxCursor(wxCURSOR_ARROW)); break;
  }
}

void SplineControl::OnMouse(wxMouseEvent& event) {
  SplineCurve* c = GetCurrentChannel();
  if (!c) return;
  const wxPoint p = PlotPosition(event.GetPosition());
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN) {
    // A press within radius 10 of a point takes that point, and Alt asks for its removal;
    // elsewhere a press without Alt can add a point of kind 1, provided the curve reports x as
    // free.
    const int found = c->FindNearestPoint(p, 10, false);
    if (found >= 0) {
      c->SetSelected(found);
      if (event.AltDown()) {
        RemoveSelectedPoint(false, true);
        Refresh(true, nullptr);
        NotifyChange(-1, true);
      } else {
        MoveAndNotify(p);
      }
    } else if (!event.AltDown() && c->IsFreeX(p.x)) {
      long index = 0;
      if (maxPoints == 0 || c->GetPointCount() < maxPoints) index = long(c->AddPoint(p, 1, true, true));
      NotifyChange(-1, true);
      c->SetSelected(index);
      Refresh(true, nullptr);
      NotifyChange(-1, true);
    }
    UpdateCursor();
    return;
  }
  if (!event.LeftIsDown()) {
    SetCursor(wxCursor(wxCURSOR_ARROW));
    return;
  }
  if (type == wxEVT_MOTION && c->GetSelected() >= 0) {
    if (c->CanMoveSelectedTo(p.x)) {
      MoveAndNotify(p);
    } else {
      // Dragged to or past a neighbour: a free point goes, without asking.
      RemoveSelectedPoint(false, false);
      SetCursor(wxCursor(wxCURSOR_ARROW));
      Refresh(true, nullptr);
      NotifyChange(-1, true);
    }
  }
  UpdateCursor();
}

// ---- painting ----

void SplineControl::PaintTo(wxDC& dc) {
  UseCrispDrawing(dc);
  const int W = plotWidth + 2 * marginX, H = plotHeight + 2 * marginY;
  const int right = marginX + plotWidth, bottom = marginY + plotHeight;
  dc.SetPen(wxPen(backgroundColour));
  dc.SetBrush(wxBrush(backgroundColour));
  dc.DrawRectangle(0, 0, W, H);

  // Grid lines at the odd multiples of a step, finest first.
  auto oddLines = [&](int level, double divisions, const wxColour& colour) {
    // Even multiples belong to a coarser level: at width 160 the sixteenths lie at 10, 30, 50 and
    // so on, the eighths at 20, 60, 100 and 140, and the quarters at 40 and 120.
    if (verticalGridMask & level) {
      const double s = plotWidth / divisions;
      for (int k = 1;; k += 2) {
        const int x = int(marginX + k * s);
        if (x >= right || s <= 0) break;
        DrawSpan(dc, colour, x, marginY, x, bottom);
      }
    }
    if (horizontalGridMask & level) {
      const double t = plotHeight / divisions;
      for (int k = 1;; k += 2) {
        const int y = int(marginY + k * t);
        if (y >= bottom || t <= 0) break;
        DrawSpan(dc, colour, marginX, y, right, y);
      }
    }
  };
  oddLines(8, 16.0, sixteenthGridColour);
  oddLines(4, 8.0, eighthGridColour);
  if (verticalGridMask & 2)
    for (double f : {0.25, 0.75}) {
      const int x = int(marginX + plotWidth * f);
      DrawSpan(dc, quarterGridColour, x, marginY, x, bottom);
    }
  if (horizontalGridMask & 2)
    for (double f : {0.25, 0.75}) {
      const int y = int(marginY + plotHeight * f);
      DrawSpan(dc, quarterGridColour, marginX, y, right, y);
    }
  if (verticalGridMask & 1) DrawSpan(dc, halfGridColour, W / 2, marginY, W / 2, bottom);
  if (horizontalGridMask & 1) DrawSpan(dc, halfGridColour, marginX, H / 2, right, H / 2);

  DrawSpan(dc, frameColour, marginX, marginY, right + 1, marginY);
  DrawSpan(dc, frameColour, marginX, bottom, right + 1, bottom);
  DrawSpan(dc, frameColour, marginX, marginY, marginX, bottom + 1);
  DrawSpan(dc, frameColour, right, marginY, right, bottom + 1);

  const SplineCurve* c = GetCurrentChannel();
  if (!c) return;

  // The extra pixel keeps the column at plotWidth and the row at plotHeight visible; a curve that
  // overshoots between its points is cut off at the plot.
  dc.SetClippingRegion(marginX, marginY, plotWidth + 1, plotHeight + 1);
  if (c->IsValid() && c->GetPointCount() > 0) {
    dc.SetPen(wxPen(curveColour, 1, wxPENSTYLE_SOLID));
    int previous = Truncate(c->Evaluate(0));
    for (int i = 1; i <= plotWidth; ++i) {
      // One short line per pixel column, each starting where the last one ended; Truncate keeps
      // NaN or huge results drawable.
      const int y = Truncate(c->Evaluate(i));
      dc.DrawLine(marginX + i - 1, marginY + previous, marginX + i, marginY + y);
      previous = y;
    }
  } else {
    const wxString text = "Keine Ansicht verfuegbar";
    // The kit's small text size, so that the message fits the builder's 160-pixel plot.
    dc.SetFont(KitArialFont(GetFont(), 11, false));
    const wxSize extent = dc.GetTextExtent(text);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextBackground(backgroundColour);
    dc.SetTextForeground(frameColour);
    // Drawn first, one pixel lower and to the right, as a shadow behind the text in the curve
    // colour.
    dc.DrawText(text, (W - extent.x) / 2 + 1, (H - extent.y) / 2 + 1);
    dc.SetTextForeground(curveColour);
    dc.DrawText(text, (W - extent.x) / 2, (H - extent.y) / 2);
  }
  // The clip ends before the marks are drawn, so a mark on the plot's edge can reach into the
  // margin.
  dc.DestroyClippingRegion();
  dc.SetTextForeground(curveColour);
  dc.SetTextBackground(backgroundColour);

  const int64_t selected = c->GetSelected();
  for (size_t i = 0; i < c->GetPointCount(); ++i) {
    const SplinePoint* p = c->GetPoint(i);
    if (!p) continue;
    const bool isSelected = int64_t(i) == selected;
    const wxBitmap* mark = nullptr;
    // A point of kind 3 looks the same whether selected or not, and an unknown kind gets no mark.
    if (p->kind == 1) mark = isSelected ? &selectedMarkImage : &markImage;
    else if (p->kind == 2) mark = isSelected ? &selectedNarrowMarkImage : &narrowMarkImage;
    else if (p->kind == 3) mark = &markImage;
    if (!mark || !mark->IsOk()) continue;
    // Centres the mark on the point: a width of 9 shifts it left by 4.
    const int x = Truncate(marginX + p->x - mark->GetWidth() / 2);
    const int y = Truncate(marginY + p->y - mark->GetHeight() / 2);
    dc.DrawBitmap(*mark, x, y, true);
  }
}

void SplineControl::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  PaintTo(dc);
}
