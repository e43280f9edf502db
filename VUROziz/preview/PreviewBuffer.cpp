// The preview buffer base: storage and strides, validity, links, second representation and
// display copy.
#include "PreviewBuffer.h"

#include <cstring>
#include <limits>
#include <new>

#include <wx/listimpl.cpp>

#include "ColourConverter.h"

// Holds the pixels of one image rectangle at a 1:n scale and hands out pointers and strides into
// them. Fill, supplied by a derived class, writes the pixels; each successful run raises
// m_generation and sets m_valid, either in one go through RunFill or split into StartUpdate and
// Recompute. A second copy in another image mode follows the main pixels by comparing generations,
// while the display copy is refreshed just when UpdateDisplayCopy is called. Rectangles come in as
// unscaled image coordinates and are divided by the scale on access. Storage must be allocated
// before pixels can be read, and links hear of changes through NotifyLinks.
WX_DEFINE_LIST(PreviewBufferLinkList);
WX_DEFINE_LIST(BufferList);

wxIMPLEMENT_ABSTRACT_CLASS(PreviewBufferLink, wxObject);
wxIMPLEMENT_ABSTRACT_CLASS(PreviewBuffer, wxObject);

namespace {

// Rounds up to a multiple of 16, for n from 0 up: 0 stays 0, 33 becomes 48.
int64_t RaiseTo16(int64_t n) { return (n + 15) / 16 * 16; }

// Storage of storageSize bytes (an even count for 16-bit samples); null for other sample sizes or
// when memory runs out.
uint8_t* AllocateBytes(int64_t storageSize, int bytesPerChannel) {
  if (bytesPerChannel != 1 && bytesPerChannel != 2) return nullptr;
  if (storageSize <= 0) return nullptr;
  // The layouts' totals end in 15 spare bytes and so are odd; for 16-bit samples 79 becomes 78.
  const int64_t bytes = bytesPerChannel == 2 ? storageSize / 2 * 2 : storageSize;
  return new (std::nothrow) uint8_t[size_t(bytes)];
}

// Moves p up to the next multiple of 16, by 0 to 15 bytes. The result may lie inside the block, so
// the original pointer has to be kept for delete[].
uint8_t* Align16(uint8_t* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  // The outer % 16 turns a step of 16 into 0 when p is already aligned.
  return p + ((16 - a % 16) % 16);
}

template <typename T>
void Put(int* out, T value) {
  // Callers pass null for results they do not need. The narrowing loses nothing for strides from
  // ComputeLayout, which rejects rows and planes beyond the int range.
  if (out) *out = int(value);
}

inline uint32_t LoadSample(const uint8_t* p, int bytes) {
  if (bytes == 1) return *p;
  uint16_t v;
  // memcpy reads the sample in native byte order without requiring p to be aligned for uint16_t.
  std::memcpy(&v, p, 2);
  return v;
}

inline void StoreSample(uint8_t* p, int bytes, uint32_t v) {
  if (bytes == 1) {
    *p = uint8_t(v);
  } else {
    // Values are cut to the sample's width, not clamped, so the caller must scale them first.
    const uint16_t s = uint16_t(v);
    std::memcpy(p, &s, 2);
  }
}

}  // namespace

PreviewBuffer::PreviewBuffer() : m_rect(0, 0, 0, 0), m_scaledRect(0, 0, 0, 0) {}

PreviewBuffer::PreviewBuffer(const wxRect& rect, int scale, int planeLayout, int imageMode)
    : m_rect(rect), m_scale(scale), m_imageMode(imageMode), m_planeLayout(planeLayout) {
  // A scale below 1 would divide by zero everywhere; such a buffer never gets pixels.
  const int s = scale < 1 ? 1 : scale;
  // The origin is divided towards zero and the size is rounded up, so a partly covered last pixel
  // still gets a place: a width of 10 at scale 4 gives (10 + 3) / 4 = 3 columns. The sums are made
  // in 64 bits so that a huge width cannot overflow.
  m_scaledRect = wxRect(rect.x / s, rect.y / s, int((int64_t(rect.width) + s - 1) / s),
                        int((int64_t(rect.height) + s - 1) / s));
  // An unknown mode leaves the three format members at their initial values.
  DecodeImageMode(imageMode, &m_colourModel, &m_channels, &m_bytesPerChannel);
}

