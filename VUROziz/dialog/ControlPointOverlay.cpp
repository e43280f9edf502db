/*
 * Draws a control point on the preview and turns mouse events into changes of its position, size
 * and slider values. ComputeGeometry lays out the knob and slider panel from the metrics, the view
 * and the current values; both drawing and hit testing go through it, so what is seen and what can
 * be grabbed agree. Pointer events leave the part and row they hit in activePart and activeSlider.
 * A left press stores the drag's start, OnDrag derives the new value from that start, and Draw
 * reads the same state to choose highlights, full tracks and readouts. InitType must run before
 * any of this, because it sizes the value vector and builds the images and metrics.
 */
#include "ControlPointOverlay.h"

#include <algorithm>
#include <cmath>

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/window.h>

#include "BitmapUtils.h"
#include "ControlPointArt.h"
#include "KitPixels.h"

// Creation by class name goes through the default constructor, which leaves the point without type
// or images and in no list.
wxIMPLEMENT_DYNAMIC_CLASS(PreviewChildGenericControlPoint, PreviewChildObject);

namespace cpoverlay {

namespace {

// A zero in the scale counts as 1, so the integer divisions in PanelPlacement are always defined.
int32_t Denom(const PreviewViewInfo& v) { return v.scaleDenom != 0 ? v.scaleDenom : 1; }
int32_t Num(const PreviewViewInfo& v) { return v.scaleNum != 0 ? v.scaleNum : 1; }

// (int)(x + 0.5) with the saturation every float-to-int conversion of the project has.
int32_t RoundHalfUp(double x) { return tav_params::TruncToInt32(x + 0.5); }

// Half-open on the right and bottom: a rectangle of zero width, such as a track with no travel or
// a row without an image label, contains no point.
bool Inside(const wxRect& r, const wxPoint& p) {
  return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

}  // namespace

wxPoint ViewPosition(const wxPoint& image, const PreviewViewInfo& view) {
  return PreviewChildObject::ImageToView(image, view);
}

// Chooses the panel's side: bit 0 when it fits to the right of the knob, bit 1 when the rows fit
// below. If a side does not fit, the opposite one is taken without a test of its own. The sums are
// in view pixels and are scaled back by den / num to compare with the visible size in image
// pixels.
int32_t PanelPlacement(const Metrics& m, int32_t px, int32_t py, int32_t valueCount, const PreviewViewInfo& view) {
  const int64_t den = Denom(view), num = Num(view);
  // The wider of the size track and a value track with its readout decides. With the default
  // metrics that is max(110, 110 + 4 + 0) = 114, so at scale 1/1 and a visible width of 400 the
  // panel goes right while px + 5 + 11 + 1 + 114 < 400, that is up to px = 268.
  const int64_t reach = std::max<int64_t>(m.sizeTrackLength, int64_t(m.valueTrackLength) + m.labelGap + m.readoutWidth);
  int32_t bits = 0;
  if ((int64_t(px) + m.knobRadius + m.panelGap + 1 + reach) * den / num < view.visibleWidth) bits |= 1;
  if ((int64_t(py) + m.valueThumbHeight / 2 + int64_t(m.rowSpacing) * valueCount + 1) * den / num <
      view.visibleHeight)
    bits |= 2;
  return bits;
}

// Everything horizontal is measured outwards from the knob and multiplied by hx, so the left panel
// mirrors the right one. maxSize and each slider's range must not be zero, as both are divisors.
Geometry ComputeGeometry(const Metrics& m, const PreviewViewInfo& view, const wxPoint& image, double size,
                         double maxSize, const std::vector<SliderInput>& sliders) {
  Geometry g;
  const wxPoint p = ViewPosition(image, view);
  g.px = p.x;
  g.py = p.y;
  const int32_t n = int32_t(sliders.size());
  g.placement = PanelPlacement(m, g.px, g.py, n, view);
  g.hx = (g.placement & 1) ? 1 : -1;
  g.vy = (g.placement & 2) ? 1 : -1;
  const int32_t K = m.knobRadius, T = m.sizeThumbRadius, W = m.valueThumbWidth, H = m.valueThumbHeight;
  g.spineX = g.px + g.hx * (K + m.panelGap);
  g.trackStart = g.spineX + g.hx * m.trackInset;
  const int32_t S1 = g.trackStart;
  // The thumb's travel is the track less its inset and the thumb itself: 110 - 1 - 8 - 10 = 91
  // pixels with the default metrics. Half the maximum size gives 45.5, rounded to 46. OnDrag
  // divides by the same length, so change the two together.
  g.s = RoundHalfUp(size / maxSize * double(m.sizeTrackLength - 1 - 2 * T - m.trackInset));
  // A rectangle's left edge is needed on both sides, so the left panel also subtracts the thumb's
  // width. For px = 100 and s = 46 the right panel has S1 = 126, left edge 172 and centre 176; the
  // left one has S1 = 74, left edge 20 and centre 24.
  g.sizeThumbLeft = g.hx > 0 ? S1 + g.s : S1 - g.s - 2 * T;
  g.sizeThumbCentre = S1 + g.hx * (g.s + T);
  g.sizeThumbHit = wxRect(g.sizeThumbLeft - 1, g.py - T - 1, 2 * T + 3, 2 * T + 3);
  g.sizeTrack = g.hx > 0 ? wxRect(S1, g.py - 1, g.s, 3) : wxRect(S1 - g.s, g.py - 1, g.s, 3);
  g.labelX = g.spineX - g.hx * m.labelGap;
  g.readoutX = g.spineX + g.hx * (m.valueTrackLength + m.labelGap);
  for (int32_t i = 0; i < n; ++i) {
    const SliderInput& in = sliders[size_t(i)];
    ValueRow row;
    // Rows keep their top-to-bottom order on either side of the knob. With three rows 15 apart,
    // row 0 lies at py + 15 when they are below and at py - 45 when they are above.
    row.y = g.vy > 0 ? g.py + (i + 1) * m.rowSpacing : g.py - (n - i) * m.rowSpacing;
    // Travel here is 110 - 10 - 5 = 95 pixels by default, so a value in the middle of its range
    // gives 47.5, rounded to 48. OnDrag uses this length as well.
    row.t = RoundHalfUp((in.value - in.minimum) / (in.maximum - in.minimum) *
                        double(m.valueTrackLength - m.trackInset - W));
    row.thumbLeft = g.hx > 0 ? S1 + row.t : S1 - row.t - (W - 1);
    row.thumbCentre = S1 + g.hx * (row.t + W / 2);
    // One pixel more on each side than a 5 by 5 thumb, which makes it easier to grab.
    row.thumbHit = wxRect(row.thumbLeft - 1, row.y - H / 2 - 1, 7, 7);
    row.track = g.hx > 0 ? wxRect(S1, row.y - 1, row.t, 3) : wxRect(S1 - row.t, row.y - 1, row.t, 3);
    // Without an image label labelHit stays empty and the row's label can never be hit.
    if (in.labelImage.x > 0 && in.labelImage.y > 0) {
      const int32_t w = in.labelImage.x, h = in.labelImage.y;
      row.labelHit = g.hx > 0 ? wxRect(g.labelX - w + 1, row.y - h / 2, w, h) : wxRect(g.labelX, row.y - h / 2, w, h);
    }
    g.rows.push_back(row);
  }
  return g;
}

// The order of the tests settles overlaps: the knob wins over the panel, and a thumb over its
// track, whose last pixel lies under the thumb's hit border. slider may be null and is written
// only when a value row is hit, so the caller's old index otherwise survives.
int32_t HitPart(const Geometry& g, const Metrics& m, const wxPoint& pointer, bool selected, int32_t* slider) {
  const int64_t dx = g.px - pointer.x, dy = g.py - pointer.y;
  // Squared distances avoid a root, and the rim itself is outside: for radius 5 an offset of (4,
  // 2) gives 20 and hits, while (3, 4) gives 25 and misses.
  if (dx * dx + dy * dy < int64_t(m.knobRadius) * m.knobRadius) return kPartKnob;
  // The panel is drawn only for a selected point, so only then can its parts be hit.
  if (!selected) return kPartNone;
  if (Inside(g.sizeThumbHit, pointer)) return kPartSizeThumb;
  if (Inside(g.sizeTrack, pointer)) return kPartSizeTrack;
  for (size_t i = 0; i < g.rows.size(); ++i) {
    const ValueRow& row = g.rows[i];
    int32_t part = kPartNone;
    if (Inside(row.thumbHit, pointer)) {
      part = kPartValueThumb;
    } else if (Inside(row.track, pointer)) {
      part = kPartValueTrack;
    } else if (Inside(row.labelHit, pointer)) {
      part = kPartValueLabel;
    }
    if (part != kPartNone) {
      if (slider) *slider = int32_t(i);
      return part;
    }
  }
  return kPartNone;
}

// The grid is the multiples of the step counted from zero, not from the slider's minimum. With
// step 5, 7.4 leaves 2.4 and goes down to 5, while 7.5 leaves 2.5 and goes up to 10.
double SnapValue(double value, double increment, bool integerValues) {
  double step = increment;
  if (integerValues) {
    // An increment of 2.7 becomes 2; one of 0.5 would become 0 and is raised to 1, so an integer
    // slider always has a grid.
    step = std::floor(increment);
    if (step == 0.0) step = 1.0;
  }
  // A zero increment means no grid, and fmod by zero would give NaN.
  if (step == 0.0) return value;
  const double r = std::fmod(value, step);
  return r < step / 2 ? value - r : value + (step - r);
}

}  // namespace cpoverlay

using namespace cpoverlay;

namespace {

// A plain picture: every pixel white at half opacity (premultiplied 127 under alpha 127).
wxBitmap PlainImage(int w, int h) {
  // At least 1 by 1, since a wxImage without area is not valid.
  wxImage img(std::max(w, 1), std::max(h, 1));
  img.InitAlpha();
  // wxImage keeps colour and alpha apart, so the premultiplied values must be converted before
  // they are stored.
  const kitpx::Pixel s = kitpx::ToStraight({127, 127, 127, 127});
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) {
      img.SetRGB(x, y, static_cast<unsigned char>(s.r), static_cast<unsigned char>(s.g),
                 static_cast<unsigned char>(s.b));
      img.SetAlpha(x, y, static_cast<unsigned char>(s.a));
    }
  return wxBitmap(img, 32);
}

// A 3 x 1 spine cap whose pixel at column faint is at a quarter opacity.
wxBitmap SpineCap(int faint) {
  wxImage img(3, 1);
  img.InitAlpha();
  const kitpx::Pixel half = kitpx::ToStraight({127, 127, 127, 127});
  const kitpx::Pixel quarter = kitpx::ToStraight({63, 63, 63, 63});
  for (int x = 0; x < 3; ++x) {
    const kitpx::Pixel& p = x == faint ? quarter : half;
    img.SetRGB(x, 0, static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
               static_cast<unsigned char>(p.b));
    img.SetAlpha(x, 0, static_cast<unsigned char>(p.a));
  }
  return wxBitmap(img, 32);
}

wxBitmap TwoTone(const char* const* xpm) {
  wxBitmap b;
  CreateTwoToneAlphaBitmap(b, xpm, 1.0);
  return b;
}

// Integer values are cut, not rounded: 2.9 shows as 2. The unit is left to the callers.
wxString FormatValue(const ControlPointSlider& s, double value) {
  if (s.integerValues) return wxString::Format("%d", tav_params::TruncToInt32(value));
  return wxString::Format("%.2f", value);
}

}  // namespace

