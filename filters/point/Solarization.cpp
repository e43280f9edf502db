// Solarization: tones up to a turning point keep their order, tones beyond it are reversed, so
// the brightest parts fold back toward dark; twelve methods in a colour and a black-and-white group.
#include "Solarization.h"

#include <string>

#include "SolarizationCurves.h"

using namespace tav::point;

namespace {

using tav::params::IntParam;

// In the order the defaults are written. The method is read as it is: the pixels pass any other
// index through unchanged.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.SolarizationColor.slider1", 0, 100, 50, "%", 20, 80},  // the turning point
    {"slider2val", "@tavLU.SolarizationColor.slider2", 0, 100, 50, "%", 20, 80},
    tav::params::Choice("popup", 14, 1),  // list index 1..6 colour, 8..13 black and white; 0, 7 headings
};
const IntParam& kElapsedTime = kParams[0];
const IntParam& kSaturation = kParams[1];
const IntParam& kMethod = kParams[2];
constexpr int kFirstThumbnail = 4500;  // 4500..4511, in list order

const std::string& Description() {
  static const std::string xml = [] {
    std::string items;
    for (int i = 1; i <= 12; ++i) {
      const char* group = i <= 6 ? "@tavLU.Solarization.methodcolor" : "@tavLU.Solarization.methodblackandwhite";
      items += "<imageitem name=\"popup\" image=\"" + ThumbnailParameterName(i, 12) + "\" text=\"" +
               std::to_string(i <= 6 ? i : i - 6) + "\" groupname=\"" + group + "\"/>";
    }
    return DescriptionXml(
        "Solarization: Color",
        "<row><col><control>" + LabelXml("popupLabel", "@tavLU.SolarizationColor.slider3") +
            "</control></col><col><control><combobox title=\"Select Value\">" + items +
            "</combobox></control></col></row>" +
            RowXml(SliderXml(kSaturation)) + RowXml(SliderXml(kElapsedTime)) +
            RowXml(LabelXml("leer", "")));
  }();
  return xml;
}

}  // namespace

Solarization::Solarization(_tavHost* host) : ipmLUFilter(host, 0) {
  for (int i = 0; i < 12; ++i) methodBitmaps[i] = GetBitmapHandle(kFirstThumbnail + i);
}

Solarization::~Solarization() {
  for (const _tavBitmapHandle* h : methodBitmaps) ReleaseBitmapHandle(h);
}

ipmFilter* Solarization::Create(_tavHost* host) { return new Solarization(host); }

int Solarization::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Solarization::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  for (int i = 0; i < 12; ++i) m_host.setBitmapHandleParameter(ThumbnailParameterName(i + 1, 12).c_str(), methodBitmaps[i]);
  return 0;
}

int Solarization::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, kElapsedTime, elapsedTime);  // the slider's range: 20 x elapsedTime stays small
  // Above 106 (or below -106) the colour methods would read the contrast curve outside its
  // inputs; the slider's range keeps every index on it.
  tav::params::Read(m_host, kSaturation, saturation);
  const int status = tav::params::ReadAsIs(m_host, kMethod, method);
  if (status != 0) return status;

  BuildSolarizationCurves(solarizeCurve, contrastCurve, elapsedTime, saturation, method);
  return 0;
}

SolarizationPixel Solarization::Pixel() const {
  return {solarizeCurve.zero, contrastCurve.zero, saturation, method};
}

int Solarization::Filter(IPM_CALL_FILTER* call) {
  return DispatchLoopMembers(call);
}

TAV_POINT_PIXEL_ROWS(Solarization)
