// Graduated User Defined: the picked colour, measured from mid grey, gives a fifth and a half of
// its distance as two offset levels along the gradient; the pixel's brightness and the opacity
// weight them.
#include "GraduatedUserDefined.h"

#include <algorithm>
#include <string>

#include "GradientCurves.h"
#include "GradientTint.h"
#include "PanelRows.h"
#include "PointFilter.h"

using namespace tav::point;
using namespace tav::position;

namespace {

// The channels are 220, 130 and 50 divided by 255.
constexpr tavColor kDefaultColour{0.8627450980392157, 0.5098039215686274, 0.19607843137254902};

using tav::params::Find;
using tav::params::IntParam;

// The sliders, then the colour, then the protection sliders.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.GraduatedUserDefined.slider1", 0, 360, 180, "\u00b0", 100, 250},
    {"slider2val", "@tavLU.GraduatedUserDefined.slider2", 0, 100, 40, "%", 20, 60},
    {"slider3val", "@tavLU.GraduatedUserDefined.slider3", 0, 100, 33, "%", 5, 50},
    {"slider4val", "@tavLU.GraduatedUserDefined.slider4", 0, 100, 75, "%"},
};

constexpr ProtectionTable kProtection(0, 0);
const UserDefinedTint::Setup kSetup{kParams, 1, {kDefaultColour, kDefaultColour}, kProtection};

// The text lives in a function-local static, so the pointer handed out by GetUIDescriptionXML
// outlasts the call.
const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Graduated User Defined",
      "<row><col><control>" + LabelXml("Label", "@tavLU.GraduatedUserDefined.slider5") +
          "</control></col><col><control><colorpicker name=\"advancedColor1\" eyedropper=\"true\"/>"
          "</control></col></row>" +
          SliderRows(kParams, {"slider4val", "slider3val", "slider2val", "slider1val"}) +
          RowXml(LabelXml("leer", "")) +
          ProtectionPanelXml(kProtection));
  return xml;
}

}  // namespace

// The curves are built here because a virtual call made in the base constructor would not reach
// this class's BuildCurves.
GraduatedUserDefined::GraduatedUserDefined(_tavHost* host) : UserDefinedTint(host, kSetup) {
  BuildCurves();  // a Filter before any PreFilter renders the defaults
}

GraduatedUserDefined::~GraduatedUserDefined() = default;

ipmFilter* GraduatedUserDefined::Create(_tavHost* host) { return new GraduatedUserDefined(host); }

int GraduatedUserDefined::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

void GraduatedUserDefined::BuildCurves() {
  const double channels[3] = {UnitChannel(advancedColor1.red), UnitChannel(advancedColor1.green),
                              UnitChannel(advancedColor1.blue)};
  // Each slider is cut to whole tens before subtracting: highlights 25 and shadows 9 give 2 - 0 =
  // 2. A positive h lowers both levels in all three channels, a negative one raises them.
  const int32_t h = slider2adv / 10 - slider1adv / 10;
  // Rows 0 and 1 stay zero, so only the last two plateaus carry an offset.
  int32_t plateaus[4][3] = {};
  for (int c = 0; c < 3; ++c) {
    // Distance from mid grey on the 0..255 scale. A full channel gives 127, so with h = 0 the
    // levels are 30 * 25 = 750 and 30 * 63 = 1890; an empty one gives -128, hence -750 and -1920.
    // Truncation goes toward zero on both sides.
    const double e = channels[c] * 255.0 - 128.0;
    plateaus[2][c] = 30 * (TruncSat(e / 5.0) - h);
    plateaus[3][c] = 30 * (TruncSat(e * 0.5) - h);
  }
  // At the defaults, shift 40 gives 2048 - 800 = 1248 and blend 33 gives 20000 / 38 = 526. The 5
  // avoids a division by zero at blend 0.
  BuildGradientCurve(gradientCurve, 2048 - 20 * slider2val, 20000 / (slider3val + 5));
  BuildWeightCurve(weightCurve, 66);
  // The order must match the columns of plateaus: red, green, blue.
  ToneCurve* const curves[3] = {&redCurve, &greenCurve, &blueCurve};
  BuildBandCurves(curves, plateaus);
}

int GraduatedUserDefined::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int32_t GraduatedUserDefined::Loop(IPM_CALL_FILTER* call) {
  _tavImage* in = call->src;
  // The axis is taken from the whole input's size, while the dither is set up from the call's
  // rectangle. The pixel is built anew for each call and reads the member curves, which must stay
  // unchanged until the rows are done.
  OffsetTintPixel pixel{GradientWalk{GradientAxis(in->width, in->height, slider1val, 1000.0), Dither(call->rect), 2048},
                        gradientCurve,
                        weightCurve,
                        {&redCurve, &greenCurve, &blueCurve},
                        slider4val};
  return RunPlacedRows<Level, Sample, 0>(in, nullptr, call->dst, call->rect, HostCancel{m_host.host}, pixel);
}

TAV_POSITIONAL_LOOPS(GraduatedUserDefined);
