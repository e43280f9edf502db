// Glamour Glow: a glow from a blurred copy that lifts light surroundings and darkens dark ones.
#ifndef TAV_GLAMOUR_H
#define TAV_GLAMOUR_H

#include "SoftFocusPixels.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"
#include "PointLoopMembers.h"

class Glamour : public ipmLUFilter {
 public:
  explicit Glamour(_tavHost* host);
  ~Glamour() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int IsParameterEnabled(IPM_CALL_ISPARAMETERENABLED* call) override;
  void GetFilterMargin(int margin[2], double scale) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct SoftGlowAccess;    // the benchmark runs each loop member directly
  friend struct LoopMemberAccess;  // and so do the tests

  template <int32_t Level, typename Sample>
  int Render(IPM_CALL_FILTER* call);
  TAV_LOOP_MEMBERS_NAMED(FilterPixels)

  int32_t glow = 50;               // "slider1val", 0..100
  int32_t saturation = 0;          // "slider2val", -100..100
  int32_t glowTemperature = 0;     // "slider3val", -100..100
  int32_t protectShadows = 0;      // "slider1adv", 0..100: weakens the darkening
  int32_t protectHighlights = 0;   // "slider2adv", 0..100: weakens the brightening
  ToneCurve baseCurve;
  ToneCurve glowCurveRed;
  ToneCurve glowCurveGreen;
  ToneCurve glowCurveBlue;
};

#endif  // TAV_GLAMOUR_H
