/*
 * Takes one region of the host's image at a reduced scale and keeps its own planar copy, which
 * later pixel requests are answered from. The constructor fixes the scaled geometry, Fill makes a
 * single advanceState request and converts or copies the result, and GetRectData turns a
 * full-resolution rectangle into an address in that copy. Until a Fill succeeds data_ stays null
 * and requests are refused. Addresses handed out belong to this object and end with it.
 */
#include "HostRegionPixels.h"

#include <cstring>
#include <limits>
#include <new>

#include "FinalRender.h"

HostRegionPixels::HostRegionPixels(const tavRect& rect, int32_t scale, FilterRecord* record)
    : rect_(rect), scale_(scale < 1 ? 1 : scale), record_(record) {
  // The size is rounded up so that a partial last step still gets a sample: a width of 1001 at
  // scale 4 gives (1001 + 3) / 4 = 251 columns.
  scaled_ = tavRect{rect.x / scale_, rect.y / scale_, (rect.w + scale_ - 1) / scale_, (rect.h + scale_ - 1) / scale_};
}

int32_t HostRegionPixels::GetColourModel(bool converted) const {
  if (!data_) return -1;
  // The converted view exists after a successful Fill whatever the host's mode, but the
  // unconverted one exists just for RGB, because other modes are stored after conversion.
  return converted ? 0 : (hostModel_ == 0 ? 0 : -1);
}

bool HostRegionPixels::Fill(RenderColourConverter* converter) {
  if (!record_ || !record_->advanceState || scaled_.w <= 0 || scaled_.h <= 0) return false;
  const RenderModeInfo mode = RenderModeOf(record_->imageMode);
  if (mode.channels == 0 || (mode.model != 0 && !converter)) return false;
  bytesPerChannel_ = mode.bytesPerChannel;
  hostModel_ = mode.model;
  // Rows are padded to a multiple of 16 bytes: 101 one-byte samples take 112.
  const int64_t row = ((int64_t(bytesPerChannel_) * scaled_.w + 15) / 16) * 16;
  const int64_t plane = row * scaled_.h;
  // GetRectData hands strides out as 32-bit values, so three planes together must stay within that
  // range.
  if (plane > std::numeric_limits<int32_t>::max() / 3) return false;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(plane) * 3 + 15]);
  if (!buffer) return false;

  const tavRect empty{0, 0, 0, 0};
  SetHostOutRect(record_, &empty);
  SetHostMaskRect(record_, &empty);
  SetHostInRect(record_, &scaled_);
  record_->inLoPlane = 0;
  record_->inHiPlane = int16_t(mode.channels - 1);
  record_->inputRate = scale_ << 16;
  // The layout request is made just for hosts that declare support; others deliver interleaved
  // pixels, handled below.
  if (record_->supportsAlternateLayouts) record_->wantLayout = 5;
  const int16_t err = record_->advanceState();
  // The request is withdrawn before the error is looked at, so success and failure both leave the
  // input rectangle empty.
  SetHostInRect(record_, &empty);
  if (err != 0 || !record_->inData) return false;

  // The host's strides; interleaved blocks may report 0 for the steps that follow from the mode.
  int32_t column = record_->inColumnBytes, rowBytes = record_->inRowBytes, planeBytes = record_->inPlaneBytes;
  const bool planar = record_->supportsAlternateLayouts;
  if (!planar) {
    if (mode.channels > 1 && planeBytes == 0) planeBytes = bytesPerChannel_;
    // A step of 0, or one that would run past the row, is replaced by the packed pixel size: 3
    // bytes for 8-bit RGB.
    if (column == 0 || int64_t(column) * scaled_.w > rowBytes) column = bytesPerChannel_ * mode.channels;
  }
  // Moves up to the next 16-byte boundary within the 15 spare bytes; an address 5 past a boundary
  // moves by 11, an aligned one by 0.
  uint8_t* base = buffer.get() + ((16 - reinterpret_cast<uintptr_t>(buffer.get()) % 16) % 16);
  const int size[2] = {scaled_.w, scaled_.h};
  if (mode.model == 0) {
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < scaled_.h; ++y)
        for (int x = 0; x < scaled_.w; ++x)
          std::memcpy(base + p * plane + y * row + int64_t(x) * bytesPerChannel_,
                      static_cast<const uint8_t*>(record_->inData) + int64_t(p) * planeBytes + int64_t(y) * rowBytes +
                          int64_t(x) * column,
                      size_t(bytesPerChannel_));
  } else {
    converter->ConvertToRGB(size, mode.model, bytesPerChannel_, column, rowBytes, planeBytes, record_->inData,
                            bytesPerChannel_, bytesPerChannel_, int(row), int(plane), base);
  }
  // The buffer is taken over last, so a first Fill that fails leaves the object refusing requests.
  buffer_ = std::move(buffer);
  data_ = base;
  rowStride_ = int32_t(row);
  planeStride_ = int32_t(plane);
  return true;
}

bool HostRegionPixels::GetRectData(const tavRect* rect, int32_t scale, uint8_t** data, int32_t* columnStride,
                                   int32_t* rowStride, int32_t* planeStride, bool converted) {
  if (!data_ || !rect || scale != scale_ || GetColourModel(converted) < 0) return false;
  const int32_t x0 = rect->x / scale_, y0 = rect->y / scale_;
  // Uses the last pixel inside the rectangle, not its end: x 8 and width 8 at scale 4 cover
  // columns 2 to 3.
  const int32_t x1 = (rect->x + rect->w - 1) / scale_, y1 = (rect->y + rect->h - 1) / scale_;
  auto inside = [this](int32_t x, int32_t y) {
    return x >= scaled_.x && y >= scaled_.y && x < scaled_.x + scaled_.w && y < scaled_.y + scaled_.h;
  };
  if (!inside(x0, y0) || !inside(x1, y1)) return false;
  *data = data_ + int64_t(y0 - scaled_.y) * rowStride_ + int64_t(x0 - scaled_.x) * bytesPerChannel_;
  *columnStride = bytesPerChannel_;
  *rowStride = rowStride_;
  *planeStride = planeStride_;
  return true;
}
