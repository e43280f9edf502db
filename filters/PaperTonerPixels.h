// Curves and per-pixel arithmetic of PaperToner (Dediz Idaru).
//
// Every pixel is reduced to the plain average of its channels, and that grey level is looked up
// in three curves, one per output channel, built for the chosen paper tone.
#ifndef TAV_PAPER_TONER_PIXELS_H
#define TAV_PAPER_TONER_PIXELS_H

#include <cstdint>

#include "ToneCurve.h"

namespace tav::papertoner {

inline constexpr int32_t kToneCount = 8;

// The slider value remapped in three straight segments: the upper third acts ever more strongly.
int32_t ToneStrength(int32_t strength);

// The three curves: the clamped identity, the protection of shadows (widths 3 x sh) and
// highlights (3 x hl), then the tone's steps. A tone outside 0..7 adds no steps.
void BuildCurves(int32_t strength, int32_t tone, int32_t sh, int32_t hl, ToneCurve* curves[3]);

struct Pixel {
  const int32_t* red;
  const int32_t* green;
  const int32_t* blue;

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t m = (r + g + b) / 3;
    r = red[m];
    g = green[m];
    b = blue[m];
  }
};

}  // namespace tav::papertoner

#endif  // TAV_PAPER_TONER_PIXELS_H
