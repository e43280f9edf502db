// Bi-Color User Defined: the two picked colours, measured from mid grey, give the levels of four
// bands along the gradient (lower, lower at half strength, a middle colour from both, upper);
// brightness and opacity weight them and the output curve soft-clips every result.
#include "BiColorUserDefined.h"

#include <algorithm>
#include <string>

#include "GradientCurves.h"
#include "GradientTint.h"
#include "PanelRows.h"
#include "PointFilter.h"

using namespace tav::point;
using namespace tav::position;

namespace {

// The same bytes as the defaults of the preset filter, (27, 17, 115) and (130, 85, 8), but here
// they do shape the result through BuildCurves.
constexpr tavColor kDefaultUpper{0.10588235294117647, 0.06666666666666667, 0.45098039215686275};
constexpr tavColor kDefaultLower{0.5098039215686274, 0.3333333333333333, 0.03137254901960784};

using tav::params::Find;
using tav::params::IntParam;

// The sliders, then the colours, then the protection sliders.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.BiColorUserDefined.slider1", 0, 360, 180, "\u00b0", 80, 260},
    {"slider2val", "@tavLU.BiColorUserDefined.slider2", 0, 100, 45, "%", 10, 60},
    {"slider3val", "@tavLU.BiColorUserDefined.slider3", 0, 100, 50, "%", 30, 70},
    {"slider4val", "@tavLU.BiColorUserDefined.slider4", 0, 100, 50, "%"},
};

constexpr ProtectionTable kProtection(0, 0);
// The colours stand as upper, lower, in step with BuildCurves, which takes advancedColor1 as the
// upper and advancedColor2 as the lower one.
const UserDefinedTint::Setup kSetup{kParams, 2, {kDefaultUpper, kDefaultLower}, kProtection};

// The name goes into the attribute as it is, so it must be a plain parameter name without quotes
// or other characters special to XML.
std::string ColourRowXml(const char* label, const char* key, const char* name) {
  return "<row><col><control>" + LabelXml(label, key) + "</control></col><col><control><colorpicker name=\"" + name +
         "\" eyedropper=\"true\"/></control></col></row>";
}

const std::string& Description() {
  // The sliders are listed by name in the reverse of kParams, so the panel can be rearranged
  // without touching the table.
  static const std::string xml = DescriptionXml(
      "Bi-Color User Defined",
      SliderRows(kParams, {"slider4val", "slider3val", "slider2val", "slider1val"}) +
          ColourRowXml("Obere Farbe", "@tavLU.BiColorUserDefined.slider6", "advancedColor1") +
          ColourRowXml("Untere Farbe", "@tavLU.BiColorUserDefined.slider5", "advancedColor2") +
          RowXml(LabelXml("leer", "")) +
          ProtectionPanelXml(kProtection, false));
  return xml;
}

}  // namespace

// The call belongs in this constructor: while the base constructor runs, a virtual call would not
// reach this override and outputCurve would not exist yet.
BiColorUserDefined::BiColorUserDefined(_tavHost* host) : UserDefinedTint(host, kSetup) {
  BuildCurves();  // a Filter before any PreFilter renders the defaults
}

BiColorUserDefined::~BiColorUserDefined() = default;

ipmFilter* BiColorUserDefined::Create(_tavHost* host) { return new BiColorUserDefined(host); }

int BiColorUserDefined::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

void BiColorUserDefined::BuildCurves() {
  BuildOutputCurve(outputCurve);
  const double upper[3] = {UnitChannel(advancedColor1.red), UnitChannel(advancedColor1.green),
                           UnitChannel(advancedColor1.blue)};
  const double lower[3] = {UnitChannel(advancedColor2.red), UnitChannel(advancedColor2.green),
                           UnitChannel(advancedColor2.blue)};
  // Row order matters to the calls below, which take the array as a whole.
  int32_t levels[3][3];  // upper, middle, lower
  for (int c = 0; c < 3; ++c) {
    // The distance from 128 in byte steps, quartered toward zero. Channel 1.0 gives 127 / 4 = 31,
    // 0.0 gives -128 / 4 = -32, and the default upper red gives -101 / 4 = -25.
    levels[0][c] = TruncSat(upper[c] * 255.0 - 128.0) / 4;
    // 85 is 255 / 3, so two channels whose bytes add up to 255 cancel to 0. The default reds give
    // (27 + 130) / 3 - 85 = -32.67, cut to -32, then -8.
    levels[1][c] = TruncSat((upper[c] * 255.0 + lower[c] * 255.0) / 3.0 - 85.0) / 4;
    levels[2][c] = TruncSat(lower[c] * 255.0 - 128.0) / 4;
  }
  ProtectTriples(levels, slider1adv, slider2adv);
  int32_t plateaus[4][3];
  BiColorPlateaus(levels, 100, 50, plateaus);
  // Starts from 2048, one more than in the preset filter: shift 45 gives 1148. The added 5 keeps
  // the divisor above zero at blend 0.
  BuildGradientCurve(gradientCurve, 2048 - 20 * slider2val, 20000 / (slider3val + 5));
  BuildWeightCurve(weightCurve, 0);
  ToneCurve* const curves[3] = {&redCurve, &greenCurve, &blueCurve};
  BuildBandCurves(curves, plateaus);
}

int BiColorUserDefined::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int32_t BiColorUserDefined::Loop(IPM_CALL_FILTER* call) {
  _tavImage* in = call->src;
  // No write-through case is needed here, since BuildCurves fills every curve whatever the colours
  // are.
  SoftClipTintPixel pixel{GradientWalk{GradientAxis(in->width, in->height, slider1val, 500.0), Dither(call->rect), 2047},
                          gradientCurve,
                          weightCurve,
                          {&redCurve, &greenCurve, &blueCurve},
                          outputCurve,
                          slider4val};
  return RunPlacedRows<Level, Sample, 0>(in, nullptr, call->dst, call->rect, HostCancel{m_host.host}, pixel);
}

TAV_POSITIONAL_LOOPS(BiColorUserDefined);
