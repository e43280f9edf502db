// The filter object of a filter instance.
#include "IPMFilterObject.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "DynamicParametersCommon.h"
#include "DynamicParametersHostIPM.h"
#include "HostRange16.h"
#include "IPMFilterBuffer.h"
#include "PreviewBuffer.h"
#include "PixelColor.h"

namespace {

// SupportsImageMode accepts these two modes and no other. FilterBlock, FilterBuffer, Preprocess
// and PostprocessBuffer return kTavStatusBadDepth while m_imageMode holds anything else.
constexpr int32_t kWorkingMode8 = 3;    // 8-bit RGB
constexpr int32_t kWorkingMode16 = 11;  // 16-bit RGB
constexpr int32_t kPlanar = 5;          // one plane per channel
// Also returned when the instance exists but lacks the callback that is needed (filter,
// updateParameter, prefilter or postfilter). A missing getFilterBounds is no error: SourceRect
// then goes on with the requested rectangle.
constexpr int32_t kNoEntry = -30100;    // the object was made without a filter
constexpr int32_t kNoMemory = -108;

using tav::hostrange::ToFilter;
using tav::hostrange::ToHost;

// Direction of the 16-bit range conversion. 8-bit work has to use kNone, because the packed branch
// of CopyPlanes hands rows with any other value to ConvertRow, which reads two bytes per sample.
enum class Convert { kNone, kToFilter, kToHost };

// Frees the image record. The last argument of tavImageCreate4Buffer settles the pixels: with 0
// the image owns the buffer it was given, with 1 the pixels stay with the caller.
struct ImageDeleter {
  void operator()(_tavImage* image) const { tavImageFree(image); }
};
using ImagePtr = std::unique_ptr<_tavImage, ImageDeleter>;

// Moves the origin and leaves the size alone, without any scaling: x 180 against an origin of 100
// gives 80. Both rectangles have to be in the same pixel units for the result to mean anything.
tavRect Relative(const tavRect& r, const tavRect& origin) { return tavRect{r.x - origin.x, r.y - origin.y, r.w, r.h}; }

// x / f and y / f truncated; w and h rounded up.
tavRect Scaled(const tavRect& r, int32_t f) { return tavRect{r.x / f, r.y / f, (r.w + f - 1) / f, (r.h + f - 1) / f}; }

// Takes the colour model (m_colourModel, 0 to 3), not an image mode number. Values outside 1 to 3
// count as RGB.
tavColorMode MapImageMode(int32_t colourModel) {
  switch (colourModel) {
    case 1: return tavColorModeCMYK;
    case 2: return tavColorModeGray;
    case 3: return tavColorModeLab;
    default: return tavColorModeRGB;
  }
}

bool Aligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// Planar pixels somewhere in memory: strides in bytes, w x h samples per plane.
struct Pixels {
  // Sample (k, y, x) lies at data + k * planeDistance + y * rowStride + x * columnStep. Samples
  // are packed when columnStep equals the bytes per sample, which the row conversions and the
  // image records rely on.
  uint8_t* data;
  int32_t columnStep;
  int32_t rowStride;
  int32_t planeDistance;
};

// One row of w packed 16-bit samples (s and d may be the same row).
void ConvertRow(const uint8_t* s, uint8_t* d, int32_t w, Convert convert) {
  // The row forms work through uint16_t pointers, so both addresses have to be even. Rows at odd
  // addresses take the memcpy loop below, which gives the same values one sample at a time.
  if (reinterpret_cast<uintptr_t>(s) % 2 == 0 && reinterpret_cast<uintptr_t>(d) % 2 == 0) {
    const uint16_t* in = reinterpret_cast<const uint16_t*>(s);
    uint16_t* out = reinterpret_cast<uint16_t*>(d);
    if (convert == Convert::kToFilter) {
      tav::hostrange::ToFilterRow(in, out, w);
    } else {
      tav::hostrange::ToHostRow(in, out, w);
    }
    return;
  }
  for (int32_t x = 0; x < w; ++x) {
    uint16_t v;
    std::memcpy(&v, s + 2 * x, 2);
    v = convert == Convert::kToFilter ? ToFilter(v) : ToHost(v);
    std::memcpy(d + 2 * x, &v, 2);
  }
}

// Copies w x h samples of each plane, converting 16-bit samples as asked.
void CopyPlanes(const Pixels& from, const Pixels& to, int32_t channels, int32_t bytes, int32_t w, int32_t h,
                Convert convert) {
  // Both sides keep their own strides, so this also packs spread samples and spreads packed ones.
  // Offsets are computed in 64 bits because a plane or row number times its stride can pass the
  // int32_t range.
  for (int32_t k = 0; k < channels; ++k) {
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* s = from.data + int64_t(k) * from.planeDistance + int64_t(y) * from.rowStride;
      uint8_t* d = to.data + int64_t(k) * to.planeDistance + int64_t(y) * to.rowStride;
      if (from.columnStep == bytes && to.columnStep == bytes) {
        if (convert == Convert::kNone) {
          // In-place use is allowed: with nothing to convert the row is already right, and memcpy
          // must not be given overlapping memory.
          if (d != s) std::memcpy(d, s, size_t(w) * size_t(bytes));
        } else {
          ConvertRow(s, d, w, convert);
        }
        continue;
      }
      // At least one side is not packed, so samples move one by one, each pointer by its own step.
      // The memcpy of two bytes keeps 16-bit samples at odd addresses legal.
      for (int32_t x = 0; x < w; ++x, s += from.columnStep, d += to.columnStep) {
        if (bytes == 1) {
          *d = *s;
          continue;
        }
        uint16_t v;
        std::memcpy(&v, s, 2);
        if (convert == Convert::kToFilter) v = ToFilter(v);
        if (convert == Convert::kToHost) v = ToHost(v);
        std::memcpy(d, &v, 2);
      }
    }
  }
}

