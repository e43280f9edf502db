// The per-pixel arithmetic of the four Dozeza Doduvoza styles, over 11-bit working values: the
// input pixel's in v (planes 0, 1, 2) and its blurred copy's in s. Each writes its three results
// back into v as working values; the frame limits them to 0..2047 and writes them at the image's
// depth. A byte value is the working value >> 3: the 8-bit sample, or a 16-bit sample's high
// byte; a byte result b is handed back as 8 b, which the frame writes as b (8 bits) or 256 b
// (16 bits).
#ifndef TAV_DETAIL_STYLIZER_PIXELS_H
#define TAV_DETAIL_STYLIZER_PIXELS_H

#include <cmath>
#include <cstdint>

namespace tav::stylize {

inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }
inline int32_t Min255(int32_t v) { return v > 255 ? 255 : v; }
inline int32_t Limit255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// ---- Pop Art ---------------------------------------------------------------------------------

// Blur radius constant of Pop Art for its Size: size / 4 + 4, kept in 4..30.
inline int32_t PopArtRadius(int32_t size) {
  const int32_t r = size / 4 + 4;
  return r < 4 ? 4 : r > 30 ? 30 : r;
}

// The slopes (percent) of the red, green and blue curves of a colour set; 6 and every value
// outside 0..5 take the seventh set.
struct Slopes {
  int32_t red, green, blue;
};
inline Slopes PopArtSlopes(int32_t colorSet) {
  static constexpr Slopes kSets[7] = {{0, 100, -200},  {-80, 100, -100}, {100, 100, 100}, {100, 50, -50},
                                      {-80, 100, 120}, {200, 50, -60},   {50, 100, -10}};
  return kSets[colorSet >= 0 && colorSet <= 5 ? colorSet : 6];
}

struct PopArtPixel {
  const int32_t* red;    // the channel curves, read at 0..2047
  const int32_t* green;
  const int32_t* blue;
  int32_t brightness;    // "slider2valPA"
  int32_t saturation;    // "slider3valPA"
  int32_t threshold;     // 2148 - 20 x "slider5valPA"

  // The curve value folded back at 2048 in 21 levels.
  static int32_t Fold(int32_t v) { return 2048 - Abs((v / 100) * 200 - 2048); }

  void Row(int32_t) {}
  void Skip(int64_t) {}  // draws nothing: rows may be computed apart
  void operator()(int32_t, int32_t v[3], const int32_t* s) const {
    const int32_t gi = v[1];
    const int32_t pR = Fold(red[s[0]]), pG = Fold(green[s[1]]), pB = Fold(blue[s[2]]);
    const int32_t m = (2 * pR + pG + pB) / 4;
    const int32_t d[3] = {pR - m, pG - m, pB - m};
    const int32_t k = (Abs(d[0]) + Abs(d[1]) + Abs(d[2])) * brightness / 20;
    int32_t w = 100 - Abs(((gi + s[1]) >> 1) - threshold) / 4;
    if (w < 0) w = 0;
    const int32_t g = w * (5 * (gi - threshold) + 1024);
    for (int c = 0; c < 3; ++c) v[c] = ((k + d[c] * saturation / 25) * (100 - w) + g) / 100;
  }
};

// ---- Stairs ----------------------------------------------------------------------------------

struct StairsPixel {
  int32_t step;  // "slider3valS" + 1
  int32_t gain;  // "slider1valS"

  // The three byte results for the blurred byte values r, g, b.
  void Bytes(int32_t r, int32_t g, int32_t b, int32_t out[3]) const {
    const int32_t sum = r + g + b;
    const int32_t q = sum / step + (sum + 2) / step + (sum + 4) / step + (sum + 6) / step;
    const int32_t e = q * step / 4;
    const int32_t d = 2 * (e - sum);
    const int32_t c[3] = {r - d, g - d, b - d};
    const int32_t m = (c[0] + c[1] + c[2]) / 3;
    for (int k = 0; k < 3; ++k) out[k] = (c[k] - m) * gain / 64 + m;
  }
  void Row(int32_t) {}
  void Skip(int64_t) {}  // draws nothing: rows may be computed apart
  void operator()(int32_t, int32_t v[3], const int32_t* s) const {
    int32_t out[3];
    Bytes(s[0] >> 3, s[1] >> 3, s[2] >> 3, out);
    for (int k = 0; k < 3; ++k) v[k] = 8 * out[k];
  }
};

