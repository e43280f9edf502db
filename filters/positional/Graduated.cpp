// Graduated: the pixel's dithered place along a rotated axis picks the weight w; a tone preset
// mixes each channel through its first and second darkening curves by the opacity times w, an
// offset preset adds the preset's middle or upper level at index w, weighted by brightness.
#include "Graduated.h"

#include <algorithm>
#include <string>

#include "GradientCurves.h"
#include "GradientTint.h"
#include "PanelRows.h"
#include "PointFilter.h"
#include "PositionalPanel.h"

using namespace tav::point;
using namespace tav::position;

namespace {

using tav::params::Find;
using tav::params::IntParam;

// Written after the table below.
constexpr ProtectionTable kProtection(0, 0);
// In the order the defaults are written. The preset number is read as it is: every value has
// its meaning.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.GraduatedBlue.slider1", 0, 360, 180, "\u00b0", 90, 260},
    {"slider2val", "@tavLU.GraduatedBlue.slider2", 0, 100, 40, "%", 20, 60},
    {"slider3val", "@tavLU.GraduatedBlue.slider3", 0, 100, 33, "%", 5, 50},
    {"slider4val", "@tavLU.GraduatedBlue.slider4", 0, 100, 75, "%"},
    tav::params::Choice("popup", kGraduatedPresets, 1),
};
constexpr tavColor kDefaultColour{0.8627450980392157, 0.5098039215686274, 0.19607843137254902};
constexpr int kFirstThumbnail = 2010;
const char* const kSets[4] = {"@tavLU.graduated.setblue", "@tavLU.graduated.setolive", "@tavLU.graduated.setcoffee",
                              "@tavLU.graduated.setorange"};

const std::string& Description() {
  static const std::string xml = [] {
    std::vector<std::string> images, texts, groups;
    for (int i = 0; i < kGraduatedPresets; ++i) {
      images.push_back(ThumbnailParameterName(i + 1, kGraduatedPresets));
      texts.push_back(std::to_string(i % 4 + 1));
      groups.push_back(kSets[i / 4]);
    }
    return DescriptionXml(
        "Graduated Blue",
        ImageComboRowXml("popupLabel", "@tavLU.GraduatedBlue.slider5", "popup", images, texts, groups) +
            RowXml(SliderXml(Find(kParams, "slider4val"))) + RowXml(DisabledSliderXml(Find(kParams, "slider3val"))) +
            SliderRows(kParams, {"slider2val", "slider1val"}) +
            RowXml(LabelXml("leer", "")) + ProtectionPanelXml(kProtection));
  }();
  return xml;
}

// A tone preset: each channel mixed with its first curve (over the protected input) by the
// opacity times the weight, and the result, as an index, mixed with its second curve.
struct TonePixel {
  GradientWalk walk;
  const ToneCurve& gradient;
  const ToneCurve& protect;
  const ToneCurve* first;
  const ToneCurve* second;
  int32_t opacity;
  void Row(int32_t y) { walk.Row(y); }
  void Skip(int64_t pixels) { walk.Skip(pixels); }
  void operator()(int32_t x, int32_t v[3], const int32_t*) {
    const int32_t l = (opacity * gradient[walk.Next(x)]) >> 6;
    const int32_t m = 2048 - l;
    for (int c = 0; c < 3; ++c) {
      const int32_t i = (m * v[c] + l * first[c][protect[v[c]]]) / 2048;
      v[c] = std::clamp((m * v[c] + l * second[c][i]) / 2048, 0, 2047);
    }
  }
};

}  // namespace

Graduated::Graduated(_tavHost* host) : ipmLUFilter(host, 1), advancedColor1(kDefaultColour) {
  SetGroupStarts(hostIsBuiltIn, groupStart);
  for (int i = 0; i < kGraduatedPresets; ++i) presetThumbnails[i] = GetBitmapHandle(kFirstThumbnail + i);
  BuildCurves();  // a Filter before any PreFilter renders the defaults
}

Graduated::~Graduated() {
  for (const _tavBitmapHandle* t : presetThumbnails) ReleaseBitmapHandle(t);
}

