// Images over preview buffers: the buffer keeps its pixels, the image only points at them.
#include "tavPreviewImage.h"

namespace {

void CopyRect(tavRect* destination, const tavRect* source) {
  destination->x = source->x;
  destination->y = source->y;
  destination->w = source->w;
  destination->h = source->h;
}

// Model codes outside 0..3 become -1, which is no tavColorMode value; ReadPixels tests for it and
// refuses the buffer.
void MapImageMode(int32_t* out, int32_t model) {
  if (!out) return;
  switch (model) {
    case 0: *out = tavColorModeRGB; break;
    case 1: *out = tavColorModeCMYK; break;
    case 2: *out = tavColorModeGray; break;
    case 3: *out = tavColorModeLab; break;
    default: *out = -1; break;
  }
}

// What ReadPixels gathers for both creators. data still belongs to the preview buffer, and scaled
// is in scaled pixels, not full-size ones.
struct Pixels {
  int32_t scale = 0;
  tavRect scaled{};
  uint8_t* data = nullptr;
  int32_t rowStride = 0;
  int32_t planeStride = 0;
  int32_t mode = -1;
  int32_t bytesPerSample = 0;
};

// The buffer's whole rectangle, converted pixels preferred. False when nothing can be wrapped.
bool ReadPixels(tavPreviewPixels* buffer, bool refresh, Pixels* p) {
  p->scale = buffer->GetScale();
  if (p->scale < 1) return false;  // a zero scale would divide by zero below
  const tavRect scaled = buffer->GetScaledRect();
  CopyRect(&p->scaled, &scaled);
  const tavRect whole = buffer->GetRect();
  int32_t columnStride = 0;
  const bool got = refresh ? buffer->GetValidRectData(&whole, p->scale, &p->data, &columnStride, &p->rowStride,
                                                      &p->planeStride, true)
                           : buffer->GetRectData(&whole, p->scale, &p->data, &columnStride, &p->rowStride,
                                                 &p->planeStride, true);
  // A call that reports success but leaves data null is refused too, so neither creator wraps a
  // null pointer.
  if (!got || !p->data) return false;
  MapImageMode(&p->mode, buffer->GetColourModel(true));
  if (p->mode == -1) return false;
  p->bytesPerSample = buffer->GetBytesPerChannel(true);
  return true;
}

}  // namespace

// The image covers only rect, given in full-size coordinates, with pixel (0, 0) at rect's scaled
// corner. Returns null when ReadPixels fails.
_tavImage* tavImageCreate4PreviewBuffer(const tavRect* rect, tavPreviewPixels* buffer, bool refresh) {
  Pixels p;
  if (!ReadPixels(buffer, refresh, &p)) return nullptr;
  const int32_t s = p.scale;
  const tavPoint origin{rect->x / s, rect->y / s};
  // Rounds up so that a partial last pixel still counts: at scale 4 a width of 10 gives (10 + 3) /
  // 4 = 3.
  const tavSize size{(rect->w + s - 1) / s, (rect->h + s - 1) / s};
  // Moves the buffer's rectangle into the image's coordinates. At scale 2, rect->x = 100 gives
  // origin.x = 50, so a buffer starting at scaled column 40 gets tile.x = -10.
  const tavRect tile{p.scaled.x - origin.x, p.scaled.y - origin.y, p.scaled.w, p.scaled.h};
  const int64_t rowStride = p.rowStride;
  const int64_t planeDistance = p.planeStride;
  // Marks the pixels as the caller's, so the buffer must outlive the image.
  const uint8_t external = 1;
  return tavImageCreate(1, size, static_cast<tavColorMode>(p.mode), p.bytesPerSample, &tile, &rowStride,
                        &planeDistance, &p.data, &external);
}

// Here size is the full-size extent of the whole image, so the origin stays at (0, 0) and the
// scaled rectangle serves as the tile unshifted.
_tavImage* tavImageCreate4PreviewImage(const int32_t size[2], tavPreviewPixels* buffer, bool refresh) {
  Pixels p;
  if (!ReadPixels(buffer, refresh, &p)) return nullptr;
  const int32_t s = p.scale;
  const tavSize scaledSize{(size[0] + s - 1) / s, (size[1] + s - 1) / s};
  return tavImageCreate4Buffer(scaledSize, p.scaled, static_cast<tavColorMode>(p.mode), p.bytesPerSample,
                               p.rowStride, p.planeStride, p.data, 1);
}
