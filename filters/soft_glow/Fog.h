// Fog: the image veiled in a light haze made from a blurred copy of itself.
#ifndef TAV_FOG_H
#define TAV_FOG_H

#include "SoftFocusPixels.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"
#include "PointLoopMembers.h"

class Fog : public ipmLUFilter {
 public:
  explicit Fog(_tavHost* host);
  ~Fog() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  void GetFilterMargin(int margin[2], double scale) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct SoftGlowAccess;    // the benchmark runs each loop member directly
  friend struct LoopMemberAccess;  // and so do the tests

  template <int32_t Level, typename Sample>
  int Render(IPM_CALL_FILTER* call);
  TAV_LOOP_MEMBERS_NAMED(FilterPixels)

  int32_t intensity = 50;          // "slider1val", 0..100
  int32_t protectShadows = 0;      // "slider1adv", 0..100
  int32_t protectHighlights = 0;   // "slider2adv", 0..100
  int32_t method = 0;              // "popup": 0..3, any other value as 2
  const _tavBitmapHandle* thumbnails[4];
  ToneCurve protectCurve;
};

#endif  // TAV_FOG_H
