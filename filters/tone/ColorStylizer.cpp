// Color Stylizer: each channel passes the protection curve, is pulled towards the pixel's mean,
// gets the chosen colour's fixed offset and passes a contrast curve about 1200.
#include "ColorStylizer.h"

#include <iterator>

#include "PanelRows.h"

using namespace tav::point;

namespace {

using tav::params::IntParam;
using tav::params::Read;

constexpr ProtectionParams kProtect = ProtectionParamsOf(0, 0);
// In the order the defaults are written; the colour is written after the first two.
constexpr size_t kBeforeColor = 2;
// The order matters: kSaturation and kContrast are bound by index, and kBeforeColor cuts the list
// right after them, so a new entry in front shifts all three. The panel keeps an order of its own
// and shows contrast above saturation.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.ColorStylizer.slider1", 0, 100, 30, "%", 10, 60},
    {"slider2val", "@tavLU.ColorStylizer.slider2", 0, 100, 40, "%", 25, 78},
    kProtect.shadows, kProtect.highlights, kProtect.shadowsTwin, kProtect.highlightsTwin,
};
const IntParam& kSaturation = kParams[0];
const IntParam& kContrast = kParams[1];
// The colorpicker markup in Description spells this name out again; the two must stay equal for
// the panel to drive the colour that PreFilter reads.
constexpr const char kColor[] = "advancedColor1";  // default (100, 80, 50)

const std::string& Description() {
  // Built on the first call and kept until the program ends, so the pointer that
  // GetUIDescriptionXML hands out stays valid and is not the caller's to free.
  static const std::string xml = DescriptionXml(
      "Color Stylizer",
      "<row><col><control>" + LabelXml("Color", "@tavLU.ColorStylizer.slider3") +
          "</control></col><col><control><colorpicker name=\"advancedColor1\" eyedropper=\"true\"/>"
          "</control></col></row>" +
          RowXml(SliderXml(kContrast)) + RowXml(SliderXml(kSaturation)) + SpacerRow() +
          ProtectionPanelXml(kProtect));
  return xml;
}

}  // namespace

ColorStylizer::ColorStylizer(_tavHost* host) : ipmLUFilter(host, 1) {}

ColorStylizer::~ColorStylizer() = default;

ipmFilter* ColorStylizer::Create(_tavHost* host) { return new ColorStylizer(host); }

int ColorStylizer::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

// Writes entries 0 and 1, then the colour, then entries 2 to 5; only the status of that last group
// is returned.
int ColorStylizer::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams, 0, kBeforeColor);
  color = tavColor{100 / 255.0, 80 / 255.0, 50 / 255.0};
  m_host.setColorParameter(kColor, &color);
  return tav::params::WriteDefaults(m_host, kParams, kBeforeColor, std::size(kParams));
}

int ColorStylizer::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

int ColorStylizer::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  Read(m_host, kSaturation, saturation);  // only the last read's status counts
  Read(m_host, kContrast, contrast);
  // The host fills a copy, so a failed read leaves the member at the colour it had before.
  tavColor c = color;
  if (m_host.getColorParameter(kColor, &c) == 0) color = c;  // channels are brought into 0..1 by the loops
  Read(m_host, kProtect.shadows, protectShadows);
  const int status = Read(m_host, kProtect.highlights, protectHighlights);
  // Returning here leaves both curves as an earlier call built them.
  if (status != 0) return status;
  const int32_t* k = tav::tone::kColorStylizerProtection;
  BuildProtectionCurve(protectCurve, protectShadows, protectHighlights, k[0], k[1], k[2], 2, k[3]);
  tav::tone::BuildColorStylizerContrastCurve(contrastCurve, contrast);
  return 0;
}

// Relies on the curves PreFilter built. The colour may still lie outside 0..1 here; OffsetsOfColor
// limits it through ChannelByte.
tav::tone::ColorStylizerPixel ColorStylizer::Pixel() const {
  return {protectCurve.zero, contrastCurve.zero, tav::tone::OffsetsOfColor(color), saturation};
}

int ColorStylizer::Filter(IPM_CALL_FILTER* call) {
  return DispatchLoopMembers(call);
}

TAV_POINT_PIXEL_ROWS(ColorStylizer)
