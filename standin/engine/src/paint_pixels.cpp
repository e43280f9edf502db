/*
 * Copies the part of an 8-bit RGB pixel map that lies inside its bounds into a temporary image and
 * draws it through cairo. PaintPixelMap checks the map, clips the rectangle and asks TheCairo for
 * a function table, filled once and shared by later calls. Samples are repacked into 32-bit
 * pixels, which a surface wraps without copying, so the pixel buffer has to outlive that surface.
 */
#include "paint_pixels.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace standin {
namespace {

// The few cairo calls the painting needs, found at run time: the host builds without the
// library's headers, and a plug-in that hands a cairo context has the library loaded already.
struct Cairo {
  using Surface = void;
  Surface* (*createForData)(unsigned char* data, int format, int width, int height, int stride) = nullptr;
  int (*surfaceStatus)(Surface*) = nullptr;
  void (*surfaceDestroy)(Surface*) = nullptr;
  void (*save)(void*) = nullptr;
  void (*restore)(void*) = nullptr;
  void (*setOperator)(void*, int) = nullptr;
  void (*setSourceSurface)(void*, Surface*, double, double) = nullptr;
  void (*rectangle)(void*, double, double, double, double) = nullptr;
  void (*fill)(void*) = nullptr;
  // True only when all nine functions were found; otherwise some pointers may be null, so test it
  // before calling through them.
  bool ok = false;

  static constexpr int kFormatRGB24 = 1;     // 32 bits a pixel, the top byte unused
  static constexpr int kOperatorSource = 1;  // replace the target's pixels

  Cairo() {
    // RTLD_NOLOAD finds a copy already in the process without loading one; the second call loads
    // it if there was none. The handle is never closed, so the pointers stay valid.
    void* lib = dlopen("libcairo.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) lib = dlopen("libcairo.so.2", RTLD_NOW);
    if (!lib) return;
    Find(lib, "cairo_image_surface_create_for_data", &createForData);
    Find(lib, "cairo_surface_status", &surfaceStatus);
    Find(lib, "cairo_surface_destroy", &surfaceDestroy);
    Find(lib, "cairo_save", &save);
    Find(lib, "cairo_restore", &restore);
    Find(lib, "cairo_set_operator", &setOperator);
    Find(lib, "cairo_set_source_surface", &setSourceSurface);
    Find(lib, "cairo_rectangle", &rectangle);
    Find(lib, "cairo_fill", &fill);
    ok = createForData && surfaceStatus && surfaceDestroy && save && restore && setOperator && setSourceSurface &&
         rectangle && fill;
  }
  template <typename F>
  static void Find(void* lib, const char* name, F** fn) {
    *fn = reinterpret_cast<F*>(dlsym(lib, name));
  }
};

const Cairo& TheCairo() {
  // Built on the first call, and a failed lookup is kept too: cairo is not searched for again.
  static const Cairo cairo;
  return cairo;
}

}  // namespace

bool PaintPixelMap(const PixelMap& map, const VRect& srcRect, int32_t dstRow, int32_t dstCol, void* cairo) {
  if (!cairo || !map.baseAddr || map.imageMode != kPlModeRGB8 || map.colBytes <= 0 || map.planeBytes < 0 ||
      map.rowBytes <= 0)
    return false;
  // The source rectangle, cut to the map's pixels.
  const int64_t top = std::max(srcRect.top, map.bounds.top), left = std::max(srcRect.left, map.bounds.left);
  const int64_t bottom = std::min(srcRect.bottom, map.bounds.bottom), right = std::min(srcRect.right, map.bounds.right);
  // The size cap is tested in 64 bits before narrowing, and keeps width * 4 within an int.
  if (bottom <= top || right <= left || bottom - top > 32767 || right - left > 32767) return false;
  const int width = int(right - left), height = int(bottom - top);
  // A pixel's three samples must lie inside its row.
  if (int64_t(width - 1) * map.colBytes + 2 * int64_t(map.planeBytes) >= map.rowBytes) return false;
  const Cairo& c = TheCairo();
  if (!c.ok) return false;

  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  const auto* base = static_cast<const uint8_t*>(map.baseAddr);
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = base + (top - map.bounds.top + y) * int64_t(map.rowBytes) + (left - map.bounds.left) * map.colBytes;
    uint32_t* out = pixels.data() + size_t(y) * size_t(width);
    // Samples 0x12, 0x34 and 0x56 pack to 0xFF123456.
    for (int x = 0; x < width; ++x, p += map.colBytes)
      out[x] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[map.planeBytes]) << 8 | uint32_t(p[2 * map.planeBytes]);
  }
  void* surface = c.createForData(reinterpret_cast<unsigned char*>(pixels.data()), Cairo::kFormatRGB24, width, height,
                                  width * 4);
  if (!surface) return false;
  // cairo reports failure through a surface in an error state rather than a null pointer, and that
  // surface still goes to destroy below.
  const bool made = c.surfaceStatus(surface) == 0;
  if (made) {
    // Clipping moves the target corner by the same amount: srcRect.left 0 cut to 5 with dstCol 100
    // paints at x 105.
    const double x = double(dstCol) + double(left - srcRect.left), y = double(dstRow) + double(top - srcRect.top);
    // The save and restore pair gives the plug-in back its own operator and source.
    c.save(cairo);
    c.setOperator(cairo, Cairo::kOperatorSource);
    c.setSourceSurface(cairo, surface, x, y);
    c.rectangle(cairo, x, y, width, height);
    c.fill(cairo);
    c.restore(cairo);
  }
  c.surfaceDestroy(surface);
  return made;
}

}  // namespace standin
