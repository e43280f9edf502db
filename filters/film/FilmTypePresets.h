// The preset tables of the three film filters: constant data, applied only as parameter writes.
// Curve points lie in the designer's 160 x 160 curve space, y growing downward.
#ifndef TAV_FILM_TYPE_PRESETS_H
#define TAV_FILM_TYPE_PRESETS_H

#include <cstdint>
#include <vector>

#include "FilmModel.h"

namespace tav::film {

// Hue order of every table: red, yellow, green, cyan, blue, magenta.
struct FilmPreset {
  const char* name;
  int32_t sensitivity[6];
  int32_t saturation[6];
  int32_t grain[5];  // "graintype", "opacityhilights", "opacitymidtones", "opacityshadows", "grainsaturation"
  CurvePoints luminance, red, green, blue;
};

struct CrossBalancePreset {
  const char* name;
  int32_t saturation[6];
  CurvePoints luminance, red, green, blue;
};

// A row of the Cross Processing method list; group headers take a position of their own.
struct CrossProcessingRow {
  const char* key;
  const char* text;   // en:us
  const char* image;  // thumbnail parameter, null for a header
  int32_t bitmapId;
  bool header;
  int32_t saturation[6];
  int32_t sensitivity[6];
  int32_t gamma;       // "gammaslider"
  int32_t saturationOverall;  // "saturation"
  CurvePoints luminance, red, green, blue;
};

extern const FilmPreset kFilmPresets[33];
extern const CrossBalancePreset kCrossBalancePresets[6];
extern const CrossProcessingRow kCrossProcessingRows[21];

}  // namespace tav::film

#endif  // TAV_FILM_TYPE_PRESETS_H
