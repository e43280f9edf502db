#include "FinalRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "DynamicParametersHostIPM.h"
#include "ParamObject.h"
#include "PluginEntry.h"
#include "StartSelector.h"

namespace {

constexpr int kTileSide = 1024;
constexpr int kPlanarLayout = 5;

bool IsRGBMode(int mode) { return mode == kPlModeRGB8 || mode == kPlModeRGB16; }

tavRect Intersect(const tavRect& a, const tavRect& b) {
  const int64_t x0 = std::max<int64_t>(a.x, b.x), y0 = std::max<int64_t>(a.y, b.y);
  const int64_t x1 = std::min<int64_t>(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
  const int64_t y1 = std::min<int64_t>(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
  if (x1 <= x0 || y1 <= y0) return tavRect{int32_t(x0), int32_t(y0), 0, 0};
  return tavRect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

inline uint32_t Load(const uint8_t* p, int bpc) {
  if (bpc == 1) return *p;
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

inline void Store(uint8_t* p, int bpc, uint32_t v) {
  if (bpc == 1) {
    *p = uint8_t(v);
  } else {
    const uint16_t s = uint16_t(v);
    std::memcpy(p, &s, 2);
  }
}

// ---- the render's colour converter ----
//
// Host samples run 0..255 or 0..32768. Grey: (g, g, g) and back (2R + 3G + B) / 6. CMYK samples
// are max - ink: R = C K / max and back K = max(R, G, B), C = round(R max / K). Lab is CIELAB
// (D65) over sRGB, 8-bit L = L* 255/100, a = a* + 128; 16-bit L = L* 32768/100,
// a = (a* + 128) 32768/255. These are the host's own conversions, so a filter that changes nothing
// gives back the host's pixels up to rounding.
class MinimalColourConverter : public RenderColourConverter {
 public:
  void ConvertToRGB(const int size[2], int model, int srcBpc, int srcCol, int srcRow, int srcPlane, const void* src,
                    int dstBpc, int dstCol, int dstRow, int dstPlane, void* dst) override {
    Walk(size, model, srcBpc, srcCol, srcRow, srcPlane, src, dstBpc, dstCol, dstRow, dstPlane, dst, true);
  }
  void ConvertFromRGB(const int size[2], int model, int srcBpc, int srcCol, int srcRow, int srcPlane,
                      const void* src, int dstBpc, int dstCol, int dstRow, int dstPlane, void* dst) override {
    Walk(size, model, srcBpc, srcCol, srcRow, srcPlane, src, dstBpc, dstCol, dstRow, dstPlane, dst, false);
  }

 private:
  static int Planes(int model) { return model == 2 ? 1 : model == 1 ? 4 : 3; }

  static void Walk(const int size[2], int model, int srcBpc, int srcCol, int srcRow, int srcPlane, const void* src,
                   int dstBpc, int dstCol, int dstRow, int dstPlane, void* dst, bool toRGB) {
    if (!src || !dst || model < 0 || model > 3) return;
    const int inPlanes = toRGB ? Planes(model) : 3, outPlanes = toRGB ? 3 : Planes(model);
    const uint32_t inMax = srcBpc == 2 ? PL_MAX_SAMPLE16 : 255, outMax = dstBpc == 2 ? PL_MAX_SAMPLE16 : 255;
    for (int y = 0; y < size[1]; ++y) {
      for (int x = 0; x < size[0]; ++x) {
        const uint8_t* s = static_cast<const uint8_t*>(src) + int64_t(y) * srcRow + int64_t(x) * srcCol;
        uint8_t* d = static_cast<uint8_t*>(dst) + int64_t(y) * dstRow + int64_t(x) * dstCol;
        double in[4] = {0, 0, 0, 0}, out[4] = {0, 0, 0, 0};
        for (int p = 0; p < inPlanes; ++p)
          in[p] = std::min<uint32_t>(Load(s + int64_t(p) * srcPlane, srcBpc), inMax) / double(inMax);
        if (toRGB)
          ToRGB(model, in, out, srcBpc == 2);
        else
          FromRGB(model, in, out, dstBpc == 2);
        for (int p = 0; p < outPlanes; ++p) {
          const double v = std::clamp(out[p], 0.0, 1.0) * outMax;
          Store(d + int64_t(p) * dstPlane, dstBpc, uint32_t(std::floor(v + 0.5)));
        }
      }
    }
  }

  // Components as fractions of the sample range.
  static void ToRGB(int model, const double* in, double* rgb, bool deep) {
    switch (model) {
      case 0: rgb[0] = in[0]; rgb[1] = in[1]; rgb[2] = in[2]; break;
      case 2: rgb[0] = rgb[1] = rgb[2] = in[0]; break;
      case 1: for (int i = 0; i < 3; ++i) rgb[i] = in[i] * in[3]; break;
      case 3: LabToRGB(in, rgb, deep); break;
    }
  }

  static void FromRGB(int model, const double* rgb, double* out, bool deep) {
    switch (model) {
      case 0: out[0] = rgb[0]; out[1] = rgb[1]; out[2] = rgb[2]; break;
      case 2: {
        // The host's integer rule, at the sample size of the block.
        const double max = deep ? PL_MAX_SAMPLE16 : 255;
        const int64_t r = std::llround(rgb[0] * max), g = std::llround(rgb[1] * max), b = std::llround(rgb[2] * max);
        out[0] = double((2 * r + 3 * g + b) / 6) / max;
        break;
      }
      case 1: {
        const double k = std::max({rgb[0], rgb[1], rgb[2]});
        for (int i = 0; i < 3; ++i) out[i] = k > 0 ? rgb[i] / k : 1.0;
        out[3] = k;
        break;
      }
      case 3: RGBToLab(rgb, out, deep); break;
    }
  }

  static constexpr double kWhiteX = 0.95047, kWhiteY = 1.0, kWhiteZ = 1.08883;
  static constexpr double kDelta = 6.0 / 29.0;

  static double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
  static double FromLinear(double c) {
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
  }
  static double F(double t) { return t > kDelta * kDelta * kDelta ? std::cbrt(t) : t / (3 * kDelta * kDelta) + 4.0 / 29.0; }
  static double FInverse(double t) { return t > kDelta ? t * t * t : 3 * kDelta * kDelta * (t - 4.0 / 29.0); }

  // Lab samples as fractions: L* = l 100, a* = a 255 - 128 at both depths (the 16-bit form
  // is (a* + 128) 32768 / 255, the same fraction of its range).
  static void LabToRGB(const double* lab, double* rgb, bool) {
    const double L = lab[0] * 100.0, A = lab[1] * 255.0 - 128.0, B = lab[2] * 255.0 - 128.0;
    const double fy = (L + 16.0) / 116.0, fx = fy + A / 500.0, fz = fy - B / 200.0;
    const double X = kWhiteX * FInverse(fx), Y = kWhiteY * FInverse(fy), Z = kWhiteZ * FInverse(fz);
    const double r = 3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z;
    const double g = -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z;
    const double b = 0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z;
    rgb[0] = FromLinear(std::clamp(r, 0.0, 1.0));
    rgb[1] = FromLinear(std::clamp(g, 0.0, 1.0));
    rgb[2] = FromLinear(std::clamp(b, 0.0, 1.0));
  }

  static void RGBToLab(const double* rgb, double* lab, bool) {
    const double r = ToLinear(rgb[0]), g = ToLinear(rgb[1]), b = ToLinear(rgb[2]);
    const double X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double Y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double Z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = F(X / kWhiteX), fy = F(Y / kWhiteY), fz = F(Z / kWhiteZ);
    lab[0] = (116.0 * fy - 16.0) / 100.0;
    lab[1] = (500.0 * (fx - fy) + 128.0) / 255.0;
    lab[2] = (200.0 * (fy - fz) + 128.0) / 255.0;
  }
};

// The render's own copies of RGB blocks, sample by sample or row by row.
void CopyRGB(int width, int height, int bpc, int layout, const RenderBlock& from, const RenderBlock& to) {
  for (int p = 0; p < 3; ++p) {
    for (int y = 0; y < height; ++y) {
      const uint8_t* s = static_cast<const uint8_t*>(from.data) + int64_t(p) * from.planeDistance + int64_t(y) * from.rowStride;
      uint8_t* d = static_cast<uint8_t*>(to.data) + int64_t(p) * to.planeDistance + int64_t(y) * to.rowStride;
      if (layout == kPlanarLayout) {
        std::memcpy(d, s, size_t(bpc) * size_t(width));
      } else {
        for (int x = 0; x < width; ++x)
          std::memcpy(d + int64_t(x) * to.columnStep, s + int64_t(x) * from.columnStep, size_t(bpc));
      }
    }
  }
}

}  // namespace

RenderModeInfo RenderModeOf(int mode) {
  switch (mode) {
    case kPlModeGrey8: return {1, 1, 2};
    case kPlModeRGB8: return {1, 3, 0};
    case kPlModeCMYK8: return {1, 4, 1};
    case kPlModeLab8: return {1, 3, 3};
    case kPlModeGrey16: return {2, 1, 2};
    case kPlModeRGB16: return {2, 3, 0};
    case kPlModeLab16: return {2, 3, 3};
    case kPlModeCMYK16: return {2, 4, 1};
    default: return {0, 0, -1};
  }
}

std::unique_ptr<RenderColourConverter> CreateRenderColourConverter(FilterRecord*) {
  return std::make_unique<MinimalColourConverter>();
}

TilePlan PlanTiles(const tavRect& rect) {
  TilePlan plan;
  plan.rect = rect;
  if (rect.w <= 0 || rect.h <= 0) return plan;
  plan.nx = int((int64_t(rect.w) + kTileSide - 1) / kTileSide);
  plan.ny = int((int64_t(rect.h) + kTileSide - 1) / kTileSide);
  plan.tw = int((int64_t(rect.w) + plan.nx - 1) / plan.nx);
  plan.th = int((int64_t(rect.h) + plan.ny - 1) / plan.ny);
  return plan;
}

tavRect TilePlan::Tile(int r, int c) const {
  const tavRect t{int32_t(rect.x + int64_t(c) * tw), int32_t(rect.y + int64_t(r) * th), tw, th};
  return Intersect(t, rect);
}

bool PrepareBlockBuffer(int width, int height, int imageMode, int layout, RenderBlock* block) {
  block->own.reset();
  if (block->data == nullptr) return true;
  const RenderModeInfo mode = RenderModeOf(imageMode);
  const int bpc = mode.bytesPerChannel;
  if (bpc == 0) return false;
  const bool rgb = IsRGBMode(imageMode);
  if (rgb && layout == kPlanarLayout && reinterpret_cast<uintptr_t>(block->data) % 16 == 0 &&
      block->rowStride % 16 == 0 && block->planeDistance % 16 == 0)
    return true;
  // Sizes in 64 bits: strides must stay within the 32-bit fields the filter object takes.
  const int64_t row = ((int64_t(bpc) * std::max(width, 0) + 15) / 16) * 16;
  const int64_t plane = row * std::max(height, 0);
  if (plane > std::numeric_limits<int32_t>::max() / 3) return false;
  const uint64_t bytes = uint64_t(plane) * 3 + 15;
  uint8_t* buffer = new (std::nothrow) uint8_t[bytes];
  if (!buffer) return false;
  block->own.reset(buffer);
  const uintptr_t addr = reinterpret_cast<uintptr_t>(buffer);
  block->data = buffer + ((16 - addr % 16) % 16);
  block->rowStride = int(row);
  block->planeDistance = int(plane);
  if (!(rgb && layout == kPlanarLayout)) block->columnStep = bpc;
  return true;
}

bool PrepareInputBlock(int width, int height, int imageMode, int layout, RenderBlock* block,
                       RenderColourConverter* converter) {
  RenderBlock host;
  host.columnStep = block->columnStep;
  host.rowStride = block->rowStride;
  host.planeDistance = block->planeDistance;
  host.data = block->data;
  if (!PrepareBlockBuffer(width, height, imageMode, layout, block)) return false;
  if (!block->own) return true;
  const RenderModeInfo mode = RenderModeOf(imageMode);
  if (IsRGBMode(imageMode)) {
    CopyRGB(width, height, mode.bytesPerChannel, layout, host, *block);
  } else if (converter) {
    const int size[2] = {width, height};
    converter->ConvertToRGB(size, mode.model, mode.bytesPerChannel, host.columnStep, host.rowStride,
                            host.planeDistance, host.data, mode.bytesPerChannel, block->columnStep,
                            block->rowStride, block->planeDistance, block->data);
  }
  return true;
}

void FinishOutputBlock(int width, int height, int imageMode, int layout, RenderBlock* filtered,
                       const RenderBlock& host, RenderColourConverter* converter) {
  if (!filtered->own) return;
  const RenderModeInfo mode = RenderModeOf(imageMode);
  if (IsRGBMode(imageMode)) {
    CopyRGB(width, height, mode.bytesPerChannel, layout, *filtered, host);
  } else if (converter) {
    const int size[2] = {width, height};
    converter->ConvertFromRGB(size, mode.model, mode.bytesPerChannel, filtered->columnStep, filtered->rowStride,
                              filtered->planeDistance, filtered->data, mode.bytesPerChannel, host.columnStep,
                              host.rowStride, host.planeDistance, host.data);
  }
  filtered->own.reset();
}

void RenderSelectedFilter(EntryRegistry* registry) {
  HostCallContext& c = CallContext();
  FilterRecord* record = c.record;
  DynamicParametersHostIPM* store = c.store;
  if (!store || !registry) return;
  ParamObject* selected = store->GetParam("SelectedFilter");
  // Stored with another type, the setting can never name a filter: that is no success.
  if (selected && selected->GetType() != kParamString) {
    c.SetResult(kPlErrBadParameters);
    return;
  }
  const wxString id = store->GetStringValue("SelectedFilter");
  if (id.empty()) return;
  RenderFilterObject* filter = registry->GetFilterObject(id);
  // A filter the plug-in does not have renders nothing, and says so.
  if (!filter) {
    c.SetResult(kPlErrBadParameters);
    return;
  }
  if (!record->advanceState) {
    c.SetResult(kPlErrBadParameters);
    return;
  }
  const int imageMode = record->imageMode;
  const RenderModeInfo mode = RenderModeOf(imageMode);
  if (mode.channels == 0) {
    c.SetResult(kPlErrBadParameters);
    return;
  }
  const tavRect filterRect = GetHostFilterRect(record);
  const TilePlan plan = PlanTiles(filterRect);

  // Preprocessing once over a reduced copy of the source the whole rectangle needs.
  const int layout = filter->ChoosePlaneLayout(kPlanarLayout);
  const tavRect region = filter->GetSourceRect(&filterRect, 8);
  std::unique_ptr<RenderColourConverter> converter;
  if (!filter->SupportsImageMode(imageMode)) converter = CreateRenderColourConverter(record);
  filter->PreprocessHostRegion(record, region, 8, layout, converter.get());
  // Blocks of modes other than RGB always go through a converter.
  std::unique_ptr<RenderColourConverter> blockConverter =
      IsRGBMode(imageMode) ? nullptr : CreateRenderColourConverter(record);

  record->inputRate = 0x10000;
  record->maskRate = 0x10000;
  record->outLoPlane = 0;
  record->outHiPlane = int16_t(mode.channels - 1);
  record->inLoPlane = 0;
  record->inHiPlane = int16_t(mode.channels - 1);
  int wantLayout = 0;
  if (record->supportsAlternateLayouts) {
    wantLayout = filter->ChoosePlaneLayout(kPlanarLayout);
    record->wantLayout = int16_t(wantLayout);
  }
  const int total = plan.Total();
  if (record->progressProc) record->progressProc(0, total);

  void* data = filter->CreateFilterData(1);
  filter->NotifyBuffer(data);
  const int bpc = mode.bytesPerChannel;
  int done = 0;
  bool stop = false;
  for (int r = 0; r < plan.ny && !stop; ++r) {
    for (int col = 0; col < plan.nx && !stop; ++col) {
      const tavRect tile = plan.Tile(r, col);
      const tavRect src = filter->GetSourceRect(&tile, 1);
      SetHostOutRect(record, &tile);
      SetHostInRect(record, &src);
      int16_t err = record->advanceState();
      // A host that answers success without the blocks it was asked for has failed all the same.
      if (err == 0 && (!record->inData || !record->outData)) err = kPlErrBadParameters;
      if (err == 0) {
        RenderBlock in, out;
        in.columnStep = record->inColumnBytes;
        in.rowStride = record->inRowBytes;
        in.planeDistance = record->inPlaneBytes;
        in.data = record->inData;
        out.columnStep = record->outColumnBytes;
        out.rowStride = record->outRowBytes;
        out.planeDistance = record->outPlaneBytes;
        out.data = record->outData;
        if (wantLayout == 0) {
          if (mode.channels > 1) {
            if (in.planeDistance == 0) in.planeDistance = bpc;
            if (out.planeDistance == 0) out.planeDistance = bpc;
          }
          if (in.columnStep == 0 || int64_t(in.columnStep) * src.w > in.rowStride) in.columnStep = bpc * mode.channels;
          if (out.columnStep == 0 || int64_t(out.columnStep) * tile.w > out.rowStride)
            out.columnStep = bpc * mode.channels;
        }
        RenderBlock host;
        host.columnStep = out.columnStep;
        host.rowStride = out.rowStride;
        host.planeDistance = out.planeDistance;
        host.data = out.data;
        if (!PrepareInputBlock(src.w, src.h, imageMode, wantLayout, &in, blockConverter.get()) ||
            !PrepareBlockBuffer(tile.w, tile.h, imageMode, wantLayout, &out)) {
          c.SetResult(kPlErrOutOfMemory);
          stop = true;
          break;
        }
        const int filtered = filter->FilterBlock(1, &src, in.columnStep, in.rowStride, in.planeDistance, in.data,
                                                 &tile, out.columnStep, out.rowStride, out.planeDistance, out.data,
                                                 data);
        in.own.reset();
        if (filtered != 0) {
          // The own buffer holds nothing filtered: the host's block keeps its pixels, and the run
          // reports the failure instead of an image that was never filtered.
          out.own.reset();
          c.SetResult(kPlErrBadParameters);
          stop = true;
          break;
        }
        FinishOutputBlock(tile.w, tile.h, imageMode, wantLayout, &out, host, blockConverter.get());
        ++done;
        if (record->progressProc) record->progressProc(done, total);
      }
      const bool aborted = record->abortProc && record->abortProc();
      if (aborted || err != 0) {
        c.SetResult(kPlErrUserCancelled);
        stop = true;
      }
    }
  }
  filter->DeleteFilterData(data);
}