PreviewBuffer::~PreviewBuffer() {
  // The blocks are freed through the pointers that new returned; m_data and m_convData are aligned
  // addresses inside them and own nothing.
  delete[] m_storage;
  delete[] m_convStorage;
  delete[] m_displayCopy;
  m_links.Clear();
}

// Modes 1 and 10, 3 and 11, 4 and 13, 9 and 12 are pairs with the same model and channel count at
// 1 and 2 bytes per channel. Each output may be null, and none is written when the mode is
// unknown. Model 0 is the RGB one, which the conversions below test for.
bool PreviewBuffer::DecodeImageMode(int imageMode, int* colourModel, int* channels, int* bytesPerChannel) {
  int model, n, bytes;
  switch (imageMode) {
    case 1: model = 2; n = 1; bytes = 1; break;
    case 3: model = 0; n = 3; bytes = 1; break;
    case 4: model = 1; n = 4; bytes = 1; break;
    case 9: model = 3; n = 3; bytes = 1; break;
    case 10: model = 2; n = 1; bytes = 2; break;
    case 11: model = 0; n = 3; bytes = 2; break;
    case 12: model = 3; n = 3; bytes = 2; break;
    case 13: model = 1; n = 4; bytes = 2; break;
    default: return false;
  }
  if (colourModel) *colourModel = model;
  if (channels) *channels = n;
  if (bytesPerChannel) *bytesPerChannel = bytes;
  return true;
}

// Computes the distances in bytes between pixels, rows and channels. For 5 x 4 pixels with 3
// one-byte channels, layouts 0 and 1 give column 3, row 16, plane 1, total 79; layout 2 gives 1,
// 16, 5, 79; layout 5 gives 1, 16, 64, 207. The extra 15 bytes leave room for Align16.
bool PreviewBuffer::ComputeLayout(const wxSize& size, int channels, int bytesPerChannel, int planeLayout,
                                  int64_t* columnStride, int64_t* rowStride, int64_t* planeStride,
                                  int64_t* storageSize) {
  const int64_t W = size.x < 0 ? 0 : size.x, H = size.y < 0 ? 0 : size.y;
  const int64_t P = channels, B = bytesPerChannel;
  int64_t column, row, plane, total;
  switch (planeLayout) {
    case 0:
    case 1:
      // Channels are interleaved pixel by pixel.
      column = P * B;
      row = RaiseTo16(W * P * B);
      plane = B;
      total = row * H + 15;
      break;
    case 2:
      // Each row holds its channels one after another; the padding follows the last channel, so
      // the plane stride is the unpadded W * B.
      column = B;
      row = RaiseTo16(W * P * B);
      plane = W * B;
      total = row * H + 15;
      break;
    case 5:
      // Each channel is a complete image of its own, with every row padded.
      column = B;
      row = RaiseTo16(W * B);
      plane = row * H;
      total = plane * P + 15;
      break;
    default:
      return false;
  }
  // W, H below 2^31 and P x B at most 8 keep these products inside 64 bits; the accessors report
  // strides as int, so anything larger is no usable layout.
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  if (row > kMax || plane > kMax || total < 0) return false;
  if (columnStride) *columnStride = column;
  if (rowStride) *rowStride = row;
  if (planeStride) *planeStride = plane;
  if (storageSize) *storageSize = total;
  return true;
}

bool PreviewBuffer::ComputeLayout(int64_t* columnStride, int64_t* rowStride, int64_t* planeStride,
                                  int64_t* storageSize, bool converted) const {
  const bool conv = UseConverted(converted);
  return ComputeLayout(m_scaledRect.GetSize(), conv ? m_convChannels : m_channels,
                       conv ? m_convBytesPerChannel : m_bytesPerChannel, m_planeLayout, columnStride, rowStride,
                       planeStride, storageSize);
}

