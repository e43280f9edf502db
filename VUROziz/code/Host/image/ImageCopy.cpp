// Region copy: checks, the walk over destination tiles and the choice of member per segment.
#include "tavImageKernels.h"

namespace {

enum class Walk { Check, Copy };

// One walk over the destination tiles. The check walk runs first and writes nothing, so that a
// segment without a tile, or whose source rows find none, refuses the whole copy before any segment
// is written.
int32_t WalkTiles(Walk walk, _tavImage* src, _tavImage* dst, const tavRect& rect, const tavPoint& point,
                  int32_t channelMask, tavCopyKernelChooser chooser, int32_t level) {
  const int32_t srcClass = tavImageDepthClass(src->bitsPerPixel);
  const int64_t right = int64_t(point.x) + rect.w - 1;
  const int64_t bottom = int64_t(point.y) + rect.h - 1;
  int32_t status = kTavStatusDone;
  int64_t cy = point.y;
  do {
    int64_t cx = point.x;
    tavRect tileRect{};
    do {
      tavImageRegion region{};
      const tavRect pixel{static_cast<int32_t>(cx), static_cast<int32_t>(cy), 1, 1};
      dst->procs->LockRegion(dst, &pixel, kTavLockRuns, &region);
      if (!region.tiles) {
        dst->procs->UnlockRegion(dst, &region);
        return kTavStatusBadRect;  // no tile here: nothing may be written
      }
      tileRect = region.tiles[0].rect;
      tavRect a{pixel.x, pixel.y, static_cast<int32_t>(right + 1 - cx), static_cast<int32_t>(bottom + 1 - cy)};
      tavRectIntersect(&a, &tileRect);
      const tavRect srcRect{rect.x + (a.x - point.x), rect.y + (a.y - point.y), a.w, a.h};
      const tavPoint at{a.x, a.y};
      if (srcClass == 0) {
        status = kTavStatusBadDepth;
      } else if (const tavCopyKernel kernel = chooser(src, dst, level)) {
        if (walk == Walk::Check) {
          if (!tavSourceServable(src, srcRect)) status = kTavStatusBadRect;
        } else {
          status = kernel(src, dst, &srcRect, &at, channelMask);
        }
      }
      dst->procs->UnlockRegion(dst, &region);
      if (status != kTavStatusDone) return status;
      cx = int64_t(tileRect.x) + tileRect.w;
    } while (cx <= right);
    cy = int64_t(tileRect.y) + tileRect.h;
  } while (cy <= bottom);
  return status;
}

}  // namespace

tavCopyKernel tavChooseCopyKernel(const _tavImage* src, const _tavImage* dst, int32_t level) {
  const int32_t dstClass = tavImageDepthClass(dst->bitsPerPixel);
  const int32_t srcClass = tavImageDepthClass(src->bitsPerPixel);
  if (dstClass == 0 || srcClass == 0) return nullptr;
  return tavCopyMember(src->colourMode == tavColorModeGray, srcClass, dstClass, level);
}

int32_t tavImageCopyWith(_tavImage* src, _tavImage* dst, const tavRect* rect, const tavPoint* dstPoint,
                         int32_t channelMask, tavCopyKernelChooser chooser) {
  // Right and bottom edges only, in 64 bits; negative coordinates repeat the source's edge.
  const int64_t w = rect->w, h = rect->h;
  if (rect->x + w - 1 >= src->width) return kTavStatusBadRect;
  if (dstPoint->x + w - 1 >= dst->width) return kTavStatusBadRect;
  if (rect->y + h - 1 >= src->height) return kTavStatusBadRect;
  if (dstPoint->y + h - 1 >= dst->height) return kTavStatusBadRect;
  if (src->colourMode == tavColorModeGray && channelMask != 0 && channelMask != 1 && channelMask != 7) {
    return kTavStatusBadRect;
  }
  if (channelMask == 0) return kTavStatusDone;
  if (w < 1 || h < 1) return kTavStatusDone;
  // A colour source whose mask selects plane 1 or 2 needs a destination that has them.
  if (src->colourMode != tavColorModeGray && tavImageDepthClass(dst->bitsPerPixel) != 0 && dst->channels < 3 &&
      (channelMask & 6) != 0) {
    return kTavStatusBadRect;
  }
  const int32_t level = GetImplementationLevel();
  const int32_t status = WalkTiles(Walk::Check, src, dst, *rect, *dstPoint, channelMask, chooser, level);
  if (status != kTavStatusDone) return status;
  return WalkTiles(Walk::Copy, src, dst, *rect, *dstPoint, channelMask, chooser, level);
}

int32_t tavImageCopy(_tavImage* src, _tavImage* dst, const tavRect* rect, const tavPoint* dstPoint,
                     int32_t channelMask) {
  return tavImageCopyWith(src, dst, rect, dstPoint, channelMask, &tavChooseCopyKernel);
}

int32_t tavImageCopyRect(_tavImage* src, _tavImage* dst, const tavRect* rect, int32_t channelMask) {
  if (src == dst) return kTavStatusDone;
  const tavPoint at{rect->x, rect->y};
  return tavImageCopy(src, dst, rect, &at, channelMask);
}
