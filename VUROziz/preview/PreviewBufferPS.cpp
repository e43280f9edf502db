// Host-image preview buffers: direct reads at the buffer's rate, or full-resolution host tiles
// averaged here.
#include "PreviewBufferPS.h"

#include <algorithm>
#include <cstring>

#include "FilterGeometry.h"
#include "HostSamples.h"

// Fills a buffer with pixels read from the host through the filter record, for image channels or
// for a one-channel mask. Fill makes sure there is storage, takes the host-access mutex without
// waiting, and picks one of three paths. FillDirect lets the host resample to the buffer's scale,
// FillMask finds a source for the mask, and FillTiled reads at full resolution and averages. Each
// path writes its request into the shared record, calls advanceState through ReadHost, and only
// then reads the data pointers and steps the host left there. So the request fields must be
// complete before ReadHost, and the delivered block must be copied before the next request.
wxIMPLEMENT_DYNAMIC_CLASS(PreviewBufferPS, PreviewBuffer);

using HostSamples::Steps;

// One mutex for the whole process, created on first call. It guards the record's request fields
// and the delivered block, which have to stay together from setting the rectangles to the end of
// the copy.
wxMutex& HostAccessMutex() {
  static wxMutex mutex;
  return mutex;
}

namespace {

// 1.0 in the 16.16 fixed point of the host's sampling rates; scale 4 gives 0x40000, one sample for
// every four image pixels.
constexpr int32_t kFixedOne = 0x10000;

tavRect ToTav(const wxRect& r) { return tavRect{r.x, r.y, r.width, r.height}; }

// A request for nothing, used to keep the host from delivering the kind of data a fill does not
// want. It keeps the corner of r and drops only the size.
tavRect EmptyAt(const wxRect& r) { return tavRect{r.x, r.y, 0, 0}; }

// The edges are summed in 64 bits, so a position plus a width near the int limit cannot wrap.
// Rectangles that only touch count as disjoint: x 0..10 and x 10..20 give x0 = x1 = 10 and so an
// empty result, which callers detect by its zero size.
wxRect Intersect(const wxRect& a, const wxRect& b) {
  const int64_t x0 = std::max<int64_t>(a.x, b.x), y0 = std::max<int64_t>(a.y, b.y);
  const int64_t x1 = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
  const int64_t y1 = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
  if (x1 <= x0 || y1 <= y0) return wxRect(int(x0), int(y0), 0, 0);
  return wxRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

// Holds the host-access mutex if it could be taken at once.
class HostAccess {
 public:
  // TryLock returns at once, so a fill that finds the host in use fails instead of blocking its
  // thread. The caller must test Locked() before touching the record.
  HostAccess() : m_locked(HostAccessMutex().TryLock() == wxMUTEX_NO_ERROR) {}
  ~HostAccess() {
    if (m_locked) HostAccessMutex().Unlock();
  }
  HostAccess(const HostAccess&) = delete;
  HostAccess& operator=(const HostAccess&) = delete;
  bool Locked() const { return m_locked; }

 private:
  bool m_locked;
};

}  // namespace

PreviewBufferPS::PreviewBufferPS() = default;

PreviewBufferPS::PreviewBufferPS(const wxRect& rect, int scale, int planeLayout, int imageMode, FilterRecord* record,
                                 bool averageOwn)
    : PreviewBuffer(rect, scale, planeLayout, imageMode), m_record(record), m_averageOwn(averageOwn) {}

// A mask buffer. Where its values come from is settled here, from the record as it is at
// construction: the layer's transparency if the filter case has editable transparency without a
// selection, the transparency is among the input planes and there is no mask; otherwise the
// selection.
PreviewBufferPS::PreviewBufferPS(const wxRect& rect, int scale, FilterRecord* record, bool averageOwn)
    : PreviewBuffer(rect, scale, 0, 1), m_record(record), m_mask(true), m_averageOwn(averageOwn) {
  if (record && record->filterCase == kPlFilterCaseEditableTransparencyNoSelection &&
      record->inTransparencyMask == 1 && !record->haveMask) {
    m_maskFromTransparency = true;
    // Size of the host's transparency samples, which follow the image's depth; the mask buffer
    // itself holds one byte per pixel either way.
    m_transparencyBytes = (record->imageMode >= 10 && record->imageMode <= 13) ? 2 : 1;
  }
}

bool PreviewBufferPS::Fill() {
  if (!HasStorage()) AllocateStorage();
  if (!HasStorage() || !m_record || !m_record->advanceState) return false;
  const HostAccess access;
  if (!access.Locked()) return false;
  // Masks go first, even when averaging is on, because FillMask has to deal with a missing
  // selection before any tile is requested.
  if (m_mask) return FillMask();
  if (m_averageOwn && GetScale() != 1) return FillTiled();
  return FillDirect();
}

// One request: the wanted layout where the host takes one, then advanceState. The host's error is
// a failed fill: the pixels it did not deliver must not pass for the image.
bool PreviewBufferPS::ReadHost(bool layouts) {
  if (layouts && m_record->supportsAlternateLayouts) m_record->wantLayout = int16_t(GetPlaneLayout());
  return m_record->advanceState() == 0;
}

bool PreviewBufferPS::FillDirect() {
  // At a rate above one the host takes its rectangle in downsampled coordinates, hence the scaled
  // rectangle here, where FillTiled passes image pixels at rate one.
  const tavRect in = ToTav(GetScaledRect());
  SetHostInRect(m_record, &in);
  m_record->inputRate = GetScale() * kFixedOne;
  m_record->inputPadding = 0;
  m_record->inLoPlane = 0;
  // The plane range includes both ends: three channels ask for planes 0 to 2.
  m_record->inHiPlane = int16_t(GetChannels(false) - 1);
  if (!ReadHost(true)) return false;
  switch (GetPlaneLayout()) {
    case 0:
    case 1: CopyInterleaved(); break;
    case 2: CopyRowsPlanesColumns(); break;
    case 5: CopyPlanar(); break;
    default: break;
  }
  return true;
}

namespace {

// The delivered block's steps by the shared rule: packed pixels when the host reports no column
// step or one that does not fit its rows, one sample when it reports no plane step.
Steps DeliveredSteps(const FilterRecord* record, int channels, int bytes, int64_t width) {
  Steps s{record->inColumnBytes, record->inRowBytes, record->inPlaneBytes};
  // For 100 pixels of three 8-bit channels in rows of 300 bytes, a reported column step of 4 would
  // need 400 bytes, so the packed step 3 is used.
  if (s.column == 0 || s.column * width > s.row) s.column = int64_t(channels) * bytes;
  if (s.plane == 0) s.plane = bytes;
  return s;
}

}  // namespace

void PreviewBufferPS::CopyInterleaved() {
  const wxRect scaled = GetScaledRect();
  const int channels = GetChannels(false), bytes = GetBytesPerChannel(false);
  void* data = nullptr;
  int column = 0, row = 0, plane = 0;
  if (!m_record->inData || !GetRectData(GetRect(), GetScale(), &data, &column, &row, &plane, false)) return;
  const Steps from = DeliveredSteps(m_record, channels, bytes, scaled.width);
  HostSamples::CopyPixels(channels, scaled.width, scaled.height, bytes, from,
                          static_cast<const uint8_t*>(m_record->inData), Steps{column, row, plane},
                          static_cast<uint8_t*>(data));
}

void PreviewBufferPS::CopyRowsPlanesColumns() { CopyPlanes(); }
void PreviewBufferPS::CopyPlanar() { CopyPlanes(); }

// Layouts 2 and 5: the host delivered the layout when it takes alternate layouts, else interleaved
// pixels.
void PreviewBufferPS::CopyPlanes() {
  const wxRect scaled = GetScaledRect();
  const int channels = GetChannels(false), bytes = GetBytesPerChannel(false);
  void* data = nullptr;
  int column = 0, row = 0, plane = 0;
  if (!m_record->inData || !GetRectData(GetRect(), GetScale(), &data, &column, &row, &plane, false)) return;
  Steps from{m_record->inColumnBytes, m_record->inRowBytes, m_record->inPlaneBytes};
  if (!m_record->supportsAlternateLayouts) {
    from = DeliveredSteps(m_record, channels, bytes, scaled.width);
    // Interleaved channels lie one sample apart, so this replaces any plane step the host
    // reported.
    from.plane = bytes;
  }
  const Steps to{column, row, plane};
  const uint8_t* src = static_cast<const uint8_t*>(m_record->inData);
  if (bytes == 1)
    HostSamples::CopySamples8(channels, scaled.width, scaled.height, from, src, to, static_cast<uint8_t*>(data));
  else
    HostSamples::CopySamples16(channels, scaled.width, scaled.height, from, src, to, static_cast<uint8_t*>(data));
}

// The mask comes from one of three sources: a constant when nothing is selected, the layer's
// transparency plane, or the host's selection mask.
bool PreviewBufferPS::FillMask() {
  const wxRect scaled = GetScaledRect();
  void* data = nullptr;
  int column = 0, row = 0, plane = 0;
  if (!GetRectData(GetRect(), GetScale(), &data, &column, &row, &plane, false)) return false;
  uint8_t* out = static_cast<uint8_t*>(data);
  const Steps to{column, row, plane};

  if (!m_maskFromTransparency && !m_record->haveMask) {
    // No selection: everything is selected; the host is not asked.
    for (int y = 0; y < scaled.height; ++y) std::memset(out + int64_t(y) * row, 255, size_t(scaled.width));
    return true;
  }
  if (m_averageOwn && GetScale() != 1) return FillTiled();

  const tavRect whole = ToTav(scaled);
  const tavRect empty = EmptyAt(scaled);
  m_record->inputRate = GetScale() * kFixedOne;
  m_record->inputPadding = 0;
  m_record->maskRate = GetScale() * kFixedOne;
  m_record->maskPadding = 0;
  if (m_maskFromTransparency) {
    SetHostInRect(m_record, &whole);
    // The colour planes of the layer are 0 to inLayerPlanes - 1, so this index is the plane right
    // after them, the transparency: plane 3 for a three-channel layer.
    m_record->inLoPlane = m_record->inHiPlane = m_record->inLayerPlanes;
    SetHostMaskRect(m_record, &empty);
    if (!ReadHost(false)) return false;
    const uint8_t* src = static_cast<const uint8_t*>(m_record->inData);
    if (!src) return true;
    if (m_transparencyBytes == 1) {
      HostSamples::CopySamples8(1, scaled.width, scaled.height, Steps{1, m_record->inRowBytes, 0}, src, to, out);
    } else {
      for (int y = 0; y < scaled.height; ++y)
        for (int x = 0; x < scaled.width; ++x) {
          uint16_t v;
          // Copied bytewise, so the host's rows need no 16-bit alignment.
          std::memcpy(&v, src + int64_t(y) * m_record->inRowBytes + int64_t(x) * 2, 2);
          // The host's 16-bit samples run from 0 to 32768, not 65535. 16384 becomes 127 and 32768
          // becomes 255; the min keeps larger values from wrapping in the byte.
          out[int64_t(y) * row + x] = uint8_t(std::min<uint32_t>(uint32_t(v) * 255 / 32768, 255));
        }
    }
    return true;
  }
  // The selection arrives through maskData, so the input rectangle is emptied and only the mask
  // rectangle covers the buffer.
  SetHostInRect(m_record, &empty);
  m_record->inLoPlane = m_record->inHiPlane = 0;
  SetHostMaskRect(m_record, &whole);
  if (!ReadHost(false)) return false;
  const uint8_t* src = static_cast<const uint8_t*>(m_record->maskData);
  if (src) HostSamples::CopySamples8(1, scaled.width, scaled.height, Steps{1, m_record->maskRowBytes, 0}, src, to, out);
  return true;
}

// Reads the image at full resolution, tile by tile, and averages each s by s block into one buffer
// pixel. It serves image channels, transparency and selection; the last goes through the mask
// fields of the record, the other two through the input fields.
bool PreviewBufferPS::FillTiled() {
  const int s = GetScale();
  const wxRect rect = GetRect(), scaled = GetScaledRect();
  const bool selection = m_mask && !m_maskFromTransparency;
  const int channels = m_mask ? 1 : GetChannels(false);
  // Sample size of what the host delivers, which for 16-bit transparency is larger than the one
  // byte the buffer stores.
  const int bytes = m_mask ? (m_maskFromTransparency ? m_transparencyBytes : 1) : GetBytesPerChannel(false);
  void* data = nullptr;
  int column = 0, row = 0, plane = 0;
  if (!GetRectData(rect, s, &data, &column, &row, &plane, false)) return false;
  const Steps to{column, row, plane};

  // Whole buffer pixels per tile, never below 256 image pixels a side.
  const int64_t bw = (std::max<int64_t>(m_record->inTileWidth, 256) + s - 1) / s;
  const int64_t bh = (std::max<int64_t>(m_record->inTileHeight, 256) + s - 1) / s;
  // Tile sides are multiples of s, so no averaging block straddles two tiles. With a 256-pixel
  // host tile and s = 3, bw is 86 and iw 258; a rectangle 1000 wide then takes (1000 + 257) / 258
  // = 4 tiles, the last cut to 226 pixels.
  const int64_t iw = bw * s, ih = bh * s;
  const int64_t across = (int64_t(rect.width) + iw - 1) / iw, down = (int64_t(rect.height) + ih - 1) / ih;

  // Rate one: the host must not downsample here, as the averaging below does that.
  m_record->inputRate = m_record->maskRate = kFixedOne;
  m_record->inputPadding = m_record->maskPadding = 0;
  m_record->outLoPlane = m_record->outHiPlane = 0;
  const tavRect empty = EmptyAt(rect);
  if (!m_mask) {
    m_record->inLoPlane = 0;
    m_record->inHiPlane = int16_t(channels - 1);
    SetHostMaskRect(m_record, &empty);
  } else if (m_maskFromTransparency) {
    m_record->inLoPlane = m_record->inHiPlane = m_record->inLayerPlanes;
    SetHostMaskRect(m_record, &empty);
  } else {
    m_record->inLoPlane = m_record->inHiPlane = 0;
    SetHostInRect(m_record, &empty);
  }
  SetHostOutRect(m_record, &empty);

  for (int64_t ty = 0; ty < down; ++ty) {
    for (int64_t tx = 0; tx < across; ++tx) {
      // The same tile twice, in image pixels for the request and in buffer pixels for the result,
      // each clipped to its own rectangle.
      const wxRect image = Intersect(wxRect(int(rect.x + tx * iw), int(rect.y + ty * ih), int(iw), int(ih)), rect);
      const wxRect buffer =
          Intersect(wxRect(int(scaled.x + tx * bw), int(scaled.y + ty * bh), int(bw), int(bh)), scaled);
      // Clipping can leave a tile with no image or buffer pixels at the right or bottom edge;
      // there is nothing to request for it.
      if (image.width <= 0 || image.height <= 0 || buffer.width <= 0 || buffer.height <= 0) continue;
      const tavRect request = ToTav(image);
      if (selection)
        SetHostMaskRect(m_record, &request);
      else
        SetHostInRect(m_record, &request);
      // A failure part way leaves the earlier tiles written, but the false return makes the whole
      // fill count as failed.
      if (!ReadHost(true)) return false;

      // First sample of the tile in channel 0; the averaging reaches the other channels through
      // the plane step in to.
      uint8_t* dst = static_cast<uint8_t*>(data) + int64_t(buffer.x - scaled.x) * column +
                     int64_t(buffer.y - scaled.y) * row;
      if (selection) {
        const uint8_t* src = static_cast<const uint8_t*>(m_record->maskData);
        if (src)
          HostSamples::AverageSamples8(1, s, image.width, image.height, Steps{1, m_record->maskRowBytes, 0}, src,
                                       buffer.width, buffer.height, to, dst);
        continue;
      }
      const uint8_t* src = static_cast<const uint8_t*>(m_record->inData);
      if (!src) continue;
      Steps from{m_record->inColumnBytes, m_record->inRowBytes, m_record->inPlaneBytes};
      // A host that takes alternate layouts reports steps for the layout it was asked for, and
      // these are used unchanged. Only interleaved delivery needs the fallback to packed steps.
      if (!m_record->supportsAlternateLayouts) {
        if (from.plane == 0 && channels > 1) from.plane = bytes;
        if (from.column == 0 || from.column * image.width > from.row) from.column = int64_t(channels) * bytes;
      }
      if (m_mask) {
        if (bytes == 2)
          HostSamples::AverageSamples16To8(1, s, image.width, image.height, from, src, buffer.width, buffer.height,
                                           to, dst);
        else
          HostSamples::AverageSamples8(1, s, image.width, image.height, from, src, buffer.width, buffer.height, to,
                                       dst);
      } else if (bytes == 2) {
        HostSamples::AverageSamples16(channels, s, image.width, image.height, from, src, buffer.width,
                                      buffer.height, to, dst);
      } else {
        HostSamples::AverageSamples8(channels, s, image.width, image.height, from, src, buffer.width, buffer.height,
                                     to, dst);
      }
    }
  }
  return true;
}
