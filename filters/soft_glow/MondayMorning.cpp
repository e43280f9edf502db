// Monday Morning: each colour plane is multiplied with the same plane of a blurred copy, both
// through the protection curve; the products are pulled toward a weighted grey by Color,
// brightened, tinted by a colour set and overlaid with a monochrome grain.
#include "MondayMorning.h"

#include <string>

#include "PanelRows.h"

using namespace tav::point;
using namespace tav::glow;

namespace {

constexpr double kMarginConstant = 150.0;
constexpr double kLargestRadius = 24.0;
constexpr int kThumbnailIds[5] = {5300, 5301, 5302, 5303, 5304};

using tav::params::Find;
using tav::params::IntParam;

constexpr IntParam kShadows = ProtectShadowsParam(0);
constexpr IntParam kHighlights = ProtectHighlightsParam(0);
// In the order the defaults are written. The colour set is read as it is: every value has its set.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.MondayMorningBlue.slider1", 0, 100, 20, "%", 5, 60},
    {"slider2val", "@tavLU.MondayMorningBlue.slider2", 0, 100, 30, "%", 20, 70},
    {"slider3val", "@tavLU.MondayMorningBlue.slider3", 0, 100, 30, "%", 5, 50},
    {"slider4val", "@tavLU.MondayMorningBlue.slider4", 0, 100, 20, "%", 20, 60},
    kShadows,
    kHighlights,
    tav::params::Twin(kShadows, kProtectShadowsTwin),
    tav::params::Twin(kHighlights, kProtectHighlightsTwin),
    tav::params::Choice("popup", 5),
};

const std::string& Description() {
  static const std::string xml = [] {
    std::string sets = "<row><control><combobox title=\"Select Value\" alignment=\"center\">";
    for (int i = 1; i <= 5; ++i)
      sets += "<textitem name=\"popup\" text=\"@tavLU.MondayMorning.Option" + std::to_string(i) + "\"/>";
    sets += "</combobox></control></row>";
    return DescriptionXml("Monday Morning",
                          sets + SliderRows(kParams, {"slider4val", "slider3val", "slider2val", "slider1val"}) +
                              SpacerRow() + ProtectionPanelXml(kShadows.defaultValue, kHighlights.defaultValue));
  }();
  return xml;
}

}  // namespace

MondayMorning::MondayMorning(_tavHost* host) : ipmLUFilter(host, 1) {
  for (int i = 0; i < 5; ++i) thumbnails[i] = GetBitmapHandle(kThumbnailIds[i]);
}

MondayMorning::~MondayMorning() {
  for (const _tavBitmapHandle* t : thumbnails) ReleaseBitmapHandle(t);
}

ipmFilter* MondayMorning::Create(_tavHost* host) { return new MondayMorning(host); }

int MondayMorning::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int MondayMorning::GetDefaultParameters() {
  int status = tav::params::WriteDefaults(m_host, kParams);
  for (int i = 0; i < 5; ++i)
    status = m_host.setBitmapHandleParameter(ThumbnailParameterName(i + 1, 5).c_str(), thumbnails[i]);
  return status;
}

int MondayMorning::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

// The margin also holds the blur at the largest Smear, whatever the slider says now.
void MondayMorning::GetFilterMargin(int margin[2], double scale) {
  Margin(margin, kMarginConstant, kLargestRadius, scale);
}

int MondayMorning::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, Find(kParams, "slider1val"), color);
  tav::params::Read(m_host, Find(kParams, "slider2val"), smear);
  tav::params::Read(m_host, Find(kParams, "slider3val"), brightness);
  tav::params::Read(m_host, Find(kParams, "slider4val"), grainAmount);
  tav::params::Read(m_host, kShadows, protectShadows);
  tav::params::Read(m_host, kHighlights, protectHighlights);
  const int status = tav::params::ReadAsIs(m_host, Find(kParams, "popup"), colorSet);
  if (status != 0) return status;
  BuildProtectionCurve(protectCurve, protectShadows, protectHighlights, 4, 4, 5, 2);
  return 0;
}

MondayMorningPixel MondayMorning::Pixel(const IPM_CALL_FILTER* call) const {
  const GrainSpan grain = MondayMorningGrain(grainAmount, call->scale);
  return {protectCurve.zero, color, brightness, colorSet, grain.span, grain.bias, GrainRandom(call->rect)};
}

int MondayMorning::Filter(IPM_CALL_FILTER* call) { return DispatchLoopMembers(call); }

template <int32_t Level, typename Sample>
int MondayMorning::RowsOf(IPM_CALL_FILTER* c) {
  return tav::glow::Rows<Level, Sample>(m_host, c, Radius(), Pixel(c));
}
TAV_LOOP_DEFINITIONS_NAMED(MondayMorning, FilterPixels, RowsOf)