// Bytes that planar pixels of these strides occupy, or -1 for strides that do not describe them.
int64_t PlanarBytes(const Pixels& p, int32_t channels, int32_t bytes, int32_t w, int32_t h) {
  // A column step below the sample size would make neighbouring samples overlap. The callers treat
  // -1 as a failed allocation and give up before touching any pixels.
  if (w <= 0 || h <= 0 || p.rowStride <= 0 || p.planeDistance <= 0 || p.columnStep < bytes) return -1;
  // Offset just past the last sample, raised below to whole planes so that padding after the last
  // row is covered too. For 3 channels of 100 x 50 8-bit samples, row stride 112 and plane
  // distance 5600: 11200 + 5488 + 99 + 1 = 16788 used, 16800 returned.
  const int64_t used = int64_t(channels - 1) * p.planeDistance + int64_t(h - 1) * p.rowStride +
                       int64_t(w - 1) * p.columnStep + bytes;
  return std::max<int64_t>(used, int64_t(channels) * p.planeDistance);
}

// An image over a new buffer with the strides of `like`, owned by the image. With from, the
// buffer starts as a copy of it; otherwise it starts cleared, so no stale memory reaches a result.
ImagePtr WorkingImage(const Pixels& like, const Pixels* from, Convert convert, int32_t channels, int32_t bytes,
                      int32_t w, int32_t h, tavSize size, tavRect tile, tavColorMode mode) {
  const int64_t total = PlanarBytes(like, channels, bytes, w, h);
  // The limit leaves room for the 15 alignment bytes within the int32_t range. Strides that
  // PlanarBytes refuses end here as well, as a null image.
  if (total < 0 || total > INT32_MAX - 15) return nullptr;
  uint8_t* raw = new (std::nothrow) uint8_t[size_t(total) + 15]();
  if (raw == nullptr) return nullptr;
  // First 16-byte boundary in raw: an address ending in 4 moves on by 12, one already on a
  // boundary by 0. The 15 spare bytes make room for the largest shift.
  uint8_t* data = raw + ((16 - (reinterpret_cast<uintptr_t>(raw) & 15)) & 15);
  if (from) CopyPlanes(*from, Pixels{data, like.columnStep, like.rowStride, like.planeDistance}, channels, bytes, w, h, convert);
  _tavImage* image = tavImageCreate4Buffer(size, tile, mode, bytes, like.rowStride, like.planeDistance, raw, 0);
  // Ownership passes to the image only when it was created, so after a failure the buffer still
  // has to be freed here. From then on ImagePtr frees both.
  if (image == nullptr) delete[] raw;
  return ImagePtr(image);
}

// An image over the caller's pixels in place.
ImagePtr InPlaceImage(const Pixels& p, int32_t bytes, tavSize size, tavRect tile, tavColorMode mode) {
  // The record receives no column step, so p.columnStep has to equal bytes already. The pixels
  // must outlive the returned image, which does not own them.
  return ImagePtr(tavImageCreate4Buffer(size, tile, mode, bytes, p.rowStride, p.planeDistance, p.data, 1));
}

// A one-plane grey image with its own cleared buffer.
ImagePtr MaskImage(tavSize size, tavRect tile, int32_t bytes, int64_t rowStride, int64_t planeBytes) {
  // rowStride and planeBytes come from 64-bit products, so an empty or oversized plane is refused
  // here, before anything is allocated.
  if (rowStride <= 0 || planeBytes <= 0 || planeBytes > INT32_MAX - 15) return nullptr;
  uint8_t* raw = new (std::nothrow) uint8_t[size_t(planeBytes) + 15]();
  if (raw == nullptr) return nullptr;
  _tavImage* image = tavImageCreate4Buffer(size, tile, tavColorModeGray, bytes, rowStride, planeBytes, raw, 0);
  if (image == nullptr) delete[] raw;
  return ImagePtr(image);
}

}  // namespace

// What one filter run works with. The shared pointer keeps the set alive and unchanged for the
// whole run, even if Preprocess publishes a newer one meanwhile; the generation is what a kept
// buffer compares its own with.
struct IPMFilterObject::Snapshot {
  std::shared_ptr<const ControlPointSet> points;
  uint64_t prefilterGeneration;
};

// m_points starts as an empty set and not as null, because the readers dereference it without a
// check.
IPMFilterObject::IPMFilterObject(_ipmEntryInstance* entry, DynamicParametersCommon* parameters,
                                 const tavSize* imageSize, const tavRect* rect, int32_t workingMode,
                                 const wxString& filterId)
    : FilterObjectPreview(parameters, imageSize, rect, workingMode),
      m_entry(entry),
      m_filterId(filterId),
      m_points(std::make_shared<ControlPointSet>()) {
  m_planeLayout = kPlanar;
}

IPMFilterObject::~IPMFilterObject() = default;

// Both results are RGB modes, chosen by sample depth: host mode 9 gives 3, host mode 12 gives 11.
// An unlisted host mode gives -1, which SupportsImageMode rejects.
int32_t IPMFilterObject::WorkingModeFor(int32_t hostMode) {
  switch (hostMode) {
    case 1: case 3: case 4: case 9: return kWorkingMode8;
    case 10: case 11: case 12: case 13: return kWorkingMode16;
    default: return -1;
  }
}

