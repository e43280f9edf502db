// Result buffers of a filter instance: the kept images and the mask display modes.
#include "IPMFilterBuffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

wxIMPLEMENT_DYNAMIC_CLASS(IPMFilterData, FilterData);

namespace {

constexpr int32_t kModeMaskGrey = 15;     // 15, 16, 17: mask planes 0, 1, 2 in grey
constexpr int32_t kModeMaskOverlay = 18;  // 18, 19, 20: the buffer with a red overlay of plane 0, 1, 2

// The high byte of a sample of the mask plane: 8-bit samples as they are.
class MaskSamples {
 public:
  MaskSamples(const uint8_t* first, int32_t rowStride, int32_t bytes, int32_t rows, int32_t columns)
      : m_first(first), m_rowStride(rowStride), m_bytes(bytes), m_rows(rows), m_columns(columns) {}

  // Sample (row, column) from the first sample, kept inside the tile.
  uint8_t At(int64_t row, int64_t column) const {
    row = std::clamp<int64_t>(row, 0, m_rows - 1);
    column = std::clamp<int64_t>(column, 0, m_columns - 1);
    const uint8_t* p = m_first + row * m_rowStride + column * m_bytes;
    if (m_bytes == 1) return *p;
    uint16_t v;
    std::memcpy(&v, p, 2);
    return uint8_t(v >> 8);
  }

 private:
  const uint8_t* m_first;
  int32_t m_rowStride;
  int32_t m_bytes;
  int32_t m_rows;     // rows of the tile from the first sample on
  int32_t m_columns;  // columns likewise
};

void PutMask(unsigned char* rgb, uint8_t m, bool redOverlay) {
  if (!redOverlay) {
    rgb[0] = rgb[1] = rgb[2] = m;
    return;
  }
  const int32_t keep = 255 - m;
  rgb[0] = uint8_t(m + rgb[0] * keep / 255);
  rgb[1] = uint8_t(rgb[1] * keep / 255);
  rgb[2] = uint8_t(rgb[2] * keep / 255);
}

bool Holds(const tavRect& outer, int32_t x, int32_t y) {
  return x >= outer.x && y >= outer.y && int64_t(x) < int64_t(outer.x) + outer.w &&
         int64_t(y) < int64_t(outer.y) + outer.h;
}

}  // namespace

IPMFilterBuffer::~IPMFilterBuffer() {
  tavImageFree(m_mask);
  tavImageFree(m_filtered);
}

void IPMFilterBuffer::Render(wxImage* destination, const wxRect* area, int zoom, int targetScale, int displayMode) {
  if (destination == nullptr || area == nullptr) return;
  FilterObjectPreview* object = GetFilterObject();
  const bool preview = object != nullptr && object->IsKindOf(wxCLASSINFO(FilterObjectPreview));
  const tavRect rect{area->x, area->y, area->width, area->height};
  if (preview && displayMode >= kModeMaskGrey && displayMode < kModeMaskGrey + 3) {
    DrawMaskPlane(*destination, rect, zoom, targetScale, displayMode - kModeMaskGrey, false);
  } else if (preview && displayMode >= kModeMaskOverlay && displayMode < kModeMaskOverlay + 3) {
    PreviewBufferFiltered::Render(destination, area, zoom, targetScale, 0);
    DrawMaskPlane(*destination, rect, zoom, targetScale, displayMode - kModeMaskOverlay, true);
  } else {
    PreviewBufferFiltered::Render(destination, area, zoom, targetScale, displayMode);
  }
}

void IPMFilterBuffer::DrawMaskPlane(wxImage& destination, const tavRect& R, int32_t z, int32_t c, int32_t plane,
                                    bool redOverlay) {
  const wxRect whole = GetRect();
  const tavRect B{whole.x, whole.y, whole.width, whole.height};
  const int32_t b = GetScale();
  if (m_mask == nullptr || plane >= m_mask->channels || R.w <= 0 || R.h <= 0 || b <= 0 || c <= 0 || z <= 0) return;
  if (!Holds(B, R.x, R.y) || !Holds(B, R.x + R.w - 1, R.y + R.h - 1)) return;
  if (!destination.IsOk()) return;

  // The mask's tile covers the buffer at its factor from the buffer's first pixel on; the first
  // sample drawn is the one under R's top-left pixel.
  const int32_t bytes = tavImageBytesPerSample(m_mask);
  if (m_mask->tileCount < 1 || m_mask->data == nullptr || m_mask->data[0] == nullptr || (bytes != 1 && bytes != 2)) {
    return;
  }
  const tavRect& tile = m_mask->tileRect[0];
  const int32_t row0 = (R.y - B.y) / b;
  const int32_t column0 = (R.x - B.x) / b;
  if (row0 >= tile.h || column0 >= tile.w) return;
  const uint8_t* first = m_mask->data[0] + int64_t(plane) * m_mask->planeDistance[0] +
                         int64_t(row0) * m_mask->rowStride[0] + int64_t(column0) * bytes;
  const MaskSamples samples(first, m_mask->rowStride[0], bytes, tile.h - row0, tile.w - column0);

  const int32_t W = destination.GetWidth();
  const int32_t H = destination.GetHeight();
  unsigned char* rgb = destination.GetData();
  if (z > 1 || c < b) {
    // Nearest neighbour: each buffer row is read once into a row array; each sample covers z x z.
    const int32_t firstRow = R.y / b, lastRow = (R.y + R.h - 1) / b;
    const int32_t firstColumn = R.x / b, lastColumn = (R.x + R.w - 1) / b;
    const int32_t columns = lastColumn - firstColumn + 1;
    std::vector<uint8_t> row(static_cast<size_t>(columns));
    int64_t loaded = -1;
    for (int32_t i = 0; i < H / z; ++i) {
      const int64_t imageRow = int64_t(c) * (R.y / c) + int64_t(i) * c;
      const int64_t r = std::clamp<int64_t>(imageRow / b - firstRow, 0, lastRow - firstRow);
      if (r != loaded) {
        for (int32_t k = 0; k < columns; ++k) row[size_t(k)] = samples.At(r, k);
        loaded = r;
      }
      for (int32_t k = 0; k < W / z; ++k) {
        const int64_t imageColumn = int64_t(c) * (R.x / c) + int64_t(k) * c;
        const int64_t col = std::clamp<int64_t>(imageColumn / b - firstColumn, 0, columns - 1);
        const uint8_t m = row[size_t(col)];
        for (int32_t dy = 0; dy < z; ++dy)
          for (int32_t dx = 0; dx < z; ++dx)
            PutMask(rgb + (int64_t(i * z + dy) * W + (k * z + dx)) * 3, m, redOverlay);
      }
    }
  } else {
    const double step = double(c) / double(b);
    for (int32_t i = 0; i < H; ++i) {
      const int64_t r = c == b ? i : int64_t(step * i);
      for (int32_t k = 0; k < W; ++k) {
        const int64_t col = c == b ? k : int64_t(step * k);
        PutMask(rgb + (int64_t(i) * W + k) * 3, samples.At(r, col), redOverlay);
      }
    }
  }
}
