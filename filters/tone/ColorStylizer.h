// Color Stylizer: tints a partly desaturated image with one chosen colour.
#ifndef TAV_COLOR_STYLIZER_H
#define TAV_COLOR_STYLIZER_H

#include "PointFilter.h"
#include "PointLoopMembers.h"
#include "ToneColorPixels.h"

class ColorStylizer : public ipmLUFilter {
 public:
  explicit ColorStylizer(_tavHost* host);
  ~ColorStylizer() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct PointFilterAccess;  // tests run each loop member directly
  friend struct LoopMemberAccess;

  tav::tone::ColorStylizerPixel Pixel() const;
  tav::point::HostCancel Cancel() const { return {m_host.host}; }
  TAV_POINT_LOOP_MEMBERS

  int32_t saturation = 30;  // "slider1val", 0..100
  int32_t contrast = 40;    // "slider2val", 0..100
  tavColor color{100 / 255.0, 80 / 255.0, 50 / 255.0};  // "advancedColor1"
  int32_t protectShadows = 0;     // "slider1adv", 0..100
  int32_t protectHighlights = 0;  // "slider2adv", 0..100
  ToneCurve protectCurve;
  ToneCurve contrastCurve;
};

#endif  // TAV_COLOR_STYLIZER_H
