// Dynamic Skin Softener: three blurred copies of the image split every pixel into a base and
// three detail bands; the closer the least blurred copy is to the picked skin colour, the more of
// each band is taken away, while pixels far from it pass almost unchanged.
#include "DynamicSkinSoftener.h"

#include <string>

#include "PanelRows.h"

using namespace tav::point;
using namespace tav::glow;

namespace {

constexpr double kMarginConstant = 50.0;
constexpr double kRadii[3] = {2.0, 5.0, 8.0};  // B1, B2, B3
constexpr tavColor kDefaultSkin{200 / 255.0, 140 / 255.0, 100 / 255.0};

using tav::params::Find;
using tav::params::IntParam;

// Written after the colours.
constexpr ProtectionTable kProtection(0, 0);
// In the order the defaults are written.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.DynamicSkinSoftener.slider2", 0, 100, 25, "%", 5, 55},
    {"slider2val", "@tavLU.DynamicSkinSoftener.slidersmall", 0, 100, 20, "%", 25, 75},
    {"slider3val", "@tavLU.DynamicSkinSoftener.slidermedium", 0, 100, 10, "%", 25, 75},
    {"slider4val", "@tavLU.DynamicSkinSoftener.sliderlarge", 0, 100, 5, "%", 25, 75},
};

const std::string& Description() {
  static const std::string xml = [] {
    const std::string colour = "<row><col><control>" + LabelXml("Color", "@tavLU.DynamicSkinSoftener.slider3") +
                               "</control></col><col><control><colorpicker name=\"advancedColor1\" "
                               "eyedropper=\"true\"/></control></col></row>";
    return DescriptionXml(
        "Dynamic Skin Softener",
        colour + SliderRows(kParams, {"slider1val", "slider2val", "slider3val", "slider4val"}) +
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
  tav::params::WriteDefaults(m_host, kParams);
  advancedColor1 = kDefaultSkin;
  m_host.setColorParameter("advancedColor1", &advancedColor1);
  return tav::params::WriteDefaults(m_host, kProtection.entries);
}

void DynamicSkinSoftener::GetFilterMargin(int margin[2], double scale) {
  Margin(margin, kMarginConstant, kRadii[2], scale);
}

// The sliders are kept in 0..100, so the reach divisor never falls to 0.
int DynamicSkinSoftener::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, Find(kParams, "slider1val"), slider1val);
  tav::params::Read(m_host, Find(kParams, "slider2val"), slider2val);
  tav::params::Read(m_host, Find(kParams, "slider3val"), slider3val);
  tav::params::Read(m_host, Find(kParams, "slider4val"), slider4val);
  tavColor colour = advancedColor1;
  if (m_host.getColorParameter("advancedColor1", &colour) == 0) advancedColor1 = colour;
  tav::params::Read(m_host, kProtection.Shadows(), slider1adv);
  return tav::params::Read(m_host, kProtection.Highlights(), slider2adv);
}

template <int32_t Level, typename Sample>
int DynamicSkinSoftener::Render(IPM_CALL_FILTER* call) {
  const SkinPixel pixel{(2 * slider2val) / 3,
                        (2 * slider3val) / 3,
                        (2 * slider4val) / 3,
                        slider1val,
                        Channel8(advancedColor1.red),
                        Channel8(advancedColor1.green),
                        Channel8(advancedColor1.blue)};
  return RowsOver<Level, Sample, 3>(m_host, call, kRadii, pixel);
}

int DynamicSkinSoftener::Filter(IPM_CALL_FILTER* call) { return DispatchLoopMembers(call); }

TAV_LOOP_DEFINITIONS_NAMED(DynamicSkinSoftener, FilterPixels, Render)
