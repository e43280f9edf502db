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

constexpr tavColor kDefaultColour{0.8627450980392157, 0.5098039215686274, 0.19607843137254902};

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Graduated User Defined",
      "<row><col><control>" + LabelXml("Label", "@tavLU.GraduatedUserDefined.slider5") +
          "</control></col><col><control><colorpicker name=\"advancedColor1\" eyedropper=\"true\"/>"
          "</control></col></row>" +
          RowXml(SliderXml({"slider4val", "@tavLU.GraduatedUserDefined.slider4", 0, 100, 75, "%"})) +
          RowXml(SliderXml({"slider3val", "@tavLU.GraduatedUserDefined.slider3", 0, 100, 33, "%", 5, 50})) +
          RowXml(SliderXml({"slider2val", "@tavLU.GraduatedUserDefined.slider2", 0, 100, 40, "%", 20, 60})) +
          RowXml(SliderXml({"slider1val", "@tavLU.GraduatedUserDefined.slider1", 0, 360, 180, "\u00b0", 100, 250})) +
          RowXml(LabelXml("leer", "")) + ProtectionPanelXml(0, 0));
  return xml;
}

// Reads a slider kept in lo..hi; a failed read leaves the field as it was.
int Read(tavHostInterface& host, const char* name, int32_t& field, int32_t lo, int32_t hi) {
  int v = field;
  const int status = host.getIntParameter(name, &v);
  if (status == 0) field = std::clamp<int32_t>(v, lo, hi);
  return status;
}

}  // namespace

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
  m_host.setIntParameter("slider1val", 180);
  m_host.setIntParameter("slider2val", 40);
  m_host.setIntParameter("slider3val", 33);
  m_host.setIntParameter("slider4val", 75);
  advancedColor1 = kDefaultColour;
  m_host.setColorParameter("advancedColor1", &advancedColor1);
  m_host.setIntParameter(kProtectShadows, 0);
  m_host.setIntParameter(kProtectHighlights, 0);
  m_host.setIntParameter(kProtectShadowsTwin, 0);
  return m_host.setIntParameter(kProtectHighlightsTwin, 0);
}

int GraduatedUserDefined::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  return UpdateProtectedParameter(*this, call);
}

int GraduatedUserDefined::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  Read(m_host, "slider1val", slider1val, 0, 360);
  Read(m_host, "slider2val", slider2val, 0, 100);
  Read(m_host, "slider3val", slider3val, 0, 100);
  Read(m_host, "slider4val", slider4val, 0, 100);
  tavColor colour = advancedColor1;
  if (m_host.getColorParameter("advancedColor1", &colour) == 0) advancedColor1 = colour;
  Read(m_host, kProtectShadows, slider1adv, 0, 100);
  const int status = Read(m_host, kProtectHighlights, slider2adv, 0, 100);
  if (status != 0) return status;
  BuildCurves();
  return 0;
}

void GraduatedUserDefined::BuildCurves() {
  const double channels[3] = {UnitChannel(advancedColor1.red), UnitChannel(advancedColor1.green),
                              UnitChannel(advancedColor1.blue)};
  const int32_t h = slider2adv / 10 - slider1adv / 10;
  int32_t plateaus[4][3] = {};
  for (int c = 0; c < 3; ++c) {
    const double e = channels[c] * 255.0 - 128.0;
    plateaus[2][c] = 30 * (TruncSat(e / 5.0) - h);
    plateaus[3][c] = 30 * (TruncSat(e * 0.5) - h);
  }
  BuildGradientCurve(gradientCurve, 2048 - 20 * slider2val, 20000 / (slider3val + 5));
  BuildWeightCurve(weightCurve, 66);
  ToneCurve* const curves[3] = {&redCurve, &greenCurve, &blueCurve};
  BuildBandCurves(curves, plateaus);
}

int GraduatedUserDefined::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int32_t GraduatedUserDefined::Loop(IPM_CALL_FILTER* call) {
  _tavImage* in = call->src;
  OffsetTintPixel pixel{GradientWalk{GradientAxis(in->width, in->height, slider1val, 1000.0), Dither(call->rect), 2048},
                        gradientCurve,
                        weightCurve,
                        {&redCurve, &greenCurve, &blueCurve},
                        slider4val};
  return RunPlacedRows<Level, Sample, 0>(in, nullptr, call->dst, call->rect, HostCancel{m_host.host}, pixel);
}

TAV_POSITIONAL_LOOPS(GraduatedUserDefined);
