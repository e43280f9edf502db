// Classical Soft Focus: the input through a gamma curve (Brightness) is combined with a blurred
// copy, lighten-like in the Soft Focus styles and multiply-like in the Diffusion styles, through
// the protection curve at an index jittered per pixel (Diffused Detail); the result is blended
// with the input by Strength and brightened by a curve whose slope and smoothing grow with it.
#include "ClassicalSoftFocus.h"

#include <string>

#include "PanelRows.h"

using namespace tav::point;
using namespace tav::glow;

namespace {

constexpr double kMarginConstant = 150.0;
constexpr double kLargestRadius = 30.0;
constexpr int kThumbnailIds[3] = {3500, 3501, 3502};
// Stored styles are kept here: every value the list or a script gives keeps its meaning and no
// arithmetic on it overflows.
constexpr int32_t kStoredRange = 10000;

const std::string& Description() {
  static const std::string xml = [] {
    std::string items;
    for (int i = 0; i < 6; ++i) {
      items += "<imageitem name=\"popup\" image=\"" + ThumbnailParameterName(i % 3 + 1, 3) + "\" text=\"" +
               std::to_string(i % 3 + 1) + "\" groupname=\"" +
               (i < 3 ? "@tavLU.classicalsoftfocus.option1" : "@tavLU.classicalsoftfocus.option2") + "\"/>";
    }
    const std::string styles = "<row><col><control>" + LabelXml("popupLabel", "@tavLU.ClassicalSoftFocus.slider3") +
                               "</control></col><col><control><combobox title=\"Select Value\">" + items +
                               "</combobox></control></col></row>";
    return DescriptionXml(
        "Classical Soft Focus",
        styles + PercentSliderRow("slider2val", "@tavLU.ClassicalSoftFocus.slider2", 0, 100, 0, 0, 50) +
            PercentSliderRow("slider1val", "@tavLU.ClassicalSoftFocus.slider1", 0, 100, 25, 75, 50) +
            PercentSliderRow("slider3val", "@tavLU.ClassicalSoftFocus.brightnessslider", -100, 100, 25, 75, 0) +
            SpacerRow() + ProtectionPanelXml(0, 0));
  }();
  return xml;
}

}  // namespace

// Style 0 with any host: the built-in host's list counts a title row before it.
ClassicalSoftFocus::ClassicalSoftFocus(_tavHost* host) : ipmLUFilter(host, 1), method(hostIsBuiltIn ? 1 : 0) {
  for (int i = 0; i < 3; ++i) thumbnails[i] = GetBitmapHandle(kThumbnailIds[i]);
}

ClassicalSoftFocus::~ClassicalSoftFocus() {
  for (const _tavBitmapHandle* t : thumbnails) ReleaseBitmapHandle(t);
}

ipmFilter* ClassicalSoftFocus::Create(_tavHost* host) { return new ClassicalSoftFocus(host); }

int ClassicalSoftFocus::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int ClassicalSoftFocus::GetDefaultParameters() {
  m_host.setIntParameter("slider1val", 50);
  m_host.setIntParameter("slider2val", 50);
  m_host.setIntParameter("slider3val", 0);
  m_host.setIntParameter("popup", hostIsBuiltIn ? 1 : 0);
  for (const char* name : {kProtectShadows, kProtectHighlights, kProtectShadowsTwin, kProtectHighlightsTwin})
    m_host.setIntParameter(name, 0);
  m_host.setIntParameter("popup2", 0);
  int status = 0;
  for (int i = 0; i < 3; ++i)
    status = m_host.setBitmapHandleParameter(ThumbnailParameterName(i + 1, 3).c_str(), thumbnails[i]);
  return status;
}

int ClassicalSoftFocus::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  return UpdateProtectedParameter(*this, call);
}

// The same margin for both radii: it holds the wider blur.
void ClassicalSoftFocus::GetFilterMargin(int margin[2], double scale) {
  Margin(margin, kMarginConstant, kLargestRadius, scale);
}

int ClassicalSoftFocus::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  ReadClamped(m_host, "slider1val", strength, 0, 100);
  ReadClamped(m_host, "slider2val", diffusedDetail, 0, 100);
  ReadClamped(m_host, "slider3val", brightness, -100, 100);
  ReadClamped(m_host, "popup", method, -kStoredRange, kStoredRange);
  ReadClamped(m_host, kProtectShadows, protectShadows, 0, 100);
  ReadClamped(m_host, kProtectHighlights, protectHighlights, 0, 100);
  const int status = m_host.getIntParameter("popup2", &filterType);
  if (status != 0) return status;
  BuildSoftFocusCurves(protectCurve, softCurve, brightnessCurve, strength, brightness,
                       SoftFocusStyleOf(method, hostIsBuiltIn), protectShadows, protectHighlights);
  return 0;
}

template <int32_t Level, typename Sample>
int ClassicalSoftFocus::Render(IPM_CALL_FILTER* call) {
  const SoftFocusStyle style = SoftFocusStyleOf(method, hostIsBuiltIn);
  const int32_t m = (2 * strength) / 3;
  SoftFocusPixel pixel{protectCurve.zero, softCurve.zero, brightnessCurve.zero,
                       style.diffusion,   m,              80 - m,
                       SoftFocusJitter(style, diffusedDetail, call->scale), GrainRandom(call->rect)};
  const double radius[1] = {filterType == 0 ? 30.0 : 15.0};
  return RowsOver<Level, Sample, 1>(m_host, call, radius, pixel);
}

int ClassicalSoftFocus::Filter(IPM_CALL_FILTER* call) {
  return DispatchRows<ClassicalSoftFocus, IPM_CALL_FILTER>(
      this, call,
      {&ClassicalSoftFocus::FilterPixels8, &ClassicalSoftFocus::FilterPixels16, &ClassicalSoftFocus::FilterPixels8SSE,
       &ClassicalSoftFocus::FilterPixels16SSE, &ClassicalSoftFocus::FilterPixels8SSE2,
       &ClassicalSoftFocus::FilterPixels16SSE2});
}

int ClassicalSoftFocus::FilterPixels8(IPM_CALL_FILTER* c) { return Render<kTavLevelPortable, uint8_t>(c); }
int ClassicalSoftFocus::FilterPixels16(IPM_CALL_FILTER* c) { return Render<kTavLevelPortable, uint16_t>(c); }
int ClassicalSoftFocus::FilterPixels8SSE(IPM_CALL_FILTER* c) { return Render<kTavLevelSSE, uint8_t>(c); }
int ClassicalSoftFocus::FilterPixels16SSE(IPM_CALL_FILTER* c) { return Render<kTavLevelSSE, uint16_t>(c); }
int ClassicalSoftFocus::FilterPixels8SSE2(IPM_CALL_FILTER* c) { return Render<kTavLevelSSE2, uint8_t>(c); }
int ClassicalSoftFocus::FilterPixels16SSE2(IPM_CALL_FILTER* c) { return Render<kTavLevelSSE2, uint16_t>(c); }
