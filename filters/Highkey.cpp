// Highkey: in inverted tones, each protected value is multiplied with its protected blur (a
// screen blend, which brightens) through a gamma curve; the luminance of the result goes through a
// midtone split while each channel's distance from it is widened; the effect is mixed with the
// inverted input by its strength and inverted back.
#include "Highkey.h"

#include "PanelRows.h"

using namespace tav::point;
using namespace tav::glow;

namespace {

constexpr double kMarginConstant = 100.0;
constexpr double kBlurRadius = 20.0;

using tav::params::Find;
using tav::params::IntParam;

constexpr IntParam kShadows = ProtectShadowsParam(0);
constexpr IntParam kHighlights = ProtectHighlightsParam(25);
// In the order the defaults are written. Add Glow is held to 0..100: outside it would index the
// gamma curve outside its table. The method is read and used by nothing.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.HighKey.slider1", 0, 100, 33, "%"},
    {"slider2val", "@tavLU.HighKey.slider3", 0, 100, 50, "%"},
    {"slider3val", "@tavLU.HighKey.slider2", 0, 100, 50, "%", 20, 80},
    tav::params::Value("popup", INT32_MIN, INT32_MAX, 0),
    kShadows,
    kHighlights,
    tav::params::Twin(kShadows, kProtectShadowsTwin),
    tav::params::Twin(kHighlights, kProtectHighlightsTwin),
};

// The label keys cross the parameter numbers: Add Glow is "slider3val" with the key "slider2".
const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Highkey", RowXml(SliderXml(Find(kParams, "slider3val"))) + RowXml(SliderXml(Find(kParams, "slider2val"))) +
                   RowXml(SliderXml(Find(kParams, "slider1val"))) + SpacerRow() +
                   ProtectionPanelXml(kShadows.defaultValue, kHighlights.defaultValue));
  return xml;
}

}  // namespace

Highkey::Highkey(_tavHost* host) : ipmLUFilter(host, 1) {}

Highkey::~Highkey() = default;

ipmFilter* Highkey::Create(_tavHost* host) { return new Highkey(host); }

int Highkey::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Highkey::GetDefaultParameters() {
  return tav::params::WriteDefaults(m_host, kParams);
}

int Highkey::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

void Highkey::GetFilterMargin(int margin[2], double scale) { Margin(margin, kMarginConstant, kBlurRadius, scale); }

int Highkey::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, Find(kParams, "slider1val"), strength);
  tav::params::Read(m_host, Find(kParams, "slider2val"), saturation);
  tav::params::Read(m_host, Find(kParams, "slider3val"), glow);
  tav::params::ReadAsIs(m_host, Find(kParams, "popup"), method);
  tav::params::Read(m_host, kShadows, protectShadows);
  const int status = tav::params::Read(m_host, kHighlights, protectHighlights);
  BuildKeyCurves(protectCurve, midtoneCurve, gammaCurve, glow, protectShadows, protectHighlights);
  return status;
}

HighkeyPixel Highkey::Pixel() const {
  return {protectCurve.zero, midtoneCurve.zero, gammaCurve.zero, strength, saturation + 35, glow};
}

int Highkey::Filter(IPM_CALL_FILTER* call) {
  return DispatchRows<Highkey, IPM_CALL_FILTER>(
      this, call,
      {&Highkey::FilterPixels8, &Highkey::FilterPixels16, &Highkey::FilterPixels8SSE, &Highkey::FilterPixels16SSE,
       &Highkey::FilterPixels8SSE2, &Highkey::FilterPixels16SSE2});
}

int Highkey::FilterPixels8(IPM_CALL_FILTER* c) { return tav::glow::Rows<kTavLevelPortable, uint8_t>(m_host, c, kBlurRadius, Pixel()); }
int Highkey::FilterPixels16(IPM_CALL_FILTER* c) { return tav::glow::Rows<kTavLevelPortable, uint16_t>(m_host, c, kBlurRadius, Pixel()); }
int Highkey::FilterPixels8SSE(IPM_CALL_FILTER* c) { return tav::glow::Rows<kTavLevelSSE, uint8_t>(m_host, c, kBlurRadius, Pixel()); }
int Highkey::FilterPixels16SSE(IPM_CALL_FILTER* c) { return tav::glow::Rows<kTavLevelSSE, uint16_t>(m_host, c, kBlurRadius, Pixel()); }
int Highkey::FilterPixels8SSE2(IPM_CALL_FILTER* c) { return tav::glow::Rows<kTavLevelSSE2, uint8_t>(m_host, c, kBlurRadius, Pixel()); }
int Highkey::FilterPixels16SSE2(IPM_CALL_FILTER* c) { return tav::glow::Rows<kTavLevelSSE2, uint16_t>(m_host, c, kBlurRadius, Pixel()); }
