// Bi-Color: the preset's lower, middle and upper levels, protected by the two sliders, give four
// bands of channel offsets along the gradient; brightness and opacity weight them and the output
// curve soft-clips every result.
#include "BiColorFilter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "GradientCurves.h"
#include "GradientTint.h"
#include "PointFilter.h"
#include "PositionalPanel.h"

using namespace tav::point;
using namespace tav::position;

namespace {

// Both defaults are whole bytes over 255, (27, 17, 115) and (130, 85, 8). BuildCurves takes its
// levels from the preset alone, so other values here would change only what is stored with the
// settings.
constexpr tavColor kDefaultColour1{0.10588235294117647, 0.06666666666666667, 0.45098039215686275};
constexpr tavColor kDefaultColour2{0.5098039215686274, 0.3333333333333333, 0.03137254901960784};
constexpr int kFirstThumbnail = 1000;
constexpr int kCoolWarm = 1;  // the set whose protection scales its levels
// One entry for each run of four presets, picked by i / 4, so the order has to follow the preset
// table; kCoolWarm is an index into the same order.
const char* const kSets[5] = {"@tavLU.bicolor.setbrown", "@tavLU.bicolor.setcoolwarm", "@tavLU.bicolor.setgreenbrown",
                              "@tavLU.bicolor.setmoss", "@tavLU.bicolor.setvioletpink"};

using tav::params::Find;
using tav::params::IntParam;

// Written after the colours.
constexpr ProtectionTable kProtection(0, 0);
// In the order the defaults are written. A preset number that selects no preset writes the
// image through, so it is read as it is.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.BiColorBrown.slider1", 0, 360, 180, "\u00b0", 80, 260},
    {"slider2val", "@tavLU.BiColorBrown.slider2", 0, 100, 45, "%", 10, 60},
    {"slider3val", "@tavLU.BiColorBrown.slider3", 0, 100, 50, "%", 30, 70},
    {"slider4val", "@tavLU.BiColorBrown.slider4", 0, 100, 50, "%"},
    tav::params::Choice("popup", kBiColorPresets, 1),
};

// Built on the first call and kept for the life of the program, so the pointer that
// GetUIDescriptionXML hands out stays valid.
const std::string& Description() {
  static const std::string xml = [] {
    std::vector<std::string> images, texts, groups;
    for (int i = 0; i < kBiColorPresets; ++i) {
      // GetDefaultParameters forms its names with the same call and the same 1-based number; if
      // the two differed, the list would refer to bitmaps that were not written.
      images.push_back(ThumbnailParameterName(i + 1, kBiColorPresets));
      // The number restarts in each set: i = 5 gives the text "2" under kSets[1].
      texts.push_back(std::to_string(i % 4 + 1));
      groups.push_back(kSets[i / 4]);
    }
    return DescriptionXml(
        "Bi-Color Brown",
        ImageComboRowXml("popupLabel", "@tavLU.BiColorBrown.slider5", "popup", images, texts, groups) +
            RowXml(SliderXml(Find(kParams, "slider4val"))) + RowXml(SliderXml(Find(kParams, "slider3val"))) +
            RowXml(SliderXml(Find(kParams, "slider2val"))) + RowXml(DisabledSliderXml(Find(kParams, "slider1val"))) +
            RowXml(LabelXml("leer", "")) + ProtectionPanelXml(kProtection));
  }();
  return xml;
}

// Reads into a copy, so a failed read leaves the field at its previous value, and hands the host's
// status back.
int ReadColour(tavHostInterface& host, const char* name, tavColor& field) {
  tavColor colour = field;
  const int status = host.getColorParameter(name, &colour);
  if (status == 0) field = colour;
  return status;
}

}  // namespace

BiColorFilter::BiColorFilter(_tavHost* host)
    : ipmLUFilter(host, 1), advancedColor1(kDefaultColour1), advancedColor2(kDefaultColour2) {
  // Has to run before BuildCurves, which passes groupStart to SelectedPreset.
  SetGroupStarts(hostIsBuiltIn, groupStart);
  // The handles are held for the life of the filter, since GetDefaultParameters may pass them to
  // the host at any time; the destructor releases each one.
  for (int i = 0; i < kBiColorPresets; ++i) presetThumbnails[i] = GetBitmapHandle(kFirstThumbnail + i);
  BuildCurves();  // a Filter before any PreFilter renders the defaults
}

