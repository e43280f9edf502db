// Vivav Edadizor: five toned looks (Varitone, Cool Ice, Cool Silver, Copper, Russet).
#ifndef TAV_PHOTO_STYLIZER_H
#define TAV_PHOTO_STYLIZER_H

#include <cstdint>

#include "PointLoopMembers.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class PhotoStylizer : public ipmLUFilter {
 public:
  explicit PhotoStylizer(_tavHost* host);
  ~PhotoStylizer() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct LoopMemberAccess;  // tests run each loop member directly
  TAV_POINT_LOOP_MEMBERS

  // The parameters as the last PreFilter read them; the defaults until then. Every style's
  // curves start as identities and are rebuilt only while that style is selected.
  int32_t style = 0;  // "LUPTab"
  int32_t varitoneStrength = 90;
  int32_t varitoneStyle = 0;
  ToneCurve varitoneCurves[2];
  const _tavBitmapHandle* varitoneBitmaps[7];
  int32_t coolIceBrightness = 50;
  int32_t coolIceStyle = 0;
  ToneCurve coolIceCurves[7];
  const _tavBitmapHandle* coolIceBitmaps[3];
  int32_t coolSilverStrength = 50;
  int32_t coolSilverStyle = 0;
  int32_t coolSilverSaturation = 40;  // the spread of variant "1" until a variant is built
  ToneCurve coolSilverCurves[7];
  const _tavBitmapHandle* coolSilverBitmaps[3];
  int32_t copperStrength = 80;  // kept in 0..100
  int32_t copperWarmth = 80;    // kept in 0..100
  ToneCurve copperCurves[7];
  int32_t russetStrength = 80;
  int32_t russetStyle = 0;
  int32_t russetSaturation = 25;  // the spread of variant "1" until a variant is built
  ToneCurve russetCurves[7];
  const _tavBitmapHandle* russetBitmaps[4];
  int32_t protectShadows = 0;
  int32_t protectHighlights = 0;
};

#endif  // TAV_PHOTO_STYLIZER_H
