// Radezedazi Radadava: a graphic look that discards each pixel's brightness and rebuilds it.
#ifndef TAV_SATURATION_STYLIZER_H
#define TAV_SATURATION_STYLIZER_H

#include <cstdint>

#include "PointLoopMembers.h"
#include "ipmLUFilter.h"

class SaturationStylizer : public ipmLUFilter {
 public:
  explicit SaturationStylizer(_tavHost* host);
  ~SaturationStylizer() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct LoopMemberAccess;  // tests run each loop member directly
  TAV_POINT_LOOP_MEMBERS

  // The parameters as the last PreFilter read them; the defaults until then.
  int32_t tab = 0;             // "LUPTab": 0 Remove Brightness, 1 Saturation to Brightness
  int32_t rbBrightness = 50;   // "slider1valRB"
  int32_t rbSaturation = 100;  // "slider2valRB"
  int32_t rbStyle = 0;         // "popup"
  int32_t sbNudge = 50;        // "slider1valSB"
  int32_t sbSaturation = 50;   // "slider2valSB"
  int32_t sbBrightness = 20;   // "slider3valSB"
  const _tavBitmapHandle* styleBitmaps[6];
};

#endif  // TAV_SATURATION_STYLIZER_H
