// Graduated User Defined: the picked colour, measured from mid grey, gives a fifth and a half of
// its distance as two offset levels along the gradient; the pixel's brightness and the opacity
// weight them.
#include "GraduatedUserDefined.h"

#include <algorithm>
#include <string>

#include "GradientCurves.h"
#include "GradientTint.h"
#include "PointFilter.h"

using namespace tav::point;
using namespace tav::position;

namespace {

// Tints the picture along a gradient with offsets derived from one picked colour. The constructor
// and PreFilter both end in BuildCurves, which turns the members into a gradient curve, a weight
// curve and one band curve per channel. Filter dispatches to Loop, which places the gradient axis
// on the image and hands the curves to a pixel object for the rows. The angle and the opacity are
// not in the curves: Loop reads them directly from their members.
constexpr tavColor kDefaultColour{0.8627450980392157, 0.5098039215686274, 0.19607843137254902};

using tav::params::Find;
using tav::params::IntParam;

// Written after the colours.
constexpr ProtectionParams kProtection = ProtectionTable(0, 0);
// Named references into the protection table, so the panel defaults and the reads in PreFilter use
// the same entries that GetDefaultParameters writes.
constexpr const IntParam& kShadows = kProtection.Shadows();
constexpr const IntParam& kHighlights = kProtection.Highlights();
// In the order the defaults are written.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.GraduatedUserDefined.slider1", 0, 360, 180, "\u00b0", 100, 250},
    {"slider2val", "@tavLU.GraduatedUserDefined.slider2", 0, 100, 40, "%", 20, 60},
    {"slider3val", "@tavLU.GraduatedUserDefined.slider3", 0, 100, 33, "%", 5, 50},
    {"slider4val", "@tavLU.GraduatedUserDefined.slider4", 0, 100, 75, "%"},
};

const std::string& Description() {
  // The panel shows the sliders from fourth to first, the reverse of kParams. Looking them up by
  // name keeps the two orders independent.
  static const std::string xml = DescriptionXml(
      "Graduated User Defined",
      "<row><col><control>" + LabelXml("Label", "@tavLU.GraduatedUserDefined.slider5") +
          "</control></col><col><control><colorpicker name=\"advancedColor1\" eyedropper=\"true\"/>"
          "</control></col></row>" +
          RowXml(SliderXml(Find(kParams, "slider4val"))) + RowXml(SliderXml(Find(kParams, "slider3val"))) +
          RowXml(SliderXml(Find(kParams, "slider2val"))) + RowXml(SliderXml(Find(kParams, "slider1val"))) +
          RowXml(LabelXml("leer", "")) + ProtectionPanelXml(kShadows.defaultValue, kHighlights.defaultValue));
  return xml;
}

}  // namespace

// The colour is set in the initialiser list because BuildCurves in the body already reads it.
GraduatedUserDefined::GraduatedUserDefined(_tavHost* host) : ipmLUFilter(host, 1), advancedColor1(kDefaultColour) {
  BuildCurves();  // a Filter before any PreFilter renders the defaults
}

GraduatedUserDefined::~GraduatedUserDefined() = default;

ipmFilter* GraduatedUserDefined::Create(_tavHost* host) { return new GraduatedUserDefined(host); }

int GraduatedUserDefined::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

// The twins are written too, so that a reset never leaves the large sliders showing values the
// small ones no longer hold.
int GraduatedUserDefined::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  advancedColor1 = kDefaultColour;
  m_host.setColorParameter("advancedColor1", &advancedColor1);
  return tav::params::WriteDefaults(m_host, kProtection.entries);
}

int GraduatedUserDefined::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  return UpdateProtectedParameter(*this, call);
}

int GraduatedUserDefined::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, Find(kParams, "slider1val"), slider1val);
  tav::params::Read(m_host, Find(kParams, "slider2val"), slider2val);
  tav::params::Read(m_host, Find(kParams, "slider3val"), slider3val);
  tav::params::Read(m_host, Find(kParams, "slider4val"), slider4val);
  // Reading into a copy keeps the last good colour when the host reports a failure.
  tavColor colour = advancedColor1;
  if (m_host.getColorParameter("advancedColor1", &colour) == 0) advancedColor1 = colour;
  tav::params::Read(m_host, kShadows, slider1adv);
  const int status = tav::params::Read(m_host, kHighlights, slider2adv);
  // Leaving here keeps the curves of the previous build, although members read above may already
  // hold new values.
  if (status != 0) return status;
  BuildCurves();
  return 0;
}

void GraduatedUserDefined::BuildCurves() {
  const double channels[3] = {UnitChannel(advancedColor1.red), UnitChannel(advancedColor1.green),
                              UnitChannel(advancedColor1.blue)};
  // Each slider is divided on its own, so only full tens count: 19 and 11 give 1 - 1 = 0. The
  // result runs from -10 to 10 for sliders in 0..100; highlight protection lowers all levels and
  // shadow protection raises them.
  const int32_t h = slider2adv / 10 - slider1adv / 10;
  // Rows 0 and 1 stay zero; only rows 2 and 3 receive offsets.
  int32_t plateaus[4][3] = {};
  for (int c = 0; c < 3; ++c) {
    // Signed distance from mid grey. With e = 92 and h = 0, row 2 gets 30 * 18 = 540 and row 3
    // gets 30 * 46 = 1380; with h = 5 they drop to 390 and 1230. A channel below 128 gives
    // negative offsets.
    const double e = channels[c] * 255.0 - 128.0;
    plateaus[2][c] = 30 * (TruncSat(e / 5.0) - h);
    plateaus[3][c] = 30 * (TruncSat(e * 0.5) - h);
  }
  // The defaults 40 and 33 give 2048 - 800 = 1248 and 20000 / 38 = 526. Adding 5 keeps the divisor
  // above zero at slider 0, where the quotient peaks at 4000; at 100 it is 190.
  BuildGradientCurve(gradientCurve, 2048 - 20 * slider2val, 20000 / (slider3val + 5));
  BuildWeightCurve(weightCurve, 66);
  // Red, green, blue, the same order as the columns of plateaus filled above.
  ToneCurve* const curves[3] = {&redCurve, &greenCurve, &blueCurve};
  BuildBandCurves(curves, plateaus);
}

int GraduatedUserDefined::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int32_t GraduatedUserDefined::Loop(IPM_CALL_FILTER* call) {
  _tavImage* in = call->src;
  // The axis is laid out from the size of the whole image, not from call->rect, so separate
  // rectangles of one picture share a single gradient.
  OffsetTintPixel pixel{GradientWalk{GradientAxis(in->width, in->height, slider1val, 1000.0), Dither(call->rect), 2048},
                        gradientCurve,
                        weightCurve,
                        {&redCurve, &greenCurve, &blueCurve},
                        slider4val};
  return RunPlacedRows<Level, Sample, 0>(in, nullptr, call->dst, call->rect, HostCancel{m_host.host}, pixel);
}

TAV_POSITIONAL_LOOPS(GraduatedUserDefined);
