// Vignette: blends the image toward a colour with a strength that grows with the distance from a
// centre point, in one of four shapes, with a border that can follow the image's brightness.
#ifndef TAV_VIGNETTE_H
#define TAV_VIGNETTE_H

#include "PositionalFrame.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

class Vignette : public ipmLUFilter {
 public:
  explicit Vignette(_tavHost* host);
  ~Vignette() override;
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
  int32_t opacity = 100;    // "slider1val", 0..200: above 100 the border overshoots the colour
  int32_t size = 60;        // "slider2val", 0..100
  int32_t transition = 10;  // "slider3val", 0..100: width of the transition and the mask blur
  int32_t adaptEdges = 20;  // "slider4val", 0..100: how far the green channel moves the border
  tavColor colour{1.0, 1.0, 1.0};  // "advancedColor1"
  int32_t shape = 0;               // "popup": circle, ellipse, rectangle, rectangle with strong edges
  tav::position::PickedCentre placed;
  const _tavBitmapHandle* m_thumbnails[4];
  ToneCurve vignetteCurve;  // shape value -> mask 0..2047
};

#endif  // TAV_VIGNETTE_H
