// Polaroid Transfer: pass 1 builds a noise image and a mask image (edge distance, green, rim)
// over the rectangle grown by 45 pixels; the host blurs them and the input; pass 2 mixes the
// sharp picture (through the protection curve) with the soft one, shifts the colours, lays the
// paper border and its rim, lightens torn-off dark areas and adds the embossed texture.
#include "PolaroidTransfer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "KernelFrame.h"
#include "PanelRows.h"

using namespace tav::point;
using namespace tav::kernel;

namespace tav::polaroid {

CallValues SettingsOf(int32_t border, int32_t texture, int32_t outerColor, int32_t saturation, int32_t smear,
                    int32_t tearOff) {
  CallValues s{};
  s.b = 4 * border - 300;
  s.extra = (50 - s.b) / 60;
  s.ramp = 150 - s.b;
  s.mix = 2 * smear - (2 * saturation) / 3;
  s.gain = saturation + 20;
  s.tear = 10 * tearOff;
  s.texture = texture;
  s.outerColor = outerColor;
  return s;
}

double MaskSigma(int32_t border, double scale) { return double(float(border) / 50.0f + 0.5f) * scale; }

int32_t NoiseAt(const int32_t* table, int32_t x, int32_t y, double scale) {
  constexpr uint32_t kMask = kTableSize - 1;
  const uint32_t s = uint32_t(y) * uint32_t(y) * 214013u + 3u * uint32_t(x);
  const int32_t n = table[(s + 1) & kMask] % 200 + table[(s + 2) & kMask] % 200 + table[(s + 3) & kMask] % 200 - 300;
  return TruncSat(n * scale) + 1024;
}

namespace {
// A mask value kept in 32 bits (far from the edges at tiny scales the distance term is huge);
// the writer limits it to 0..2047 in any case.
inline int32_t Working(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

void MaskAt(const CallValues& s, int32_t x, int32_t y, int32_t width, int32_t height, int32_t red, int32_t green,
            double scale, int32_t mask[3]) {
  const int64_t d = int64_t(std::min(std::min(x, y), std::min(width - x, height - y))) + s.extra;
  const double m = double(d * s.ramp) / (10 * scale);
  const int64_t mi = TruncSat(m);
  const int64_t a = TruncSat(100 * std::sin(double(mi) / 50)) - 3 * s.b + std::abs(1024 - green) - 200 + mi;
  mask[0] = Working(a);
  mask[1] = green;
  mask[2] = Working(int64_t(TruncSat(m + std::abs(1024 - red))) - 350 - 3 * s.b);
}

void OutputAt(const CallValues& s, const int32_t c[3], const int32_t soft[3], const int32_t mask[3], const int32_t n[3],
              const int32_t nBefore[3], int32_t out[3]) {
  const int32_t w = Clamp(3 * mask[0] - 3072, 0, 100);
  const int32_t q = 10 * mask[2] - 10240;
  const int32_t rim = q < 0 ? 0 : q > 2048 ? 6144 : 3 * q;
  const int32_t e = s.tear - mask[1];
  const int32_t t = Clamp(10 * e, 0, 2048);
  const int32_t t4 = t / 4, t3 = t / 3;
  const int32_t deep = std::max(0, std::min(3 * e + 750, 2047) - t);
  const int32_t P = (c[0] + c[1]) >> 1;
  const int32_t Q = (s.mix * (c[0] + c[1]) + (100 - s.mix) * (soft[0] + soft[1])) / 200;
  const int32_t r = P + ((c[0] + soft[0] - P - Q) * s.gain) / 140;
  const int32_t g = P + ((c[1] + soft[1] - P - Q) * s.gain) / 140;
  const int32_t bl = P + ((c[2] + soft[2] - P - Q) * s.gain) / 140;
  const auto paper = [&](int32_t v) { return 2047 - (s.outerColor * v) / 200 - rim; };
  // Green's paper comes from the blue colour and blue's from the green one.
  out[0] = (((r + t4 - deep) * (19 * w)) / 20 + paper(r) * (100 - w)) / 100;
  out[1] = ((g + t3 - deep) * w + paper(bl) * (100 - w)) / 100;
  out[2] = (((bl + t3 - deep) * (16 * w)) / 20 + paper(g) * (100 - w)) / 100;
  for (int k = 0; k < 3; ++k) out[k] += ((n[k] - nBefore[k]) * s.texture) / 150;
}

}  // namespace tav::polaroid

using namespace tav::polaroid;

namespace {

constexpr double kMarginConstant = 150.0;
constexpr double kSoftSigma = 40.0;

using tav::params::IntParam;
using tav::params::Read;

constexpr ProtectionParams kProtect = ProtectionParamsOf(0, 0);
// In the order the defaults are written; the six sliders also in the panel's order.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.PolaroidTransfer.slider1", 0, 100, 70, "%", 30, 70},
    {"slider2val", "@tavLU.PolaroidTransfer.slider2", 0, 100, 70, "%", 30, 70},
    {"slider3val", "@tavLU.PolaroidTransfer.slider3", 0, 100, 35, "%", 30, 70},
    {"slider4val", "@tavLU.PolaroidTransfer.slider4", 0, 100, 70, "%", 30, 70},
    {"slider5val", "@tavLU.PolaroidTransfer.slider5", 0, 100, 70, "%", 30, 70},
    {"slider6val", "@tavLU.PolaroidTransfer.slider6", 0, 100, 0, "%", 30, 70},
    kProtect.shadows, kProtect.highlights, kProtect.shadowsTwin, kProtect.highlightsTwin,
};
constexpr int kSliderCount = 6;

const std::string& Description() {
  static const std::string xml = [] {
    std::string rows;
    for (int i = 0; i < kSliderCount; ++i) rows += RowXml(SliderXml(kParams[i]));
    return DescriptionXml("PolaroidTransfer",
                          rows + SpacerRow() + ProtectionPanelXml(kProtect));
  }();
  return xml;
}

// How far the mask and noise images reach beyond the rectangle: 45, or what their blurs read.
int32_t MaskReach(int32_t border, double scale) {
  return std::max(kMaskMargin, std::max(RealBlurReach(MaskSigma(border, scale)), RealBlurReach(scale)));
}

}  // namespace

PolaroidTransfer::PolaroidTransfer(_tavHost* host) : ipmLUFilter(host, 1), noiseTable(new int32_t[kTableSize]) {
  FillNoiseTable(noiseTable.get(), kTableSize, 3, 200, -300);
}

PolaroidTransfer::~PolaroidTransfer() = default;

ipmFilter* PolaroidTransfer::Create(_tavHost* host) { return new PolaroidTransfer(host); }

int PolaroidTransfer::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int PolaroidTransfer::GetDefaultParameters() {
  return tav::params::WriteDefaults(m_host, kParams);
}

int PolaroidTransfer::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

// 150 x scale; at small scales the 45 pixels the mask reads from the input, and at any scale the
// reach of the soft image's blur, when either is more.
void PolaroidTransfer::GetFilterMargin(int margin[2], double scale) {
  const int32_t reach = std::max(MaskReach(100, scale), RealBlurReach(kSoftSigma * scale));
  margin[0] = margin[1] = MarginAtLeast(kMarginConstant, scale, reach);
}

int PolaroidTransfer::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  int32_t* const sliders[kSliderCount] = {&border, &texture, &outerColor, &saturation, &smear, &tearOff};
  for (int i = 0; i < kSliderCount; ++i) Read(m_host, kParams[i], *sliders[i]);
  Read(m_host, kProtect.shadows, protectShadows);
  const int status = Read(m_host, kProtect.highlights, protectHighlights);
  if (status != 0) return status;
  BuildProtectionCurve(protectionCurve, protectShadows, protectHighlights, 4, 2, 5);
  return 0;
}

