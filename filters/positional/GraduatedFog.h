// Graduated Fog: lays a light haze, a brightened blurred copy of the image or a flat light tone,
// over one side of a rotated, soft-edged transition.
#ifndef TAV_GRADUATED_FOG_H
#define TAV_GRADUATED_FOG_H

#include "PositionalFrame.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class GraduatedFog : public ipmLUFilter {
 public:
  explicit GraduatedFog(_tavHost* host);
  ~GraduatedFog() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  void GetFilterMargin(int margin[2], double scale) override;

  // The pixel loop of one implementation level and sample size; Filter picks one.
  template <int32_t Level, typename Sample>
  int32_t Loop(IPM_CALL_FILTER* call);

 private:
  void BuildCurves();

  int32_t slider1val = 180;  // "Rotation", 0..360 degrees
  int32_t slider2val = 50;   // "Vertical Shift", 0..100
  int32_t slider3val = 25;   // "Blend", 0..100
  int32_t slider4val = 80;   // "Opacity", 0..100
  int32_t slider1adv = 0;    // protect shadows, 0..100
  int32_t slider2adv = 0;    // protect highlights, 0..100
  int32_t popup = 0;         // "Fog Method": 0..3, any other value as 2
  ToneCurve protectCurve;    // the fog tone is looked up in it
  ToneCurve gradientCurve;   // position along the axis -> fog weight 0..2047
  const _tavBitmapHandle* methodThumbnails[4];
};

#endif  // TAV_GRADUATED_FOG_H
