// Image records: creation around caller buffers and scratch buffers, release, regions and
// rectangle operations.
#include "tavImage.h"

#include <cassert>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Zero marks a mode that images cannot be created in; both creation paths return null on it.
int32_t ChannelsOfMode(int32_t mode) {
  switch (mode) {
    case tavColorModeRGB: case tavColorModeLab: return 3;
    case tavColorModeGray: return 1;
    case tavColorModeCMYK: return 4;
    default: return 0;
  }
}

// Moves the pointer forward by at most 15 bytes, so the buffer needs that much spare room: an
// address ending in 0x8 moves up 8 bytes, one ending in 0x0 stays.
uint8_t* AlignUp16(uint8_t* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<uint8_t*>((a + 15u) & ~uintptr_t(15));
}

// Test in 64 bits so that a sum near the int32 limit cannot wrap.
bool Holds(const tavRect& outer, const tavRect& inner) {
  return outer.x <= inner.x && int64_t(inner.x) + inner.w <= int64_t(outer.x) + outer.w &&
         outer.y <= inner.y && int64_t(inner.y) + inner.h <= int64_t(outer.y) + outer.h;
}

tavImageTile TileOf(const _tavImage* image, int32_t t) {
  return tavImageTile{image->data[t], static_cast<int32_t>(image->planeDistance[t]), image->rowStride[t],
                      image->tileRect[t]};
}

// Null tiles is the sign of a failed lock that callers such as the copy walk test for.
void EmptyRegion(tavImageRegion* region) {
  region->bounds = tavRect{-1, -1, 0, 0};
  region->tileColumns = 0;
  region->tileRows = 0;
  region->tiles = nullptr;
}

// Every record is built with its own table, as the record's owner may replace the entries.
void FreeRecord(_tavImage* image) {
  // Frees the tables only. Deleting buffer drops the array of pointers, not the pixels they point
  // to, which tavImageFree has to release first. Tables that were never allocated are null, so a
  // half-built record can be passed too.
  delete[] image->rowStride;
  delete[] image->planeDistance;
  delete[] image->externalBuffer;
  delete[] image->tileRect;
  delete[] image->data;
  delete[] image->buffer;
  delete image->procs;
  delete image;
}

}  // namespace

// Copies the per-tile arrays into tables of its own, so the caller's arrays may go away
// afterwards, but the pixel buffers are referenced, not copied. On a null return or an exception
// they still belong to the caller.
_tavImage* tavImageCreate(int32_t tileCount, tavSize size, tavColorMode mode, int32_t bytesPerSample,
                          const tavRect rects[], const int64_t rowStrides[], const int64_t planeDistances[],
                          uint8_t* const buffers[], const uint8_t externals[]) {
  const int32_t channels = ChannelsOfMode(mode);
  if (channels == 0) return nullptr;

  _tavImage* image = new _tavImage{};
  image->version = 1;
  image->width = size.width;
  image->height = size.height;
  image->channels = channels;
  image->colourMode = mode;
  // Counts all channels together: RGB with 2 bytes per sample gives 48.
  image->bitsPerPixel = bytesPerSample * 8 * channels;
  image->tileCount = tileCount;
  try {
    image->procs = new tavImageProcs{&LockRegion, &UnlockRegion, &GetTileAt};
    if (tileCount > 0) {
      const size_t n = static_cast<size_t>(tileCount);
      image->rowStride = new int32_t[n];
      image->planeDistance = new int64_t[n];
      image->externalBuffer = new int32_t[n];
      image->tileRect = new tavRect[n];
      image->data = new uint8_t*[n];
      image->buffer = new uint8_t*[n];
      for (size_t i = 0; i < n; ++i) {
        image->rowStride[i] = static_cast<int32_t>(rowStrides[i]);
        image->planeDistance[i] = static_cast<int32_t>(planeDistances[i]);
        image->externalBuffer[i] = externals[i];
        image->tileRect[i] = rects[i];
        // Both pointers are kept because pixel access uses the aligned one, while delete[] must be
        // given the address that was allocated.
        image->buffer[i] = buffers[i];
        image->data[i] = buffers[i] ? AlignUp16(buffers[i]) : nullptr;
      }
    }
  } catch (...) {
    FreeRecord(image);
    throw;
  }
  return image;
}

_tavImage* tavImageCreate4Buffer(tavSize size, tavRect tileRect, tavColorMode mode, int32_t bytesPerSample,
                                 int64_t rowStride, int64_t planeDistance, uint8_t* buffer, int32_t external) {
  // Reduced to 0 or 1 before narrowing, as a plain cast to uint8_t would turn 256 into 0 and make
  // the image free a buffer it does not own.
  const uint8_t ext = external != 0 ? 1 : 0;
  return tavImageCreate(1, size, mode, bytesPerSample, &tileRect, &rowStride, &planeDistance, &buffer, &ext);
}