int32_t IPMFilterObject::ChoosePlaneLayout(int32_t) { return kPlanar; }
bool IPMFilterObject::SupportsImageMode(int32_t mode) { return mode == kWorkingMode8 || mode == kWorkingMode16; }
int32_t IPMFilterObject::SelectWorkingMode(int32_t hostMode) { return SetImageMode(WorkingModeFor(hostMode)); }
// The class matters more than the scale it holds: FilterBuffer takes its cached path only when the
// data is an IPMFilterData and the buffer an IPMFilterBuffer.
FilterData* IPMFilterObject::CreateFilterData(int32_t scale) { return new IPMFilterData(scale); }
int32_t IPMFilterObject::EstimateCost(FilterData*) { return 0; }

PreviewBufferFiltered* IPMFilterObject::CreatePreviewBuffer(const tavRect* imageRect, int32_t scale,
                                                            int32_t imageMode, const tavRect* sourceRect,
                                                            PreviewBuffer* source, FilterData* data,
                                                            ColourConverter* converter) {
  // imageMode is the host's mode and may differ from this object's working mode. The source
  // rectangle is stored as the buffer's filter rectangle, and FilterBuffer reads it back from
  // there when it goes through FilterBlock.
  auto* buffer = new IPMFilterBuffer(wxRect(imageRect->x, imageRect->y, imageRect->w, imageRect->h), scale,
                                     m_planeLayout, imageMode,
                                     wxRect(sourceRect->x, sourceRect->y, sourceRect->w, sourceRect->h), source, this,
                                     data, wxSize(m_imageSize.width, m_imageSize.height));
  SetWorkingRepresentation(buffer, imageMode, converter);
  return buffer;
}

// The lock covers just the copy of the pointer. The set behind it is const and is replaced rather
// than edited once published, so callers read it without a lock.
std::shared_ptr<const ControlPointSet> IPMFilterObject::GetControlPoints() const {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  return m_points;
}

uint64_t IPMFilterObject::GetControlPointGeneration() const { return GetControlPoints()->generation; }

IPMFilterObject::Snapshot IPMFilterObject::TakeSnapshot() const {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  return Snapshot{m_points, m_prefilterGeneration.load()};
}

// m_entryMutex lets one callback of the filter instance run at a time; the bounds, prefilter,
// postfilter and parameter calls take it too. It is not recursive, so it must not be held when
// this is called.
int32_t IPMFilterObject::CallFilter(IPM_CALL_FILTER* call) {
  if (m_entry == nullptr || m_entry->filter == nullptr) return kNoEntry;
  std::lock_guard<std::mutex> lock(m_entryMutex);
  return m_entry->filter(m_entry, call);
}

int32_t IPMFilterObject::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  if (m_entry == nullptr || m_entry->updateParameter == nullptr) return kNoEntry;
  // m_entryMutex is already held while the filter is being told of a parameter. An update that
  // comes back from inside that callback would wait for its own thread, so it is dropped and
  // reported as success.
  if (IsTellingFilter()) return 0;
  std::lock_guard<std::mutex> lock(m_entryMutex);
  // Marks this thread for as long as updateParameter runs and clears the mark on every way out. It
  // is declared after the lock and so destroyed before it: the mark is gone before another thread
  // can enter and set its own.
  struct Telling {
    std::atomic<std::thread::id>& thread;
    explicit Telling(std::atomic<std::thread::id>& t) : thread(t) { thread = std::this_thread::get_id(); }
    ~Telling() { thread = std::thread::id(); }
  } telling(m_tellingThread);
  return m_entry->updateParameter(m_entry, call);
}

bool IPMFilterObject::HasControlPoints() const {
  // The published set answers first and without the parameter store's help. An empty set is not
  // final, as it may just mean that Preprocess has not run yet.
  if (!GetControlPoints()->points.empty()) return true;
  // Before the first preprocessing pass (the render asks for its source first) the store tells.
  long n = 0;
  return m_parameters != nullptr && m_parameters->GetInt(m_filterId + ".ControlPointCount", &n) && n > 0;
}

// ---------------------------------------------------------------------------------------------

tavRect IPMFilterObject::GetSourceRect(const tavRect* request, int32_t factor) {
  return SourceRect(request, factor, HasControlPoints());
}

tavRect IPMFilterObject::GetPreviewSourceRect(const tavRect* request, int32_t factor) {
  return SourceRect(request, factor, true);
}

// Moves the request into coordinates relative to the filter rectangle at 1 / factor, lets the
// filter and then the control-point margin grow it, clips it to the scaled filter rectangle and
// scales it back to image pixels. pointMargin tells whether room for the mask is included.
tavRect IPMFilterObject::SourceRect(const tavRect* request, int32_t factor, bool pointMargin) {
  const int32_t f = std::max(factor, 1);
  const double scale = 1.0 / f;
  const tavRect req = Relative(*request, m_filterRect);
  const tavRect scaledFilter = Scaled(tavRect{0, 0, m_filterRect.w, m_filterRect.h}, f);

  IPM_CALL_GETFILTERBOUNDS bounds{};
  bounds.imageWidth = scaledFilter.w;
  bounds.imageHeight = scaledFilter.h;
  bounds.requested = Scaled(req, f);
  // Starting from the request means that a filter without getFilterBounds, or one that leaves
  // needed alone, reads exactly the pixels asked for.
  bounds.needed = bounds.requested;
  bounds.scale = scale;
  if (m_entry != nullptr && m_entry->getFilterBounds != nullptr) {
    std::lock_guard<std::mutex> lock(m_entryMutex);
    m_entry->getFilterBounds(m_entry, &bounds);  // only the grown rectangle matters
  }

  // The mask reads around its points only when there are points: without them it is one value.
  tavRect r = bounds.needed;
  if (pointMargin) {
    // The filter size stays in image pixels while the requested rectangle is already scaled; scale
    // is passed along to relate the two.
    const tavSize filterSize{m_filterRect.w, m_filterRect.h};
    tavRect margin;
    ControlPointMarginRect(&bounds.requested, &filterSize, &margin, scale);
    UnionRect(&bounds.needed, &margin, &r);
  }
  const int32_t clip[2] = {scaledFilter.w, scaledFilter.h};
  tavRectClip(&r, clip);

  // Back to image pixels, aligned to multiples of f and clipped to the image.
  const int64_t rx = int64_t(r.x) * f, ry = int64_t(r.y) * f, rw = int64_t(r.w) * f, rh = int64_t(r.h) * f;
  const int64_t u = rx + m_filterRect.x, v = ry + m_filterRect.y;
  const int64_t x0 = f * (u / f), y0 = f * (v / f);
  const int64_t X = std::max<int64_t>(x0, 0), Y = std::max<int64_t>(y0, 0);
  // The end is rounded up to a multiple of f counted from x0. With f = 4, r.x = 5, r.w = 10 and a
  // filter rectangle at x = 3: u = 23, x0 = 20, the pixels end before 63, and x1 = 20 + 4 * (46 /
  // 4) = 64.
  const int64_t x1 = x0 + f * ((rw + u - 1 + f - x0) / f);
  const int64_t y1 = y0 + f * ((rh + v - 1 + f - y0) / f);
  // Measured from the clipped start X, so what was cut off at the left edge is not added again on
  // the right. In the example above an image 60 wide gives 60 - 20 = 40.
  const int64_t W = std::min<int64_t>(x1, m_imageSize.width) - X;
  const int64_t H = std::min<int64_t>(y1, m_imageSize.height) - Y;
  return tavRect{int32_t(X), int32_t(Y), int32_t(W), int32_t(H)};
}

