// Infrared Film: pictures as if taken on infrared film, in black and white or false colours.
#ifndef TAV_INFRARED_FILM_H
#define TAV_INFRARED_FILM_H

#include "SoftGlowPixels.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"
#include "PointLoopMembers.h"

class InfraredFilm : public ipmLUFilter {
 public:
  explicit InfraredFilm(_tavHost* host);
  ~InfraredFilm() override;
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

  tav::glow::InfraredPixel Pixel() const;
  template <int32_t Level, typename Sample>
  int32_t Pixels(IPM_CALL_FILTER* call);
  TAV_LOOP_MEMBERS_NAMED(FilterPixels)

  int32_t contrast = 50;           // "slider1val", 0..100
  int32_t brightness = 40;         // "slider2val", 0..100
  int32_t lightenHighlights = 33;  // "slider3val", 0..100
  int32_t method = 1;  // "popup": 1..4 black and white (2 with a glow), 6..10 colour; others as they fall
  int32_t protectShadows = 0;     // "slider1adv", 0..100
  int32_t protectHighlights = 0;  // "slider2adv", 0..100
  const _tavBitmapHandle* thumbnails[9];
  ToneCurve protectCurve;
  ToneCurve contrastCurve;
};

#endif  // TAV_INFRARED_FILM_H