PreviewChildGenericControlPoint::PreviewChildGenericControlPoint() { SetDrawOnlyWhenSelected(true); }

// The name is kept even when the table does not know it, so that Clone can pass it on.
PreviewChildGenericControlPoint::PreviewChildGenericControlPoint(PreviewChildObjectList* ownerList,
                                                                 const wxRect& r, const wxFont& f,
                                                                 const wxPoint& position,
                                                                 ControlPointTypeMap* table, const wxString& name)
    : PreviewChildObject(ownerList, r, f), typeName(name), typeTable(table) {
  // The qualified call bypasses this class's SetPosition, so the given position is not clamped to
  // the rectangle. It must come before InitType, which carries the position over into the fresh
  // base.
  ControlPoint::SetPosition(position);
  SetDrawOnlyWhenSelected(true);
  ControlPointType* found = nullptr;
  if (!name.empty() && table) {
    const auto it = table->find(name);
    if (it != table->end()) found = it->second;
  }
  InitType(found);
}

PreviewChildGenericControlPoint::~PreviewChildGenericControlPoint() = default;

// The steps depend on each other: the images and the font must exist before ComputeLayout measures
// them, and the metrics before BuildImages sizes pictures from them. Joining the list comes last,
// when the point is complete.
void PreviewChildGenericControlPoint::InitType(ControlPointType* pointType) {
  // Stays in force when the type has no size slider, and keeps the divisor in ComputeGeometry from
  // being zero.
  SetMaxSize(1.0);
  type = pointType;
  uint64_t count = 0;
  if (type) {
    // Index -1 is the size slider; the value sliders count from 0.
    const ControlPointSlider* sizeSlider = type->GetSlider(-1);
    if (sizeSlider) SetMaxSize(sizeSlider->maxValue);
    count = type->GetSliderCount();
  }
  // The base keeps its values in a vector; a fresh copy sized for this type, all zero.
  ControlPoint fresh(count, ControlPoint::GetPosition(), 0, 0, nullptr);
  fresh.SetMaxSize(GetMaxSizeValue());
  // Assigns only the ControlPoint part, so the preview side of the object, with its list,
  // rectangle and font, is untouched.
  static_cast<ControlPoint&>(*this) = fresh;
  activePart = kPartNew;
  dragging = false;
  cursorKind = 0;
  highlight = 0;
  knobImage = TwoTone(cpart::knob);
  sizeThumbImage = TwoTone(cpart::sizeThumb);
  valueThumbImage = TwoTone(cpart::valueThumb);
  labelFrameImage = TwoTone(cpart::labelFrame);
  labelFont = font.IsOk() ? font : *wxNORMAL_FONT;
  labelFont.SetFaceName("Arial");
  labelFont.SetWeight(wxFONTWEIGHT_NORMAL);
  // A width of 0 lets the platform choose the one that suits a height of 13 pixels.
  labelFont.SetPixelSize(wxSize(0, 13));
  ComputeLayout();
  BuildImages();
  ForgetColour();
  AddToList();
}

