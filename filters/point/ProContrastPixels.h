// Statistics, levels curves and per-pixel arithmetic of ProContrast (Duz Ivuzavor).
//
// The statistics come from the reduced picture that the prefilter call carries: three histograms
// of 2048 bins, the channel means and black and white points at 1.5 % and 10 % of the pixels.
// Sums and counts are 64-bit: a channel sum reaches count x 2047, past 32 bits for pictures of
// about a million pixels. A picture without pixels gives means 0, black points 0, white 2047.
#ifndef TAV_PRO_CONTRAST_PIXELS_H
#define TAV_PRO_CONTRAST_PIXELS_H

#include <cstdint>

#include "PixelLanes.h"
#include "ToneCurve.h"
#include "tavImage.h"

namespace tav::procontrast {

inline constexpr int32_t kBins = 2048;

// Per channel (red, green, blue).
struct Statistics {
  int32_t channelMean[3];
  int32_t blackPoint15[3];
  int32_t blackPoint10[3];
  int32_t whitePoint15[3];
  int32_t whitePoint10[3];
};

// Histograms and sums as the walk gathers them.
struct Histograms {
  int32_t bins[3][kBins];
  int64_t sum[3];
  int64_t count;  // pixels
};

// Black point at threshold t: the bin whose addition brings the running total from bin 0 up to t,
// plus one; 0 when t < 1.
int32_t BlackPoint(const int32_t* bins, int64_t t);
// White point at threshold t: likewise from bin 2047 down, minus one; 2047 when t < 1.
int32_t WhitePoint(const int32_t* bins, int64_t t);

// Means and points from the histograms (count 0: the empty picture's values).
Statistics StatisticsOf(const Histograms& h);

// Walks the whole picture as the pixel loops walk their input: 48 bits per pixel read as 16-bit
// samples, 24 as 8-bit samples. Any other picture (no image, not three planes) counts as a
// picture without pixels: its planes cannot be read as three.
void GatherHistograms(_tavImage* image, int32_t level, Histograms* out);

// The parameters the curves are built from; each 0..100.
struct Settings {
  int32_t correctContrast;    // s1
  int32_t correctColorCast;   // s2
  int32_t protectShadows;     // sh
  int32_t protectHighlights;  // hl
};

// Levels of one channel: black and white point.
struct Levels {
  int32_t black;
  int32_t white;
};

// The levels of the three channels for the settings and statistics.
void ChannelLevels(const Settings& s, const Statistics& st, Levels out[3]);

// One channel's curve: levels, clamp, highlight and shadow softening; no bulge yet.
void BuildLevelsCurve(ToneCurve& curve, const Levels& levels, const Settings& s);

// All three curves: levels, then the bulge that moves each channel's mean toward the grey.
void BuildCurves(const Settings& s, const Statistics& st, ToneCurve* curves[3]);

// Per pixel: each channel moves toward the pixel's luminance by up to 12 % (k = 100 - s1 / 8)
// and is looked up in its own curve. With s1 in 0..100 and values in 0..2047 the index stays in
// 0..2047.
struct Pixel {
  int32_t k;
  const int32_t* red;
  const int32_t* green;
  const int32_t* blue;

  Pixel(int32_t correctContrast, const int32_t* r, const int32_t* g, const int32_t* b)
      : k(100 - correctContrast / 8), red(r), green(g), blue(b) {}

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t lum = (r + g + b) / 3;
    r = red[lum + ((r - lum) * k) / 100];
    g = green[lum + ((g - lum) * k) / 100];
    b = blue[lum + ((b - lum) * k) / 100];
  }

#if defined(__SSE2__)
  // The same on four pixels of 0..2047 (the frame's input); each product is at most 2047 x 100,
  // below 2^22, where the quotients by reciprocals are exact.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace tav::point::lanes;
    const __m128i lum = QuotientBy(Add(Add(r, g), b), Divisor(3));
    const __m128 kf = _mm_set1_ps(float(k));
    const Divisor hundred(100);
    const auto at = [&](__m128i c) { return Add(lum, QuotientBy(_mm_mul_ps(Float(Sub(c, lum)), kf), hundred)); };
    r = Look(red, at(r));
    g = Look(green, at(g));
    b = Look(blue, at(b));
  }
#endif
};

}  // namespace tav::procontrast

#endif  // TAV_PRO_CONTRAST_PIXELS_H
