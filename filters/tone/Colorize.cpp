// Colorize: every channel passes the protection curve, then one of six methods tints it with the
// chosen colour: a colour filter, a tinted grey, an offset, a pull towards the colour with more
// contrast, or the grey value (alone or half with the channel) through a curve per channel.
#include "Colorize.h"

#include <iterator>

#include "PanelRows.h"

using namespace tav::point;

namespace {

using tav::params::IntParam;
using tav::params::Read;

constexpr ProtectionParams kProtect = ProtectionParamsOf(0, 0);
// In the order the defaults are written, the colour after the first. Any method is taken as it
// is: one outside 0..5 writes the protected pixel through.
constexpr size_t kBeforeColor = 1;
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.Colorize.slider1", 0, 100, 60, "%"},
    tav::params::Choice("popup", 6),  // thumbnail items 1..6
    kProtect.shadows, kProtect.highlights, kProtect.shadowsTwin, kProtect.highlightsTwin,
};
const IntParam& kStrength = kParams[0];
const IntParam& kMethod = kParams[1];
constexpr const char kColor[] = "advancedColor1";  // default (220, 140, 20)
constexpr int kFirstThumbnail = 2800;
const tavColor kColorDefault{220 / 255.0, 140 / 255.0, 20 / 255.0};

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Colorize",
      ThumbnailListRow("@tavLU.Colorize.slider3", kMethod.name, "popupa", 6) +
          "<row><col><control>" + LabelXml("Color", "@tavLU.Colorize.slider2") +
          "</control></col><col><control><colorpicker name=\"advancedColor1\" eyedropper=\"true\"/>"
          "</control></col></row>" +
          RowXml(SliderXml(kStrength)) + SpacerRow() +
          ProtectionPanelXml(kProtect));
  return xml;
}

}  // namespace

Colorize::Colorize(_tavHost* host) : ipmLUFilter(host, 1) {
  for (int i = 0; i < 6; ++i) popupBitmaps[i] = GetBitmapHandle(kFirstThumbnail + i);
}

Colorize::~Colorize() {
  for (const _tavBitmapHandle* b : popupBitmaps) ReleaseBitmapHandle(b);
}

ipmFilter* Colorize::Create(_tavHost* host) { return new Colorize(host); }

int Colorize::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Colorize::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams, 0, kBeforeColor);
  // Written from a local colour: a preview pass may be reading the member meanwhile.
  tavColor c = kColorDefault;
  m_host.setColorParameter(kColor, &c);
  tav::params::WriteDefaults(m_host, kParams, kBeforeColor, std::size(kParams));
  int status = 0;
  for (int i = 0; i < 6; ++i)
    status = m_host.setBitmapHandleParameter(ThumbnailParameterName(i + 1, 6).c_str(), popupBitmaps[i]);
  return status;
}

int Colorize::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

int Colorize::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  Read(m_host, kStrength, strength);  // only the last read's status counts
  tav::params::ReadAsIs(m_host, kMethod, method);
  tavColor c = color;
  if (m_host.getColorParameter(kColor, &c) == 0) color = c;  // channels are brought into 0..1 as bytes
  Read(m_host, kProtect.shadows, protectShadows);
  const int status = Read(m_host, kProtect.highlights, protectHighlights);
  if (status != 0) return status;
  const int32_t* k = tav::tone::kColorizeProtection;
  BuildProtectionCurve(protectCurve, protectShadows, protectHighlights, k[0], k[1], k[2], 2, k[3]);
  if (method == 4 || method == 5) {
    using tav::tone::ChannelByte;
    tav::tone::BuildColorizeCurve(redCurve, ChannelByte(color.red), strength, method == 5);
    tav::tone::BuildColorizeCurve(greenCurve, ChannelByte(color.green), strength, method == 5);
    tav::tone::BuildColorizeCurve(blueCurve, ChannelByte(color.blue), strength, method == 5);
  }
  return 0;
}

tav::tone::ColorizePixel Colorize::Pixel() const {
  return {protectCurve.zero, redCurve.zero, greenCurve.zero, blueCurve.zero, method, strength, color};
}

int Colorize::Filter(IPM_CALL_FILTER* call) {
  return DispatchLoopMembers(call);
}

TAV_POINT_PIXEL_ROWS(Colorize)
