// Lowkey: each protected value is multiplied with its protected blur (a multiply blend, which
// darkens) through a gamma curve; the luminance of the result goes through a midtone split while
// each channel's distance from it is widened; the effect is mixed with the input by its strength.
#include "Lowkey.h"

#include "PanelRows.h"

using namespace tav::point;
using namespace tav::glow;

namespace {

constexpr double kMarginConstant = 100.0;
constexpr double kBlurRadius = 20.0;

using tav::params::Find;
using tav::params::IntParam;

constexpr IntParam kShadows = ProtectShadowsParam(25);
constexpr IntParam kHighlights = ProtectHighlightsParam(25);
// In the order the defaults are written. Add Glow is held to 0..100: outside it would index the
// gamma curve outside its table. The method is read and used by nothing.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.LowKey.slider1", 0, 100, 50, "%"},
    {"slider2val", "@tavLU.LowKey.slider3", 0, 100, 50, "%"},
    {"slider3val", "@tavLU.LowKey.slider2", 0, 100, 50, "%", 20, 80},
    tav::params::Value("popup", INT32_MIN, INT32_MAX, 0),
    kShadows,
    kHighlights,
    tav::params::Twin(kShadows, kProtectShadowsTwin),
    tav::params::Twin(kHighlights, kProtectHighlightsTwin),
};

// The label keys cross the parameter numbers: Add Glow is "slider3val" with the key "slider2".
const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Lowkey", RowXml(SliderXml(Find(kParams, "slider3val"))) + RowXml(SliderXml(Find(kParams, "slider2val"))) +
                   RowXml(SliderXml(Find(kParams, "slider1val"))) + SpacerRow() +
                   ProtectionPanelXml(kShadows.defaultValue, kHighlights.defaultValue));
  return xml;
}

}  // namespace

Lowkey::Lowkey(_tavHost* host) : ipmLUFilter(host, 1) {}

Lowkey::~Lowkey() = default;

ipmFilter* Lowkey::Create(_tavHost* host) { return new Lowkey(host); }

int Lowkey::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Lowkey::GetDefaultParameters() {
  return tav::params::WriteDefaults(m_host, kParams);
}

int Lowkey::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

void Lowkey::GetFilterMargin(int margin[2], double scale) { Margin(margin, kMarginConstant, kBlurRadius, scale); }

int Lowkey::PreFilter(IPM_CALL_PREFILTER* call) {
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

LowkeyPixel Lowkey::Pixel() const {
  return {protectCurve.zero, midtoneCurve.zero, gammaCurve.zero, strength, saturation + 35, glow};
}

int Lowkey::Filter(IPM_CALL_FILTER* call) {
  return DispatchRows<Lowkey, IPM_CALL_FILTER>(
      this, call,
      {&Lowkey::FilterPixels8, &Lowkey::FilterPixels16, &Lowkey::FilterPixels8SSE, &Lowkey::FilterPixels16SSE,
       &Lowkey::FilterPixels8SSE2, &Lowkey::FilterPixels16SSE2});
}

int Lowkey::FilterPixels8(IPM_CALL_FILTER* c) { return tav::glow::Rows<kTavLevelPortable, uint8_t>(m_host, c, kBlurRadius, Pixel()); }
int Lowkey::FilterPixels16(IPM_CALL_FILTER* c) { return tav::glow::Rows<kTavLevelPortable, uint16_t>(m_host, c, kBlurRadius, Pixel()); }
int Lowkey::FilterPixels8SSE(IPM_CALL_FILTER* c) { return tav::glow::Rows<kTavLevelSSE, uint8_t>(m_host, c, kBlurRadius, Pixel()); }
int Lowkey::FilterPixels16SSE(IPM_CALL_FILTER* c) { return tav::glow::Rows<kTavLevelSSE, uint16_t>(m_host, c, kBlurRadius, Pixel()); }
int Lowkey::FilterPixels8SSE2(IPM_CALL_FILTER* c) { return tav::glow::Rows<kTavLevelSSE2, uint8_t>(m_host, c, kBlurRadius, Pixel()); }
int Lowkey::FilterPixels16SSE2(IPM_CALL_FILTER* c) { return tav::glow::Rows<kTavLevelSSE2, uint16_t>(m_host, c, kBlurRadius, Pixel()); }
