#pragma once
// One local adjustment point: position, radius of influence, the values of its type's sliders,
// its number in the per-point parameter names "ControlPoint[%d].%s" and the image colour under
// it. A plain value holder that validates nothing; the overlay that drags a point derives from it.

#include <cstdint>
#include <vector>

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include "ParamValueTypes.h"

class ControlPoint {
 public:
  static constexpr double kDefaultMaxSize = 200.0;

  ControlPoint();
  // count slider values taken from values (converted to double), or zeros when values is null.
  ControlPoint(uint64_t count, const wxPoint& position, int32_t size, int32_t maxSize, const int32_t* values);
  ControlPoint(const ControlPoint& other);
  ControlPoint& operator=(const ControlPoint& other);
  virtual ~ControlPoint();

  wxPoint GetPosition() const { return position_; }
  void SetPosition(const wxPoint& point) { position_ = point; }

  // Sizes are whole numbers of pixels when read.
  int32_t GetSize() const;
  void SetSize(int32_t s) { size_ = s; }
  int32_t GetMaxSize() const;
  // size / maxSize: the "size" per-point parameter holds this, not pixels. A point whose
  // maxSize is 0 (only from damaged stored data) has relative size 0.
  double GetRelativeSize() const;
  // size = r x maxSize, truncated toward zero.
  void SetRelativeSize(double r);

  // The overlay sets this from the built-in "size" slider's maximum.
  void SetMaxSize(double maxSize) { maxSize_ = maxSize; }
  // The radius and its largest value unrounded: a dragged size moves in fractions of a pixel.
  double GetSizeValue() const { return size_; }
  void SetSizeValue(double s) { size_ = s; }
  double GetMaxSizeValue() const { return maxSize_; }

  uint64_t GetValueCount() const { return values_.size(); }
  // Out-of-range indices read 0 and write nothing.
  double GetValue(uint64_t i) const { return i < values_.size() ? values_[i] : 0.0; }
  int32_t GetIntValue(uint64_t i) const;
  void SetValue(uint64_t i, double v) {
    if (i < values_.size()) values_[i] = v;
  }
  void SetIntValue(uint64_t i, int32_t v) {
    if (i < values_.size()) values_[i] = v;
  }

  int32_t GetIndex() const { return index_; }
  void SetIndex(int32_t index) { index_ = index; }

  bool HasColour() const { return hasColour_; }
  wxColour GetColour() const { return colour_; }
  void GetColorExt(ExtColor* out) const;
  const ExtColor& GetColorExtValue() const { return colorExt_; }
  // The display colour follows the low 8 bits of the preview channels.
  void SetColorExt(const ExtColor& c);
  // An RGB colour: the extended colour becomes model 0 with the same channels.
  void SetColour(const wxColour& c);
  // A moved point no longer knows the colour under it; its holder samples it again.
  void ForgetColour() { hasColour_ = false; }

 private:
  wxPoint position_{0, 0};
  double size_ = 0.0;
  double maxSize_ = kDefaultMaxSize;
  std::vector<double> values_;
  int32_t index_ = -1;
  bool hasColour_ = false;
  wxColour colour_;
  ExtColor colorExt_{};  // all zero, model RGB, until a colour is assigned
};

namespace tav_params {
// A double truncated toward zero to int32; NaN gives 0 and values beyond the range the nearest
// end, so stored or scripted sizes never reach an undefined conversion.
int32_t TruncToInt32(double v);
}  // namespace tav_params
