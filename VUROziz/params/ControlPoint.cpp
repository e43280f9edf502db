/*
 * Stores an adjustment point's sizes and slider values as doubles and hands them out as whole
 * numbers through one saturating conversion. The two colour setters keep the display colour and
 * the extended colour in step and mark the point as having a colour.
 */
#include "ControlPoint.h"

#include <cmath>
#include <cstring>

namespace tav_params {

int32_t TruncToInt32(double v) {
  // NaN must be caught first: it fails both comparisons below and would reach the cast.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace tav_params

using tav_params::TruncToInt32;

ControlPoint::ControlPoint() = default;

// A non-null values must hold at least count entries.
ControlPoint::ControlPoint(uint64_t count, const wxPoint& position, int32_t size, int32_t maxSize,
                           const int32_t* values)
    : position_(position), size_(size), maxSize_(maxSize), values_(count, 0.0) {
  if (values)
    for (uint64_t i = 0; i < count; ++i) values_[i] = values[i];
}

ControlPoint::ControlPoint(const ControlPoint& other) = default;
ControlPoint& ControlPoint::operator=(const ControlPoint& other) = default;
ControlPoint::~ControlPoint() = default;

int32_t ControlPoint::GetSize() const { return TruncToInt32(size_); }

int32_t ControlPoint::GetMaxSize() const { return TruncToInt32(maxSize_); }

double ControlPoint::GetRelativeSize() const { return maxSize_ == 0.0 ? 0.0 : size_ / maxSize_; }

// Truncation makes the round trip inexact: 0.333 of 200 is stored as 66, which reads back as 0.33.
void ControlPoint::SetRelativeSize(double r) { size_ = std::trunc(r * maxSize_); }

int32_t ControlPoint::GetIntValue(uint64_t i) const { return i < values_.size() ? TruncToInt32(values_[i]) : 0; }

// Copies whatever is stored, even when HasColour is false.
void ControlPoint::GetColorExt(ExtColor* out) const {
  if (out) std::memcpy(out, &colorExt_, sizeof colorExt_);
}

void ControlPoint::SetColorExt(const ExtColor& c) {
  colorExt_ = c;
  colour_.Set(static_cast<unsigned char>(c.preview[0] & 255), static_cast<unsigned char>(c.preview[1] & 255),
              static_cast<unsigned char>(c.preview[2] & 255), 255);
  hasColour_ = true;
}

void ControlPoint::SetColour(const wxColour& c) {
  colour_ = c;
  // An invalid colour stays invalid in colour_ while the extended colour becomes black, and the
  // point still counts as having a colour.
  const uint16_t r = c.IsOk() ? c.Red() : 0, g = c.IsOk() ? c.Green() : 0, b = c.IsOk() ? c.Blue() : 0;
  colorExt_ = ExtColor{{r, g, b, 0}, {r, g, b, 0}, 0};
  hasColour_ = true;
}
