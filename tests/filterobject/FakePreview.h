// Small stand-ins for the preview's buffers and a filter that counts its entry calls, for the
// filter-object tests.
#ifndef TESTS_FILTEROBJECT_FAKE_PREVIEW_H
#define TESTS_FILTEROBJECT_FAKE_PREVIEW_H

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "FilterObject.h"
#include "IPMFilterBuffer.h"
#include "PreviewBuffer.h"
#include "PreviewBufferFiltered.h"
#include "ipmFilter.h"

namespace fake {

// Planar pixels of rect at 1 / scale: rows of a multiple of 16 bytes, planes 16-byte aligned.
class PixelStore {
 public:
  PixelStore(tavRect rect, int32_t scale, int32_t bytes, int32_t channels = 3)
      : m_rect(rect), m_scale(scale), m_bytes(bytes), m_channels(channels) {
    // The origin is divided down and the size rounded up, so a width of 5 at scale 2 still covers
    // 3 pixels.
    m_scaled = tavRect{rect.x / scale, rect.y / scale, (rect.w + scale - 1) / scale, (rect.h + scale - 1) / scale};
    // Rows are padded to a multiple of 16 bytes: 20 one-byte pixels take 32 bytes. Row addresses
    // must therefore use m_rowStride, not the width times the sample size.
    m_rowStride = (m_scaled.w * bytes + 15) / 16 * 16;
    m_planeDistance = m_rowStride * std::max(m_scaled.h, 1);
    // The 16 spare bytes leave room to move the first pixel up to a 16-byte boundary without
    // running past the end of the storage.
    m_storage.assign(size_t(m_planeDistance) * size_t(channels) + 16, 0);
    // An address ending in 5 moves up by 11 and an aligned one by 0, which the outer mask ensures
    // where 16 - 0 would give 16. m_base points into m_storage, which is not resized after this.
    m_base = m_storage.data() + ((16 - (reinterpret_cast<uintptr_t>(m_storage.data()) & 15)) & 15);
  }

  tavRect Rect() const { return m_rect; }
  tavRect ScaledRect() const { return m_scaled; }
  int32_t Scale() const { return m_scale; }
  int32_t Bytes() const { return m_bytes; }

  // Hands out the address and the byte steps between pixels, rows and planes for a rectangle in
  // image coordinates. On a refusal it returns false and leaves the outputs untouched.
  bool Locate(const tavRect* rect, int32_t scale, uint8_t** data, int32_t* column, int32_t* row, int32_t* plane) {
    if (scale != m_scale) return false;
    // Image coordinates become pixels counted from the store's own origin: x 100 at scale 4 in a
    // store starting at 76 gives 25 - 19 = 6.
    const int32_t x = rect->x / scale - m_scaled.x, y = rect->y / scale - m_scaled.y;
    const int32_t w = (rect->w + scale - 1) / scale, h = (rect->h + scale - 1) / scale;
    // The whole rectangle must lie inside the store; a partial overlap is refused, not clipped.
    if (x < 0 || y < 0 || x + w > m_scaled.w || y + h > m_scaled.h) return false;
    *data = m_base + int64_t(y) * m_rowStride + int64_t(x) * m_bytes;
    *column = m_bytes;
    *row = m_rowStride;
    *plane = m_planeDistance;
    return true;
  }

  // Sample of plane k at buffer pixel (x, y) counted from the buffer's first pixel.
  uint32_t Get(int32_t k, int32_t x, int32_t y) const {
    const uint8_t* p = m_base + int64_t(k) * m_planeDistance + int64_t(y) * m_rowStride + int64_t(x) * m_bytes;
    if (m_bytes == 1) return *p;
    uint16_t v;
    // Copying the two bytes avoids reading the byte storage through a pointer of another type.
    std::memcpy(&v, p, 2);
    return v;
  }
  void Set(int32_t k, int32_t x, int32_t y, uint32_t value) {
    uint8_t* p = m_base + int64_t(k) * m_planeDistance + int64_t(y) * m_rowStride + int64_t(x) * m_bytes;
    if (m_bytes == 1) {
      *p = uint8_t(value);
    } else {
      const uint16_t v = uint16_t(value);
      std::memcpy(p, &v, 2);
    }
  }
  // Calls f with plane, column and row, where column and row count from the first pixel of the
  // store and not from the image origin.
  void Fill(const std::function<uint32_t(int32_t, int32_t, int32_t)>& f) {
    for (int32_t k = 0; k < m_channels; ++k)
      for (int32_t y = 0; y < m_scaled.h; ++y)
        for (int32_t x = 0; x < m_scaled.w; ++x) Set(k, x, y, f(k, x, y));
  }

