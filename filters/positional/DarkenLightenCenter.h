// Darken/Lighten Center: darkens or lightens the midtones by an amount that changes with the
// distance from a centre point, one amount at the centre and one towards the border.
#ifndef TAV_DARKEN_LIGHTEN_CENTER_H
#define TAV_DARKEN_LIGHTEN_CENTER_H

#include "PositionalFrame.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class DarkenLightenCenter : public ipmLUFilter {
 public:
  explicit DarkenLightenCenter(_tavHost* host);
  ~DarkenLightenCenter() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

  // The pixel loop of one implementation level and sample size; Filter picks one.
  template <int32_t Level, typename Sample>
  int32_t Loop(IPM_CALL_FILTER* call);

 private:
  int32_t slider1val = 50;   // "Center Size", 0..100
  int32_t slider2val = -25;  // "Border Luminosity", -100..100
  int32_t slider3val = 0;    // "Center Luminosity", -100..100
  int32_t popup = 0;         // "Shape": 0 circle, 1 ellipse; any other value puts every pixel at the centre
  tav::position::PickedCentre placed;
  const _tavBitmapHandle* m_thumbnails[2];
  ToneCurve distanceCurve;  // distance 0..2556 -> border weight 0..2047
  ToneCurve midtoneCurve;   // value -> value plus a parabola of height 100
};

#endif  // TAV_DARKEN_LIGHTEN_CENTER_H
