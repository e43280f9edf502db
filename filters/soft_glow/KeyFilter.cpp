// The key filters' members, made once for each look.
#include "KeyFilter.h"

#include "PanelRows.h"
#include "SoftGlowFrame.h"

namespace tav::glow {

namespace {

constexpr double kMarginConstant = 100.0;
// The margin and all six loop members use this one radius, so the border requested from the host
// changes together with the blur that reads it.
constexpr double kBlurRadius = 20.0;

}  // namespace

template <class Look>
KeyFilter<Look>::KeyFilter(_tavHost* host) : ipmLUFilter(host, 1) {}

template <class Look>
KeyFilter<Look>::~KeyFilter() = default;

template <class Look>
ipmFilter* KeyFilter<Look>::Create(_tavHost* host) {
  return new KeyFilter(host);
}

template <class Look>
int KeyFilter<Look>::GetUIDescriptionXML(const char** text) {
  using namespace tav::point;
  // Built on the first call, once for each look, and kept for the life of the program, so the
  // pointer handed out stays valid and the caller must not free it. The rows run opposite to the
  // table: entry 2 (glow) on top, then 1 (saturation), then 0 (strength).
  static const std::string xml = DescriptionXml(
      Look::kTitle, RowXml(SliderXml(Param(2))) + RowXml(SliderXml(Param(1))) + RowXml(SliderXml(Param(0))) +
                        SpacerRow() + ProtectionPanelXml(Param(4).defaultValue, Param(5).defaultValue));
  *text = xml.c_str();
  return 0;
}

template <class Look>
int KeyFilter<Look>::GetDefaultParameters() {
  return tav::params::WriteDefaults(m_host, Look::kParams.entries);
}

template <class Look>
int KeyFilter<Look>::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  return tav::point::UpdateProtectedParameter(*this, call);
}

template <class Look>
void KeyFilter<Look>::GetFilterMargin(int margin[2], double scale) {
  Margin(margin, kMarginConstant, kBlurRadius, scale);
}

template <class Look>
int KeyFilter<Look>::PreFilter(IPM_CALL_PREFILTER* call) {
  // A skipped call leaves the settings and curves as the last full call, or construction, left
  // them.
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, Param(0), strength);
  tav::params::Read(m_host, Param(1), saturation);
  tav::params::Read(m_host, Param(2), glow);
  tav::params::ReadAsIs(m_host, Param(3), method);
  tav::params::Read(m_host, Param(4), protectShadows);
  const int status = tav::params::Read(m_host, Param(5), protectHighlights);
  // Must follow the reads, since the curves are computed from the members just filled; Pixel()
  // then hands these curves to the loops.
  BuildKeyCurves(protectCurve, midtoneCurve, gammaCurve, glow, protectShadows, protectHighlights);
  return status;
}

template <class Look>
typename Look::Pixel KeyFilter<Look>::Pixel() const {
  // Both looks' pixel types must accept these six values in this order. Saturation is shifted from
  // 0..100 to 35..135: the default 50 becomes 85, and a slider at 0 still passes 35.
  return {protectCurve.zero, midtoneCurve.zero, gammaCurve.zero, strength, saturation + 35, glow};
}

template <class Look>
int KeyFilter<Look>::Filter(IPM_CALL_FILTER* call) {
  // The list runs from portable through SSE to SSE2, with the 8-bit member before the 16-bit one
  // at each level; a new entry has to keep that pattern.
  return tav::point::DispatchRows<KeyFilter, IPM_CALL_FILTER>(
      this, call,
      {&KeyFilter::FilterPixels8, &KeyFilter::FilterPixels16, &KeyFilter::FilterPixels8SSE,
       &KeyFilter::FilterPixels16SSE, &KeyFilter::FilterPixels8SSE2, &KeyFilter::FilterPixels16SSE2});
}

template <class Look>
int KeyFilter<Look>::FilterPixels8(IPM_CALL_FILTER* c) {
  // The pixel object is made afresh for each call, so it carries the settings of the latest
  // PreFilter.
  return Rows<kTavLevelPortable, uint8_t>(m_host, c, kBlurRadius, Pixel());
}
template <class Look>
int KeyFilter<Look>::FilterPixels16(IPM_CALL_FILTER* c) {
  return Rows<kTavLevelPortable, uint16_t>(m_host, c, kBlurRadius, Pixel());
}
template <class Look>
int KeyFilter<Look>::FilterPixels8SSE(IPM_CALL_FILTER* c) {
  return Rows<kTavLevelSSE, uint8_t>(m_host, c, kBlurRadius, Pixel());
}
template <class Look>
int KeyFilter<Look>::FilterPixels16SSE(IPM_CALL_FILTER* c) {
  return Rows<kTavLevelSSE, uint16_t>(m_host, c, kBlurRadius, Pixel());
}
template <class Look>
int KeyFilter<Look>::FilterPixels8SSE2(IPM_CALL_FILTER* c) {
  return Rows<kTavLevelSSE2, uint8_t>(m_host, c, kBlurRadius, Pixel());
}
template <class Look>
int KeyFilter<Look>::FilterPixels16SSE2(IPM_CALL_FILTER* c) {
  return Rows<kTavLevelSSE2, uint16_t>(m_host, c, kBlurRadius, Pixel());
}

// The member bodies exist only in this source file and the header declares these instantiations
// extern, so a further look needs a line in both places or its users fail to link.
template class KeyFilter<LowkeyLook>;
template class KeyFilter<HighkeyLook>;

}  // namespace tav::glow
