// Dozeza Doduvoza: every style blurs the call's rectangle of the input into a scratch image and
// makes each output pixel from that blurred copy (Pop Art and Weird Lines also from the input
// pixel). The arithmetic of the styles is in DetailStylizerPixels.h.
#include "DetailStylizer.h"

#include <string>

#include "DetailStylizerPixels.h"
#include "PanelRows.h"
#include "PositionalFrame.h"
#include "SoftGlowFrame.h"

using namespace tav::point;
using namespace tav::glow;
using namespace tav::stylize;

namespace {

// Offers four picture styles behind one tabbed panel, all drawn by the same blur-and-combine loop.
// The constructor fetches the thumbnails, GetDefaultParameters hands them to the host under the
// names the panel markup refers to, and PreFilter copies the settings of all four styles into
// members and builds three channel curves. Filter then dispatches to Render, which uses the chosen
// style to pick a blur radius and a pixel object and passes both to RowsOver. Render reads only
// members, so PreFilter has to come first for new settings to count.
constexpr double kMarginConstant = 150.0;
// The widest blur of the four styles: Pop Art's radius constant is at most 30.
constexpr double kLargestRadius = 30.0;

// Holds a name and a default only. The range 0 to 100 and the default are written again in the
// Slider calls and the ReadClamped calls, so a changed default must be changed in the panel markup
// too.
struct IntParam {
  const char* name;
  int32_t def;
};
// In the order of writing the defaults.
constexpr IntParam kDefaults[] = {
    {"LUPTab", 0},       {"slider1valPA", 50}, {"slider2valPA", 15}, {"slider3valPA", 40}, {"slider5valPA", 0},
    {"popupPA", 0},      {"slider1valS", 50},  {"slider2valS", 50},  {"slider3valS", 50},  {"slider1valWD", 60},
    {"popupWD", 0},      {"slider1valWL", 50}, {"slider2valWL", 50}, {"popupWL", 0}};

// A label and an image list side by side: items "1".."count" named item, showing imageBase + n.
std::string ImageListRow(const char* labelName, const char* labelText, const char* item, const char* imageBase,
                         int count) {
  std::string items;
  // Counts from 1 because the image names do: with imageBase "popupa" and count 7 the items show
  // popupa1 to popupa7, the same names GetDefaultParameters sets. Both places must agree on base
  // and count.
  for (int i = 1; i <= count; ++i) {
    items += "<imageitem name=\"" + std::string(item) + "\" image=\"" + imageBase + std::to_string(i) +
             "\" text=\"" + std::to_string(i) + "\"/>";
  }
  return "<row><col><control>" + LabelXml(labelName, labelText) +
         "</control></col><col><control><combobox title=\"Select Value\">" + items +
         "</combobox></control></col></row>";
}

std::string Slider(const char* name, const char* text, int def, int minProposed = 0, int maxProposed = 0) {
  // The default moves from third place to last: Slider(name, text, 15, 5, 60) passes on 0, 100, 5,
  // 60, 15.
  return PercentSliderRow(name, text, 0, 100, minProposed, maxProposed, def);
}

const std::string& Description() {
  static const std::string xml = [] {
    const std::string popArt = Slider("slider5valPA", "@tavLU.PopArt.slider5", 0) +
                               ImageListRow("popupLabelPA", "@tavLU.PopArt.slider4", "popupPA", "popupa", 7) +
                               Slider("slider3valPA", "@tavLU.PopArt.slider3", 40, 10, 110) +
                               Slider("slider2valPA", "@tavLU.PopArt.slider2", 15, 5, 60) +
                               Slider("slider1valPA", "@tavLU.PopArt.slider1", 50, 15, 85);
    const std::string stairs = Slider("slider3valS", "@tavLU.Stairs.slider3", 50) +
                               Slider("slider2valS", "@tavLU.Stairs.slider2", 50, 20, 80) +
                               Slider("slider1valS", "@tavLU.Stairs.slider1", 50, 20, 80);
    const std::string dreams =
        ImageListRow("popupLabel", "@tavLU.WeirdDreams.slider2", "popupWD", "popupaWD", 6) +
        Slider("slider1valWD", "@tavLU.WeirdDreams.slider1", 60, 30, 70);
    const std::string lines = ImageListRow("popupLabel", "@tavLU.WeirdLines.slider3", "popupWL", "popupaWL", 4) +
                              Slider("slider2valWL", "@tavLU.WeirdLines.slider2", 50, 20, 80) +
                              Slider("slider1valWL", "@tavLU.WeirdLines.slider1", 50, 20, 80);
    // The tabs stand in the order of the cases in Render: Pop Art 0, Stairs 1, Weird Dreams 2,
    // Weird Lines as the default case. Reordering one without the other would show one style's
    // sliders while another is drawn.
    return DescriptionXml("Pop Art", StyleTabRow({"@tavLU.DetailStylizer.option1", "@tavLU.DetailStylizer.option2",
                                                  "@tavLU.DetailStylizer.option3", "@tavLU.DetailStylizer.option4"},
                                                 {popArt, stairs, dreams, lines}) +
                                         SpacerRow());
  }();
  return xml;
}

void BuildChannelCurve(ToneCurve& curve, int32_t slope) {
  // The curves are members rebuilt at each PreFilter that is not skipped, so they are reset before
  // the new line is set; Clamp comes last to act on the finished values.
  curve.Reset();
  curve.SetLinear(1024, slope);
  curve.Clamp();
}

}  // namespace

