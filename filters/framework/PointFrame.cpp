// The format check of the point-filter dispatcher.
#include "PointFrame.h"

namespace tav::point {

int32_t SampleBytesOf(const _tavImage* in, const _tavImage* out) {
  if (in == nullptr || out == nullptr) return 0;
  int32_t bytes = 0;
  switch (in->bitsPerPixel) {
    case 24: bytes = 1; break;
    case 48: bytes = 2; break;
    default: return 0;  // one plane (8, 16), four planes (32, 64) or anything else
  }
  if (in->channels != 3 || out->channels != 3 || out->bitsPerPixel != in->bitsPerPixel) return 0;
  return bytes;
}

}  // namespace tav::point
