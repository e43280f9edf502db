// B/W Conversion: a neutral black-and-white image as if taken through a colour filter, in three
// styles (plain, Tonal Enhancer, Dynamic Contrast) that differ in their tone curves.
#ifndef TAV_BW_CONVERSION_H
#define TAV_BW_CONVERSION_H

#include "PointFilter.h"
#include "PointLoopMembers.h"
#include "ToneColorPixels.h"

class BWConversion : public ipmLUFilter {
 public:
  explicit BWConversion(_tavHost* host);
  ~BWConversion() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct PointFilterAccess;  // tests run each loop member directly
  friend struct LoopMemberAccess;

  tav::tone::BWConversionPixel Pixel() const;
  tav::point::HostCancel Cancel() const { return {m_host.host}; }
  TAV_POINT_LOOP_MEMBERS

  int32_t style = 0;  // "LUPTab": 0..2; any other value writes the input through
  int32_t hue = 60;          // "slider1val", 0..360
  int32_t strength = 100;    // "slider2val", 0..200
  int32_t brightness = 0;    // "slider3val", -100..100
  int32_t contrast = 30;     // "slider4val", 0..100
  int32_t methodTE = 0;      // "popupTE": 0..2; any other value gives no tonal shape
  int32_t hueTE = 60;        // "slider1valTE", 0..360
  int32_t strengthTE = 100;  // "slider2valTE", 0..200
  int32_t brightnessTE = 0;  // "slider3valTE", -100..100
  const _tavBitmapHandle* methodBitmaps[3];
  int32_t hueDC = 60;        // "slider1valDC", 0..360
  int32_t strengthDC = 100;  // "slider2valDC", 0..200
  int32_t brightnessDC = 0;  // "slider3valDC", -100..100
  int32_t contrastDC = 25;   // "slider4valDC", 0..100
  int32_t protectShadows = 0;     // "slider1adv", 0..100
  int32_t protectHighlights = 0;  // "slider2adv", 0..100
  ToneCurve protectCurve;
  ToneCurve toneCurve;
};

#endif  // TAV_BW_CONVERSION_H
