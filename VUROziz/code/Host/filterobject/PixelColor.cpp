// Window means of image colours and the two colour-services wrappers.
#include "PixelColor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The cap also bounds the loops' weights: at this radius n is 2097153, so n * n is about 2^42, and
// times 65535 it stays near 2^58.
constexpr int64_t kMaxRadius = int64_t(1) << 20;  // keeps n * n * 65535 well inside 64 bits
constexpr int32_t kErrNoColourServices = -1715;

// The positions lo..hi of one axis, clamped into 0..size-1: clamped position j counts weight(j) times.
struct AxisWindow {
  // Both ends are inclusive and stay unclamped, so they may be negative or lie beyond size. Weight
  // needs the true ends to count the positions that fall outside.
  int64_t lo, hi;
  int32_t size;
  int32_t First() const { return int32_t(std::clamp<int64_t>(lo, 0, size - 1)); }
  int32_t Last() const { return int32_t(std::clamp<int64_t>(hi, 0, size - 1)); }
  // An edge position also takes all window positions beyond it, so the weights of First to Last
  // add up to hi - lo + 1. With size 10 and the window -2..2, position 0 counts 3 times and
  // positions 1 and 2 once each, 5 in all. A window wholly outside, such as 12..14, gives position
  // 9 the weight 3.
  int64_t Weight(int32_t j) const {
    const int64_t from = j == 0 ? lo : std::max<int64_t>(lo, j);
    const int64_t to = j == size - 1 ? hi : std::min<int64_t>(hi, j);
    return to - from + 1;
  }
};

template <class T>
T LoadSample(const uint8_t* p) {
  // Copying the bytes avoids a misaligned 16-bit read, as nothing here guarantees the alignment of
  // a tile's rows.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Sums the window of all three planes; false when a position finds no tile.
template <class T>
bool SumWindow(_tavImage* image, const AxisWindow& cols, const AxisWindow& rows, int64_t sums[3]) {
  const int32_t x0 = cols.First(), x1 = cols.Last(), y0 = rows.First(), y1 = rows.Last();
  // One tile usually holds the whole clamped window; otherwise each position finds its tile.
  const tavRect span{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  const int32_t t = tavImageFindTile(image, &span);
  for (int32_t y = y0; y <= y1; ++y) {
    const int64_t wy = rows.Weight(y);
    for (int32_t x = x0; x <= x1; ++x) {
      tavImageTile tile;
      if (t >= 0) {
        tile = tavImageTile{image->data[t], int32_t(image->planeDistance[t]), image->rowStride[t], image->tileRect[t]};
      } else if (GetTileAt(image, x, y, &tile) != 0) {
        return false;
      }
      if (tile.data == nullptr) return false;
      // Tile data starts at the tile's own corner, so the image position is made relative to it.
      // Neighbouring samples of a plane are sizeof(T) apart; the planes follow at planeDistance.
      const uint8_t* p = tile.data + int64_t(y - tile.rect.y) * tile.rowStride + int64_t(x - tile.rect.x) * int64_t(sizeof(T));
      // The axis weights multiply: a corner pixel with weight 3 on both axes stands for 9 window
      // positions.
      const int64_t w = wy * cols.Weight(x);
      for (int k = 0; k < 3; ++k) sums[k] += w * LoadSample<T>(p + int64_t(k) * tile.planeDistance);
    }
  }
  return true;
}

int32_t CallColourServices(FilterRecord* record, ColorServicesInfo* info, int16_t components[4],
                           int16_t* hostResult = nullptr) {
  const int16_t answer = record->colorServices(info);  // not the wrapper's result
  if (hostResult) *hostResult = answer;
  // The components are copied back whatever the host answered, so a caller that must know about a
  // failure has to pass hostResult.
  std::memcpy(components, info->colorComponents, sizeof info->colorComponents);
  return 0;
}

ColorServicesInfo ServicesRecord(int16_t selector, int16_t sourceSpace, int16_t resultSpace) {
  ColorServicesInfo info;
  std::memset(&info, 0, sizeof info);
  info.infoSize = PL_COLOUR_SERVICES_INFO_SIZE;
  info.selector = selector;
  info.sourceSpace = sourceSpace;
  info.resultSpace = resultSpace;
  return info;
}

}  // namespace

int32_t tavImageGetPixelColor(_tavImage* image, const tavPoint* point, tavColor* out, double radius) {
  *out = tavColor{0.0, 0.0, 0.0};
  const bool eight = image->bitsPerPixel == 24;
  if (image->channels != 3 || (image->bitsPerPixel != 24 && image->bitsPerPixel != 48)) return kTavStatusBadDepth;
  // The negated comparison also catches NaN. A radius between -1 and 0 passes and truncates to 0,
  // which reads a single pixel.
  if (!(radius > -1.0) || image->width <= 0 || image->height <= 0) return kTavStatusDone;
  // The limit is tested before the cast, because converting a double too large for the integer
  // type is undefined.
  const int64_t r = radius >= double(kMaxRadius) ? kMaxRadius : int64_t(radius);
  const int64_t n = 2 * r + 1;
  const AxisWindow cols{int64_t(point->x) - r, int64_t(point->x) + r, image->width};
  const AxisWindow rows{int64_t(point->y) - r, int64_t(point->y) + r, image->height};
  int64_t sums[3] = {0, 0, 0};
  const bool ok = eight ? SumWindow<uint8_t>(image, cols, rows, sums) : SumWindow<uint16_t>(image, cols, rows, sums);
  if (!ok) return kTavStatusBadRect;
  // Dividing by the full window is right because the weights cover clamped positions too. With
  // radius 1 and 8 bits the divisor is 9 * 255 = 2295, so a plane of 51 throughout sums to 459 and
  // yields 0.2.
  const double divisor = double(n) * double(n) * (eight ? 255.0 : 65535.0);
  *out = tavColor{double(sums[0]) / divisor, double(sums[1]) / divisor, double(sums[2]) / divisor};
  return kTavStatusDone;
}

int32_t ConvertHostColor(FilterRecord* record, int16_t sourceSpace, int16_t resultSpace, int16_t colour[4]) {
  return ConvertHostColor(record, sourceSpace, resultSpace, colour, nullptr);
}

int32_t ConvertHostColor(FilterRecord* record, int16_t sourceSpace, int16_t resultSpace, int16_t colour[4],
                         int16_t* hostResult) {
  if (record == nullptr || record->colorServices == nullptr || colour == nullptr) return kErrNoColourServices;
  ColorServicesInfo info = ServicesRecord(kPlColourServicesConvert, sourceSpace, resultSpace);
  std::memcpy(info.colorComponents, colour, sizeof info.colorComponents);
  return CallColourServices(record, &info, colour, hostResult);
}

int32_t SampleHostColor(FilterRecord* record, int16_t space, const int32_t point[2], int16_t out[4]) {
  if (record == nullptr || record->colorServices == nullptr || out == nullptr || point == nullptr) {
    return kErrNoColourServices;
  }
  ColorServicesInfo info = ServicesRecord(kPlColourServicesSample, space, space);
  // The host's point takes the vertical coordinate first, while point holds x and then y. It lives
  // on the stack, which suffices because the record pointing to it is used only for the call
  // below.
  Point16 where{int16_t(uint16_t(uint32_t(point[1]))), int16_t(uint16_t(uint32_t(point[0])))};
  info.selectorParameter.samplePoint = &where;
  return CallColourServices(record, &info, out);
}
