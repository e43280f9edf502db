// Old Photo: the look of an old photograph in six black-and-white and six colour styles.
#ifndef TAV_OLD_PHOTO_H
#define TAV_OLD_PHOTO_H

#include "SoftGlowPixels.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"
#include "PointLoopMembers.h"

class OldPhoto : public ipmLUFilter {
 public:
  explicit OldPhoto(_tavHost* host);
  ~OldPhoto() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  void GetFilterMargin(int margin[2], double scale) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct SoftGlowAccess;    // the benchmark runs each loop member directly
  friend struct LoopMemberAccess;  // and so do the tests

  // The pixel object of one call: its grain is seeded from the call's rectangle.
  tav::glow::OldPhotoPixel Pixel(const IPM_CALL_FILTER* call) const;
  template <int32_t Level, typename Sample>
  int RowsOf(IPM_CALL_FILTER* call);
  TAV_LOOP_MEMBERS_NAMED(FilterPixels)

  int32_t brightness = 40;         // "slider1val", 0..100
  int32_t grain = 50;              // "slider2val", 0..100
  int32_t protectShadows = 20;     // "slider1adv", 0..100
  int32_t protectHighlights = 20;  // "slider2adv", 0..100
  int32_t style = 1;               // "popup": list index, title rows 0 and 7 counted; kept in -10000..10000
  const _tavBitmapHandle* thumbnails[12];
  ToneCurve protectCurve;
  ToneCurve brightnessCurve;
  ToneCurve redCurve;
  ToneCurve greenCurve;
  ToneCurve blueCurve;
};

#endif  // TAV_OLD_PHOTO_H