// The new image takes its full size, mode and depth from like, but has pixels only for rect, held
// in one tile that the image owns.
_tavImage* tavImageCreate4Image(const _tavImage* like, const tavRect* rect) {
  int32_t b = tavImageBytesPerSample(like);
  if (b == 0) b = 1;
  if (b != 1 && b != 2) return nullptr;
  if (ChannelsOfMode(like->colourMode) == 0 || rect->w < 0 || rect->h < 0) return nullptr;

  // Sizes in 64 bits: a row, a plane and the whole buffer must fit the record's 32-bit strides.
  const int64_t perRow = b == 1 ? 16 : 8;
  // Rounds the width up so that each row starts on a 16-byte boundary: 20 samples become 32 at one
  // byte (32 bytes) and 24 at two bytes (48 bytes).
  const int64_t rowSamples = (int64_t(rect->w) + perRow - 1) / perRow * perRow;
  const int64_t planeSamples = rowSamples * rect->h;
  const int64_t rowStride = b * rowSamples;
  const int64_t planeDistance = b * planeSamples;
  // The planes lie one after another; the extra 15 bytes leave room for AlignUp16 to shift the
  // start.
  const int64_t bytes = int64_t(like->channels) * planeDistance + 15;
  const int64_t limit = std::numeric_limits<int32_t>::max();
  if (rowStride > limit || planeDistance > limit || bytes > limit) return nullptr;

  // Bytes for both sample sizes, so that the release frees what was allocated. The 16-bit buffer
  // keeps the size of its old word array (an even number of bytes, 2 * channels * plane + 14).
  const int64_t allocBytes = b == 1 ? bytes : (bytes / 2) * 2;
  uint8_t* buffer = new (std::nothrow) uint8_t[static_cast<size_t>(allocBytes)];
  if (!buffer) return nullptr;
  // An even address needs a shift of 14 bytes at most, which is why the 16-bit buffer can do with
  // one spare byte less.
  assert(((size_t)buffer)%2==0);

  _tavImage* image = nullptr;
  try {
    image = tavImageCreate4Buffer(tavSize{like->width, like->height}, *rect,
                                  static_cast<tavColorMode>(like->colourMode), b, rowStride, planeDistance,
                                  buffer, 0);
  } catch (...) {
    delete[] buffer;
    throw;
  }
  // Without a record nothing else refers to the buffer, so it is released here.
  if (!image) delete[] buffer;
  return image;
}

void tavImageFree(_tavImage* image) {
  if (!image) return;
  int32_t b = tavImageBytesPerSample(image);
  if (b == 0) b = 1;
  for (int32_t t = 0; t < image->tileCount; ++t) {
    // Buffers flagged external stay with whoever supplied them.
    if (image->externalBuffer[t] == 0 && (b == 1 || b == 2) && image->buffer[t]) delete[] image->buffer[t];
  }
  FreeRecord(image);
}

void tavImageRelease(_tavImage* image) { tavImageFree(image); }

// The rectangle must lie wholly inside one tile; one that straddles two tiles gives -1. Where
// tiles overlap, the lowest index wins.
int32_t tavImageFindTile(const _tavImage* image, const tavRect* rect) {
  for (int32_t t = 0; t < image->tileCount; ++t) {
    if (Holds(image->tileRect[t], *rect)) return t;
  }
  return -1;
}

// Takes no actual lock: it finds the tile and hands out a heap-allocated description that points
// at the image's own pixels. Each call needs a matching UnlockRegion, or that description leaks.
void LockRegion(_tavImage* image, const tavRect* rect, int32_t mode, tavImageRegion* region) {
  const int32_t t = tavImageFindTile(image, rect);
  if (t < 0) {
    EmptyRegion(region);
    region->mode = mode;
    return;
  }
  tavImageTile* tile = new tavImageTile(TileOf(image, t));  // before the region is touched
  region->bounds = image->tileRect[t];
  region->tileColumns = 1;
  region->tileRows = 1;
  region->mode = mode;
  region->tiles = tile;
}

void UnlockRegion(_tavImage*, tavImageRegion* region) {
  // LockRegion hands out a single record; a region with a larger grid is another image's own.
  delete region->tiles;
  // Resetting tiles to null makes a second unlock of the same region harmless.
  EmptyRegion(region);
}

// Returns 0 when a tile contains the point and 2 when none does, leaving tile untouched then.
// Right and bottom edges are exclusive.
int32_t GetTileAt(_tavImage* image, int32_t x, int32_t y, tavImageTile* tile) {
  for (int32_t t = 0; t < image->tileCount; ++t) {
    const tavRect& r = image->tileRect[t];
    if (r.x <= x && int64_t(x) < int64_t(r.x) + r.w && r.y <= y && int64_t(y) < int64_t(r.y) + r.h) {
      *tile = TileOf(image, t);
      return 0;
    }
  }
  return 2;
}

// Grows the rectangle on both sides, hence the doubled margin: x 10, w 20 with margin 2 becomes x
// 8, w 24.
void tavRectInflate(tavRect* rect, const int32_t margin[2]) {
  rect->x -= margin[0];
  rect->w += 2 * margin[0];
  rect->y -= margin[1];
  rect->h += 2 * margin[1];
}

// With size 10, x -5 and w 20 become x 0 and w 15, then w 10. A rectangle wholly outside ends with
// a zero or negative extent, so check for that before using it.
void tavRectClip(tavRect* rect, const int32_t size[2]) {
  if (rect->x < 0) {
    rect->w += rect->x;
    rect->x = 0;
  }
  if (rect->x + rect->w > size[0]) rect->w = size[0] - rect->x;
  if (rect->y < 0) {
    rect->h += rect->y;
    rect->y = 0;
  }
  if (rect->y + rect->h > size[1]) rect->h = size[1] - rect->y;
}

// The result replaces a. The width is reduced before x moves, since the difference needs the old
// x: a at 2 with w 10 and b at 5 with w 4 give w 7, x 5, then w 4. Rectangles that do not meet
// leave an extent of zero or less.
void tavRectIntersect(tavRect* a, const tavRect* b) {
  if (a->x < b->x) {
    a->w -= b->x - a->x;
    a->x = b->x;
  }
  if (a->x + a->w > b->x + b->w) a->w = b->x + b->w - a->x;
  if (a->y < b->y) {
    a->h -= b->y - a->y;
    a->y = b->y;
  }
  if (a->y + a->h > b->y + b->h) a->h = b->y + b->h - a->y;
}
