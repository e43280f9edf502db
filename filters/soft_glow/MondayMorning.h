// Monday Morning: a soft, muted, grainy picture in one of five colour sets.
#ifndef TAV_MONDAY_MORNING_H
#define TAV_MONDAY_MORNING_H

#include "SoftGlowPixels.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"
#include "PointLoopMembers.h"

class MondayMorning : public ipmLUFilter {
 public:
  explicit MondayMorning(_tavHost* host);
  ~MondayMorning() override;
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
  tav::glow::MondayMorningPixel Pixel(const IPM_CALL_FILTER* call) const;
  double Radius() const { return tav::glow::MondayMorningRadius(smear); }
  template <int32_t Level, typename Sample>
  int RowsOf(IPM_CALL_FILTER* call);
  TAV_LOOP_MEMBERS_NAMED(FilterPixels)

  int32_t colorSet = 0;           // "popup": 0 neutral, 1 blue, 2 green, 3 sepia, any other violet
  int32_t color = 20;             // "slider1val", 0..100
  int32_t smear = 30;             // "slider2val", 0..100: the blur radius
  int32_t brightness = 30;        // "slider3val", 0..100
  int32_t grainAmount = 20;       // "slider4val", 0..100
  int32_t protectShadows = 0;     // "slider1adv", 0..100
  int32_t protectHighlights = 0;  // "slider2adv", 0..100
  ToneCurve protectCurve;
  const _tavBitmapHandle* thumbnails[5];
};

#endif  // TAV_MONDAY_MORNING_H
