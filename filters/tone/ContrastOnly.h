// Contrast Only: brightness and contrast of the tones through the luminance, colours kept.
#ifndef TAV_CONTRAST_ONLY_H
#define TAV_CONTRAST_ONLY_H

#include "PointFilter.h"
#include "PointLoopMembers.h"
#include "ToneColorPixels.h"

class ContrastOnly : public ipmLUFilter {
 public:
  explicit ContrastOnly(_tavHost* host);
  ~ContrastOnly() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct PointFilterAccess;  // tests run each loop member directly
  friend struct LoopMemberAccess;

  tav::tone::ContrastOnlyPixel Pixel() const;
  tav::point::HostCancel Cancel() const { return {m_host.host}; }
  TAV_POINT_LOOP_MEMBERS

  // The sliders as the curve and the loops use them: contrast, brightness and saturation remapped
  // from -100..100 to 0..100, the protections 0..100. After a failed read of the last slider the
  // first three hold the sliders as read, not remapped.
  int32_t contrast = 0;
  int32_t brightness = 0;
  int32_t saturation = 0;
  int32_t protectShadows = 0;
  int32_t protectHighlights = 0;
  ToneCurve toneCurve;
};

#endif  // TAV_CONTRAST_ONLY_H
