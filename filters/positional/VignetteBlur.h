// Vignette Blur: softens the image away from a centre point (a plain, brightened or finer blur,
// or a fade to near-white), leaving a sharp area around the centre.
#ifndef TAV_VIGNETTE_BLUR_H
#define TAV_VIGNETTE_BLUR_H

#include "PositionalFrame.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class VignetteBlur : public ipmLUFilter {
 public:
  explicit VignetteBlur(_tavHost* host);
  ~VignetteBlur() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;
  void GetFilterMargin(int margin[2], double scale) override;

  // The pixel loop of one implementation level and sample size; Filter picks one.
  template <int32_t Level, typename Sample>
  int32_t Loop(IPM_CALL_FILTER* call);

 private:
  int32_t slider1val = 90;  // "Opacity", 0..100
  int32_t slider2val = 60;  // "Size", 0..100
  int32_t slider3val = 80;  // "Transition", 0..100
  int32_t popup = 0;        // "Shape": 0 circle, 1 ellipse, 2 rectangle with a blurred mask, 3 without
  int32_t blurpopup = 0;    // "Type": 0 blur, 1 brightened blur, 2 finer blur, 3 fade; others as 2
  tav::position::PickedCentre placed;
  const _tavBitmapHandle* m_thumbnails[7];
  ToneCurve maskCurve;  // shape value -> mask 0..2047
};

#endif  // TAV_VIGNETTE_BLUR_H
