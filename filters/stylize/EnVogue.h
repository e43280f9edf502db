// Du Vovad ("Bleach Bypass"): colours partly washed out toward their luminance, a steeper tone
// curve and strengthened local contrast against an edge-aware local brightness, built per tile
// from local histograms of a grid of cells.
#ifndef TAV_EN_VOGUE_H
#define TAV_EN_VOGUE_H

#include <cstdint>
#include <memory>

#include "ToneCurve.h"
#include "ipmLUFilter.h"

class EnVogue : public ipmLUFilter {
 public:
  static constexpr int32_t kDitherEntries = 16384;

  explicit EnVogue(_tavHost* host);
  ~EnVogue() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int IsParameterEnabled(IPM_CALL_ISPARAMETERENABLED* call) override;
  void GetFilterMargin(int margin[2], double scale) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

  // The cell edge of the tonal grid at a scale: trunc(64 x scale), at least 1.
  static int32_t CellEdge(double scale);
  // The cosine blend of a tone-curve value c: one third of the way from c to the S-curve.
  static int32_t CosineBlend(int32_t c);

  template <int32_t Level, typename Sample>
  int Loop(IPM_CALL_FILTER* call);

 private:
  friend struct LoopMemberAccess;  // the tests run each loop member directly
  friend struct EnVogueAccess;     // and read the curves and the table

  // Each slider is kept in its panel's range when read.
  int32_t brightness = 0;        // "slider1val", -100..100
  int32_t saturation = 40;       // "slider2val", 0..100
  int32_t globalContrast = 15;   // "slider3val", -100..100
  int32_t localContrast = 50;    // "slider4val", -100..100
  int32_t protectShadows = 0;    // "slider1adv", 0..100
  int32_t protectHighlights = 0; // "slider2adv", 0..100
  ToneCurve protectionCurve;
  ToneCurve toneCurve;
  std::unique_ptr<int32_t[]> ditherTable;  // kDitherEntries values 0..219
};

#endif  // TAV_EN_VOGUE_H
