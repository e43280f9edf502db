// The host's colour-space suite, acquired by name through the basic suite.
//
// Records hold four components per pixel: a model's channels fill the last components in order
// and the first ones are 0: grey (0, 0, 0, g), RGB (0, R, G, B), Lab (0, L, a, b), CMYK (C, M, Y, K).
// Components follow the sample convention of their space: 0..255 in 8-bit records, 0..32768 in
// 16-bit records; CMYK is stored as max - ink.
#ifndef PL_COLORSPACE_ABI_H
#define PL_COLORSPACE_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The one place that names the suite.
#define kColorSpaceSuiteName "Photoshop ColorSpace Suite for Plug-ins"
#define kColorSpaceSuiteVersion 1

// The suite's space codes (the colour services' codes).
enum { kPlColorSpaceRGB = 0, kPlColorSpaceCMYK = 2, kPlColorSpaceLab = 3, kPlColorSpaceGrey = 4 };

// Converts count records in place from one space to another; 0, or a negative host code (an
// unknown space or a negative count) with the records unchanged.
typedef int16_t (*PlConvert8Proc)(int16_t sourceSpace, int16_t destinationSpace, uint8_t (*records)[4], int16_t count);
typedef int16_t (*PlConvert16Proc)(int16_t sourceSpace, int16_t destinationSpace, uint16_t (*records)[4],
                                   int16_t count);
// Converts count 8-bit records of sourceSpace to the monitor's RGB records (0, R, G, B).
typedef int16_t (*PlConvertToMonitorRGBProc)(int16_t sourceSpace, const uint8_t (*in)[4], uint8_t (*out)[4],
                                             int16_t count);

typedef struct ColorSpaceSuite {
  PlConvert8Proc Convert8;
  PlConvert16Proc Convert16;
  PlConvertToMonitorRGBProc ConvertToMonitorRGB;
} ColorSpaceSuite;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PL_COLORSPACE_ABI_H
