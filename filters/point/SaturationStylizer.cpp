// Radezedazi Radadava: "Remove Brightness" puts one constant brightness under the scaled colour
// differences; "Saturation to Brightness" makes brightness follow the pixel's saturation.
#include "SaturationStylizer.h"

#include <string>

#include "PanelRows.h"
#include "SaturationStylizerPixels.h"

namespace {

using tav::params::Find;
using tav::params::IntParam;

// In the order the defaults are written. The sliders are held to their ranges: a scripted value
// cannot overflow the pixel arithmetic. The page and the style are read as they are: another page
// passes the input through, another style is the last arrangement.
constexpr IntParam kParams[] = {
    tav::params::Value("LUPTab", 0, 1, 0),
    {"slider1valRB", "@tavLU.RemoveBrightness.slider1", 0, 100, 50, "%", 20, 80},
    {"slider2valRB", "@tavLU.RemoveBrightness.slider2", 0, 200, 100, "%", 40, 160},
    {"slider1valSB", "@tavLU.SaturationToBrightness.slider1", 0, 100, 50, "%", 20, 80},
    {"slider2valSB", "@tavLU.SaturationToBrightness.slider2", 0, 100, 50, "%", 20, 80},
    {"slider3valSB", "@tavLU.SaturationToBrightness.slider3", 0, 100, 20, "%", 5, 50},
    tav::params::Choice("popup", 6),
};

constexpr int32_t kFirstThumbnail = 2700;

const std::string& Description() {
  static const std::string xml = [] {
    using namespace tav::point;
    const std::string removeBrightness =
        ThumbnailListRow("@tavLU.RemoveBrightness.slider3", "popup", "popupa", 6) +
        SliderRow(kParams, "slider2valRB") + SliderRow(kParams, "slider1valRB");
    const std::string saturationToBrightness =
        SliderRow(kParams, "slider3valSB") + SliderRow(kParams, "slider2valSB") + SliderRow(kParams, "slider1valSB");
    return DescriptionXml("Radezedazi Radadava",
                          StyleTabRow({"@tavLU.SaturationStylizer.Option1", "@tavLU.SaturationStylizer.Option2"},
                                      {removeBrightness, saturationToBrightness}) +
                              SpacerRow());
  }();
  return xml;
}

}  // namespace

SaturationStylizer::SaturationStylizer(_tavHost* host) : ipmLUFilter(host, 0) {
  for (int i = 0; i < 6; ++i) styleBitmaps[i] = GetBitmapHandle(kFirstThumbnail + i);
}

SaturationStylizer::~SaturationStylizer() {
  for (const _tavBitmapHandle* h : styleBitmaps) ReleaseBitmapHandle(h);
}

ipmFilter* SaturationStylizer::Create(_tavHost* host) { return new SaturationStylizer(host); }

int SaturationStylizer::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int SaturationStylizer::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  int status = 0;
  for (int i = 0; i < 6; ++i) {
    status = m_host.setBitmapHandleParameter(tav::point::ThumbnailParameterName(i + 1, 6).c_str(), styleBitmaps[i]);
  }
  return status;
}

int SaturationStylizer::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  // Only the last read's status counts.
  tav::params::ReadAsIs(m_host, Find(kParams, "LUPTab"), tab);
  tav::params::Read(m_host, Find(kParams, "slider1valRB"), rbBrightness);
  tav::params::Read(m_host, Find(kParams, "slider2valRB"), rbSaturation);
  tav::params::Read(m_host, Find(kParams, "slider1valSB"), sbNudge);
  tav::params::Read(m_host, Find(kParams, "slider2valSB"), sbSaturation);
  tav::params::Read(m_host, Find(kParams, "slider3valSB"), sbBrightness);
  return tav::params::ReadAsIs(m_host, Find(kParams, "popup"), rbStyle);
}

template <int32_t Level, typename Sample>
int SaturationStylizer::RowsOf(IPM_CALL_FILTER* call) {
  using namespace tav::saturation;
  const tav::point::HostCancel cancel{m_host.host};
  switch (tab) {
    case kRemoveBrightness:
      return tav::point::Rows<Level, Sample>(call, cancel, RemoveBrightness(rbBrightness, rbSaturation, rbStyle));
    case kSaturationToBrightness:
      return tav::point::Rows<Level, Sample>(call, cancel, SaturationToBrightness(sbNudge, sbSaturation, sbBrightness));
    default:  // no such page: the samples are copied as they are, not through the working values
      return tav::point::WriteThrough(call->src, call->dst, call->rect);
  }
}

int SaturationStylizer::Filter(IPM_CALL_FILTER* call) {
  return DispatchLoopMembers(call);
}

TAV_POINT_LOOP_DEFINITIONS(SaturationStylizer)
