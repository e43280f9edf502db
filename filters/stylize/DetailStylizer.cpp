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

constexpr double kMarginConstant = 150.0;
// The widest blur of the four styles: Pop Art's radius constant is at most 30.
constexpr double kLargestRadius = 30.0;

using tav::params::Choice;
using tav::params::Find;
using tav::params::IntParam;

// In the order the defaults are written. The style and the lists are read as they are: every
// value has its style and its colour set.
constexpr IntParam kParams[] = {
    tav::params::Value("LUPTab", 0, 3, 0),
    {"slider1valPA", "@tavLU.PopArt.slider1", 0, 100, 50, "%", 15, 85},
    {"slider2valPA", "@tavLU.PopArt.slider2", 0, 100, 15, "%", 5, 60},
    {"slider3valPA", "@tavLU.PopArt.slider3", 0, 100, 40, "%", 10, 110},
    {"slider5valPA", "@tavLU.PopArt.slider5", 0, 100, 0, "%"},
    Choice("popupPA", 7),
    {"slider1valS", "@tavLU.Stairs.slider1", 0, 100, 50, "%", 20, 80},
    {"slider2valS", "@tavLU.Stairs.slider2", 0, 100, 50, "%", 20, 80},
    {"slider3valS", "@tavLU.Stairs.slider3", 0, 100, 50, "%"},
    {"slider1valWD", "@tavLU.WeirdDreams.slider1", 0, 100, 60, "%", 30, 70},
    Choice("popupWD", 6),
    {"slider1valWL", "@tavLU.WeirdLines.slider1", 0, 100, 50, "%", 20, 80},
    {"slider2valWL", "@tavLU.WeirdLines.slider2", 0, 100, 50, "%", 20, 80},
    Choice("popupWL", 4),
};

// A label and an image list side by side: items "1".."count" named item, showing imageBase + n.
std::string ImageListRow(const char* labelName, const char* labelText, const char* item, const char* imageBase,
                         int count) {
  // Items count from 1, so image names run from imageBase1 to imageBase followed by count.
  // GetDefaultParameters binds the bitmaps under these same names, so a changed base name or count
  // must be changed there too.
  std::string items;
  for (int i = 1; i <= count; ++i) {
    items += "<imageitem name=\"" + std::string(item) + "\" image=\"" + imageBase + std::to_string(i) +
             "\" text=\"" + std::to_string(i) + "\"/>";
  }
  return "<row><col><control>" + LabelXml(labelName, labelText) +
         "</control></col><col><control><combobox title=\"Select Value\">" + items +
         "</combobox></control></col></row>";
}

std::string Slider(const char* name) { return SliderRow(kParams, name); }

// The text is built on the first call and kept for the life of the program, which is why
// GetUIDescriptionXML can hand out a bare pointer into it.
const std::string& Description() {
  static const std::string xml = [] {
    // Within each style the rows stand in reverse: the highest-numbered setting at the top,
    // slider1 at the bottom.
    const std::string popArt = Slider("slider5valPA") +
                               ImageListRow("popupLabelPA", "@tavLU.PopArt.slider4", "popupPA", "popupa", 7) +
                               Slider("slider3valPA") + Slider("slider2valPA") + Slider("slider1valPA");
    const std::string stairs = Slider("slider3valS") + Slider("slider2valS") + Slider("slider1valS");
    const std::string dreams =
        ImageListRow("popupLabel", "@tavLU.WeirdDreams.slider2", "popupWD", "popupaWD", 6) + Slider("slider1valWD");
    const std::string lines = ImageListRow("popupLabel", "@tavLU.WeirdLines.slider3", "popupWL", "popupaWL", 4) +
                              Slider("slider2valWL") + Slider("slider1valWL");
    return DescriptionXml("Pop Art", StyleTabRow({"@tavLU.DetailStylizer.option1", "@tavLU.DetailStylizer.option2",
                                                  "@tavLU.DetailStylizer.option3", "@tavLU.DetailStylizer.option4"},
                                                 {popArt, stairs, dreams, lines}) +
                                         SpacerRow());
  }();
  return xml;
}

// PreFilter refills the same three curve members on every call, so the reset comes first to drop
// the previous colour set's line; the clamp comes last because it has to work on the finished
// line.
void BuildChannelCurve(ToneCurve& curve, int32_t slope) {
  curve.Reset();
  curve.SetLinear(1024, slope);
  curve.Clamp();
}

}  // namespace

// The handles are held for the life of the filter and given back in the destructor. The loop
// bounds 7, 6 and 4 equal the item counts of the three image lists in Description.
DetailStylizer::DetailStylizer(_tavHost* host) : ipmLUFilter(host, 1) {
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

// The array index i goes with list item i + 1. The results of the bitmap calls are not looked at,
// so this returns 0 even if the host turns a thumbnail down.
int DetailStylizer::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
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
  // At full sliders Stairs blurs by 100 / 10 + 2 = 12 and Weird Lines by 100 / 4 + 4 = 29, both
  // within kLargestRadius. A radius formula in Render that can pass 30 needs that constant raised
  // with it.
  Margin(margin, kMarginConstant, kLargestRadius, scale);
}

