// Ink: recolours the picture with one of eleven colour sets.
#ifndef TAV_INK_H
#define TAV_INK_H

#include <cstdint>

#include "PointLoopMembers.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class Ink : public ipmLUFilter {
 public:
  explicit Ink(_tavHost* host);
  ~Ink() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct LoopMemberAccess;  // tests run each loop member directly
  TAV_POINT_LOOP_MEMBERS

  // The parameters as the last PreFilter read them (strength and colour set kept in range);
  // the defaults until then.
  int32_t strength = 80;          // "slider1val", 0..100
  int32_t colorSet = 0;           // "popup", 0..10
  int32_t protectShadows = 0;     // "slider1adv"
  int32_t protectHighlights = 0;  // "slider2adv"
  const _tavBitmapHandle* colorSetBitmaps[11];
  ToneCurve protectCurve;   // identity until the first PreFilter
  ToneCurve contrastCurve;  // likewise
};

#endif  // TAV_INK_H
