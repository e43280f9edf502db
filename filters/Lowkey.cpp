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

struct IntParam {
  const char* name;
  int32_t def;
};
// In the order of writing the defaults.
constexpr IntParam kDefaults[] = {{"slider1val", 50}, {"slider2val", 50},   {"slider3val", 50},
                                  {"popup", 0},       {"slider1adv", 25},   {"slider2adv", 25},
                                  {"slider1adv_2", 25}, {"slider2adv_2", 25}};

// The label keys cross the parameter numbers: Add Glow is "slider3val" with the key "slider2".
const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Lowkey", PercentSliderRow("slider3val", "@tavLU.LowKey.slider2", 0, 100, 20, 80, 50) +
                   PercentSliderRow("slider2val", "@tavLU.LowKey.slider3", 0, 100, 0, 0, 50) +
                   PercentSliderRow("slider1val", "@tavLU.LowKey.slider1", 0, 100, 0, 0, 50) + SpacerRow() +
                   ProtectionPanelXml(25, 25));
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

Lowkey::Lowkey(_tavHost* host) : ipmLUFilter(host, 1) {}

Lowkey::~Lowkey() = default;

ipmFilter* Lowkey::Create(_tavHost* host) { return new Lowkey(host); }

int Lowkey::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Lowkey::GetDefaultParameters() {
  int status = 0;
  for (const IntParam& p : kDefaults) status = m_host.setIntParameter(p.name, p.def);
  return status;
}

int Lowkey::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

void Lowkey::GetFilterMargin(int margin[2], double scale) { Margin(margin, kMarginConstant, kBlurRadius, scale); }

int Lowkey::PreFilter(IPM_CALL_PREFILTER* call) {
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
