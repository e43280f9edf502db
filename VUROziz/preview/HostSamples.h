// Copying and averaging host samples between stride sets: the pieces of the host-image buffers'
// reads. Steps are in bytes; planes are the channels of a pixel.
#ifndef TAV_HOST_SAMPLES_H
#define TAV_HOST_SAMPLES_H

#include <cstdint>
#include <cstring>

namespace HostSamples {

// One sample of 1 or 2 bytes, read or written without alignment.
inline uint32_t LoadSample(const uint8_t* p, int bytes) {
  if (bytes == 1) return *p;
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

inline void StoreSample(uint8_t* p, int bytes, uint32_t v) {
  if (bytes == 1) {
    *p = uint8_t(v);
  } else {
    const uint16_t s = uint16_t(v);
    std::memcpy(p, &s, 2);
  }
}

struct Steps {
  int64_t column, row, plane;
};

// Every sample of every plane, row and column, one at a time (the reference for the fast paths).
void CopyGeneric(int planes, int64_t width, int64_t height, int sampleBytes, const Steps& from, const uint8_t* source,
                 const Steps& to, uint8_t* destination);
// The same, with whole rows of a plane at once when both column steps are one sample, and pixel by
// pixel for three packed source planes.
void CopySamples8(int planes, int64_t width, int64_t height, const Steps& from, const uint8_t* source,
                  const Steps& to, uint8_t* destination);
void CopySamples16(int planes, int64_t width, int64_t height, const Steps& from, const uint8_t* source,
                   const Steps& to, uint8_t* destination);
// Interleaved pixels of any channel count; packed on both sides they go whole pixels (whole rows)
// at once, with a dedicated path for three channels.
void CopyPixels(int planes, int64_t width, int64_t height, int sampleBytes, const Steps& from, const uint8_t* source,
                const Steps& to, uint8_t* destination);

// Means of factor x factor blocks of a source tile (sourceWidth x sourceHeight samples) into a
// destination tile; samples of a block outside the source tile do not count, an empty block gives
// 0. 16To8 turns the 16-bit mean m into m x 255 / 32768.
void AverageSamples8(int planes, int factor, int64_t sourceWidth, int64_t sourceHeight, const Steps& from,
                     const uint8_t* source, int64_t width, int64_t height, const Steps& to, uint8_t* destination);
void AverageSamples16(int planes, int factor, int64_t sourceWidth, int64_t sourceHeight, const Steps& from,
                      const uint8_t* source, int64_t width, int64_t height, const Steps& to, uint8_t* destination);
void AverageSamples16To8(int planes, int factor, int64_t sourceWidth, int64_t sourceHeight, const Steps& from,
                         const uint8_t* source, int64_t width, int64_t height, const Steps& to, uint8_t* destination);

}  // namespace HostSamples

#endif  // TAV_HOST_SAMPLES_H
