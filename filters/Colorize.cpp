// Colorize: every channel passes the protection curve, then one of six methods tints it with the
// chosen colour: a colour filter, a tinted grey, an offset, a pull towards the colour with more
// contrast, or the grey value (alone or half with the channel) through a curve per channel.
#include "Colorize.h"

#include "PanelRows.h"

using namespace tav::point;

namespace {

constexpr const char kStrength[] = "slider1val";  // 0..100 %, default 60
constexpr const char kMethod[] = "popup";         // 0..5, default 0: thumbnail items 1..6
constexpr const char kColor[] = "advancedColor1";  // default (220, 140, 20)
constexpr int kStrengthDefault = 60, kMethodDefault = 0;
constexpr int kFirstThumbnail = 2800;
const tavColor kColorDefault{220 / 255.0, 140 / 255.0, 20 / 255.0};

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Colorize",
      ThumbnailListRow("@tavLU.Colorize.slider3", kMethod, "popupa", 6) +
          "<row><col><control>" + LabelXml("Color", "@tavLU.Colorize.slider2") +
          "</control></col><col><control><colorpicker name=\"advancedColor1\" eyedropper=\"true\"/>"
          "</control></col></row>" +
          PercentSliderRow(kStrength, "@tavLU.Colorize.slider1", 0, 100, 0, 0, kStrengthDefault) + SpacerRow() +
          ProtectionPanelXml(0, 0));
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
  m_host.setIntParameter(kStrength, kStrengthDefault);
  // Written from a local colour: a preview pass may be reading the member meanwhile.
  tavColor c = kColorDefault;
  m_host.setColorParameter(kColor, &c);
  m_host.setIntParameter(kMethod, kMethodDefault);
  m_host.setIntParameter(kProtectShadows, 0);
  m_host.setIntParameter(kProtectHighlights, 0);
  m_host.setIntParameter(kProtectShadowsTwin, 0);
  m_host.setIntParameter(kProtectHighlightsTwin, 0);
  int status = 0;
  for (int i = 0; i < 6; ++i)
    status = m_host.setBitmapHandleParameter(ThumbnailParameterName(i + 1, 6).c_str(), popupBitmaps[i]);
  return status;
}

int Colorize::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

int Colorize::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  using tav::tone::ReadClamped;
  ReadClamped(m_host, kStrength, &strength, 0, 100);  // only the last read's status counts
  // Any method is taken as it is: one outside 0..5 writes the protected pixel through.
  int m = method;
  if (m_host.getIntParameter(kMethod, &m) == 0) method = m;
  tavColor c = color;
  if (m_host.getColorParameter(kColor, &c) == 0) color = c;  // channels are brought into 0..1 as bytes
  ReadClamped(m_host, kProtectShadows, &protectShadows, 0, 100);
  const int status = ReadClamped(m_host, kProtectHighlights, &protectHighlights, 0, 100);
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
  return DispatchRows<Colorize, IPM_CALL_FILTER>(
      this, call,
      {&Colorize::FilterRows8, &Colorize::FilterRows16, &Colorize::FilterRows8SSE, &Colorize::FilterRows16SSE,
       &Colorize::FilterRows8SSE2, &Colorize::FilterRows16SSE2});
}

int Colorize::FilterRows8(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint8_t>(c, Cancel(), Pixel()); }
int Colorize::FilterRows16(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint16_t>(c, Cancel(), Pixel()); }
int Colorize::FilterRows8SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint8_t>(c, Cancel(), Pixel()); }
int Colorize::FilterRows16SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint16_t>(c, Cancel(), Pixel()); }
int Colorize::FilterRows8SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint8_t>(c, Cancel(), Pixel()); }
int Colorize::FilterRows16SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint16_t>(c, Cancel(), Pixel()); }
