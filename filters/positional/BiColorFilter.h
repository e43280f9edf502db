// Bi-Color: one colour cast on one side of a rotated gradient and another on the opposite side,
// with a band of a third between them, from one of twenty presets, through a soft-clipping curve.
#ifndef TAV_BICOLOR_FILTER_H
#define TAV_BICOLOR_FILTER_H

#include "PositionalFrame.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class BiColorFilter : public ipmLUFilter {
 public:
  explicit BiColorFilter(_tavHost* host);
  ~BiColorFilter() override;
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
  int32_t popup = 1;         // the preset, counted as the host's list counts it
  tavColor advancedColor1;   // stored with the settings; no effect
  tavColor advancedColor2;   // stored with the settings; no effect
  bool selected = false;     // popup selects a preset; otherwise the image is written through
  ToneCurve outputCurve;     // soft clip of every result
  ToneCurve gradientCurve;   // dithered position -> colour-curve index 0..2047
  ToneCurve weightCurve;     // brightness -> weight 0..133
  ToneCurve redCurve, greenCurve, blueCurve;
  const _tavBitmapHandle* presetThumbnails[20];
  int32_t groupStart[5];  // popup value of each colour set's first preset
};

#endif  // TAV_BICOLOR_FILTER_H
