// The item thumbnails of the positional filters, drawn by the bitmap generator at build time:
// each shape item shows its shape around the middle of a small picture, each type item what the
// type does to the surround, and the palette items their colours.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "GradientCurves.h"

namespace {

double Clamp01(double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }

// Distance from the middle, 0 there and 1 on the shape's edge: a circle (equal scale on both
// axes), an ellipse fitted to the strip, or a rectangle.
double ShapeDistance(int shape, int x, int y, int w, int h) {
  const double dx = (x - (w - 1) / 2.0), dy = (y - (h - 1) / 2.0);
  const double hw = (w - 1) / 2.0, hh = (h - 1) / 2.0;
  switch (shape) {
    case 0: return std::sqrt(dx * dx + dy * dy) / hh;
    case 1: return std::sqrt((dx / hw) * (dx / hw) + (dy / hh) * (dy / hh));
    default: return std::max(std::fabs(dx) / hw, std::fabs(dy) / hh);
  }
}

// A small scene: vertical stripes over a soft top-down shade.
double Scene(int x, int y, int h) { return 0.35 + 0.3 * ((x / 2) % 2) + 0.15 * (1.0 - double(y) / (h - 1)); }

void Grey(double v, int rgb[3]) { rgb[0] = rgb[1] = rgb[2] = int(std::lround(255 * Clamp01(v))); }

// A small landscape: sky over a field with a row of dark trees, channel k (red, green, blue).
double Landscape(int x, int y, int h, int k) {
  static const double sky[3] = {0.50, 0.64, 0.82}, field[3] = {0.36, 0.48, 0.22}, tree[3] = {0.10, 0.20, 0.08};
  const double v = double(y) / (h - 1);
  if (v > 0.45 && v < 0.75 && (x / 3) % 3 == 0) return tree[k];
  return v < 0.55 ? sky[k] + 0.12 * (0.55 - v) : field[k] - 0.1 * (v - 0.55);
}

// The fog over a landscape as Graduated Fog lays it at its defaults: the blurred picture lifted
// by the method's base (each 11-bit level is half the blurred value plus the base, with the noise
// of the full render) or the flat tone, covering the top by 80 % and fading out below the middle.
void GraduatedFogPixel(int method, int x, int y, int w, int h, int rgb[3]) {
  const int reach = method == 2 ? 2 : 4;  // the third method blurs half as far
  const double base = method == 0 ? 1523 : method == 1 ? 1000 : 1300;
  const double t = 1.0 - double(y) / (h - 1);
  const double ramp = Clamp01((t - 0.35) / 0.35);
  const double alpha = 0.8 * ramp * ramp * (3 - 2 * ramp);
  for (int k = 0; k < 3; ++k) {
    double sum = 0;
    int n = 0;
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx) {
        sum += Landscape(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1), h, k);
        ++n;
      }
    const double tone = method == 3 ? 2000.0 / 2047 : std::min(1.0, (sum / n * 1024 + base - 3) / 2047);
    rgb[k] = int(std::lround(255 * Clamp01(alpha * tone + (1 - alpha) * Landscape(x, y, h, k))));
  }
}


// The curves of a graduated or bi-colour preset at the filter's defaults, built once per picture.
struct PresetCurves {
  bool tone = false;
  ToneCurve first[3], second[3];  // tone presets
  ToneCurve bands[3];             // offset presets and bi-colour presets
  ToneCurve weight, output;
};

const PresetCurves& GraduatedCurves(int preset) {
  static std::map<int, std::unique_ptr<PresetCurves>> cache;
  std::unique_ptr<PresetCurves>& c = cache[preset];
  if (!c) {
    c = std::make_unique<PresetCurves>();
    const int32_t* n = tav::position::kGraduatedNumbers[preset];
    c->tone = preset < 12;
    if (c->tone) {
      for (int k = 0; k < 3; ++k) {
        tav::position::BuildDarkeningCurve(c->first[k], n[k]);
        tav::position::BuildDarkeningCurve(c->second[k], n[3 + k]);
      }
    } else {
      int32_t plateaus[4][3] = {};
      for (int k = 0; k < 3; ++k) {
        plateaus[2][k] = 30 * n[k];
        plateaus[3][k] = 30 * n[3 + k];
      }
      ToneCurve* const bands[3] = {&c->bands[0], &c->bands[1], &c->bands[2]};
      tav::position::BuildBandCurves(bands, plateaus);
      tav::position::BuildWeightCurve(c->weight, 66);
    }
  }
  return *c;
}

const PresetCurves& BiColorCurves(int preset) {
  static std::map<int, std::unique_ptr<PresetCurves>> cache;
  std::unique_ptr<PresetCurves>& c = cache[preset];
  if (!c) {
    c = std::make_unique<PresetCurves>();
    const bool coolWarm = preset / 4 == 1;
    int32_t plateaus[4][3];
    tav::position::BiColorPlateaus(tav::position::kBiColorLevels[preset], coolWarm ? 60 : 100, coolWarm ? 30 : 50,
                                   plateaus);
    ToneCurve* const bands[3] = {&c->bands[0], &c->bands[1], &c->bands[2]};
    tav::position::BuildBandCurves(bands, plateaus);
    tav::position::BuildWeightCurve(c->weight, 0);
    tav::position::BuildOutputCurve(c->output);
  }
  return *c;
}

