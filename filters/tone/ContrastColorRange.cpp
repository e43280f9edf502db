// Contrast Color Range: every pixel is lightened or darkened by a power whose exponent follows
// how far its channels lean towards the channels of the chosen hue; the colour spread about the
// red-green mean is widened by Color Contrast and narrowed by Contrast; one tone curve finishes.
#include "ContrastColorRange.h"

#include "PanelRows.h"

using namespace tav::point;

namespace {

using tav::params::IntParam;
using tav::params::Read;

constexpr ProtectionParams kProtect = ProtectionParamsOf(0, 0);
// In the order the defaults are written.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.ContrastColorRange.slider1", 0, 360, 60, "\u00b0", 0, 0, true},
    {"slider2val", "@tavLU.ContrastColorRange.colorcontrastslider", 0, 200, 100, "%"},
    {"slider3val", "@tavLU.ContrastColorRange.slider3", -100, 100, 0, "%"},
    {"slider4val", "@tavLU.ContrastColorRange.contrastslider", 0, 100, 25, "%"},
    kProtect.shadows, kProtect.highlights, kProtect.shadowsTwin, kProtect.highlightsTwin,
};
const IntParam& kHue = kParams[0];
const IntParam& kColorContrast = kParams[1];
const IntParam& kBrightness = kParams[2];
const IntParam& kContrast = kParams[3];

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Contrast Color Range", RowXml(SliderXml(kHue)) + RowXml(SliderXml(kColorContrast)) +
                                  GradientSliderRow(kBrightness, "000000", "ffffff") + RowXml(SliderXml(kContrast)) +
                                  SpacerRow() + ProtectionPanelXml(kProtect));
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
  Read(m_host, kProtect.shadows, protectShadows);
  const int status = Read(m_host, kProtect.highlights, protectHighlights);
  if (status != 0) return status;
  tav::tone::BuildContrastColorRangeCurve(toneCurve, brightness, contrast, protectShadows, protectHighlights);
  return 0;
}

tav::tone::ContrastColorRangePixel ContrastColorRange::Pixel() const {
  return {toneCurve.zero, tav::tone::WeightsOfHue(hue), colorContrast, brightness, contrast};
}

int ContrastColorRange::Filter(IPM_CALL_FILTER* call) {
  return DispatchLoopMembers(call);
}

TAV_POINT_PIXEL_ROWS(ContrastColorRange)
