// Contrast Color Range: every pixel is lightened or darkened by a power whose exponent follows
// how far its channels lean towards the channels of the chosen hue; the colour spread about the
// red-green mean is widened by Color Contrast and narrowed by Contrast; one tone curve finishes.
#include "ContrastColorRange.h"

#include "PanelRows.h"

using namespace tav::point;

namespace {

using tav::params::IntParam;
using tav::params::Read;
using tav::params::Twin;

// Turns the panel's settings into a tone curve and a small pixel object, then runs that object
// over the image rows. PreFilter reads six integers from the host into members and rebuilds the
// curve; Filter offers six row loops, one for each pairing of sample size and processor level, and
// each loop takes a fresh Pixel() from those members. PreFilter therefore has to run before Filter
// for changed settings to show. One parameter table feeds the defaults, the slider markup and the
// reads.
constexpr IntParam kShadows = ProtectShadowsParam(0);
constexpr IntParam kHighlights = ProtectHighlightsParam(0);
// In the order the defaults are written.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.ContrastColorRange.slider1", 0, 360, 60, "\u00b0", 0, 0, true},
    {"slider2val", "@tavLU.ContrastColorRange.colorcontrastslider", 0, 200, 100, "%"},
    {"slider3val", "@tavLU.ContrastColorRange.slider3", -100, 100, 0, "%"},
    {"slider4val", "@tavLU.ContrastColorRange.contrastslider", 0, 100, 25, "%"},
    kShadows,
    kHighlights,
    Twin(kShadows, kProtectShadowsTwin),
    Twin(kHighlights, kProtectHighlightsTwin),
};
// These four references bind by index, so moving or inserting a row among the first four of
// kParams means renumbering them; otherwise a slider's value would be read into another slider's
// member.
const IntParam& kHue = kParams[0];
const IntParam& kColorContrast = kParams[1];
const IntParam& kBrightness = kParams[2];
const IntParam& kContrast = kParams[3];

const std::string& Description() {
  // Built on the first call and kept until the program ends, so the pointer GetUIDescriptionXML
  // hands out stays valid after it returns.
  static const std::string xml = DescriptionXml(
      "Contrast Color Range", RowXml(SliderXml(kHue)) + RowXml(SliderXml(kColorContrast)) +
                                  GradientSliderRow(kBrightness, "000000", "ffffff") + RowXml(SliderXml(kContrast)) +
                                  SpacerRow() + ProtectionPanelXml(kShadows.defaultValue, kHighlights.defaultValue));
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
  return tav::params::WriteDefaults(m_host, kParams);
}

int ContrastColorRange::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  return UpdateProtectedParameter(*this, call);
}

int ContrastColorRange::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  Read(m_host, kHue, hue);  // only the last read's status counts
  Read(m_host, kColorContrast, colorContrast);
  Read(m_host, kBrightness, brightness);
  Read(m_host, kContrast, contrast);
  Read(m_host, kShadows, protectShadows);
  const int status = Read(m_host, kHighlights, protectHighlights);
  // A failed last read leaves before the rebuild, so toneCurve keeps its earlier contents.
  if (status != 0) return status;
  // Comes after the reads because the curve is computed from the members they fill. Hue and Color
  // Contrast are not passed: they reach the pixels through Pixel() alone.
  tav::tone::BuildContrastColorRangeCurve(toneCurve, brightness, contrast, protectShadows, protectHighlights);
  return 0;
}

tav::tone::ContrastColorRangePixel ContrastColorRange::Pixel() const {
  // Brightness and contrast act twice, in the curve and in the pixel arithmetic. The hue is turned
  // into weights here, once per row-loop call, not once per pixel.
  return {toneCurve.zero, tav::tone::WeightsOfHue(hue), colorContrast, brightness, contrast};
}

int ContrastColorRange::Filter(IPM_CALL_FILTER* call) {
  // The table runs portable, SSE, SSE2, with the 8-bit loop before the 16-bit one in each pair;
  // entries carry no label, so their order must stay.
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
