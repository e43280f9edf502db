// Skylight Filter: warms the picture, blended with the untouched pixel by "Strength".
#ifndef TAV_SKYLIGHT_FILTER_H
#define TAV_SKYLIGHT_FILTER_H

#include "PointFilter.h"
#include "PointLoopMembers.h"
#include "SkylightFilterPixels.h"

class SkylightFilter : public ipmLUFilter {
 public:
  explicit SkylightFilter(_tavHost* host);
  ~SkylightFilter() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct PointFilterAccess;  // tests run each loop member directly
  friend struct LoopMemberAccess;

  tav::point::SkylightPixel Pixel() const;
  tav::point::HostCancel Cancel() const { return {m_host.host}; }
  TAV_POINT_LOOP_MEMBERS

  int32_t strength = 0;  // "slider1val", 0..100: share of the warmed pixel
  ToneCurve splitCurve;   // lowered below 1100, raised above it
  ToneCurve warmthCurve;  // mean -> warm shift
};

#endif  // TAV_SKYLIGHT_FILTER_H