int DetailStylizer::PreFilter(IPM_CALL_PREFILTER* call) {
  // A skipped call leaves the settings and the curves as the last full call set them.
  if (call->skip != 0) return 0;
  using tav::params::Read;
  using tav::params::ReadAsIs;
  // The settings of all four styles are read whichever one is chosen. The style and the lists are
  // not brought into range here, so Render and the pixel code have to cope with any value.
  ReadAsIs(m_host, Find(kParams, "LUPTab"), style);
  Read(m_host, Find(kParams, "slider1valPA"), sizePA);
  Read(m_host, Find(kParams, "slider2valPA"), brightnessPA);
  Read(m_host, Find(kParams, "slider3valPA"), saturationPA);
  Read(m_host, Find(kParams, "slider5valPA"), transparencyPA);
  ReadAsIs(m_host, Find(kParams, "popupPA"), colorSetPA);
  Read(m_host, Find(kParams, "slider1valS"), saturationS);
  Read(m_host, Find(kParams, "slider2valS"), effectSizeS);
  Read(m_host, Find(kParams, "slider3valS"), contrastS);
  Read(m_host, Find(kParams, "slider1valWD"), sizeWD);
  ReadAsIs(m_host, Find(kParams, "popupWD"), colorSetWD);
  Read(m_host, Find(kParams, "slider1valWL"), contrastWL);
  Read(m_host, Find(kParams, "slider2valWL"), sizeWL);
  // Only this last read's status is returned; those of the earlier reads are dropped.
  const int status = ReadAsIs(m_host, Find(kParams, "popupWL"), styleWL);

  // The curves are rebuilt whatever the style and even when the status above is not 0, so they
  // match colorSetPA whenever PreFilter gets this far.
  const Slopes slopes = PopArtSlopes(colorSetPA);
  BuildChannelCurve(redCurve, slopes.red);
  BuildChannelCurve(greenCurve, slopes.green);
  BuildChannelCurve(blueCurve, slopes.blue);
  return status;
}

// Each case turns the slider values into one blur radius and a pixel object, then leaves the blur
// and the row loop to RowsOver. The template argument 1 goes with the one-element radius array.
template <int32_t Level, typename Sample>
int DetailStylizer::Render(IPM_CALL_FILTER* call) {
  switch (style) {
    case 0: {
      const double radius[1] = {double(PopArtRadius(sizePA))};
      // The pixel object points into the curve members, so PreFilter must have filled them before
      // this runs. The last value falls as transparency grows: 0 gives 2148, 50 gives 1148 and 100
      // gives 148, so it stays above zero.
      const PopArtPixel pixel{redCurve.zero, greenCurve.zero, blueCurve.zero,
                              brightnessPA,  saturationPA,    2148 - 20 * transparencyPA};
      return RowsOver<Level, Sample, 1>(m_host, call, radius, pixel);
    }
    case 1: {
      // Whole-number division moves the radius in steps of ten slider points: 50 to 59 all give 7,
      // and the range is 2 to 12.
      const double radius[1] = {double(effectSizeS / 10 + 2)};
      return RowsOver<Level, Sample, 1>(m_host, call, radius, StairsPixel{contrastS + 1, saturationS});
    }
    case 2: {
      // The radius is worked out once because the pixel offset is derived from it as well; the two
      // must come from the same value.
      const int32_t r = WeirdDreamsRadius(sizeWD);
      const double radius[1] = {double(r)};
      return RowsOver<Level, Sample, 1>(m_host, call, radius, WeirdDreamsPixel{colorSetWD, WeirdDreamsOffset(r)});
    }
    // Style 3 lands here, and so does any value outside 0..3, since the style is read unchecked.
    default: {
      // A line style the list does not hold shows the picture as it is.
      if (styleWL < 0 || styleWL > 3) return tav::position::WriteThrough(call->src, call->dst, call->rect);
      // The slider gives radii from 4 to 29: 50 / 4 + 4 = 16, with the remainder of the division
      // dropped.
      const double radius[1] = {double(sizeWL / 4 + 4)};
      // The contrast argument runs from 2 to 402, 50 giving 202, so it is positive even with the
      // slider at 0.
      return RowsOver<Level, Sample, 1>(m_host, call, radius, WeirdLinesPixel{styleWL, 4 * contrastWL + 2});
    }
  }
}

// The choice of style is not made here but in Render, once for each call it receives.
int DetailStylizer::Filter(IPM_CALL_FILTER* call) { return DispatchLoopMembers(call); }

TAV_LOOP_DEFINITIONS_NAMED(DetailStylizer, FilterRGB, Render)
