// Graduated Neutral Density: darkens or lightens the midtones by one strength on the upper side of a
// rotated, soft-edged transition and another on the lower side, mixed along the ramp between them.
#ifndef TAV_GRADUATED_NEUTRAL_DENSITY_H
#define TAV_GRADUATED_NEUTRAL_DENSITY_H

#include "PositionalFrame.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class GraduatedNeutralDensity : public ipmLUFilter {
 public:
  explicit GraduatedNeutralDensity(_tavHost* host);
  ~GraduatedNeutralDensity() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;

  // The pixel loop of one implementation level and sample size; Filter picks one.
  template <int32_t Level, typename Sample>
  int32_t Loop(IPM_CALL_FILTER* call);

 private:
  int32_t slider1val = 180;  // "Rotation", 0..360 degrees
  int32_t slider2val = 50;   // "Vertical Shift", 0..100
  int32_t slider3val = 0;    // "Lower Tonality", -100..100
  int32_t slider4val = -25;  // "Upper Tonality", -100..100
  int32_t slider5val = 25;   // "Blend", 0..100
  int32_t slider1adv = 0;    // protect shadows, 0..100
  int32_t slider2adv = 0;    // protect highlights, 0..100
  ToneCurve protectCurve;
  ToneCurve gradientCurve;  // position along the axis 0..2048 -> upper-side weight 0..2047
  ToneCurve densityCurve;   // identity plus a parabola of height 100
};

#endif  // TAV_GRADUATED_NEUTRAL_DENSITY_H
