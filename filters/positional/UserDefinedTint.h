// What the two user-defined tint filters (Bi-Color User Defined, Graduated User Defined) share:
// the rotated gradient's four sliders, one or two picked colours and the protection sliders,
// written, read and mirrored the same way. Each filter builds its own curves and pixels.
#ifndef TAV_USER_DEFINED_TINT_H
#define TAV_USER_DEFINED_TINT_H

#include <cstdint>

#include "ParamTable.h"
#include "PointFilter.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class UserDefinedTint : public ipmLUFilter {
 public:
  // A filter's sliders "slider1val" to "slider4val", its picked colours ("advancedColor1",
  // "advancedColor2") with their defaults and its protection sliders, in the order the defaults
  // are written.
  struct Setup {
    const tav::params::IntParam (&sliders)[4];
    int colours;  // 1 or 2
    tavColor defaults[2];
    tav::point::ProtectionTable protection;
  };

  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  // Reads every value (sliders held to their ranges), then rebuilds the curves; the status of
  // the last read, and then nothing is rebuilt.
  int PreFilter(IPM_CALL_PREFILTER* call) override;

 protected:
  UserDefinedTint(_tavHost* host, const Setup& setup);
  ~UserDefinedTint() override;
  virtual void BuildCurves() = 0;

  const Setup& setup;
  int32_t slider1val;      // "Rotation", 0..360 degrees
  int32_t slider2val;      // "Vertical Shift", 0..100
  int32_t slider3val;      // "Blend", 0..100
  int32_t slider4val;      // "Opacity", 0..100
  int32_t slider1adv;      // protect shadows, 0..100
  int32_t slider2adv;      // protect highlights, 0..100
  tavColor advancedColor1;  // the tint, or the upper colour
  tavColor advancedColor2;  // the lower colour (two colours only)
  ToneCurve gradientCurve;  // dithered position -> colour-curve index 0..2047
  ToneCurve weightCurve;    // brightness -> weight
  ToneCurve redCurve, greenCurve, blueCurve;
};

#endif  // TAV_USER_DEFINED_TINT_H
