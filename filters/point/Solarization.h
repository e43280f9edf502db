// Solarization: tones beyond a turning point fold back toward dark, in twelve methods.
#ifndef TAV_SOLARIZATION_H
#define TAV_SOLARIZATION_H

#include "PointFilter.h"
#include "PointLoopMembers.h"
#include "SolarizationPixels.h"

class Solarization : public ipmLUFilter {
 public:
  explicit Solarization(_tavHost* host);
  ~Solarization() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct PointFilterAccess;  // tests run each loop member directly
  friend struct LoopMemberAccess;

  tav::point::SolarizationPixel Pixel() const;
  tav::point::HostCancel Cancel() const { return {m_host.host}; }
  TAV_POINT_LOOP_MEMBERS

  int32_t elapsedTime = 0;  // "slider1val": the curve peaks at input 20 x elapsedTime
  int32_t saturation = 0;   // "slider2val", kept in 0..100
  int32_t method = 1;       // "popup": list index, headings 0 and 7 counted
  const _tavBitmapHandle* methodBitmaps[12];
  ToneCurve solarizeCurve;
  ToneCurve contrastCurve;
};

#endif  // TAV_SOLARIZATION_H
