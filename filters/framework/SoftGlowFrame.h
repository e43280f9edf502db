// What the soft-glow filters add to the pixel-loop frame: a blurred copy of the input (the
// scratch image) made, filled and released within each Filter call, the margin its blur needs,
// and the grain generator of the grainy looks.
//
// The loop is the one that reads scratch images beside the input (PositionalFrame.h, over the
// point frame): same working values, reading with edge replication, output runs, cancel query.
// A soft-glow pixel object takes the input pixel's working values in v and the scratch pixel's
// at the same place in s (planes 0, 1, 2):
//     void Row(int32_t y);
//     void operator()(int32_t x, int32_t v[3], const int32_t* s);
// Pixels are visited row by row from the top, each row from the left, one call per pixel, so a
// pixel object may draw grain pixel by pixel.
//
// Status of a call: 0 done (also after a cancel); 83 the images' formats (PointFrame.h); -108 the
// host could not make the scratch image; the blur's own status when it fails (80 when it would
// read outside the input's tiles); 80 a rectangle the frame cannot read or write. Whenever the
// status is not 0 nothing was written; the scratch image is released on every way out.
#ifndef TAV_SOFT_GLOW_FRAME_H
#define TAV_SOFT_GLOW_FRAME_H

#include <cstdint>
#include <optional>

#include "PointFilter.h"
#include "PointFrame.h"
#include "PositionalFrame.h"
#include "tavHostInterface.h"
#include "tavImageKernels.h"

namespace tav::glow {

// The grain generator: the per-call generator of the positional frame (s = s x 214013 + 2531011,
// wrapping), each step giving the draw (s >> 16) & 0x7FFF. A Filter call seeds it with
// rect.x + rect.y and draws a fixed number of times per pixel in the frame's pixel order, so the
// grain of a pixel depends on the rectangle it is rendered in (tiles and the preview differ).
class GrainRandom {
 public:
  explicit GrainRandom(const tavRect& rect) : m_state(rect) {}
  static GrainRandom FromState(uint32_t state) {
    GrainRandom g(tavRect{0, 0, 0, 0});
    g.m_state.state = state;
    return g;
  }
  int32_t Next() { return tav::position::Dither::Bits15(m_state.Step()); }
  // As far as `draws` calls of Next would move it.
  void Skip(uint64_t draws) { m_state.Skip(draws); }
  uint32_t State() const { return m_state.state; }

 private:
  tav::position::Dither m_state;
};

// Both margins of a class with margin constant k whose blur has radius constant radius: the
// larger of trunc(k x scale) and the three box passes' reach at radius x scale, so that no scale
// makes the blur read beyond the input the host hands over. Never negative, at most 2^24.
void Margin(int margin[2], double k, double radius, double scale);

// One loop member of a soft-glow filter: the scratch image is the host's linear blur of the
// input over the call's rectangle (clamped into the input) at radius x scale; then the loop runs the pixel object over
// input and scratch. A failed blur or a missing scratch image ends the call before any output.
template <int32_t Level, typename Sample, typename Pixel>
int32_t Rows(tavHostInterface& host, IPM_CALL_FILTER* call, double radius, Pixel pixel) {
  const tavRect rect = call->rect;
  if (rect.w <= 0 || rect.h <= 0) return kTavStatusDone;
  // The readers clamp every position into the input, so the scratch image only needs the part of
  // the rectangle inside it: the blur's rectangle must lie in the image.
  const tavRect area = tavClampSourceRect(rect, call->src->width, call->src->height);
  tav::position::Scratch scratch(host, call->src, area);
  if (!scratch) return tav::position::kStatusNoScratch;
  tavRect blurRect = area;
  const int32_t blurred = host.imageLinearBlur(call->src, scratch.get(), radius * call->scale, &blurRect);
  if (blurred != 0) return blurred;
  _tavImage* const extra[1] = {scratch.get()};
  return tav::position::RunPlacedRows<Level, Sample, 1>(call->src, extra, call->dst, rect,
                                                        tav::point::HostCancel{host.host}, pixel);
}

// The loop member of a soft-glow filter that reads N blurred copies of the input beside it:
// scratch image k is made and filled by the host's linear blur at radii[k] x scale before image
// k + 1 is made; the pixel object gets the working values of image k at extra[3k..3k+2]. With N
// of 0 no scratch image is made. The scratch images are released in the order they were made,
// on every way out.
template <int32_t Level, typename Sample, int N, typename Pixel>
int32_t RowsOver(tavHostInterface& host, IPM_CALL_FILTER* call, const double* radii, Pixel pixel) {
  const tavRect rect = call->rect;
  if (rect.w <= 0 || rect.h <= 0) return kTavStatusDone;
  const tavRect area = tavClampSourceRect(rect, call->src->width, call->src->height);
  std::optional<tav::position::Scratch> scratch[N + 1];  // one more slot keeps the array legal for N = 0
  struct Release {
    std::optional<tav::position::Scratch>* images;
    ~Release() {
      for (int k = 0; k < N; ++k) images[k].reset();
    }
  } release{scratch};
  _tavImage* extra[N + 1] = {};
  for (int k = 0; k < N; ++k) {
    scratch[k].emplace(host, call->src, area);
    if (!*scratch[k]) return tav::position::kStatusNoScratch;
    tavRect blurRect = area;
    const int32_t blurred = host.imageLinearBlur(call->src, scratch[k]->get(), radii[k] * call->scale, &blurRect);
    if (blurred != 0) return blurred;
    extra[k] = scratch[k]->get();
  }
  return tav::position::RunPlacedRows<Level, Sample, N>(call->src, extra, call->dst, rect,
                                                        tav::point::HostCancel{host.host}, pixel);
}

// A slider value brought into its panel's range.
inline int32_t ClampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace tav::glow

#endif  // TAV_SOFT_GLOW_FRAME_H
