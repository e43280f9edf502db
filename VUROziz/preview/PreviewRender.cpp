// Drawing preview buffers for display: one buffer pixel is picked for each target pixel (no
// averaging, no interpolation) and shown by the display mode's rule for the buffer's format.
//
// The renderers of the family differ only in how they read a pixel: RGB, CMYK, Lab or grey, 8 or
// 16 bits, from the own pixels or the 8-bit display copy. Every plane layout is addressed through
// the same three strides, so an interleaved and a planar buffer share one reader; the sampling
// walk is shared by all of them and by CopyChannel.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PreviewBuffer.h"
#include "PreviewBufferFiltered.h"
#include "PreviewDisplay.h"

namespace PreviewDisplay {

int ChannelRed(int r, int, int) { return r; }
int ChannelGreen(int, int g, int) { return g; }
int ChannelBlue(int, int, int b) { return b; }
int Luminance(int r, int g, int b) { return (2 * r + 3 * g + b) / 6; }
int BlueGreenDifference(int, int g, int b) { return std::clamp(b - g + 128, 0, 255); }
int RedGreenDifference(int r, int g, int) { return std::clamp(r - g + 128, 0, 255); }
// Adds up each channel's distance from a mean that counts green twice, on top of a floor of 30, so
// a neutral pixel shows 30 and not black. (100, 80, 60) has the mean 80 and gives 20 + 0 + 20 + 30
// = 70.
int Chrominance(int r, int g, int b) {
  const int m = (r + 2 * g + b) >> 2;
  return std::min(std::abs(r - m) + std::abs(g - m) + std::abs(b - m) + 30, 255);
}

namespace {
int Difference(int rs, int gs, int bs, int rr, int gr, int br) {
  return std::min(2 * (std::abs(rs - rr) + std::abs(gs - gr) + std::abs(bs - br)), 255);
}
}  // namespace

void DifferenceGrey(int rs, int gs, int bs, int rr, int gr, int br, uint8_t* r, uint8_t* g, uint8_t* b) {
  *r = *g = *b = uint8_t(Difference(rs, gs, bs, rr, gr, br));
}

// Lays red over the source pixel with the difference as its opacity: 0 leaves the pixel as it is,
// 255 gives pure red. The two shares add up to at most 255, so the cast can't wrap. Source (100,
// 100, 100) against result (110, 100, 100) has d = 20 and t = 235 and gives (112, 92, 92).
void DifferenceOnSource(int rs, int gs, int bs, int rr, int gr, int br, uint8_t* r, uint8_t* g, uint8_t* b) {
  const int d = Difference(rs, gs, bs, rr, gr, br), t = 255 - d;
  *r = uint8_t(d + rs * t / 255);
  *g = uint8_t(gs * t / 255);
  *b = uint8_t(bs * t / 255);
}

void DifferenceOnResult(int rs, int gs, int bs, int rr, int gr, int br, uint8_t* r, uint8_t* g, uint8_t* b) {
  const int d = Difference(rs, gs, bs, rr, gr, br), t = 255 - d;
  *r = uint8_t(d + rr * t / 255);
  *g = uint8_t(gr * t / 255);
  *b = uint8_t(br * t / 255);
}

namespace {
uint8_t Times(int v, double f) { return uint8_t(std::clamp(int(v * f), 0, 255)); }

// Takes the four stored plates as well as the three colours already multiplied by black, since
// modes 4 to 7 show a plate alone. Modes not listed, such as 0 or 21 to 23, end as the colour
// composite, so CMYK pixels read here give no difference picture.
void InkedToDisplay(int mode, int cyan, int magenta, int yellow, int black, int cr, int cg, int cb, double f,
                    uint8_t* r, uint8_t* g, uint8_t* b) {
  auto grey = [&](uint8_t v) { *r = *g = *b = v; };
  switch (mode) {
    case 1: grey(Times(cr, f)); return;
    case 2: grey(Times(cg, f)); return;
    case 3: grey(Times(cb, f)); return;
    case 4: grey(Times(cyan, f)); return;
    case 5: grey(Times(magenta, f)); return;
    case 6: grey(Times(yellow, f)); return;
    case 7: grey(Times(black, f)); return;
    default: break;
  }
  // The derived greys need values already scaled to 0..255, because their offsets (128 and 30) and
  // limits are fixed for that range; raw 16-bit values would mostly hit the clamps.
  const int R = Times(cr, f), G = Times(cg, f), B = Times(cb, f);
  switch (mode) {
    case 11: grey(uint8_t(Luminance(R, G, B))); return;
    case 12: grey(uint8_t(BlueGreenDifference(R, G, B))); return;
    case 13: grey(uint8_t(RedGreenDifference(R, G, B))); return;
    case 14: grey(uint8_t(Chrominance(R, G, B))); return;
    default: *r = uint8_t(R); *g = uint8_t(G); *b = uint8_t(B); return;
  }
}
}  // namespace

// A high plate value is light and 0 is full ink, so multiplying by black darkens. Cyan 128 with
// black 128 gives 128 * 128 / 255 = 64.
void CMYK8ToDisplay(int mode, int cyan, int magenta, int yellow, int black, double factor, uint8_t* r, uint8_t* g,
                    uint8_t* b) {
  InkedToDisplay(mode, cyan, magenta, yellow, black, cyan * black / 255, magenta * black / 255, yellow * black / 255,
                 factor, r, g, b);
}

// Full scale is 32768 here, so the shift by 15 divides the product by it; two full values make
// 2^30, which fits an int. The result stays on the 16-bit scale until factor brings it to 0..255.
void CMYK16ToDisplay(int mode, int cyan, int magenta, int yellow, int black, double factor, uint8_t* r, uint8_t* g,
                     uint8_t* b) {
  InkedToDisplay(mode, cyan, magenta, yellow, black, (cyan * black) >> 15, (magenta * black) >> 15,
                 (yellow * black) >> 15, factor, r, g, b);
}

}  // namespace PreviewDisplay