// A graduated preset over the landscape with the filter's own arithmetic at opacity 75: full
// weight over the top, fading out below the middle (the weight stands for the gradient's).
void GraduatedPresetPixel(int preset, int x, int y, int h, int rgb[3]) {
  const PresetCurves& c = GraduatedCurves(preset);
  const double ramp = Clamp01((1.0 - double(y) / (h - 1) - 0.3) / 0.4);
  const int32_t w = int32_t(2047 * ramp * ramp * (3 - 2 * ramp));
  int32_t v[3];
  for (int k = 0; k < 3; ++k) v[k] = int32_t(2040 * Landscape(x, y, h, k));
  const int32_t bw = c.tone ? 0 : c.weight[(v[0] + v[1] + v[2]) / 3];
  for (int k = 0; k < 3; ++k) {
    int32_t out;
    if (c.tone) {
      const int32_t l = (75 * w) >> 6, m = 2048 - l;
      const int32_t i = (m * v[k] + l * c.first[k][v[k]]) / 2048;
      out = (m * v[k] + l * c.second[k][i]) / 2048;
    } else {
      out = v[k] + ((c.bands[k][w] * bw) / 200 * 75) / 80;
    }
    rgb[k] = std::clamp(out, 0, 2047) >> 3;
  }
}

// A bi-colour preset over the landscape with the filter's own arithmetic at opacity 50: the
// gradient index runs from the lower levels at the bottom to the upper ones at the top.
void BiColorPresetPixel(int preset, int x, int y, int h, int rgb[3]) {
  const PresetCurves& c = BiColorCurves(preset);
  const int32_t index = int32_t(2047 * (1.0 - double(y) / (h - 1)));
  int32_t v[3];
  for (int k = 0; k < 3; ++k) v[k] = int32_t(2040 * Landscape(x, y, h, k));
  const int32_t strength = 50 * c.weight[(v[0] + v[1] + v[2]) / 3];
  for (int k = 0; k < 3; ++k)
    rgb[k] = c.output[std::clamp(v[k] + (c.bands[k][index] * strength) / 16000, -1000, 3000)] >> 3;
}

}  // namespace

bool PositionalThumbnailPixel(const std::string& picture, int id, int x, int y, int w, int h, int rgb[3]) {
  if (picture == "centrespot") {
    // A bright spot on a dark ground: round for the circle, wide for the ellipse.
    const double d = ShapeDistance(id - 2900, x, y, w, h) * (id == 2900 ? 1.1 : 1.0);
    Grey(0.12 + 0.8 * Clamp01(1.0 - d * d), rgb);
    return true;
  }
  if (picture == "vignette") {
    // A mid-grey picture whose border turns white in the item's shape; the fourth one's edge is
    // ragged, as strong edge adaptation makes it.
    const int shape = std::min(id - 4700, 2);
    double d = ShapeDistance(shape, x, y, w, h);
    if (id == 4703) d += 0.12 * std::sin(x * 1.7 + y * 0.9);
    const double soft = id == 4702 ? 0.45 : 0.3;
    const double t = Clamp01((d - (1.0 - soft)) / soft);
    Grey(Scene(x, y, h) * (1 - t) + t, rgb);
    return true;
  }
  if (picture == "vignetteblurshape" || picture == "vignetteblurtype") {
    // Stripes sharp in the middle, softened outside it: the shape items vary the sharp area, the
    // type items what the surround becomes.
    const bool shapes = picture == "vignetteblurshape";
    const int shape = shapes ? id - 4800 : 1;
    const int type = shapes ? 0 : id - 4900;
    const double t = Clamp01((ShapeDistance(shape, x, y, w, h) - 0.55) / 0.35);
    const double sharp = Scene(x, y, h);
    const double blurred = 0.5 + 0.15 * (1.0 - double(y) / (h - 1));
    double around;
    switch (type) {
      case 1: around = blurred + 0.3; break;                   // brightened blur
      case 2: around = 0.5 * (sharp + blurred); break;         // finer blur: the stripes show faintly
      case 3: around = 0.98; break;                            // fade to near-white
      default: around = blurred;
    }
    Grey(sharp * (1 - t) + around * t, rgb);
    return true;
  }
  if (picture == "graduated") {
    GraduatedPresetPixel(id - 2010, x, y, h, rgb);
    return true;
  }
  if (picture == "bicolor") {
    BiColorPresetPixel(id - 1000, x, y, h, rgb);
    return true;
  }
  if (picture == "graduatedfog") {
    GraduatedFogPixel(id - 1800, x, y, w, h, rgb);
    return true;
  }
  if (picture == "thermal") {
    const double u = double(x) / (w - 1), v = double(y) / (h - 1);
    const double shade = 1.0 - 0.2 * v;
    if (id == 3900) {
      // Purple through magenta to orange.
      const double r = u < 0.5 ? 0.45 + 0.9 * u : 0.9 + 0.2 * (u - 0.5);
      const double g = u < 0.5 ? 0.1 : 0.1 + 1.0 * (u - 0.5);
      const double b = u < 0.5 ? 0.55 + 0.3 * u : 0.7 - 1.3 * (u - 0.5);
      rgb[0] = int(255 * Clamp01(r * shade));
      rgb[1] = int(255 * Clamp01(g * shade));
      rgb[2] = int(255 * Clamp01(b * shade));
    } else {
      // Greens from dark to light.
      rgb[0] = int(255 * Clamp01((0.05 + 0.45 * u) * shade));
      rgb[1] = int(255 * Clamp01((0.2 + 0.8 * u) * shade));
      rgb[2] = int(255 * Clamp01((0.05 + 0.25 * u) * shade));
    }
    return true;
  }
  return false;
}
