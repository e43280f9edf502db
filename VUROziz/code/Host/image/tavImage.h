// The image record, its geometry types, the implementation level, output runs, region copy and
// histogram: the types every filter, the filter object, the preview and the kernels pass around.
//
// Rules for every kernel declared here:
//  - Status 0 done; 80 a rectangle or its target leaves an image, a rectangle finds no tile, a
//    grey source gets a mask other than 0, 1 or 7, or the destination lacks a plane the mask
//    selects; 83 the source's bits per pixel are not 8, 16, 24 or 48.
//    After 80 or 83 nothing was written.
//  - Samples are 8-bit bytes or native 16-bit words; an 8-bit sample s becomes the 16-bit s << 8,
//    a 16-bit sample becomes its high byte, truncated.
//  - Source coordinates outside the source repeat the nearest edge pixel.
//  - All implementation levels write identical bytes.
//  - Kernels keep no state apart from the cached implementation level and take no thread lock.
//    SSE and SSE2 members that issued non-temporal stores fence them before they return.
#ifndef TAV_IMAGE_H
#define TAV_IMAGE_H

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Geometry and colour

struct tavRect {
  int32_t x;
  int32_t y;
  int32_t w;  // columns x .. x + w - 1
  int32_t h;  // rows y .. y + h - 1
};

struct tavPoint {
  int32_t x;
  int32_t y;
};

struct tavSize {
  int32_t width;
  int32_t height;
};

// Red, green and blue, each 0..1.
struct tavColor {
  double red;
  double green;
  double blue;
};

// Colour mode of an image; no image can be made with any other value.
enum tavColorMode : int32_t {
  tavColorModeRGB = 1,   // 3 planes
  tavColorModeGray = 2,  // 1 plane
  tavColorModeCMYK = 4,  // 4 planes
  tavColorModeLab = 5,   // 3 planes
};

// Arguments of host image operations that this system never serves; the values belong to the host.
enum tavInterpolationMode : int32_t {};
enum tavFlipMode : int32_t {};

// ---------------------------------------------------------------------------------------------
// Status codes and region modes

enum : int32_t {
  kTavStatusDone = 0,
  kTavStatusBadRect = 80,   // outside an image or its tiles, or a mask the images cannot take
  kTavStatusBadDepth = 83,  // no member for the source's bits per pixel
};

// The mode given to LockRegion; the built-in operations only record it.
enum : int32_t {
  kTavLockRead = 1,     // an image that is read
  kTavLockRuns = 2,     // a destination written in whole output runs
  kTavLockSamples = 3,  // a destination written sample by sample in one plane
};

// ---------------------------------------------------------------------------------------------
// Image record

struct _tavImage;

// One tile as a region hands it out.
struct tavImageTile {
  uint8_t* data;          // first sample of plane 0, 16-byte aligned
  int32_t planeDistance;  // bytes from plane k to plane k + 1
  int32_t rowStride;      // bytes from one row to the next within a plane
  tavRect rect;           // the tile in image coordinates
};

// A locked region: a grid of tiles, row by row, left to right.
struct tavImageRegion {
  tavRect bounds;       // rectangle covered by the tiles; (-1, -1, 0, 0) when empty
  int32_t tileColumns;  // 0 when empty
  int32_t tileRows;     // 0 when empty
  int32_t mode;         // as given to LockRegion
  tavImageTile* tiles;  // owned by the region until UnlockRegion; null when empty
};

// The image's own region operations; callers reach them only through the record's procs.
struct tavImageProcs {
  void (*LockRegion)(_tavImage* image, const tavRect* rect, int32_t mode, tavImageRegion* region);
  void (*UnlockRegion)(_tavImage* image, tavImageRegion* region);
  int32_t (*GetTileAt)(_tavImage* image, int32_t x, int32_t y, tavImageTile* tile);  // 0 found, 2 none
};