// Starts from the default metrics and replaces those that follow from the bitmaps, so new artwork
// moves the layout with it. The fallbacks apply when a bitmap could not be made.
void PreviewChildGenericControlPoint::ComputeLayout() {
  metrics = Metrics();
  metrics.knobRadius = knobImage.IsOk() ? knobImage.GetWidth() / 2 : 5;
  metrics.sizeThumbRadius = sizeThumbImage.IsOk() ? sizeThumbImage.GetWidth() / 2 : 4;
  // The bitmap has a border of one pixel round the thumb, which is why DrawSliders places it one
  // pixel further left and up.
  metrics.valueThumbWidth = valueThumbImage.IsOk() ? valueThumbImage.GetWidth() - 2 : 5;
  metrics.valueThumbHeight = valueThumbImage.IsOk() ? valueThumbImage.GetHeight() - 2 : 5;
  metrics.readoutWidth = 0;
  if (!type) return;
  // A memory DC needs a bitmap selected before it can measure text; one pixel is enough.
  wxBitmap canvas(1, 1, 24);
  wxMemoryDC dc(canvas);
  dc.SetFont(labelFont);
  for (uint64_t i = 0; i < type->GetSliderCount(); ++i) {
    const ControlPointSlider* s = type->GetSlider(int32_t(i));
    if (!s) continue;
    wxString lo = FormatValue(*s, s->minValue) + s->unit;
    if (!s->minDescription.empty()) lo += " (" + s->minDescription + ")";
    wxString hi = FormatValue(*s, s->maxValue) + s->unit;
    if (!s->maxDescription.empty()) hi += " (" + s->maxDescription + ")";
    metrics.readoutWidth = std::max(metrics.readoutWidth, int32_t(dc.GetTextExtent(lo).x));
    metrics.readoutWidth = std::max(metrics.readoutWidth, int32_t(dc.GetTextExtent(hi).x));
  }
}

