// White Neutralizer: removes a picked colour cast through channel curves and a pull toward grey.
#ifndef TAV_WHITE_NEUTRALIZER_H
#define TAV_WHITE_NEUTRALIZER_H

#include "PointFilter.h"
#include "PointLoopMembers.h"
#include "WhiteNeutralizerPixels.h"

class WhiteNeutralizer : public ipmLUFilter {
 public:
  explicit WhiteNeutralizer(_tavHost* host);
  ~WhiteNeutralizer() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;

 private:
  friend struct PointFilterAccess;  // tests run each loop member directly
  friend struct LoopMemberAccess;

  tav::point::WhiteNeutralizerPixel Pixel() const;
  tav::point::HostCancel Cancel() const { return {m_host.host}; }
  TAV_POINT_LOOP_MEMBERS

  int32_t neutralize = 0;         // "slider1val", Neutralize Whites, kept in 0..100
  int32_t adjust = 0;             // "slider2val", Adjust Whole Image
  tavColor cast{1.0, 1.0, 1.0};   // "advancedColor1", the picked cast
  int32_t protectShadows = 0;     // "slider1adv"
  int32_t protectHighlights = 0;  // "slider2adv"
  ToneCurve P;                    // protection curve
  ToneCurve CR, CG, CB;           // channel curves
};

#endif  // TAV_WHITE_NEUTRALIZER_H
