// Polarization: darkens pixels whose red lies below their luminance, as a turned polariser would.
#ifndef TAV_POLARIZATION_H
#define TAV_POLARIZATION_H

#include "PointFilter.h"
#include "PointLoopMembers.h"
#include "PolarizationPixels.h"

class Polarization : public ipmLUFilter {
 public:
  explicit Polarization(_tavHost* host);
  ~Polarization() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;

 private:
  friend struct PointFilterAccess;  // tests run each loop member directly
  friend struct LoopMemberAccess;

  tav::point::PolarizationPixel Pixel() const;
  tav::point::HostCancel Cancel() const { return {m_host.host}; }
  TAV_POINT_LOOP_MEMBERS

  int32_t strength = 0;           // "slider1val", 0..200
  int32_t rotation = 0;           // "slider2val", 0..180 degrees
  int32_t protectShadows = 0;     // "slider1adv"
  int32_t protectHighlights = 0;  // "slider2adv"
  ToneCurve outputCurve;          // every output is looked up in it
};

#endif  // TAV_POLARIZATION_H