// The pictures are half transparent and are sized to meet without overlapping, as an overlap would
// show as a brighter patch. With a gap of 11 the connector is 10 wide and ends where the 3-pixel
// spine begins.
void PreviewChildGenericControlPoint::BuildImages() {
  const int n = int(GetValueCount());
  connectorImage = PlainImage(metrics.panelGap - 1, 3);
  // For three rows this is 47 pixels, from one pixel before the knob's centre line to the last
  // row; the cap follows on the next pixel.
  spineImage = PlainImage(3, metrics.rowSpacing * n + 2);
  // The faint pixel lies on the side away from the tracks: column 2 for a panel on the left,
  // column 0 for one on the right.
  spineCapLeft = SpineCap(2);
  spineCapRight = SpineCap(0);
  trackImage = PlainImage(1, 3);
  barLeftImage = TwoTone(cpart::barLeft);
  barMiddleImage = TwoTone(cpart::barMiddle);
  barRightImage = TwoTone(cpart::barRight);
}

// Gives one entry per stored value, even where the type has no slider for it, so that row, slider
// and value share one index. Such an entry keeps the default range of 0 to 1.
std::vector<SliderInput> PreviewChildGenericControlPoint::SliderInputs() const {
  std::vector<SliderInput> out;
  for (uint64_t i = 0; i < GetValueCount(); ++i) {
    SliderInput in;
    const ControlPointSlider* s = type ? type->GetSlider(int32_t(i)) : nullptr;
    if (s) {
      in.minimum = s->minValue;
      in.maximum = s->maxValue;
      if (s->labelImage.IsOk()) in.labelImage = s->labelImage.GetSize();
    }
    in.value = SliderValue(int32_t(i));
    out.push_back(in);
  }
  return out;
}

// Computed anew on each call and never stored, so a change of view, position or value needs no
// invalidation.
Geometry PreviewChildGenericControlPoint::ComputeGeometry(const PreviewViewInfo& view) const {
  return cpoverlay::ComputeGeometry(metrics, view, ControlPoint::GetPosition(), GetSizeValue(), GetMaxSizeValue(),
                                    SliderInputs());
}

int32_t PreviewChildGenericControlPoint::HitPart(const wxPoint& pointer, const PreviewViewInfo& view,
                                                 int32_t* slider) const {
  return cpoverlay::HitPart(ComputeGeometry(view), metrics, pointer, IsSelected(), slider);
}

// ---- pointer ----

void PreviewChildGenericControlPoint::UpdateCursor(wxWindow* preview, int32_t part, bool highlightOn,
                                                   int64_t modifiers) {
  // Both start at zero, so a part without a case drops the highlight and selects no new cursor.
  // The highlight numbers are those Draw compares with: 3 for the knob's tooltip, 2 for a value
  // row's.
  int32_t kind = 0, light = 0;
  switch (part) {
    case kPartKnob: kind = (modifiers & 1) ? 4 : 3; light = 3; break;
    case kPartSizeThumb: case kPartSizeTrack: kind = 1; light = 1; break;
    case kPartValueThumb: case kPartValueTrack: kind = 2; light = 2; break;
    case kPartSizeLabel: light = 1; break;
    case kPartValueLabel: light = 2; break;
    default: break;
  }
  if (!highlightOn) light = 0;
  // The cursor is set only when its kind changes, not on each mouse move.
  if (kind != cursorKind) {
    cursorKind = kind;
    if (preview) {
      if (kind == 1 || kind == 2) preview->SetCursor(wxCursor(wxCURSOR_HAND));
      if (kind == 3) preview->SetCursor(LoadCursor(cpart::moveCursor, 1, 2));
      if (kind == 4) preview->SetCursor(LoadCursor(cpart::duplicateCursor, 1, 2));
    }
  }
  if (light != highlight) {
    highlight = light;
    NotifyUpdate(GetRect(), false, false, 0);
  }
}

void PreviewChildGenericControlPoint::OnMouseMove(const wxPoint& point, const PreviewViewInfo& view,
                                                  wxWindow* preview, bool) {
  // What is stored here is also what Draw uses to find the hovered row. It replaces kPartNew too,
  // so that state lasts only until the first pointer event that runs the hit test.
  activePart = HitPart(point, view, &activeSlider);
  UpdateCursor(preview, activePart, true, view.flags);
}

void PreviewChildGenericControlPoint::OnRightDown(const wxPoint& point, const PreviewViewInfo& view,
                                                  wxWindow* preview, bool isCurrent) {
  OnMouseMove(point, view, preview, isCurrent);
}

void PreviewChildGenericControlPoint::OnMouseEnter(const wxPoint& point, const PreviewViewInfo& view,
                                                   wxWindow* preview, bool isCurrent) {
  OnMouseMove(point, view, preview, isCurrent);
}

void PreviewChildGenericControlPoint::OnMouseLeave(const wxPoint&, const PreviewViewInfo&, wxWindow*) {
  activePart = kPartNone;
  // Clearing the kind makes the next entry set the cursor again even if the pointer returns to the
  // same part.
  cursorKind = 0;  // the preview sets its own cursor
  if (highlight != 0) {
    highlight = 0;
    NotifyUpdate(GetRect(), false, false, 0);
  }
}

