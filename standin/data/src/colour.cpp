/*
 * Converts pixels between grey, RGB, CMYK and Lab, and samples between 8-bit, 16-bit host and
 * 16-bit file scales. ConvertImage walks an image and hands each pixel to ConvertColour, which
 * goes by way of RGB unless both kinds are equal; the Lab legs run through linear light and XYZ in
 * doubles. Depth is a separate step: ConvertColour keeps the scale of its input, and ConvertDepth
 * rescales planes without touching the colour kind. Nothing here keeps state between calls.
 */
#include "standin/colour.h"

#include <algorithm>
#include <cmath>

#include "standin/error.h"

namespace standin {

namespace {

// D65 white of CIELAB, and sRGB's primaries under D65.
constexpr double kWhiteX = 0.95047, kWhiteY = 1.0, kWhiteZ = 1.08883;
constexpr double kDelta = 6.0 / 29.0;

int32_t Clamp(int64_t v, int32_t max) { return int32_t(v < 0 ? 0 : v > max ? max : v); }
// The limits are tested before the cast, so a double too large for int32_t is never converted.
int32_t RoundClamp(double v, int32_t max) {
  return v <= 0 ? 0 : v >= max ? max : int32_t(std::floor(v + 0.5));
}

double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
// Lab can name colours outside sRGB, whose linear channels fall below 0 or above 1. Each channel
// is cut on its own, so such a colour does not survive a round trip.
double FromLinear(double c) {
  c = std::clamp(c, 0.0, 1.0);
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}
// The cube root gives way to a straight line near 0; both pieces equal 6/29 at t = kDelta cubed,
// which is why LabFInverse switches at kDelta itself.
double LabF(double t) {
  return t > kDelta * kDelta * kDelta ? std::cbrt(t) : t / (3 * kDelta * kDelta) + 4.0 / 29.0;
}
double LabFInverse(double t) { return t > kDelta ? t * t * t : 3 * kDelta * kDelta * (t - 4.0 / 29.0); }

// Each matrix row sums to the white point, so equal r, g and b give A = B = 0: white at 8 bits
// becomes 255, 128, 128. At 16 bits the neutral value is 128 * 32768 / 255, stored as 16448, the
// same value Depth8To16 gives for 128.
void RGBToLab(const int32_t* rgb, int32_t* lab, int32_t max) {
  const double r = ToLinear(double(rgb[0]) / max), g = ToLinear(double(rgb[1]) / max),
               b = ToLinear(double(rgb[2]) / max);
  const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  const double fx = LabF(x / kWhiteX), fy = LabF(y / kWhiteY), fz = LabF(z / kWhiteZ);
  const double L = 116 * fy - 16, A = 500 * (fx - fy), B = 200 * (fy - fz);
  if (max == 255) {
    lab[0] = RoundClamp(L * 255 / 100, 255);
    lab[1] = RoundClamp(std::round(A) + 128, 255);
    lab[2] = RoundClamp(std::round(B) + 128, 255);
  } else {
    lab[0] = RoundClamp(L * max / 100, max);
    lab[1] = RoundClamp((A + 128) * max / 255, max);
    lab[2] = RoundClamp((B + 128) * max / 255, max);
  }
}

void LabToRGB(const int32_t* lab, int32_t* rgb, int32_t max) {
  double L, A, B;
  if (max == 255) {
    L = lab[0] * 100.0 / 255;
    A = lab[1] - 128.0;
    B = lab[2] - 128.0;
  } else {
    L = lab[0] * 100.0 / max;
    A = lab[1] * 255.0 / max - 128;
    B = lab[2] * 255.0 / max - 128;
  }
  const double fy = (L + 16) / 116, fx = fy + A / 500, fz = fy - B / 200;
  const double x = kWhiteX * LabFInverse(fx), y = kWhiteY * LabFInverse(fy),
               z = kWhiteZ * LabFInverse(fz);
  const double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
  const double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
  const double b = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
  rgb[0] = RoundClamp(FromLinear(r) * max, max);
  rgb[1] = RoundClamp(FromLinear(g) * max, max);
  rgb[2] = RoundClamp(FromLinear(b) * max, max);
}

}  // namespace

// in and out may be the same array, since the input is copied to src before out is written.
// Out-of-range input is clamped, also when the kinds are equal.
void ConvertColour(PlColourKind from, PlColourKind to, int bits, const int32_t* in, int32_t* out,
                   ColourMaths maths) {
  const int32_t max = bits == 8 ? 255 : PL_MAX_SAMPLE16;
  const int nIn = ColourPlanesOf(from);
  int32_t src[4] = {0, 0, 0, 0};
  for (int i = 0; i < nIn; ++i) src[i] = Clamp(in[i], max);
  if (from == to) {
    for (int i = 0; i < nIn; ++i) out[i] = src[i];
    return;
  }
  // Everything goes through RGB.
  int32_t rgb[3];
  switch (from) {
    case kPlColourRGB: std::copy(src, src + 3, rgb); break;
    case kPlColourGrey: rgb[0] = rgb[1] = rgb[2] = src[0]; break;
    case kPlColourCMYK:
      // Planes hold max - ink, so multiplying by the K plane darkens: 128 with K 200 at 8 bits
      // gives 100.
      for (int i = 0; i < 3; ++i) rgb[i] = int32_t(int64_t(src[i]) * src[3] / max);
      break;
    case kPlColourLab:
      if (maths == ColourMaths::kPlain)
        std::copy(src, src + 3, rgb);
      else
        LabToRGB(src, rgb, max);
      break;
  }
  switch (to) {
    case kPlColourRGB: std::copy(rgb, rgb + 3, out); break;
    // The weights add up to 6, so a grey pixel keeps its exact value.
    case kPlColourGrey: out[0] = (2 * rgb[0] + 3 * rgb[1] + rgb[2]) / 6; break;
    case kPlColourCMYK: {
      // The largest channel becomes K and the others are scaled up by it: RGB 200, 100, 50 gives
      // 255, 128, 64 with K 200, which converts back exactly. Black would divide by 0, so it gets
      // no coloured ink and K 0, which is full black ink.
      const int32_t k = std::max({rgb[0], rgb[1], rgb[2]});
      for (int i = 0; i < 3; ++i)
        out[i] = k == 0 ? max : int32_t((int64_t(rgb[i]) * max + k / 2) / k);
      out[3] = k;
      break;
    }
    case kPlColourLab:
      if (maths == ColourMaths::kPlain)
        std::copy(rgb, rgb + 3, out);
      else
        RGBToLab(rgb, out, max);
      break;
  }
}

uint16_t Depth8To16(uint16_t v) { return uint16_t((uint32_t(std::min<uint16_t>(v, 255)) * 32768 + 127) / 255); }
uint16_t Depth16To8(uint16_t h) {
  return uint16_t((uint32_t(std::min<uint16_t>(h, PL_MAX_SAMPLE16)) * 255 + 16384) / 32768);
}
// The largest input gives a sum of 2^31 - 1, which still fits 32 bits. The host scale has about
// half as many steps, so file values 1 and 2 both become 1.
uint16_t FileToHost16(uint16_t v) { return uint16_t((uint32_t(v) * 32768 + 32767) / 65535); }
uint16_t HostToFile16(uint16_t h) {
  return uint16_t((uint32_t(std::min<uint16_t>(h, PL_MAX_SAMPLE16)) * 65535 + 16384) / 32768);
}

Image ConvertImage(const Image& image, PlColourKind to, ColourMaths maths) {
  if (image.colour == to) return image;
  Image result = Image::Make(image.width, image.height, image.bits, to, false);
  // Alpha is copied as it is, being no part of the colour; Make is told to create none.
  result.alpha = image.alpha;
  const int nIn = image.ColourPlanes(), nOut = result.ColourPlanes();
  int32_t in[4], out[4];
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      for (int p = 0; p < nIn; ++p) in[p] = image.planes[size_t(p)].At(x, y);
      ConvertColour(image.colour, to, image.bits, in, out, maths);
      for (int p = 0; p < nOut; ++p) result.planes[size_t(p)].Set(x, y, uint16_t(out[p]));
    }
  }
  return result;
}

Image ConvertDepth(const Image& image, int bits) {
  if (bits != 8 && bits != 16) throw DataError("unsupported depth " + std::to_string(bits));
  if (image.bits == bits) return image;
  // Make creates alpha exactly when the source has it, so the dereference of result.alpha below is
  // valid.
  Image result = Image::Make(image.width, image.height, bits, image.colour, image.alpha.has_value());
  auto convert = [&](const Plane& src, Plane& dst) {
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x)
        dst.Set(x, y, bits == 16 ? Depth8To16(src.At(x, y)) : Depth16To8(src.At(x, y)));
  };
  for (size_t p = 0; p < image.planes.size(); ++p) convert(image.planes[p], result.planes[p]);
  if (image.alpha) convert(*image.alpha, *result.alpha);
  return result;
}

}  // namespace standin