ipmFilter* Graduated::Create(_tavHost* host) { return new Graduated(host); }

int Graduated::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Graduated::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  tav::params::WriteDefaults(m_host, kProtection.entries);
  for (int i = 0; i < kGraduatedPresets; ++i)
    m_host.setBitmapHandleParameter(ThumbnailParameterName(i + 1, kGraduatedPresets).c_str(), presetThumbnails[i]);
  advancedColor1 = kDefaultColour;
  return m_host.setColorParameter("advancedColor1", &advancedColor1);
}

int Graduated::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

// Every parameter counts as enabled, the read-outs too.
int Graduated::IsParameterEnabled(IPM_CALL_ISPARAMETERENABLED* call) {
  call->enabled = true;
  return 0;
}

void Graduated::GetFilterMargin(int margin[2], double scale) { margin[0] = margin[1] = TruncSat(150.0 * scale); }

int Graduated::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  PresetGradientSettings{slider1val, slider2val, slider3val, slider4val, popup, slider1adv, slider2adv}.Read(
      m_host, kParams, kProtection);
  tavColor colour = advancedColor1;
  if (m_host.getColorParameter("advancedColor1", &colour) == 0) advancedColor1 = colour;
  BuildCurves();
  return 0;
}

void Graduated::BuildCurves() {
  if (popup < groupStart[0]) {
    family = Family::None;
    return;
  }
  // A value that selects no preset (a heading, or past the last) takes 100 for every number.
  const int preset = SelectedPreset(popup, groupStart, 4);
  int32_t n[6] = {100, 100, 100, 100, 100, 100};
  if (preset >= 0) std::copy(kGraduatedNumbers[preset], kGraduatedNumbers[preset] + 6, n);
  if (popup < groupStart[3]) {
    family = Family::Tone;
    BuildProtectionCurve(protectCurve, slider1adv, slider2adv, 6, 6, 4);
    const int32_t m = slider1adv + 600;
    BuildGradientCurve(gradientCurve, 2048 - 20 * slider2val, 20000 / (slider3val + 5));
    for (int c = 0; c < 3; ++c) {
      // The red first slope takes no share of the shadows slider.
      BuildDarkeningCurve(firstCurves[c], n[c] * m / 600 + (c == 0 ? 0 : slider1adv / 20));
    }
    for (int c = 0; c < 3; ++c) BuildDarkeningCurve(secondCurves[c], n[3 + c] * m / 600 + slider1adv / 20);
    return;
  }
  family = Family::Offset;
  const int32_t h = slider2adv / 10 - slider1adv / 10;
  BuildGradientCurve(gradientCurve, 2048 - 20 * slider2val, 15000 / (slider3val + 5));
  BuildWeightCurve(weightCurve, 66);
  int32_t plateaus[4][3] = {};
  for (int c = 0; c < 3; ++c) {
    plateaus[2][c] = 30 * (n[c] - h);
    plateaus[3][c] = 30 * (n[3 + c] - h);
  }
  ToneCurve* const curves[3] = {&offsetCurves[0], &offsetCurves[1], &offsetCurves[2]};
  BuildBandCurves(curves, plateaus);
}

int Graduated::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int32_t Graduated::Loop(IPM_CALL_FILTER* call) {
  _tavImage* in = call->src;
  if (family == Family::None) return WriteThrough(in, call->dst, call->rect);
  const GradientWalk walk{GradientAxis(in->width, in->height, slider1val, 1000.0), Dither(call->rect), 2048};
  const HostCancel cancel{m_host.host};
  if (family == Family::Tone) {
    TonePixel pixel{walk, gradientCurve, protectCurve, firstCurves, secondCurves, slider4val};
    return RunPlacedRows<Level, Sample, 0>(in, nullptr, call->dst, call->rect, cancel, pixel);
  }
  OffsetTintPixel pixel{walk, gradientCurve, weightCurve, {&offsetCurves[0], &offsetCurves[1], &offsetCurves[2]},
                        slider4val};
  return RunPlacedRows<Level, Sample, 0>(in, nullptr, call->dst, call->rect, cancel, pixel);
}

TAV_POSITIONAL_LOOPS(Graduated);
