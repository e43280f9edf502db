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

struct IntParam {
  const char* name;
  int32_t def;
};
// In the order of writing the defaults.
constexpr IntParam kDefaults[] = {{"slider1val", 33}, {"slider2val", 50},   {"slider3val", 50},
                                  {"popup", 0},       {"slider1adv", 0},   {"slider2adv", 25},
                                  {"slider1adv_2", 0}, {"slider2adv_2", 25}};

// The label keys cross the parameter numbers: Add Glow is "slider3val" with the key "slider2".
const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Highkey", PercentSliderRow("slider3val", "@tavLU.HighKey.slider2", 0, 100, 20, 80, 50) +
                   PercentSliderRow("slider2val", "@tavLU.HighKey.slider3", 0, 100, 0, 0, 50) +
                   PercentSliderRow("slider1val", "@tavLU.HighKey.slider1", 0, 100, 0, 0, 33) + SpacerRow() +
                   ProtectionPanelXml(0, 25));
  return xml;
}

// Reads a slider into field, kept in 0..100 (an Add Glow outside it would index the gamma curve
// outside its table); a failed read leaves the field as it was.
int ReadPercent(tavHostInterface& host, const char* name, int32_t& field) {
  int v = field;
  const int status = host.getIntParameter(name, &v);
  if (status == 0) field = ClampTo(v, 0, 100);
  return status;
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
  int status = 0;
  for (const IntParam& p : kDefaults) status = m_host.setIntParameter(p.name, p.def);
  return status;
}

int Highkey::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

void Highkey::GetFilterMargin(int margin[2], double scale) { Margin(margin, kMarginConstant, kBlurRadius, scale); }

int Highkey::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  ReadPercent(m_host, "slider1val", strength);
  ReadPercent(m_host, "slider2val", saturation);
  ReadPercent(m_host, "slider3val", glow);
  m_host.getIntParameter("popup", &method);
  ReadPercent(m_host, kProtectShadows, protectShadows);
  const int status = ReadPercent(m_host, kProtectHighlights, protectHighlights);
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
