// The clamped source reader shared by the copies, the histogram and the blurs.
#include "tavImageKernels.h"

#include <algorithm>
#include <climits>

namespace {

int32_t Clamp(int64_t v, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(std::max<int64_t>(lo, std::min<int64_t>(hi, v)));
}

// Clamp one axis: start into 0..size - 1, length at least 1 and at most what is left.
void ClampAxis(int32_t start, int32_t length, int32_t size, int32_t* outStart, int32_t* outLength) {
  const int32_t c = Clamp(start, 0, size - 1);
  int64_t l = int64_t(length) - (int64_t(c) - start);
  if (l < 1) {
    l = 1;
  } else if (l > int64_t(size) - c) {
    l = int64_t(size) - c;
  }
  *outStart = c;
  *outLength = static_cast<int32_t>(l);
}

bool Covers(const tavRect& b, const tavRect& r) {
  return b.x <= r.x && b.y <= r.y && int64_t(r.x) + r.w <= int64_t(b.x) + b.w &&
         int64_t(r.y) + r.h <= int64_t(b.y) + b.h;
}

}  // namespace

tavRect tavClampSourceRect(const tavRect& rect, int32_t width, int32_t height) {
  tavRect c{};
  ClampAxis(rect.x, rect.w, width, &c.x, &c.w);
  ClampAxis(rect.y, rect.h, height, &c.y, &c.h);
  return c;
}

tavSourceReader::tavSourceReader(_tavImage* image, const tavRect& rect, int32_t sampleBytes, int32_t level)
    : m_image(image),
      m_clamped(tavClampSourceRect(rect, image->width, image->height)),
      m_sampleBytes(sampleBytes),
      m_prefetchBytes(level == kTavLevelSSE2 ? 128 : level == kTavLevelSSE ? 64 : 0) {
  m_region.bounds = tavRect{-1, -1, 0, 0};
  if (image->width < 1 || image->height < 1) return;
  const tavRect first{m_clamped.x, m_clamped.y, 1, 1};
  image->procs->LockRegion(image, &first, kTavLockRead, &m_region);
  m_locked = true;
  if (m_region.tiles == nullptr) return;
  m_covers = Covers(m_region.bounds, m_clamped);
  if (m_covers) {
    m_ok = true;
    return;
  }
  // One lock per row: find out now whether every row has a tile, so that a caller can refuse
  // before it writes anything.
  Release();
  m_ok = true;
  for (int32_t row = m_clamped.y; row < m_clamped.y + m_clamped.h; ++row) {
    if (!LockRow(row)) {
      m_ok = false;
      break;
    }
  }
  Release();
}

void tavSourceReader::Release() {
  if (m_locked) {
    m_image->procs->UnlockRegion(m_image, &m_region);
    m_locked = false;
  }
  m_region.bounds = tavRect{-1, -1, 0, 0};
  m_region.tiles = nullptr;
}

bool tavSourceReader::LockRow(int32_t row) {
  if (m_locked && m_region.tiles && row - m_region.bounds.y >= 0 && row - m_region.bounds.y < m_region.bounds.h) {
    return true;
  }
  Release();
  const tavRect segment{m_clamped.x, row, m_clamped.w, 1};
  m_image->procs->LockRegion(m_image, &segment, kTavLockRead, &m_region);
  m_locked = true;
  return m_region.tiles != nullptr;
}

void tavSourceReader::StartRow(int32_t sy, int32_t x) {
  if (!m_covers) {
    const int32_t row = Clamp(sy, 0, m_image->height - 1);
    if (!LockRow(row)) {
      // Ok() said otherwise; read nothing rather than leave the tile.
      m_tile = nullptr;
      m_p = nullptr;
      return;
    }
  }
  const tavImageTile* tile = m_region.tiles;
  int32_t moved = 0;
  if (!m_covers) {
    while (moved < m_region.tileColumns - 1 && int64_t(tile->rect.x) + tile->rect.w <= m_clamped.x) {
      ++tile;
      ++moved;
    }
  }
  m_tile = tile;
  m_tilesRight = m_covers ? 0 : m_region.tileColumns - 1 - moved;
  m_tileRow = Clamp(int64_t(sy) - tile->rect.y, 0, tile->rect.h - 1);
  SetCursor(static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, int64_t(x) - tile->rect.x))));
  if (m_prefetchBytes) Prefetch(0);
}

void tavSourceReader::SetCursor(int32_t col) {
  const uint8_t* rowStart = m_tile->data + static_cast<ptrdiff_t>(m_tileRow) * m_tile->rowStride;
  m_planeDistance = m_tile->planeDistance;
  if (col < 0) {
    m_p = rowStart;
    m_step = 0;
    m_count = static_cast<int32_t>(-int64_t(col) - 1);
  } else if (col < m_tile->rect.w) {
    m_p = rowStart + static_cast<ptrdiff_t>(col) * m_sampleBytes;
    m_step = m_sampleBytes;
    m_count = m_tile->rect.w - 1 - col;
  } else {
    m_p = rowStart + static_cast<ptrdiff_t>(m_tile->rect.w - 1) * m_sampleBytes;
    m_step = 0;
    m_count = INT32_MAX;
  }
}

void tavSourceReader::AdvanceSlow() {
  if (m_step == 0) {
    // Left of the tile: column 0 is read once more for the first column inside.
    m_step = m_sampleBytes;
    m_count = m_tile->rect.w - 1;
  } else if (m_tilesRight > 0) {
    ++m_tile;
    --m_tilesRight;
    m_p = m_tile->data + static_cast<ptrdiff_t>(m_tileRow) * m_tile->rowStride;
    m_planeDistance = m_tile->planeDistance;
    m_step = m_sampleBytes;
    m_count = m_tile->rect.w - 1;
    if (m_prefetchBytes) Prefetch(0);
  } else {
    // Right of the last tile: stay on the last column for the rest of the row.
    m_step = 0;
    m_count = INT32_MAX;
  }
}

bool tavSourceServable(_tavImage* image, const tavRect& rect) {
  tavSourceReader probe(image, rect, 1, kTavLevelPortable);
  return probe.Ok();
}