// ---------------------------------------------------------------------------------------------

// Working buffers kept across blocks and calls: a render asks for the same sizes tile after tile,
// and fresh memory costs more to touch than the filters take to fill it.
class IPMFilterObject::KeptBuffer {
 public:
  // At least `bytes` bytes on a 16-byte boundary, or null when they cannot be had. A new buffer
  // starts cleared; a kept one holds what the last block left.
  uint8_t* Get(int64_t bytes) {
    if (bytes < 0 || bytes > INT64_MAX - 15) return nullptr;
    if (bytes > m_size) {
      // The old buffer goes before the new one is requested, so the two are not held together.
      // With m_size at 0 a failed allocation leaves a consistent empty state, and the next call
      // tries again.
      m_raw.reset();
      m_size = 0;
      m_raw.reset(new (std::nothrow) uint8_t[size_t(bytes) + 15]());
      if (!m_raw) return nullptr;
      m_size = bytes;
    }
    uint8_t* raw = m_raw.get();
    return raw + ((16 - (reinterpret_cast<uintptr_t>(raw) & 15)) & 15);
  }

 private:
  std::unique_ptr<uint8_t[]> m_raw;
  // Usable bytes, without the 15 spare ones for alignment. It grows but does not shrink when
  // smaller blocks follow.
  int64_t m_size = 0;
};

