// The host's document model: one layer of planar planes (8-bit values, or 16-bit host values
// 0..32768), an optional transparency plane and an optional 8-bit selection mask.
#ifndef STANDIN_IMAGE_H
#define STANDIN_IMAGE_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "pl/filter_abi.h"

namespace standin {

// Largest side the host accepts (the 32-bit geometry covers more, the tests never need it).
constexpr int32_t kMaxImageSide = 1 << 20;
// Largest plane in bytes.
constexpr int64_t kMaxPlaneBytes = int64_t(1) << 31;

// Allocates without value-initialising: a decoder writes every sample itself, and zero-filling
// first would touch (and commit) all of a possibly huge image before a single row is read.
// Large buffers are also put on huge pages where the system allows: the first touch of fresh
// memory, page by page, otherwise costs more than copying an image into it.
void* AllocateSampleBuffer(size_t bytes);  // throws std::bad_alloc
void FreeSampleBuffer(void* p) noexcept;

template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocateSampleBuffer(n * sizeof(T)));
  }
  void deallocate(T* p, size_t) noexcept { FreeSampleBuffer(p); }
  template <typename U>
  bool operator==(const UninitialisedAllocator<U>&) const noexcept {
    return true;
  }
  template <typename U>
  bool operator!=(const UninitialisedAllocator<U>&) const noexcept {
    return false;
  }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using SampleBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

struct Uninitialised {};

// One plane, row-major, width * bytesPerSample bytes per row, no padding.
class Plane {
 public:
  Plane() = default;
  // Throws DataError for a size beyond the limits above or a failed allocation.
  Plane(int32_t width, int32_t height, int bits, uint16_t fill = 0);
  // Samples left unset, for a writer that sets every one of them.
  Plane(int32_t width, int32_t height, int bits, Uninitialised);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int bits() const { return bits_; }
  int bytesPerSample() const { return bits_ / 8; }
  size_t rowBytes() const { return size_t(width_) * size_t(bytesPerSample()); }

  uint16_t At(int32_t x, int32_t y) const {
    const size_t i = size_t(y) * size_t(width_) + size_t(x);
    if (bits_ == 8) return data_[i];
    uint16_t v;  // memcpy: the bytes are also reached through Row(), so no type punning
    std::memcpy(&v, data_.data() + 2 * i, 2);
    return v;
  }
  void Set(int32_t x, int32_t y, uint16_t v) {
    const size_t i = size_t(y) * size_t(width_) + size_t(x);
    if (bits_ == 8)
      data_[i] = uint8_t(v);
    else
      std::memcpy(data_.data() + 2 * i, &v, 2);
  }
  uint8_t* Row(int32_t y) { return data_.data() + size_t(y) * rowBytes(); }
  const uint8_t* Row(int32_t y) const { return data_.data() + size_t(y) * rowBytes(); }
  SampleBytes& bytes() { return data_; }
  const SampleBytes& bytes() const { return data_; }

  bool operator==(const Plane& o) const {
    return width_ == o.width_ && height_ == o.height_ && bits_ == o.bits_ && data_ == o.data_;
  }
  bool operator!=(const Plane& o) const { return !(*this == o); }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int bits_ = 8;
  SampleBytes data_;  // 16-bit samples in native byte order
};

// A layer: colour planes of its kind (grey 1, RGB 3, CMYK 4, Lab 3), then maybe alpha.
// CMYK planes hold max - ink; Lab holds L, a, b as in ColourMaths.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  int bits = 8;  // 8 or 16
  PlColourKind colour = kPlColourRGB;
  std::vector<Plane> planes;
  std::optional<Plane> alpha;

  // Creates planes filled with 0 (alpha filled with the maximum when hasAlpha).
  static Image Make(int32_t width, int32_t height, int bits, PlColourKind colour, bool hasAlpha);
  // The same planes with their samples left unset, for a decoder that writes all of them.
  static Image MakeUninitialised(int32_t width, int32_t height, int bits, PlColourKind colour, bool hasAlpha);

  int16_t Mode() const { return pl::ImageModeFor(colour, bits); }
  int ColourPlanes() const;
  uint16_t MaxValue() const { return bits == 8 ? 255 : PL_MAX_SAMPLE16; }
  bool operator==(const Image& o) const;
  bool operator!=(const Image& o) const { return !(*this == o); }
};

int ColourPlanesOf(PlColourKind colour);

// An 8-bit mask of the image's size; bounds enclose every non-zero sample.
struct Selection {
  Plane mask;
  VRect bounds{0, 0, 0, 0};
};

struct Document {
  Image layer;
  std::optional<Selection> selection;
  std::string path;           // where it was read from ('titl')
  std::vector<uint8_t> exif;  // a PNG eXIf chunk (TIFF-structured), empty when none
  // How a TIFF input was coded (libtiff's COMPRESSION_ and PREDICTOR_ codes), so that a TIFF
  // written from it can be coded the same way; compression 0 when the input was not a TIFF.
  uint16_t tiffCompression = 0;
  uint16_t tiffPredictor = 1;
};

}  // namespace standin

#endif  // STANDIN_IMAGE_H
