// Colour maths of the host (colour services, the colour-space suite, mode conversions).
// Components are host samples: 0..255 at 8 bits, 0..32768 at 16 bits.
//   grey   g
//   RGB    R, G, B
//   CMYK   C, M, Y, K stored as max - ink
//   Lab    8-bit:  L = round(L* 255/100), a = round(a*) + 128, b likewise, clamped
//          16-bit: L = round(L* 32768/100), a = round((a* + 128) 32768/255), b likewise
// RGB -> grey is (2R + 3G + B) / 6; CMYK -> RGB is R = C K / max (likewise G, B); RGB -> CMYK
// takes K = max(R, G, B) and C = round(R max / K) (all max when K = 0); Lab is CIELAB (D65)
// over sRGB. Plain maths copies Lab channels 1:1 to and from RGB, for exact plumbing tests.
#ifndef STANDIN_COLOUR_H
#define STANDIN_COLOUR_H

#include <cstdint>

#include "pl/filter_abi.h"
#include "standin/image.h"

namespace standin {

enum class ColourMaths { kStandard, kPlain };

// Converts one colour; in and out hold ColourPlanesOf(from) and ColourPlanesOf(to) values of
// the given depth (8 or 16). Values out of range are clamped first.
void ConvertColour(PlColourKind from, PlColourKind to, int bits, const int32_t* in, int32_t* out,
                   ColourMaths maths = ColourMaths::kStandard);

// Sample-depth conversion of one value: 8 -> 16 is round(v 32768 / 255), 16 -> 8 is
// round(h 255 / 32768).
uint16_t Depth8To16(uint16_t v);
uint16_t Depth16To8(uint16_t h);

// File values of 16-bit images <-> host values: h = (v 32768 + 32767) / 65535,
// v = (h 65535 + 16384) / 32768.
uint16_t FileToHost16(uint16_t v);
uint16_t HostToFile16(uint16_t h);

// Mode conversions of a whole layer; alpha is kept (and rescaled by ConvertDepth).
Image ConvertImage(const Image& image, PlColourKind to, ColourMaths maths = ColourMaths::kStandard);
Image ConvertDepth(const Image& image, int bits);

}  // namespace standin

#endif  // STANDIN_COLOUR_H