// Wraps or copies the caller's pixels into two images, runs the filter from one to the other,
// blends the result with the source through the control-point mask, and converts or copies it back
// to the caller's layout. Nothing is cached between blocks except memory, so the filter runs on
// each call.
int32_t IPMFilterObject::FilterBlock(int32_t factor, const tavRect* srcRect, int32_t srcColumnStep,
                                     int32_t srcRowStride, int32_t srcPlaneDistance, void* srcData,
                                     const tavRect* dstRect, int32_t dstColumnStep, int32_t dstRowStride,
                                     int32_t dstPlaneDistance, void* dstData, FilterData*) {
  if (!SupportsImageMode(m_imageMode)) return kTavStatusBadDepth;
  // An empty destination is a success with nothing to do. It is tested before the source, so a
  // missing source is an error only when there are pixels to produce.
  if (dstRect->w <= 0 || dstRect->h <= 0) return 0;
  if (srcData == nullptr || dstData == nullptr || srcRect->w <= 0 || srcRect->h <= 0) return kTavStatusBadRect;
  const int32_t f = std::max(factor, 1);
  const int32_t bytes = m_bytesPerChannel;
  const tavColorMode mode = MapImageMode(m_colourModel);
  const tavRect srcRel = Relative(*srcRect, m_filterRect);
  const tavRect dstRel = Relative(*dstRect, m_filterRect);
  const tavSize size{Scaled(m_filterRect, f).w, Scaled(m_filterRect, f).h};
  const Pixels src{static_cast<uint8_t*>(srcData), srcColumnStep, srcRowStride, srcPlaneDistance};
  const Pixels dst{static_cast<uint8_t*>(dstData), dstColumnStep, dstRowStride, dstPlaneDistance};

  // One block at a time uses the kept buffers.
  std::lock_guard<std::mutex> keep(m_blockMutex);
  // Allocated at the first block and reused later. m_blockMutex stays held for the whole call
  // while the filter, state and snapshot locks are taken inside it, so code that needs both must
  // take m_blockMutex first.
  if (!m_kept) m_kept.reset(new (std::nothrow) KeptBuffer[3]);
  if (!m_kept) return kNoMemory;
  KeptBuffer& srcBuffer = m_kept[0];
  KeptBuffer& dstBuffer = m_kept[1];
  KeptBuffer& maskBuffer = m_kept[2];

  // Planar pixels on 16-byte boundaries are used in place: 8-bit ones as they are, 16-bit output
  // converted to the host's range where it lies. 16-bit input is converted into a copy (the
  // host's input block is not the plug-in's to change), and so is anything the image record
  // would have to move to a boundary.
  const bool copySrc = bytes == 2 || !Aligned(srcData) || srcColumnStep != bytes;
  const bool copyDst = !Aligned(dstData) || dstColumnStep != bytes;
  auto kept = [&](KeptBuffer& buffer, const Pixels& like, int32_t w, int32_t h) -> Pixels {
    // Keeps the row stride and plane distance of `like` but packs the columns. A null data pointer
    // stands for strides that make no sense as well as for lack of memory.
    const int64_t total = PlanarBytes(like, m_channels, bytes, w, h);
    uint8_t* data = total < 0 || total > INT32_MAX ? nullptr : buffer.Get(total);
    return Pixels{data, bytes, like.rowStride, like.planeDistance};
  };
  ImagePtr srcImage, dstImage;
  if (copySrc) {
    const Pixels work = kept(srcBuffer, Pixels{nullptr, bytes, srcRowStride, srcPlaneDistance}, srcRect->w, srcRect->h);
    if (work.data == nullptr) return kNoMemory;
    CopyPlanes(src, work, m_channels, bytes, srcRect->w, srcRect->h, bytes == 2 ? Convert::kToFilter : Convert::kNone);
    srcImage = InPlaceImage(work, bytes, size, srcRel, mode);
  } else {
    srcImage = InPlaceImage(src, bytes, size, srcRel, mode);
  }
  Pixels dstWork = dst;
  if (copyDst) {
    dstWork = kept(dstBuffer, Pixels{nullptr, bytes, dstRowStride, dstPlaneDistance}, dstRect->w, dstRect->h);
    if (dstWork.data == nullptr) return kNoMemory;
  }
  dstImage = InPlaceImage(dstWork, bytes, size, dstRel, mode);
  if (!srcImage || !dstImage) return kNoMemory;

  // Taken once per block, so the points and the base effect used below belong to the same set even
  // if a preprocessing pass ends in between.
  const Snapshot snap = TakeSnapshot();
  const double scale = f == 1 ? 1.0 : 1.0 / f;
  IPM_CALL_FILTER call{srcImage.get(), dstImage.get(), dstRel, scale, f == 1 ? 4 : 2, 0};
  int32_t result = CallFilter(&call);
  if (result != 0) return result;  // a failed filter writes nothing into the caller's pixels

  // Without control points and at a base effect of 100 % the mask is full everywhere and the
  // blend gives back the filtered pixels exactly: both are skipped.
  const ControlPointSet& set = *snap.points;
  if (!set.points.empty() || !(set.baseEffect == 1.0f)) {
    // The mask borrows the destination's row stride and plane distance, so one destination plane's
    // worth of bytes holds it.
    const int64_t planeBytes = dstPlaneDistance;
    uint8_t* maskData = planeBytes > 0 && planeBytes <= INT32_MAX ? maskBuffer.Get(planeBytes) : nullptr;
    if (maskData == nullptr) return kNoMemory;
    ImagePtr mask(tavImageCreate4Buffer(size, dstRel, tavColorModeGray, bytes, dstRowStride, planeBytes, maskData, 1));
    if (!mask) return kNoMemory;
    const tavSize filterSize{m_filterRect.w, m_filterRect.h};
    result = BuildControlPointMask(int32_t(set.points.size()), set.points.data(), &filterSize, &dstRel,
                                   srcImage.get(), set.baseEffect, scale, dstImage.get(), mask.get());
    // The destination image is both the filtered input and the output of the blend. That is fine
    // here because no later call needs the unblended pixels; FilterBuffer keeps them apart.
    if (result == 0) result = BlendByMask(&dstRel, srcImage.get(), dstImage.get(), mask.get(), dstImage.get());
  }

  // 16-bit results need this pass even when they were filtered in place, as they are still in the
  // filters' range; source and target are then the same rows. It also runs after a mask or blend
  // error, whose code is returned below.
  if (copyDst || bytes == 2) {
    CopyPlanes(dstWork, dst, m_channels, bytes, dstRect->w, dstRect->h, bytes == 2 ? Convert::kToHost : Convert::kNone);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------

namespace {

// An image of a preview buffer's pixels over its own rectangle: in place for 8-bit samples
// (through the preview wrapper), converted into a copy for 16-bit samples.
ImagePtr BufferImage(tavPreviewPixels* buffer, const tavRect& filterRect, int32_t channels, int32_t bytes,
                     tavColorMode mode, bool validate) {
  if (buffer == nullptr) return nullptr;
  if (bytes == 1) return ImagePtr(tavImageCreate4PreviewBuffer(&filterRect, buffer, validate));
  const int32_t f = std::max(buffer->GetScale(), 1);
  const tavRect rect = buffer->GetRect();
  Pixels p{nullptr, 0, 0, 0};
  const bool ok = validate ? buffer->GetValidRectData(&rect, f, &p.data, &p.columnStep, &p.rowStride,
                                                      &p.planeDistance, true)
                           : buffer->GetRectData(&rect, f, &p.data, &p.columnStep, &p.rowStride, &p.planeDistance, true);
  if (!ok || p.data == nullptr) return nullptr;
  const tavRect tile = Scaled(Relative(rect, filterRect), f);
  const tavRect whole = Scaled(tavRect{0, 0, filterRect.w, filterRect.h}, f);
  // Same rows and planes as the preview buffer but packed columns, because the image record cannot
  // describe a column step.
  const Pixels layout{nullptr, bytes, p.rowStride, p.planeDistance};
  return WorkingImage(layout, &p, Convert::kToFilter, channels, bytes, tile.w, tile.h, tavSize{whole.w, whole.h},
                      tile, mode);
}

}  // namespace

int32_t IPMFilterObject::FilterBuffer(PreviewBufferFiltered* buffer, FilterData* data) {
  if (!SupportsImageMode(m_imageMode)) return kTavStatusBadDepth;
  if (buffer == nullptr) return kTavStatusBadRect;
  tavPreviewPixels* dst = buffer->Pixels();
  const tavRect dstRect = dst->GetRect();
  if (dstRect.w <= 0 || dstRect.h <= 0) return 0;
  const int32_t f = std::max(dst->GetScale(), 1);
  const int32_t bytes = m_bytesPerChannel;
  const tavColorMode mode = MapImageMode(m_colourModel);
  tavPreviewPixels* src = buffer->GetSourceBuffer() ? buffer->GetSourceBuffer()->Pixels() : nullptr;

  // Both the buffer and its data must be of this object's own kinds for the cached path. Anything
  // else has no place to keep the filter's output and mask, and is filtered afresh through
  // FilterBlock.
  IPMFilterBuffer* kept = dynamic_cast<IPMFilterBuffer*>(buffer);
  if (kept == nullptr || data == nullptr || !data->IsKindOf(wxCLASSINFO(IPMFilterData))) {
    // Any other buffer: one block through FilterBlock, placed so that its rectangles made
    // relative to the filter rectangle are the buffer's scaled ones.
    Pixels d{nullptr, 0, 0, 0}, s{nullptr, 0, 0, 0};
    if (!dst->GetRectData(&dstRect, f, &d.data, &d.columnStep, &d.rowStride, &d.planeDistance, true)) {
      return kTavStatusBadRect;
    }
    const wxRect filterRect = buffer->GetFilterRect();
    tavRect srcRect{filterRect.x, filterRect.y, filterRect.width, filterRect.height};
    if (src == nullptr ||
        !src->GetValidRectData(&srcRect, f, &s.data, &s.columnStep, &s.rowStride, &s.planeDistance, true)) {
      return kTavStatusBadRect;
    }
    auto place = [&](const tavRect& r) {
      // FilterBlock subtracts the unscaled filter origin, so it is added back after scaling. With
      // a filter rectangle at x = 100, a buffer at 180 and f = 4: (180 - 100) / 4 = 20, placed at
      // 120, and FilterBlock arrives at 20 again.
      tavRect q = Scaled(Relative(r, m_filterRect), f);
      q.x += m_filterRect.x;
      q.y += m_filterRect.y;
      return q;
    };
    const tavRect srcBlock = place(srcRect), dstBlock = place(dstRect);
    return FilterBlock(f, &srcBlock, s.columnStep, s.rowStride, s.planeDistance, s.data, &dstBlock, d.columnStep,
                       d.rowStride, d.planeDistance, d.data, data);
  }

  // Cached path.
  const tavRect dstR = Scaled(Relative(dstRect, m_filterRect), f);
  // Sizes round up, so a partly covered last column still counts: a filter rectangle 101 wide at
  // factor 4 gives 26.
  const tavRect whole = Scaled(tavRect{0, 0, m_filterRect.w, m_filterRect.h}, f);
  const tavSize size{whole.w, whole.h};
  ImagePtr source = BufferImage(src, m_filterRect, m_channels, bytes, mode, true);
  if (!source) return kTavStatusBadRect;
  ImagePtr destination;
  Pixels out{nullptr, 0, 0, 0};
  // 8-bit results are blended straight into the preview buffer. 16-bit ones go to a separate image
  // in the filters' range, which is converted into the buffer at the end.
  if (bytes == 1) {
    destination.reset(tavImageCreate4PreviewBuffer(&m_filterRect, dst, false));
  } else if (dst->GetRectData(&dstRect, f, &out.data, &out.columnStep, &out.rowStride, &out.planeDistance, true)) {
    const Pixels layout{nullptr, bytes, out.rowStride, out.planeDistance};
    destination = WorkingImage(layout, nullptr, Convert::kNone, m_channels, bytes, dstR.w, dstR.h, size, dstR, mode);
  }
  if (!destination) return kTavStatusBadRect;

  if (kept->m_filtered == nullptr) kept->m_filtered = tavImageCreate4Image(destination.get(), &dstR);
  // Made at the first fill and reused by later ones. release() hands the image to the buffer,
  // whose destructor frees it.
  if (kept->m_mask == nullptr) {
    const int64_t row = int64_t(dstR.w) * bytes;
    kept->m_mask = MaskImage(size, dstR, bytes, row, row * dstR.h).release();
  }
  if (kept->m_filtered == nullptr || kept->m_mask == nullptr) return kNoMemory;

  const Snapshot snap = TakeSnapshot();
  const double scale = f == 1 ? 1.0 : 1.0 / f;
  int32_t result = 0;
  // Preprocess has to succeed once before a fill, as the generations start at 0 and nothing is
  // filtered until the object's is ahead. After the first pass 0 < 1 runs the filter; a moved
  // control point leaves 1 against 1, and the filter is skipped.
  if (kept->m_filterGeneration < snap.prefilterGeneration) {
    IPM_CALL_FILTER call{source.get(), kept->m_filtered, dstR, scale, 2, 0};
    result = CallFilter(&call);
    // Only a result the filter completed is kept as current: a failed run is retried next time.
    if (result != 0) return result;
    // The generation of the snapshot is recorded, not the current counter. If another prefilter
    // pass finished during the run, the buffer still counts as outdated and is filtered again at
    // the next fill.
    kept->m_filterGeneration = snap.prefilterGeneration;
  }
  const ControlPointSet& set = *snap.points;
  if (kept->m_controlPointGeneration < set.generation) {
    const tavSize filterSize{m_filterRect.w, m_filterRect.h};
    result = BuildControlPointMask(int32_t(set.points.size()), set.points.data(), &filterSize, &dstR, source.get(),
                                   set.baseEffect, scale, kept->m_filtered, kept->m_mask);
    if (result != 0) return result;  // the mask is rebuilt on the next fill
    kept->m_controlPointGeneration = set.generation;
  }
  // Runs on each fill, also when filter output and mask were both current. It writes to the
  // destination and leaves m_filtered unblended, so a later mask can be applied to the same filter
  // output.
  result = BlendByMask(&dstR, source.get(), kept->m_filtered, kept->m_mask, destination.get());
  if (result == 0 && bytes == 2) {
    const Pixels work{destination->data[0], bytes, out.rowStride, out.planeDistance};
    CopyPlanes(work, out, m_channels, bytes, dstR.w, dstR.h, Convert::kToHost);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------

int32_t IPMFilterObject::Preprocess(PreviewBuffer* buffer, int32_t) {
  // Brings the object up to date before buffers are filled: runs the prefilter if a parameter
  // changed, reads the control points, samples their colours from the source and publishes the new
  // set. The two generations it advances tell the buffers what to redo.
  if (!SupportsImageMode(m_imageMode)) return kTavStatusBadDepth;
  if (buffer == nullptr) return kTavStatusBadRect;
  tavPreviewPixels* source = buffer->Pixels();
  const int32_t f = std::max(source->GetScale(), 1);
  const double scale = 1.0 / f;
  ImagePtr image = BufferImage(source, m_filterRect, m_channels, m_bytesPerChannel, MapImageMode(m_colourModel), true);
  if (!image) return kTavStatusBadRect;

  // Called ahead of the test and not within it: on the first pass the generation check would
  // short-circuit, and the parameters would go unrecorded.
  const bool changed = SyncPrivateParameters();
  if (m_prefilterGeneration.load() == 0 || changed) {
    if (m_entry == nullptr || m_entry->prefilter == nullptr) return kNoEntry;
    IPM_CALL_PREFILTER call{image.get(), scale, 1, 0, 1, 0, 0};
    int32_t r;
    {
      std::lock_guard<std::mutex> lock(m_entryMutex);
      r = m_entry->prefilter(m_entry, &call);
    }
    if (r != 0) {
      // Forget what was recorded, so that the next pass runs the prefilter again.
      m_private.reset();
      return r;
    }
    // Reached only after a successful prefilter. Buffers whose own generation is now lower run the
    // filter again at their next fill.
    ++m_prefilterGeneration;
  }

  const std::shared_ptr<const ControlPointSet> old = GetControlPoints();
  auto next = std::make_shared<ControlPointSet>();
  bool cpChanged = false;
  const int32_t r = ReadControlPoints(*old, next.get(), &cpChanged);
  // An unreadable set is published as no points at full effect, for which FilterBlock skips mask
  // and blend. The error code is still returned.
  if (r != 0) {
    next->points.clear();
    next->baseEffect = 1.0f;
  }
  next->generation = old->generation;
  // The first pass counts as a change even without points, so that buffers at generation 0 build a
  // mask. The sequence is 0 to 1 at first, 1 again when nothing changed, then 2 after a point is
  // moved.
  if (old->generation == 0) cpChanged = true;
  if (cpChanged) next->generation = old->generation + 1;

  int32_t result = r;
  for (ControlPointSample& p : next->points) {
    // Points are stored in image pixels relative to the filter rectangle, the image is scaled: x =
    // 200 at factor 4 is sampled at 50. The last argument below shrinks in the same way, from 3.0
    // to 0.75.
    const tavPoint at{int32_t(p.x * scale), int32_t(p.y * scale)};
    tavColor colour{0.0, 0.0, 0.0};
    const int32_t sampled = tavImageGetPixelColor(image.get(), &at, &colour, 3.0 * scale);
    if (sampled != 0) {
      // The points after this one keep colour 0, and the set is still published along with the
      // error.
      result = sampled;
      break;
    }
    p.red = colour.red;
    p.green = colour.green;
    p.blue = colour.blue;
  }

  // Published whole: a filter call that already took the old set keeps it until it ends.
  std::lock_guard<std::mutex> lock(m_stateMutex);
  m_points = std::move(next);
  return result;
}

bool IPMFilterObject::SyncPrivateParameters() {
  if (!m_private) m_private = std::make_unique<DynamicParametersHostIPM>();
  if (m_parameters == nullptr) return false;
  const wxString prefix = m_filterId + ".";
  bool changed = false;
  // Held over the whole walk, so that no other thread using this lock can change the store under
  // the iterator.
  std::lock_guard<std::recursive_mutex> lock(m_parameters->GetMutex());
  for (auto it = m_parameters->BeginWithPrefix(prefix); it != m_parameters->End(); ++it) {
    const wxString full = it.GetName();
    // Drops everything up to the first dot, which leaves the bare parameter name as long as the
    // filter id itself contains no dot.
    const wxString shortName = full.AfterFirst('.');
    const ParamObject* param = it.GetParam();
    // Control points have their own generation. Leaving them out here is what lets a moved point
    // rebuild the mask without a new prefilter and filter run.
    if (shortName.StartsWith("ControlPoint") || shortName.StartsWith("AdvancedHistogram")) continue;
    if (param == nullptr || !param->IsRegistered()) continue;
    // The walk goes on after the first difference, so that one pass records all changed values and
    // the next finds them equal.
    if (!m_private->IsEqual(shortName, param)) {
      m_private->SetParam(shortName, param);
      changed = true;
    }
  }
  return changed;
}

int32_t IPMFilterObject::ReadControlPoints(const ControlPointSet& old, ControlPointSet* out, bool* changed) const {
  const wxString base = m_filterId + ".";
  // The whole set in one read: the dialog renumbers points under the same lock.
  std::unique_lock<std::recursive_mutex> whole;
  if (m_parameters != nullptr) whole = std::unique_lock<std::recursive_mutex>(m_parameters->GetMutex());
  bool differs = false;
  long value = 0;
  float s = 1.0f;
  // The slider holds percent: 85 becomes 0.85, and 100 becomes exactly 1, which FilterBlock tests
  // for. Without a stored value the effect stays full.
  if (m_parameters != nullptr && m_parameters->GetInt(base + "SliderBaseEffect", &value)) s = float(value / 100.0);
  differs = !(s == old.baseEffect);

  long n = 0;
  if (m_parameters == nullptr || !m_parameters->GetInt(base + "ControlPointCount", &n)) n = 0;
  if (n != long(old.points.size())) differs = true;
  out->baseEffect = s;
  out->points.clear();
  // The set is already empty at this point. Preprocess sees the nonzero result and publishes it
  // with full base effect.
  if (n < 0) {
    if (changed) *changed = true;
    return 2;
  }
  // Counts come from stored and scripted data: a hostile count must not drive the allocation.
  n = std::min<long>(n, kMaxControlPoints);

  out->points.resize(size_t(n));
  for (long i = 0; i < n; ++i) {
    const wxString point = base + wxString::Format("ControlPoint[%ld].", i);
    wxPoint pos(0, 0);
    double size = 0.0;
    long opacity = 0;
    if (m_parameters) {
      // A value missing from the store keeps the default set above: position 0, 0, size 0 and
      // opacity 0.
      m_parameters->GetPoint(point + "pos", &pos);
      m_parameters->GetDouble(point + "size", &size);
      m_parameters->GetInt(point + "opacity", &opacity);
    }
    // Sizes are relative to the point's maximum size: kept in 0..1.
    if (!(size >= 0.0)) size = 0.0;
    // NaN has become 0 already, as it fails the comparison above. A stored 1.7 becomes 1.
    if (size > 1.0) size = 1.0;
    ControlPointSample& p = out->points[size_t(i)];
    // Positions are stored in image coordinates and kept relative to the filter rectangle: 150
    // with the rectangle at 100 gives 50. The 64-bit difference is clamped, so extreme stored
    // values cannot overflow.
    p.x = int32_t(std::clamp<int64_t>(int64_t(pos.x) - m_filterRect.x, INT32_MIN, INT32_MAX));
    p.y = int32_t(std::clamp<int64_t>(int64_t(pos.y) - m_filterRect.y, INT32_MIN, INT32_MAX));
    p.size = float(size);
    p.opacity = float(opacity * 0.01);
    // Colours are not in the store; Preprocess samples them from the source image afterwards. They
    // also take no part in the comparison below.
    p.red = p.green = p.blue = 0.0;
    // Points are compared by index, so renumbering them counts as a change unless the values
    // match. Points beyond the old set need no test, since the differing count has set the flag.
    if (size_t(i) < old.points.size()) {
      const ControlPointSample& o = old.points[size_t(i)];
      if (p.x != o.x || p.y != o.y || !(p.size == o.size) || !(p.opacity == o.opacity)) differs = true;
    }
  }
  if (changed) *changed = differs;
  return 0;
}

// ---------------------------------------------------------------------------------------------

int32_t IPMFilterObject::PostprocessBuffer(PreviewBufferFiltered* filtered) {
  if (!SupportsImageMode(m_imageMode)) return kTavStatusBadDepth;
  if (filtered == nullptr) return kTavStatusBadRect;
  tavPreviewPixels* buffer = filtered->Pixels();
  tavPreviewPixels* sourceBuffer = filtered->GetSourceBuffer() ? filtered->GetSourceBuffer()->Pixels() : nullptr;
  const int32_t f = std::max(buffer->GetScale(), 1);
  const int32_t bytes = m_bytesPerChannel;
  const tavColorMode mode = MapImageMode(m_colourModel);
  ImagePtr source, result;
  // 8-bit buffers are wrapped in place, the source over its whole own rectangle, so here the
  // postfilter works on the preview's pixels themselves.
  if (bytes == 1) {
    if (sourceBuffer) source.reset(tavImageCreate4PreviewBuffer(&m_filterRect, sourceBuffer, false));
    result.reset(tavImageCreate4PreviewBuffer(&m_filterRect, buffer, false));
  } else {
    // Both over the buffer's own rectangle, converted in; nothing is written back.
    const tavRect rect = buffer->GetRect();
    const tavRect tile = Scaled(Relative(rect, m_filterRect), f);
    const tavRect whole = Scaled(tavRect{0, 0, m_filterRect.w, m_filterRect.h}, f);
    // Reads the same rectangle, the result buffer's, from whichever buffer it is given. Source and
    // result images therefore have equal tiles even when the source buffer covers more.
    auto copy = [&](tavPreviewPixels* from) -> ImagePtr {
      Pixels p{nullptr, 0, 0, 0};
      if (from == nullptr ||
          !from->GetValidRectData(&rect, f, &p.data, &p.columnStep, &p.rowStride, &p.planeDistance, true)) {
        return nullptr;
      }
      const Pixels layout{nullptr, bytes, p.rowStride, p.planeDistance};
      return WorkingImage(layout, &p, Convert::kToFilter, m_channels, bytes, tile.w, tile.h,
                          tavSize{whole.w, whole.h}, tile, mode);
    };
    source = copy(sourceBuffer);
    result = copy(buffer);
  }
  if (!source || !result) return kTavStatusBadRect;
  if (m_entry == nullptr || m_entry->postfilter == nullptr) return kNoEntry;
  // The images are local and end with this call, so the postfilter must not hold on to them. Its
  // result code is passed on unchanged.
  IPM_CALL_POSTFILTER call{source.get(), result.get(), 1.0 / f};
  std::lock_guard<std::mutex> lock(m_entryMutex);
  return m_entry->postfilter(m_entry, &call);
}
