// Dediz Idaru: a toned black-and-white print in one of eight paper tones.
#ifndef TAV_PAPER_TONER_H
#define TAV_PAPER_TONER_H

#include <cstdint>

#include "PointLoopMembers.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class PaperToner : public ipmLUFilter {
 public:
  explicit PaperToner(_tavHost* host);
  ~PaperToner() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct LoopMemberAccess;  // tests run each loop member directly
  TAV_POINT_LOOP_MEMBERS

  // The parameters as the last PreFilter read them; the defaults until then.
  int32_t strength = 50;          // "slider1val"
  int32_t protectShadows = 0;     // "slider1adv"
  int32_t protectHighlights = 0;  // "slider2adv"
  int32_t tone = 0;               // "popup"
  const _tavBitmapHandle* toneBitmaps[8];
  ToneCurve redCurve;  // grey level to each output channel; identities until the first PreFilter
  ToneCurve greenCurve;
  ToneCurve blueCurve;
};

#endif  // TAV_PAPER_TONER_H
