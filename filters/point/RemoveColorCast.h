// Remove Color Cast: bends the mid-tones of each channel by its distance from a chosen hue.
#ifndef TAV_REMOVE_COLOR_CAST_H
#define TAV_REMOVE_COLOR_CAST_H

#include "PointFilter.h"
#include "PointLoopMembers.h"
#include "RemoveColorCastPixels.h"

class RemoveColorCast : public ipmLUFilter {
 public:
  explicit RemoveColorCast(_tavHost* host);
  ~RemoveColorCast() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct PointFilterAccess;  // tests run each loop member directly
  friend struct LoopMemberAccess;

  tav::point::RemoveColorCastPixel Pixel() const;
  tav::point::HostCancel Cancel() const { return {m_host.host}; }
  TAV_POINT_LOOP_MEMBERS

  int32_t hue = 0;       // "slider1val", 0..360 degrees
  int32_t strength = 0;  // "slider2val", 0..100 %
  ToneCurve redCurve;
  ToneCurve greenCurve;
  ToneCurve blueCurve;
};

#endif  // TAV_REMOVE_COLOR_CAST_H
