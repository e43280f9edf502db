// B/W Conversion: the protected channels are weighted by triangles about the filter hue, pushed
// away from a fixed grey by the strength, and one tone curve maps the mix to the grey written to
// all three planes. The style ("LUPTab") picks the hue, strength and curves in use.
#include "BWConversion.h"

#include "PanelRows.h"

using namespace tav::point;

namespace {

using tav::params::IntParam;

// The three sliders every style has, with its page's name suffix and panel texts.
constexpr IntParam Hue(const char* name, const char* text) { return {name, text, 0, 360, 60, "\u00b0", 0, 0, true}; }
constexpr IntParam Strength(const char* name, const char* text) { return {name, text, 0, 200, 100, "%", 60, 140}; }
constexpr IntParam Brightness(const char* name, const char* text) { return {name, text, -100, 100, 0, "%"}; }

constexpr ProtectionParams kProtect = ProtectionParamsOf(0, 0);
// In the order of reading and of writing the defaults. The style and the method are taken as they
// are: a style outside 0..2 writes the input through, a method outside 0..2 gives no tonal shape.
constexpr IntParam kStyle = tav::params::Value("LUPTab", 0, 2, 0);
constexpr IntParam kHue = Hue("slider1val", "@tavLU.BWConversion.slider1");
constexpr IntParam kStrength = Strength("slider2val", "@tavLU.BWConversion.strengthslider");
constexpr IntParam kBrightness = Brightness("slider3val", "@tavLU.BWConversion.slider3");
constexpr IntParam kContrast{"slider4val", "@tavLU.BWConversion.slider2", 0, 100, 30, "%", 30, 70};
constexpr IntParam kHueTE = Hue("slider1valTE", "@tavLU.BWConversionTonalEnhance.slider1");
constexpr IntParam kStrengthTE = Strength("slider2valTE", "@tavLU.BWConversionTonalEnhance.strengthslider");
constexpr IntParam kBrightnessTE = Brightness("slider3valTE", "@tavLU.BWConversionTonalEnhance.slider3");
constexpr IntParam kMethodTE = tav::params::Choice("popupTE", 3);
constexpr IntParam kHueDC = Hue("slider1valDC", "@tavLU.BWConversionDynamicContrast.slider1");
constexpr IntParam kStrengthDC = Strength("slider2valDC", "@tavLU.BWConversionDynamicContrast.strengthslider");
constexpr IntParam kBrightnessDC = Brightness("slider3valDC", "@tavLU.BWConversionDynamicContrast.slider3");
constexpr IntParam kContrastDC{"slider4valDC", "@tavLU.BWConversionDynamicContrast.slider4", 0, 100, 25, "%"};
constexpr IntParam kParams[] = {
    kStyle,      kHue,          kStrength,        kBrightness,         kContrast,            kHueTE,
    kStrengthTE, kBrightnessTE, kMethodTE,        kHueDC,              kStrengthDC,          kBrightnessDC,
    kContrastDC, kProtect.shadows, kProtect.highlights, kProtect.shadowsTwin, kProtect.highlightsTwin};
constexpr int kFirstThumbnail = 1500;

std::string Row(const IntParam& p) { return RowXml(SliderXml(p)); }
std::string BrightnessRow(const IntParam& p) { return GradientSliderRow(p, "000000", "ffffff"); }

const std::string& Description() {
  static const std::string xml = [] {
    const std::string plain =
        Row(kHue) + Row(kStrength) + BrightnessRow(kBrightness) + Row(kContrast);
    std::string methods;
    for (int i = 1; i <= 3; ++i)
      methods += "<imageitem name=\"popupTE\" image=\"popupaTE" + std::to_string(i) + "\" text=\"" +
                 std::to_string(i) + "\"/>";
    const std::string tonal = Row(kHueTE) + Row(kStrengthTE) + BrightnessRow(kBrightnessTE) +
                              "<row><col><control>" +
                              LabelXml("popupLabel", "@tavLU.BWConversionTonalEnhance.slider4") +
                              "</control></col><col><control><combobox title=\"Select Colorset\">" + methods +
                              "</combobox></control></col></row>";
    const std::string dynamic =
        Row(kHueDC) + Row(kStrengthDC) + BrightnessRow(kBrightnessDC) + Row(kContrastDC);
    // The second "LUPTab" is the twirler: the builder keeps its state under "LUPTab.open", so it
    // never touches the style.
    return DescriptionXml("B/W Conversion",
                          StyleTabRow({"@tavLU.BWConversion.option1", "@tavLU.BWConversion.option2",
                                       "@tavLU.BWConversion.option3"},
                                      {plain, tonal, dynamic}) +
                              SpacerRow() + ProtectionPanelXml(kProtect));
  }();
  return xml;
}

}  // namespace

