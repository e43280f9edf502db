// Midnight: the protected input and its protected blur are multiplied plane by plane, both pulled
// toward their greys (neutral style) or with the blur's luminance tinted per plane (colour
// styles), divided by a brightness divisor and mapped through a smoothed contrast curve.
#include "Midnight.h"

#include <string>

#include "PanelRows.h"

using namespace tav::point;
using namespace tav::glow;

namespace {

constexpr double kMarginConstant = 150.0;
constexpr int32_t kLargestBlur = 100;  // Blur is kept in 0..100: radius 28 at most
constexpr int kFirstThumbnail = 5200;

using tav::params::Find;
using tav::params::IntParam;

constexpr IntParam kShadows{kProtectShadows, "", 0, 100, 20};
constexpr IntParam kHighlights{kProtectHighlights, "", 0, 100, 0};
// In the order the defaults are written. The style is read as it is: the colour rows handle
// every value.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.AbsoluteMidnight.ColorSlider", 0, 100, 60, "%", 15, 85},
    {"slider2val", "@tavLU.AbsoluteMidnight.BrightnessSlider", 0, 100, 40, "%", 15, 85},
    {"slider3val", "@tavLU.AbsoluteMidnight.ContrastSlider", 0, 100, 40, "%"},
    {"slider4val", "@tavLU.AbsoluteMidnight.BlurSlider", 0, 100, 40, "%", 20, 65},
    tav::params::Choice("colorstylecombobox", 5),
    kHighlights,
    kShadows,
    tav::params::Twin(kHighlights, kProtectHighlightsTwin),
    tav::params::Twin(kShadows, kProtectShadowsTwin),
};

// The advanced page's two sliders propose 0..25.
std::string WithProposedTwins(std::string xml) {
  for (const char* twin : {"\"slider1adv_2\"", "\"slider2adv_2\""}) {
    const size_t at = xml.find(twin);
    const size_t end = xml.find("</slider>", at);
    if (at != std::string::npos && end != std::string::npos)
      xml.insert(end, "<minproposed>0</minproposed><maxproposed>25</maxproposed>");
  }
  return xml;
}

const std::string& Description() {
  static const std::string xml = [] {
    std::string styles = "<row><control><combobox title=\"Select Value\" alignment=\"center\">";
    for (int i = 1; i <= 5; ++i)
      styles += "<textitem name=\"colorstylecombobox\" text=\"@tavLU.Midnight.Option" + std::to_string(i) + "\"/>";
    styles += "</combobox></control></row>";
    return DescriptionXml(
        "AbsoluteMidnight",
        styles + RowXml(SliderXml(Find(kParams, "slider4val"))) + RowXml(SliderXml(Find(kParams, "slider3val"))) +
            RowXml(SliderXml(Find(kParams, "slider2val"))) + RowXml(SliderXml(Find(kParams, "slider1val"))) +
            SpacerRow() + WithProposedTwins(ProtectionPanelXml(kShadows.defaultValue, kHighlights.defaultValue)));
  }();
  return xml;
}

}  // namespace

Midnight::Midnight(_tavHost* host) : ipmLUFilter(host, 1) {
  for (int i = 0; i < 5; ++i) thumbnails[i] = GetBitmapHandle(kFirstThumbnail + i);
}

Midnight::~Midnight() {
  for (const _tavBitmapHandle* t : thumbnails) ReleaseBitmapHandle(t);
}

ipmFilter* Midnight::Create(_tavHost* host) { return new Midnight(host); }

int Midnight::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Midnight::GetDefaultParameters() {
  int status = tav::params::WriteDefaults(m_host, kParams);
  for (int i = 0; i < 5; ++i)
    status = m_host.setBitmapHandleParameter(ThumbnailParameterName(i + 1, 5).c_str(), thumbnails[i]);
  return status;
}

int Midnight::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

// Every parameter is enabled, the read-outs included.
int Midnight::IsParameterEnabled(IPM_CALL_ISPARAMETERENABLED* call) {
  call->enabled = true;
  return 0;
}

void Midnight::GetFilterMargin(int margin[2], double scale) {
  Margin(margin, kMarginConstant, MidnightRadius(kLargestBlur), scale);
}

// The skip flag is not looked at: every call reads the parameters and rebuilds both curves.
int Midnight::PreFilter(IPM_CALL_PREFILTER*) {
  tav::params::ReadAsIs(m_host, Find(kParams, "colorstylecombobox"), colorStyle);
  tav::params::Read(m_host, Find(kParams, "slider1val"), color);
  tav::params::Read(m_host, Find(kParams, "slider2val"), brightness);
  tav::params::Read(m_host, Find(kParams, "slider3val"), contrast);
  tav::params::Read(m_host, Find(kParams, "slider4val"), blurAmount);
  tav::params::Read(m_host, kShadows, protectShadows);
  tav::params::Read(m_host, kHighlights, protectHighlights);
  BuildMidnightCurves(protectCurve, contrastCurve, contrast, protectShadows, protectHighlights);
  return 0;
}

MidnightPixel Midnight::Pixel() const {
  return MidnightPixelOf(protectCurve.zero, contrastCurve.zero, colorStyle, color, brightness);
}

int Midnight::Filter(IPM_CALL_FILTER* call) { return DispatchLoopMembers(call); }

template <int32_t Level, typename Sample>
int Midnight::RowsOf(IPM_CALL_FILTER* c) {
  return tav::glow::Rows<Level, Sample>(m_host, c, Radius(), Pixel());
}
TAV_LOOP_DEFINITIONS_NAMED(Midnight, FilterPixels, RowsOf)
