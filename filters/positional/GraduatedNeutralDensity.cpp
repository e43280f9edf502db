// Graduated Neutral Density: the pixel's place along a rotated axis, dithered, picks the weight of
// the upper side; the strength mixed from the two tonality sliders scales a midtone parabola.
#include "GraduatedNeutralDensity.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "PanelRows.h"
#include "PointFilter.h"

using namespace tav::point;
using namespace tav::position;

namespace {

using tav::params::Find;
using tav::params::IntParam;

// Written after the table below.
constexpr ProtectionTable kProtection(0, 0);
// In the order the defaults are written.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.GraduatedNeutralDensity.slider1", 0, 360, 180, "\u00b0", 100, 250},
    {"slider2val", "@tavLU.GraduatedNeutralDensity.slider2", 0, 100, 50, "%", 25, 75},
    {"slider3val", "@tavLU.GraduatedNeutralDensity.slider3", -100, 100, 0, "%"},
    {"slider4val", "@tavLU.GraduatedNeutralDensity.slider4", -100, 100, -25, "%"},
    {"slider5val", "@tavLU.GraduatedNeutralDensity.slider5", 0, 100, 25, "%"},
};

// Built on the first call and kept in a function-local static, so the pointer GetUIDescriptionXML
// takes from c_str() stays valid after that call returns.
const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Graduated Neutral Density",
      SliderRows(kParams, {"slider4val", "slider3val", "slider2val", "slider1val", "slider5val"}) +
          RowXml(LabelXml("leer", "")) + ProtectionPanelXml(kProtection));
  return xml;
}

// Holds references to the filter's curves, so it must not outlive them or see them rebuilt while
// it runs. Row must run before the pixels of a row, since operator() adds the rowTerm it leaves
// behind.
struct Pixel {
  const ToneCurve& protect;
  const ToneCurve& gradient;
  const ToneCurve& density;
  int64_t cx, cy, d;
  int32_t sine, cosine, lower, upper;
  Dither dither;
  int64_t rowTerm = 0;

  void Row(int32_t y) { rowTerm = (int64_t(y) - cy) * sine; }
  // The count has to match the Step calls in operator(); otherwise the noise after skipped pixels
  // would fall out of step with the pixels.
  void Skip(int64_t pixels) { dither.Skip(uint64_t(pixels)); }  // one draw a pixel
  void operator()(int32_t x, int32_t v[3], const int32_t*) {
    int32_t p[3];
    for (int c = 0; c < 3; ++c) p[c] = protect[v[c]];
    const int64_t q = (int64_t(x) - cx) * cosine + rowTerm;
    // Sine and cosine carry a factor of 1000, so q / d is an offset in curve steps, and the noise
    // adds 0 to 9 around the middle of the curve. With cx = cy = 50, d = 100, cosine 1000 and sine
    // 0, x = 100 gives 50000 / 100 = 500, hence an index of 1519 to 1528.
    const int64_t t = Clamp64(q / d + Dither::Bits15(dither.Step()) % 10 + 1019, 0, 2048);
    const int32_t weight = gradient[int32_t(t)];
    // Mixes the two strengths by weight and leaves the result at about ten times the slider scale.
    // Lower 0, upper -25 and weight 2047 give -51175 / 205 = -249.
    const int32_t z = ((2048 - weight) * lower + weight * upper) / 205;
    // The parabola's lift over the protected tone is scaled by z / 100, so a lift of 100 with z =
    // -249 darkens by 249 levels. A strength of 0 still outputs the protected tone, not the input.
    for (int c = 0; c < 3; ++c) v[c] = std::clamp(p[c] + ((density[p[c]] - p[c]) * z) / 100, 0, 2047);
  }
};

}  // namespace

GraduatedNeutralDensity::GraduatedNeutralDensity(_tavHost* host) : ipmLUFilter(host, 1) {}

GraduatedNeutralDensity::~GraduatedNeutralDensity() = default;

ipmFilter* GraduatedNeutralDensity::Create(_tavHost* host) { return new GraduatedNeutralDensity(host); }

int GraduatedNeutralDensity::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int GraduatedNeutralDensity::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  return tav::params::WriteDefaults(m_host, kProtection.entries);
}

int GraduatedNeutralDensity::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  return UpdateProtectedParameter(*this, call);
}

int GraduatedNeutralDensity::PreFilter(IPM_CALL_PREFILTER* call) {
  // A skipped call leaves the parameters and curves of the previous call in place.
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, Find(kParams, "slider1val"), slider1val);
  tav::params::Read(m_host, Find(kParams, "slider2val"), slider2val);
  tav::params::Read(m_host, Find(kParams, "slider3val"), slider3val);
  tav::params::Read(m_host, Find(kParams, "slider4val"), slider4val);
  tav::params::Read(m_host, Find(kParams, "slider5val"), slider5val);
  tav::params::Read(m_host, kProtection.Shadows(), slider1adv);
  const int status = tav::params::Read(m_host, kProtection.Highlights(), slider2adv);
  if (status != 0) return status;
  BuildProtectionCurve(protectCurve, slider1adv, slider2adv, 6, 6, 4);
  densityCurve.Reset();
  densityCurve.AddParabola(100);
  densityCurve.Clamp();
  gradientCurve.Reset();
  // A shift of 50 gives 2048 - 1000 = 1048, and a blend of 25 gives 20000 / 30 = 666. The added 5
  // keeps the divisor above zero at blend 0, where the result is 4000.
  gradientCurve.SetLinear(2048 - 20 * slider2val, 20000 / (slider5val + 5));
  gradientCurve.Clamp();
  // Smoothing comes after the clamp so that it also softens the corners where the ramp meets its
  // limits.
  gradientCurve.Smooth(30);
  return 0;
}

int GraduatedNeutralDensity::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int32_t GraduatedNeutralDensity::Loop(IPM_CALL_FILTER* call) {
  _tavImage* in = call->src;
  const tavRect r = call->rect;
  // The centre comes from the source's size and not from the rectangle, so separate rectangles of
  // one image share the same axis.
  const int64_t cx = (int64_t(in->width) - 1) / 2, cy = (int64_t(in->height) - 1) / 2;
  const double angle = GradientAngle(slider1val);
  // An image of at most 2 x 2 pixels has no distance to scale by; every pixel then sits on the axis.
  Pixel pixel{protectCurve,
              gradientCurve,
              densityCurve,
              cx,
              cy,
              NonZero(cx + cy),
              TruncSat(std::sin(angle) * 1000.0),
              TruncSat(std::cos(angle) * 1000.0),
              slider3val,
              slider4val,
              Dither(r)};
  // No extra image is read here, hence the count of 0 and the null list.
  return RunPlacedRows<Level, Sample, 0>(in, nullptr, call->dst, r, HostCancel{m_host.host}, pixel);
}

TAV_POSITIONAL_LOOPS(GraduatedNeutralDensity);
