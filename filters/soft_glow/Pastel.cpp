// Pastel: the inverted image is mixed with its inverted blur through a gamma curve, its colours
// are spread around the luminance, scaled by a contrast curve of the luminance with one of
// three red/blue balances, and inverted back into light tones.
#include "Pastel.h"

#include <string>

#include "PanelRows.h"

using namespace tav::point;
using namespace tav::glow;

namespace {

constexpr double kMarginConstant = 100.0;
constexpr double kBlurRadius = 20.0;
constexpr int kThumbnailIds[3] = {4300, 4301, 4302};

using tav::params::Find;
using tav::params::IntParam;

// Written after the table below.
constexpr ProtectionTable kProtection(25, 25);
// In the order the defaults are written. The method is read as it is: every value has its factors.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.Pastel.slider1", 0, 100, 70, "%"},
    {"slider2val", "@tavLU.Pastel.slider2", 0, 100, 80, "%"},
    {"slider3val", "@tavLU.Pastel.slider3", 0, 100, 50, "%", 20, 80},
    tav::params::Choice("popup", 3),
};

const std::string& Description() {
  static const std::string xml = [] {
    return DescriptionXml("Pastel", ThumbnailListRow("@tavLU.Pastel.slider4", "popup", "popupa", 3) +
                                        SliderRows(kParams, {"slider3val", "slider2val", "slider1val"}) + SpacerRow() +
                                        ProtectionPanelXml(kProtection));
  }();
  return xml;
}

}  // namespace

Pastel::Pastel(_tavHost* host) : ipmLUFilter(host, 1) {
  for (int i = 0; i < 3; ++i) thumbnails[i] = GetBitmapHandle(kThumbnailIds[i]);
}

Pastel::~Pastel() {
  for (const _tavBitmapHandle* t : thumbnails) ReleaseBitmapHandle(t);
}

ipmFilter* Pastel::Create(_tavHost* host) { return new Pastel(host); }

int Pastel::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Pastel::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  int status = tav::params::WriteDefaults(m_host, kProtection.entries);
  for (int i = 0; i < 3; ++i)
    status = m_host.setBitmapHandleParameter(ThumbnailParameterName(i + 1, 3).c_str(), thumbnails[i]);
  return status;
}

int Pastel::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

void Pastel::GetFilterMargin(int margin[2], double scale) { Margin(margin, kMarginConstant, kBlurRadius, scale); }

int Pastel::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, Find(kParams, "slider1val"), contrast);
  tav::params::Read(m_host, Find(kParams, "slider2val"), saturation);
  tav::params::Read(m_host, Find(kParams, "slider3val"), diffusion);
  tav::params::ReadAsIs(m_host, Find(kParams, "popup"), method);
  tav::params::Read(m_host, kProtection.Shadows(), protectShadows);
  const int status = tav::params::Read(m_host, kProtection.Highlights(), protectHighlights);

  BuildPastelCurves(protectCurve, contrastCurve, diffusionCurve, contrast, diffusion, protectShadows,
                    protectHighlights);
  return status;
}

PastelPixel Pastel::Pixel() const {
  PastelPixel p{protectCurve.zero, contrastCurve.zero, diffusionCurve.zero, diffusion, saturation + 35, 0, 0};
  PastelFactors(method, p.fR, p.fB);
  return p;
}

int Pastel::Filter(IPM_CALL_FILTER* call) { return DispatchLoopMembers(call); }

template <int32_t Level, typename Sample>
int Pastel::RowsOf(IPM_CALL_FILTER* c) {
  return tav::glow::Rows<Level, Sample>(m_host, c, kBlurRadius, Pixel());
}
TAV_LOOP_DEFINITIONS_NAMED(Pastel, FilterPixels, RowsOf)
