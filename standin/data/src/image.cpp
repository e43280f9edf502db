/*
 * Allocates sample memory and builds the planes and images that hold it. Image::Make and
 * MakeUninitialised create one Plane for each colour channel, plus an optional alpha, and the
 * Plane constructor checks depth and size before it reserves memory. Refused sizes and exhausted
 * memory both reach the caller of a Plane as DataError.
 */
#include "standin/image.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "standin/error.h"

namespace standin {

void* AllocateSampleBuffer(size_t bytes) {
  constexpr size_t kHugePage = size_t(2) << 20;
  if (bytes >= 2 * kHugePage) {
    // aligned_alloc wants a size that is a multiple of the alignment: 5 MiB becomes 6 MiB.
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (void* p = std::aligned_alloc(kHugePage, rounded)) {
      ::madvise(p, rounded, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
      return p;
    }
    throw std::bad_alloc();
  }
  // At least one byte is asked for, so null can only mean failure, even for an empty plane.
  if (void* p = std::malloc(bytes ? bytes : 1)) return p;
  throw std::bad_alloc();
}

// free takes memory from both malloc and aligned_alloc, so the size need not be known.
void FreeSampleBuffer(void* p) noexcept { std::free(p); }

// The delegated constructor has checked the depth, so anything but 8 here is 16 bits. An 8-bit
// plane takes only the low byte of fill.
Plane::Plane(int32_t width, int32_t height, int bits, uint16_t fill) : Plane(width, height, bits, Uninitialised{}) {
  if (bits == 8) {
    std::memset(data_.data(), fill, data_.size());
  } else if (fill == 0) {
    std::memset(data_.data(), 0, data_.size());
  } else {
    for (size_t i = 0; i < data_.size() / 2; ++i) std::memcpy(data_.data() + 2 * i, &fill, 2);
  }
}

Plane::Plane(int32_t width, int32_t height, int bits, Uninitialised)
    : width_(width), height_(height), bits_(bits) {
  if (bits != 8 && bits != 16) throw DataError("unsupported sample depth " + std::to_string(bits));
  if (width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide)
    throw DataError("image size " + std::to_string(width) + " x " + std::to_string(height) +
                    " is out of range");
  // Widened to 64 bits before multiplying, so the product cannot wrap: 1000 x 500 at 16 bits is
  // 1000000 bytes.
  const int64_t bytes = int64_t(width) * int64_t(height) * (bits / 8);
  if (bytes > kMaxPlaneBytes) throw DataError("image too large");
  try {
    data_.resize(size_t(bytes));
  } catch (const std::bad_alloc&) {
    throw DataError("out of memory for a " + std::to_string(width) + " x " +
                    std::to_string(height) + " image");
  }
}

int ColourPlanesOf(PlColourKind colour) {
  switch (colour) {
    case kPlColourGrey: return 1;
    case kPlColourRGB: return 3;
    case kPlColourCMYK: return 4;
    case kPlColourLab: return 3;
  }
  // Reached only for a value outside the four kinds; the image then gets no colour planes.
  return 0;
}

int Image::ColourPlanes() const { return ColourPlanesOf(colour); }

Image Image::Make(int32_t width, int32_t height, int bits, PlColourKind colour, bool hasAlpha) {
  Image image;
  image.width = width;
  image.height = height;
  image.bits = bits;
  image.colour = colour;
  for (int p = 0; p < ColourPlanesOf(colour); ++p) image.planes.emplace_back(width, height, bits);
  // Alpha starts at the highest sample value, whereas the colour planes take the constructor's
  // default fill.
  if (hasAlpha) image.alpha.emplace(width, height, bits, image.MaxValue());
  return image;
}

// For callers that go on to write each sample, such as the file readers, which are spared a fill.
Image Image::MakeUninitialised(int32_t width, int32_t height, int bits, PlColourKind colour, bool hasAlpha) {
  Image image;
  image.width = width;
  image.height = height;
  image.bits = bits;
  image.colour = colour;
  for (int p = 0; p < ColourPlanesOf(colour); ++p) image.planes.emplace_back(width, height, bits, Uninitialised{});
  if (hasAlpha) image.alpha.emplace(width, height, bits, Uninitialised{});
  return image;
}

bool Image::operator==(const Image& o) const {
  return width == o.width && height == o.height && bits == o.bits && colour == o.colour &&
         planes == o.planes && alpha == o.alpha;
}

}  // namespace standin
