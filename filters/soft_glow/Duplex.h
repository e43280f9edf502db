// Duplex: a two-tone print in a chosen colour.
#ifndef TAV_DUPLEX_H
#define TAV_DUPLEX_H

#include "SoftFocusPixels.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"
#include "PointLoopMembers.h"

class Duplex : public ipmLUFilter {
 public:
  explicit Duplex(_tavHost* host);
  ~Duplex() override;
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

  int32_t contrast = 50;           // "slider1val", 0..100
  int32_t saturation = 25;         // "slider2val", 0..100
  int32_t diffusion = 50;          // "slider3val", 0..100
  int32_t strength = 50;           // "slider4val", 0..100
  tavColor tintColor{200 / 255.0, 140 / 255.0, 80 / 255.0};  // "advancedColor1"
  int32_t protectShadows = 0;      // "slider1adv", 0..100
  int32_t protectHighlights = 0;   // "slider2adv", 0..100
  ToneCurve protectCurve;
  ToneCurve contrastCurve;
  ToneCurve diffusionCurve;
};

#endif  // TAV_DUPLEX_H
