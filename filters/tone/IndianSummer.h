// Dezoro Rivari: turns green foliage towards autumn colours by one of four methods.
#ifndef TAV_INDIAN_SUMMER_H
#define TAV_INDIAN_SUMMER_H

#include "PointFilter.h"
#include "PointLoopMembers.h"
#include "ToneColorPixels.h"

class IndianSummer : public ipmLUFilter {
 public:
  explicit IndianSummer(_tavHost* host);
  ~IndianSummer() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct PointFilterAccess;  // tests run each loop member directly
  friend struct LoopMemberAccess;

  tav::tone::IndianSummerPixel Pixel() const { return {enhanceFoliage, method}; }
  tav::point::HostCancel Cancel() const { return {m_host.host}; }
  TAV_POINT_LOOP_MEMBERS

  int32_t enhanceFoliage = 50;  // "slider1val", 0..100
  int32_t method = 0;           // "popup", 0..3; other values leave the image unchanged
  const _tavBitmapHandle* methodThumbnails[4];
};

#endif  // TAV_INDIAN_SUMMER_H
