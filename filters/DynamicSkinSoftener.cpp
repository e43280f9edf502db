// Dynamic Skin Softener: three blurred copies of the image split every pixel into a base and
// three detail bands; the closer the least blurred copy is to the picked skin colour, the more of
// each band is taken away, while pixels far from it pass almost unchanged.
#include "DynamicSkinSoftener.h"

#include <string>

#include "PanelRows.h"

using namespace tav::point;
using namespace tav::glow;

namespace {

// Softens detail near a chosen colour by running one pixel object over three blurred copies of the
// input. PreFilter brings the sliders and the picked colour from the host into members; Filter
// dispatches by sample size and processor level to Render, which packs those members into a
// SkinPixel and lets RowsOver do the blurring and the row loop. The three radii are fixed, so the
// sliders alter only how the copies are combined, and the margin does not depend on any setting.
constexpr double kMarginConstant = 50.0;
// Ascending order matters: GetFilterMargin takes the last entry as the widest blur, and Render
// passes the whole array to a loop set up for three radii.
constexpr double kRadii[3] = {2.0, 5.0, 8.0};  // B1, B2, B3
// Channels are fractions of 255, so this is red 200, green 140, blue 100.
constexpr tavColor kDefaultSkin{200 / 255.0, 140 / 255.0, 100 / 255.0};

const std::string& Description() {
  static const std::string xml = [] {
    const std::string colour = "<row><col><control>" + LabelXml("Color", "@tavLU.DynamicSkinSoftener.slider3") +
                               "</control></col><col><control><colorpicker name=\"advancedColor1\" "
                               "eyedropper=\"true\"/></control></col></row>";
    // The last number of each slider row is its default: 25, 20, 10 and 5. GetDefaultParameters
    // writes the same four, and the two places must be changed together.
    return DescriptionXml(
        "Dynamic Skin Softener",
        colour + PercentSliderRow("slider1val", "@tavLU.DynamicSkinSoftener.slider2", 0, 100, 5, 55, 25) +
            PercentSliderRow("slider2val", "@tavLU.DynamicSkinSoftener.slidersmall", 0, 100, 25, 75, 20) +
            PercentSliderRow("slider3val", "@tavLU.DynamicSkinSoftener.slidermedium", 0, 100, 25, 75, 10) +
            PercentSliderRow("slider4val", "@tavLU.DynamicSkinSoftener.sliderlarge", 0, 100, 25, 75, 5) +
            SpacerRow());
  }();
  return xml;
}

}  // namespace

DynamicSkinSoftener::DynamicSkinSoftener(_tavHost* host) : ipmLUFilter(host, 1) {}

DynamicSkinSoftener::~DynamicSkinSoftener() = default;

ipmFilter* DynamicSkinSoftener::Create(_tavHost* host) { return new DynamicSkinSoftener(host); }

int DynamicSkinSoftener::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int DynamicSkinSoftener::GetDefaultParameters() {
  m_host.setIntParameter("slider1val", 25);
  m_host.setIntParameter("slider2val", 20);
  m_host.setIntParameter("slider3val", 10);
  m_host.setIntParameter("slider4val", 5);
  // The member is reset along with the host's value, because PreFilter falls back to the member
  // when the host yields no colour.
  advancedColor1 = kDefaultSkin;
  m_host.setColorParameter("advancedColor1", &advancedColor1);
  int status = 0;
  // Each pass overwrites status, so the caller sees the result of the last name only.
  for (const char* name : {kProtectShadows, kProtectHighlights, kProtectShadowsTwin, kProtectHighlightsTwin})
    status = m_host.setIntParameter(name, 0);
  return status;
}

void DynamicSkinSoftener::GetFilterMargin(int margin[2], double scale) {
  Margin(margin, kMarginConstant, kRadii[2], scale);
}

// The sliders are kept in 0..100, so the reach divisor never falls to 0.
int DynamicSkinSoftener::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  ReadClamped(m_host, "slider1val", slider1val, 0, 100);
  ReadClamped(m_host, "slider2val", slider2val, 0, 100);
  ReadClamped(m_host, "slider3val", slider3val, 0, 100);
  ReadClamped(m_host, "slider4val", slider4val, 0, 100);
  // The host writes into a copy, and the member changes only when the call reports 0; after a
  // failure the previous colour stays in use whatever the copy holds.
  tavColor colour = advancedColor1;
  if (m_host.getColorParameter("advancedColor1", &colour) == 0) advancedColor1 = colour;
  ReadClamped(m_host, kProtectShadows, slider1adv, 0, 100);
  return ReadClamped(m_host, kProtectHighlights, slider2adv, 0, 100);
}

template <int32_t Level, typename Sample>
int DynamicSkinSoftener::Render(IPM_CALL_FILTER* call) {
  // Multiplying before dividing keeps precision: 20 gives 40 / 3 = 13, where 20 / 3 * 2 would give
  // 12. The defaults 20, 10 and 5 become 13, 6 and 3, and a full slider gives 66, so no band
  // strength reaches 100. The first slider goes in unscaled.
  const SkinPixel pixel{(2 * slider2val) / 3,
                        (2 * slider3val) / 3,
                        (2 * slider4val) / 3,
                        slider1val,
                        Channel8(advancedColor1.red),
                        Channel8(advancedColor1.green),
                        Channel8(advancedColor1.blue)};
  // The template argument 3 has to equal the number of radii in kRadii.
  return RowsOver<Level, Sample, 3>(m_host, call, kRadii, pixel);
}

int DynamicSkinSoftener::Filter(IPM_CALL_FILTER* call) {
  // The loops are listed as 8-bit then 16-bit for portable, SSE and SSE2; the entries are told
  // apart by position, so the order must be kept.
  return DispatchRows<DynamicSkinSoftener, IPM_CALL_FILTER>(
      this, call,
      {&DynamicSkinSoftener::FilterPixels8, &DynamicSkinSoftener::FilterPixels16,
       &DynamicSkinSoftener::FilterPixels8SSE, &DynamicSkinSoftener::FilterPixels16SSE,
       &DynamicSkinSoftener::FilterPixels8SSE2, &DynamicSkinSoftener::FilterPixels16SSE2});
}

int DynamicSkinSoftener::FilterPixels8(IPM_CALL_FILTER* c) { return Render<kTavLevelPortable, uint8_t>(c); }
int DynamicSkinSoftener::FilterPixels16(IPM_CALL_FILTER* c) { return Render<kTavLevelPortable, uint16_t>(c); }
int DynamicSkinSoftener::FilterPixels8SSE(IPM_CALL_FILTER* c) { return Render<kTavLevelSSE, uint8_t>(c); }
int DynamicSkinSoftener::FilterPixels16SSE(IPM_CALL_FILTER* c) { return Render<kTavLevelSSE, uint16_t>(c); }
int DynamicSkinSoftener::FilterPixels8SSE2(IPM_CALL_FILTER* c) { return Render<kTavLevelSSE2, uint8_t>(c); }
int DynamicSkinSoftener::FilterPixels16SSE2(IPM_CALL_FILTER* c) { return Render<kTavLevelSSE2, uint16_t>(c); }
