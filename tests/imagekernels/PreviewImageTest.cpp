// Images over preview buffers, against a fake buffer that keeps the buffer's contract.
#include "tavPreviewImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stands in for the renderer's buffer with planar pixels of its own. Requests succeed at the
// buffer's own scale when both corners lie inside m_rect and hasPixels is set; a valid-data
// request sets hasPixels first, as a refresh would. The tests tell the two paths apart by the call
// counters.
class FakePreviewBuffer : public tavPreviewPixels {
 public:
  FakePreviewBuffer(tavRect rect, int32_t scale, int32_t model, int32_t bytes)
      : m_rect(rect), m_scale(scale), m_model(model), m_bytes(bytes) {
    // The origin is divided with truncation and the size is rounded up, so a partly covered last
    // column or row still has a pixel. {80, 40, 300, 200} at scale 2 becomes {40, 20, 150, 100}.
    m_scaled = tavRect{rect.x / scale, rect.y / scale, (rect.w + scale - 1) / scale, (rect.h + scale - 1) / scale};
    // Rows are padded to a multiple of 16 bytes: 150 one-byte samples take 160.
    m_rowStride = (m_scaled.w * bytes + 15) / 16 * 16;
    m_planeStride = m_rowStride * m_scaled.h;
    m_pixels.assign(static_cast<size_t>(m_planeStride) * 3 + 16, 0);
    // Moves the base up to the next 16-byte boundary, using the 16 spare bytes allocated above.
    // The outer remainder keeps an address that is already aligned where it is.
    m_base = m_pixels.data() + (16 - reinterpret_cast<uintptr_t>(m_pixels.data()) % 16) % 16;
  }
  tavRect GetRect() const override { return m_rect; }
  tavRect GetScaledRect() const override { return m_scaled; }
  int32_t GetScale() const override { return m_scale; }
  int32_t GetColourModel(bool) const override { return m_model; }
  int32_t GetBytesPerChannel(bool) const override { return m_bytes; }
  bool GetRectData(const tavRect* r, int32_t scale, uint8_t** data, int32_t* col, int32_t* row, int32_t* plane,
                   bool) override {
    ++rectDataCalls;
    // The second corner is the last pixel inside the rectangle, hence the - 1; without it a
    // request for the whole buffer would fail.
    if (!hasPixels || scale != m_scale || !Inside(r->x, r->y) || !Inside(r->x + r->w - 1, r->y + r->h - 1)) {
      return false;
    }
    // Each output pointer may be null. The distance from the buffer's origin is taken in full-size
    // pixels and then scaled down.
    if (data) *data = m_base + m_bytes * ((r->x - m_rect.x) / scale) + m_rowStride * ((r->y - m_rect.y) / scale);
    if (col) *col = m_bytes;
    if (row) *row = m_rowStride;
    if (plane) *plane = m_planeStride;
    return true;
  }
  bool GetValidRectData(const tavRect* r, int32_t scale, uint8_t** data, int32_t* col, int32_t* row, int32_t* plane,
                        bool converted) override {
    ++validCalls;
    // A request at the wrong scale or outside the rectangle does not fill the buffer, so it fails
    // below if there were no pixels before.
    if (scale == m_scale && Inside(r->x, r->y) && Inside(r->x + r->w - 1, r->y + r->h - 1)) hasPixels = true;
    // GetRectData counts itself, so one is taken off beforehand and rectDataCalls keeps to direct
    // calls.
    --rectDataCalls;
    return GetRectData(r, scale, data, col, row, plane, converted);
  }

  bool hasPixels = true;
  int rectDataCalls = 0, validCalls = 0;
  uint8_t* m_base = nullptr;
  int32_t m_rowStride = 0, m_planeStride = 0;

 private:
  bool Inside(int32_t x, int32_t y) const {
    return x >= m_rect.x && x < m_rect.x + m_rect.w && y >= m_rect.y && y < m_rect.y + m_rect.h;
  }
  tavRect m_rect, m_scaled;
  int32_t m_scale, m_model, m_bytes;
  std::vector<uint8_t> m_pixels;
};