BiColorFilter::~BiColorFilter() {
  for (const _tavBitmapHandle* t : presetThumbnails) ReleaseBitmapHandle(t);
}

ipmFilter* BiColorFilter::Create(_tavHost* host) { return new BiColorFilter(host); }

int BiColorFilter::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int BiColorFilter::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  advancedColor1 = kDefaultColour1;
  m_host.setColorParameter("advancedColor1", &advancedColor1);
  advancedColor2 = kDefaultColour2;
  m_host.setColorParameter("advancedColor2", &advancedColor2);
  int status = tav::params::WriteDefaults(m_host, kProtection.entries);
  for (int i = 0; i < kBiColorPresets; ++i)
    status = m_host.setBitmapHandleParameter(ThumbnailParameterName(i + 1, kBiColorPresets).c_str(),
                                             presetThumbnails[i]);
  return status;
}

int BiColorFilter::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

int BiColorFilter::PreFilter(IPM_CALL_PREFILTER* call) {
  // A skipped call keeps the settings and curves of the last build.
  if (call->skip != 0) return 0;
  PresetGradientSettings{slider1val, slider2val, slider3val, slider4val, popup, slider1adv, slider2adv}.Read(
      m_host, kParams, kProtection);
  ReadColour(m_host, "advancedColor1", advancedColor1);
  const int status = ReadColour(m_host, "advancedColor2", advancedColor2);
  if (status != 0) return status;
  BuildCurves();
  return 0;
}

// Turns the current settings into the curves that Loop reads. The order matters: levels are
// protected first, then spread into band plateaus, then drawn as the three colour curves.
void BiColorFilter::BuildCurves() {
  BuildOutputCurve(outputCurve);
  const int preset = SelectedPreset(popup, groupStart, 5);
  selected = preset >= 0;
  // The remaining curves keep whatever an earlier preset left in them, so Loop has to test
  // selected before it uses them.
  if (!selected) return;
  // Protection works on a copy, so each build starts from the preset's own levels and moving a
  // slider twice does not add up.
  int32_t levels[3][3];
  for (int t = 0; t < 3; ++t)
    for (int c = 0; c < 3; ++c) levels[t][c] = kBiColorLevels[preset][t][c];
  // Presets count from 0 here, so 4..7 form this set: 6 / 4 = 1.
  const bool coolWarm = preset / 4 == kCoolWarm;
  if (coolWarm)
    ProtectTriplesScaled(levels, slider1adv, slider2adv);
  else
    ProtectTriples(levels, slider1adv, slider2adv);
  // Shift 45 and blend 50 give 2047 - 900 = 1147 and 20000 / 55 = 363. The added 5 keeps the
  // divisor above zero at blend 0, where the quotient is 4000; at blend 100 it is 190.
  BuildGradientCurve(gradientCurve, 2047 - 20 * slider2val, 20000 / (slider3val + 5));
  BuildWeightCurve(weightCurve, 0);
  int32_t plateaus[4][3];
  // This set passes 60 and 30 where the others pass 100 and 50; in both pairs the second is half
  // the first.
  BiColorPlateaus(levels, coolWarm ? 60 : 100, coolWarm ? 30 : 50, plateaus);
  ToneCurve* const curves[3] = {&redCurve, &greenCurve, &blueCurve};
  BuildBandCurves(curves, plateaus);
}

int BiColorFilter::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int32_t BiColorFilter::Loop(IPM_CALL_FILTER* call) {
  _tavImage* in = call->src;
  // Comes before the pixel object is made, because without a preset the gradient, weight and
  // colour curves do not belong to the current settings.
  if (!selected) return WriteThrough(in, call->dst, call->rect);
  // The axis follows the size of the source image while the dither is set up from the requested
  // rectangle. 2047 is the last index of the colour curves.
  SoftClipTintPixel pixel{GradientWalk{GradientAxis(in->width, in->height, slider1val, 500.0), Dither(call->rect), 2047},
                          gradientCurve,
                          weightCurve,
                          {&redCurve, &greenCurve, &blueCurve},
                          outputCurve,
                          slider4val};
  return RunPlacedRows<Level, Sample, 0>(in, nullptr, call->dst, call->rect, HostCancel{m_host.host}, pixel);
}

TAV_POSITIONAL_LOOPS(BiColorFilter);