// Records where the drag starts: the pointer, and the position or value belonging to the part hit.
// OnDrag works from these alone, so each case must set the one its branch reads.
void PreviewChildGenericControlPoint::OnLeftDown(const wxPoint& point, const PreviewViewInfo& view,
                                                 wxWindow* preview, bool) {
  dragging = true;
  dragStartPointer = point;
  // The press that placed a new point goes on to drag it, wherever the pointer is.
  activePart = activePart == kPartNew ? int32_t(kPartKnob) : HitPart(point, view, &activeSlider);
  UpdateCursor(preview, activePart, true, view.flags);
  switch (activePart) {
    case kPartKnob:
      SetSelectedInRect(GetRect(), true);
      dragStartPosition = ControlPoint::GetPosition();
      break;
    case kPartSizeThumb:
      dragStartValue = GetSizeValue();
      break;
    case kPartValueThumb:
      dragStartValue = SliderValue(activeSlider);
      break;
    // A press on the filled track becomes a drag of the thumb that started at the thumb's centre,
    // so the thumb jumps to the pointer. With the centre at 176 and a press at 150, OnDrag sees a
    // move of -26 pixels.
    case kPartSizeTrack:
    case kPartValueTrack: {
      const Geometry g = ComputeGeometry(view);
      if (activePart == kPartSizeTrack) {
        activePart = kPartSizeThumb;
        dragStartValue = GetSizeValue();
        // Only x is replaced, as the slider branches of OnDrag do not look at y.
        dragStartPointer.x = g.sizeThumbCentre;
      } else {
        activePart = kPartValueThumb;
        dragStartValue = SliderValue(activeSlider);
        dragStartPointer.x = g.rows[size_t(activeSlider)].thumbCentre;
      }
      // OnDrag sends the update itself, so the one at the end is skipped.
      OnDrag(point, view, preview);
      return;
    }
    default:
      break;
  }
  NotifyUpdate(GetRect(), false, false, 0);
}

// Each call works from the start of the drag rather than from the previous call, so truncation and
// clamping do not add up, and a pointer that ran past the end of a track picks the thumb up again
// where it left it.
void PreviewChildGenericControlPoint::OnDrag(const wxPoint& point, const PreviewViewInfo& view, wxWindow*) {
  const double d = double(point.x) - double(dragStartPointer.x);
  const Metrics& m = metrics;
  // On a left panel values grow towards the left, so the pointer's movement counts with the
  // opposite sign.
  const bool right = (ComputeGeometry(view).placement & 1) != 0;
  if (activePart == kPartKnob) {
    const int64_t den = view.scaleDenom, num = view.scaleNum != 0 ? view.scaleNum : 1;
    // Pointer movement is in view pixels: at scale 2/1, 10 pixels move the point by 5 image
    // pixels. The 64-bit product cannot overflow.
    int64_t x = dragStartPosition.x + (int64_t(point.x) - dragStartPointer.x) * den / num;
    int64_t y = dragStartPosition.y + (int64_t(point.y) - dragStartPointer.y) * den / num;
    // A dragged point stays within the visible part of the image, a tighter limit than the
    // rectangle SetPosition uses. With visibleX 100 and width 400, x runs from 100 to 499.
    x = std::min<int64_t>(std::max<int64_t>(x, view.visibleX), int64_t(view.visibleX) + view.visibleWidth - 1);
    y = std::min<int64_t>(std::max<int64_t>(y, view.visibleY), int64_t(view.visibleY) + view.visibleHeight - 1);
    ControlPoint::SetPosition(wxPoint(int(x), int(y)));
    ForgetColour();
  } else if (activePart == kPartSizeThumb) {
    const double maxSize = GetMaxSizeValue();
    // The length matches the travel in ComputeGeometry, so the thumb stays under the pointer: 91
    // pixels stand for the whole size range by default.
    const double v = d / double(m.sizeTrackLength - 1 - m.trackInset - 2 * m.sizeThumbRadius) * maxSize;
    double size = right ? dragStartValue + v : dragStartValue - v;
    size = std::max(std::min(size, maxSize), 0.0);
    const double old = GetSizeValue();
    SetSizeValue(size);
    if (size != std::trunc(old)) NotifyValueChanged("size", 0, size);
  } else if (activePart == kPartValueThumb && type) {
    const ControlPointSlider* s = type->GetSlider(activeSlider);
    if (s) {
      const double v = d / double(m.valueTrackLength - m.trackInset - m.valueThumbWidth) * (s->maxValue - s->minValue);
      double value = right ? dragStartValue + v : dragStartValue - v;
      value = std::min(std::max(value, s->minValue), s->maxValue);
      value = SnapValue(value, s->increment, s->integerValues);
      // Compared after snapping, so movement within one step reports no value change. With range 0
      // to 100 and step 5, a step takes about 4.75 pixels.
      if (value != SliderValue(activeSlider)) {
        ControlPoint::SetValue(uint64_t(activeSlider), value);
        NotifyValueChanged(s->name, 0, value);
      }
    }
  }
  NotifyUpdate(GetRect(), true, false, 0);
}

void PreviewChildGenericControlPoint::OnLeftUp(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview,
                                               bool) {
  // Cleared before the update goes out, so the redraw no longer shows the radius, the full track
  // or the readout.
  dragging = false;
  activePart = HitPart(point, view, &activeSlider);
  UpdateCursor(preview, activePart, false, view.flags);
  NotifyUpdate(GetRect(), true, true, 0);
}