void PreviewBuffer::AllocateStorage() {
  if (m_scale < 1) return;
  int64_t column, row, plane, total;
  if (!ComputeLayout(m_scaledRect.GetSize(), m_channels, m_bytesPerChannel, m_planeLayout, &column, &row, &plane,
                     &total))
    return;
  // The new block is obtained before the old one is freed, so a failure leaves the previous pixels
  // and strides usable. The new bytes are uninitialised until Fill writes them.
  uint8_t* storage = AllocateBytes(total, m_bytesPerChannel);
  if (!storage) return;
  delete[] m_storage;
  m_storage = storage;
  m_data = Align16(storage);
  m_columnStride = column;
  m_rowStride = row;
  m_planeStride = plane;
  m_storageSize = total;
}

// ---- users and links ----

void PreviewBuffer::AddUser(PreviewBufferLink* link) {
  // A user without a link is counted too, but gets no notifications. Each AddUser needs one
  // RemoveUser with the same link, because the count drops there even if the link is not in the
  // list.
  if (link) m_links.Append(link);
  ++m_userCount;
}

void PreviewBuffer::RemoveUser(PreviewBufferLink* link) {
  if (link) m_links.DeleteObject(link);
  --m_userCount;
}

void PreviewBuffer::NotifyLinks(int how) {
  if (how == 1) {
    // Every link removes itself; one that does not is taken off here so the loop ends.
    while (PreviewBufferLinkList::compatibility_iterator node = m_links.GetFirst()) {
      // The link is fetched before the call because the callback may remove the node.
      PreviewBufferLink* link = node->GetData();
      link->OnBufferChanged(this, 1);
      // The node is read only if it is still the first one, as it may have been freed otherwise.
      // Comparing the link as well guards against a new node at the same address. Erasing here
      // does not lower m_userCount.
      if (m_links.GetFirst() == node && node->GetData() == link) m_links.Erase(node);
    }
    return;
  }
  PreviewBufferLinkList::compatibility_iterator node = m_links.GetFirst();
  while (node) {
    // The successor is taken first so that a callback may remove its own link; it must not remove
    // the one after it.
    PreviewBufferLinkList::compatibility_iterator next = node->GetNext();
    node->GetData()->OnBufferChanged(this, how);
    node = next;
  }
}

// ---- recomputation ----

void PreviewBuffer::RunFill() {
  Prepare();
  // Cleared before Fill, so that an Update arriving while Fill runs marks the buffer again instead
  // of being wiped out afterwards.
  m_outdated = false;
  m_valid = false;
  if (Fill()) {
    // A failed Fill leaves the generation alone and the buffer invalid, so the next
    // GetValidRectData tries again.
    ++m_generation;
    m_valid = true;
  }
}

// Without force this only marks the buffer and refreshes its cost; m_valid stays as it is, so the
// old pixels can still be shown until the refill. With force the fill runs at once in the calling
// thread.
void PreviewBuffer::Update(bool force) {
  m_outdated = true;
  UpdateCost();
  if (force) RunFill();
}

// The first half of RunFill, to be called before Recompute, which does the filling but neither
// prepares nor clears m_outdated.
void PreviewBuffer::StartUpdate() {
  Prepare();
  m_outdated = false;
}

bool PreviewBuffer::Recompute() {
  m_valid = false;
  const bool ok = Fill();
  if (ok) {
    ++m_generation;
    m_valid = true;
  }
  return ok;
}

// ---- pixels ----

