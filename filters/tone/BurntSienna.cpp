// Burnt Sienna: after the protection curve each pixel is split into its mean and its deviations;
// a desaturated copy (mean plus 15 % of each deviation) runs through a midtone and a contrast
// curve per channel and is blended back with the pixel's own colour.
#include "BurntSienna.h"

#include "PanelRows.h"

using namespace tav::point;

namespace {

using tav::params::IntParam;
using tav::params::Read;

constexpr ProtectionParams kProtect = ProtectionParamsOf(0, 0);
// In the order the defaults are written.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.BurntSienna.slider1", 0, 100, 40, "%", 33, 68},  // the contrast pivot
    {"slider2val", "@tavLU.BurntSienna.slider2", 0, 100, 50, "%", 16, 83},  // the contrast slope
    kProtect.shadows, kProtect.highlights, kProtect.shadowsTwin, kProtect.highlightsTwin,
};
const IntParam& kBrightness = kParams[0];
const IntParam& kContrast = kParams[1];

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Burnt Sienna",
      RowXml(SliderXml(kBrightness)) + RowXml(SliderXml(kContrast)) + SpacerRow() +
          ProtectionPanelXml(kProtect));
  return xml;
}

}  // namespace

BurntSienna::BurntSienna(_tavHost* host) : ipmLUFilter(host, 1) {}

BurntSienna::~BurntSienna() = default;

ipmFilter* BurntSienna::Create(_tavHost* host) { return new BurntSienna(host); }

int BurntSienna::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int BurntSienna::GetDefaultParameters() {
  return tav::params::WriteDefaults(m_host, kParams);
}

int BurntSienna::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

int BurntSienna::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  Read(m_host, kBrightness, brightness);  // only the last read's status counts
  Read(m_host, kContrast, contrast);
  Read(m_host, kProtect.shadows, protectShadows);
  const int status = Read(m_host, kProtect.highlights, protectHighlights);
  if (status != 0) return status;
  const int32_t* k = tav::tone::kBurntSiennaProtection;
  BuildProtectionCurve(protectionCurve, protectShadows, protectHighlights, k[0], k[1], k[2], 2, k[3]);
  ToneCurve* midtone[3] = {&redMidtoneCurve, &greenMidtoneCurve, &blueMidtoneCurve};
  ToneCurve* contrastCurves[3] = {&redContrastCurve, &greenContrastCurve, &blueContrastCurve};
  tav::tone::BuildBurntSiennaCurves(midtone, contrastCurves, brightness, contrast);
  return 0;
}

tav::tone::BurntSiennaPixel BurntSienna::Pixel() const {
  return {protectionCurve.zero,
          {redMidtoneCurve.zero, greenMidtoneCurve.zero, blueMidtoneCurve.zero},
          {redContrastCurve.zero, greenContrastCurve.zero, blueContrastCurve.zero}};
}

int BurntSienna::Filter(IPM_CALL_FILTER* call) {
  return DispatchLoopMembers(call);
}

TAV_POINT_PIXEL_ROWS(BurntSienna)
