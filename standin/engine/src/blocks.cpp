/*
 * Works out how a block of samples is laid out in memory and provides the buffer that holds it.
 * ComputeBlockGeometry turns a layout and size into strides and a byte total, which is the size a
 * caller can pass to AlignedBlock::Allocate. The geometry functions keep no state; an AlignedBlock
 * owns its storage, and a later Allocate or Release makes earlier data pointers invalid.
 */
#include "standin/engine/blocks.h"

#include <cstring>
#include <limits>

namespace standin {

int16_t DeliveredLayout(bool supportsAlternateLayouts, int16_t wantLayout) {
  return supportsAlternateLayouts ? wantLayout : int16_t(kPlLayoutInterleaved);
}

bool ComputeBlockGeometry(int16_t layout, int planes, int32_t width, int32_t height, int bytesPerSample,
                          int32_t rowPad, BlockGeometry* out) {
  if (planes <= 0 || width <= 0 || height <= 0 || (bytesPerSample != 1 && bytesPerSample != 2) || rowPad < 0)
    return false;
  const int64_t n = planes, w = width, h = height, bps = bytesPerSample;
  int64_t column = 0, row = 0, plane = 0, total = 0;
  switch (layout) {
    case kPlLayoutRowsPlanesColumns:
      column = bps;
      row = n * w * bps + rowPad;
      plane = w * bps;
      total = row * h;
      break;
    case kPlLayoutPlanar:
      column = bps;
      // Rounds up before padding: 17 two-byte samples take 34 bytes, so the row is 48 plus rowPad.
      row = ((w * bps + 15) / 16) * 16 + rowPad;
      plane = row * h;
      total = plane * n;
      break;
    default:  // 0, 1 and anything unknown: interleaved
      column = n * bps;
      row = w * n * bps + rowPad;
      plane = bps;
      total = row * h;
      break;
  }
  const int64_t kMax = std::numeric_limits<int32_t>::max();
  // The column stride needs no test, as it never exceeds the row. On failure, out is left
  // untouched.
  if (row > kMax || plane > kMax || total > kMax) return false;
  out->columnBytes = int32_t(column);
  out->rowBytes = int32_t(row);
  out->planeBytes = int32_t(plane);
  out->totalBytes = total;
  return true;
}

int32_t WholeRateStep(Fixed rate) {
  // Any fraction bits refuse the rate: 0x18000 gives 0, while 0x30000 gives 3.
  if (rate <= 0 || (rate & 0xFFFF) != 0) return 0;
  return rate >> 16;
}

bool AlignedBlock::Allocate(int64_t bytes, int alignOffset, bool zeroFill) {
  m_data = nullptr;
  if (bytes < 0 || alignOffset < 0 || alignOffset > 15 || bytes > (int64_t(1) << 31)) {
    Release();
    return false;
  }
  // Memory already held is used again (its pages are in place); a buffer too small is replaced
  // without copying what it held.
  const size_t need = size_t(bytes) + 32;
  if (m_storage.capacity() < need) SampleBytes().swap(m_storage);
  try {
    m_storage.resize(need);
  } catch (const std::bad_alloc&) {
    Release();
    return false;
  }
  const uintptr_t base = reinterpret_cast<uintptr_t>(m_storage.data());
  const uintptr_t aligned = (base + 15) & ~uintptr_t(15);
  // With a base 9 past a boundary and alignOffset 3, the data starts 7 + 3 = 10 bytes in.
  m_data = m_storage.data() + (aligned - base) + alignOffset;
  if (zeroFill) {
    std::memset(m_storage.data(), 0, m_storage.size());  // padding and areas outside the layer read as 0
  } else {
    std::memset(m_storage.data(), 0, size_t(m_data - m_storage.data()));
    std::memset(m_data + bytes, 0, size_t(m_storage.data() + m_storage.size() - (m_data + bytes)));
  }
  return true;
}

void AlignedBlock::Release() {
  // Swapping with an empty container gives the memory back, where clear() would keep the capacity.
  SampleBytes().swap(m_storage);
  m_data = nullptr;
}

}  // namespace standin