DetailStylizer::DetailStylizer(_tavHost* host) : ipmLUFilter(host, 1) {
  // The object holds 17 handles (7 + 6 + 4) from here until the destructor gives them back, so a
  // changed array length has to be followed in both places and in GetDefaultParameters.
  for (int i = 0; i < 7; ++i) popArtThumbnails[i] = GetBitmapHandle(4400 + i);
  for (int i = 0; i < 6; ++i) weirdDreamsThumbnails[i] = GetBitmapHandle(5000 + i);
  for (int i = 0; i < 4; ++i) weirdLinesThumbnails[i] = GetBitmapHandle(5100 + i);
}

DetailStylizer::~DetailStylizer() {
  for (const _tavBitmapHandle* t : popArtThumbnails) ReleaseBitmapHandle(t);
  for (const _tavBitmapHandle* t : weirdDreamsThumbnails) ReleaseBitmapHandle(t);
  for (const _tavBitmapHandle* t : weirdLinesThumbnails) ReleaseBitmapHandle(t);
}

ipmFilter* DetailStylizer::Create(_tavHost* host) { return new DetailStylizer(host); }

int DetailStylizer::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int DetailStylizer::GetDefaultParameters() {
  for (const IntParam& p : kDefaults) m_host.setIntParameter(p.name, p.def);
  // Index 0 goes out as "popupa1", matching the 1-based names in the panel. The temporary string
  // lives until the call ends, so its c_str() is valid for the call.
  for (int i = 0; i < 7; ++i)
    m_host.setBitmapHandleParameter(("popupa" + std::to_string(i + 1)).c_str(), popArtThumbnails[i]);
  for (int i = 0; i < 6; ++i)
    m_host.setBitmapHandleParameter(("popupaWD" + std::to_string(i + 1)).c_str(), weirdDreamsThumbnails[i]);
  for (int i = 0; i < 4; ++i)
    m_host.setBitmapHandleParameter(("popupaWL" + std::to_string(i + 1)).c_str(), weirdLinesThumbnails[i]);
  return 0;
}

// One margin for every style: it holds the widest blur at every scale.
void DetailStylizer::GetFilterMargin(int margin[2], double scale) {
  Margin(margin, kMarginConstant, kLargestRadius, scale);
}

int DetailStylizer::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  // Stored without clamping, since Render sends any value other than 0, 1 or 2 to its default
  // case.
  m_host.getIntParameter("LUPTab", &style);  // every value has its style
  ReadClamped(m_host, "slider1valPA", sizePA, 0, 100);
  ReadClamped(m_host, "slider2valPA", brightnessPA, 0, 100);
  ReadClamped(m_host, "slider3valPA", saturationPA, 0, 100);
  ReadClamped(m_host, "slider5valPA", transparencyPA, 0, 100);
  m_host.getIntParameter("popupPA", &colorSetPA);  // every value has its colour set
  ReadClamped(m_host, "slider1valS", saturationS, 0, 100);
  ReadClamped(m_host, "slider2valS", effectSizeS, 0, 100);
  ReadClamped(m_host, "slider3valS", contrastS, 0, 100);
  ReadClamped(m_host, "slider1valWD", sizeWD, 0, 100);
  m_host.getIntParameter("popupWD", &colorSetWD);
  ReadClamped(m_host, "slider1valWL", contrastWL, 0, 100);
  ReadClamped(m_host, "slider2valWL", sizeWL, 0, 100);
  // Also unclamped, because Render tests it against 0..3 before use. Its status is kept rather
  // than returned at once, so the curves below are built even when this read fails.
  const int status = m_host.getIntParameter("popupWL", &styleWL);

  // The slopes depend on the Pop Art colour set alone, yet the curves are rebuilt whichever style
  // is active.
  const Slopes slopes = PopArtSlopes(colorSetPA);
  BuildChannelCurve(redCurve, slopes.red);
  BuildChannelCurve(greenCurve, slopes.green);
  BuildChannelCurve(blueCurve, slopes.blue);
  return status;
}

