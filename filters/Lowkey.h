// Lowkey: a dark, moody low-key look with a soft glow.
#ifndef TAV_LOWKEY_H
#define TAV_LOWKEY_H

#include "SoftGlowPixels.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class Lowkey : public ipmLUFilter {
 public:
  explicit Lowkey(_tavHost* host);
  ~Lowkey() override;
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

  tav::glow::LowkeyPixel Pixel() const;
  int FilterPixels8(IPM_CALL_FILTER* call);
  int FilterPixels16(IPM_CALL_FILTER* call);
  int FilterPixels8SSE(IPM_CALL_FILTER* call);
  int FilterPixels16SSE(IPM_CALL_FILTER* call);
  int FilterPixels8SSE2(IPM_CALL_FILTER* call);
  int FilterPixels16SSE2(IPM_CALL_FILTER* call);

  int32_t strength = 50;           // "slider1val", 0..100
  int32_t saturation = 50;         // "slider2val", 0..100
  int32_t glow = 50;               // "slider3val", 0..100
  int32_t protectShadows = 25;     // "slider1adv", 0..100
  int32_t protectHighlights = 25;  // "slider2adv", 0..100
  int32_t method = 0;              // "popup": read, used by nothing
  ToneCurve protectCurve;
  ToneCurve midtoneCurve;
  ToneCurve gammaCurve;
};

#endif  // TAV_LOWKEY_H
