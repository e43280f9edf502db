// Skylight Filter: shifts every pixel toward red, a little toward green and away from blue in
// proportion to its brightness, strengthens its colour differences, applies a gentle S-shaped
// curve, and blends the result with the untouched pixel by "Strength".
#include "SkylightFilter.h"

#include <string>

using namespace tav::point;

namespace {

using tav::params::IntParam;

constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.SkylightFilter.slider1", 0, 100, 25, "%", 10, 45},
};
const IntParam& kStrength = kParams[0];

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Skylight Filter",
RowXml(SliderXml(kStrength)) + RowXml(LabelXml("leer", "")));
  return xml;
}

}  // namespace

SkylightFilter::SkylightFilter(_tavHost* host) : ipmLUFilter(host, 0) {}

SkylightFilter::~SkylightFilter() = default;

ipmFilter* SkylightFilter::Create(_tavHost* host) { return new SkylightFilter(host); }

int SkylightFilter::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int SkylightFilter::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  return 0;
}

int SkylightFilter::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  // Held to the slider's range: a scripted value cannot overflow.
  const int status = tav::params::Read(m_host, kStrength, strength);
  if (status != 0) return status;

  splitCurve.Reset();
  splitCurve.AddMidtoneSplit(60, 1100);
  splitCurve.Clamp();

  warmthCurve.SetLinear(0, 105);  // rewrites every entry
  warmthCurve.Clamp();
  warmthCurve.Smooth(60);
  return 0;
}

SkylightPixel SkylightFilter::Pixel() const { return SkylightPixel(splitCurve.zero, warmthCurve.zero, strength); }

int SkylightFilter::Filter(IPM_CALL_FILTER* call) {
  return DispatchLoopMembers(call);
}

TAV_POINT_PIXEL_ROWS(SkylightFilter)
