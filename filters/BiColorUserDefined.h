// Bi-Color User Defined: tints the image with an upper and a lower picked colour along a rotated
// gradient, with a band of a colour mixed from both between them, through a soft-clipping curve.
#ifndef TAV_BICOLOR_USER_DEFINED_H
#define TAV_BICOLOR_USER_DEFINED_H

#include "PositionalFrame.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class BiColorUserDefined : public ipmLUFilter {
 public:
  explicit BiColorUserDefined(_tavHost* host);
  ~BiColorUserDefined() override;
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
  int32_t slider2val = 45;   // "Vertical Shift", 0..100
  int32_t slider3val = 50;   // "Blend", 0..100
  int32_t slider4val = 50;   // "Opacity", 0..100
  int32_t slider1adv = 0;    // protect shadows, 0..100
  int32_t slider2adv = 0;    // protect highlights, 0..100
  tavColor advancedColor1;   // upper colour
  tavColor advancedColor2;   // lower colour
  ToneCurve outputCurve;     // soft clip of every result
  ToneCurve gradientCurve;   // dithered position -> colour-curve index 0..2047
  ToneCurve weightCurve;     // brightness -> weight 0..133
  ToneCurve redCurve, greenCurve, blueCurve;
};

#endif  // TAV_BICOLOR_USER_DEFINED_H
