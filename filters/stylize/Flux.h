// Flux: every pixel pushed along the diagonals by up to 50 pixels, driven by a blurred copy of
// the image itself; five methods choose what is shown at the displaced place.
#ifndef TAV_FLUX_H
#define TAV_FLUX_H

#include <cstdint>

#include "ipmLUFilter.h"

class Flux : public ipmLUFilter {
 public:
  explicit Flux(_tavHost* host);
  ~Flux() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  void GetFilterMargin(int margin[2], double scale) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

  // The blur's width for a Size at a scale: (size / 10 + 2) x scale + 0.5, in single precision.
  static float Radius(int32_t size, double scale);
  // The shift gain for a Size and Strength at a scale, at least 1.
  static int32_t Gain(int32_t size, int32_t strength, double scale);
  // The shift of an 11-bit map value: ((c - 1024) x gain) >> 16, limited to -50..50.
  static int32_t Shift(int32_t c, int32_t gain);

  template <int32_t Level, typename Sample>
  int Loop(IPM_CALL_FILTER* call);

 private:
  friend struct LoopMemberAccess;  // the tests run each loop member directly

  int32_t size = 25;      // "slider1val", 0..100
  int32_t strength = 50;  // "slider2val", 0..100
  int32_t method = 0;     // "popup": 0..4; any other value writes the input through
  const _tavBitmapHandle* methodThumbnails[5];
};

#endif  // TAV_FLUX_H
