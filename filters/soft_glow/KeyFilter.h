// Highkey and Lowkey: one filter class over a look that names the pixel object, the panel's
// title and label keys, and the defaults that tell the two apart. The blur, the margin, the
// curves and the reads are the same for both.
#ifndef TAV_KEY_FILTER_H
#define TAV_KEY_FILTER_H

#include <cstdint>

#include "ParamTable.h"
#include "PointFilter.h"
#include "SoftGlowPixels.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

struct SoftGlowAccess;
struct LoopMemberAccess;

namespace tav::glow {

// A key look's int parameters, in the order the defaults are written. The label keys cross the
// parameter numbers: Add Glow is "slider3val" with the key ending "slider2". Add Glow is held to
// 0..100: outside it would index the gamma curve outside its table. The method is read and used
// by nothing.
struct KeyParams {
  tav::params::IntParam entries[8];
};
constexpr KeyParams MakeKeyParams(const char* strengthKey, const char* saturationKey, const char* glowKey,
                                  int32_t strength, int32_t protectShadows) {
  const tav::params::IntParam shadows = tav::point::ProtectShadowsParam(protectShadows);
  const tav::params::IntParam highlights = tav::point::ProtectHighlightsParam(25);
  return {{
      {"slider1val", strengthKey, 0, 100, strength, "%"},
      {"slider2val", saturationKey, 0, 100, 50, "%"},
      {"slider3val", glowKey, 0, 100, 50, "%", 20, 80},
      tav::params::Value("popup", INT32_MIN, INT32_MAX, 0),
      shadows,
      highlights,
      tav::params::Twin(shadows, tav::point::kProtectShadowsTwin),
      tav::params::Twin(highlights, tav::point::kProtectHighlightsTwin),
  }};
}

// Look: `Pixel` the pixel object, `kTitle` the panel's title, `kParams` its KeyParams.
template <class Look>
class KeyFilter : public ipmLUFilter {
 public:
  explicit KeyFilter(_tavHost* host);
  ~KeyFilter() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  void GetFilterMargin(int margin[2], double scale) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct ::SoftGlowAccess;    // the benchmark runs each loop member directly
  friend struct ::LoopMemberAccess;  // and so do the tests

  static constexpr const tav::params::IntParam& Param(int i) { return Look::kParams.entries[i]; }

  typename Look::Pixel Pixel() const;
  int FilterPixels8(IPM_CALL_FILTER* call);
  int FilterPixels16(IPM_CALL_FILTER* call);
  int FilterPixels8SSE(IPM_CALL_FILTER* call);
  int FilterPixels16SSE(IPM_CALL_FILTER* call);
  int FilterPixels8SSE2(IPM_CALL_FILTER* call);
  int FilterPixels16SSE2(IPM_CALL_FILTER* call);

  int32_t strength = Param(0).defaultValue;           // "slider1val"
  int32_t saturation = Param(1).defaultValue;         // "slider2val"
  int32_t glow = Param(2).defaultValue;               // "slider3val"
  int32_t method = Param(3).defaultValue;             // "popup": read, used by nothing
  int32_t protectShadows = Param(4).defaultValue;     // "slider1adv"
  int32_t protectHighlights = Param(5).defaultValue;  // "slider2adv"
  ToneCurve protectCurve;
  ToneCurve midtoneCurve;
  ToneCurve gammaCurve;
};

struct LowkeyLook {
  using Pixel = LowkeyPixel;
  static constexpr const char* kTitle = "Lowkey";
  static constexpr KeyParams kParams =
      MakeKeyParams("@tavLU.LowKey.slider1", "@tavLU.LowKey.slider3", "@tavLU.LowKey.slider2", 50, 25);
};

struct HighkeyLook {
  using Pixel = HighkeyPixel;
  static constexpr const char* kTitle = "Highkey";
  static constexpr KeyParams kParams =
      MakeKeyParams("@tavLU.HighKey.slider1", "@tavLU.HighKey.slider3", "@tavLU.HighKey.slider2", 33, 0);
};

extern template class KeyFilter<LowkeyLook>;
extern template class KeyFilter<HighkeyLook>;

}  // namespace tav::glow

#endif  // TAV_KEY_FILTER_H
