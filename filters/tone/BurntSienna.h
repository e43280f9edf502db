// Burnt Sienna: tones a colour image towards a red-brown.
#ifndef TAV_BURNT_SIENNA_H
#define TAV_BURNT_SIENNA_H

#include "PointFilter.h"
#include "PointLoopMembers.h"
#include "ToneColorPixels.h"

class BurntSienna : public ipmLUFilter {
 public:
  explicit BurntSienna(_tavHost* host);
  ~BurntSienna() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct PointFilterAccess;  // tests run each loop member directly
  friend struct LoopMemberAccess;

  tav::tone::BurntSiennaPixel Pixel() const;
  tav::point::HostCancel Cancel() const { return {m_host.host}; }
  TAV_POINT_LOOP_MEMBERS

  int32_t brightness = 40;        // "slider1val", 0..100
  int32_t contrast = 50;          // "slider2val", 0..100
  int32_t protectShadows = 0;     // "slider1adv", 0..100
  int32_t protectHighlights = 0;  // "slider2adv", 0..100
  ToneCurve protectionCurve;
  ToneCurve redMidtoneCurve;  // the first look-up of each channel
  ToneCurve greenMidtoneCurve;
  ToneCurve blueMidtoneCurve;
  ToneCurve redContrastCurve;  // the second look-up
  ToneCurve greenContrastCurve;
  ToneCurve blueContrastCurve;
};

#endif  // TAV_BURNT_SIENNA_H
