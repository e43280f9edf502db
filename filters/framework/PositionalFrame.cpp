// The positional filters' additions to the pixel-loop frame.
#include "PositionalFrame.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "tavThreads.h"

namespace tav::position {

Centre CentreOf(tavPoint picked, tavPoint origin, int32_t width, int32_t height, double scale) {
  if (picked.x == -1 && picked.y == -1) return {(width - 1) / 2, (height - 1) / 2};
  // The difference in 64 bits: a stored point and a corner far apart never wrap.
  const int64_t px = int64_t(picked.x) - origin.x;
  const int64_t py = int64_t(picked.y) - origin.y;
  return {TruncSat(double(px) * scale), TruncSat(double(py) * scale)};
}

tavPoint FilterOrigin(tavHostInterface& host) {
  tavImageInfo info{};
  if (host.getImageInfoData(&info) != 0 || info.version != 1) return {0, 0};
  return {info.filterRect.x, info.filterRect.y};
}

Scratch::Scratch(tavHostInterface& host, _tavImage* like, const tavRect& rect, bool clear)
    : m_host(host), m_image(nullptr) {
  tavRect r = rect;
  m_image = host.imageCreate4Image(like, &r);
  if (m_image == nullptr || !clear) return;
  // One owned tile: clear every plane of it. Fresh memory costs its first touch, which is most of
  // a large clear: blocks of it go over the thread pool, so no core does it alone.
  constexpr int64_t kBlock = int64_t(1) << 18;
  for (int32_t t = 0; t < m_image->tileCount; ++t) {
    const int64_t bytes = m_image->planeDistance[t] * int64_t(m_image->channels > 0 ? m_image->channels : 0);
    uint8_t* data = m_image->data[t];
    if (data == nullptr || bytes <= 0) continue;
    const int64_t blocks = (bytes + kBlock - 1) / kBlock;
    tav::ForEachBand(int32_t(std::min<int64_t>(blocks, INT32_MAX)), 1, [&](int32_t begin, int32_t end, bool) {
      const int64_t from = begin * kBlock;
      const int64_t to = end == blocks ? bytes : std::min(bytes, end * kBlock);
      std::memset(data + from, 0, size_t(to - from));
    });
  }
}

Scratch::~Scratch() {
  if (m_image != nullptr) m_host.imageRelease(m_image);
}

tavRect GrowClipped(const tavRect& rect, int32_t margin, int32_t width, int32_t height) {
  int64_t x0 = int64_t(rect.x) - margin, y0 = int64_t(rect.y) - margin;
  int64_t x1 = int64_t(rect.x) + rect.w + margin, y1 = int64_t(rect.y) + rect.h + margin;
  x0 = std::max<int64_t>(x0, 0);
  y0 = std::max<int64_t>(y0, 0);
  x1 = std::min<int64_t>(x1, width);
  y1 = std::min<int64_t>(y1, height);
  return {int32_t(x0), int32_t(y0), int32_t(std::max<int64_t>(x1 - x0, 0)), int32_t(std::max<int64_t>(y1 - y0, 0))};
}

}  // namespace tav::position
