// Polarization: pixels whose red lies below their luminance (sky, foliage) are darkened, the
// others lightened by half as much; "Rotate" turns the filter (full at 90 degrees), "Strength"
// blends the result in with a weight that grows with its brightness.
#include "Polarization.h"

#include <string>

using namespace tav::point;

namespace {

using tav::params::IntParam;

constexpr ProtectionParams kProtect = ProtectionParamsOf(0, 50);
// In the order the defaults are written. Held to the ranges: a scripted value cannot overflow the
// curves or the pixel arithmetic.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.Polarization.slider1", 0, 200, 100, "%", 20, 110},
    {"slider2val", "@tavLU.Polarization.slider2", 0, 180, 90, "\xC2\xB0", 45, 130},
    kProtect.shadows, kProtect.highlights, kProtect.shadowsTwin, kProtect.highlightsTwin,
};
const IntParam& kStrength = kParams[0];
const IntParam& kRotation = kParams[1];

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Polarization",
      RowXml(SliderXml(kRotation)) + RowXml(SliderXml(kStrength)) + RowXml(LabelXml("leer", "")) +
          ProtectionPanelXml(kProtect));
  return xml;
}

}  // namespace

Polarization::Polarization(_tavHost* host) : ipmLUFilter(host, 1) {}

Polarization::~Polarization() = default;

ipmFilter* Polarization::Create(_tavHost* host) { return new Polarization(host); }

int Polarization::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Polarization::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  return 0;
}

int Polarization::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

int Polarization::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, kStrength, strength);
  tav::params::Read(m_host, kRotation, rotation);
  tav::params::Read(m_host, kProtect.shadows, protectShadows);
  const int status = tav::params::Read(m_host, kProtect.highlights, protectHighlights);
  if (status != 0) return status;
  outputCurve.Reset();
  outputCurve.Clamp();
  return 0;
}

PolarizationPixel Polarization::Pixel() const {
  return {outputCurve.zero, strength, rotation, protectShadows, protectHighlights};
}

int Polarization::Filter(IPM_CALL_FILTER* call) {
  return DispatchLoopMembers(call);
}

TAV_POINT_PIXEL_ROWS(Polarization)
