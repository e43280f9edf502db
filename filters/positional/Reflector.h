// Reflector: the light of a gold, silver or soft-gold reflector held at one side of the picture,
// strongest on the side it comes from and fading along its direction.
#ifndef TAV_REFLECTOR_H
#define TAV_REFLECTOR_H

#include "PositionalFrame.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class Reflector : public ipmLUFilter {
 public:
  explicit Reflector(_tavHost* host);
  ~Reflector() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  void GetFilterMargin(int margin[2], double scale) override;

  // The pixel loop of one implementation level and sample size; Filter picks one.
  template <int32_t Level, typename Sample>
  int32_t Loop(IPM_CALL_FILTER* call);

 private:
  int32_t slider1val = 90;  // "Source Direction", 0..360 degrees
  int32_t slider2val = 50;  // "Position", 0..100
  int32_t slider3val = 50;  // "Light Falloff", 0..100
  int32_t slider4val = 50;  // "Light Intensity", 0..100
  int32_t popup = 0;        // 0 Gold, 1 Silver, 2 Soft Gold; any other value leaves the image as it is
  ToneCurve gainFadeCurve;
  ToneCurve goldRedCurve;
  ToneCurve goldGreenCurve;
  ToneCurve goldBlueCurve;
  ToneCurve silverPositionCurve;
  ToneCurve silverToneCurve;
  ToneCurve silverRedCurve;
  ToneCurve silverGreenCurve;
  ToneCurve silverBlueCurve;
  ToneCurve softGoldCurve;
};

#endif  // TAV_REFLECTOR_H
