// Old Photo: each pixel is brightened by a gain from the darkness of its blurred surroundings
// (strongest on black, fading out toward white), gets film grain, loses all or most of its
// colour and is toned through a protection curve, a brightness curve and one curve per channel.
#include "OldPhoto.h"

#include <string>

#include "PanelRows.h"

using namespace tav::point;
using namespace tav::glow;

namespace {

constexpr double kMarginConstant = 100.0;
constexpr double kBlurRadius = 20.0;
constexpr int32_t kStyleMost = 10000;  // every stored value beyond this behaves as its end would

using tav::params::Find;
using tav::params::IntParam;

// Written after the table below.
constexpr ProtectionTable kProtection(20, 20);
// In the order the defaults are written.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.OldPhotoBlackandWhite.slider1", 0, 100, 40, "%", 15, 80},
    {"slider2val", "@tavLU.OldPhotoBlackandWhite.slider2", 0, 100, 50, "%"},
    tav::params::Choice("popup", 14, 1),  // the stored index counts the two group titles, 0 and 7
};

std::string ThumbnailName(int i) {
  return i < 6 ? "popupaBW" + std::to_string(i + 1) : "popupaC" + std::to_string(i - 5);
}

const std::string& Description() {
  static const std::string xml = [] {
    std::string items;
    for (int i = 0; i < 12; ++i) {
      items += "<imageitem name=\"popup\" image=\"" + ThumbnailName(i) + "\" text=\"" + std::to_string(i % 6 + 1) +
               "\" groupname=\"" + (i < 6 ? "@tavLU.OldPhoto.methodblackandwhite" : "@tavLU.OldPhoto.methodcolor") +
               "\"/>";
    }
    const std::string styles = "<row><col><control>" + LabelXml("popupLabel", "@tavLU.OldPhotoBlackandWhite.slider3") +
                               "</control></col><col><control><combobox title=\"Select Value\">" + items +
                               "</combobox></control></col></row>";
    return DescriptionXml("Old Photo: Black and White",
                          styles + SliderRows(kParams, {"slider2val", "slider1val"}) +
                              SpacerRow() + ProtectionPanelXml(kProtection));
  }();
  return xml;
}

}  // namespace

OldPhoto::OldPhoto(_tavHost* host) : ipmLUFilter(host, 1) {
  for (int i = 0; i < 12; ++i) thumbnails[i] = GetBitmapHandle(i < 6 ? 4000 + i : 4100 + i - 6);
}

OldPhoto::~OldPhoto() {
  for (const _tavBitmapHandle* t : thumbnails) ReleaseBitmapHandle(t);
}

ipmFilter* OldPhoto::Create(_tavHost* host) { return new OldPhoto(host); }

int OldPhoto::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int OldPhoto::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  int status = tav::params::WriteDefaults(m_host, kProtection.entries);
  for (int i = 0; i < 12; ++i) status = m_host.setBitmapHandleParameter(ThumbnailName(i).c_str(), thumbnails[i]);
  return status;
}

int OldPhoto::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

void OldPhoto::GetFilterMargin(int margin[2], double scale) { Margin(margin, kMarginConstant, kBlurRadius, scale); }

int OldPhoto::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, Find(kParams, "slider1val"), brightness);
  tav::params::Read(m_host, Find(kParams, "slider2val"), grain);
  // A style outside the list has a row of its own meaning; it is held where no arithmetic on it
  // overflows.
  if (tav::params::ReadAsIs(m_host, Find(kParams, "popup"), style) == 0)
    style = ClampTo(style, -kStyleMost, kStyleMost);
  tav::params::Read(m_host, kProtection.Shadows(), protectShadows);
  const int status = tav::params::Read(m_host, kProtection.Highlights(), protectHighlights);
  if (status != 0) return status;

  ToneCurve* channels[3] = {&redCurve, &greenCurve, &blueCurve};
  BuildOldPhotoCurves(protectCurve, brightnessCurve, channels, brightness, style, protectShadows, protectHighlights);
  return 0;
}

OldPhotoPixel OldPhoto::Pixel(const IPM_CALL_FILTER* call) const {
  const OldPhotoStyle& row = OldPhotoStyleOf(style);
  return {protectCurve.zero, brightnessCurve.zero, redCurve.zero, greenCurve.zero,        blueCurve.zero,
          row.gainCap,       row.saturation,       OldPhotoGrain(row, grain, call->scale), GrainRandom(call->rect)};
}

int OldPhoto::Filter(IPM_CALL_FILTER* call) { return DispatchLoopMembers(call); }

template <int32_t Level, typename Sample>
int OldPhoto::RowsOf(IPM_CALL_FILTER* c) {
  return tav::glow::Rows<Level, Sample>(m_host, c, kBlurRadius, Pixel(c));
}
TAV_LOOP_DEFINITIONS_NAMED(OldPhoto, FilterPixels, RowsOf)
