// The list thumbnails of Pastel, Old Photo, Monday Morning, Sunshine, Midnight and Infrared Film,
// drawn by the bitmap
// generator at build time: a small warm sample picture rendered with each item's own arithmetic
// and curves at the default sliders, beside a small box blur of itself standing for the host's
// blur.
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "PointFilter.h"
#include "SoftGlowPixels.h"
#include "SoftFocusPixels.h"
#include "SunshinePixels.h"

namespace {

using tav::point::In8;
using tav::point::Out8;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3
};

// Dark to bright from left to right, a warm face-like patch and some fine texture.
void Sample(int x, int y, int w, int h, int out[3]) {
  const double u = double(x) / (w - 1), v = double(y) / (h - 1);
  const double dx = u - 0.55, dy = (v - 0.5) * 0.3;
  const double patch = std::exp(-(dx * dx + dy * dy) * 40.0);
  const double light = 0.05 + 0.95 * u;
  const int texture = int((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 28) - 8;
  out[0] = int(255 * (light * 0.95 + 0.2 * patch)) + texture;
  out[1] = int(255 * (light * 0.88 + 0.12 * patch)) + texture;
  out[2] = int(255 * (light * 0.8 + 0.04 * patch)) + texture;
}

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

template <typename Pixel>
Picture Render(int w, int h, Pixel pixel) {
  std::vector<int32_t> in(size_t(w) * h * 3), blurred(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int s[3];
      Sample(x, y, w, h, s);
      for (int k = 0; k < 3; ++k) in[(size_t(y) * w + x) * 3 + k] = In8(uint8_t(Clamp255(s[k])));
    }
  constexpr int kRadius = 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) {
        int32_t sum = 0, n = 0;
        for (int j = -kRadius; j <= kRadius; ++j)
          for (int i = -kRadius; i <= kRadius; ++i) {
            const int xx = x + i < 0 ? 0 : x + i >= w ? w - 1 : x + i;
            const int yy = y + j < 0 ? 0 : y + j >= h ? h - 1 : y + j;
            sum += in[(size_t(yy) * w + xx) * 3 + k];
            ++n;
          }
        blurred[(size_t(y) * w + x) * 3 + k] = sum / n;
      }
  Picture p{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
  for (int y = 0; y < h; ++y) {
    pixel.Row(y);
    for (int x = 0; x < w; ++x) {
      const size_t at = (size_t(y) * w + x) * 3;
      int32_t v[3] = {in[at], in[at + 1], in[at + 2]};
      pixel(x, v, &blurred[at]);
      for (int k = 0; k < 3; ++k) p.rgb[at + k] = Out8(v[k]);
    }
  }
  return p;
}

// Infrared Film on one pixel: the glow method reads the blurred copy, the others the input alone.
struct InfraredThumb {
  tav::glow::InfraredPixel p;
  void Row(int32_t) {}
  void operator()(int32_t x, int32_t v[3], const int32_t* blurred) const {
    if (p.method == 2) {
      p(x, v, blurred);
    } else {
      p(v[0], v[1], v[2]);
    }
  }
};

// Sunshine on one pixel: the prefilter of the pixel and of its blurred copy, stored as 8-bit
// samples are, then the light and colour steps.
struct SunshineThumb {
  tav::sunshine::PrefilterPixel pre;
  tav::sunshine::LightPixel<uint8_t> light;
  void Row(int32_t y) { pre.Row(y); }
  void operator()(int32_t x, int32_t v[3], const int32_t* blurred) {
    int32_t glow[3] = {blurred[0], blurred[1], blurred[2]};
    pre(x, v, nullptr);
    pre(x, glow, nullptr);
    for (int k = 0; k < 3; ++k) {
      v[k] = tav::sunshine::Stored<uint8_t>(v[k]);
      glow[k] = tav::sunshine::Stored<uint8_t>(glow[k]);
    }
    light(x, v, glow);
  }
};

const Picture* Draw(const std::string& picture, int id, int w, int h) {
  using namespace tav::glow;
  static std::map<int, Picture> drawn;
  auto it = drawn.find(id);
  if (it != drawn.end()) return &it->second;
  const tavRect origin{0, 0, w, h};
  if (picture == "pastel") {
    // Ids 4300..4302: methods 0..2.
    ToneCurve protect, contrast, diffusion;
    BuildPastelCurves(protect, contrast, diffusion, 70, 50, 25, 25);
    PastelPixel pixel{protect.zero, contrast.zero, diffusion.zero, 50, 80 + 35, 0, 0};
    PastelFactors(id - 4300, pixel.fR, pixel.fB);
    return &(drawn[id] = Render(w, h, pixel));
  }
  if (picture == "oldphoto") {
    // Ids 4000..4005: stored styles 1..6; ids 4100..4105: stored styles 8..13.
    const int32_t style = id < 4100 ? id - 4000 + 1 : id - 4100 + 8;
    ToneCurve protect, brightness, red, green, blue;
    ToneCurve* channels[3] = {&red, &green, &blue};
    BuildOldPhotoCurves(protect, brightness, channels, 40, style, 20, 20);
    const OldPhotoStyle& row = OldPhotoStyleOf(style);
    OldPhotoPixel pixel{protect.zero, brightness.zero, red.zero,        green.zero,
                        blue.zero,    row.gainCap,     row.saturation,  OldPhotoGrain(row, 50, 0.25),
                        GrainRandom(origin)};
    return &(drawn[id] = Render(w, h, pixel));
  }
  if (picture == "mondaymorning") {
    // Ids 5300..5304: colour sets 0..4, with more Color than the default so the tint shows.
    ToneCurve protect;
    tav::point::BuildProtectionCurve(protect, 0, 0, 4, 4, 5, 2);
    const GrainSpan grain = MondayMorningGrain(20, 0.25);
    MondayMorningPixel pixel{protect.zero, 60, 30, id - 5300, grain.span, grain.bias, GrainRandom(origin)};
    return &(drawn[id] = Render(w, h, pixel));
  }
  if (picture == "midnight") {
    // Ids 5200..5204: colour styles 0..4 at the defaults.
    ToneCurve protect, contrast;
    BuildMidnightCurves(protect, contrast, 40, 20, 0);
    return &(drawn[id] = Render(w, h, MidnightPixelOf(protect.zero, contrast.zero, id - 5200, 60, 40)));
  }
  if (picture == "infraredbw" || picture == "infraredcolor") {
    // Ids 3800..3803: black-and-white methods (popup 1..4); ids 2600..2604: colour methods
    // (popup 6..10); the other sliders at their defaults.
    const int32_t method = picture == "infraredbw" ? id - 3800 + 1 : id - 2600 + 6;
    ToneCurve protect, contrast;
    BuildInfraredCurves(protect, contrast, method, 0, 0);
    return &(drawn[id] = Render(w, h, InfraredThumb{{protect.zero, contrast.zero, method, 60, 240, 40, 33}}));
  }
  if (picture == "fog") {
    // Ids 3700..3703: methods 0..3 at the default intensity.
    ToneCurve protect;
    tav::point::BuildProtectionCurve(protect, 0, 0, 4, 2, 5, 2);
    const int32_t k = (50 * 2048) / 100;
    const FogMethod method = FogMethodOf(id - 3700);
    if (method.flat) return &(drawn[id] = Render(w, h, FlatFogPixel{k, 2048 - k}));
    return &(drawn[id] = Render(w, h, FogPixel{protect.zero, k, 2048 - k, method.base, GrainRandom(origin)}));
  }
  if (picture == "classicalsoftfocus") {
    // Ids 3500..3502: the three variants at the defaults (both groups show the same three).
    const SoftFocusStyle style = SoftFocusStyleOf(id - 3500, false);
    ToneCurve protect, soft, brightness;
    BuildSoftFocusCurves(protect, soft, brightness, 50, 0, style, 0, 0);
    const int32_t m = (2 * 50) / 3;
    SoftFocusPixel pixel{protect.zero, soft.zero, brightness.zero, style.diffusion, m, 80 - m,
                         SoftFocusJitter(style, 50, 0.25), GrainRandom(origin)};
    return &(drawn[id] = Render(w, h, pixel));
  }
  if (picture == "sunshinelight" || picture == "sunshineprefilter") {
    // Ids 2100..2103: light styles 0..3 (the last marked as off); ids 2104..2111: prefilter
    // styles 0..7 under the add style. The glow is the prefilter of the blurred sample.
    static ToneCurve protect;
    tav::point::BuildProtectionCurve(protect, 0, 20, 4, 3, 3, 2, -150);
    const bool light = picture == "sunshinelight";
    SunshineThumb pixel{{protect.zero, light ? 6 : id - 2104, 50, h}, {light ? id - 2100 : 0, 3 * 40, 30, 40}};
    Picture p = Render(w, h, pixel);
    if (id == 2103) {
      // A dark stroke across the strip: this light is off.
      for (int x = 0; x < w; ++x) {
        const int y = (x * (h - 1) + (w - 1) / 2) / (w - 1);
        for (int k = 0; k < 3; ++k) p.rgb[(size_t(y) * w + x) * 3 + k] = k == 0 ? 150 : 40;
      }
    }
    return &(drawn[id] = std::move(p));
  }
  return nullptr;
}

}  // namespace

// The generator's hook: true with the colour of (x, y) when the picture is one of these.
bool SoftGlowThumbnailPixel(const std::string& picture, int id, int x, int y, int width, int height, int rgb[3]) {
  const Picture* p = Draw(picture, id, width, height);
  if (p == nullptr || x < 0 || y < 0 || x >= p->width || y >= p->height) return false;
  const uint8_t* c = &p->rgb[(size_t(y) * p->width + x) * 3];
  rgb[0] = c[0];
  rgb[1] = c[1];
  rgb[2] = c[2];
  return true;
}
