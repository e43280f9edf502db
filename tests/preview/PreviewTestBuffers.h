// Buffers and converters whose behaviour the preview tests control.
#ifndef TESTS_PREVIEW_TEST_BUFFERS_H
#define TESTS_PREVIEW_TEST_BUFFERS_H

#include <cstdint>
#include <cstring>

#include "ColourConverter.h"
#include "PreviewBuffer.h"

namespace {

// A buffer whose fill the test controls; the pixels are what the test writes.
class TestBuffer : public PreviewBuffer {
 public:
  TestBuffer(const wxRect& rect, int scale, int layout, int mode, bool fillOk = true)
      : PreviewBuffer(rect, scale, layout, mode), fillOk(fillOk) {}
  bool Fill() override {
    ++fills;
    if (!HasStorage()) AllocateStorage();
    return fillOk && HasStorage();
  }
  void Prepare() override { ++prepares; }
  void UpdateCost() override { SetCost(7); }
  bool fillOk;
  int fills = 0, prepares = 0;
};

// Converts by copying channel 0 (enough to see when and with what it is called).
class RecordingConverter : public ColourConverter {
 public:
  void ConvertRows(const wxSize&, int, int, int, int, int, const void*, uint8_t*) override {}
  void ConvertToDisplay(const wxSize& size, int model, int bytes, int column, int row, int plane, const void* src,
                        uint8_t* dst) override {
    ++toDisplay;
    lastModel = model;
    lastBytes = bytes;
    (void)plane;
    for (int y = 0; y < size.y; ++y)
      for (int x = 0; x < size.x; ++x)
        dst[(y * size.x + x) * 3] = static_cast<const uint8_t*>(src)[int64_t(y) * row + int64_t(x) * column];
  }
  void ConvertToRGB(const wxSize&, int model, int, int, int, int, const void*, int, int, int, int, void*) override {
    ++toRGB;
    lastModel = model;
  }
  void ConvertFromRGB(const wxSize&, int model, int, int, int, int, const void*, int, int, int, int, void*) override {
    ++fromRGB;
    lastModel = model;
  }
  int toDisplay = 0, toRGB = 0, fromRGB = 0, lastModel = -1, lastBytes = 0;
};

// Writes sample k of buffer pixel (x, y) of the own pixels.
inline void SetSample(PreviewBuffer& b, int k, int x, int y, uint32_t v) {
  void* data = nullptr;
  int column = 0, row = 0, plane = 0;
  b.GetRectData(b.GetRect(), b.GetScale(), &data, &column, &row, &plane, false);
  uint8_t* p = static_cast<uint8_t*>(data) + int64_t(k) * plane + int64_t(y) * row + int64_t(x) * column;
  if (b.GetBytesPerChannel(false) == 1) {
    *p = uint8_t(v);
  } else {
    const uint16_t s = uint16_t(v);
    std::memcpy(p, &s, 2);
  }
}

}  // namespace

#endif  // TESTS_PREVIEW_TEST_BUFFERS_H