namespace {

using namespace PreviewDisplay;

inline int Sample8(const uint8_t* p) { return *p; }
// 16-bit samples (0..32768) as 8-bit display values, truncated; larger values stay 255.
inline int Sample16(const uint8_t* p) {
  // Copied bytewise because a sample's address in a byte buffer need not be aligned. 16384 becomes
  // 16384 * 255 / 32768 = 127.
  uint16_t v;
  std::memcpy(&v, p, 2);
  return std::min(int(uint32_t(v) * 255 / 32768), 255);
}
inline int Raw16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// The strides are byte distances: column to the next pixel, row to the next line, plane to the
// next channel of the same pixel. They are 64-bit so that r * row can't overflow on a large
// buffer.
struct Strided {
  const uint8_t* p = nullptr;
  int64_t column = 0, row = 0, plane = 0;
  const uint8_t* At(int64_t c, int64_t r) const { return p + r * row + c * column; }
};

// Where target pixels come from. IW x IH is the output; columns and rows are limited to what the
// buffer holds from the area's first pixel on.
struct Walk {
  // S and T are the image units that one buffer pixel and one target pixel span per side, Z is how
  // often a target pixel is repeated. area is in image units, hence the divisions by S and T in
  // Sample.
  int S, T, Z;
  wxRect area;
  int IW, IH;
  int64_t maxColumns, maxRows;
};

// value(c, r, out) fills an element of type V for buffer pixel (c, r) relative to the area's first
// pixel; put(x, y, v) writes output pixel (x, y).
template <typename V, typename Value, typename Put>
void Sample(const Walk& w, Value value, Put put) {
  if (w.maxColumns <= 0 || w.maxRows <= 0 || w.IW <= 0 || w.IH <= 0) return;
  const int64_t S = w.S, T = w.T;
  // This walk repeats pixels, the second is one to one, the last skips pixels. A zoom above 1
  // comes here even when T is larger than S.
  if (w.Z > 1 || T < S) {
    const int64_t Z = std::max(w.Z, 1);
    const int64_t sx0 = w.area.x / S, sy0 = w.area.y / S;
    // Counts the buffer columns the area touches, partly covered ones included. With area.x 5,
    // width 6 and S 4, sx0 is 1 and n is 10 / 4 + 1 - 1 = 2.
    const int64_t n = std::min<int64_t>((int64_t(w.area.x) + w.area.width - 1) / S + 1 - sx0, w.maxColumns);
    const int64_t m = std::min<int64_t>((int64_t(w.area.y) + w.area.height - 1) / S + 1 - sy0, w.maxRows);
    if (n <= 0 || m <= 0) return;
    const int64_t tx0 = w.area.x / T, ty0 = w.area.y / T;
    const int64_t OW = w.IW / Z, OH = w.IH / Z;
    std::vector<V> line(static_cast<size_t>(n));
    int64_t loaded = -1;
    for (int64_t i = 0; i < OH; ++i) {
      const int64_t Y = (ty0 + i) * T;
      // The target grid starts at a multiple of T, which can lie before the area's first buffer
      // row. With area.y 7, S 2 and T 4, ty0 is 1 and Y is 4, so Y / S - sy0 is 2 - 3 = -1 and
      // must be raised to 0.
      const int64_t r = std::clamp<int64_t>(Y / S - sy0, 0, m - 1);
      if (r != loaded) {
        for (int64_t c = 0; c < n; ++c) value(c, r, &line[size_t(c)]);
        loaded = r;
      }
      for (int64_t dy = 0; dy < Z; ++dy) {
        for (int64_t j = 0; j < OW; ++j) {
          const int64_t X = (tx0 + j) * T;
          const int64_t c = std::clamp<int64_t>(X / S - sx0, 0, n - 1);
          for (int64_t dx = 0; dx < Z; ++dx) put(j * Z + dx, i * Z + dy, line[size_t(c)]);
        }
      }
    }
  } else if (T == S) {
    const int64_t W = std::min<int64_t>(w.IW, w.maxColumns), H = std::min<int64_t>(w.IH, w.maxRows);
    V v;
    for (int64_t i = 0; i < H; ++i)
      for (int64_t j = 0; j < W; ++j) {
        value(j, i, &v);
        put(j, i, v);
      }
  } else {
    // q is the number of buffer pixels per target pixel, and each index is truncated: S 2 and T 3
    // give q = 1.5 and the columns 0, 1, 3, 4. Positions count from the area's first pixel here,
    // not from the target grid.
    const double q = double(T) / double(S);
    V v;
    for (int64_t i = 0; i < w.IH; ++i) {
      const int64_t r = int64_t(double(i) * q);
      if (r >= w.maxRows) break;
      for (int64_t j = 0; j < w.IW; ++j) {
        const int64_t c = int64_t(double(j) * q);
        if (c >= w.maxColumns) break;
        value(c, r, &v);
        put(j, i, v);
      }
    }
  }
}

struct RGB {
  uint8_t r, g, b;
};

// The display rule for three colour values (RGB data, or the display copy), with an optional
// source pixel for modes 21 to 23.
inline void ShowRGB(int mode, int R, int G, int B, const int* source, RGB* out) {
  auto grey = [&](int v) { out->r = out->g = out->b = uint8_t(v); };
  switch (mode) {
    case 1: grey(R); return;
    case 2: grey(G); return;
    case 3: grey(B); return;
    case 11: grey(Luminance(R, G, B)); return;
    case 12: grey(BlueGreenDifference(R, G, B)); return;
    case 13: grey(RedGreenDifference(R, G, B)); return;
    case 14: grey(Chrominance(R, G, B)); return;
    case 21:
      if (source) return DifferenceGrey(source[0], source[1], source[2], R, G, B, &out->r, &out->g, &out->b);
      break;
    case 22:
      if (source) return DifferenceOnSource(source[0], source[1], source[2], R, G, B, &out->r, &out->g, &out->b);
      break;
    case 23:
      if (source) return DifferenceOnResult(source[0], source[1], source[2], R, G, B, &out->r, &out->g, &out->b);
      break;
    default: break;
  }
  out->r = uint8_t(R);
  out->g = uint8_t(G);
  out->b = uint8_t(B);
}

// No conversion to RGB takes place: L, a and b go straight into red, green and blue, and the
// derived modes treat them as if they were those colours.
inline void ShowLab(int mode, int L, int a, int b, RGB* out) {
  auto grey = [&](int v) { out->r = out->g = out->b = uint8_t(v); };
  switch (mode) {
    case 1: case 8: grey(L); return;
    case 2: case 9: grey(a); return;
    case 3: case 10: grey(b); return;
    case 11: grey(Luminance(L, a, b)); return;
    case 12: grey(BlueGreenDifference(L, a, b)); return;
    case 13: grey(RedGreenDifference(L, a, b)); return;
    case 14: grey(Chrominance(L, a, b)); return;
    default: out->r = uint8_t(L); out->g = uint8_t(a); out->b = uint8_t(b); return;
  }
}

bool IsDifferenceMode(int mode) { return mode >= 21 && mode <= 23; }
// Modes 4 to 10 are left out: they show single CMYK or Lab channels, which the three-value copy
// doesn't hold, so Render reads the buffer's own pixels for them.
bool DrawsFromDisplayCopy(int mode) {
  return (mode >= 0 && mode <= 3) || (mode >= 11 && mode <= 17) || IsDifferenceMode(mode);
}

}  // namespace