int PolaroidTransfer::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int32_t PolaroidTransfer::Loop(IPM_CALL_FILTER* call) {
  const tavRect rect = call->rect;
  if (rect.w <= 0 || rect.h <= 0) return kTavStatusDone;
  _tavImage* const src = call->src;
  const int32_t W = src->width, H = src->height;
  const double scale = call->scale;
  {
    Writer<Level, Sample> probe;
    if (!probe.Open(call->dst, rect)) return kTavStatusBadRect;
  }
  const CallValues s = SettingsOf(border, texture, outerColor, saturation, smear, tearOff);
  const tavRect E = GrowClipped(rect, MaskReach(border, scale), W, H);
  tavRect inside = InsideImage(rect, W, H);

  // Pass 1 writes every pixel of noise and mask, and the blurs every pixel pass 2 reads (a pass
  // stopped early or a failed blur clears its image): none needs clearing first.
  Scratch noise(m_host, src, E, false), mask(m_host, src, E, false), soft(m_host, src, inside, false),
      noiseBlur(m_host, src, inside, false), maskBlur(m_host, src, inside, false);
  if (!noise || !mask || !soft || !noiseBlur || !maskBlur) return kStatusNoScratch;
  const HostCancel cancel{m_host.host};
  const int32_t* table = noiseTable.get();

  bool complete = false;
  {  // pass 1: noise and mask over E; every value depends on its pixel alone, so bands of rows
     // go over the thread pool
    const bool open = RowReader<Level, Sample>(src, E).Ok() && Writer<Level, Sample>().Open(noise.get(), E) &&
                      Writer<Level, Sample>().Open(mask.get(), E);
    complete = open && tav::point::ForEachRowBand(E.h, E.w, cancel, [&](int32_t begin, int32_t end, const auto& stop) {
      RowReader<Level, Sample> in(src, E);
      Writer<Level, Sample> toNoise, toMask;
      const tavRect band{E.x, E.y + begin, E.w, end - begin};
      if (!toNoise.Open(noise.get(), band) || !toMask.Open(mask.get(), band)) return;
      Rows(band.y, band.h, stop, [&](int32_t y) {
        in.Start(E.x, y);
        toNoise.Start(E.x, y);
        toMask.Start(E.x, y);
        int32_t v[3], m[3];
        for (int32_t x = E.x; x < E.x + E.w; ++x) {
          in.Read(v);
          const int32_t n = NoiseAt(table, x, y, scale);
          toNoise.Put(n, n, n);
          MaskAt(s, x, y, W, H, v[0], v[1], scale, m);
          toMask.Put(m[0], m[1], m[2]);
          in.Advance();
        }
      });
    });
  }
  // A pass that stops early leaves its images cleared instead of part-written (once its writers
  // have flushed).
  if (!complete) {
    ClearUnless(1, noise.get());
    ClearUnless(1, mask.get());
  }

  if (inside.w > 0 && inside.h > 0) {
    ClearUnless(m_host.imageRealBlur(noise.get(), noiseBlur.get(), scale, &inside), noiseBlur.get());
    ClearUnless(m_host.imageRealBlur(mask.get(), maskBlur.get(), MaskSigma(border, scale), &inside), maskBlur.get());
    ClearUnless(m_host.imageRealBlur(src, soft.get(), kSoftSigma * scale, &inside), soft.get());
  }

  {  // pass 2: the output, in bands of rows over the thread pool
    {
      RowReader<Level, Sample> sharp(src, rect), here(noiseBlur.get(), rect), masks(maskBlur.get(), rect),
          smooth(soft.get(), rect);
      Writer<Level, Sample> out;
      if (!sharp.Ok() || !out.Open(call->dst, rect) || !here.Ok() || !masks.Ok() || !smooth.Ok())
        return kTavStatusDone;
    }
    const int32_t* curve = protectionCurve.zero;
    tav::point::ForEachRowBand(rect.h, rect.w, cancel, [&](int32_t begin, int32_t end, const auto& stop) {
      // Every reader keeps the whole rectangle as its window: the row above a band is read as
      // it is read without bands.
      RowReader<Level, Sample> sharp(src, rect);
      Writer<Level, Sample> out;
      RowReader<Level, Sample> here(noiseBlur.get(), rect), masks(maskBlur.get(), rect),
          before(noiseBlur.get(), rect), smooth(soft.get(), rect);
      if (!out.Open(call->dst, tavRect{rect.x, rect.y + begin, rect.w, end - begin})) return;
      Rows(rect.y + begin, end - begin, stop, [&](int32_t y) {
        sharp.Start(rect.x, y);
        out.Start(rect.x, y);
        here.Start(rect.x, y);
        masks.Start(rect.x, y);
        before.Start(rect.x - 2, y - 1);
        smooth.Start(rect.x, y);
        int32_t v[3], c[3], sm[3], mk[3], n[3], nb[3], o[3];
        for (int32_t i = 0; i < rect.w; ++i) {
          sharp.Read(v);
          for (int k = 0; k < 3; ++k) c[k] = curve[v[k]];
          smooth.Read(sm);
          masks.Read(mk);
          here.Read(n);
          before.Read(nb);
          OutputAt(s, c, sm, mk, n, nb, o);
          out.Put(o[0], o[1], o[2]);
          sharp.Advance();
          here.Advance();
          masks.Advance();
          before.Advance();
          smooth.Advance();
        }
      });
    });
  }
  return kTavStatusDone;
}

TAV_KERNEL_LOOPS(PolaroidTransfer);
