// Infrared Film: the black-and-white methods turn the scaled channels into one grey value in
// which green comes out bright and blue dark (method 2 adds a glow from a blurred copy); the
// colour methods rebuild the channels from an infrared-style brightness and swap or mix them into
// false colours. A contrast curve finishes both.
#include "InfraredFilm.h"

#include <string>

#include "PanelRows.h"

using namespace tav::point;
using namespace tav::glow;

namespace {

constexpr double kMarginConstant = 100.0;
constexpr double kBlurRadius = 20.0;
constexpr int32_t kGlowMethod = 2;

using tav::params::Find;
using tav::params::IntParam;

// Written after the table below.
constexpr ProtectionTable kProtection(0, 0);
// In the order the defaults are written. The method is read as it is: every value has its branch.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.InfraredBlackandWhite.slider1", 0, 100, 50, "%", 20, 80},
    {"slider2val", "@tavLU.InfraredBlackandWhite.slider2", 0, 100, 40, "%", 5, 55},
    {"slider3val", "@tavLU.InfraredBlackandWhite.slider3", 0, 100, 33, "%"},
    tav::params::Choice("popup", 11, 1),  // the stored index counts the two group titles, 0 and 5
};

// Thumbnails: four black-and-white methods, then five colour methods.
std::string ThumbnailName(int i) {
  return i < 4 ? "popupaBW" + std::to_string(i + 1) : "popupaC" + std::to_string(i - 3);
}
int ThumbnailId(int i) { return i < 4 ? 3800 + i : 2600 + i - 4; }

// The stored popup value counts the list's two group titles: 0 and 5 are titles, 1..4 and 6..10
// the methods.
const std::string& Description() {
  static const std::string xml = [] {
    std::string items;
    for (int i = 0; i < 9; ++i) {
      items += "<imageitem name=\"popup\" image=\"" + ThumbnailName(i) + "\" text=\"" +
               std::to_string(i < 4 ? i + 1 : i - 3) + "\" groupname=\"" +
               (i < 4 ? "@tavLU.infrared.methodblackandwhite" : "@tavLU.infrared.methodcolor") + "\"/>";
    }
    const std::string methods = "<row><col><control>" +
                                LabelXml("popupLabel", "@tavLU.InfraredBlackandWhite.slider4") +
                                "</control></col><col><control><combobox title=\"Select Value\">" + items +
                                "</combobox></control></col></row>";
    return DescriptionXml(
        "Infrared: Black and White",
        methods + SliderRows(kParams, {"slider3val", "slider2val", "slider1val"}) + SpacerRow() +
            ProtectionPanelXml(kProtection));
  }();
  return xml;
}

}  // namespace

InfraredFilm::InfraredFilm(_tavHost* host) : ipmLUFilter(host, 1) {
  for (int i = 0; i < 9; ++i) thumbnails[i] = GetBitmapHandle(ThumbnailId(i));
}

InfraredFilm::~InfraredFilm() {
  for (const _tavBitmapHandle* t : thumbnails) ReleaseBitmapHandle(t);
}

ipmFilter* InfraredFilm::Create(_tavHost* host) { return new InfraredFilm(host); }

int InfraredFilm::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int InfraredFilm::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  int status = tav::params::WriteDefaults(m_host, kProtection.entries);
  for (int i = 0; i < 9; ++i) status = m_host.setBitmapHandleParameter(ThumbnailName(i).c_str(), thumbnails[i]);
  return status;
}

int InfraredFilm::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

void InfraredFilm::GetFilterMargin(int margin[2], double scale) {
  Margin(margin, kMarginConstant, kBlurRadius, scale);
}

int InfraredFilm::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, Find(kParams, "slider1val"), contrast);
  tav::params::Read(m_host, Find(kParams, "slider2val"), brightness);
  tav::params::Read(m_host, Find(kParams, "slider3val"), lightenHighlights);
  tav::params::ReadAsIs(m_host, Find(kParams, "popup"), method);
  tav::params::Read(m_host, kProtection.Shadows(), protectShadows);
  const int status = tav::params::Read(m_host, kProtection.Highlights(), protectHighlights);
  if (status != 0) return status;
  BuildInfraredCurves(protectCurve, contrastCurve, method, protectShadows, protectHighlights);
  return 0;
}

InfraredPixel InfraredFilm::Pixel() const {
  return {protectCurve.zero, contrastCurve.zero, method, contrast + 10, brightness + 200, brightness,
          lightenHighlights};
}

// Only the glow method reads a second image: the host's blur of the input. The other
// black-and-white methods and the colour methods read the input alone, so they run without a
// scratch image, with the same bytes.
template <int32_t Level, typename Sample>
int32_t InfraredFilm::Pixels(IPM_CALL_FILTER* call) {
  if (method == kGlowMethod) return tav::glow::Rows<Level, Sample>(m_host, call, kBlurRadius, Pixel());
  return Rows<Level, Sample>(call, HostCancel{m_host.host}, Pixel());
}

int InfraredFilm::Filter(IPM_CALL_FILTER* call) { return DispatchLoopMembers(call); }

TAV_LOOP_DEFINITIONS_NAMED(InfraredFilm, FilterPixels, Pixels)
