// Images over the pixels of a preview buffer. The preview's buffers implement tavPreviewPixels,
// so that the kernels need nothing of the preview itself.
#ifndef TAV_PREVIEW_IMAGE_H
#define TAV_PREVIEW_IMAGE_H

#include "tavImage.h"

// What the wrappers ask of a preview buffer: a rectangle of the host image held at an integer
// downsampling factor, planar, with 16-byte-aligned planes and rows of a multiple of 16 bytes.
class tavPreviewPixels {
 public:
  virtual ~tavPreviewPixels() = default;
  virtual tavRect GetRect() const = 0;        // full-resolution image coordinates
  virtual tavRect GetScaledRect() const = 0;  // buffer pixels
  virtual int32_t GetScale() const = 0;       // 1 at full resolution
  // Colour model 0 RGB, 1 CMYK, 2 grey, 3 Lab; of the converted pixels when asked and present.
  virtual int32_t GetColourModel(bool converted) const = 0;
  virtual int32_t GetBytesPerChannel(bool converted) const = 0;  // 1 or 2
  // False, writing nothing, unless rect's first and last pixels lie in the buffer, scale is the
  // buffer's and the chosen pixels exist; else the strides and the address of rect's first sample.
  virtual bool GetRectData(const tavRect* rect, int32_t scale, uint8_t** data, int32_t* columnStride,
                           int32_t* rowStride, int32_t* planeStride, bool converted) = 0;
  // As GetRectData, after making the buffer and its converted pixels current.
  virtual bool GetValidRectData(const tavRect* rect, int32_t scale, uint8_t** data, int32_t* columnStride,
                                int32_t* rowStride, int32_t* planeStride, bool converted) = 0;
};

// A one-tile image whose pixel (0, 0) is buffer pixel (rect.x / scale, rect.y / scale); its size
// is rect's at the buffer's scale and its tile the whole buffer. Null when the buffer holds no
// pixels, its colour model has no image mode, or its scale is not positive. Free with tavImageFree.
_tavImage* tavImageCreate4PreviewBuffer(const tavRect* rect, tavPreviewPixels* buffer, bool refresh);
// A one-tile image of the whole picture (size at full resolution) at the buffer's scale, whose
// tile is the buffer at its own place.
_tavImage* tavImageCreate4PreviewImage(const int32_t size[2], tavPreviewPixels* buffer, bool refresh);

#endif  // TAV_PREVIEW_IMAGE_H