void PreviewBuffer::Render(wxImage* destination, const wxRect* area, int zoom, int targetScale, int displayMode) {
  if (!destination || !destination->IsOk() || !area || area->width <= 0 || area->height <= 0) return;
  if (m_scale < 1 || targetScale < 1) return;
  const bool copy = m_displayCopy != nullptr && DrawsFromDisplayCopy(displayMode);
  // Layout and image mode matter only when the own pixels are read, so a buffer that fails these
  // checks can still be drawn from its display copy.
  if (!copy) {
    if (m_planeLayout != 0 && m_planeLayout != 1 && m_planeLayout != 2 && m_planeLayout != 5) return;
    if (!DecodeImageMode(m_imageMode, nullptr, nullptr, nullptr)) return;
  }

  Strided own;
  int column = 0, row = 0, plane = 0;
  if (copy) {
    uint8_t* p = nullptr;
    if (!GetDisplayCopyData(*area, m_scale, &p, &column, &row, &plane)) return;
    own.p = p;
  } else {
    void* p = nullptr;
    if (!GetValidRectData(*area, m_scale, &p, &column, &row, &plane, false)) return;
    own.p = static_cast<const uint8_t*>(p);
  }
  own.column = column;
  own.row = row;
  own.plane = plane;

  // The source of a filtered buffer, for the difference modes; without one they draw the composite.
  Strided source;
  if (IsDifferenceMode(displayMode)) {
    PreviewBufferFiltered* filtered = dynamic_cast<PreviewBufferFiltered*>(this);
    PreviewBuffer* from = filtered ? filtered->GetSourceBuffer() : nullptr;
    if (from) {
      int sc = 0, sr = 0, sp = 0;
      // The source is read as the buffer itself is, copy against copy or own pixels against own
      // pixels, with the same area and scale, so that (c, r) names the same place in both. A
      // failed fetch leaves source.p null.
      if (copy) {
        uint8_t* p = nullptr;
        if (from->GetDisplayCopyData(*area, m_scale, &p, &sc, &sr, &sp)) source.p = p;
      } else {
        void* p = nullptr;
        if (from->GetValidRectData(*area, m_scale, &p, &sc, &sr, &sp, false)) source.p = static_cast<uint8_t*>(p);
      }
      source.column = sc;
      source.row = sr;
      source.plane = sp;
    }
  }
  const int mode = (IsDifferenceMode(displayMode) && !source.p) ? 0 : displayMode;

  Walk w{m_scale, targetScale, zoom, *area, destination->GetWidth(), destination->GetHeight(), 0, 0};
  // Columns left from the area's start to the buffer's right edge; Sample relies on this limit to
  // stay inside the buffer. With m_scaledRect.width 10, m_rect.x 0, m_scale 4 and area->x 8 it is
  // 10 - 8 / 4 = 8.
  w.maxColumns = int64_t(m_scaledRect.width) - (int64_t(area->x) - m_rect.x) / m_scale;
  w.maxRows = int64_t(m_scaledRect.height) - (int64_t(area->y) - m_rect.y) / m_scale;
  unsigned char* out = destination->GetData();
  const int64_t IW = w.IW;
  auto put = [out, IW](int64_t x, int64_t y, const RGB& v) {
    unsigned char* d = out + (y * IW + x) * 3;
    d[0] = v.r;
    d[1] = v.g;
    d[2] = v.b;
  };

  // Three colour values of an 8- or 16-bit pixel, through the source for the difference modes.
  auto rgbFrom = [&](auto read) {
    Sample<RGB>(
        w,
        [&](int64_t c, int64_t r, RGB* v) {
          const uint8_t* q = own.At(c, r);
          const int R = read(q), G = read(q + own.plane), B = read(q + 2 * own.plane);
          if (source.p) {
            const uint8_t* s = source.At(c, r);
            const int src[3] = {read(s), read(s + source.plane), read(s + 2 * source.plane)};
            ShowRGB(mode, R, G, B, src, v);
          } else {
            ShowRGB(mode, R, G, B, nullptr, v);
          }
        },
        put);
  };

  // The display copy is read as 8-bit whatever the buffer's own depth, so this must come before
  // m_bytesPerChannel decides the reader.
  if (copy) return rgbFrom(Sample8);
  const bool deep = m_bytesPerChannel == 2;
  switch (m_colourModel) {
    case 0:  // RGB
      return deep ? rgbFrom(Sample16) : rgbFrom(Sample8);
    case 1:  // CMYK, every pixel through the inked colours
      Sample<RGB>(
          w,
          [&](int64_t c, int64_t r, RGB* v) {
            const uint8_t* q = own.At(c, r);
            if (deep)
              CMYK16ToDisplay(mode, Raw16(q), Raw16(q + own.plane), Raw16(q + 2 * own.plane),
                              Raw16(q + 3 * own.plane), 255.0 / 32768.0, &v->r, &v->g, &v->b);
            else
              CMYK8ToDisplay(mode, q[0], q[own.plane], q[2 * own.plane], q[3 * own.plane], 1.0, &v->r, &v->g,
                             &v->b);
          },
          put);
      return;
    case 3:  // Lab
      Sample<RGB>(
          w,
          [&](int64_t c, int64_t r, RGB* v) {
            const uint8_t* q = own.At(c, r);
            if (deep)
              ShowLab(mode, Sample16(q), Sample16(q + own.plane), Sample16(q + 2 * own.plane), v);
            else
              ShowLab(mode, q[0], q[own.plane], q[2 * own.plane], v);
          },
          put);
      return;
    case 2:  // grey: the mode is ignored
      Sample<RGB>(
          w,
          [&](int64_t c, int64_t r, RGB* v) {
            const int g = deep ? Sample16(own.At(c, r)) : Sample8(own.At(c, r));
            v->r = v->g = v->b = uint8_t(g);
          },
          put);
      return;
    default:
      return;
  }
}

