// The blur entries: checks in a fixed order, the choice of pipeline and member, and the
// adapters between the image record and the blur cores.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "BlurFrame.h"
#include "BlurLevels.h"
#include "tavBlur.h"
#include "tavBoundary.h"

namespace tav::blur {

namespace {

bool Holds(const tavRect& outer, int64_t x, int64_t y, int64_t w, int64_t h) {
  return outer.x <= x && outer.y <= y && x + w <= int64_t(outer.x) + outer.w && y + h <= int64_t(outer.y) + outer.h;
}

bool Inside(const tavRect& r, const _tavImage* img) {
  return r.x >= 0 && r.y >= 0 && int64_t(r.x) + r.w <= img->width && int64_t(r.y) + r.h <= img->height;
}

// How the pixels of two images meet in memory. Records are compared by the bytes their tiles
// span, not by their buffer addresses: two records can describe the same memory from
// different addresses (a copy of a record, an offset view).
enum class Sharing {
  None,         // writing one never changes what the other holds
  SamePlaces,   // the tiles that meet are the same tiles: each pixel has one address in both
  Other,        // pixels of one lie under other pixels of the other
};

struct Span {
  uintptr_t lo = 0, hi = 0;  // bytes [lo, hi)
};

// Every byte a tile's samples can occupy, all planes and rows.
Span TileSpan(const _tavImage* img, int32_t t) {
  const tavRect& r = img->tileRect[t];
  if (img->data == nullptr || img->data[t] == nullptr || r.w <= 0 || r.h <= 0 || img->channels <= 0) return {};
  const int64_t planes = int64_t(img->channels - 1) * img->planeDistance[t];
  const int64_t rows = int64_t(r.h - 1) * img->rowStride[t];
  const int64_t low = std::min<int64_t>(0, planes) + std::min<int64_t>(0, rows);
  const int64_t high = std::max<int64_t>(0, planes) + std::max<int64_t>(0, rows) +
                       int64_t(r.w) * std::max<int32_t>(1, tavImageBytesPerSample(img));
  const uintptr_t base = reinterpret_cast<uintptr_t>(img->data[t]);
  return {base + uintptr_t(low), base + uintptr_t(high)};
}

bool SameTile(const _tavImage* a, int32_t i, const _tavImage* b, int32_t j) {
  const tavRect& ra = a->tileRect[i];
  const tavRect& rb = b->tileRect[j];
  return a->data[i] == b->data[j] && a->rowStride[i] == b->rowStride[j] &&
         a->planeDistance[i] == b->planeDistance[j] && ra.x == rb.x && ra.y == rb.y && ra.w == rb.w &&
         ra.h == rb.h && a->channels == b->channels && tavImageBytesPerSample(a) == tavImageBytesPerSample(b);
}

Sharing PixelSharing(const _tavImage* a, const _tavImage* b) {
  if (a == b) return Sharing::SamePlaces;
  Sharing found = Sharing::None;
  for (int32_t i = 0; i < a->tileCount; ++i) {
    const Span sa = TileSpan(a, i);
    if (sa.lo == sa.hi) continue;
    for (int32_t j = 0; j < b->tileCount; ++j) {
      const Span sb = TileSpan(b, j);
      if (sb.lo == sb.hi || sa.hi <= sb.lo || sb.hi <= sa.lo) continue;
      if (!SameTile(a, i, b, j)) return Sharing::Other;
      found = Sharing::SamePlaces;
    }
  }
  return found;
}

int32_t Clamp(int64_t v, int64_t lo, int64_t hi) { return int32_t(v < lo ? lo : (v > hi ? hi : v)); }

// Source rows through the image's region operations: one lock when a tile holds every row the
// blur reads, otherwise one row strip at a time, whose columns may lie in tiles side by side.
// Columns and rows are clamped into the image, so only the clamped read area is ever locked.
class ImageRowReader : public RowReader {
 public:
  ImageRowReader(_tavImage* img, int64_t x, int64_t y, int64_t w, int64_t h) : img_(img), x_(x), y_(y), w_(w), h_(h) {
    width = img->width;
    height = img->height;
    bytesPerSample = tavImageDepthClass(img->bitsPerPixel) == 2 ? 2 : 1;
    // The clamped read area: corners clamped into the image, sizes at least 1.
    cx_ = Clamp(x, 0, width - 1);
    cy_ = Clamp(y, 0, height - 1);
    cw_ = Clamp(w - (cx_ - x), 1, width - cx_);
    ch_ = Clamp(h - (cy_ - y), 1, height - cy_);
    originX = cx_;
    const tavRect first{cx_, cy_, 1, 1};
    img_->procs->LockRegion(img_, &first, kTavLockRead, &region_);
    locked_ = true;
    if (region_.tiles && Holds(region_.tiles[0].rect, cx_, cy_, cw_, ch_)) {
      whole_ = true;
    } else {
      Unlock();
    }
  }
  ~ImageRowReader() override { Unlock(); }
  std::unique_ptr<RowReader> Fork() const override {
    return std::make_unique<ImageRowReader>(img_, x_, y_, w_, h_);
  }

