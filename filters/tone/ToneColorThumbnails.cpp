// The method thumbnails of Dezoro Rivari, Colorize and B/W Conversion's Tonal Enhancer, drawn by
// the bitmap generator at build time: one strip of foliage under a band of sky, rendered with
// each method's own arithmetic and curves, so each list item shows what its method does.
#include <cmath>
#include <cstdint>
#include <string>

#include "PointFilter.h"
#include "PointFrame.h"
#include "ToneColorPixels.h"

namespace {

uint32_t Hash(int x, int y) {
  uint32_t h = uint32_t(x) * 2246822519u + uint32_t(y) * 3266489917u;
  h = (h ^ (h >> 15)) * 668265263u;
  return h ^ (h >> 13);
}

// Leaves from yellow-green to deep green, lit from the left.
void Foliage(int x, int y, int w, int h, int out[3]) {
  const double u = double(x) / (w - 1), v = double(y) / (h - 1);
  if (v < 0.22) {
    out[0] = 140, out[1] = 180, out[2] = 230;
    return;
  }
  const double leaf = 0.5 + 0.5 * std::sin(x * 0.7 + std::cos(y * 1.1) * 2.5);
  const double light = 0.75 + 0.25 * (1.0 - u);
  const int n = int(Hash(x, y) % 30);
  out[0] = int((60 + 60 * leaf) * light) + n / 2;
  out[1] = int((130 + 70 * leaf) * light) + n;
  out[2] = int((35 + 25 * (1 - leaf)) * light) + n / 3;
}

// The pixel of a method thumbnail: the foliage sample through one filter's per-pixel object.
template <typename Pixel>
void Through(const Pixel& pixel, int x, int y, int width, int height, int rgb[3]) {
  int s[3];
  Foliage(x, y, width, height, s);
  int32_t v[3];
  for (int k = 0; k < 3; ++k) v[k] = tav::point::In8(uint8_t(s[k] > 255 ? 255 : s[k]));
  pixel(v[0], v[1], v[2]);
  for (int k = 0; k < 3; ++k) rgb[k] = tav::point::Out8(v[k]);
}

}  // namespace

// The generator's hook: true with the colour of (x, y) when the picture is one of these.
bool ToneColorThumbnailPixel(const std::string& picture, int id, int x, int y, int width, int height, int rgb[3]) {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  if (picture == "indiansummer" && id >= 3200 && id <= 3203) {
    Through(tav::tone::IndianSummerPixel{80, id - 3200}, x, y, width, height, rgb);
    return true;
  }
  if (picture == "colorize" && id >= 2800 && id <= 2805) {
    // Methods 0..5 at the default colour and Strength, without protection.
    static ToneCurve protect, red, green, blue;
    static int built = -1;
    const int32_t method = id - 2800;
    const tavColor color{220 / 255.0, 140 / 255.0, 20 / 255.0};
    if (built != id) {
      const int32_t* k = tav::tone::kColorizeProtection;
      tav::point::BuildProtectionCurve(protect, 0, 0, k[0], k[1], k[2], 2, k[3]);
      tav::tone::BuildColorizeCurve(red, 220, 60, method == 5);
      tav::tone::BuildColorizeCurve(green, 140, 60, method == 5);
      tav::tone::BuildColorizeCurve(blue, 20, 60, method == 5);
      built = id;
    }
    Through(tav::tone::ColorizePixel(protect.zero, red.zero, green.zero, blue.zero, method, 60, color), x, y, width,
            height, rgb);
    return true;
  }
  if (picture == "bwconversion" && id >= 1500 && id <= 1502) {
    // The Tonal Enhancer's methods 0..2 through a green filter (hue 150), so the foliage shows.
    static ToneCurve protect, tone;
    static int built = -1;
    if (built != id) {
      const int32_t* k = tav::tone::kBWProtection[1];
      tav::point::BuildProtectionCurve(protect, 0, 0, k[0], k[1], k[2], 2, k[3]);
      tav::tone::BuildBWToneCurve(tone, 1, 0, 0, id - 1500, 0, 0);
      built = id;
    }
    Through(tav::tone::BWConversionPixel{protect.zero, tone.zero, tav::tone::BWWeightsOfHue(150), 100}, x, y, width,
            height, rgb);
    return true;
  }
  return false;
}