bool PreviewChildGenericControlPoint::HitTest(const wxPoint& point, const PreviewViewInfo& view, bool) {
  // A local index, so that a mere test does not disturb activeSlider, which a running drag and the
  // drawing rely on.
  int32_t slider = 0;
  return HitPart(point, view, &slider) != kPartNone;
}

// ---- position and values ----

bool PreviewChildGenericControlPoint::IsInView(const PreviewViewInfo& view) {
  const wxPoint p = ControlPoint::GetPosition();
  return wxRect(view.visibleX, view.visibleY, view.visibleWidth, view.visibleHeight).Contains(p);
}

// Covers only the 3 by 3 image pixels round the position, not the knob or the panel.
wxRect PreviewChildGenericControlPoint::GetRect() {
  const wxPoint p = ControlPoint::GetPosition();
  return wxRect(p.x - 1, p.y - 1, 3, 3);
}

wxPoint PreviewChildGenericControlPoint::GetPosition() { return ControlPoint::GetPosition(); }

// Clamps to the last pixel inside the rectangle: from x = 0 with width 640 the largest is 639.
// 64-bit sums keep extreme positions from overflowing.
void PreviewChildGenericControlPoint::SetPosition(const wxPoint& position) {
  const int64_t x = std::min<int64_t>(std::max<int64_t>(position.x, rect.x), int64_t(rect.x) + rect.width - 1);
  const int64_t y = std::min<int64_t>(std::max<int64_t>(position.y, rect.y), int64_t(rect.y) + rect.height - 1);
  ControlPoint::SetPosition(wxPoint(int(x), int(y)));
}

// The constructor already adds the copy to the same list, and it zeroes the values, so size and
// values can be copied only afterwards. Selection and drag state are not taken over.
PreviewChildObject* PreviewChildGenericControlPoint::Clone() {
  auto* copy = new PreviewChildGenericControlPoint(owner, rect, font, ControlPoint::GetPosition(), typeTable, typeName);
  copy->SetSize(GetSize());
  for (uint64_t i = 0; i < GetValueCount(); ++i) copy->ControlPoint::SetValue(i, ControlPoint::GetValue(i));
  return copy;
}

// The name "size" is tested first and works for a point without type as well. A name that matches
// no slider is ignored.
void PreviewChildGenericControlPoint::SetValue(const wxString& name, double value) {
  if (name == "size") {
    SetSizeValue(std::min(std::max(value, 0.0), GetMaxSizeValue()));
    return;
  }
  if (!type) return;
  for (uint64_t i = 0; i < GetValueCount(); ++i) {
    const ControlPointSlider* s = type->GetSlider(int32_t(i));
    if (s && s->name == name) {
      ControlPoint::SetValue(i, std::min(std::max(value, s->minValue), s->maxValue));
      return;
    }
  }
}

double PreviewChildGenericControlPoint::GetValue(const wxString& name) const {
  if (name == "size") return GetSizeValue();
  if (!type) return -1.0;
  for (uint64_t i = 0; i < GetValueCount(); ++i) {
    const ControlPointSlider* s = type->GetSlider(int32_t(i));
    if (s && s->name == name) return ControlPoint::GetValue(i);
  }
  return -1.0;
}

// ---- drawing ----

void PreviewChildGenericControlPoint::Draw(wxDC& dc, const wxRect&, const PreviewViewInfo& view, bool, bool,
                                           bool pointerInside) {
  dc.SetFont(labelFont);
  dc.SetTextForeground(*wxBLACK);
  // A hovered or dragged point is drawn even when unselected, otherwise it could not be found with
  // the pointer.
  if (drawOnlyWhenSelected && !IsSelected() && !pointerInside && !dragging) return;
  const Geometry g = ComputeGeometry(view);
  // The visible area in view pixels, 800 wide for 400 image pixels at scale 2/1; DrawLabel uses it
  // to refuse text that would be cut off.
  const int32_t den = view.scaleDenom != 0 ? view.scaleDenom : 1;
  const wxSize bounds(int(int64_t(view.scaleNum) * view.visibleWidth / den),
                      int(int64_t(view.scaleNum) * view.visibleHeight / den));
  DrawKnob(dc, g, bounds);
  if (!IsSelected()) return;
  DrawConnector(dc, g);
  if (dragging && (activePart == kPartKnob || activePart == kPartSizeThumb || activePart == kPartValueThumb))
    DrawRadius(dc, g, view);
  // Value rows count from 0 and the size row is -1, so "none" needs a number of its own.
  int32_t row = -2;  // none
  if (dragging && activePart == kPartSizeThumb) row = -1;
  if (dragging && activePart == kPartValueThumb) row = activeSlider;
  DrawSliders(dc, g, row, bounds);
}

void PreviewChildGenericControlPoint::DrawKnob(wxDC& dc, const Geometry& g, const wxSize& bounds) {
  const int32_t K = metrics.knobRadius;
  dc.DrawBitmap(knobImage, g.px - K, g.py - K, true);
  if (highlight != 3 || !type) return;
  const wxString tip = type->GetTooltip();
  // An unselected point shows its tooltip on the side where its panel would open. Once selected,
  // the panel takes that side, so the tooltip moves above or below the knob, away from the rows.
  if (!IsSelected()) {
    if (g.hx < 0)
      DrawLabel(dc, tip, wxPoint(g.px - (K + 3), g.py), 0, 1, bounds);
    else
      DrawLabel(dc, tip, wxPoint(g.px + K + 3, g.py), 2, 1, bounds);
  } else if (g.vy > 0) {
    DrawLabel(dc, tip, wxPoint(g.px, g.py - (K + 3)), 1, 0, bounds);
  } else {
    DrawLabel(dc, tip, wxPoint(g.px, g.py + K + 3), 1, 2, bounds);
  }
}

