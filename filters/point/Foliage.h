// Foliage: strengthens vegetation in one of three proportions.
#ifndef TAV_FOLIAGE_H
#define TAV_FOLIAGE_H

#include "PointFilter.h"
#include "FoliagePixels.h"
#include "PointLoopMembers.h"

class Foliage : public ipmLUFilter {
 public:
  explicit Foliage(_tavHost* host);
  ~Foliage() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct PointFilterAccess;  // tests run each loop member directly
  friend struct LoopMemberAccess;

  tav::point::FoliagePixel Pixel() const { return {enhance, method}; }
  tav::point::HostCancel Cancel() const { return {m_host.host}; }
  TAV_POINT_LOOP_MEMBERS

  int32_t enhance = 0;  // "slider1val", 0..100
  int32_t method = 0;   // "popup", 0..2; other values leave the image unchanged
  const _tavBitmapHandle* m_thumbnails[3];
};

#endif  // TAV_FOLIAGE_H
