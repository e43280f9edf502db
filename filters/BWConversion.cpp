// B/W Conversion: the protected channels are weighted by triangles about the filter hue, pushed
// away from a fixed grey by the strength, and one tone curve maps the mix to the grey written to
// all three planes. The style ("LUPTab") picks the hue, strength and curves in use.
#include "BWConversion.h"

#include "PanelRows.h"

using namespace tav::point;

namespace {

// One entry supplies the host name, the default and, for most parameters, the range for both
// slider and clamping. The contrast rows in Description spell out 0 and 100 themselves, so a new
// contrast range must be changed there too.
struct IntParam {
  const char* name;
  int32_t min, max, def;
};
// In the order of reading and of writing the defaults.
constexpr IntParam kStyle{"LUPTab", 0, 2, 0};
// Each style has its own set, so switching styles keeps the other settings: no suffix for style 0,
// TE for style 1, DC for style 2.
constexpr IntParam kHue{"slider1val", 0, 360, 60};
constexpr IntParam kStrength{"slider2val", 0, 200, 100};
constexpr IntParam kBrightness{"slider3val", -100, 100, 0};
constexpr IntParam kContrast{"slider4val", 0, 100, 30};
constexpr IntParam kHueTE{"slider1valTE", 0, 360, 60};
constexpr IntParam kStrengthTE{"slider2valTE", 0, 200, 100};
constexpr IntParam kBrightnessTE{"slider3valTE", -100, 100, 0};
constexpr IntParam kMethodTE{"popupTE", 0, 2, 0};
constexpr IntParam kHueDC{"slider1valDC", 0, 360, 60};
constexpr IntParam kStrengthDC{"slider2valDC", 0, 200, 100};
constexpr IntParam kBrightnessDC{"slider3valDC", -100, 100, 0};
constexpr IntParam kContrastDC{"slider4valDC", 0, 100, 25};
// The ids 1500, 1501 and 1502 become the bitmaps popupaTE1, popupaTE2 and popupaTE3.
constexpr int kFirstThumbnail = 1500;

std::string HueRow(const IntParam& p, const char* text) {
  return RowXml(SliderXml({p.name, text, p.min, p.max, p.def, "\u00b0", 0, 0, true}));
}
std::string StrengthRow(const IntParam& p, const char* text) {
  return PercentSliderRow(p.name, text, p.min, p.max, 60, 140, p.def);
}
std::string BrightnessRow(const IntParam& p, const char* text) {
  return GradientSliderRow({p.name, text, p.min, p.max, p.def, "%"}, "000000", "ffffff");
}

// Built on the first call and never changed afterwards, so the character pointer given out by
// GetUIDescriptionXML stays valid for later use by the host.
const std::string& Description() {
  static const std::string xml = [] {
    const std::string plain = HueRow(kHue, "@tavLU.BWConversion.slider1") +
                              StrengthRow(kStrength, "@tavLU.BWConversion.strengthslider") +
                              BrightnessRow(kBrightness, "@tavLU.BWConversion.slider3") +
                              PercentSliderRow(kContrast.name, "@tavLU.BWConversion.slider2", 0, 100, 30, 70,
                                               kContrast.def);
    std::string methods;
    // The image names made here must match the bitmap parameters that GetDefaultParameters sets,
    // which also count from 1.
    for (int i = 1; i <= 3; ++i)
      methods += "<imageitem name=\"popupTE\" image=\"popupaTE" + std::to_string(i) + "\" text=\"" +
                 std::to_string(i) + "\"/>";
    const std::string tonal = HueRow(kHueTE, "@tavLU.BWConversionTonalEnhance.slider1") +
                              StrengthRow(kStrengthTE, "@tavLU.BWConversionTonalEnhance.strengthslider") +
                              BrightnessRow(kBrightnessTE, "@tavLU.BWConversionTonalEnhance.slider3") +
                              "<row><col><control>" +
                              LabelXml("popupLabel", "@tavLU.BWConversionTonalEnhance.slider4") +
                              "</control></col><col><control><combobox title=\"Select Colorset\">" + methods +
                              "</combobox></control></col></row>";
    const std::string dynamic =
        HueRow(kHueDC, "@tavLU.BWConversionDynamicContrast.slider1") +
        StrengthRow(kStrengthDC, "@tavLU.BWConversionDynamicContrast.strengthslider") +
        BrightnessRow(kBrightnessDC, "@tavLU.BWConversionDynamicContrast.slider3") +
        PercentSliderRow(kContrastDC.name, "@tavLU.BWConversionDynamicContrast.slider4", 0, 100, 0, 0, kContrastDC.def);
    // The second "LUPTab" is the twirler: the builder keeps its state under "LUPTab.open", so it
    // never touches the style.
    return DescriptionXml("B/W Conversion",
                          StyleTabRow({"@tavLU.BWConversion.option1", "@tavLU.BWConversion.option2",
                                       "@tavLU.BWConversion.option3"},
                                      {plain, tonal, dynamic}) +
                              SpacerRow() + ProtectionPanelXml(0, 0));
  }();
  return xml;
}

}  // namespace

