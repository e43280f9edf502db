// Dynamic Skin Softener: fine, medium and coarse detail taken away where the colour is close to a
// picked skin colour.
#ifndef TAV_DYNAMIC_SKIN_SOFTENER_H
#define TAV_DYNAMIC_SKIN_SOFTENER_H

#include "SoftFocusPixels.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"
#include "PointLoopMembers.h"

class DynamicSkinSoftener : public ipmLUFilter {
 public:
  explicit DynamicSkinSoftener(_tavHost* host);
  ~DynamicSkinSoftener() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  void GetFilterMargin(int margin[2], double scale) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct SoftGlowAccess;    // the benchmark runs each loop member directly
  friend struct LoopMemberAccess;  // and so do the tests

  template <int32_t Level, typename Sample>
  int Render(IPM_CALL_FILTER* call);
  TAV_LOOP_MEMBERS_NAMED(FilterPixels)

  int32_t slider1val = 25;  // colour reach, 0..100
  int32_t slider2val = 20;  // small details, 0..100
  int32_t slider3val = 10;  // medium details, 0..100
  int32_t slider4val = 5;   // large details, 0..100
  tavColor advancedColor1{200 / 255.0, 140 / 255.0, 100 / 255.0};  // the skin colour
  int32_t slider1adv = 0;   // read, without effect
  int32_t slider2adv = 0;
};

#endif  // TAV_DYNAMIC_SKIN_SOFTENER_H
