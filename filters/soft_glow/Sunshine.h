// Sunshine: lays a warm glow of light over a picture.
#ifndef TAV_SUNSHINE_H
#define TAV_SUNSHINE_H

#include "SunshinePixels.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class Sunshine : public ipmLUFilter {
 public:
  explicit Sunshine(_tavHost* host);
  ~Sunshine() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  void GetFilterMargin(int margin[2], double scale) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

  // The loop of one implementation level and sample size (see Sunshine.cpp).
  template <int32_t Level, typename Sample>
  int32_t Loop(IPM_CALL_FILTER* call);

 private:
  int32_t prefilterStrength = 50;     // "slider1val", 0..100
  int32_t radius = 40;                // "slider3val", 0..100: blur radius in pixels at scale 1
  int32_t lightIntensity = 25;        // "slider4val", 0..100
  int32_t coolColorReduction = 30;    // "slider6val", 0..100
  int32_t saturationCorrection = 40;  // "slider7val", 0..100
  int32_t protectShadows = 0;         // "slider1adv", 0..100
  int32_t protectHighlights = 20;     // "slider2adv", 0..100
  int32_t lightStyle = 0;      // "popupA": 0 add, 1 screen, 2 dodge, 3 off; any other value as off
  int32_t prefilterStyle = 6;  // "popupB": 0..7; any other value has the targets 0
  const _tavBitmapHandle* lightThumbnails[4];
  const _tavBitmapHandle* prefilterThumbnails[8];
  ToneCurve protectCurve;
};

#endif  // TAV_SUNSHINE_H