 private:
  tavRect m_rect, m_scaled;
  int32_t m_scale, m_bytes, m_channels;
  int32_t m_rowStride = 0, m_planeDistance = 0;
  std::vector<uint8_t> m_storage;
  uint8_t* m_base = nullptr;
};

// A host-pixel buffer in RGB.
// Sample access to a preview buffer's own planar pixels, in buffer coordinates.
class BufferPixels {
 public:
  // Stores only the pointer, so a buffer can pass its own address while it is still being
  // constructed. The buffer must outlive this object.
  explicit BufferPixels(PreviewBuffer* buffer) : m_buffer(buffer) {}
  uint32_t Get(int32_t k, int32_t x, int32_t y) const {
    const uint8_t* p = At(k, x, y);
    // The sample size is asked of the buffer on each access, so this helper holds no format of its
    // own that could go stale.
    if (m_buffer->GetBytesPerChannel(false) == 1) return *p;
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  void Set(int32_t k, int32_t x, int32_t y, uint32_t value) {
    uint8_t* p = At(k, x, y);
    if (m_buffer->GetBytesPerChannel(false) == 1) {
      *p = uint8_t(value);
    } else {
      const uint16_t v = uint16_t(value);
      std::memcpy(p, &v, 2);
    }
  }
  void Fill(const std::function<uint32_t(int32_t, int32_t, int32_t)>& f) {
    const wxRect scaled = m_buffer->GetScaledRect();
    for (int32_t k = 0; k < m_buffer->GetChannels(false); ++k)
      for (int32_t y = 0; y < scaled.height; ++y)
        for (int32_t x = 0; x < scaled.width; ++x) Set(k, x, y, f(k, x, y));
  }

 private:
  // Asks the buffer for its full rectangle at its own scale and steps from there, so no pixel
  // pointer is held between calls.
  uint8_t* At(int32_t k, int32_t x, int32_t y) const {
    void* data = nullptr;
    int column = 0, row = 0, plane = 0;
    m_buffer->GetRectData(m_buffer->GetRect(), m_buffer->GetScale(), &data, &column, &row, &plane, false);
    return static_cast<uint8_t*>(data) + int64_t(k) * plane + int64_t(y) * row + int64_t(x) * column;
  }
  PreviewBuffer* m_buffer;
};

inline wxRect ToWx(const tavRect& r) { return wxRect(r.x, r.y, r.w, r.h); }
// The modes match the sample sizes used in the tests: 3 has one byte per channel and 11 has two,
// both with three channels.
inline int32_t RGBMode(int32_t bytes) { return bytes == 1 ? 3 : 11; }

// A host-image buffer whose pixels the test writes: planar RGB, zeroed, always fillable.
class HostBuffer : public PreviewBuffer {
 public:
  HostBuffer() = default;
  HostBuffer(tavRect rect, int32_t scale, int32_t bytes) : PreviewBuffer(ToWx(rect), scale, 5, RGBMode(bytes)) {
    // Storage has to exist before the zero fill. The pixels member is already initialized here,
    // since members are set up before the constructor body runs.
    AllocateStorage();
    pixels.Fill([](int32_t, int32_t, int32_t) { return 0u; });
  }
  // Counts the request and reports whether storage exists, without touching the pixels, so what a
  // test wrote stays in place.
  bool Fill() override {
    ++fills;
    return HasStorage();
  }
  void Prepare() override {}
  void UpdateCost() override {}
  BufferPixels pixels{this};
  std::atomic<int> fills{0};
};

// The filter instance's result buffer; a fill keeps what the test or the filter object wrote.
class KeptBuffer : public IPMFilterBuffer {
 public:
  KeptBuffer() = default;
  // A null source is accepted and gives an empty source rectangle. The image size passed on is the
  // right and bottom edge of rect, so the buffer ends exactly at the image border.
  KeptBuffer(tavRect rect, int32_t scale, int32_t bytes, PreviewBuffer* source, FilterObjectPreview* object)
      : IPMFilterBuffer(ToWx(rect), scale, 5, RGBMode(bytes), source ? source->GetRect() : wxRect(), source, object,
                        nullptr, wxSize(rect.x + rect.w, rect.y + rect.h)) {
    AllocateStorage();
    // Zeroing depends on storage being there, because the pixel helper makes no such check itself.
    if (HasStorage()) pixels.Fill([](int32_t, int32_t, int32_t) { return 0u; });
  }
  // Does not run the filter object; the tests call FilterBuffer themselves and so control when the
  // filter is entered.
  bool Fill() override { return HasStorage(); }
  // The tests' rectangles in image coordinates.
  void Render(wxImage& destination, const tavRect* rect, int32_t zoom, int32_t displayScale, int32_t mode) {
    const wxRect area = ToWx(*rect);
    IPMFilterBuffer::Render(&destination, &area, zoom, displayScale, mode);
  }
  BufferPixels pixels{this};
};

// A plain filtered buffer (not the filter instance's kind).
class PlainBuffer : public PreviewBufferFiltered {
 public:
  PlainBuffer(tavRect rect, int32_t scale, int32_t bytes, PreviewBuffer* source, tavRect sourceRect)
      : PreviewBufferFiltered(ToWx(rect), scale, 5, RGBMode(bytes), ToWx(sourceRect), source, nullptr, nullptr,
                              wxSize(rect.x + rect.w, rect.y + rect.h)) {
    AllocateStorage();
  }
  BufferPixels pixels{this};
};

// Sample access through an image's tile that holds (x, y).
inline uint8_t* ImageSample(_tavImage* image, int32_t k, int32_t x, int32_t y) {
  // A rectangle of one pixel makes the lookup return the tile that contains exactly this position.
  const tavRect r{x, y, 1, 1};
  const int32_t t = tavImageFindTile(image, &r);
  if (t < 0) return nullptr;
  // Positions are in image coordinates, so the tile's origin is subtracted before the strides are
  // applied.
  return image->data[t] + k * image->planeDistance[t] + int64_t(y - image->tileRect[t].y) * image->rowStride[t] +
         int64_t(x - image->tileRect[t].x) * tavImageBytesPerSample(image);
}

// A filter that maps every sample through `transform`, counts its entry calls and notices
// whether two of them ever overlap.
class CountingFilter : public ipmFilterEx {
 public:
  CountingFilter() : ipmFilterEx(nullptr) {}

