// White Neutralizer: every channel passes the protection curve, then a channel curve that lifts
// the channels weak in the picked cast ("Adjust Whole Image"); pixels whose colour and brightness
// resemble the cast are pulled toward their own grey as far as "Neutralize Whites" allows.
#include "WhiteNeutralizer.h"

#include <string>

using namespace tav::point;

namespace {

constexpr const char kNeutralize[] = "slider1val";  // Neutralize Whites, 0..100 %, default 30
constexpr int kNeutralizeDefault = 30;
constexpr const char kAdjust[] = "slider2val";  // Adjust Whole Image, 0..100 %, default 30
constexpr int kAdjustDefault = 30;
constexpr const char kCast[] = "advancedColor1";  // the picked cast, default (255, 235, 160)
constexpr tavColor kCastDefault{1.0, 235.0 / 255.0, 160.0 / 255.0};
constexpr int kProtectDefault = 0;  // both protection sliders and their twins

// The protection curve of this class.
constexpr int kK1 = 5, kK2 = 5, kK3 = 4;

int32_t CastByte(double channel) { return int32_t(255.0 * channel); }

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "White Neutralizer",
      "<row><col><control>" + LabelXml("Color", "@tavLU.WhiteNeutralizer.slider3") +
          "</control></col><col><control><colorpicker name=\"advancedColor1\" eyedropper=\"true\"/>"
          "</control></col></row>" +
          // "Adjust Whole Image" stands above "Neutralize Whites".
          RowXml(SliderXml({kAdjust, "@tavLU.WhiteNeutralizer.slider2", 0, 100, kAdjustDefault, "%", 20, 70})) +
          RowXml(SliderXml({kNeutralize, "@tavLU.WhiteNeutralizer.slider1", 0, 100, kNeutralizeDefault, "%", 20, 70})) +
          RowXml(LabelXml("leer", "")) + ProtectionPanelXml(kProtectDefault, kProtectDefault));
  return xml;
}

}  // namespace

WhiteNeutralizer::WhiteNeutralizer(_tavHost* host) : ipmLUFilter(host, 1) {}

WhiteNeutralizer::~WhiteNeutralizer() = default;

ipmFilter* WhiteNeutralizer::Create(_tavHost* host) { return new WhiteNeutralizer(host); }

int WhiteNeutralizer::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int WhiteNeutralizer::GetDefaultParameters() {
  m_host.setIntParameter(kNeutralize, kNeutralizeDefault);
  m_host.setIntParameter(kAdjust, kAdjustDefault);
  cast = kCastDefault;  // the loops read the member
  m_host.setColorParameter(kCast, &cast);
  m_host.setIntParameter(kProtectShadows, kProtectDefault);
  m_host.setIntParameter(kProtectHighlights, kProtectDefault);
  m_host.setIntParameter(kProtectShadowsTwin, kProtectDefault);
  m_host.setIntParameter(kProtectHighlightsTwin, kProtectDefault);
  return 0;
}

int WhiteNeutralizer::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

int WhiteNeutralizer::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  m_host.getIntParameter(kNeutralize, &neutralize);
  // The pixel loops divide by neutralize + 50: a scripted value of -50 would divide by zero.
  neutralize = Limit(neutralize, 0, 100);
  m_host.getIntParameter(kAdjust, &adjust);
  adjust = Limit(adjust, 0, 100);
  m_host.getColorParameter(kCast, &cast);
  m_host.getIntParameter(kProtectShadows, &protectShadows);
  protectShadows = Limit(protectShadows, 0, 100);
  const int status = m_host.getIntParameter(kProtectHighlights, &protectHighlights);
  protectHighlights = Limit(protectHighlights, 0, 100);
  if (status != 0) return status;

  BuildProtectionCurve(P, protectShadows, protectHighlights, kK1, kK2, kK3);
  const int32_t bytes[3] = {CastByte(cast.red), CastByte(cast.green), CastByte(cast.blue)};
  const CastAmounts amounts = WhiteNeutralizerAmounts(bytes, adjust);
  ToneCurve* curves[3] = {&CR, &CG, &CB};
  for (int k = 0; k < 3; ++k) {
    const int a = amounts.amount[k];
    ToneCurve& c = *curves[k];
    c.Reset();
    c.SetLinear(0, 100 + (a - 10 > 0 ? a - 10 : 0) / 4);
    c.AddParabola(3 * a);
    c.Clamp();
    c.Smooth(60);
  }
  return 0;
}

WhiteNeutralizerPixel WhiteNeutralizer::Pixel() const {
  return WhiteNeutralizerPixel(P.zero, CR.zero, CG.zero, CB.zero, CastByte(cast.red), CastByte(cast.green),
                               CastByte(cast.blue), neutralize);
}

int WhiteNeutralizer::Filter(IPM_CALL_FILTER* call) {
  return DispatchRows<WhiteNeutralizer, IPM_CALL_FILTER>(
      this, call,
      {&WhiteNeutralizer::FilterRows8, &WhiteNeutralizer::FilterRows16, &WhiteNeutralizer::FilterRows8SSE, &WhiteNeutralizer::FilterRows16SSE,
       &WhiteNeutralizer::FilterRows8SSE2, &WhiteNeutralizer::FilterRows16SSE2});
}

int WhiteNeutralizer::FilterRows8(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint8_t>(c, Cancel(), Pixel()); }
int WhiteNeutralizer::FilterRows16(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint16_t>(c, Cancel(), Pixel()); }
int WhiteNeutralizer::FilterRows8SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint8_t>(c, Cancel(), Pixel()); }
int WhiteNeutralizer::FilterRows16SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint16_t>(c, Cancel(), Pixel()); }
int WhiteNeutralizer::FilterRows8SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint8_t>(c, Cancel(), Pixel()); }
int WhiteNeutralizer::FilterRows16SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint16_t>(c, Cancel(), Pixel()); }