// ---- Weird Dreams ----------------------------------------------------------------------------

// Blur radius constant of Weird Dreams for its Size, and the offset of its bit blends.
inline int32_t WeirdDreamsRadius(int32_t size) { return size / 7 + 2; }
inline int32_t WeirdDreamsOffset(int32_t radius) {
  return radius <= 2 ? 5 : radius <= 4 ? 4 : radius <= 6 ? 3 : 2;
}

struct WeirdDreamsPixel {
  int32_t set;     // "popupWD"
  int32_t offset;  // k

  int32_t Or(int32_t x, int32_t y) const { return Min255((((x + offset) | (y + offset)) + 2 * (x | y)) / 3); }
  int32_t And(int32_t x, int32_t y) const { return Min255((((x + offset) & (y + offset)) + 2 * (x & y)) / 3); }
  int32_t Xor(int32_t x, int32_t y) const { return Min255((((x + offset) ^ (y + offset)) + 2 * (x ^ y)) / 3); }
  int32_t Or50(int32_t x) const { return Min255((((x + offset) | 50) + 2 * (x | 50)) / 3); }
  int32_t Xor6(int32_t x, int32_t y) const {
    return Min255((((x + offset) ^ (y + offset)) + 2 * (x ^ y)) / 6 + 100);
  }

  void Bytes(int32_t r, int32_t g, int32_t b, int32_t out[3]) const {
    switch (set) {
      case 0: out[0] = Or(r, b), out[1] = Xor(g, b), out[2] = And(r, g); break;
      case 1: out[0] = 255 - Or(r, g), out[1] = 255 - Xor(g, b), out[2] = 255 - And(r, g); break;
      case 2: out[0] = Or(r, g), out[1] = And(r, g), out[2] = Xor6(g, b); break;
      case 3: out[0] = 255 - Or(r, g), out[1] = 255 - And(r, g), out[2] = 255 - Xor(g, b); break;
      case 4: out[0] = Or50(r), out[1] = And(r, g), out[2] = Xor(g, b); break;
      case 5: {
        const int32_t t = Or50(r);
        out[0] = t, out[1] = Limit255(2 * t - And(r, g)), out[2] = Limit255(2 * t - Xor(g, b));
        break;
      }
      default: out[0] = r, out[1] = g, out[2] = b; break;
    }
  }
  void Row(int32_t) {}
  void Skip(int64_t) {}  // draws nothing: rows may be computed apart
  void operator()(int32_t, int32_t v[3], const int32_t* s) const {
    int32_t out[3];
    Bytes(s[0] >> 3, s[1] >> 3, s[2] >> 3, out);
    for (int k = 0; k < 3; ++k) v[k] = 8 * out[k];
  }
};

// ---- Weird Lines -----------------------------------------------------------------------------

// The nearest integer, halves to the even neighbour; |x| stays far below 2^31 here.
inline int32_t NearestEven(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

struct WeirdLinesPixel {
  int32_t mode;       // "popupWL", 0..3
  int32_t amplitude;  // 4 x "slider1valWL" + 2

  void Row(int32_t) {}
  void Skip(int64_t) {}  // draws nothing: rows may be computed apart
  void operator()(int32_t, int32_t v[3], const int32_t* s) const {
    const int32_t a = (s[0] + s[1]) >> 1;
    double j = std::sin(a / 10.0) * amplitude * 5.0;
    switch (mode) {
      case 0: {
        if (j < -amplitude) j = -amplitude;
        if (j > amplitude) j = amplitude;
        const int32_t o = NearestEven(j);
        for (int k = 0; k < 3; ++k) v[k] += o;
        break;
      }
      case 1: {
        const int32_t o = NearestEven(j * 0.5);
        for (int k = 0; k < 3; ++k) v[k] = s[k] + o;
        break;
      }
      case 2: {
        const int32_t o = NearestEven(j * 3.0) + 1024;
        for (int k = 0; k < 3; ++k) v[k] = o;
        break;
      }
      default: {
        const int32_t h = NearestEven(j) + 1024;
        for (int k = 0; k < 3; ++k) v[k] = (s[k] + 10) * h / (a + 10);
        break;
      }
    }
  }
};

}  // namespace tav::stylize

#endif  // TAV_DETAIL_STYLIZER_PIXELS_H