  bool Row(int32_t y, SourceRow* row) override {
    if (whole_) {
      Place(region_.tiles[0], y, row);
      return true;
    }
    if (locked_ && Find(y, row)) return true;
    Unlock();
    const tavRect strip{cx_, y, cw_, 1};
    img_->procs->LockRegion(img_, &strip, kTavLockRead, &region_);
    locked_ = true;
    return Find(y, row);
  }

 private:
  void Place(const tavImageTile& t, int32_t y, SourceRow* row) const {
    row->data = t.data + int64_t(y - t.rect.y) * t.rowStride + int64_t(cx_ - t.rect.x) * bytesPerSample;
    row->planeDistance = t.planeDistance;
    row->pieces = nullptr;
    row->pieceCount = 0;
  }
  // Row y of the read area from the region held: one tile holding it, or tiles side by side
  // that together hold it without a gap. false when the region has no such tiles.
  bool Find(int32_t y, SourceRow* row) {
    if (!region_.tiles) return false;
    if (Holds(region_.tiles[0].rect, cx_, y, cw_, 1)) {
      Place(region_.tiles[0], y, row);
      return true;
    }
    const int64_t count = int64_t(region_.tileColumns) * region_.tileRows;
    pieces_.clear();
    const int64_t end = int64_t(cx_) + cw_;
    for (int64_t next = cx_; next < end;) {
      const tavImageTile* found = nullptr;
      for (int64_t i = 0; i < count && !found; ++i) {
        const tavRect& r = region_.tiles[i].rect;
        if (r.w > 0 && Holds(r, next, y, 1, 1)) found = &region_.tiles[i];
      }
      if (!found) return false;
      RowPiece piece;
      piece.x0 = next;
      piece.x1 = std::min<int64_t>(end, int64_t(found->rect.x) + found->rect.w);
      piece.data = found->data + int64_t(y - found->rect.y) * found->rowStride +
                   (next - found->rect.x) * bytesPerSample;
      piece.planeDistance = found->planeDistance;
      pieces_.push_back(piece);
      next = piece.x1;
    }
    row->data = nullptr;
    row->planeDistance = 0;
    row->pieces = pieces_.data();
    row->pieceCount = int32_t(pieces_.size());
    return true;
  }
  void Unlock() {
    if (locked_) img_->procs->UnlockRegion(img_, &region_);
    locked_ = false;
  }
  _tavImage* img_;
  int64_t x_, y_, w_, h_;
  tavImageRegion region_{};
  bool locked_ = false, whole_ = false;
  int32_t cx_ = 0, cy_ = 0, cw_ = 1, ch_ = 1;
  std::vector<RowPiece> pieces_;
};

// Plane 0 of the destination rectangle, written sample by sample (grey blur).
class ImagePlaneWriter : public PlaneWriter {
 public:
  ImagePlaneWriter(_tavImage* img, const tavRect& rect) : img_(img), rect_(rect) {
    bytesPerSample = tavImageDepthClass(img->bitsPerPixel) == 2 ? 2 : 1;
    img_->procs->LockRegion(img_, &rect_, kTavLockSamples, &region_);
    ok_ = region_.tiles && Holds(region_.tiles[0].rect, rect.x, rect.y, rect.w, rect.h);
  }
  ~ImagePlaneWriter() override { img_->procs->UnlockRegion(img_, &region_); }
  bool ok() const { return ok_; }
  uint8_t* Row(int32_t y) override {
    const tavImageTile& t = region_.tiles[0];
    return t.data + int64_t(y - t.rect.y) * t.rowStride + int64_t(rect_.x - t.rect.x) * bytesPerSample;
  }

