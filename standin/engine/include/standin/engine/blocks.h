// Geometry of the pixel blocks that advanceState hands to a plug-in: strides per layout, the
// point-sampling rule of whole-multiple rates, and aligned buffers. Pure functions, so they are
// tested on their own.
#ifndef STANDIN_ENGINE_BLOCKS_H
#define STANDIN_ENGINE_BLOCKS_H

#include <cstdint>
#include <vector>

#include "pl/filter_abi.h"
#include "standin/image.h"

namespace standin {

// Strides of one block in bytes, and the bytes its buffer needs from the data pointer on.
struct BlockGeometry {
  int32_t columnBytes = 0;
  int32_t rowBytes = 0;
  int32_t planeBytes = 0;
  int64_t totalBytes = 0;
};

// The layout the host delivers: the plug-in's wish only when alternate layouts are supported.
int16_t DeliveredLayout(bool supportsAlternateLayouts, int16_t wantLayout);

// Strides for `planes` planes of a width x height block of `bytesPerSample`-byte samples:
//   0, 1 and unknown (interleaved): column n*bps, row w*n*bps + rowPad, plane bps
//   2 (rows, planes, columns):       column bps,   row n*w*bps + rowPad, plane w*bps
//   5 (planar):                      column bps,   row w*bps rounded up to 16, + rowPad, plane row*h
// False when a stride or the total does not fit the record's 32-bit fields or the sizes are bad.
bool ComputeBlockGeometry(int16_t layout, int planes, int32_t width, int32_t height, int bytesPerSample,
                          int32_t rowPad, BlockGeometry* out);

// Byte offset of sample (plane p, row i, column j) in a block with these strides.
inline int64_t SampleOffset(const BlockGeometry& g, int p, int32_t i, int32_t j) {
  return int64_t(p) * g.planeBytes + int64_t(i) * g.rowBytes + int64_t(j) * g.columnBytes;
}

// The whole-number sampling step of a 16.16 rate: 0x10000 -> 1, 0x20000 -> 2. 0 for a rate that is
// not a positive whole multiple of 1.0, which the host refuses.
int32_t WholeRateStep(Fixed rate);

// A buffer whose data pointer sits `alignOffset` bytes after a 16-byte boundary.
class AlignedBlock {
 public:
  // False when the size is unreasonable. The buffer starts zeroed unless the caller is about to
  // write every one of its bytes (zeroFill false); the bytes around the data are zeroed either way.
  bool Allocate(int64_t bytes, int alignOffset, bool zeroFill = true);
  uint8_t* Data() { return m_data; }
  const uint8_t* Data() const { return m_data; }
  void Release();

 private:
  SampleBytes m_storage;
  uint8_t* m_data = nullptr;
};

}  // namespace standin

#endif
