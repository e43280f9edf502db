// The sample photograph at 16 bits, for the end-to-end suites' 16-bit runs.
#pragma once

#include <string>

#include "TestProcess.h"
#include "standin/colour.h"
#include "standin/image_io.h"

namespace tavtest {

// The photo written to dir as a 16-bit file (each 8-bit value s as the file value s x 257); its path.
inline std::string Coffee16(const std::string& dir) {
  const std::string path = dir + "/coffee16.png";
  const standin::Image photo = standin::ReadImageFile(Coffee()).layer;
  standin::Image wide = standin::Image::Make(photo.width, photo.height, 16, kPlColourRGB, false);
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < photo.height; ++y)
      for (int32_t x = 0; x < photo.width; ++x)
        wide.planes[size_t(k)].Set(x, y, standin::FileToHost16(uint16_t(photo.planes[size_t(k)].At(x, y) * 257)));
  standin::WriteImageFile(path, wide);
  return path;
}

}  // namespace tavtest
