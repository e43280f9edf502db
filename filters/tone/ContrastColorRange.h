// Contrast Color Range: lightens or darkens each pixel by how far it leans towards a chosen hue.
#ifndef TAV_CONTRAST_COLOR_RANGE_H
#define TAV_CONTRAST_COLOR_RANGE_H

#include "PointFilter.h"
#include "PointLoopMembers.h"
#include "ToneColorPixels.h"

class ContrastColorRange : public ipmLUFilter {
 public:
  explicit ContrastColorRange(_tavHost* host);
  ~ContrastColorRange() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct PointFilterAccess;  // tests run each loop member directly
  friend struct LoopMemberAccess;

  tav::tone::ContrastColorRangePixel Pixel() const;
  tav::point::HostCancel Cancel() const { return {m_host.host}; }
  TAV_POINT_LOOP_MEMBERS

  int32_t hue = 60;             // "slider1val", 0..360 degrees
  int32_t colorContrast = 100;  // "slider2val", 0..200
  int32_t brightness = 0;       // "slider3val", -100..100
  int32_t contrast = 25;        // "slider4val", 0..100
  int32_t protectShadows = 0;   // "slider1adv", 0..100
  int32_t protectHighlights = 0;  // "slider2adv", 0..100
  ToneCurve toneCurve;
};

#endif  // TAV_CONTRAST_COLOR_RANGE_H