BWConversion::BWConversion(_tavHost* host) : ipmLUFilter(host, 1) {
  for (int i = 0; i < 3; ++i) methodBitmaps[i] = GetBitmapHandle(kFirstThumbnail + i);
}

BWConversion::~BWConversion() {
  for (const _tavBitmapHandle* b : methodBitmaps) ReleaseBitmapHandle(b);
}

ipmFilter* BWConversion::Create(_tavHost* host) { return new BWConversion(host); }

int BWConversion::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int BWConversion::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  int status = 0;
  for (int i = 0; i < 3; ++i)
    status = m_host.setBitmapHandleParameter(("popupaTE" + std::to_string(i + 1)).c_str(), methodBitmaps[i]);
  return status;
}

int BWConversion::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

int BWConversion::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  using tav::params::Read;
  tav::params::ReadAsIs(m_host, kStyle, style);
  Read(m_host, kHue, hue);  // only the last read's status counts
  Read(m_host, kStrength, strength);
  Read(m_host, kBrightness, brightness);
  Read(m_host, kContrast, contrast);
  Read(m_host, kHueTE, hueTE);
  Read(m_host, kStrengthTE, strengthTE);
  Read(m_host, kBrightnessTE, brightnessTE);
  tav::params::ReadAsIs(m_host, kMethodTE, methodTE);
  Read(m_host, kHueDC, hueDC);
  Read(m_host, kStrengthDC, strengthDC);
  Read(m_host, kBrightnessDC, brightnessDC);
  Read(m_host, kContrastDC, contrastDC);
  Read(m_host, kProtect.shadows, protectShadows);
  const int status = Read(m_host, kProtect.highlights, protectHighlights);
  if (status != 0) return status;
  if (style < 0 || style > 2) return 0;  // no curves: the loops write the input through
  const int32_t* k = tav::tone::kBWProtection[style];
  BuildProtectionCurve(protectCurve, protectShadows, protectHighlights, k[0], k[1], k[2], 2, k[3]);
  switch (style) {
    case 0: tav::tone::BuildBWToneCurve(toneCurve, 0, brightness, contrast, 0, 0, 0); break;
    case 1: tav::tone::BuildBWToneCurve(toneCurve, 1, brightnessTE, 0, methodTE, 0, 0); break;
    default:
      tav::tone::BuildBWToneCurve(toneCurve, 2, brightnessDC, contrastDC, 0, protectShadows, protectHighlights);
      break;
  }
  return 0;
}

tav::tone::BWConversionPixel BWConversion::Pixel() const {
  const int32_t d = style == 1 ? hueTE : style == 2 ? hueDC : hue;
  const int32_t k = style == 1 ? strengthTE : style == 2 ? strengthDC : strength;
  return {protectCurve.zero, toneCurve.zero, tav::tone::BWWeightsOfHue(d), k};
}

int BWConversion::Filter(IPM_CALL_FILTER* call) {
  return DispatchLoopMembers(call);
}

template <int32_t Level, typename Sample>
int BWConversion::RowsOf(IPM_CALL_FILTER* c) {
  if (style >= 0 && style <= 2) return Rows<Level, Sample>(c, Cancel(), Pixel());
  // No such style: the samples are copied as they are, not through the working values.
  return tav::point::WriteThrough(c->src, c->dst, c->rect);
}

TAV_POINT_LOOP_DEFINITIONS(BWConversion)
