// The list thumbnails of Dozeza Doduvoza (Pop Art colour sets, Weird Dreams colour sets, Weird
// Lines styles) and of Flux's methods, drawn by the bitmap generator at build time: a small
// colourful sample picture rendered with each item's own arithmetic at the default sliders,
// beside a small box blur of itself standing for the host's blur.
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DetailStylizerPixels.h"
#include "FluxPixels.h"
#include "ToneCurve.h"

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3
};

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// A blue sky over green ground with an orange sun and a dark tree trunk.
void Sample(int x, int y, int w, int h, int out[3]) {
  const double u = double(x) / (w - 1), v = double(y) / (h - 1);
  const double sun = std::exp(-((u - 0.3) * (u - 0.3) * 30.0 + (v - 0.35) * (v - 0.35) * 6.0));
  const bool ground = v > 0.62 + 0.08 * std::sin(u * 9.0);
  const bool trunk = u > 0.72 && u < 0.78 && v > 0.25;
  double r = ground ? 60 + 40 * u : 90 + 60 * v, g = ground ? 130 - 30 * v : 140 + 60 * v, b = ground ? 50 : 230;
  r += 200 * sun, g += 90 * sun, b -= 180 * sun;
  if (trunk) r = 70, g = 45, b = 30;
  out[0] = Clamp255(int(r));
  out[1] = Clamp255(int(g));
  out[2] = Clamp255(int(b));
}

// The picture's working values and a box blur of them.
struct Source {
  int w, h;
  std::vector<int32_t> in, blurred;
  Source(int width, int height) : w(width), h(height), in(size_t(w) * h * 3), blurred(size_t(w) * h * 3) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int s[3];
        Sample(x, y, w, h, s);
        for (int k = 0; k < 3; ++k) in[At(x, y) + k] = s[k] << 3;
      }
    constexpr int kRadius = 2;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k) {
          int32_t sum = 0, n = 0;
          for (int j = -kRadius; j <= kRadius; ++j)
            for (int i = -kRadius; i <= kRadius; ++i, ++n) sum += in[At(x + i, y + j) + k];
          blurred[At(x, y) + k] = sum / n;
        }
  }
  size_t At(int x, int y) const {
    x = x < 0 ? 0 : x >= w ? w - 1 : x;
    y = y < 0 ? 0 : y >= h ? h - 1 : y;
    return (size_t(y) * w + x) * 3;
  }
};

uint8_t Out8(int32_t v) { return uint8_t(v < 0 ? 0 : v >= 2048 ? 255 : v >> 3); }

template <typename Pixel>
Picture Render(const Source& src, Pixel pixel) {
  Picture p{src.w, src.h, std::vector<uint8_t>(size_t(src.w) * src.h * 3)};
  for (int y = 0; y < src.h; ++y) {
    pixel.Row(y);
    for (int x = 0; x < src.w; ++x) {
      const size_t at = src.At(x, y);
      int32_t v[3] = {src.in[at], src.in[at + 1], src.in[at + 2]};
      pixel(x, v, &src.blurred[at]);
      for (int k = 0; k < 3; ++k) p.rgb[at + k] = Out8(v[k]);
    }
  }
  return p;
}

// Flux over the sample, its box blur as the map, with shifts of a few pixels.
Picture RenderFlux(const Source& src, int32_t method) {
  constexpr int32_t kGain = 400;
  Picture p{src.w, src.h, std::vector<uint8_t>(size_t(src.w) * src.h * 3)};
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) {
      const int32_t* c = &src.blurred[src.At(x, y)];
      int32_t o[3];
      if (method <= 1) {
        const int32_t s = tav::flux::Shift(c[0], kGain);
        const std::vector<int32_t>& from = method == 0 ? src.blurred : src.in;
        for (int k = 0; k < 3; ++k) o[k] = from[src.At(x + s, y + s) + k];
      } else {
        const int32_t s0 = tav::flux::Shift(c[0], kGain), s1 = tav::flux::Shift(c[1], kGain),
                      s2 = tav::flux::Shift(c[2], kGain);
        tav::flux::Spread(method, src.blurred[src.At(x + s0, y + s0)], src.blurred[src.At(x - s1, y + s1) + 1],
                          src.blurred[src.At(x + s2, y - s2) + 2], o);
      }
      for (int k = 0; k < 3; ++k) p.rgb[src.At(x, y) + k] = Out8(o[k]);
    }
  return p;
}

const Picture* Draw(const std::string& picture, int id, int w, int h) {
  using namespace tav::stylize;
  static std::map<int, Picture> drawn;
  auto it = drawn.find(id);
  if (it != drawn.end()) return &it->second;
  const Source src(w, h);
  if (picture == "popart") {
    const Slopes slopes = PopArtSlopes(id - 4400);
    ToneCurve red, green, blue;
    const int32_t s[3] = {slopes.red, slopes.green, slopes.blue};
    ToneCurve* curves[3] = {&red, &green, &blue};
    for (int k = 0; k < 3; ++k) {
      curves[k]->SetLinear(1024, s[k]);
      curves[k]->Clamp();
    }
    return &(drawn[id] = Render(src, PopArtPixel{red.zero, green.zero, blue.zero, 15, 40, 2148}));
  }
  if (picture == "weirddreams") {
    const WeirdDreamsPixel pixel{id - 5000, WeirdDreamsOffset(WeirdDreamsRadius(60))};
    return &(drawn[id] = Render(src, pixel));
  }
  if (picture == "weirdlines") return &(drawn[id] = Render(src, WeirdLinesPixel{id - 5100, 4 * 50 + 2}));
  if (picture == "flux") return &(drawn[id] = RenderFlux(src, id - 3600));
  return nullptr;
}

}  // namespace

bool StylizeThumbnailPixel(const std::string& picture, int id, int x, int y, int width, int height, int rgb[3]) {
  const Picture* p = Draw(picture, id, width, height);
  if (p == nullptr || x < 0 || y < 0 || x >= p->width || y >= p->height) return false;
  const uint8_t* c = &p->rgb[(size_t(y) * p->width + x) * 3];
  rgb[0] = c[0];
  rgb[1] = c[1];
  rgb[2] = c[2];
  return true;
}
