// The final tiled render: the selected filter over the host's whole filter rectangle, in tiles of
// at most 1024 x 1024 pixels fetched with advanceState, each brought into the planar working
// layout, filtered by the filter object and brought back into the host's output block.
#pragma once

#include <cstdint>
#include <memory>

#include "EntryServices.h"

class ColourConverter;
class FilterObjectPreview;

// What the render derives from a host image mode; channels 0 and model -1 for modes outside the
// table.
struct RenderModeInfo {
  int bytesPerChannel;
  int channels;
  int model;  // 0 RGB, 1 CMYK, 2 grey, 3 Lab
};
RenderModeInfo RenderModeOf(int imageMode);

struct TilePlan {
  tavRect rect{0, 0, 0, 0};
  int nx = 0, ny = 0;  // tiles across, tile rows
  int tw = 0, th = 0;  // tile width and height
  int Total() const { return nx * ny; }
  // Tile (row r, column c), trimmed to the rectangle.
  tavRect Tile(int r, int c) const;
};
TilePlan PlanTiles(const tavRect& rect);
// Tests only: the plan cuts by side instead of 1024 (0 or less restores 1024).
void SetRenderTileSideForTests(int side);

// One side of a tile: the first sample, the three strides in bytes, and the render's own buffer
// when it had to make one.
struct RenderBlock {
  int columnStep = 0;
  int rowStride = 0;
  int planeDistance = 0;
  void* data = nullptr;
  std::unique_ptr<uint8_t[]> own;
};

// Decides whether the block needs a buffer of the render's own (planar, 16-byte aligned, three
// planes) and makes it. False when the buffer cannot be made (sizes beyond 32-bit strides, or no
// memory); the block is then unchanged.
bool PrepareBlockBuffer(int width, int height, int imageMode, int layout, RenderBlock* block);
// PrepareBlockBuffer, then fills an own buffer from the host's block (copy or conversion).
bool PrepareInputBlock(int width, int height, int imageMode, int layout, RenderBlock* block,
                       ColourConverter* converter);
// Copies or converts an own buffer back into the host's block and frees it.
void FinishOutputBlock(int width, int height, int imageMode, int layout, RenderBlock* filtered,
                       const RenderBlock& host, ColourConverter* converter);

// The render's preprocessing pass over a filter object: a host-image buffer of region at 1/scale
// in layout, averaged from full-resolution host tiles (with a second representation in the
// object's working mode when converter is given), then the object's Preprocess. False, with
// nothing preprocessed, when the host could not deliver the region.
bool PreprocessReducedCopy(FilterObjectPreview* object, FilterRecord* record, const tavRect& region, int scale,
                           int layout, ColourConverter* converter);
