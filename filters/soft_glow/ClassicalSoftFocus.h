// Classical Soft Focus: a soft glow laid over the image in a lighten-like or multiply-like way.
#ifndef TAV_CLASSICAL_SOFT_FOCUS_H
#define TAV_CLASSICAL_SOFT_FOCUS_H

#include "SoftFocusPixels.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"
#include "PointLoopMembers.h"

class ClassicalSoftFocus : public ipmLUFilter {
 public:
  explicit ClassicalSoftFocus(_tavHost* host);
  ~ClassicalSoftFocus() override;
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

  int32_t strength = 50;           // "slider1val", 0..100
  int32_t diffusedDetail = 50;     // "slider2val", 0..100
  int32_t brightness = 0;          // "slider3val", -100..100
  int32_t method;                  // "popup" as stored, kept in -10000..10000
  int32_t protectShadows = 0;      // "slider1adv", 0..100
  int32_t protectHighlights = 0;   // "slider2adv", 0..100
  const _tavBitmapHandle* thumbnails[3];
  ToneCurve protectCurve;
  ToneCurve softCurve;
  ToneCurve brightnessCurve;
  int32_t filterType = 0;          // "popup2": blur radius 30 when 0, else 15
};

#endif  // TAV_CLASSICAL_SOFT_FOCUS_H
