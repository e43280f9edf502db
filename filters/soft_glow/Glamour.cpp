// Glamour Glow: a blurred copy of the image decides, pixel by pixel and channel by channel, how
// far the pixel is lifted toward white (where the surroundings are lighter than mid grey) or
// pulled toward black (where they are darker); the glow's colour is re-saturated and warmed or
// cooled, and the image itself re-saturated.
#include "Glamour.h"

#include <string>

#include "PanelRows.h"

using namespace tav::point;
using namespace tav::glow;

namespace {

constexpr double kMarginConstant = 150.0;
constexpr double kBlurRadius = 28.0;

using tav::params::Find;
using tav::params::IntParam;

constexpr IntParam kShadows = ProtectShadowsParam(0);
constexpr IntParam kHighlights = ProtectHighlightsParam(0);
// In the order the defaults are written.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.Glamour.slider1", 0, 100, 50, "%"},
    {"slider2val", "@tavLU.Glamour.slider2", -100, 100, 0, "%", 15, 85},
    {"slider3val", "@tavLU.Glamour.slider3", -100, 100, 0, "%", -40, 40},
    kHighlights,
    kShadows,
    tav::params::Twin(kShadows, kProtectShadowsTwin),
    tav::params::Twin(kHighlights, kProtectHighlightsTwin),
};

// The protection panel with a proposed range of 0..25 on its two large sliders.
std::string ProtectionPanel() {
  std::string x = ProtectionPanelXml(kShadows.defaultValue, kHighlights.defaultValue);
  for (const char* twin : {kProtectShadowsTwin, kProtectHighlightsTwin}) {
    const size_t at = x.find("</slider>", x.find(std::string("name=\"") + twin + "\""));
    x.insert(at, "<minproposed>0</minproposed><maxproposed>25</maxproposed>");
  }
  return x;
}

const std::string& Description() {
  static const std::string xml = [] {
    return DescriptionXml("Glamour", SliderRows(kParams, {"slider1val", "slider2val", "slider3val"}) + SpacerRow() +
                                         ProtectionPanel());
  }();
  return xml;
}

}  // namespace

Glamour::Glamour(_tavHost* host) : ipmLUFilter(host, 1) {}

Glamour::~Glamour() = default;

ipmFilter* Glamour::Create(_tavHost* host) { return new Glamour(host); }

int Glamour::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Glamour::GetDefaultParameters() {
  return tav::params::WriteDefaults(m_host, kParams);
}

int Glamour::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

// Every parameter counts as enabled, the read-outs too.
int Glamour::IsParameterEnabled(IPM_CALL_ISPARAMETERENABLED* call) {
  call->enabled = true;
  return 0;
}

void Glamour::GetFilterMargin(int margin[2], double scale) { Margin(margin, kMarginConstant, kBlurRadius, scale); }

// Reads and rebuilds on every call, skipped or not; failed reads keep their fields.
int Glamour::PreFilter(IPM_CALL_PREFILTER*) {
  tav::params::Read(m_host, Find(kParams, "slider1val"), glow);
  tav::params::Read(m_host, Find(kParams, "slider2val"), saturation);
  tav::params::Read(m_host, Find(kParams, "slider3val"), glowTemperature);
  tav::params::Read(m_host, kShadows, protectShadows);
  tav::params::Read(m_host, kHighlights, protectHighlights);
  BuildGlamourCurves(baseCurve, glowCurveRed, glowCurveGreen, glowCurveBlue, glowTemperature);
  return 0;
}

template <int32_t Level, typename Sample>
int Glamour::Render(IPM_CALL_FILTER* call) {
  const int32_t s = (saturation + 100) / 2;
  const GlamourPixel pixel{baseCurve.zero, {glowCurveRed.zero, glowCurveGreen.zero, glowCurveBlue.zero},
                           glow,           s,
                           s + 80,         protectShadows,
                           protectHighlights};
  const double radius[1] = {kBlurRadius};
  return RowsOver<Level, Sample, 1>(m_host, call, radius, pixel);
}

int Glamour::Filter(IPM_CALL_FILTER* call) { return DispatchLoopMembers(call); }

TAV_LOOP_DEFINITIONS_NAMED(Glamour, FilterPixels, Render)