BWConversion::BWConversion(_tavHost* host) : ipmLUFilter(host, 1) {
  // Held for the life of the object, because each call of GetDefaultParameters passes the same
  // three handles to the host; the destructor releases them.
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
  for (const IntParam& p : {kStyle, kHue, kStrength, kBrightness, kContrast, kHueTE, kStrengthTE, kBrightnessTE,
                            kMethodTE, kHueDC, kStrengthDC, kBrightnessDC, kContrastDC})
    m_host.setIntParameter(p.name, p.def);
  m_host.setIntParameter(kProtectShadows, 0);
  m_host.setIntParameter(kProtectHighlights, 0);
  m_host.setIntParameter(kProtectShadowsTwin, 0);
  m_host.setIntParameter(kProtectHighlightsTwin, 0);
  // Ends up as the result of the third bitmap call; the results of the calls before it are not
  // kept.
  int status = 0;
  for (int i = 0; i < 3; ++i)
    status = m_host.setBitmapHandleParameter(("popupaTE" + std::to_string(i + 1)).c_str(), methodBitmaps[i]);
  return status;
}

int BWConversion::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

// Loads the members and builds the two curves that Pixel later hands to the row loops, so it has
// to run before Filter. A nonzero skip leaves members and curves as they were.
int BWConversion::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  using tav::tone::ReadClamped;
  // The style and the method are taken as they are: a style outside 0..2 writes the input
  // through, a method outside 0..2 gives no tonal shape.
  int v = style;
  // The member changes only on a successful read, so a failed one keeps the style of the previous
  // pass. The method below is read the same way.
  if (m_host.getIntParameter(kStyle.name, &v) == 0) style = v;
  // The settings of all three styles are refreshed, whichever is active; the choice among them is
  // made in the switch below and in Pixel.
  const auto read = [&](const IntParam& p, int32_t* member) { ReadClamped(m_host, p.name, member, p.min, p.max); };
  read(kHue, &hue);  // only the last read's status counts
  read(kStrength, &strength);
  read(kBrightness, &brightness);
  read(kContrast, &contrast);
  read(kHueTE, &hueTE);
  read(kStrengthTE, &strengthTE);
  read(kBrightnessTE, &brightnessTE);
  v = methodTE;
  if (m_host.getIntParameter(kMethodTE.name, &v) == 0) methodTE = v;
  read(kHueDC, &hueDC);
  read(kStrengthDC, &strengthDC);
  read(kBrightnessDC, &brightnessDC);
  read(kContrastDC, &contrastDC);
  ReadClamped(m_host, kProtectShadows, &protectShadows, 0, 100);
  const int status = ReadClamped(m_host, kProtectHighlights, &protectHighlights, 0, 100);
  // Returning here leaves the curves of the previous pass in place.
  if (status != 0) return status;
  if (style < 0 || style > 2) return 0;  // no curves: the loops write the input through
  // The range test above must stay ahead of this line, since style indexes the table directly.
  const int32_t* k = tav::tone::kBWProtection[style];
  BuildProtectionCurve(protectCurve, protectShadows, protectHighlights, k[0], k[1], k[2], 2, k[3]);
  // A setting that the style does not use is passed as 0. For example, style 1 with method 2
  // passes brightnessTE, contrast 0, method 2 and no protection amounts. Only style 2 gives the
  // protection amounts to the tone curve as well; in the other styles they act through
  // protectCurve alone. The default case can only be style 2 here.
  switch (style) {
    case 0: tav::tone::BuildBWToneCurve(toneCurve, 0, brightness, contrast, 0, 0, 0); break;
    case 1: tav::tone::BuildBWToneCurve(toneCurve, 1, brightnessTE, 0, methodTE, 0, 0); break;
    default:
      tav::tone::BuildBWToneCurve(toneCurve, 2, brightnessDC, contrastDC, 0, protectShadows, protectHighlights);
      break;
  }
  return 0;
}

