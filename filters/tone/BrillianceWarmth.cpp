// Brilliance/Warmth: three linear gain curves raise red and lower blue (or the reverse); each
// channel is then moved from or towards a weighted luminance and passes its curve again.
#include "BrillianceWarmth.h"

#include "PanelRows.h"

using namespace tav::point;

namespace {

using tav::params::IntParam;

// In the order the defaults are written.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.BrillianceWarmth.slider1", 0, 100, 50, "%"},
    {"slider2val", "@tavLU.BrillianceWarmth.slider2", 0, 100, 50, "%", 30, 70},
};
const IntParam& kWarmth = kParams[0];
const IntParam& kBrilliance = kParams[1];

const std::string& Description() {
  static const std::string xml =
      DescriptionXml("Brilliance/Warmth", RowXml(SliderXml(kBrilliance)) +
                                              GradientSliderRow(kWarmth, "70b9ff", "d5aa15") + SpacerRow());
  return xml;
}

}  // namespace

BrillianceWarmth::BrillianceWarmth(_tavHost* host) : ipmLUFilter(host, 0) {}

BrillianceWarmth::~BrillianceWarmth() = default;

ipmFilter* BrillianceWarmth::Create(_tavHost* host) { return new BrillianceWarmth(host); }

int BrillianceWarmth::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int BrillianceWarmth::GetDefaultParameters() {
  return tav::params::WriteDefaults(m_host, kParams);
}

int BrillianceWarmth::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, kWarmth, warmth);  // only the last read's status counts
  const int status = tav::params::Read(m_host, kBrilliance, brilliance);
  if (status != 0) return status;
  tav::tone::BuildWarmthCurves(redCurve, greenCurve, blueCurve, warmth);
  return 0;
}

tav::tone::BrillianceWarmthPixel BrillianceWarmth::Pixel() const {
  return {redCurve.zero, greenCurve.zero, blueCurve.zero, brilliance};
}

int BrillianceWarmth::Filter(IPM_CALL_FILTER* call) {
  return DispatchLoopMembers(call);
}

TAV_POINT_PIXEL_ROWS(BrillianceWarmth)
