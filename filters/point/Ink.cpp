// Ink: recolours the picture with one of eleven colour sets, weighed against the input by the
// strength, between a protection curve on the input and a fixed contrast curve on the output.
#include "Ink.h"

#include <string>

#include "InkPixels.h"
#include "PanelRows.h"

namespace {

using tav::params::IntParam;

constexpr tav::point::ProtectionParams kProtect = tav::point::ProtectionParamsOf(0, 0);
// In the order the defaults are written. Every value is held to its range: a colour set outside
// the table or a strength beyond 0..100 would read past the ink table or the contrast curve.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.Ink.slider1", 0, 100, 80, "%", 35, 95},
    tav::params::Choice("popup", tav::ink::kInkSetCount),
    kProtect.shadows, kProtect.highlights, kProtect.shadowsTwin, kProtect.highlightsTwin,
};
const IntParam& kStrength = kParams[0];
const IntParam& kColorSet = kParams[1];
constexpr int32_t kFirstThumbnail = 3400;

const std::string& Description() {
  static const std::string xml = [] {
    using namespace tav::point;
    return DescriptionXml("Ink",
                          ThumbnailListRow("@tavLU.Ink.slider2", kColorSet.name, "popupa", tav::ink::kInkSetCount) +
                              RowXml(SliderXml(kStrength)) + SpacerRow() +
                              ProtectionPanelXml(kProtect));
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
  tav::params::WriteDefaults(m_host, kParams);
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
  tav::params::Read(m_host, kStrength, strength);
  tav::params::Read(m_host, kColorSet, colorSet);
  tav::params::Read(m_host, kProtect.shadows, protectShadows);
  const int status = tav::params::Read(m_host, kProtect.highlights, protectHighlights);
  if (status != 0) return status;  // only the last read counts
  tav::point::BuildProtectionCurve(protectCurve, protectShadows, protectHighlights, 6, 6, 3);
  BuildContrastCurve(contrastCurve);
  return 0;
}

template <int32_t Level, typename Sample>
int Ink::RowsOf(IPM_CALL_FILTER* call) {
  const tav::ink::Pixel pixel(protectCurve.zero, contrastCurve.zero, strength, colorSet);
  return tav::point::Rows<Level, Sample>(call, tav::point::HostCancel{m_host.host}, pixel);
}

int Ink::Filter(IPM_CALL_FILTER* call) {
  return DispatchLoopMembers(call);
}

TAV_POINT_LOOP_DEFINITIONS(Ink)
