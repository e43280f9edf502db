// The method thumbnails of the point filters, drawn by the bitmap generator at build time: a
// small sample picture rendered with each method's own arithmetic and curves, so each item of a
// method list shows what that method does.
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "SolarizationCurves.h"
#include "FoliagePixels.h"
#include "PolarizationPixels.h"
#include "RemoveColorCastPixels.h"
#include "SkylightFilterPixels.h"
#include "SolarizationPixels.h"
#include "WhiteNeutralizerPixels.h"
#include "PointFrame.h"

namespace {

using tav::point::In8;
using tav::point::Out8;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3
};

uint32_t Hash(int x, int y) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// A strip of foliage under a band of sky: leaves in several greens with light and shade.
void FoliageSample(int x, int y, int w, int h, int out[3]) {
  const double v = double(y) / (h - 1);
  if (v < 0.28) {
    out[0] = 120 + int(40 * v);
    out[1] = 160 + int(40 * v);
    out[2] = 220;
    return;
  }
  const double leaf = 0.5 + 0.5 * std::sin(x * 0.9 + std::sin(y * 1.3) * 2.0);
  const int n = int(Hash(x, y) % 40);
  out[0] = 50 + int(40 * leaf) + n / 2;
  out[1] = 110 + int(70 * leaf) + n;
  out[2] = 40 + int(30 * (1 - leaf)) + n / 3;
  (void)w;
}

// A sunset-like sample: dark to bright from left to right, warm below and blue above.
void SolarizationSample(int x, int y, int w, int h, int out[3]) {
  const double u = double(x) / (w - 1), v = double(y) / (h - 1);
  const double light = 0.1 + 0.9 * u;
  out[0] = int(255 * light * (0.7 + 0.3 * v));
  out[1] = int(255 * light * (0.55 + 0.25 * std::sin(3.0 * u + v)));
  out[2] = int(255 * light * (1.0 - 0.6 * v));
}

template <typename Sample, typename Pixel>
Picture Render(int w, int h, Sample sample, const Pixel& pixel) {
  Picture p{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int s[3];
      sample(x, y, w, h, s);
      int32_t r = In8(uint8_t(s[0] < 0 ? 0 : s[0] > 255 ? 255 : s[0]));
      int32_t g = In8(uint8_t(s[1] < 0 ? 0 : s[1] > 255 ? 255 : s[1]));
      int32_t b = In8(uint8_t(s[2] < 0 ? 0 : s[2] > 255 ? 255 : s[2]));
      pixel(r, g, b);
      uint8_t* o = &p.rgb[(size_t(y) * w + x) * 3];
      o[0] = Out8(r);
      o[1] = Out8(g);
      o[2] = Out8(b);
    }
  }
  return p;
}

const Picture* Draw(const std::string& picture, int id, int w, int h) {
  static std::map<int, Picture> drawn;
  auto it = drawn.find(id);
  if (it != drawn.end()) return &it->second;
  if (picture == "foliage") {
    // Ids 3300..3302: methods 0..2 at a strong setting, so the difference shows at this size.
    const tav::point::FoliagePixel pixel{80, id - 3300};
    return &(drawn[id] = Render(w, h, FoliageSample, pixel));
  }
  if (picture == "solarization") {
    // Ids 4500..4511: list indices 1..6 and 8..13 at the default sliders.
    const int index = id - 4500 < 6 ? id - 4500 + 1 : id - 4500 + 2;
    ToneCurve solarize, contrast;
    tav::point::BuildSolarizationCurves(solarize, contrast, 50, 50, index);
    const tav::point::SolarizationPixel pixel{solarize.zero, contrast.zero, 50, index};
    return &(drawn[id] = Render(w, h, SolarizationSample, pixel));
  }
  return nullptr;
}

}  // namespace

// The generator's hook: true with the colour of (x, y) when the picture is one of these.
bool MethodThumbnailPixel(const std::string& picture, int id, int x, int y, int width, int height, int rgb[3]) {
  const Picture* p = Draw(picture, id, width, height);
  if (p == nullptr || x < 0 || y < 0 || x >= p->width || y >= p->height) return false;
  const uint8_t* c = &p->rgb[(size_t(y) * p->width + x) * 3];
  rgb[0] = c[0];
  rgb[1] = c[1];
  rgb[2] = c[2];
  return true;
}
