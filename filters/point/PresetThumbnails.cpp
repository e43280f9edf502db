// The preset thumbnails of the second group of point filters, drawn by the bitmap generator at
// build time: one sample picture rendered with each preset's own arithmetic and curves at the
// panel's default settings, so each list item shows what its preset does.
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "InkPixels.h"
#include "PaperTonerPixels.h"
#include "PhotoStylizerPixels.h"
#include "PointFrame.h"
#include "SaturationStylizerPixels.h"

namespace {

using tav::point::In8;
using tav::point::Out8;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3
};

// Dark to bright from left to right; sky above, a warm skin tone in the middle, foliage below.
void Sample(int x, int y, int w, int h, int out[3]) {
  const double u = double(x) / (w - 1), v = double(y) / (h - 1);
  const double light = 0.12 + 0.88 * u;
  double r, g, b;
  if (v < 0.3) {
    r = 110, g = 160, b = 230;
  } else if (v < 0.7) {
    r = 225, g = 170, b = 135;
  } else {
    r = 70 + 20 * std::sin(x * 0.8), g = 150, b = 60;
  }
  out[0] = int(r * light);
  out[1] = int(g * light);
  out[2] = int(b * light);
}

template <typename Pixel>
Picture Render(int w, int h, const Pixel& pixel) {
  Picture p{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int s[3];
      Sample(x, y, w, h, s);
      int32_t r = In8(uint8_t(s[0])), g = In8(uint8_t(s[1])), b = In8(uint8_t(s[2]));
      pixel(r, g, b);
      uint8_t* o = &p.rgb[(size_t(y) * w + x) * 3];
      o[0] = Out8(r);
      o[1] = Out8(g);
      o[2] = Out8(b);
    }
  }
  return p;
}

// The seven curves of a Vivav Edadizor style, as pointers and as look-up entries.
struct StyleCurves {
  ToneCurve curves[tav::photostyle::kStyleCurves];
  ToneCurve* ptr[tav::photostyle::kStyleCurves];
  const int32_t* zero[tav::photostyle::kStyleCurves];
  StyleCurves() {
    for (int i = 0; i < tav::photostyle::kStyleCurves; ++i) {
      ptr[i] = &curves[i];
      zero[i] = curves[i].zero;
    }
  }
};

Picture Draw(const std::string& picture, int id, int w, int h) {
  using namespace tav::photostyle;
  if (picture == "saturationstylizer") {  // 2700..2705: the Remove Brightness styles
    return Render(w, h, tav::saturation::RemoveBrightness(50, 100, id - 2700));
  }
  if (picture == "papertoner") {  // 4200..4207: the paper tones at strength 50
    ToneCurve c[3];
    ToneCurve* cp[3] = {&c[0], &c[1], &c[2]};
    tav::papertoner::BuildCurves(50, id - 4200, 0, 0, cp);
    return Render(w, h, tav::papertoner::Pixel{c[0].zero, c[1].zero, c[2].zero});
  }
  if (picture == "ink") {         // 3400..3410: the colour sets at strength 80, no protection
    ToneCurve protect, contrast;  // the protection curve without protection is the identity
    tav::ink::BuildContrastCurve(contrast);
    return Render(w, h, tav::ink::Pixel(protect.zero, contrast.zero, 80, id - 3400));
  }
  StyleCurves s;
  if (picture == "varitone") {  // 2500..2506 at strength 90
    BuildVaritone(s.ptr, 0, 0);
    return Render(w, h, Varitone(s.zero[0], s.zero[1], 90, id - 2500));
  }
  if (picture == "coolice") {  // 2200..2202 at brightness 50
    BuildCoolIce(s.ptr, 50, id - 2200, 0, 0);
    return Render(w, h, CoolIce(s.zero));
  }
  int32_t spread = 0;
  if (picture == "coolsilver") {  // 2300..2302 at strength 50
    BuildCoolSilver(s.ptr, id - 2300, 0, 0, &spread);
    return Render(w, h, Toning(s.zero, 50, spread, false));
  }
  if (picture == "russet") {  // 2400..2403 at strength 80
    BuildRusset(s.ptr, id - 2400, 0, 0, &spread);
    return Render(w, h, Toning(s.zero, 80, spread, false));
  }
  return {};
}

}  // namespace

// The generator's hook: true with the colour of (x, y) when the picture is one of these.
bool PresetThumbnailPixel(const std::string& picture, int id, int x, int y, int width, int height, int rgb[3]) {
  static std::map<int, Picture> drawn;
  auto it = drawn.find(id);
  if (it == drawn.end()) it = drawn.emplace(id, Draw(picture, id, width, height)).first;
  const Picture& p = it->second;
  if (p.width == 0 || x < 0 || y < 0 || x >= p.width || y >= p.height) return false;
  const uint8_t* c = &p.rgb[(size_t(y) * p.width + x) * 3];
  rgb[0] = c[0];
  rgb[1] = c[1];
  rgb[2] = c[2];
  return true;
}