bool PreviewBuffer::Contains(const wxRect& area) const {
  const int64_t x0 = m_rect.x, y0 = m_rect.y;
  const int64_t x1 = x0 + m_rect.width - 1, y1 = y0 + m_rect.height - 1;
  // Only the first and last pixel are tested, which is enough for a rectangle of at least 1 x 1.
  // With a width of 0 the last pixel lies left of the first, so such an area fails at the buffer's
  // left edge.
  const int64_t ax1 = int64_t(area.x) + area.width - 1, ay1 = int64_t(area.y) + area.height - 1;
  auto inside = [&](int64_t x, int64_t y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
  return inside(area.x, area.y) && inside(ax1, ay1);
}

// Gives the address of the area's first pixel as the buffer stands, without checking m_valid. The
// scale must equal the buffer's own; nothing is resampled. The pointer stays good until the
// storage is reallocated or freed.
bool PreviewBuffer::GetRectData(const wxRect& area, int scale, void** data, int* columnStride, int* rowStride,
                                int* planeStride, bool converted) {
  if (!Contains(area) || scale != m_scale || m_scale < 1) return false;
  // Offsets count scaled pixels from the buffer's corner: x 24 in a buffer starting at 16 is
  // column 2 at scale 4, and x 22 falls into column 1.
  const int64_t dx = (int64_t(area.x) - m_rect.x) / scale, dy = (int64_t(area.y) - m_rect.y) / scale;
  if (UseConverted(converted)) {
    if (data) *data = m_convData + dx * m_convColumnStride + dy * m_convRowStride;
    Put(columnStride, m_convColumnStride);
    Put(rowStride, m_convRowStride);
    Put(planeStride, m_convPlaneStride);
    return true;
  }
  if (!m_data) return false;
  if (data) *data = m_data + dx * m_columnStride + dy * m_rowStride;
  Put(columnStride, m_columnStride);
  Put(rowStride, m_rowStride);
  Put(planeStride, m_planeStride);
  return true;
}

bool PreviewBuffer::GetValidRectData(const wxRect& area, int scale, void** data, int* columnStride, int* rowStride,
                                     int* planeStride, bool converted) {
  if (!Contains(area) || scale != m_scale) return false;
  converted = UseConverted(converted);
  // The fill has to come before the conversion, which reads the main pixels and notices new ones
  // by their generation.
  if (!m_valid) RunFill();
  if (converted) UpdateConversion();
  return GetRectData(area, scale, data, columnStride, rowStride, planeStride, converted);
}

// Reads without filling first; false when the point is outside or there is no storage. Channels
// beyond the format's count are returned as 0.
bool PreviewBuffer::GetPixel(const wxPoint& point, int16_t values[4], bool converted) {
  void* p = nullptr;
  int plane = 0;
  if (!GetRectData(wxRect(point.x, point.y, 1, 1), m_scale, &p, nullptr, nullptr, &plane, converted)) return false;
  const int n = GetChannels(converted), bytes = GetBytesPerChannel(converted);
  for (int k = 0; k < 4; ++k) {
    if (k >= n) {
      values[k] = 0;
      continue;
    }
    const uint32_t v = LoadSample(static_cast<uint8_t*>(p) + int64_t(k) * plane, bytes);
    // 16-bit samples are scaled with 32768 as full value: 32768 gives 255 and 16384 gives 127.
    values[k] = int16_t(bytes == 1 ? v : v * 255 / 32768);
  }
  return true;
}

// ---- second representation ----

void PreviewBuffer::FreeConversion() {
  delete[] m_convStorage;
  m_convStorage = nullptr;
  m_convData = nullptr;
}

void PreviewBuffer::SetConversionMode(int imageMode, ColourConverter* converter) {
  m_convImageMode = imageMode;
  // A second call replaces the first representation.
  FreeConversion();
  // The buffer's own mode needs no second representation, and the old one is already gone at this
  // point.
  if (imageMode == m_imageMode) return;
  if (!DecodeImageMode(imageMode, &m_convColourModel, &m_convChannels, &m_convBytesPerChannel)) return;
  AllocateConversionStorage();
  // Makes the next UpdateConversion convert once a fill has raised m_generation above 0.
  m_convGeneration = 0;
  m_converter = converter;
}

void PreviewBuffer::AllocateConversionStorage() {
  if (m_scale < 1) return;
  int64_t column, row, plane, total;
  // Uses the same scaled size and plane layout as the main pixels, so a pixel has the same column
  // and row in both and only the strides differ.
  if (!ComputeLayout(m_scaledRect.GetSize(), m_convChannels, m_convBytesPerChannel, m_planeLayout, &column, &row,
                     &plane, &total))
    return;
  uint8_t* storage = AllocateBytes(total, m_convBytesPerChannel);
  if (!storage) return;
  delete[] m_convStorage;
  m_convStorage = storage;
  m_convData = Align16(storage);
  m_convColumnStride = column;
  m_convRowStride = row;
  m_convPlaneStride = plane;
}

void PreviewBuffer::UpdateConversion() {
  // Costs nothing while the main pixels are unchanged, so it can be called before every access.
  if (!m_convData || m_convGeneration == m_generation) return;
  if (m_convColourModel == 0 && m_converter && m_data) {
    m_converter->ConvertToRGB(m_scaledRect.GetSize(), m_colourModel, m_bytesPerChannel, int(m_columnStride),
                              int(m_rowStride), int(m_planeStride), m_data, m_convBytesPerChannel,
                              int(m_convColumnStride), int(m_convRowStride), int(m_convPlaneStride), m_convData);
  }
  // Recorded even if no conversion was possible, so the attempt is not repeated until the next
  // successful fill.
  m_convGeneration = m_generation.load();
}

// The way back: overwrites the main pixels from the RGB representation. Neither generation
// changes, so UpdateConversion does not convert the same pixels again afterwards.
void PreviewBuffer::CommitConversion() {
  if (!m_convData || m_convColourModel != 0 || !m_converter || !m_data) return;
  m_converter->ConvertFromRGB(m_scaledRect.GetSize(), m_colourModel, m_convBytesPerChannel, int(m_convColumnStride),
                              int(m_convRowStride), int(m_convPlaneStride), m_convData, m_bytesPerChannel,
                              int(m_columnStride), int(m_rowStride), int(m_planeStride), m_data);
}

// ---- display copy ----

void PreviewBuffer::EnableDisplayCopy(ColourConverter* converter) {
  // RGB buffers get no display copy, so GetDisplayCopyData returns false for them.
  if (m_colourModel == 0) return;
  const int64_t bytes = int64_t(m_scaledRect.width) * m_scaledRect.height * 3;
  // The row stride of three bytes per pixel must fit an int.
  if (bytes <= 0 || m_scaledRect.width > std::numeric_limits<int32_t>::max() / 3) return;
  uint8_t* copy = new (std::nothrow) uint8_t[size_t(bytes)];
  if (!copy) return;
  delete[] m_displayCopy;
  m_displayCopy = copy;
  // The copy is black until UpdateDisplayCopy runs.
  std::memset(m_displayCopy, 0, size_t(bytes));
  m_displayConverter = converter;
}

// Converts the whole buffer on each call, with no generation check, so it belongs after a fill.
void PreviewBuffer::UpdateDisplayCopy() {
  if (!m_displayConverter || !m_displayCopy || !m_data) return;
  m_displayConverter->ConvertToDisplay(m_scaledRect.GetSize(), m_colourModel, m_bytesPerChannel, int(m_columnStride),
                                       int(m_rowStride), int(m_planeStride), m_data, m_displayCopy);
}

bool PreviewBuffer::GetDisplayCopyData(const wxRect& area, int scale, uint8_t** data, int* columnStride,
                                       int* rowStride, int* planeStride) {
  if (!Contains(area) || scale != m_scale || !m_displayCopy) return false;
  // Rows are packed without the padding of the main storage: 5 pixels take 15 bytes.
  const int64_t row = int64_t(m_scaledRect.width) * 3;
  if (data)
    *data = m_displayCopy + ((int64_t(area.x) - m_rect.x) / scale) * 3 + ((int64_t(area.y) - m_rect.y) / scale) * row;
  Put(columnStride, 3);
  Put(rowStride, row);
  Put(planeStride, 1);
  return true;
}

// ---- the kernels' view ----

tavRect PreviewBuffer::PixelsView::GetRect() const {
  const wxRect r = m_owner->GetRect();
  return tavRect{r.x, r.y, r.width, r.height};
}

tavRect PreviewBuffer::PixelsView::GetScaledRect() const {
  const wxRect r = m_owner->GetScaledRect();
  return tavRect{r.x, r.y, r.width, r.height};
}

// Translates the kernels' plain rectangle and byte pointer to the owner's types. On false, *data
// is left untouched.
bool PreviewBuffer::PixelsView::GetRectData(const tavRect* rect, int32_t scale, uint8_t** data, int32_t* columnStride,
                                            int32_t* rowStride, int32_t* planeStride, bool converted) {
  void* p = nullptr;
  if (!m_owner->GetRectData(wxRect(rect->x, rect->y, rect->w, rect->h), scale, &p, columnStride, rowStride,
                            planeStride, converted))
    return false;
  if (data) *data = static_cast<uint8_t*>(p);
  return true;
}

// Unlike GetRectData this may run the owner's Fill in the calling thread.
bool PreviewBuffer::PixelsView::GetValidRectData(const tavRect* rect, int32_t scale, uint8_t** data,
                                                 int32_t* columnStride, int32_t* rowStride, int32_t* planeStride,
                                                 bool converted) {
  void* p = nullptr;
  if (!m_owner->GetValidRectData(wxRect(rect->x, rect->y, rect->w, rect->h), scale, &p, columnStride, rowStride,
                                 planeStride, converted))
    return false;
  if (data) *data = static_cast<uint8_t*>(p);
  return true;
}

// ---- stand-alone conversions ----

void SpreadGreyToPlanes(const wxSize& size, const void* source, int sourceBytesPerChannel, int sourceColumnStride,
                        int sourceRowStride, void* destination, int destinationBytesPerChannel,
                        int destinationColumnStride, int destinationRowStride, int destinationPlaneStride) {
  if (!source || !destination) return;
  const uint8_t* src = static_cast<const uint8_t*>(source);
  uint8_t* dst = static_cast<uint8_t*>(destination);
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x) {
      uint32_t v = LoadSample(src + int64_t(y) * sourceRowStride + int64_t(x) * sourceColumnStride,
                              sourceBytesPerChannel);
      // Depths are matched by a shift of 8 bits: 200 becomes 51200, and 51200 becomes 200 again.
      // This treats 16-bit samples as spanning all 16 bits, unlike GetPixel.
      if (sourceBytesPerChannel == 1 && destinationBytesPerChannel == 2) v <<= 8;
      if (sourceBytesPerChannel == 2 && destinationBytesPerChannel == 1) v >>= 8;
      uint8_t* d = dst + int64_t(y) * destinationRowStride + int64_t(x) * destinationColumnStride;
      // The same value goes into three channels one plane stride apart, so interleaved and planar
      // destinations both work.
      for (int k = 0; k < 3; ++k) StoreSample(d + int64_t(k) * destinationPlaneStride, destinationBytesPerChannel, v);
    }
  }
}

