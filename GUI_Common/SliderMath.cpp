/*
 * Converts between slider values, thumb positions and texts, and lays out the slider's parts, all
 * from plain numbers without a window or stored state. ThumbX and ValueFromThumb map in opposite
 * directions and share one rule: the thumb's apex lies at x + thumbHeight - 1. LayoutParts uses
 * the same rule to put the thumb at the start of the shaft. TypedValue clamps its own result,
 * while CommandTarget hands back a 64-bit target that the caller still has to bring into the
 * range.
 */
#include "SliderMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace slider_math {

namespace {

// Truncates toward zero; NaN gives 0, values beyond int64 saturate.
int64_t TruncSaturating(double d) {
  if (std::isnan(d)) return 0;
  // 9.2e18 lies just below 2^63 (about 9.223e18), so the cast at the end never meets a value that
  // int64 cannot hold, which would be undefined behaviour.
  if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

int SaturateInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

}  // namespace

// std::clamp requires minimum <= maximum, so callers must pass an ordered range; the result then
// fits an int because both bounds do.
int Clamp(int64_t v, int minimum, int maximum) {
  return static_cast<int>(std::clamp<int64_t>(v, minimum, maximum));
}

int ThumbX(int shaftX, int shaftLength, int thumbHeight, int pv, int minimum, int maximum) {
  const int64_t start = int64_t{shaftX} + 1 - thumbHeight;
  if (maximum == minimum || shaftLength <= 1) return SaturateInt(start);
  // With shaft 6, length 101, thumb height 7 and a range of 0..100, value 50 gives start 0 and
  // offset 50, so x is 50 and the apex is at 56. The doubles keep the product from overflowing; pv
  // is not clamped here.
  const double offset = (static_cast<double>(shaftLength) - 1) *
                        (static_cast<double>(pv) - minimum) /
                        (static_cast<double>(maximum) - minimum);
  return SaturateInt(start + TruncSaturating(offset));
}

int ValueFromThumb(int thumbX, int thumbHeight, int shaftX, int shaftLength, int minimum,
                   int maximum) {
  if (shaftLength <= 1) return minimum;
  // Undoes ThumbX: x 50 with shaft 6, length 101 and thumb height 7 has apex offset 50, and for
  // 0..100 the sum 50.5 truncates to 50.
  const double apexOffset = static_cast<double>(thumbX) + thumbHeight - 1 - shaftX;
  const double v = (static_cast<double>(maximum) - minimum) * apexOffset /
                       (static_cast<double>(shaftLength) - 1) +
                   0.5;
  return Clamp(int64_t{minimum} + TruncSaturating(v), minimum, maximum);
}

int KeepApexOnShaft(int thumbX, int thumbHeight, int shaftX, int shaftLength) {
  // The apex may reach the last shaft pixel, shaftX + shaftLength - 1, but not pass it: shaft 6
  // with length 101 and thumb height 7 allows x from 0 to 100.
  if (thumbX + thumbHeight - 1 < shaftX) return shaftX + 1 - thumbHeight;
  if (thumbX + thumbHeight > shaftX + shaftLength) return shaftX + shaftLength - thumbHeight;
  return thumbX;
}

wxString FormatValue(int v, bool showPlusSign, int scale) {
  if (scale > 1) {
    const float q = static_cast<float>(v) / static_cast<float>(scale);
    return wxString::Format("%.1f", static_cast<double>(q));
  }
  if (showPlusSign && v > 0) return wxString::Format("+%d", v);
  return wxString::Format("%d", v);
}

bool ParseInt(const wxString& text, int64_t* out) {
  wxLongLong_t v = 0;
  if (text.empty() || !text.ToLongLong(&v, 10)) return false;
  *out = static_cast<int64_t>(v);
  return true;
}

int AcceptedScale(int scale) {
  if (scale <= 0) return 1;
  int sum = 0;
  // Adds the decimal digits: 100 gives 1 and is kept, while 20 and 101 both give 2 and fall back
  // to 1.
  for (int s = scale; s > 0; s /= 10) sum += s % 10;
  return sum == 1 ? scale : 1;
}

bool CommandTarget(int id, int value, int minimum, int maximum, int resetMode,
                   int64_t* target) {
  const int64_t v = value;
  // A page is a tenth of the range in whole steps, 25 for 0..255.
  const int64_t page = (int64_t{maximum} - minimum) / 10;
  switch (id) {
    case kUp: case kRight: *target = v + 1; return true;
    case kDown: case kLeft: *target = v - 1; return true;
    case kShiftUp: case kShiftRight: *target = v + 10; return true;
    case kShiftDown: case kShiftLeft: *target = v - 10; return true;
    case kPageDown: *target = v - page; return true;
    case kPageUp: *target = v + page; return true;
    case kEnd: *target = maximum; return true;
    case kHome: *target = minimum; return true;
    case kReset:
      if (resetMode == 1) {
        if (minimum > 0 || maximum < 0) return false;
        *target = 0;
        return true;
      }
      if (resetMode == 2) {
        *target = (int64_t{minimum} + maximum) / 2;
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool TypedValue(const wxString& text, int scale, int minimum, int maximum, int* value) {
  int64_t n = 0;
  if (!text.empty() && !ParseInt(text, &n)) return false;
  const int64_t s = std::max(scale, 1);
  // Tests against the quotient before multiplying, since n * s could overflow. A number that is
  // too large saturates, and the clamp then gives the range's end; with scale 10 a typed 5 becomes
  // 50.
  const int64_t lim = std::numeric_limits<int64_t>::max() / s;
  const int64_t product = n > lim ? std::numeric_limits<int64_t>::max()
                          : n < -lim ? std::numeric_limits<int64_t>::min()
                                     : n * s;
  *value = Clamp(product, minimum, maximum);
  return true;
}

namespace {

wxRect ShrinkByOne(const wxRect& r) {
  wxRect out = r;
  // An extent of 0 or 1 collapses to 0 instead of going negative.
  if (r.width < 2) {
    out.x = r.x + r.width / 2;
    out.width = 0;
  } else {
    out.x = r.x + 1;
    out.width = r.width - 2;
  }
  if (r.height < 2) {
    out.y = r.y + r.height / 2;
    out.height = 0;
  } else {
    out.y = r.y + 1;
    out.height = r.height - 2;
  }
  return out;
}

}  // namespace

void LayoutParts(const LayoutInput& in, LayoutRects* r) {
  const int w = in.clientWidth, t = in.thumbHeight, th = in.shaftThickness;
  const int lw = in.label.x, lh = in.label.y, vw = in.valueBox.x, vh = in.valueBox.y;

  if (in.iconOnly) {
    const int iw = in.icon.x, ih = in.icon.y;
    r->leftPart = wxRect(4, 0, iw, ih);
    r->shaft = wxRect(iw + t + 4, ih / 2, w - 2 * iw - 2 * t, th);
  } else if (in.hasCheckBox || in.hasLeftIcon) {
    const wxSize b = in.hasCheckBox ? in.checkBox : in.icon;
    const int rowHeight = std::max({lh, vh, b.y + 1});
    r->value = wxRect(w - vw - t + 3, 0, vw, vh);
    if (in.hasCheckBox) {
      r->checkBox = wxRect(t - 1, (rowHeight - b.y - 1) / 2 + 1, b.x, b.y);
      r->checkMark = wxRect(r->checkBox.x + b.x + 1 - in.checkMark.x, r->checkBox.y - 1,
                            in.checkMark.x, in.checkMark.y);
      const wxRect box = r->checkBox;
      r->leftPart = box.Union(r->checkMark);
    } else {
      r->leftPart = wxRect(t - 1, (rowHeight - b.y - 1) / 2 + 1, b.x, b.y);
    }
    r->label = wxRect(r->leftPart.x + r->leftPart.width + 4, (rowHeight - lh) / 2, lw, lh);
    r->shaft = wxRect(r->leftPart.x, rowHeight + 1, w + 2 - 2 * t, th);
  } else if (in.hasColourWell) {
    const int m = std::max(lh, vh);
    const int rowHeight = m > 9 ? m + 1 : 10;
    r->value = wxRect(w - vw - t + 3, 0, vw, vh);
    r->wellButton = wxRect(0, 0, 18, rowHeight);
    r->swatch = wxRect(21, 0, 18, rowHeight);
    r->label = wxRect(42, (rowHeight - lh) / 2, lw, lh);
    r->shaft = wxRect(42, rowHeight, w - t - 41, th);
  } else if (in.singleRow) {
    const int rowHeight = std::max(lh, vh);
    r->value = wxRect(w - vw, 0, vw, vh);
    r->label = wxRect(0, (rowHeight - lh) / 2, lw, lh);
    r->shaft = wxRect(t + lw - 1, rowHeight / 2, w + 2 - vw - lw - 2 * t, th);
  } else {
    const int rowHeight = std::max(lh, vh);
    r->value = wxRect(w - vw - t + 3, 0, vw, vh);
    r->label = wxRect(t - 1, 1, lw, lh);
    // Insetting the shaft by t - 1 lets the thumb's base touch both edges without leaving the
    // client area: w 200 and t 7 give a shaft of 6..193, and the thumb runs from 0..12 to
    // 187..199.
    r->shaft = wxRect(t - 1, rowHeight + 1, w + 2 - 2 * t, th);
  }

  // This is the position ThumbX gives for the minimum, so the current value's position has to be
  // applied after the layout.
  r->thumb = wxRect(r->shaft.x + 1 - t, r->shaft.y + th, 2 * t - 1, t);
  if (in.endLabelsShown) {
    r->rightText = wxRect(w + in.originX - in.rightEndText.x - (2 * t - 1) / 2, r->label.y,
                          in.rightEndText.x, in.rightEndText.y);
  }
  if (in.optionsMode == 1 || in.optionsMode == 2) {
    // Makes room for the options above the shaft: 22 for mode 1 and 34 for mode 2, where two
    // 12-high rows are stacked 13 apart.
    const int e = 12 * in.optionsMode + 10;
    r->shaft.y += e;
    r->thumb.y += e;
    r->rightText.y += e;
    const int y1 = r->checkBox.y + r->checkBox.height + 7;
    if (in.optionsMode == 1) {
      r->option1 = wxRect(r->checkBox.x, y1, in.option1Text.x + 14, in.option1Text.y);
      r->option2 = wxRect(r->option1.x + in.option1Text.x + 24, y1, in.option2Text.x + 14,
                          in.option2Text.y);
    } else {
      const int x = r->checkBox.x + 12;
      r->option1 = wxRect(x, y1, w - x, 12);
      r->option2 = wxRect(x, r->option1.y + 13, w - x, 12);
    }
  }
  r->value.y = r->option2.y;
  r->valueBox = ShrinkByOne(r->value);
}

wxSize BestSize(const LayoutInput& in) {
  const int t = in.thumbHeight, th = in.shaftThickness;
  const int lw = in.label.x, lh = in.label.y, vw = in.valueBox.x, vh = in.valueBox.y;
  const int e = in.optionsMode == 1 ? 21 : in.optionsMode == 2 ? 34 : 0;
  const int m = std::max(lh, vh);
  if (in.hasCheckBox || in.hasLeftIcon) {
    const wxSize b = in.hasCheckBox ? in.checkBox : in.icon;
    return wxSize(std::max(lw + vw + 20 + b.x, 1) + 2 * t - 2,
                  t + th + std::max(m + 1, b.y + 2) + e + 3);
  }
  if (in.hasColourWell)
    return wxSize(std::max(lw + vw + 15, 1) + t + 41, t + th + (m > 9 ? m + 1 : 10) + e + 3);
  // A single row counts only half its height, because the shaft runs at the row's middle there and
  // not below it.
  if (in.singleRow) return wxSize(lw + vw + 2 * t - 1, t + th + m / 2 + e + 3);
  return wxSize(std::max(lw + vw + 15, 1) + 2 * t - 2, t + th + m + 1 + e + 3);
}

}  // namespace slider_math