// Lays the pale pictures first and the dark lines over them, which gives each line a light border.
void PreviewChildGenericControlPoint::DrawConnector(wxDC& dc, const Geometry& g) {
  const int32_t K = metrics.knobRadius, R = metrics.rowSpacing, n = int32_t(GetValueCount());
  const int32_t S0 = g.spineX, Y1 = g.py + g.vy * (R * n + 1);
  dc.SetPen(wxPen(wxColour(41, 41, 41), 1, wxPENSTYLE_SOLID));
  if (g.hx > 0) {
    dc.DrawBitmap(connectorImage, g.px + K, g.py - 1, true);
    dc.DrawLine(g.px + K, g.py, S0, g.py);
  } else {
    dc.DrawBitmap(connectorImage, S0 + 2, g.py - 1, true);
    dc.DrawLine(g.px - K, g.py, S0, g.py);
  }
  dc.DrawBitmap(spineImage, S0 - 1, g.vy > 0 ? g.py - 1 : g.py - R * n, true);
  dc.DrawBitmap(g.hx > 0 ? spineCapRight : spineCapLeft, S0 - 1, Y1, true);
  dc.DrawLine(S0, g.py, S0, Y1);
}

void PreviewChildGenericControlPoint::DrawRadius(wxDC& dc, const Geometry& g, const PreviewViewInfo& view) {
  const double den = view.scaleDenom != 0 ? view.scaleDenom : 1;
  // The size is in image pixels and is scaled to the view: 50 at scale 2/1 gives a radius of 100.
  // The radius is at least 1, so a size of zero still draws an ellipse.
  const double real = GetSizeValue() / den * view.scaleNum;
  const int32_t r = real > 1.0 ? tav_params::TruncToInt32(real) : 1;
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(wxColour(40, 40, 40), 1, wxPENSTYLE_SOLID));
  dc.DrawEllipse(g.px - r, g.py - r, 2 * r, 2 * r);
  // Light dots over the dark circle keep the outline visible on both dark and light images.
  dc.SetPen(wxPen(wxColour(204, 204, 204), 1, wxPENSTYLE_DOT));
  dc.DrawEllipse(g.px - r, g.py - r, 2 * r, 2 * r);
}

