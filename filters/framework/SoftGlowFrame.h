// What the soft-glow filters add to the pixel-loop frame: a blurred copy of the input (the
// scratch image) made, filled and released within each Filter call, the margin its blur needs,
// and the grain generator of the grainy looks.
//
// A soft-glow filter keeps the six loop members of a point filter; each is one call of
// tav::glow::Rows with the class's per-pixel object, which takes the input pixel and the scratch
// pixel at the same place:
//     void operator()(int32_t& r, int32_t& g, int32_t& b, const tav::point::Rgb (&scratch)[1]) const;
// Everything else (reading, working values, output conversion, runs, cancel) is the point frame's.
//
// Status of a call: 0 done (also after a cancel); 83 the images' formats (PointFrame.h); -108 the
// host could not make the scratch image; the blur's own status when it fails (80 when it would
// read outside the input's tiles); 80 a rectangle the frame cannot read or write. Whenever the
// status is not 0 nothing was written; the scratch image is released on every way out.
#ifndef TAV_SOFT_GLOW_FRAME_H
#define TAV_SOFT_GLOW_FRAME_H

#include <cstdint>

#include "PointFilter.h"
#include "PointFrame.h"
#include "tavHostInterface.h"

namespace tav::glow {

inline constexpr int32_t kStatusNoMemory = -108;

// The grain generator: a 32-bit state stepped as s = s x 214013 + 2531011 (wrapping), each step
// giving the draw (s >> 16) & 0x7FFF. A Filter call seeds it with rect.x + rect.y and draws a
// fixed number of times per pixel in the frame's pixel order, so the grain of a pixel depends on
// the rectangle it is rendered in (tiles and the preview get other grain).
class GrainRandom {
 public:
  explicit GrainRandom(uint32_t seed) : m_state(seed) {}
  static GrainRandom ForRect(const tavRect& rect) { return GrainRandom(uint32_t(rect.x) + uint32_t(rect.y)); }
  int32_t Next() {
    m_state = m_state * 214013u + 2531011u;
    return int32_t((m_state >> 16) & 0x7FFFu);
  }
  uint32_t State() const { return m_state; }

 private:
  uint32_t m_state;
};

// A double made an int32 by truncation toward zero; NaN gives 0 and values beyond int32 saturate.
int32_t TruncSaturated(double v);

// Both margins of a class with margin constant k whose blur has radius constant radius: the
// larger of trunc(k x scale) and the three box passes' reach at radius x scale, so that no scale
// makes the blur read beyond the input the host hands over. Never negative, at most 2^24.
void Margin(int margin[2], double k, double radius, double scale);

// The scratch image of one call, released when it goes.
class ScratchImage {
 public:
  ScratchImage(tavHostInterface& host, _tavImage* like, tavRect rect)
      : m_host(host), m_image(host.imageCreate4Image(like, &rect)) {}
  ~ScratchImage() {
    if (m_image != nullptr) m_host.imageRelease(m_image);
  }
  ScratchImage(const ScratchImage&) = delete;
  ScratchImage& operator=(const ScratchImage&) = delete;
  _tavImage* get() const { return m_image; }

 private:
  tavHostInterface& m_host;
  _tavImage* m_image;
};

// One loop member of a soft-glow filter: the scratch image is the host's linear blur of the
// input over the call's rectangle at radius x scale; then the frame runs the pixel object over
// input and scratch. A failed blur or a missing scratch image ends the call before any output.
template <int32_t Level, typename Sample, typename Pixel>
int32_t Rows(tavHostInterface& host, IPM_CALL_FILTER* call, double radius, const Pixel& pixel) {
  const tavRect rect = call->rect;
  if (rect.w <= 0 || rect.h <= 0) return kTavStatusDone;
  ScratchImage scratch(host, call->src, rect);
  if (scratch.get() == nullptr) return kStatusNoMemory;
  tavRect blurRect = rect;
  const int32_t blurred = host.imageLinearBlur(call->src, scratch.get(), radius * call->scale, &blurRect);
  if (blurred != 0) return blurred;
  _tavImage* const aux[1] = {scratch.get()};
  return tav::point::RunRowsWith<Level, Sample, 1>(call->src, aux, call->dst, rect, tav::point::HostCancel{host.host},
                                                   pixel);
}

// A slider value brought into its panel's range.
inline int32_t ClampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace tav::glow

#endif  // TAV_SOFT_GLOW_FRAME_H
