// Graduated: colours and darkens one side of a rotated, soft-edged transition with one of sixteen
// presets: two darkening curves per channel (tone presets) or brightness-weighted channel offsets
// (the "Orange" set).
#ifndef TAV_GRADUATED_H
#define TAV_GRADUATED_H

#include "PositionalFrame.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class Graduated : public ipmLUFilter {
 public:
  explicit Graduated(_tavHost* host);
  ~Graduated() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int IsParameterEnabled(IPM_CALL_ISPARAMETERENABLED* call) override;
  void GetFilterMargin(int margin[2], double scale) override;

  // The pixel loop of one implementation level and sample size; Filter picks one.
  template <int32_t Level, typename Sample>
  int32_t Loop(IPM_CALL_FILTER* call);

 private:
  // What the curves built last serve: a popup before the first preset builds none and the image
  // is written through.
  enum class Family { None, Tone, Offset };
  void BuildCurves();

  int32_t slider1val = 180;  // "Rotation", 0..360 degrees
  int32_t slider2val = 40;   // "Vertical Shift", 0..100
  int32_t slider3val = 33;   // "Blend", 0..100
  int32_t slider4val = 75;   // "Opacity", 0..100
  int32_t slider1adv = 0;    // protect shadows, 0..100
  int32_t slider2adv = 0;    // protect highlights, 0..100
  tavColor advancedColor1;   // stored with the settings; no effect
  int32_t popup = 1;         // the preset, counted as the host's list counts it
  Family family = Family::None;
  ToneCurve protectCurve;
  ToneCurve gradientCurve;  // dithered position -> weight 0..2047
  ToneCurve firstCurves[3], secondCurves[3];  // red, green, blue (tone presets)
  ToneCurve weightCurve;                      // brightness -> weight 66..199 (offset presets)
  ToneCurve offsetCurves[3];                  // red, green, blue (offset presets)
  const _tavBitmapHandle* presetThumbnails[16];
  int32_t groupStart[4];  // popup value of each colour set's first preset
};

#endif  // TAV_GRADUATED_H
