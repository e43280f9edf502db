// Graduated Fog: the fog tone is the protected blurred copy lifted by the method's base with a
// little noise (or a flat 2000); it covers the input by the opacity times the gradient's weight.
#include "GraduatedFog.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "GradientCurves.h"
#include "GradientTint.h"
#include "PanelRows.h"
#include "PointFilter.h"
#include "PositionalPanel.h"

using namespace tav::point;
using namespace tav::position;

namespace {

using tav::params::Find;
using tav::params::IntParam;

// Written after the table below.
constexpr ProtectionTable kProtection(0, 0);
// In the order the defaults are written. The method is read as it is: every value has its method.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.GraduatedFog.slider1", 0, 360, 180, "\u00b0", 90, 260},
    {"slider2val", "@tavLU.GraduatedFog.slider2", 0, 100, 50, "%", 20, 60},
    {"slider3val", "@tavLU.GraduatedFog.slider3", 0, 100, 25, "%", 5, 50},
    {"slider4val", "@tavLU.GraduatedFog.slider4", 0, 100, 80, "%"},
    tav::params::Choice("popup", 4),
};
constexpr int kThumbnailIds[4] = {1800, 1801, 1802, 1803};
const char* const kThumbnailNames[4] = {"popupa1", "popupa2", "popupa3", "popupa4"};
constexpr int32_t kFlatMethod = 3;

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Graduated Fog",
      ImageComboRowXml("popupLabel", "@tavLU.GraduatedFog.slider5", "popup", {"popupa1", "popupa2", "popupa3", "popupa4"},
                       {"1", "2", "3", "4"}) +
          SliderRows(kParams, {"slider4val", "slider3val", "slider2val", "slider1val"}) +
          RowXml(LabelXml("leer", "")) + ProtectionPanelXml(kProtection));
  return xml;
}

// The noise's modulus or half-width at a working scale: scale x full / 100, at least 2; full
// above scale 100.
int32_t NoiseSpan(double scale, int32_t full) {
  if (scale > 100.0) return full;
  const double q = scale * full / 100;
  return q >= 2.0 ? TruncSat(q) : 2;  // NaN too: a modulus is never 0
}

// Flat: the fourth method's flat tone, which reads no blurred copy.
template <bool Flat>
struct Pixel {
  GradientAxis axis;
  Dither dither;
  const ToneCurve& protect;
  const ToneCurve& gradient;
  int32_t opacity, base, modulus, half;
  int64_t rowTerm = 0;

  void Row(int32_t y) { rowTerm = (int64_t(y) - axis.cy) * axis.sn; }
  void Skip(int64_t pixels) { dither.Skip(3 * uint64_t(pixels)); }  // three draws a pixel
  void operator()(int32_t x, int32_t v[3], const int32_t* blurred) {
    // Three steps for every pixel and method: two for the noise, one for the dither.
    const uint32_t s1 = dither.Step(), s2 = dither.Step(), s3 = dither.Step();
    int32_t tone[3];
    if constexpr (Flat) {
      tone[0] = tone[1] = tone[2] = protect[2000];
    } else {
      const int32_t noise = Dither::Bits15(s1) % modulus + Dither::Bits15(s2) % modulus - 2 * half;
      // Half the blurred working value: the 8-bit sample x 4, the 16-bit one >> 6.
      for (int c = 0; c < 3; ++c) tone[c] = protect[(blurred[c] >> 1) + base + noise];
    }
    const int64_t q = (int64_t(x) - axis.cx) * axis.cs + rowTerm;
    const int32_t t = int32_t(Clamp64(q / axis.d + Dither::Bits15(s3) % 6 + 1021, 0, 2048));
    const int32_t alpha = (opacity * gradient[t]) / 100;
    for (int c = 0; c < 3; ++c) v[c] = std::clamp((alpha * tone[c] + v[c] * (2048 - alpha)) / 2048, 0, 2047);
  }
};

}  // namespace

GraduatedFog::GraduatedFog(_tavHost* host) : ipmLUFilter(host, 1) {
  for (int i = 0; i < 4; ++i) methodThumbnails[i] = GetBitmapHandle(kThumbnailIds[i]);
  BuildCurves();  // a Filter before any PreFilter renders the defaults
}

GraduatedFog::~GraduatedFog() {
  for (const _tavBitmapHandle* t : methodThumbnails) ReleaseBitmapHandle(t);
}

ipmFilter* GraduatedFog::Create(_tavHost* host) { return new GraduatedFog(host); }

int GraduatedFog::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int GraduatedFog::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  int status = tav::params::WriteDefaults(m_host, kProtection.entries);
  for (int i = 0; i < 4; ++i) status = m_host.setBitmapHandleParameter(kThumbnailNames[i], methodThumbnails[i]);
  return status;
}

int GraduatedFog::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

void GraduatedFog::GetFilterMargin(int margin[2], double scale) {
  margin[0] = margin[1] = TruncSat(150.0 * scale);
}

int GraduatedFog::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, Find(kParams, "slider1val"), slider1val);
  tav::params::Read(m_host, Find(kParams, "slider2val"), slider2val);
  tav::params::Read(m_host, Find(kParams, "slider3val"), slider3val);
  tav::params::Read(m_host, Find(kParams, "slider4val"), slider4val);
  tav::params::ReadAsIs(m_host, Find(kParams, "popup"), popup);
  tav::params::Read(m_host, kProtection.Shadows(), slider1adv);
  const int status = tav::params::Read(m_host, kProtection.Highlights(), slider2adv);
  if (status != 0) return status;
  BuildCurves();
  return 0;
}

void GraduatedFog::BuildCurves() {
  BuildProtectionCurve(protectCurve, slider1adv, slider2adv, 4, 2, 5);
  BuildGradientCurve(gradientCurve, 2048 - 20 * slider2val, 20000 / (slider3val + 5));
}

int GraduatedFog::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int32_t GraduatedFog::Loop(IPM_CALL_FILTER* call) {
  _tavImage* in = call->src;
  const double scale = call->scale;
  const int32_t base = popup == 0 ? 1523 : popup == 1 ? 1000 : 1300;
  const double blurFactor = popup == 0 || popup == 1 ? 30.0 : 15.0;
  const GradientAxis axis(in->width, in->height, slider1val, 1000.0);
  const int32_t modulus = NoiseSpan(scale, 50), half = NoiseSpan(scale, 25);
  const HostCancel cancel{m_host.host};
  // The flat tone reads no blurred copy, so none is made.
  if (popup == kFlatMethod) {
    Pixel<true> flat{axis, Dither(call->rect), protectCurve, gradientCurve, slider4val, base, modulus, half};
    return RunPlacedRows<Level, Sample, 0>(in, nullptr, call->dst, call->rect, cancel, flat);
  }
  Pixel<false> pixel{axis, Dither(call->rect), protectCurve, gradientCurve, slider4val, base, modulus, half};
  if (call->rect.w <= 0 || call->rect.h <= 0) return kTavStatusDone;
  Scratch blurred(m_host, in, call->rect);
  if (!blurred) return kStatusNoScratch;
  tavRect rect = call->rect;
  const int32_t blurStatus = m_host.imageLinearBlur(in, blurred.get(), blurFactor * scale, &rect);
  if (blurStatus != 0) return blurStatus;
  _tavImage* extra[1] = {blurred.get()};
  return RunPlacedRows<Level, Sample, 1>(in, extra, call->dst, call->rect, cancel, pixel);
}

TAV_POSITIONAL_LOOPS(GraduatedFog);
