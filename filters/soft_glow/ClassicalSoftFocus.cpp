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

using tav::params::Find;
using tav::params::IntParam;

constexpr IntParam kShadows = ProtectShadowsParam(0);
constexpr IntParam kHighlights = ProtectHighlightsParam(0);
// The method list's stored value, held to the stored range. The built-in host counts the group
// title at 0, so there the first method is 1 (see SoftFocusStyleOf).
constexpr IntParam kMethod{"popup", "", -kStoredRange, kStoredRange, 0, "", 0, 0, false,
                           tav::params::ParamKind::Choice};
// In the order the defaults are written. "popup2" has no control: 0 blurs at radius 30, any other
// value at 15.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.ClassicalSoftFocus.slider1", 0, 100, 50, "%", 25, 75},
    {"slider2val", "@tavLU.ClassicalSoftFocus.slider2", 0, 100, 50, "%"},
    {"slider3val", "@tavLU.ClassicalSoftFocus.brightnessslider", -100, 100, 0, "%", 25, 75},
    kMethod,
    kShadows,
    kHighlights,
    tav::params::Twin(kShadows, kProtectShadowsTwin),
    tav::params::Twin(kHighlights, kProtectHighlightsTwin),
    tav::params::Value("popup2", INT32_MIN, INT32_MAX, 0),
};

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
        styles + SliderRows(kParams, {"slider2val", "slider1val", "slider3val"}) + SpacerRow() +
            ProtectionPanelXml(kShadows.defaultValue, kHighlights.defaultValue));
  }();
  return xml;
}

}  // namespace

// Style 0 with any host: the built-in host's list counts a title row before it.
ClassicalSoftFocus::ClassicalSoftFocus(_tavHost* host)
    : ipmLUFilter(host, 1), method(kMethod.defaultValue + (hostIsBuiltIn ? 1 : 0)) {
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
  for (const IntParam& p : kParams)
    m_host.setIntParameter(p.name, p.defaultValue + (&p == &Find(kParams, "popup") && hostIsBuiltIn ? 1 : 0));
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
  tav::params::Read(m_host, Find(kParams, "slider1val"), strength);
  tav::params::Read(m_host, Find(kParams, "slider2val"), diffusedDetail);
  tav::params::Read(m_host, Find(kParams, "slider3val"), brightness);
  tav::params::Read(m_host, kMethod, method);
  tav::params::Read(m_host, kShadows, protectShadows);
  tav::params::Read(m_host, kHighlights, protectHighlights);
  const int status = tav::params::ReadAsIs(m_host, Find(kParams, "popup2"), filterType);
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

int ClassicalSoftFocus::Filter(IPM_CALL_FILTER* call) { return DispatchLoopMembers(call); }

TAV_LOOP_DEFINITIONS_NAMED(ClassicalSoftFocus, FilterPixels, Render)
