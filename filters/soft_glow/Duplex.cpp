// Duplex: each channel is toned by the protection curve, multiplied with a blurred copy in
// proportion to Diffusion and passed through a gamma curve; their luminance goes through a
// contrast S-curve and is tinted by the chosen colour, and Saturation lets a share of the pixel's
// own colour through around that luminance.
#include "Duplex.h"

#include <string>

#include "PanelRows.h"

using namespace tav::point;
using namespace tav::glow;

namespace {

constexpr double kMarginConstant = 100.0;
constexpr double kBlurRadius = 20.0;
constexpr tavColor kDefaultTint{200 / 255.0, 140 / 255.0, 80 / 255.0};

using tav::params::Find;
using tav::params::IntParam;

// Written after the colours.
constexpr ProtectionTable kProtection(0, 0);
// In the order the defaults are written.
constexpr IntParam kParams[] = {
    {"slider4val", "@tavLU.DuplexColor.strengthslider", 0, 100, 50, "%", 25, 75},
    {"slider3val", "@tavLU.DuplexColor.slider3", 0, 100, 50, "%", 25, 75},
    {"slider2val", "@tavLU.DuplexColor.slider2", 0, 100, 25, "%", 5, 50},
    {"slider1val", "@tavLU.DuplexColor.slider1", 0, 100, 50, "%", 20, 80},
};

const std::string& Description() {
  static const std::string xml = [] {
    const std::string colour = "<row><col><control>" + LabelXml("Color", "@tavLU.DuplexColor.slider4") +
                               "</control></col><col><control><colorpicker name=\"advancedColor1\" "
                               "eyedropper=\"true\"/></control></col></row>";
    return DescriptionXml("Duplex: Color",
                          colour + SliderRows(kParams, {"slider4val", "slider3val", "slider2val", "slider1val"}) +
                              SpacerRow() + ProtectionPanelXml(kProtection));
  }();
  return xml;
}

}  // namespace

Duplex::Duplex(_tavHost* host) : ipmLUFilter(host, 1) {}

Duplex::~Duplex() = default;

ipmFilter* Duplex::Create(_tavHost* host) { return new Duplex(host); }

int Duplex::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Duplex::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  tintColor = kDefaultTint;
  m_host.setColorParameter("advancedColor1", &tintColor);
  return tav::params::WriteDefaults(m_host, kProtection.entries);
}

int Duplex::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

void Duplex::GetFilterMargin(int margin[2], double scale) { Margin(margin, kMarginConstant, kBlurRadius, scale); }

int Duplex::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, Find(kParams, "slider1val"), contrast);
  tav::params::Read(m_host, Find(kParams, "slider2val"), saturation);
  tav::params::Read(m_host, Find(kParams, "slider3val"), diffusion);
  tav::params::Read(m_host, Find(kParams, "slider4val"), strength);
  tavColor colour = tintColor;
  if (m_host.getColorParameter("advancedColor1", &colour) == 0) tintColor = colour;
  tav::params::Read(m_host, kProtection.Shadows(), protectShadows);
  const int status = tav::params::Read(m_host, kProtection.Highlights(), protectHighlights);
  if (status != 0) return status;
  BuildDuplexCurves(protectCurve, contrastCurve, diffusionCurve, contrast, diffusion, protectShadows,
                    protectHighlights);
  return 0;
}

template <int32_t Level, typename Sample>
int Duplex::Render(IPM_CALL_FILTER* call) {
  DuplexPixel pixel{protectCurve.zero, contrastCurve.zero, diffusionCurve.zero, diffusion, saturation, {}};
  // Channels outside 0..1 count as their nearest end.
  DuplexTint(Channel8(tintColor.red), Channel8(tintColor.green), Channel8(tintColor.blue), strength, pixel.tint);
  const double radius[1] = {kBlurRadius};
  return RowsOver<Level, Sample, 1>(m_host, call, radius, pixel);
}

int Duplex::Filter(IPM_CALL_FILTER* call) { return DispatchLoopMembers(call); }

TAV_LOOP_DEFINITIONS_NAMED(Duplex, FilterPixels, Render)