// Takes the plain mean of three channels, unweighted and rounded down. Null pointers or an empty
// size do nothing.
void AverageToGrey(const wxSize& size, const void* source, int sourceBytesPerChannel, int sourceColumnStride,
                   int sourceRowStride, int sourcePlaneStride, void* destination, int destinationBytesPerChannel,
                   int destinationColumnStride, int destinationRowStride) {
  if (!source || !destination) return;
  const uint8_t* src = static_cast<const uint8_t*>(source);
  uint8_t* dst = static_cast<uint8_t*>(destination);
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x) {
      const uint8_t* s = src + int64_t(y) * sourceRowStride + int64_t(x) * sourceColumnStride;
      const uint32_t sum = LoadSample(s, sourceBytesPerChannel) +
                           LoadSample(s + sourcePlaneStride, sourceBytesPerChannel) +
                           LoadSample(s + 2 * int64_t(sourcePlaneStride), sourceBytesPerChannel);
      // Dividing by 768 is the mean and the drop to 8 bits in one step: 2560, 5120 and 10240 add
      // up to 17920 and give 23. The 8-bit samples 10, 20 and 40 also give 23, or 23 << 8 = 5888
      // in a 16-bit destination.
      uint32_t v;
      if (sourceBytesPerChannel == 1)
        v = destinationBytesPerChannel == 1 ? sum / 3 : (sum / 3) << 8;
      else
        v = destinationBytesPerChannel == 1 ? sum / 768 : sum / 3;
      StoreSample(dst + int64_t(y) * destinationRowStride + int64_t(x) * destinationColumnStride,
                  destinationBytesPerChannel, v);
    }
  }
}
