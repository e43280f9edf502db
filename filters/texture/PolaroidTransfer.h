// Polaroid Transfer: the picture inside a light, irregular paper border with a dark rim, its
// colours smeared and shifted, dark areas torn off, and an embossed texture over it.
#ifndef TAV_POLAROID_TRANSFER_H
#define TAV_POLAROID_TRANSFER_H

#include <cstdint>
#include <memory>

#include "ToneCurve.h"
#include "ipmLUFilter.h"

namespace tav::polaroid {

inline constexpr int32_t kTableSize = 16384;
// The mask and noise images reach this far beyond the rectangle, at every scale.
inline constexpr int32_t kMaskMargin = 45;

// The values of a call that come from the sliders.
struct CallValues {
  int32_t b, extra, ramp, mix, gain, tear, texture, outerColor;
};
CallValues SettingsOf(int32_t border, int32_t texture, int32_t outerColor, int32_t saturation, int32_t smear,
                    int32_t tearOff);

// The mask image's blur: (border / 50 + 0.5) in single precision, times the scale in double.
double MaskSigma(int32_t border, double scale);

// Pass 1 at pixel (x, y) of a width x height image: the noise value (all three planes of the
// noise image) and the three planes of the mask image from the pixel's red and green.
int32_t NoiseAt(const int32_t* table, int32_t x, int32_t y, double scale);
void MaskAt(const CallValues& s, int32_t x, int32_t y, int32_t width, int32_t height, int32_t red, int32_t green,
            double scale, int32_t mask[3]);

// Pass 2 for one pixel: the sharp pixel after the protection curve c, the soft pixel, the
// blurred mask, the blurred noise here (n) and one row up and two columns left (nBefore).
void OutputAt(const CallValues& s, const int32_t c[3], const int32_t soft[3], const int32_t mask[3], const int32_t n[3],
              const int32_t nBefore[3], int32_t out[3]);

}  // namespace tav::polaroid

class PolaroidTransfer : public ipmLUFilter {
 public:
  explicit PolaroidTransfer(_tavHost* host);
  ~PolaroidTransfer() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  void GetFilterMargin(int margin[2], double scale) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

  template <int32_t Level, typename Sample>
  int32_t Loop(IPM_CALL_FILTER* call);

 private:
  friend struct LoopMemberAccess;
  friend struct PolaroidAccess;

  int32_t border = 70;            // "slider1val", 0..100
  int32_t texture = 70;           // "slider2val", 0..100
  int32_t outerColor = 35;        // "slider3val", 0..100
  int32_t saturation = 70;        // "slider4val", 0..100
  int32_t smear = 70;             // "slider5val", 0..100
  int32_t tearOff = 0;            // "slider6val", 0..100
  int32_t protectShadows = 0;     // "slider1adv", 0..100
  int32_t protectHighlights = 0;  // "slider2adv", 0..100
  ToneCurve protectionCurve;
  std::unique_ptr<int32_t[]> noiseTable;
};

#endif  // TAV_POLAROID_TRANSFER_H
