// Selective Contrast: local contrast raised or lowered separately in shadows, midtones and
// highlights against a local mean of the luminance (a tonal grid of local histograms, or a wide
// linear blur), with a saturation stretch.
#ifndef TAV_SELECTIVE_CONTRAST_H
#define TAV_SELECTIVE_CONTRAST_H

#include <cstdint>
#include <memory>

#include "ipmLUFilter.h"

namespace tav::contrast {

inline constexpr int32_t kTableSize = 16384;
inline constexpr int32_t kBins = 128;

// The grid cell edge for a "popup" value at a scale: 16, 32, 64, 128 or 256 pixels (64 for any
// other value) times the scale, truncated, and at least 1.
int32_t CellEdge(int32_t popup, double scale);

// The grid area S for the grown rectangle E and the cell edge L in a width x height image: whole
// cells from one before E's first cell to one after its last, clipped to the image.
tavRect GridArea(const tavRect& E, int32_t L, int32_t width, int32_t height);

// The mean bin of a pixel from its own cell's value m0 and its three neighbours' (already
// replaced by m0 where they hold no pixels of its tone), fx and fy its distances from the cell
// centre in cells.
float Interpolate(float m0, float horizontal, float vertical, float diagonal, float fx, float fy);

// The grid value written for a mean bin m with dither d (0..219): the 11-bit value, to a tenth,
// plus the dither, in tenths, truncated.
int32_t Dithered(float m, int32_t d);

// The noise index of column u in row i of E (E.x its left column).
uint32_t DitherIndex(int32_t i, int32_t u, int32_t ex);

// The pixel pass for one pixel: x the input's working values, y the mean image's; out the
// output working values (already limited to 0..2047).
struct Gains {
  int32_t highlights, midtones, shadows;  // e1, e2, e3
  int32_t saturation;                     // slider4val
  int32_t protectShadows, protectHighlights;
};
int32_t Effective(int32_t setting);  // s + 5 max(s, 0) / 2
void ContrastPixel(const Gains& g, const int32_t x[3], const int32_t y[3], int32_t out[3]);

}  // namespace tav::contrast

class SelectiveContrast : public ipmLUFilter {
 public:
  explicit SelectiveContrast(_tavHost* host);
  ~SelectiveContrast() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int IsParameterEnabled(IPM_CALL_ISPARAMETERENABLED* call) override;
  void GetFilterMargin(int margin[2], double scale) override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;

  template <int32_t Level, typename Sample>
  int32_t Loop(IPM_CALL_FILTER* call);

 private:
  friend struct LoopMemberAccess;
  friend struct ContrastAccess;

  template <int32_t Level, typename Sample>
  void GridMean(IPM_CALL_FILTER* call, _tavImage* mean, const tavRect& inside);

  int32_t slider1val = 30;  // highlight contrast, -50..100
  int32_t slider2val = 30;  // midtone contrast, -50..100
  int32_t slider3val = 30;  // shadow contrast, -50..100
  int32_t slider4val = 20;  // saturation, -50..100
  int32_t slider1adv = 15;  // protect shadows, 0..100
  int32_t slider2adv = 15;  // protect highlights, 0..100
  int32_t popup = 2;        // cell edge selector; any value
  int32_t popup2 = 0;       // kept for IsParameterEnabled only
  int32_t checkbox1 = 0;    // 1: mean from a linear blur; any other value: the tonal grid
  int32_t checkbox2 = 0;    // read and kept
  std::unique_ptr<int32_t[]> noiseTable;
};

#endif  // TAV_SELECTIVE_CONTRAST_H