 private:
  _tavImage* img_;
  tavRect rect_;
  tavImageRegion region_{};
  bool ok_ = false;
};

// Three planes of the destination rectangle through output runs of the level.
class ImageRunWriter : public RunWriter {
 public:
  ImageRunWriter(_tavImage* img, const tavRect& rect, int32_t level) : img_(img), level_(level), rect_(rect) {
    bytesPerSample_ = tavImageDepthClass(img->bitsPerPixel) == 2 ? 2 : 1;
    runBytes_ = tavRunBytes(level == kTavLevelSSE2 || level == kTavLevelSSE ? level : kTavLevelPortable);
    const bool wide = bytesPerSample_ == 2;
    if (level == kTavLevelSSE2) flush_ = wide ? FlushRun16SSE2 : FlushRun8SSE2;
    else if (level == kTavLevelSSE) flush_ = wide ? FlushRun16SSE : FlushRun8SSE;
    else flush_ = wide ? FlushRun16 : FlushRun8;
    open_ = tavOutputRunOpen(&run_, img, &rect_);
    ok_ = open_ && Holds(run_.tile.rect, rect.x, rect.y, rect.w, rect.h);
  }
  // Closing flushes the last run and fences the non-temporal stores of the SSE levels.
  ~ImageRunWriter() override {
    if (open_) tavOutputRunClose(&run_, flush_);
  }
  bool ok() const { return ok_; }
  std::unique_ptr<RunWriter> Fork() const override {
    auto other = std::make_unique<ImageRunWriter>(img_, rect_, level_);
    if (!other->ok()) return nullptr;
    return other;
  }

  void WriteRow(int32_t y, const uint32_t* p0, const uint32_t* p1, const uint32_t* p2) override {
    tavOutputRunStartRow(&run_, rect_.x, y, bytesPerSample_, runBytes_, flush_);
    const uint32_t* planes[3] = {p0, p1, p2};
    for (int32_t k = 0; k < rect_.w; ++k) {
      for (int p = 0; p < 3; ++p) {
        if (bytesPerSample_ == 1) {
          run_.runBuffer[p][run_.runCount] = static_cast<uint8_t>(planes[p][k]);
        } else {
          const uint16_t v = static_cast<uint16_t>(planes[p][k]);
          std::memcpy(&run_.runBuffer[p][2 * run_.runCount], &v, sizeof v);
        }
      }
      if (++run_.runCount == run_.runLimit) flush_(&run_);
    }
  }