// The requested size rounds up, (203 + 1) / 2 = 102 and (99 + 1) / 2 = 50. The tile is the whole
// buffer seen from the scaled request origin (50, 25): 40 - 50 = -10 and 20 - 25 = -5.
TEST(PreviewImage, WrapsTheBufferInTheRequestedCoordinates) {
  FakePreviewBuffer buffer(tavRect{80, 40, 300, 200}, 2, 0, 1);
  ASSERT_EQ(40, buffer.GetScaledRect().x);
  ASSERT_EQ(150, buffer.GetScaledRect().w);
  const tavRect rect{101, 50, 203, 99};
  _tavImage* img = tavImageCreate4PreviewBuffer(&rect, &buffer, false);
  ASSERT_NE(nullptr, img);
  EXPECT_EQ(102, img->width);
  EXPECT_EQ(50, img->height);
  EXPECT_EQ(tavColorModeRGB, img->colourMode);
  EXPECT_EQ(24, img->bitsPerPixel);
  ASSERT_EQ(1, img->tileCount);
  EXPECT_EQ(-10, img->tileRect[0].x);
  EXPECT_EQ(-5, img->tileRect[0].y);
  EXPECT_EQ(150, img->tileRect[0].w);
  EXPECT_EQ(100, img->tileRect[0].h);
  EXPECT_EQ(buffer.m_base, img->data[0]);
  EXPECT_EQ(buffer.m_rowStride, img->rowStride[0]);
  EXPECT_EQ(buffer.m_planeStride, img->planeDistance[0]);
  EXPECT_NE(0, img->externalBuffer[0]);
  // With the refresh argument false the pixels come from one plain request.
  EXPECT_EQ(1, buffer.rectDataCalls);
  EXPECT_EQ(0, buffer.validCalls);
  tavImageFree(img);  // the buffer keeps its pixels
}

// The image spans the full picture, 1001 / 2 rounded up to 501, while the tile stays at the
// buffer's scaled origin (40, 20). Two bytes in three channels give 48 bits, and the true argument
// takes the valid-data path.
TEST(PreviewImage, WholePictureAtTheBufferScale) {
  FakePreviewBuffer buffer(tavRect{80, 40, 300, 200}, 2, 3, 2);
  const int32_t size[2] = {1001, 600};
  _tavImage* img = tavImageCreate4PreviewImage(size, &buffer, true);
  ASSERT_NE(nullptr, img);
  EXPECT_EQ(501, img->width);
  EXPECT_EQ(300, img->height);
  EXPECT_EQ(tavColorModeLab, img->colourMode);
  EXPECT_EQ(48, img->bitsPerPixel);
  EXPECT_EQ(40, img->tileRect[0].x);
  EXPECT_EQ(20, img->tileRect[0].y);
  EXPECT_EQ(1, buffer.validCalls);
  tavImageFree(img);
}

// The array index is the buffer's model number, so the order of the entries is the mapping under
// test.
TEST(PreviewImage, ModelsMapToModes) {
  const int32_t modes[] = {tavColorModeRGB, tavColorModeCMYK, tavColorModeGray, tavColorModeLab};
  for (int32_t model = 0; model < 4; ++model) {
    FakePreviewBuffer buffer(tavRect{0, 0, 16, 16}, 1, model, 1);
    const tavRect rect{0, 0, 16, 16};
    _tavImage* img = tavImageCreate4PreviewBuffer(&rect, &buffer, false);
    ASSERT_NE(nullptr, img) << model;
    EXPECT_EQ(modes[model], img->colourMode);
    tavImageFree(img);
  }
}

TEST(PreviewImage, NothingToWrapGivesNull) {
  const tavRect rect{0, 0, 16, 16};
  const int32_t size[2] = {16, 16};
  // Model 7 has no colour mode in the mapping, so the image is refused although the pixels are
  // there.
  FakePreviewBuffer unmappable(tavRect{0, 0, 16, 16}, 1, 7, 1);
  EXPECT_EQ(nullptr, tavImageCreate4PreviewBuffer(&rect, &unmappable, false));
  FakePreviewBuffer empty(tavRect{0, 0, 16, 16}, 1, 0, 1);
  empty.hasPixels = false;
  EXPECT_EQ(nullptr, tavImageCreate4PreviewBuffer(&rect, &empty, false));
  EXPECT_EQ(nullptr, tavImageCreate4PreviewImage(size, &empty, false));
  // Refreshing fills it first.
  _tavImage* img = tavImageCreate4PreviewBuffer(&rect, &empty, true);
  EXPECT_NE(nullptr, img);
  tavImageFree(img);
}

class ZeroScaleBuffer : public FakePreviewBuffer {
 public:
  // The base is built with scale 1 because its constructor divides by the scale; the zero shows up
  // in GetScale alone.
  ZeroScaleBuffer() : FakePreviewBuffer(tavRect{0, 0, 16, 16}, 1, 0, 1) {}
  int32_t GetScale() const override { return 0; }
};

TEST(PreviewImage, ANonPositiveScaleGivesNull) {
  ZeroScaleBuffer buffer;
  const tavRect rect{0, 0, 16, 16};
  EXPECT_EQ(nullptr, tavImageCreate4PreviewBuffer(&rect, &buffer, false));
}

}  // namespace
