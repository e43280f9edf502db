/*
 * Renders the selected filter over the host's filter rectangle, tile by tile, after one
 * preprocessing pass over a reduced copy of the source. For each tile the host is asked for an
 * input and an output block, the blocks are brought into a form the filter takes, the filter runs,
 * and the result goes back into the host's block. A RenderBlock describes such pixels; its own
 * member is set only when they were moved to a private buffer, and that decides whether anything
 * must be copied or converted back. Failures are reported through the call context's result, not a
 * return value.
 */
#include "FinalRender.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "ColourConverter.h"
#include "DynamicParametersHostIPM.h"
#include "ParamObject.h"
#include "PluginEntry.h"
#include "StartSelector.h"

namespace {

constexpr int kTileSide = 1024;
// The side the plan cuts by; only tests change it, to check many tiles on small pictures.
int g_tileSide = kTileSide;
// In this layout the samples of a row lie side by side within each plane, so CopyRGB can move
// whole rows.
constexpr int kPlanarLayout = 5;

bool IsRGBMode(int mode) { return mode == kPlModeRGB8 || mode == kPlModeRGB16; }

// Edges are computed in 64 bits because x + w can exceed the 32-bit range. Rectangles that do not
// overlap give zero width and height.
tavRect Intersect(const tavRect& a, const tavRect& b) {
  const int64_t x0 = std::max<int64_t>(a.x, b.x), y0 = std::max<int64_t>(a.y, b.y);
  const int64_t x1 = std::min<int64_t>(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
  const int64_t y1 = std::min<int64_t>(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
  if (x1 <= x0 || y1 <= y0) return tavRect{int32_t(x0), int32_t(y0), 0, 0};
  return tavRect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

// The render's own copies of RGB blocks, sample by sample or row by row.
void CopyRGB(int width, int height, int bpc, int layout, const RenderBlock& from, const RenderBlock& to) {
  // Both blocks are addressed as plane, row and column offsets, so interleaved host pixels can be
  // copied to separate planes and back. For 8-bit interleaved RGB the plane distance is 1 and the
  // column step 3, while a private buffer has column step 1 and a whole plane between channels.
  for (int p = 0; p < 3; ++p) {
    for (int y = 0; y < height; ++y) {
      const uint8_t* s = static_cast<const uint8_t*>(from.data) + int64_t(p) * from.planeDistance + int64_t(y) * from.rowStride;
      uint8_t* d = static_cast<uint8_t*>(to.data) + int64_t(p) * to.planeDistance + int64_t(y) * to.rowStride;
      if (layout == kPlanarLayout) {
        std::memcpy(d, s, size_t(bpc) * size_t(width));
      } else {
        for (int x = 0; x < width; ++x)
          std::memcpy(d + int64_t(x) * to.columnStep, s + int64_t(x) * from.columnStep, size_t(bpc));
      }
    }
  }
}

}  // namespace

// Gives bytes per channel, channel count and colour model. An unknown mode gives zeros, which
// PrepareBlockBuffer and RenderSelectedFilter test for and refuse.
RenderModeInfo RenderModeOf(int mode) {
  switch (mode) {
    case kPlModeGrey8: return {1, 1, 2};
    case kPlModeRGB8: return {1, 3, 0};
    case kPlModeCMYK8: return {1, 4, 1};
    case kPlModeLab8: return {1, 3, 3};
    case kPlModeGrey16: return {2, 1, 2};
    case kPlModeRGB16: return {2, 3, 0};
    case kPlModeLab16: return {2, 3, 3};
    case kPlModeCMYK16: return {2, 4, 1};
    default: return {0, 0, -1};
  }
}

// Takes the fewest tiles that keep each side within the limit, then evens out their size. A width
// of 2500 needs (2500 + 1023) / 1024 = 3 columns of (2500 + 2) / 3 = 834 pixels, so the tiles are
// 834, 834 and 832 wide.
TilePlan PlanTiles(const tavRect& rect) {
  TilePlan plan;
  plan.rect = rect;
  if (rect.w <= 0 || rect.h <= 0) return plan;
  plan.nx = int((int64_t(rect.w) + g_tileSide - 1) / g_tileSide);
  plan.ny = int((int64_t(rect.h) + g_tileSide - 1) / g_tileSide);
  plan.tw = int((int64_t(rect.w) + plan.nx - 1) / plan.nx);
  plan.th = int((int64_t(rect.h) + plan.ny - 1) / plan.ny);
  return plan;
}

void SetRenderTileSideForTests(int side) { g_tileSide = side > 0 ? side : kTileSide; }

// Tile sizes are rounded up, so the last row and column can reach past the rectangle; the
// intersection cuts them back.
tavRect TilePlan::Tile(int r, int c) const {
  const tavRect t{int32_t(rect.x + int64_t(c) * tw), int32_t(rect.y + int64_t(r) * th), tw, th};
  return Intersect(t, rect);
}

// Leaves the block in place when the filter can use it directly, otherwise points it to a new
// 16-byte aligned buffer for three planes. It copies no pixels, and on success it overwrites the
// block's address and strides, so callers that still need the host's block must save its
// description first. False means an unknown mode, a size too large or no memory.
bool PrepareBlockBuffer(int width, int height, int imageMode, int layout, RenderBlock* block) {
  block->own.reset();
  if (block->data == nullptr) return true;
  const RenderModeInfo mode = RenderModeOf(imageMode);
  const int bpc = mode.bytesPerChannel;
  if (bpc == 0) return false;
  const bool rgb = IsRGBMode(imageMode);
  // Only planar RGB with address, row stride and plane distance all divisible by 16 is used in
  // place. The own member then stays empty, which tells the callers that there is nothing to copy
  // back.
  if (rgb && layout == kPlanarLayout && reinterpret_cast<uintptr_t>(block->data) % 16 == 0 &&
      block->rowStride % 16 == 0 && block->planeDistance % 16 == 0)
    return true;
  // Sizes in 64 bits: strides must stay within the 32-bit fields the filter object takes.
  const int64_t row = ((int64_t(bpc) * std::max(width, 0) + 15) / 16) * 16;
  // For 100 by 50 pixels at two bytes per channel, a row is 200 bytes rounded up to 208 and a
  // plane is 10400 bytes.
  const int64_t plane = row * std::max(height, 0);
  // Limiting a plane to a third of the 32-bit maximum keeps the offsets of all three planes in
  // range and makes the narrowing casts below lossless.
  if (plane > std::numeric_limits<int32_t>::max() / 3) return false;
  // Three planes are allocated for every mode, since other modes are converted to RGB. The 15
  // spare bytes leave room to move the start up to a 16-byte boundary: an address with remainder 9
  // is moved by 7.
  const uint64_t bytes = uint64_t(plane) * 3 + 15;
  uint8_t* buffer = new (std::nothrow) uint8_t[bytes];
  if (!buffer) return false;
  block->own.reset(buffer);
  const uintptr_t addr = reinterpret_cast<uintptr_t>(buffer);
  block->data = buffer + ((16 - addr % 16) % 16);
  block->rowStride = int(row);
  block->planeDistance = int(plane);
  if (!(rgb && layout == kPlanarLayout)) block->columnStep = bpc;
  return true;
}

bool PrepareInputBlock(int width, int height, int imageMode, int layout, RenderBlock* block,
                       ColourConverter* converter) {
  // The host's description is saved first because PrepareBlockBuffer redirects the block to the
  // new buffer.
  RenderBlock host;
  host.columnStep = block->columnStep;
  host.rowStride = block->rowStride;
  host.planeDistance = block->planeDistance;
  host.data = block->data;
  if (!PrepareBlockBuffer(width, height, imageMode, layout, block)) return false;
  // No private buffer means the filter reads the host's pixels directly, or that there was no data
  // at all.
  if (!block->own) return true;
  const RenderModeInfo mode = RenderModeOf(imageMode);
  if (IsRGBMode(imageMode)) {
    CopyRGB(width, height, mode.bytesPerChannel, layout, host, *block);
  } else if (converter) {
    converter->ConvertToRGB(wxSize(width, height), mode.model, mode.bytesPerChannel, host.columnStep, host.rowStride,
                            host.planeDistance, host.data, mode.bytesPerChannel, block->columnStep,
                            block->rowStride, block->planeDistance, block->data);
  }
  return true;
}

// Counterpart of PrepareBlockBuffer for output. Without a private buffer the filter has already
// written into the host's block; otherwise the result is copied or converted there and the buffer
// released. The host argument must hold the block's description from before it was redirected.
void FinishOutputBlock(int width, int height, int imageMode, int layout, RenderBlock* filtered,
                       const RenderBlock& host, ColourConverter* converter) {
  if (!filtered->own) return;
  const RenderModeInfo mode = RenderModeOf(imageMode);
  if (IsRGBMode(imageMode)) {
    CopyRGB(width, height, mode.bytesPerChannel, layout, *filtered, host);
  } else if (converter) {
    converter->ConvertFromRGB(wxSize(width, height), mode.model, mode.bytesPerChannel, filtered->columnStep,
                              filtered->rowStride,
                              filtered->planeDistance, filtered->data, mode.bytesPerChannel, host.columnStep,
                              host.rowStride, host.planeDistance, host.data);
  }
  filtered->own.reset();
}

// Each early return below comes before the filter data is created, so there is nothing to release
// on those paths.
void RenderSelectedFilter(EntryRegistry* registry) {
  HostCallContext& c = CallContext();
  FilterRecord* record = c.record;
  DynamicParametersHostIPM* store = c.store;
  if (!store || !registry) return;
  ParamObject* selected = store->GetParam("SelectedFilter");
  // Stored with another type, the setting can never name a filter: that is no success.
  if (selected && selected->GetType() != kParamString) {
    c.SetResult(kPlErrBadParameters);
    return;
  }
  const wxString id = store->GetStringValue("SelectedFilter");
  // An empty id means that no filter was chosen; the call ends without reporting an error.
  if (id.empty()) return;
  RenderFilterObject* filter = registry->GetFilterObject(id);
  // A filter the plug-in does not have renders nothing, and says so.
  if (!filter) {
    c.SetResult(kPlErrBadParameters);
    return;
  }
  if (!record->advanceState) {
    c.SetResult(kPlErrBadParameters);
    return;
  }
  const int imageMode = record->imageMode;
  const RenderModeInfo mode = RenderModeOf(imageMode);
  if (mode.channels == 0) {
    c.SetResult(kPlErrBadParameters);
    return;
  }
  const tavRect filterRect = GetHostFilterRect(record);
  const TilePlan plan = PlanTiles(filterRect);

  // Preprocessing once over a reduced copy of the source the whole rectangle needs.
  const int layout = filter->ChoosePlaneLayout(kPlanarLayout);
  // The factor 8 here must match the scale given to the preprocessing pass, as the region is
  // worked out for that reduction.
  const tavRect region = filter->GetSourceRect(&filterRect, 8);
  std::unique_ptr<ColourConverter> converter;
  // This converter serves the preprocessing pass only, and is made when the filter object does not
  // take the image mode itself. The tiles use a separate one, chosen by whether the mode is RGB.
  if (!filter->SupportsImageMode(imageMode)) converter = std::make_unique<ColourConverterPS>(record);
  // A reduced copy the host could not deliver would preprocess a wrong image (no control points,
  // default state): the render stops before it writes anything.
  if (!filter->PreprocessHostRegion(record, region, 8, layout, converter.get())) {
    c.SetResult(kPlErrUserCancelled);
    return;
  }
  // Blocks of modes other than RGB always go through a converter.
  std::unique_ptr<ColourConverter> blockConverter =
      IsRGBMode(imageMode) ? nullptr : std::make_unique<ColourConverterPS>(record);

  record->inputRate = 0x10000;
  record->maskRate = 0x10000;
  record->outLoPlane = 0;
  // Plane numbers are inclusive and start at zero, so three channels are requested as 0 to 2 and
  // four as 0 to 3.
  record->outHiPlane = int16_t(mode.channels - 1);
  record->inLoPlane = 0;
  record->inHiPlane = int16_t(mode.channels - 1);
  // Stays 0 when the host offers no alternate layouts, and the blocks are then treated as
  // interleaved. The value is fixed before the first advanceState, so every tile uses the same
  // layout.
  int wantLayout = 0;
  if (record->supportsAlternateLayouts) {
    wantLayout = filter->ChoosePlaneLayout(kPlanarLayout);
    record->wantLayout = int16_t(wantLayout);
  }
  const int total = plan.Total();
  if (record->progressProc) record->progressProc(0, total);

  // One set of filter data serves all tiles, and the filter is notified with it before the first
  // block.
  void* data = filter->CreateFilterData(1);
  filter->NotifyBuffer(data);
  const int bpc = mode.bytesPerChannel;
  int done = 0;
  bool stop = false;
  for (int r = 0; r < plan.ny && !stop; ++r) {
    for (int col = 0; col < plan.nx && !stop; ++col) {
      const tavRect tile = plan.Tile(r, col);
      // The source rectangle comes from the filter and may differ from the tile, so input and
      // output sizes are kept apart below. Both rectangles must be in the record before
      // advanceState, which delivers the blocks for them.
      const tavRect src = filter->GetSourceRect(&tile, 1);
      SetHostOutRect(record, &tile);
      SetHostInRect(record, &src);
      int16_t err = record->advanceState();
      // A host that answers success without the blocks it was asked for has failed all the same.
      if (err == 0 && (!record->inData || !record->outData)) err = kPlErrBadParameters;
      if (err == 0) {
        RenderBlock in, out;
        in.columnStep = record->inColumnBytes;
        in.rowStride = record->inRowBytes;
        in.planeDistance = record->inPlaneBytes;
        in.data = record->inData;
        out.columnStep = record->outColumnBytes;
        out.rowStride = record->outRowBytes;
        out.planeDistance = record->outPlaneBytes;
        out.data = record->outData;
        if (wantLayout == 0) {
          // Missing steps are filled in for interleaved pixels: with two-byte RGB, channels are 2
          // bytes apart and pixels 6.
          if (mode.channels > 1) {
            if (in.planeDistance == 0) in.planeDistance = bpc;
            if (out.planeDistance == 0) out.planeDistance = bpc;
          }
          // A column step that would not fit the row is replaced too. For 100 pixels in a 600-byte
          // row, a step of 8 needs 800 bytes, so two-byte RGB falls back to 6.
          if (in.columnStep == 0 || int64_t(in.columnStep) * src.w > in.rowStride) in.columnStep = bpc * mode.channels;
          if (out.columnStep == 0 || int64_t(out.columnStep) * tile.w > out.rowStride)
            out.columnStep = bpc * mode.channels;
        }
        // Remembers where the host wants the result, since preparing the output may point out at a
        // private buffer.
        RenderBlock host;
        host.columnStep = out.columnStep;
        host.rowStride = out.rowStride;
        host.planeDistance = out.planeDistance;
        host.data = out.data;
        if (!PrepareInputBlock(src.w, src.h, imageMode, wantLayout, &in, blockConverter.get()) ||
            !PrepareBlockBuffer(tile.w, tile.h, imageMode, wantLayout, &out)) {
          c.SetResult(kPlErrOutOfMemory);
          stop = true;
          break;
        }
        const int filtered = filter->FilterBlock(1, &src, in.columnStep, in.rowStride, in.planeDistance, in.data,
                                                 &tile, out.columnStep, out.rowStride, out.planeDistance, out.data,
                                                 data);
        // The input copy is released before the output is converted, which lowers the peak memory
        // of a tile.
        in.own.reset();
        if (filtered != 0) {
          // The own buffer holds nothing filtered: the host's block keeps its pixels, and the run
          // reports the failure instead of an image that was never filtered.
          out.own.reset();
          c.SetResult(kPlErrBadParameters);
          stop = true;
          break;
        }
        FinishOutputBlock(tile.w, tile.h, imageMode, wantLayout, &out, host, blockConverter.get());
        // Only tiles written back to the host count as progress.
        ++done;
        if (record->progressProc) record->progressProc(done, total);
      }
      const bool aborted = record->abortProc && record->abortProc();
      if (aborted || err != 0) {
        c.SetResult(kPlErrUserCancelled);
        stop = true;
      }
    }
  }
  // Errors inside the loops set stop and break instead of returning, so this line is reached and
  // the filter data is released after a failed or cancelled run as well.
  filter->DeleteFilterData(data);
}
