// Remove Color Cast: the user marks the hue of a cast; each channel's mid-tones are raised the
// more the farther its anchor on the hue scale lies from that hue, or lowered a little when it
// lies close to it.
#include "RemoveColorCast.h"

#include <string>

using namespace tav::point;

namespace {

constexpr const char kHue[] = "slider1val";  // "Color", 0..360 degrees
// The panel shows 290; the defaults write 291. Both lie at 80 on the 0..100 hue scale, so they
// render the same.
constexpr int kHueDefault = 291;
constexpr int kHuePanelDefault = 290;
constexpr const char kStrength[] = "slider2val";  // 0..100 %, default 33
constexpr int kStrengthDefault = 33;

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Remove Color Cast",
      RowXml(SliderXml({kHue, "@tavLU.RemoveColorCast.slider1", 0, 360, kHuePanelDefault, "\xC2\xB0", 0, 0, true})) +
          RowXml(SliderXml({kStrength, "@tavLU.RemoveColorCast.slider2", 0, 100, kStrengthDefault, "%"})) +
          RowXml(LabelXml("leer", "")));
  return xml;
}

}  // namespace

RemoveColorCast::RemoveColorCast(_tavHost* host) : ipmLUFilter(host, 0) {}

RemoveColorCast::~RemoveColorCast() = default;

ipmFilter* RemoveColorCast::Create(_tavHost* host) { return new RemoveColorCast(host); }

int RemoveColorCast::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int RemoveColorCast::GetDefaultParameters() {
  m_host.setIntParameter(kHue, kHueDefault);
  m_host.setIntParameter(kStrength, kStrengthDefault);
  return 0;
}

int RemoveColorCast::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  m_host.getIntParameter(kHue, &hue);
  const int status = m_host.getIntParameter(kStrength, &strength);
  if (status != 0) return status;
  // The sliders' ranges: a scripted value cannot overflow the amounts.
  hue = Limit(hue, 0, 360);
  strength = Limit(strength, 0, 100);

  const HueAmounts a = RemoveColorCastAmounts(hue, strength);
  redCurve.Reset();
  redCurve.AddParabola(a.amount[0]);
  redCurve.Clamp();
  greenCurve.Reset();
  greenCurve.AddParabola(a.amount[1]);
  greenCurve.Smooth(60);  // not clamped: the output conversion limits it
  blueCurve.Reset();
  blueCurve.AddParabola(a.amount[2]);
  blueCurve.Smooth(60);
  return 0;
}

RemoveColorCastPixel RemoveColorCast::Pixel() const { return {redCurve.zero, greenCurve.zero, blueCurve.zero}; }

int RemoveColorCast::Filter(IPM_CALL_FILTER* call) {
  return DispatchRows<RemoveColorCast, IPM_CALL_FILTER>(
      this, call,
      {&RemoveColorCast::FilterRows8, &RemoveColorCast::FilterRows16, &RemoveColorCast::FilterRows8SSE, &RemoveColorCast::FilterRows16SSE,
       &RemoveColorCast::FilterRows8SSE2, &RemoveColorCast::FilterRows16SSE2});
}

int RemoveColorCast::FilterRows8(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint8_t>(c, Cancel(), Pixel()); }
int RemoveColorCast::FilterRows16(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint16_t>(c, Cancel(), Pixel()); }
int RemoveColorCast::FilterRows8SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint8_t>(c, Cancel(), Pixel()); }
int RemoveColorCast::FilterRows16SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint16_t>(c, Cancel(), Pixel()); }
int RemoveColorCast::FilterRows8SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint8_t>(c, Cancel(), Pixel()); }
int RemoveColorCast::FilterRows16SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint16_t>(c, Cancel(), Pixel()); }
