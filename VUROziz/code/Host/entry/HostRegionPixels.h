// The host's pixels of one region at 1/scale, read once through advanceState into planar,
// 16-byte-aligned rows, for the final render's preprocessing pass. Pixels of modes other than RGB
// are held converted to RGB at the host's depth.
#pragma once

#include <cstdint>
#include <memory>

#include "EntryServices.h"
#include "tavPreviewImage.h"

class HostRegionPixels : public tavPreviewPixels {
 public:
  HostRegionPixels(const tavRect& rect, int32_t scale, FilterRecord* record);
  // Asks the host for the region (point-sampled at the scale) and keeps it; converter is needed
  // for modes other than RGB. False when the host gives nothing or the mode is not a colour mode.
  bool Fill(RenderColourConverter* converter);

  tavRect GetRect() const override { return rect_; }
  tavRect GetScaledRect() const override { return scaled_; }
  int32_t GetScale() const override { return scale_; }
  int32_t GetColourModel(bool converted) const override;
  int32_t GetBytesPerChannel(bool) const override { return bytesPerChannel_; }
  bool GetRectData(const tavRect* rect, int32_t scale, uint8_t** data, int32_t* columnStride, int32_t* rowStride,
                   int32_t* planeStride, bool converted) override;
  bool GetValidRectData(const tavRect* rect, int32_t scale, uint8_t** data, int32_t* columnStride,
                        int32_t* rowStride, int32_t* planeStride, bool converted) override {
    return GetRectData(rect, scale, data, columnStride, rowStride, planeStride, converted);
  }

 private:
  tavRect rect_;
  tavRect scaled_;
  int32_t scale_;
  FilterRecord* record_;
  int32_t bytesPerChannel_ = 1;
  int32_t hostModel_ = -1;
  std::unique_ptr<uint8_t[]> buffer_;
  uint8_t* data_ = nullptr;
  int32_t rowStride_ = 0;
  int32_t planeStride_ = 0;
};
