// Grain: film grain from a fixed noise table, a fine and a coarse field blurred by the host,
// weighted by the tone of a lightly softened copy of the image and added to it.
#ifndef TAV_GRAIN_H
#define TAV_GRAIN_H

#include <cstdint>
#include <memory>

#include "ToneCurve.h"
#include "ipmLUFilter.h"

namespace tav::grain {

inline constexpr int32_t kTableSize = 16384;  // entries of the noise table; positions wrap with kTableSize - 1

// The constants of a grain size (0 "Ultra Fine" .. 3 "Coarse"; every other value as "Extra Coarse").
struct GrainSize {
  int32_t amplitude;  // K
  double fineSigma;   // d1
  double coarseSigma; // d2
  bool doubled;       // deviations from 1024 doubled (sizes above 2)
};
GrainSize GrainSizeOf(int32_t size);

// The largest softening of the image any setting asks for, before the scale: (d1 + d2) / 2 x
// (100 + 100) / 120 of "Extra Coarse".
double LargestSoftening();

// The table position b of column 0 of row y, before the mask: every pixel of the row adds 8 x x
// (32-bit wrapping arithmetic; only the low 14 bits count).
uint32_t RowPosition(const int32_t* table, int32_t y);

// Pass 1 for one pixel at table position b: the three values of the fine field and of the
// coarse field (working values, not yet limited).
void NoisePixel(const int32_t* table, uint32_t b, double scale, int32_t sat2, int32_t amplitude, int32_t fine[3],
                int32_t coarse[3]);

// Pass 2 for one pixel: the softened pixel after the protection curve p, the two blurred fields,
// the tone amplitudes H, M, S; out gets the three output working values.
struct Tone {
  int32_t highlights, midtones, shadows;  // H, M, S
  bool doubled;
};
void GrainPixel(const Tone& tone, const int32_t p[3], const int32_t fine[3], const int32_t coarse[3],
                int32_t out[3]);

}  // namespace tav::grain

class Grain : public ipmLUFilter {
 public:
  explicit Grain(_tavHost* host);
  ~Grain() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  void GetFilterMargin(int margin[2], double scale) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

  // One pixel loop: the level's member for 8- or 16-bit samples.
  template <int32_t Level, typename Sample>
  int32_t Loop(IPM_CALL_FILTER* call);

 private:
  friend struct LoopMemberAccess;  // the tests run each loop member directly
  friend struct GrainAccess;

  int32_t highlightGrain = 10;    // "slider1val", 0..100
  int32_t midtoneGrain = 12;      // "slider2val", 0..100
  int32_t shadowGrain = 15;       // "slider3val", 0..100
  int32_t grainSaturation = 0;    // "slider4val", 0..100
  int32_t protectShadows = 0;     // "slider1adv", 0..100
  int32_t protectHighlights = 0;  // "slider2adv", 0..100
  int32_t grainSize = 0;          // "popup": 0..4, any other value as 4
  ToneCurve protectionCurve;
  std::unique_ptr<int32_t[]> noiseTable;
};

#endif  // TAV_GRAIN_H
