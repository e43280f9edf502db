// Contrast Color Range: every pixel is lightened or darkened by a power whose exponent follows
// how far its channels lean towards the channels of the chosen hue; the colour spread about the
// red-green mean is widened by Color Contrast and narrowed by Contrast; one tone curve finishes.
#include "ContrastColorRange.h"

#include "PanelRows.h"

using namespace tav::point;

namespace {

constexpr const char kHue[] = "slider1val";            // 0..360 degrees, default 60
constexpr const char kColorContrast[] = "slider2val";  // 0..200 %, default 100
constexpr const char kBrightness[] = "slider3val";     // -100..100 %, default 0
constexpr const char kContrast[] = "slider4val";       // 0..100 %, default 25
constexpr int kHueDefault = 60, kColorContrastDefault = 100, kBrightnessDefault = 0, kContrastDefault = 25;

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Contrast Color Range",
      RowXml(SliderXml({kHue, "@tavLU.ContrastColorRange.slider1", 0, 360, kHueDefault, "\u00b0", 0, 0, true})) +
          RowXml(SliderXml({kColorContrast, "@tavLU.ContrastColorRange.colorcontrastslider", 0, 200,
                            kColorContrastDefault, "%"})) +
          GradientSliderRow({kBrightness, "@tavLU.ContrastColorRange.slider3", -100, 100, kBrightnessDefault, "%"},
                            "000000", "ffffff") +
          RowXml(SliderXml({kContrast, "@tavLU.ContrastColorRange.contrastslider", 0, 100, kContrastDefault, "%"})) +
          SpacerRow() + ProtectionPanelXml(0, 0));
  return xml;
}

}  // namespace

ContrastColorRange::ContrastColorRange(_tavHost* host) : ipmLUFilter(host, 1) {}

ContrastColorRange::~ContrastColorRange() = default;

ipmFilter* ContrastColorRange::Create(_tavHost* host) { return new ContrastColorRange(host); }

int ContrastColorRange::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int ContrastColorRange::GetDefaultParameters() {
  m_host.setIntParameter(kHue, kHueDefault);
  m_host.setIntParameter(kColorContrast, kColorContrastDefault);
  m_host.setIntParameter(kBrightness, kBrightnessDefault);
  m_host.setIntParameter(kContrast, kContrastDefault);
  m_host.setIntParameter(kProtectShadows, 0);
  m_host.setIntParameter(kProtectHighlights, 0);
  m_host.setIntParameter(kProtectShadowsTwin, 0);
  return m_host.setIntParameter(kProtectHighlightsTwin, 0);
}

int ContrastColorRange::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  return UpdateProtectedParameter(*this, call);
}

int ContrastColorRange::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  using tav::tone::ReadClamped;
  ReadClamped(m_host, kHue, &hue, 0, 360);  // only the last read's status counts
  ReadClamped(m_host, kColorContrast, &colorContrast, 0, 200);
  ReadClamped(m_host, kBrightness, &brightness, -100, 100);
  ReadClamped(m_host, kContrast, &contrast, 0, 100);
  ReadClamped(m_host, kProtectShadows, &protectShadows, 0, 100);
  const int status = ReadClamped(m_host, kProtectHighlights, &protectHighlights, 0, 100);
  if (status != 0) return status;
  tav::tone::BuildContrastColorRangeCurve(toneCurve, brightness, contrast, protectShadows, protectHighlights);
  return 0;
}

tav::tone::ContrastColorRangePixel ContrastColorRange::Pixel() const {
  return {toneCurve.zero, tav::tone::WeightsOfHue(hue), colorContrast, brightness, contrast};
}

int ContrastColorRange::Filter(IPM_CALL_FILTER* call) {
  return DispatchRows<ContrastColorRange, IPM_CALL_FILTER>(
      this, call,
      {&ContrastColorRange::FilterRows8, &ContrastColorRange::FilterRows16, &ContrastColorRange::FilterRows8SSE, &ContrastColorRange::FilterRows16SSE, &ContrastColorRange::FilterRows8SSE2,
       &ContrastColorRange::FilterRows16SSE2});
}

int ContrastColorRange::FilterRows8(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint8_t>(c, Cancel(), Pixel()); }
int ContrastColorRange::FilterRows16(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint16_t>(c, Cancel(), Pixel()); }
int ContrastColorRange::FilterRows8SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint8_t>(c, Cancel(), Pixel()); }
int ContrastColorRange::FilterRows16SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint16_t>(c, Cancel(), Pixel()); }
int ContrastColorRange::FilterRows8SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint8_t>(c, Cancel(), Pixel()); }
int ContrastColorRange::FilterRows16SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint16_t>(c, Cancel(), Pixel()); }
