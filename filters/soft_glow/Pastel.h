// Pastel: the image softened into light pastel tones by a blurred copy of itself.
#ifndef TAV_PASTEL_H
#define TAV_PASTEL_H

#include "SoftGlowPixels.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"
#include "PointLoopMembers.h"

class Pastel : public ipmLUFilter {
 public:
  explicit Pastel(_tavHost* host);
  ~Pastel() override;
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

  tav::glow::PastelPixel Pixel() const;
  template <int32_t Level, typename Sample>
  int RowsOf(IPM_CALL_FILTER* call);
  TAV_LOOP_MEMBERS_NAMED(FilterPixels)

  int32_t contrast = 70;           // "slider1val", 0..100
  int32_t saturation = 80;         // "slider2val", 0..100
  int32_t diffusion = 50;          // "slider3val", 0..100
  int32_t protectShadows = 25;     // "slider1adv", 0..100
  int32_t protectHighlights = 25;  // "slider2adv", 0..100
  int32_t method = 0;              // "popup": 0, 1, any other value as 2
  const _tavBitmapHandle* thumbnails[3];
  ToneCurve protectCurve;    // P
  ToneCurve contrastCurve;   // K
  ToneCurve diffusionCurve;  // D
};

#endif  // TAV_PASTEL_H