  int GetFilterBounds(IPM_CALL_GETFILTERBOUNDS* call) override {
    Enter guard(this);
    lastBounds = *call;
    call->needed = call->requested;
    // Grows the request by the same amount on each side: with grow 30, x 100 and width 200 become
    // 70 and 260, in the units of the call.
    call->needed.x -= grow;
    call->needed.y -= grow;
    call->needed.w += 2 * grow;
    call->needed.h += 2 * grow;
    return 0;
  }
  int PreFilter(IPM_CALL_PREFILTER* call) override {
    Enter guard(this);
    ++prefilters;
    lastPrefilter = *call;
    // The width is read during the call, so a test can check the image without following the
    // pointer kept in lastPrefilter.
    imageWidth = call->image ? call->image->width : -1;
    return failPrefilter;
  }
  int Filter(IPM_CALL_FILTER* call) override {
    Enter guard(this);
    ++filters;
    lastFilter = *call;
    // Returns after counting and recording the call but before writing a sample, so filters counts
    // attempts, failed ones included.
    if (failFilter != 0) return failFilter;
    const int32_t bytes = tavImageBytesPerSample(call->src);
    for (int32_t k = 0; k < 3; ++k)
      for (int32_t y = call->rect.y; y < call->rect.y + call->rect.h; ++y)
        for (int32_t x = call->rect.x; x < call->rect.x + call->rect.w; ++x) {
          const uint8_t* s = ImageSample(call->src, k, x, y);
          uint8_t* d = ImageSample(call->dst, k, x, y);
          if (bytes == 1) {
            *d = uint8_t(transform(*s));
          } else {
            uint16_t v;
            std::memcpy(&v, s, 2);
            // Records the first red sample before the transform, and only for 16-bit images, which
            // shows the range the filter is given.
            if (k == 0 && x == call->rect.x && y == call->rect.y) firstSeen = v;
            v = uint16_t(transform(v));
            std::memcpy(d, &v, 2);
          }
        }
    return 0;
  }
  int PostFilter(IPM_CALL_POSTFILTER* call) override {
    Enter guard(this);
    ++postfilters;
    lastPostfilter = *call;
    // Gives -1 unless source and result are both present and are different images.
    imageWidth = call->src && call->dst && call->src != call->dst ? call->dst->width : -1;
    return 0;
  }
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER*) override {
    Enter guard(this);
    ++updates;
    return 0;
  }

  std::function<uint32_t(uint32_t)> transform = [](uint32_t v) { return v; };
  int failFilter = 0;
  int failPrefilter = 0;
  int32_t grow = 0;
  int prefilters = 0, filters = 0, postfilters = 0, updates = 0;
  uint32_t firstSeen = 0;
  int32_t imageWidth = 0;  // of the last prefilter image or postfilter result
  IPM_CALL_GETFILTERBOUNDS lastBounds{};
  IPM_CALL_PREFILTER lastPrefilter{};
  IPM_CALL_FILTER lastFilter{};
  IPM_CALL_POSTFILTER lastPostfilter{};
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};

 private:
  struct Enter {
    explicit Enter(CountingFilter* f) : filter(f) {
      // fetch_add returns the count before the addition, so anything but 0 means another entry
      // call is still running.
      if (filter->inside.fetch_add(1) != 0) ++filter->overlaps;
    }
    // As a destructor this also runs on early returns, such as a forced filter failure.
    ~Enter() { --filter->inside; }
    CountingFilter* filter;
  };
};

}  // namespace fake

#endif  // TESTS_FILTEROBJECT_FAKE_PREVIEW_H
