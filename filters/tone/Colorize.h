// Colorize: tints an image with one chosen colour by one of six methods.
#ifndef TAV_COLORIZE_H
#define TAV_COLORIZE_H

#include "PointFilter.h"
#include "PointLoopMembers.h"
#include "ToneColorPixels.h"

class Colorize : public ipmLUFilter {
 public:
  explicit Colorize(_tavHost* host);
  ~Colorize() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct PointFilterAccess;  // tests run each loop member directly
  friend struct LoopMemberAccess;

  tav::tone::ColorizePixel Pixel() const;
  tav::point::HostCancel Cancel() const { return {m_host.host}; }
  TAV_POINT_LOOP_MEMBERS

  int32_t strength = 60;  // "slider1val", 0..100
  int32_t method = 0;     // "popup": 0..5; any other value leaves the protected pixel as it is
  tavColor color{220 / 255.0, 140 / 255.0, 20 / 255.0};  // "advancedColor1"
  int32_t protectShadows = 0;     // "slider1adv", 0..100
  int32_t protectHighlights = 0;  // "slider2adv", 0..100
  const _tavBitmapHandle* popupBitmaps[6];
  ToneCurve protectCurve;
  ToneCurve redCurve;  // methods 4 and 5 only
  ToneCurve greenCurve;
  ToneCurve blueCurve;
};

#endif  // TAV_COLORIZE_H
