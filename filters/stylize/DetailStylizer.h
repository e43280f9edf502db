// Dozeza Doduvoza: the image in one of four graphic styles made from a blurred copy of itself
// (Pop Art, Stairs, Weird Dreams, Weird Lines), chosen on a style tab.
#ifndef TAV_DETAIL_STYLIZER_H
#define TAV_DETAIL_STYLIZER_H

#include <cstdint>

#include "ToneCurve.h"
#include "ipmLUFilter.h"
#include "PointLoopMembers.h"

class DetailStylizer : public ipmLUFilter {
 public:
  explicit DetailStylizer(_tavHost* host);
  ~DetailStylizer() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  void GetFilterMargin(int margin[2], double scale) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

 private:
  friend struct LoopMemberAccess;  // the tests run each loop member directly
  friend struct StylizeAccess;     // and so does the benchmark

  template <int32_t Level, typename Sample>
  int Render(IPM_CALL_FILTER* call);
  TAV_LOOP_MEMBERS_NAMED(FilterRGB)

  // Every slider is kept in 0..100 when read; the list indices keep what the store holds.
  int32_t style = 0;        // "LUPTab": 0 Pop Art, 1 Stairs, 2 Weird Dreams, any other Weird Lines
  int32_t sizePA = 50;      // "slider1valPA"
  int32_t brightnessPA = 15;  // "slider2valPA"
  int32_t saturationPA = 40;  // "slider3valPA"
  int32_t transparencyPA = 0;  // "slider5valPA"
  int32_t colorSetPA = 0;   // "popupPA": 0..5, any other value as 6
  const _tavBitmapHandle* popArtThumbnails[7];
  ToneCurve redCurve, greenCurve, blueCurve;
  int32_t saturationS = 50;  // "slider1valS"
  int32_t effectSizeS = 50;  // "slider2valS"
  int32_t contrastS = 50;    // "slider3valS"
  int32_t sizeWD = 60;       // "slider1valWD"
  int32_t colorSetWD = 0;    // "popupWD": 0..5, any other value copies the blurred pixel
  const _tavBitmapHandle* weirdDreamsThumbnails[6];
  int32_t contrastWL = 50;  // "slider1valWL"
  int32_t sizeWL = 50;      // "slider2valWL"
  int32_t styleWL = 0;      // "popupWL": 0..3, any other value writes the input through
  const _tavBitmapHandle* weirdLinesThumbnails[4];
};

#endif  // TAV_DETAIL_STYLIZER_H
