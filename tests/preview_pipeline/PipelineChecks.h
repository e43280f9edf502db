// What the preview pipeline's tests check at the end of a run: a filtered buffer shows what the
// filter makes of its source with the parameters as they are now.
#ifndef TAV_TESTS_PIPELINE_CHECKS_H
#define TAV_TESTS_PIPELINE_CHECKS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "IPMFilterObject.h"
#include "PreviewBufferFiltered.h"

namespace previewrig {

// The buffer's own pixels equal those of a buffer filled afresh now, on this thread.
inline ::testing::AssertionResult ShowsCurrentParameters(IPMFilterObject* object, PreviewBufferFiltered* shown) {
  const wxRect r = shown->GetRect(), f = shown->GetFilterRect();
  const tavRect rect{r.x, r.y, r.width, r.height}, source{f.x, f.y, f.width, f.height};
  std::unique_ptr<PreviewBufferFiltered> fresh(object->CreatePreviewBuffer(
      &rect, shown->GetScale(), shown->GetImageMode(false), &source, shown->GetSourceBuffer(),
      shown->GetFilterData(), nullptr));
  fresh->StartUpdate();
  if (!fresh->Recompute()) return ::testing::AssertionFailure() << "the fresh fill failed";
  void *a = nullptr, *b = nullptr;
  int ca = 0, ra = 0, pa = 0, cb = 0, rb = 0, pb = 0;
  if (!shown->GetRectData(r, shown->GetScale(), &a, &ca, &ra, &pa, false) ||
      !fresh->GetRectData(r, shown->GetScale(), &b, &cb, &rb, &pb, false))
    return ::testing::AssertionFailure() << "no pixels";
  const wxRect s = shown->GetScaledRect();
  const int channels = shown->GetChannels(false), bytes = shown->GetBytesPerChannel(false);
  for (int k = 0; k < channels; ++k)
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        if (std::memcmp(static_cast<uint8_t*>(a) + int64_t(k) * pa + int64_t(y) * ra + int64_t(x) * ca,
                        static_cast<uint8_t*>(b) + int64_t(k) * pb + int64_t(y) * rb + int64_t(x) * cb, bytes))
          return ::testing::AssertionFailure() << "differs at (" << x << ", " << y << ") plane " << k << " of "
                                               << r.x << "," << r.y;
  return ::testing::AssertionSuccess();
}

}  // namespace previewrig

#endif  // TAV_TESTS_PIPELINE_CHECKS_H
