// Fog: every channel is blended, in proportion to Intensity, with a bright fog value made of a
// blurred copy of the image through the protection curve (halved), a base level of the method and
// a small random offset per pixel; method 3 blends with a flat fog value instead.
#include "Fog.h"

#include <string>

#include "PanelRows.h"

using namespace tav::point;
using namespace tav::glow;

namespace {

constexpr double kMarginConstant = 150.0;
constexpr double kLargestRadius = 30.0;
constexpr int kThumbnailIds[4] = {3700, 3701, 3702, 3703};

using tav::params::Find;
using tav::params::IntParam;

// Written after the table below.
constexpr ProtectionTable kProtection(0, 0);
// In the order the defaults are written. The method is read as it is: every value has its method.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.Fog.slider1", 0, 100, 50, "%", 30, 70},
    tav::params::Choice("popup", 4),
};

const std::string& Description() {
  static const std::string xml = [] {
    return DescriptionXml("Fog", ThumbnailListRow("@tavLU.Fog.slider2", "popup", "popupa", 4) +
                                     RowXml(SliderXml(Find(kParams, "slider1val"))) + SpacerRow() +
                                     ProtectionPanelXml(kProtection));
  }();
  return xml;
}

}  // namespace

Fog::Fog(_tavHost* host) : ipmLUFilter(host, 1) {
  for (int i = 0; i < 4; ++i) thumbnails[i] = GetBitmapHandle(kThumbnailIds[i]);
}

Fog::~Fog() {
  for (const _tavBitmapHandle* t : thumbnails) ReleaseBitmapHandle(t);
}

ipmFilter* Fog::Create(_tavHost* host) { return new Fog(host); }

int Fog::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Fog::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  int status = tav::params::WriteDefaults(m_host, kProtection.entries);
  for (int i = 0; i < 4; ++i)
    status = m_host.setBitmapHandleParameter(ThumbnailParameterName(i + 1, 4).c_str(), thumbnails[i]);
  return status;
}

int Fog::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

// The same margin for every method: it holds the widest blur.
void Fog::GetFilterMargin(int margin[2], double scale) { Margin(margin, kMarginConstant, kLargestRadius, scale); }

int Fog::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, Find(kParams, "slider1val"), intensity);
  tav::params::ReadAsIs(m_host, Find(kParams, "popup"), method);
  tav::params::Read(m_host, kProtection.Shadows(), protectShadows);
  const int status = tav::params::Read(m_host, kProtection.Highlights(), protectHighlights);
  if (status != 0) return status;
  BuildProtectionCurve(protectCurve, protectShadows, protectHighlights, 4, 2, 5, 2);
  return 0;
}

template <int32_t Level, typename Sample>
int Fog::Render(IPM_CALL_FILTER* call) {
  const int32_t k = (intensity * 2048) / 100;
  const FogMethod m = FogMethodOf(method);
  // The flat fog reads no blurred copy, so none is made.
  if (m.flat) return RowsOver<Level, Sample, 0>(m_host, call, nullptr, FlatFogPixel{k, 2048 - k});
  const FogPixel pixel{protectCurve.zero, k, 2048 - k, m.base, GrainRandom(call->rect)};
  const double radius[1] = {m.radius};
  return RowsOver<Level, Sample, 1>(m_host, call, radius, pixel);
}

int Fog::Filter(IPM_CALL_FILTER* call) { return DispatchLoopMembers(call); }

TAV_LOOP_DEFINITIONS_NAMED(Fog, FilterPixels, Render)