// Copies one channel's stored samples without any display rule. The output size is worked out from
// the area and the scales, so the destination must have room for that many rows and columns;
// unsupported input returns without writing.
void PreviewBuffer::CopyChannel(void* destination, int destinationSampleBytes, int destinationRowStride,
                                const wxRect* area, int channel, int zoom, int targetScale) {
  if (!destination || !area || area->width <= 0 || area->height <= 0 || m_scale < 1 || targetScale < 1) return;
  if (m_planeLayout != 0 && m_planeLayout != 1 && m_planeLayout != 2 && m_planeLayout != 5) return;
  if (!DecodeImageMode(m_imageMode, nullptr, nullptr, nullptr)) return;
  if (destinationSampleBytes != m_bytesPerChannel || channel < 0 || channel >= m_channels) return;
  void* p = nullptr;
  int column = 0, row = 0, plane = 0;
  if (!GetValidRectData(*area, m_scale, &p, &column, &row, &plane, false)) return;
  Strided own{static_cast<const uint8_t*>(p) + int64_t(channel) * plane, column, row, plane};

  const int T = targetScale, Z = std::max(zoom, 1);
  const bool magnified = zoom > 1 || T < m_scale;
  // Rounds up, so that a partly covered target pixel counts: width 10 with T 4 gives 13 / 4 = 3.
  int64_t OW = (int64_t(area->width) + T - 1) / T, OH = (int64_t(area->height) + T - 1) / T;
  // Must match the condition in Sample, which divides IW and IH by Z in its repeating walk only.
  if (magnified) {
    OW *= Z;
    OH *= Z;
  }
  Walk w{m_scale, T, zoom, *area, int(std::min<int64_t>(OW, INT32_MAX)), int(std::min<int64_t>(OH, INT32_MAX)), 0, 0};
  w.maxColumns = int64_t(m_scaledRect.width) - (int64_t(area->x) - m_rect.x) / m_scale;
  w.maxRows = int64_t(m_scaledRect.height) - (int64_t(area->y) - m_rect.y) / m_scale;
  uint8_t* out = static_cast<uint8_t*>(destination);
  const int bytes = m_bytesPerChannel;
  Sample<uint16_t>(
      w,
      [&](int64_t c, int64_t r, uint16_t* v) {
        const uint8_t* q = own.At(c, r);
        *v = bytes == 1 ? *q : uint16_t(Raw16(q));
      },
      [&](int64_t x, int64_t y, uint16_t v) {
        uint8_t* d = out + y * destinationRowStride + x * bytes;
        if (bytes == 1)
          *d = uint8_t(v);
        else
          std::memcpy(d, &v, 2);
      });
}
