// Ink: recolours the picture with one of eleven colour sets, weighed against the input by the
// strength, between a protection curve on the input and a fixed contrast curve on the output.
#include "Ink.h"

#include <algorithm>

#include <string>

#include "InkPixels.h"
#include "PanelRows.h"

namespace {

struct IntParam {
  const char* name;
  int32_t def;
};
// In the order of writing the defaults.
constexpr IntParam kDefaults[] = {{"slider1val", 80}, {"popup", 0},        {"slider1adv", 0},
                                  {"slider2adv", 0},  {"slider1adv_2", 0}, {"slider2adv_2", 0}};
constexpr int32_t kFirstThumbnail = 3400;

const std::string& Description() {
  static const std::string xml = [] {
    using namespace tav::point;
    return DescriptionXml("Ink", ThumbnailListRow("@tavLU.Ink.slider2", "popup", "popupa", tav::ink::kInkSetCount) +
                                     PercentSliderRow("slider1val", "@tavLU.Ink.slider1", 0, 100, 35, 95, 80) +
                                     SpacerRow() + ProtectionPanelXml(0, 0));
  }();
  return xml;
}

}  // namespace

Ink::Ink(_tavHost* host) : ipmLUFilter(host, 1) {
  for (int i = 0; i < tav::ink::kInkSetCount; ++i) colorSetBitmaps[i] = GetBitmapHandle(kFirstThumbnail + i);
}

Ink::~Ink() = default;

ipmFilter* Ink::Create(_tavHost* host) { return new Ink(host); }

int Ink::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Ink::GetDefaultParameters() {
  for (const IntParam& p : kDefaults) m_host.setIntParameter(p.name, p.def);
  int status = 0;
  for (int i = 0; i < tav::ink::kInkSetCount; ++i) {
    status = m_host.setBitmapHandleParameter(tav::point::ThumbnailParameterName(i + 1, tav::ink::kInkSetCount).c_str(),
                                             colorSetBitmaps[i]);
  }
  return status;
}

int Ink::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return tav::point::UpdateProtectedParameter(*this, call); }

int Ink::PreFilter(IPM_CALL_PREFILTER* call) {
  using namespace tav::ink;
  if (call->skip != 0) return 0;
  m_host.getIntParameter("slider1val", &strength);
  m_host.getIntParameter("popup", &colorSet);
  // A colour set outside the table or a strength beyond 0..100 would read past the ink table or
  // the contrast curve.
  strength = ClampStrength(strength);
  colorSet = ClampColorSet(colorSet);
  m_host.getIntParameter("slider1adv", &protectShadows);
  const int status = m_host.getIntParameter("slider2adv", &protectHighlights);
  if (status != 0) return status;  // only the last read counts
  protectShadows = std::clamp(protectShadows, 0, 100);  // the protection sliders' range
  protectHighlights = std::clamp(protectHighlights, 0, 100);
  tav::point::BuildProtectionCurve(protectCurve, protectShadows, protectHighlights, 6, 6, 3);
  BuildContrastCurve(contrastCurve);
  return 0;
}

template <int32_t Level, typename Sample>
int Ink::Rows(IPM_CALL_FILTER* call) {
  const tav::ink::Pixel pixel(protectCurve.zero, contrastCurve.zero, strength, colorSet);
  return tav::point::Rows<Level, Sample>(call, tav::point::HostCancel{m_host.host}, pixel);
}

int Ink::FilterRows8(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint8_t>(c); }
int Ink::FilterRows16(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint16_t>(c); }
int Ink::FilterRows8SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint8_t>(c); }
int Ink::FilterRows16SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint16_t>(c); }
int Ink::FilterRows8SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint8_t>(c); }
int Ink::FilterRows16SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint16_t>(c); }

int Ink::Filter(IPM_CALL_FILTER* call) {
  return tav::point::DispatchRows<Ink, IPM_CALL_FILTER>(
      this, call,
      {&Ink::FilterRows8, &Ink::FilterRows16, &Ink::FilterRows8SSE, &Ink::FilterRows16SSE, &Ink::FilterRows8SSE2,
       &Ink::FilterRows16SSE2});
}
