// PaperToner (Dediz Idaru): a toned black-and-white print; the grey level of every pixel is
// looked up in one curve per output channel, built for the chosen paper tone.
#include "PaperToner.h"

#include <string>

#include "PaperTonerPixels.h"
#include "PanelRows.h"

namespace {

using tav::params::IntParam;

constexpr tav::point::ProtectionParams kProtect = tav::point::ProtectionParamsOf(0, 0);
// In the order the defaults are written. The sliders are held to their ranges: a scripted value
// cannot overflow the curves' amounts. The tone is read as it is (the curves handle any index).
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.PaperToner.slider1", 0, 100, 50, "%", 20, 70},
    tav::params::Choice("popup", tav::papertoner::kToneCount),
    kProtect.shadows, kProtect.highlights, kProtect.shadowsTwin, kProtect.highlightsTwin,
};
const IntParam& kStrength = kParams[0];
const IntParam& kTone = kParams[1];
constexpr int32_t kFirstThumbnail = 4200;

const std::string& Description() {
  static const std::string xml = [] {
    using namespace tav::point;
    return DescriptionXml("Dediz Idaru", ThumbnailListRow("@tavLU.PaperToner.slider2", kTone.name, "popupa",
                                                          tav::papertoner::kToneCount) +
                                             RowXml(SliderXml(kStrength)) + SpacerRow() +
                                             ProtectionPanelXml(kProtect));
  }();
  return xml;
}

}  // namespace

PaperToner::PaperToner(_tavHost* host) : ipmLUFilter(host, 1) {
  for (int i = 0; i < tav::papertoner::kToneCount; ++i) toneBitmaps[i] = GetBitmapHandle(kFirstThumbnail + i);
}

PaperToner::~PaperToner() {
  for (const _tavBitmapHandle* h : toneBitmaps) ReleaseBitmapHandle(h);
}

ipmFilter* PaperToner::Create(_tavHost* host) { return new PaperToner(host); }

int PaperToner::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int PaperToner::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  int status = 0;
  for (int i = 0; i < tav::papertoner::kToneCount; ++i) {
    status = m_host.setBitmapHandleParameter(
        tav::point::ThumbnailParameterName(i + 1, tav::papertoner::kToneCount).c_str(), toneBitmaps[i]);
  }
  return status;
}

int PaperToner::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  return tav::point::UpdateProtectedParameter(*this, call);
}

int PaperToner::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, kStrength, strength);
  tav::params::ReadAsIs(m_host, kTone, tone);
  tav::params::Read(m_host, kProtect.shadows, protectShadows);
  const int status = tav::params::Read(m_host, kProtect.highlights, protectHighlights);
  if (status != 0) return status;  // only the last read counts
  ToneCurve* curves[3] = {&redCurve, &greenCurve, &blueCurve};
  tav::papertoner::BuildCurves(strength, tone, protectShadows, protectHighlights, curves);
  return 0;
}

template <int32_t Level, typename Sample>
int PaperToner::RowsOf(IPM_CALL_FILTER* call) {
  const tav::papertoner::Pixel pixel{redCurve.zero, greenCurve.zero, blueCurve.zero};
  return tav::point::Rows<Level, Sample>(call, tav::point::HostCancel{m_host.host}, pixel);
}

int PaperToner::Filter(IPM_CALL_FILTER* call) {
  return DispatchLoopMembers(call);
}

TAV_POINT_LOOP_DEFINITIONS(PaperToner)
