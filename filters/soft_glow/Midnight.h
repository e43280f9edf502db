// Midnight: a dark, soft night scene from the picture and a blurred copy of it.
#ifndef TAV_MIDNIGHT_H
#define TAV_MIDNIGHT_H

#include "SoftGlowPixels.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"
#include "PointLoopMembers.h"

class Midnight : public ipmLUFilter {
 public:
  explicit Midnight(_tavHost* host);
  ~Midnight() override;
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

  tav::glow::MidnightPixel Pixel() const;
  double Radius() const { return tav::glow::MidnightRadius(blurAmount); }
  template <int32_t Level, typename Sample>
  int RowsOf(IPM_CALL_FILTER* call);
  TAV_LOOP_MEMBERS_NAMED(FilterPixels)

  int32_t colorStyle = 0;         // "colorstylecombobox": 0 neutral, 1..4 tints; greater neutral, negative the plain tint
  int32_t blurAmount = 40;        // "slider4val", 0..100
  int32_t contrast = 40;          // "slider3val", 0..100
  int32_t brightness = 40;        // "slider2val", 0..100
  int32_t color = 60;             // "slider1val", 0..100
  int32_t protectShadows = 20;    // "slider1adv", 0..100
  int32_t protectHighlights = 0;  // "slider2adv", 0..100
  ToneCurve protectCurve;
  ToneCurve contrastCurve;
  const _tavBitmapHandle* thumbnails[5];
};

#endif  // TAV_MIDNIGHT_H