// Collects what one pass needs, so the hue is turned into channel weights once per call and not
// for each pixel. With style 2, hueDC 60 and strengthDC 100, the weights come from 60 and the
// strength is 100. A style outside 0..2 falls back to the plain pair, but StyleRows then ignores
// the result.
tav::tone::BWConversionPixel BWConversion::Pixel() const {
  const int32_t d = style == 1 ? hueTE : style == 2 ? hueDC : hue;
  const int32_t k = style == 1 ? strengthTE : style == 2 ? strengthDC : strength;
  return {protectCurve.zero, toneCurve.zero, tav::tone::BWWeightsOfHue(d), k};
}

int BWConversion::Filter(IPM_CALL_FILTER* call) {
  // The loops come in pairs of 8 and 16 bits, portable first, then SSE, then SSE2. All six have
  // the same type, so the compiler would not notice two of them swapped.
  return DispatchRows<BWConversion, IPM_CALL_FILTER>(
      this, call,
      {&BWConversion::FilterRows8, &BWConversion::FilterRows16, &BWConversion::FilterRows8SSE,
       &BWConversion::FilterRows16SSE, &BWConversion::FilterRows8SSE2, &BWConversion::FilterRows16SSE2});
}

namespace {

// The frame's identity: the input through the working values unchanged.
struct ThroughPixel {
  void operator()(int32_t&, int32_t&, int32_t&) const {}
};

// The style is tested once per call and selects one of two separate instantiations of Rows, which
// keeps the test out of the pixel loop.
template <int32_t Level, typename Sample, typename Pixel, typename Cancel>
int32_t StyleRows(IPM_CALL_FILTER* call, const Cancel& cancel, bool known, const Pixel& pixel) {
  if (known) return Rows<Level, Sample>(call, cancel, pixel);
  return Rows<Level, Sample>(call, cancel, ThroughPixel{});
}

}  // namespace

// The members differ only in level and sample type. The style range tested here must agree with
// the one in PreFilter: outside it no curves were built for this pass, so the pixel that uses them
// must not run.
#define TAV_BW_ROWS(Member, Level, Sample)                                                   \
  int BWConversion::Member(IPM_CALL_FILTER* c) {                                             \
    return StyleRows<Level, Sample>(c, Cancel(), style >= 0 && style <= 2, Pixel());         \
  }
TAV_BW_ROWS(FilterRows8, kTavLevelPortable, uint8_t)
TAV_BW_ROWS(FilterRows16, kTavLevelPortable, uint16_t)
TAV_BW_ROWS(FilterRows8SSE, kTavLevelSSE, uint8_t)
TAV_BW_ROWS(FilterRows16SSE, kTavLevelSSE, uint16_t)
TAV_BW_ROWS(FilterRows8SSE2, kTavLevelSSE2, uint8_t)
TAV_BW_ROWS(FilterRows16SSE2, kTavLevelSSE2, uint16_t)
#undef TAV_BW_ROWS
