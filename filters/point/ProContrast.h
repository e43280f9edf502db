// Duz Ivuzavor: automatic contrast and colour-cast correction from the picture's statistics.
#ifndef TAV_PRO_CONTRAST_H
#define TAV_PRO_CONTRAST_H

#include <cstdint>

#include "PointLoopMembers.h"
#include "ProContrastPixels.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class ProContrast : public ipmLUFilter {
 public:
  explicit ProContrast(_tavHost* host);
  ~ProContrast() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct LoopMemberAccess;  // tests run each loop member directly
  int GatherStatistics(IPM_CALL_PREFILTER* call);
  TAV_POINT_LOOP_MEMBERS

  // The parameters as the last PreFilter read them (each kept in 0..100); the defaults until then.
  int32_t correctContrast = 50;    // "slider1val"
  int32_t correctColorCast = 50;   // "slider2val"
  int32_t protectShadows = 25;     // "slider1adv"
  int32_t protectHighlights = 25;  // "slider2adv"
  ToneCurve redCurve;
  ToneCurve greenCurve;
  ToneCurve blueCurve;
  // Means, black and white points of the last PreFilter; those of a picture without pixels until
  // then.
  tav::procontrast::Statistics statistics = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {2047, 2047, 2047}, {2047, 2047, 2047}};
};

#endif  // TAV_PRO_CONTRAST_H