template <int32_t Level, typename Sample>
int DetailStylizer::Render(IPM_CALL_FILTER* call) {
  switch (style) {
    case 0: {
      const double radius[1] = {double(PopArtRadius(sizePA))};
      // The last value falls from 2148 at transparency 0 to 148 at 100, so it stays positive over
      // the whole clamped range.
      const PopArtPixel pixel{redCurve.zero, greenCurve.zero, blueCurve.zero,
                              brightnessPA,  saturationPA,    2148 - 20 * transparencyPA};
      return RowsOver<Level, Sample, 1>(m_host, call, radius, pixel);
    }
    case 1: {
      // Integer division makes the radius move in steps of ten slider units: 50 and 59 both give
      // 7, and the range is 2 to 12. The cast is needed because an int variable expression would
      // narrow inside the braces.
      const double radius[1] = {double(effectSizeS / 10 + 2)};
      // Adding 1 keeps the contrast value in 1..101, so it is never 0.
      return RowsOver<Level, Sample, 1>(m_host, call, radius, StairsPixel{contrastS + 1, saturationS});
    }
    case 2: {
      // Computed once and used twice, so the offset given to the pixels always belongs to the
      // radius that was blurred.
      const int32_t r = WeirdDreamsRadius(sizeWD);
      const double radius[1] = {double(r)};
      return RowsOver<Level, Sample, 1>(m_host, call, radius, WeirdDreamsPixel{colorSetWD, WeirdDreamsOffset(r)});
    }
    default: {
      // A line style the list does not hold shows the picture as it is.
      if (styleWL < 0 || styleWL > 3) return tav::position::WriteThrough(call->src, call->dst, call->rect);
      // Runs from 4 to 29; the default 50 gives 50 / 4 + 4 = 16.
      const double radius[1] = {double(sizeWL / 4 + 4)};
      // The contrast term runs from 2 to 402, with 202 at the default of 50.
      return RowsOver<Level, Sample, 1>(m_host, call, radius, WeirdLinesPixel{styleWL, 4 * contrastWL + 2});
    }
  }
}

int DetailStylizer::Filter(IPM_CALL_FILTER* call) {
  return DispatchRows<DetailStylizer, IPM_CALL_FILTER>(
      this, call,
      {&DetailStylizer::FilterRGB8, &DetailStylizer::FilterRGB16, &DetailStylizer::FilterRGB8SSE,
       &DetailStylizer::FilterRGB16SSE, &DetailStylizer::FilterRGB8SSE2, &DetailStylizer::FilterRGB16SSE2});
}

int DetailStylizer::FilterRGB8(IPM_CALL_FILTER* c) { return Render<kTavLevelPortable, uint8_t>(c); }
int DetailStylizer::FilterRGB16(IPM_CALL_FILTER* c) { return Render<kTavLevelPortable, uint16_t>(c); }
int DetailStylizer::FilterRGB8SSE(IPM_CALL_FILTER* c) { return Render<kTavLevelSSE, uint8_t>(c); }
int DetailStylizer::FilterRGB16SSE(IPM_CALL_FILTER* c) { return Render<kTavLevelSSE, uint16_t>(c); }
int DetailStylizer::FilterRGB8SSE2(IPM_CALL_FILTER* c) { return Render<kTavLevelSSE2, uint8_t>(c); }
int DetailStylizer::FilterRGB16SSE2(IPM_CALL_FILTER* c) { return Render<kTavLevelSSE2, uint16_t>(c); }
