// Brilliance/Warmth: warmer or cooler channel gains, and colours moved from or towards the luminance.
#ifndef TAV_BRILLIANCE_WARMTH_H
#define TAV_BRILLIANCE_WARMTH_H

#include "PointFilter.h"
#include "PointLoopMembers.h"
#include "ToneColorPixels.h"

class BrillianceWarmth : public ipmLUFilter {
 public:
  explicit BrillianceWarmth(_tavHost* host);
  ~BrillianceWarmth() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct PointFilterAccess;  // tests run each loop member directly
  friend struct LoopMemberAccess;

  tav::tone::BrillianceWarmthPixel Pixel() const;
  tav::point::HostCancel Cancel() const { return {m_host.host}; }
  TAV_POINT_LOOP_MEMBERS

  int32_t warmth = 50;      // "slider1val", 0..100
  int32_t brilliance = 50;  // "slider2val", 0..100
  ToneCurve redCurve;
  ToneCurve greenCurve;
  ToneCurve blueCurve;
};

#endif  // TAV_BRILLIANCE_WARMTH_H
