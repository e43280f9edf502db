// Remove Color Cast: the user marks the hue of a cast; each channel's mid-tones are raised the
// more the farther its anchor on the hue scale lies from that hue, or lowered a little when it
// lies close to it.
#include "RemoveColorCast.h"

#include <string>

using namespace tav::point;

namespace {

using tav::params::IntParam;

// In the order the defaults are written. Held to the sliders' ranges: a scripted value cannot
// overflow the amounts.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.RemoveColorCast.slider1", 0, 360, 291, "\xC2\xB0", 0, 0, true},  // "Color"
    {"slider2val", "@tavLU.RemoveColorCast.slider2", 0, 100, 33, "%"},
};
const IntParam& kHue = kParams[0];
const IntParam& kStrength = kParams[1];
// The panel shows 290; the defaults write 291. Both lie at 80 on the 0..100 hue scale, so they
// render the same.
constexpr int kHuePanelDefault = 290;

constexpr IntParam PanelHue() {
  IntParam p = kParams[0];
  p.defaultValue = kHuePanelDefault;
  return p;
}

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Remove Color Cast",
      RowXml(SliderXml(PanelHue())) + RowXml(SliderXml(kStrength)) +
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
  tav::params::WriteDefaults(m_host, kParams);
  return 0;
}

int RemoveColorCast::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, kHue, hue);
  const int status = tav::params::Read(m_host, kStrength, strength);
  if (status != 0) return status;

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
  return DispatchLoopMembers(call);
}

TAV_POINT_PIXEL_ROWS(RemoveColorCast)
