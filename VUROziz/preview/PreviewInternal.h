// Small helpers the Preview's source files share (the class is spread over several files, one
// per concern); nothing outside the Preview includes this.
#pragma once

#include <wx/defs.h>
#include <wx/gdicmn.h>

#include "tavImage.h"

namespace preview_internal {

// Scroll flags that centre the view on the point.
constexpr int kCentred = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;

inline wxRect ToWx(const tavRect& r) { return wxRect(r.x, r.y, r.w, r.h); }

// A double to int that saturates (NaN gives 0).
inline int SaturatingInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

}  // namespace preview_internal
