// The method thumbnails of Dezoro Rivari, drawn by the bitmap generator at build time: one strip
// of foliage under a band of sky, rendered with each method's own arithmetic at a strong setting,
// so each list item shows the tint of its method.
#include <cmath>
#include <cstdint>
#include <string>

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

}  // namespace

// The generator's hook: true with the colour of (x, y) when the picture is one of these.
bool ToneColorThumbnailPixel(const std::string& picture, int id, int x, int y, int width, int height, int rgb[3]) {
  if (picture != "indiansummer" || id < 3200 || id > 3203) return false;
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  int s[3];
  Foliage(x, y, width, height, s);
  int32_t r = tav::point::In8(uint8_t(s[0] > 255 ? 255 : s[0]));
  int32_t g = tav::point::In8(uint8_t(s[1] > 255 ? 255 : s[1]));
  int32_t b = tav::point::In8(uint8_t(s[2] > 255 ? 255 : s[2]));
  tav::tone::IndianSummerPixel{80, id - 3200}(r, g, b);
  rgb[0] = tav::point::Out8(r);
  rgb[1] = tav::point::Out8(g);
  rgb[2] = tav::point::Out8(b);
  return true;
}
