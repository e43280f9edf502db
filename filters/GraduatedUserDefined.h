// Graduated User Defined: tints one side of a rotated, soft-edged transition with a picked colour,
// a weak level near the transition and a strong one beyond it, weighted by brightness.
#ifndef TAV_GRADUATED_USER_DEFINED_H
#define TAV_GRADUATED_USER_DEFINED_H

#include "PositionalFrame.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class GraduatedUserDefined : public ipmLUFilter {
 public:
  explicit GraduatedUserDefined(_tavHost* host);
  ~GraduatedUserDefined() override;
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
  void BuildCurves();

  int32_t slider1val = 180;  // "Rotation", 0..360 degrees
  int32_t slider2val = 40;   // "Vertical Shift", 0..100
  int32_t slider3val = 33;   // "Blend", 0..100
  int32_t slider4val = 75;   // "Opacity", 0..100
  int32_t slider1adv = 0;    // protect shadows, 0..100
  int32_t slider2adv = 0;    // protect highlights, 0..100
  tavColor advancedColor1;   // the tint
  ToneCurve gradientCurve;   // dithered position -> colour-curve index 0..2047
  ToneCurve weightCurve;     // brightness -> weight 66..199
  ToneCurve redCurve, greenCurve, blueCurve;
};

#endif  // TAV_GRADUATED_USER_DEFINED_H
