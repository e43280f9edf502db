// Contrast Only: the luminance of each pixel goes through one tone curve (brightness offset,
// contrast slope about the mid tone, rounded toe and shoulder); each channel's difference from
// the luminance is added back scaled by the saturation.
#include "ContrastOnly.h"

#include "PanelRows.h"

using namespace tav::point;

namespace {

using tav::params::IntParam;
using tav::params::Read;

constexpr ProtectionParams kProtect = ProtectionParamsOf(0, 0);
// In the order the defaults are written.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.ContrastOnly.slider1", -100, 100, 50, "%", 25, 70},
    {"slider2val", "@tavLU.ContrastOnly.slider2", -100, 100, 50, "%", 25, 70},
    {"slider3val", "@tavLU.ContrastOnly.slider3", -100, 100, 0, "%", 25, 70},
    kProtect.shadows, kProtect.highlights, kProtect.shadowsTwin, kProtect.highlightsTwin,
};
const IntParam& kContrast = kParams[0];
const IntParam& kBrightness = kParams[1];
const IntParam& kSaturation = kParams[2];

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Contrast Only", RowXml(SliderXml(kBrightness)) + RowXml(SliderXml(kContrast)) + RowXml(SliderXml(kSaturation)) +
                           SpacerRow() + ProtectionPanelXml(kProtect));
  return xml;
}

}  // namespace

ContrastOnly::ContrastOnly(_tavHost* host) : ipmLUFilter(host, 1) {}

ContrastOnly::~ContrastOnly() = default;

ipmFilter* ContrastOnly::Create(_tavHost* host) { return new ContrastOnly(host); }

int ContrastOnly::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int ContrastOnly::GetDefaultParameters() {
  return tav::params::WriteDefaults(m_host, kParams);
}

int ContrastOnly::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

int ContrastOnly::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  // Straight into the members: when the last read fails, they keep what the reads left, the
  // first three not yet remapped, and the curve stays as it was.
  Read(m_host, kContrast, contrast);
  Read(m_host, kBrightness, brightness);
  Read(m_host, kSaturation, saturation);
  Read(m_host, kProtect.shadows, protectShadows);
  const int status = Read(m_host, kProtect.highlights, protectHighlights);
  if (status != 0) return status;
  contrast = (contrast + 100) / 2;
  brightness = (brightness + 100) / 2;
  saturation = (saturation + 100) / 2;
  tav::tone::BuildContrastOnlyCurve(toneCurve, contrast, brightness, protectShadows, protectHighlights);
  return 0;
}

tav::tone::ContrastOnlyPixel ContrastOnly::Pixel() const { return {toneCurve.zero, 2 * saturation}; }

int ContrastOnly::Filter(IPM_CALL_FILTER* call) {
  return DispatchLoopMembers(call);
}

TAV_POINT_PIXEL_ROWS(ContrastOnly)