void PreviewChildGenericControlPoint::DrawSliders(wxDC& dc, const Geometry& g, int32_t activeRow,
                                                  const wxSize& bounds) {
  const Metrics& m = metrics;
  const int32_t hx = g.hx, S0 = g.spineX, T = m.sizeThumbRadius, W = m.valueThumbWidth, H = m.valueThumbHeight;
  const wxPen dark(wxColour(41, 41, 41), 1, wxPENSTYLE_SOLID);
  const wxPen grey(wxColour(130, 130, 130), 1, wxPENSTYLE_SOLID);
  const wxPen red(wxColour(170, 40, 60), 1, wxPENSTYLE_SOLID);
  dc.SetBrush(wxBrush(wxColour(170, 170, 170)));
  // Lays the pale backing of a track column by column outwards from the spine. It starts at offset
  // 2 because the spine's picture already covers offset 1.
  auto columns = [&](int32_t count, int32_t y) {
    for (int32_t k = 0; k < count; ++k) dc.DrawBitmap(trackImage, S0 + (2 + k) * hx, y - 1, true);
  };
  // The size row.
  const int32_t sizeEnd = S0 + m.sizeTrackLength * hx;
  // The row being dragged shows its track to the end with a tick there; the others show it only up
  // to the thumb.
  if (activeRow == -1) {
    columns(m.sizeTrackLength, g.py);
    dc.DrawBitmap(trackImage, sizeEnd, g.py - 2, true);
    dc.SetPen(dark);
    dc.DrawLine(S0 + hx, g.py, g.sizeThumbLeft, g.py);
    dc.SetPen(grey);
    dc.DrawLine(g.sizeThumbLeft + 2 * T + 1, g.py, sizeEnd, g.py);
    dc.DrawLine(sizeEnd, g.py, sizeEnd, g.py - 2);
  } else {
    columns(g.s + m.trackInset - 1, g.py);
    dc.SetPen(dark);
    dc.DrawLine(S0 + hx, g.py, g.sizeThumbLeft, g.py);
  }
  // Drawn after the lines so that it covers those running beneath it.
  dc.DrawBitmap(sizeThumbImage, g.sizeThumbLeft, g.py - T, true);
  if (!type) return;
  // The value rows.
  for (size_t i = 0; i < g.rows.size(); ++i) {
    const ControlPointSlider* s = type->GetSlider(int32_t(i));
    if (!s) continue;
    const ValueRow& row = g.rows[i];
    const int32_t y = row.y, end = S0 + m.valueTrackLength * hx;
    if (activeRow == int32_t(i)) {
      columns(m.valueTrackLength, y);
      dc.DrawBitmap(trackImage, end, y - 2, true);
      int32_t a = S0 + hx, b = end;
      // Pixels per unit of value, over the same travel as the thumb. For range 0 to 100 and a
      // proposed minimum of 20, the mark on a right panel lies at 19 + 10 + 2 = 31 pixels from the
      // spine, just where the thumb's centre is for 20.
      const double k = double(m.valueTrackLength - m.trackInset - W) / (s->maxValue - s->minValue);
      const bool lowCut = s->hasProposedRange && s->minProposed > s->minValue;
      const bool highCut = s->hasProposedRange && s->maxProposed < s->maxValue;
      if (lowCut)
        a = tav_params::TruncToInt32(((s->minProposed - s->minValue) * k + m.trackInset + W / 2 + 0.5) * hx + S0);
      if (highCut)
        b = tav_params::TruncToInt32(((s->maxProposed - s->minValue) * k + m.trackInset + W / 2 + 0.5) * hx + S0);
      dc.SetPen(dark);
      dc.DrawLine(a, y, b, y);
      // The stretch outside the proposed range is red, with a grey mark at the limit; the thumb
      // can still be dragged into it.
      if (lowCut) {
        dc.SetPen(red);
        dc.DrawLine(S0 + hx, y, a, y);
        dc.SetPen(grey);
        dc.DrawLine(a, y - 3, a, y + 4);
      }
      if (highCut) {
        dc.SetPen(red);
        dc.DrawLine(b, y, end, y);
        dc.SetPen(grey);
        dc.DrawLine(b, y - 3, b, y + 4);
      }
      dc.DrawLine(end, y, end, y - 2);
    } else {
      columns(row.t + m.trackInset - 1, y);
      dc.SetPen(dark);
      dc.DrawLine(S0 + hx, y, row.thumbLeft, y);
    }
    dc.DrawBitmap(valueThumbImage, row.thumbLeft - 1, y - H / 2 - 1, false);
    // The label, or the slider's tooltip while its row is hovered.
    bool labelDone = false;
    // If the tooltip does not fit into the view, DrawLabel draws nothing and the usual label
    // appears instead.
    if (highlight == 2 && activeSlider == int32_t(i))
      labelDone = DrawLabel(dc, s->tooltip, wxPoint(g.labelX, y), hx > 0 ? 0 : 2, 1, bounds);
    if (!labelDone) {
      if (!s->labelImage.IsOk()) {
        if (!s->labelText.empty()) {
          const wxSize e = dc.GetTextExtent(s->labelText);
          dc.DrawText(s->labelText, hx > 0 ? g.labelX - e.x : g.labelX, y - e.y / 2);
        }
      } else {
        const int32_t fw = labelFrameImage.GetWidth(), fh = labelFrameImage.GetHeight();
        // On a right panel the frame's right edge sits at labelX, on a left panel its left edge,
        // so labels always grow away from the tracks.
        const int32_t fx = hx > 0 ? g.labelX - (fw - 1) : g.labelX;
        const int32_t fy = y - fh / 2;
        dc.DrawBitmap(labelFrameImage, fx, fy, true);
        dc.DrawBitmap(s->labelImage, fx + 1, fy + 1, true);
      }
    }
    // The value is written out only for the row being dragged, beyond the far end of its track.
    if (activeRow == int32_t(i)) {
      const wxString text = ReadoutText(*s, SliderValue(int32_t(i)));
      const wxSize e = dc.GetTextExtent(text);
      const int32_t x = hx > 0 ? g.readoutX + 1 : g.readoutX - e.x;
      const int32_t ty = y - e.y / 2;
      DrawLabelBar(dc, x, ty, e.x);
      dc.DrawText(text, x, ty);
    }
  }
}

wxString PreviewChildGenericControlPoint::ReadoutText(const ControlPointSlider& s, double value) const {
  wxString text = FormatValue(s, value) + s.unit;
  // Exact comparison is enough here, since clamping to a range end returns that very number. The
  // minimum is tested first and wins if both ends are equal.
  if (value == s.minValue && !s.minDescription.empty())
    text += " (" + s.minDescription + ")";
  else if (value == s.maxValue && !s.maxDescription.empty())
    text += " (" + s.maxDescription + ")";
  return text;
}

bool PreviewChildGenericControlPoint::DrawLabel(wxDC& dc, const wxString& text, const wxPoint& anchor,
                                                int32_t horizontal, int32_t vertical, const wxSize& bounds) {
  // Nothing to draw counts as success, so the caller treats the label as done.
  if (text.empty()) return true;
  wxSize e = dc.GetTextExtent(text);
  e.y = std::max(e.y, int(dc.GetCharHeight()));
  // The 3 pixels beside the anchor leave room for the bar's ends, which reach beyond the text.
  const int32_t x = horizontal == 0 ? anchor.x - e.x - 3 : horizontal == 1 ? anchor.x - e.x / 2 : anchor.x + 3;
  const int32_t y = vertical == 0 ? anchor.y - e.y : vertical == 1 ? anchor.y - e.y / 2 : anchor.y;
  if (x < 0 || x + e.x > bounds.x || y < 0 || y + e.y > bounds.y) return false;
  DrawLabelBar(dc, x, y, e.x);
  dc.DrawText(text, x, y);
  return true;
}

// Must be drawn before its text, which it would otherwise cover. For a text 30 wide at x = 100 the
// left end starts at 98, the middle fills columns 101 to 128 and the right end starts at 129;
// below a width of 3 there is no middle.
void PreviewChildGenericControlPoint::DrawLabelBar(wxDC& dc, int32_t x, int32_t y, int32_t width) {
  dc.DrawBitmap(barLeftImage, x - 2, y, true);
  for (int32_t c = x + 1; c <= x + width - 2; ++c) dc.DrawBitmap(barMiddleImage, c, y, true);
  dc.DrawBitmap(barRightImage, x + width - 1, y, true);
}
