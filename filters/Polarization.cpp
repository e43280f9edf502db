// Polarization: pixels whose red lies below their luminance (sky, foliage) are darkened, the
// others lightened by half as much; "Rotate" turns the filter (full at 90 degrees), "Strength"
// blends the result in with a weight that grows with its brightness.
#include "Polarization.h"

#include <string>

using namespace tav::point;

namespace {

// The strings here are both the slider names in the panel XML and the keys of the host parameters,
// so the two uses must stay in step. The numbers don't follow the panel's order: rotation,
// "slider2val", is the first row.
constexpr const char kStrength[] = "slider1val";  // 0..200 %, default 100
constexpr int kStrengthDefault = 100;
constexpr const char kRotation[] = "slider2val";  // 0..180 degrees, default 90
constexpr int kRotationDefault = 90;
constexpr int kProtectShadowsDefault = 0;
constexpr int kProtectHighlightsDefault = 50;

const std::string& Description() {
  // Built on the first call and kept until the program ends, so the pointer that
  // GetUIDescriptionXML hands out outlives any single filter object.
  static const std::string xml = DescriptionXml(
      "Polarization",
      RowXml(SliderXml({kRotation, "@tavLU.Polarization.slider2", 0, 180, kRotationDefault, "\xC2\xB0", 45, 130})) +
          RowXml(SliderXml({kStrength, "@tavLU.Polarization.slider1", 0, 200, kStrengthDefault, "%", 20, 110})) +
          RowXml(LabelXml("leer", "")) + ProtectionPanelXml(kProtectShadowsDefault, kProtectHighlightsDefault));
  return xml;
}

}  // namespace

Polarization::Polarization(_tavHost* host) : ipmLUFilter(host, 1) {}

Polarization::~Polarization() = default;

ipmFilter* Polarization::Create(_tavHost* host) { return new Polarization(host); }

int Polarization::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Polarization::GetDefaultParameters() {
  m_host.setIntParameter(kStrength, kStrengthDefault);
  m_host.setIntParameter(kRotation, kRotationDefault);
  m_host.setIntParameter(kProtectShadows, kProtectShadowsDefault);
  m_host.setIntParameter(kProtectHighlights, kProtectHighlightsDefault);
  // Both names of a protection value start equal. PreFilter reads only the names without "Twin",
  // so a change made under a twin reaches the pixels only once it is carried over to its partner.
  m_host.setIntParameter(kProtectShadowsTwin, kProtectShadowsDefault);
  m_host.setIntParameter(kProtectHighlightsTwin, kProtectHighlightsDefault);
  return 0;
}

int Polarization::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

int Polarization::PreFilter(IPM_CALL_PREFILTER* call) {
  // A skipped call leaves the members and the curve as an earlier call set them.
  if (call->skip != 0) return 0;
  m_host.getIntParameter(kStrength, &strength);
  m_host.getIntParameter(kRotation, &rotation);
  m_host.getIntParameter(kProtectShadows, &protectShadows);
  const int status = m_host.getIntParameter(kProtectHighlights, &protectHighlights);
  if (status != 0) return status;
  // The sliders' ranges: a scripted value cannot overflow the curves or the pixel arithmetic.
  strength = Limit(strength, 0, 200);
  // Keeps |rotation - 90| within 0..90, so the pixel code mixes luminance and red with weights
  // that are never negative. At 45, luminance 1000 and red 600 give 800, a shift of -200 without
  // shadow protection; at 0 or 180 the shift is 0.
  rotation = Limit(rotation, 0, 180);
  // Above 100 the factor 100 - protectShadows would turn negative and lighten where it should
  // darken; at exactly 100 the darkening vanishes.
  protectShadows = Limit(protectShadows, 0, 100);
  protectHighlights = Limit(protectHighlights, 0, 100);
  // Nothing is added between the two calls: the tone change happens in PolarizationPixel, which
  // reads this curve only at indexes -1000..3000.
  outputCurve.Reset();
  outputCurve.Clamp();
  return 0;
}

PolarizationPixel Polarization::Pixel() const {
  // Filled by position, and the four integers would swap without a compile error. The pointer
  // leads into this object's own curve, so the result must not outlive the filter.
  return {outputCurve.zero, strength, rotation, protectShadows, protectHighlights};
}

int Polarization::Filter(IPM_CALL_FILTER* call) {
  // The table runs portable, SSE, SSE2, with 8 before 16 bits in each pair. All entries share one
  // signature, so only their order ties a method to its level and sample size.
  return DispatchRows<Polarization, IPM_CALL_FILTER>(
      this, call,
      {&Polarization::FilterRows8, &Polarization::FilterRows16, &Polarization::FilterRows8SSE, &Polarization::FilterRows16SSE,
       &Polarization::FilterRows8SSE2, &Polarization::FilterRows16SSE2});
}

// Pixel() is built anew on each call and so picks up the values PreFilter last set.
int Polarization::FilterRows8(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint8_t>(c, Cancel(), Pixel()); }
int Polarization::FilterRows16(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint16_t>(c, Cancel(), Pixel()); }
int Polarization::FilterRows8SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint8_t>(c, Cancel(), Pixel()); }
int Polarization::FilterRows16SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint16_t>(c, Cancel(), Pixel()); }
int Polarization::FilterRows8SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint8_t>(c, Cancel(), Pixel()); }
int Polarization::FilterRows16SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint16_t>(c, Cancel(), Pixel()); }
