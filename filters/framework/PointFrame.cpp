// The format check of the point-filter dispatcher and the plain copy of a filter without effect.
#include "PointFrame.h"

#include <cstring>

namespace tav::point {

int32_t SampleBytesOf(const _tavImage* in, const _tavImage* out) {
  if (in == nullptr || out == nullptr) return 0;
  int32_t bytes = 0;
  switch (in->bitsPerPixel) {
    case 24: bytes = 1; break;
    case 48: bytes = 2; break;
    default: return 0;  // one plane (8, 16), four planes (32, 64) or anything else
  }
  if (in->channels != 3 || out->channels != 3 || out->bitsPerPixel != in->bitsPerPixel) return 0;
  return bytes;
}

namespace {

// Copies the raw samples: the working values would drop the low five bits of 16-bit samples.
template <typename Sample>
int32_t CopyRows(_tavImage* in, _tavImage* out, const tavRect& rect) {
  constexpr int32_t kBytes = int32_t(sizeof(Sample));
  if (rect.w <= 0 || rect.h <= 0) return kTavStatusDone;
  tavSourceReader reader(in, rect, kBytes, kTavLevelPortable);
  if (!reader.Ok()) return kTavStatusBadRect;
  detail::RunGuard<kTavLevelPortable, Sample> guard;
  tavOutputRun& run = guard.run;
  if (!guard.Open(out, rect) || !detail::Holds(run.tile.rect, rect)) {
    run.runCount = 0;
    return kTavStatusBadRect;
  }
  using L = LevelIO<kTavLevelPortable, Sample>;
  for (int32_t y = rect.y; y < rect.y + rect.h; ++y) {
    reader.StartRow(y, rect.x);
    tavOutputRunStartRow(&run, rect.x, y, kBytes, L::kRunBytes, &L::Flush);
    for (int32_t i = 0; i < rect.w; ++i) {
      const size_t at = static_cast<size_t>(run.runCount) * kBytes;
      for (int k = 0; k < 3; ++k) std::memcpy(run.runBuffer[k] + at, reader.Plane(k), kBytes);
      reader.Advance();
      if (++run.runCount == run.runLimit) L::Flush(&run);
    }
  }
  return kTavStatusDone;
}

}  // namespace

int32_t WriteThrough(_tavImage* in, _tavImage* out, const tavRect& rect) {
  const int32_t bytes = SampleBytesOf(in, out);
  if (bytes == 0) return kTavStatusBadDepth;
  return bytes == 2 ? CopyRows<uint16_t>(in, out, rect) : CopyRows<uint8_t>(in, out, rect);
}

}  // namespace tav::point
