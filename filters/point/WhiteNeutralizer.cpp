// White Neutralizer: every channel passes the protection curve, then a channel curve that lifts
// the channels weak in the picked cast ("Adjust Whole Image"); pixels whose colour and brightness
// resemble the cast are pulled toward their own grey as far as "Neutralize Whites" allows.
#include "WhiteNeutralizer.h"

#include <iterator>
#include <string>

using namespace tav::point;

namespace {

using tav::params::IntParam;

constexpr ProtectionParams kProtect = ProtectionParamsOf(0, 0);
// In the order the defaults are written; the picked cast is written after the first two.
constexpr size_t kBeforeCast = 2;
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.WhiteNeutralizer.slider1", 0, 100, 30, "%", 20, 70},
    {"slider2val", "@tavLU.WhiteNeutralizer.slider2", 0, 100, 30, "%", 20, 70},
    kProtect.shadows, kProtect.highlights, kProtect.shadowsTwin, kProtect.highlightsTwin,
};
const IntParam& kNeutralize = kParams[0];
const IntParam& kAdjust = kParams[1];
constexpr const char kCast[] = "advancedColor1";  // the picked cast, default (255, 235, 160)
constexpr tavColor kCastDefault{1.0, 235.0 / 255.0, 160.0 / 255.0};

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
          RowXml(SliderXml(kAdjust)) + RowXml(SliderXml(kNeutralize)) + RowXml(LabelXml("leer", "")) +
          ProtectionPanelXml(kProtect));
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
  tav::params::WriteDefaults(m_host, kParams, 0, kBeforeCast);
  cast = kCastDefault;  // the loops read the member
  m_host.setColorParameter(kCast, &cast);
  tav::params::WriteDefaults(m_host, kParams, kBeforeCast, std::size(kParams));
  return 0;
}

int WhiteNeutralizer::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

int WhiteNeutralizer::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  // The pixel loops divide by neutralize + 50: held to its range, a scripted -50 cannot divide by zero.
  tav::params::Read(m_host, kNeutralize, neutralize);
  tav::params::Read(m_host, kAdjust, adjust);
  m_host.getColorParameter(kCast, &cast);
  tav::params::Read(m_host, kProtect.shadows, protectShadows);
  const int status = tav::params::Read(m_host, kProtect.highlights, protectHighlights);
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
  return DispatchLoopMembers(call);
}

TAV_POINT_PIXEL_ROWS(WhiteNeutralizer)