 private:
  tavOutputRun run_{};
  _tavImage* img_;
  int32_t level_;
  tavRect rect_;
  int32_t bytesPerSample_ = 1;
  int32_t runBytes_ = 64;
  void (*flush_)(tavOutputRun*) = nullptr;
  bool open_ = false, ok_ = false;
};

// Runs body and turns an escaping exception into a status: nothing crosses the suite's
// C boundary.
template <class Body>
int32_t Guarded(Body&& body) noexcept {
  return tavGuardBoundary(kStatusNoMemory, kStatusBadArea, std::forward<Body>(body));
}

bool RadiusUsable(double radius) { return std::isfinite(radius) && radius >= 0.0 && radius < kMaxLinearRadius; }

// Shared tail of the checks: an empty rectangle is done, one leaving an image is refused.
// Returns -1 when the blur should go on.
int32_t CheckRect(const tavRect* rect, const _tavImage* src, const _tavImage* dst) {
  if (rect->w <= 0 || rect->h <= 0) return kStatusDone;
  if (!Inside(*rect, src) || !Inside(*rect, dst)) return kStatusBadArea;
  return -1;
}

int32_t LinearColor(_tavImage* src, _tavImage* dst, const tavRect* rect, double radius, int32_t level) {
  const int32_t srcClass = tavImageDepthClass(src->bitsPerPixel);
  if (srcClass == 0) return kStatusBadDepth;
  const int32_t dstClass = tavImageDepthClass(dst->bitsPerPixel);
  if (dstClass == 0) return kStatusDone;  // a CMYK destination: nothing written
  // The members write three planes, and 16-bit results have no 8-bit member.
  if (src->channels != 3 || dst->channels != 3 || srcClass > dstClass) return kStatusBadDepth;
  if (!RadiusUsable(radius)) return kStatusBadArea;
  const int32_t rc = CheckRect(rect, src, dst);
  if (rc >= 0) return rc;
  if (radius == 0.0) return tavImageCopyRect(src, dst, rect, 7);

  const bool fine = srcClass == 1 && dstClass == 2;
  ColorJob job;
  job.rect = {rect->x, rect->y, rect->w, rect->h};
  // Fine values enter shifted left by 8, so their sums are planned like 16-bit samples.
  job.plan = MakeColorPlan(radius, srcClass == 2 || fine ? 65535 : 255);
  job.fine = fine;
  job.prefetchBytes = PrefetchBytesForLevel(level);
  job.vector = level == kTavLevelSSE2;
  const int64_t reach = 3 * int64_t(job.plan.p);
  ImageRowReader reader(src, int64_t(rect->x) - reach, int64_t(rect->y) - reach, rect->w + 2 * reach,
                        rect->h + 2 * reach);
  ImageRunWriter writer(dst, *rect, level);
  if (!writer.ok()) return kStatusBadArea;
  return ColorLinearBlur(reader, writer, job);
}

int32_t LinearGrey(_tavImage* src, _tavImage* dst, const tavRect* rect, double radius, int32_t level) {
  const int32_t srcClass = tavImageDepthClass(src->bitsPerPixel);
  if (srcClass == 0) return kStatusBadDepth;
  const int32_t dstClass = tavImageDepthClass(dst->bitsPerPixel);
  if (dstClass == 0) return kStatusDone;
  if (srcClass > dstClass) return kStatusBadDepth;  // 16-bit results have no 8-bit member
  if (!RadiusUsable(radius)) return kStatusBadArea;
  const int32_t rc = CheckRect(rect, src, dst);
  if (rc >= 0) return rc;
  if (radius == 0.0) return tavImageCopyRect(src, dst, rect, 7);

  GreyJob job;
  job.rect = {rect->x, rect->y, rect->w, rect->h};
  job.plan = MakeGreyPlan(radius);
  job.pipeline = srcClass == 2 ? GreyPipeline::Wide16 : (dstClass == 2 ? GreyPipeline::Fine8 : GreyPipeline::Plain8);
  job.prefetchBytes = PrefetchBytesForLevel(level);
  const int64_t reach = 3 * int64_t(job.plan.r);
  ImageRowReader reader(src, int64_t(rect->x) - reach, int64_t(rect->y) - reach, rect->w + 2 * reach,
                        rect->h + 2 * reach);
  ImagePlaneWriter writer(dst, *rect);
  if (!writer.ok()) return kStatusBadArea;
  return GreyLinearBlur(reader, writer, job);
}

int32_t Real(_tavImage* src, _tavImage* dst, const tavRect* rect, double sigma, int32_t level) {
  const int32_t srcClass = tavImageDepthClass(src->bitsPerPixel);
  const int32_t dstClass = tavImageDepthClass(dst->bitsPerPixel);
  if (srcClass == 0 || dstClass == 0) return kStatusBadDepth;
  // Every path reads and writes three planes; 16-bit results have no 8-bit path.
  if (src->channels != 3 || dst->channels != 3 || srcClass > dstClass) return kStatusBadDepth;
  if (!std::isfinite(sigma) || sigma < 0.0) return kStatusBadArea;
  const int32_t rc = CheckRect(rect, src, dst);
  if (rc >= 0) return rc;
  const RealKernel kernel = MakeRealKernel(sigma);
  if (kernel.r == 0) return tavImageCopyRect(src, dst, rect, 7);

  RealJob job;
  job.rect = {rect->x, rect->y, rect->w, rect->h};
  job.kernel = &kernel;
  job.path = srcClass == 2 ? RealPath::Sixteen : (dstClass == 2 ? RealPath::EightTo16 : RealPath::Eight);
  job.prefetchBytes = PrefetchBytesForLevel(level);
  job.vector = level == kTavLevelSSE2;
  const int64_t r = kernel.r;
  const int64_t readX = int64_t(rect->x) - r, readY = int64_t(rect->y) - r;
  const int64_t readW = rect->w + 2 * r, readH = rect->h + 2 * r;
  // The blur writes rows while it still reads rows further down. Over the same places that is
  // safe on one thread; where destination pixels lie over other source pixels, the blur reads
  // from a copy of the area it needs.
  std::unique_ptr<_tavImage, void (*)(_tavImage*)> snapshot(nullptr, tavImageFree);
  _tavImage* from = src;
  switch (PixelSharing(src, dst)) {
    case Sharing::None: break;
    case Sharing::SamePlaces: job.sameImage = true; break;
    case Sharing::Other: {
      const int32_t cx = Clamp(readX, 0, src->width - 1), cy = Clamp(readY, 0, src->height - 1);
      const tavRect area{cx, cy, Clamp(readW - (cx - readX), 1, src->width - cx),
                         Clamp(readH - (cy - readY), 1, src->height - cy)};
      snapshot.reset(tavImageCreate4Image(src, &area));
      if (!snapshot) return kStatusNoMemory;
      const tavPoint at{area.x, area.y};
      const int32_t copied = tavImageCopy(src, snapshot.get(), &area, &at, 7);
      if (copied != kStatusDone) return copied;
      from = snapshot.get();
      break;
    }
  }
  ImageRowReader reader(from, readX, readY, readW, readH);
  ImageRunWriter writer(dst, *rect, level);
  if (!writer.ok()) return kStatusBadArea;
  return RealBlur(reader, writer, job);
}

}  // namespace

int32_t LinearBlurAtLevel(_tavImage* src, _tavImage* dst, const tavRect* rect, double radius, int32_t level) {
  return Guarded([&] {
    if (src->colourMode != tavColorModeGray) return LinearColor(src, dst, rect, radius, level);
    return LinearGrey(src, dst, rect, radius, level);
  });
}

int32_t LinearBlurColorAtLevel(_tavImage* src, _tavImage* dst, const tavRect* rect, double radius,
                               int32_t level) {
  return Guarded([&] { return LinearColor(src, dst, rect, radius, level); });
}

int32_t RealBlurAtLevel(_tavImage* src, _tavImage* dst, const tavRect* rect, double sigma, int32_t level) {
  return Guarded([&] { return Real(src, dst, rect, sigma, level); });
}

}  // namespace tav::blur

int32_t tavImageLinearBlur(_tavImage* src, _tavImage* dst, const tavRect* rect, double radius) {
  return tav::blur::LinearBlurAtLevel(src, dst, rect, radius, GetImplementationLevel());
}

int32_t tavImageLinearBlurColor(_tavImage* src, _tavImage* dst, const tavRect* rect, double radius) {
  return tav::blur::LinearBlurColorAtLevel(src, dst, rect, radius, GetImplementationLevel());
}

int32_t tavImageRealBlur(_tavImage* src, _tavImage* dst, const tavRect* rect, double sigma) {
  return tav::blur::RealBlurAtLevel(src, dst, rect, sigma, GetImplementationLevel());
}