// Planar, tiled image. The six per-tile arrays hold tileCount entries each (null when 0 or less).
// Sample of plane k at image pixel (x, y) in tile t:
//   data[t] + k * planeDistance[t] + (y - tileRect[t].y) * rowStride[t] + (x - tileRect[t].x) * bytesPerSample
struct _tavImage {
  int32_t version;       // always 1
  int32_t width;         // of the whole image; the tiles need not cover all of it
  int32_t height;
  int32_t channels;      // planes: 3 RGB and Lab, 1 Gray, 4 CMYK
  int32_t colourMode;    // a tavColorMode
  int32_t bitsPerPixel;  // 8 * bytesPerSample * channels
  tavImageProcs* procs;
  int32_t tileCount;
  int32_t* rowStride;
  int64_t* planeDistance;   // the low 32 bits of the value given at creation, sign-extended
  int32_t* externalBuffer;  // non-zero: the caller owns the tile's buffer
  tavRect* tileRect;
  uint8_t** data;    // buffer raised to the next multiple of 16
  uint8_t** buffer;  // as given; an owned buffer is freed with delete[] of bytes
};

// Bytes per sample, bitsPerPixel / 8 / channels in integer arithmetic (0 for a record without planes).
inline int32_t tavImageBytesPerSample(const _tavImage* image) {
  return image->channels > 0 ? image->bitsPerPixel / 8 / image->channels : 0;
}

// Depth class by bits per pixel: 1 for 8 or 24, 2 for 16 or 48, 0 for every other value (CMYK included).
inline int32_t tavImageDepthClass(int32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8: case 24: return 1;
    case 16: case 48: return 2;
    default: return 0;
  }
}

// Creation and release. Sizes of owned buffers are computed in 64 bits; a size that does not fit
// the record's 32-bit strides, or the allocator, gives null.
_tavImage* tavImageCreate(int32_t tileCount, tavSize size, tavColorMode mode, int32_t bytesPerSample,
                          const tavRect rects[], const int64_t rowStrides[], const int64_t planeDistances[],
                          uint8_t* const buffers[], const uint8_t externals[]);
_tavImage* tavImageCreate4Buffer(tavSize size, tavRect tileRect, tavColorMode mode, int32_t bytesPerSample,
                                 int64_t rowStride, int64_t planeDistance, uint8_t* buffer, int32_t external);
// A scratch image in like's coordinates with one owned tile exactly covering rect; its rows take a
// multiple of 16 bytes. The pixels are not cleared.
_tavImage* tavImageCreate4Image(const _tavImage* like, const tavRect* rect);
void tavImageFree(_tavImage* image);     // null is fine
void tavImageRelease(_tavImage* image);  // the image suite's release: the same as tavImageFree
int32_t tavImageFindTile(const _tavImage* image, const tavRect* rect);  // first tile holding all of rect, or -1

// The built-in region operations that every created image carries in its procs.
void LockRegion(_tavImage* image, const tavRect* rect, int32_t mode, tavImageRegion* region);
void UnlockRegion(_tavImage* image, tavImageRegion* region);
int32_t GetTileAt(_tavImage* image, int32_t x, int32_t y, tavImageTile* tile);

// Rectangle operations. Clip and Intersect may leave a width or height of 0 or less.
void tavRectInflate(tavRect* rect, const int32_t margin[2]);
void tavRectClip(tavRect* rect, const int32_t size[2]);
void tavRectIntersect(tavRect* a, const tavRect* b);

// ---------------------------------------------------------------------------------------------
// Implementation level

enum : int32_t {
  kTavLevelPortable = 1,  // "ANSIC"
  kTavLevelSSE = 2,       // "SSE"
  kTavLevelSSE2 = 3,      // "SSE2", the default
  kTavLevelAltiVec = 4,   // "ALTIVEC": runs the portable members
};

// Read from KESTREL_IMPLSEL on the first call and cached for the life of the process.
int32_t GetImplementationLevel();

// ---------------------------------------------------------------------------------------------
// Output runs
//
// A pixel loop writes its destination planes through a run: samples of each plane wait in
// runBuffer[k] (in the destination's format) and are written in segments that end on B-byte
// boundaries of plane 0, B = 64 at the portable and SSE levels and 128 at SSE2. Protocol:
//   open    tavOutputRunOpen (locks the rectangle, mode 2)
//   row     tavOutputRunStartRow (flushes a pending run, sets out and runLimit)
//   pixel   runBuffer[k][runCount] = sample; when ++runCount == runLimit, flush
//   close   tavOutputRunClose (flushes a pending run, unlocks)
// The flush routines test nothing: out and the planes below it lie in the locked tile and
// runCount never exceeds runLimit. After any flush runCount is 0 and runLimit a full run.
struct tavOutputRun {
  _tavImage* dst;
  tavImageRegion region;  // the destination rectangle, locked with mode 2
  tavImageTile tile;      // copy of the region's first tile
  uint8_t* out;           // plane-0 address of the next run
  int32_t runLimit;       // samples the current run may hold
  int32_t runCount;       // samples the run buffers hold now
  alignas(16) uint8_t runBuffer[3][128];  // one buffer per plane; a level uses 64 or 128 bytes of each
};

