// The rotated gradient of the graduated and bi-colour filters and the two tints they lay along it:
// an offset weighted by brightness and written with the frame's clamp, or one that every result
// leaves through the soft-clipping output curve.
#ifndef TAV_GRADIENT_TINT_H
#define TAV_GRADIENT_TINT_H

#include <algorithm>
#include <cmath>

#include "PointFilter.h"
#include "PositionalFrame.h"
#include "ToneCurve.h"

namespace tav::position {

// The gradient axis over the whole input image: its centre, the divisor D = cx + cy (1 for images
// of at most 2 x 2 pixels, which have no distance to scale by) and the axis steps, the sine and
// cosine of the rotation's angle times `scale`, truncated. Positions are 64-bit.
struct GradientAxis {
  int64_t cx, cy, d;
  int32_t sn, cs;
  GradientAxis(int32_t width, int32_t height, int32_t rotation, double scale)
      : cx((int64_t(width) - 1) / 2),
        cy((int64_t(height) - 1) / 2),
        d(NonZero(cx + cy)),
        sn(TruncSat(std::sin(GradientAngle(rotation)) * scale)),
        cs(TruncSat(std::cos(GradientAngle(rotation)) * scale)) {}
};

// The dithered position of each pixel along the axis: t = Q / D + (r mod 6) + 1021, limited to
// 0..top, one dither step per pixel in the loop's order.
struct GradientWalk {
  GradientAxis axis;
  Dither dither;
  int64_t top;
  int64_t rowTerm = 0;
  void Row(int32_t y) { rowTerm = (int64_t(y) - axis.cy) * axis.sn; }
  void Skip(int64_t pixels) { dither.Skip(uint64_t(pixels)); }  // Next draws once a pixel
  int32_t Next(int32_t x) {
    const int64_t q = (int64_t(x) - axis.cx) * axis.cs + rowTerm;
    return int32_t(Clamp64(q / axis.d + Dither::Bits15(dither.Step()) % 6 + 1021, 0, top));
  }
};

// An offset tint: k = gradient[t] indexes the colour curves; the offset, weighted by the pixel's
// brightness and the opacity, is added and the frame clamps.
struct OffsetTintPixel {
  GradientWalk walk;
  const ToneCurve& gradient;
  const ToneCurve& weight;
  const ToneCurve* curves[3];
  int32_t opacity;
  void Row(int32_t y) { walk.Row(y); }
  void Skip(int64_t pixels) { walk.Skip(pixels); }
  void operator()(int32_t x, int32_t v[3], const int32_t*) {
    const int32_t k = gradient[walk.Next(x)];
    const int32_t w = weight[(v[0] + v[1] + v[2]) / 3];
    for (int c = 0; c < 3; ++c) v[c] = std::clamp(v[c] + ((*curves[c])[k] * w) / 200 * opacity / 80, 0, 2047);
  }
};

// A soft-clipped tint: the offset, weighted by opacity x brightness / 16000, is added, held in
// -1000..3000 and the result looked up in the output curve.
struct SoftClipTintPixel {
  GradientWalk walk;
  const ToneCurve& gradient;
  const ToneCurve& weight;
  const ToneCurve* curves[3];
  const ToneCurve& output;
  int32_t opacity;
  void Row(int32_t y) { walk.Row(y); }
  void Skip(int64_t pixels) { walk.Skip(pixels); }
  void operator()(int32_t x, int32_t v[3], const int32_t*) {
    const int32_t k = gradient[walk.Next(x)];
    const int32_t strength = opacity * weight[(v[0] + v[1] + v[2]) / 3];
    for (int c = 0; c < 3; ++c) v[c] = output[std::clamp(v[c] + ((*curves[c])[k] * strength) / 16000, -1000, 3000)];
  }
};

// The list value of each colour set's first preset for Graduated and Bi-Color: the built-in host's
// list has a title row before each set (1, 6, 11, ...), another host's list none (0, 4, 8, ...).
template <size_t Sets>
void SetGroupStarts(bool hostIsBuiltIn, int32_t (&groupStart)[Sets]) {
  for (size_t s = 0; s < Sets; ++s) groupStart[s] = int32_t(s) * (hostIsBuiltIn ? 5 : 4) + (hostIsBuiltIn ? 1 : 0);
}

// The preset tints' settings in their reading order: Rotation, Vertical Shift, Blend and Opacity
// held to their ranges, the preset as stored (each filter gives a value outside its list a meaning),
// then the two protections.
struct PresetGradientSettings {
  int32_t& rotation;
  int32_t& shift;
  int32_t& blend;
  int32_t& opacity;
  int32_t& popup;
  int32_t& shadows;
  int32_t& highlights;
  template <size_t N>
  void Read(tavHostInterface& host, const tav::params::IntParam (&params)[N],
            const tav::point::ProtectionTable& protection) {
    tav::params::Read(host, tav::params::Find(params, "slider1val"), rotation);
    tav::params::Read(host, tav::params::Find(params, "slider2val"), shift);
    tav::params::Read(host, tav::params::Find(params, "slider3val"), blend);
    tav::params::Read(host, tav::params::Find(params, "slider4val"), opacity);
    tav::params::ReadAsIs(host, tav::params::Find(params, "popup"), popup);
    tav::params::Read(host, protection.Shadows(), shadows);
    tav::params::Read(host, protection.Highlights(), highlights);
  }
};

// A colour from the store kept in 0..1 per channel (NaN counts as 0).
inline double UnitChannel(double c) { return c > 0.0 ? (c < 1.0 ? c : 1.0) : 0.0; }

}  // namespace tav::position

#endif  // TAV_GRADIENT_TINT_H