// Bytes in a full run at a level: 128 at SSE2, 64 otherwise.
inline int32_t tavRunBytes(int32_t level) { return level == kTavLevelSSE2 ? 128 : 64; }

// Locks rect of dst with mode 2 into run->region and copies its first tile; runCount = 0.
// False, with the region empty and nothing to write, when no tile holds rect.
bool tavOutputRunOpen(tavOutputRun* run, _tavImage* dst, const tavRect* rect);
// Starts destination row y at column x0: flushes a pending run with flush, then sets out and
// runLimit = (runBytes - out mod runBytes) / bytesPerSample.
void tavOutputRunStartRow(tavOutputRun* run, int32_t x0, int32_t y, int32_t bytesPerSample, int32_t runBytes,
                          void (*flush)(tavOutputRun*));
// Flushes a pending run with flush, then unlocks the region.
void tavOutputRunClose(tavOutputRun* run, void (*flush)(tavOutputRun*));

// Portable level: full runs as eight 8-byte moves per plane, shorter runs as a byte copy.
void FlushRun8(tavOutputRun* run);
void FlushRun16(tavOutputRun* run);
void FlushPlaneRun8(tavOutputRun* run);
void FlushPlaneRun16(tavOutputRun* run);
// SSE level: full runs with 8-byte non-temporal stores, a 1..7-byte tail with one byte-masked store.
void FlushRun8SSE(tavOutputRun* run);
void FlushRun16SSE(tavOutputRun* run);
void FlushPlaneRun8SSE(tavOutputRun* run);
void FlushPlaneRun16SSE(tavOutputRun* run);
// SSE2 level: full runs with 16-byte non-temporal stores, shorter runs with unaligned 16-byte
// stores and single bytes.
void FlushRun8SSE2(tavOutputRun* run);
void FlushRun16SSE2(tavOutputRun* run);
void FlushPlaneRun8SSE2(tavOutputRun* run);
void FlushPlaneRun16SSE2(tavOutputRun* run);

// Orders the non-temporal stores of this thread before any later store; a loop that flushed
// runs at the SSE or SSE2 level calls it before it hands its destination to another thread.
void tavOutputRunFence();

// ---------------------------------------------------------------------------------------------
// Region copy
//
// Copies rect of src so that its pixel (rect.x, rect.y) lands on dstPoint of dst, converting
// between 8-bit and 16-bit samples. channelMask: 1 plane 0, 2 plane 1, 4 plane 2 (7 all in one
// pass; a grey source takes 0, 1 or 7 and copies its one plane). Only the right and bottom edges
// are tested against the images; negative source coordinates repeat the edge. A destination
// without a depth class gets nothing and status 0.
int32_t tavImageCopy(_tavImage* src, _tavImage* dst, const tavRect* rect, const tavPoint* dstPoint,
                     int32_t channelMask);
// 0 at once when src and dst are the same record; else a copy to (rect.x, rect.y).
int32_t tavImageCopyRect(_tavImage* src, _tavImage* dst, const tavRect* rect, int32_t channelMask);

// ---------------------------------------------------------------------------------------------
// Histogram

struct _tavHistogram;

struct tavHistogramProcs {
  void (*release)(_tavHistogram* histogram);
};

// channel[0] counts planes 0, 1 and 2 together, channel[1..3] one plane each; every array is
// normalised to a sum of 1 (or left all zero). Free it through procs->release.
struct _tavHistogram {
  int32_t channels;  // always 4
  int32_t bins;      // 256 from tavImageGetHistogram
  double* channel[4];
  const tavHistogramProcs* procs;
};

// Counts 24- and 48-bit images (16-bit samples by their high byte); any other depth gives four
// zero arrays, and so does an image whose tiles do not cover all its pixels.
_tavHistogram* tavImageGetHistogram(_tavImage* image);
void tavHistogramRelease(_tavHistogram* histogram);
_tavHistogram* tavHistogramCopy(const _tavHistogram* source);  // null for null

#endif  // TAV_IMAGE_H
