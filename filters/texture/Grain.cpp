// Grain: two noise fields from the noise table (a fine one and a coarse one, each blurred a
// little by the host), weighted by the tone of the softened image through the protection curve
// and added to it; the saturation step then stretches each pixel's colour where the grain is
// strong. A pixel's table positions depend only on its place, so tiles join without seams.
#include "Grain.h"

#include <algorithm>
#include <string>

#include "KernelFrame.h"
#include "PanelRows.h"

using namespace tav::point;
using namespace tav::kernel;

namespace tav::grain {

GrainSize GrainSizeOf(int32_t size) {
  switch (size) {
    case 0: return {180, 0.2, 0.6, false};
    case 1: return {300, 0.4, 0.9, false};
    case 2: return {380, 0.65, 1.3, false};
    case 3: return {540, 0.7, 1.5, true};
    default: return {640, 0.9, 1.7, size > 2};
  }
}

double LargestSoftening() {
  const GrainSize g = GrainSizeOf(4);
  return (g.fineSigma + g.coarseSigma) * 0.5 * (100 + 100) / 120.0;
}

uint32_t RowPosition(const int32_t* table, int32_t y) {
  const uint32_t uy = uint32_t(y);
  const int32_t t = table[uy & uint32_t(kTableSize - 1)];
  const uint32_t magnitude = t < 0 ? uint32_t(-int64_t(t)) : uint32_t(t);
  return uint32_t(y % 20) + uint32_t(y % 91) + 214013u * uy * uy + magnitude % 250u;
}

namespace {

// ((t x sat2) / 100 + common) x K >> 7, plus 1024; in 64 bits, since a scale far above 1 makes
// the terms large, and limited to the working range the writers keep anyway.
inline int32_t Field(int32_t t, int32_t sat2, int32_t common, int32_t amplitude) {
  const int64_t v = (((int64_t(t) * sat2) / 100 + common) * amplitude >> 7) + 1024;
  return int32_t(std::clamp<int64_t>(v, -1, 2048));
}

}  // namespace

void NoisePixel(const int32_t* table, uint32_t b, double scale, int32_t sat2, int32_t amplitude, int32_t fine[3],
                int32_t coarse[3]) {
  constexpr uint32_t kMask = kTableSize - 1;
  const int32_t common = TruncSat(table[(b + 1) & kMask] * scale);
  for (uint32_t c = 0; c < 3; ++c) {
    const int32_t t = TruncSat(table[(b + 2 + c) & kMask] * scale);
    fine[c] = Field(t, sat2, common, amplitude);
  }
  // The coarse field's common term carries the scale twice.
  const int32_t common2 = TruncSat(common * scale);
  for (uint32_t c = 0; c < 3; ++c) {
    const int32_t t = TruncSat(table[(b + 6 + c) & kMask] * scale);
    coarse[c] = Field(t, sat2, common2, amplitude);
  }
}

void GrainPixel(const Tone& tone, const int32_t p[3], const int32_t fine[3], const int32_t coarse[3],
                int32_t out[3]) {
  int32_t n[3];
  for (int c = 0; c < 3; ++c) {
    n[c] = fine[c] + 3 * coarse[c] - 3072;
    if (tone.doubled) n[c] = 2 * n[c] - 1024;
  }
  const int32_t sum = p[0] + 2 * p[1];
  const int32_t lum = sum / 3;
  const float u = float(sum) / 3036.0f - 1.0f;
  const int32_t wH = std::max(0, 100 - (2048 - lum) / 6);
  const int32_t wS = std::max(0, 100 - lum / 6);
  const int32_t wM = std::max(0, 100 - wH - wS);
  const int32_t amount = (wH * tone.highlights) / 256 + (wS * tone.shadows) / 128 + (wM * tone.midtones) / 512;
  const int32_t g = int32_t(float(amount) * (1.0f - u * u));
  int32_t q[3];
  for (int c = 0; c < 3; ++c) q[c] = p[c] + (((n[c] - 1024) * g) >> 12);
  const int32_t m = (q[0] + q[1] + q[2]) / 3;
  for (int c = 0; c < 3; ++c) out[c] = (((q[c] - m) * (g + 4096)) >> 12) + m;
}

}  // namespace tav::grain

using namespace tav::grain;

namespace {

constexpr double kMarginConstant = 300.0;
// The noise fields reach this far beyond the rectangle (more where a blur reads further).
constexpr int32_t kFieldMargin = 8;

using tav::params::IntParam;
using tav::params::Read;

constexpr ProtectionParams kProtect = ProtectionParamsOf(0, 0);
// In the order the defaults are written; the label keys run crosswise to the parameter numbers.
// The size is read as it is: every value has its size.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.FilmGrain.slider2", 0, 100, 10, "%", 30, 70},
    {"slider2val", "@tavLU.FilmGrain.slider3", 0, 100, 12, "%", 30, 70},
    {"slider3val", "@tavLU.FilmGrain.slider4", 0, 100, 15, "%", 30, 70},
    {"slider4val", "@tavLU.FilmGrain.slider1", 0, 100, 0, "%", 30, 70},
    tav::params::Choice("popup", 5),
    kProtect.shadows, kProtect.highlights, kProtect.shadowsTwin, kProtect.highlightsTwin,
};
const IntParam& kHighlightGrain = kParams[0];
const IntParam& kMidtoneGrain = kParams[1];
const IntParam& kShadowGrain = kParams[2];
const IntParam& kGrainSaturation = kParams[3];
const IntParam& kGrainSize = kParams[4];

const std::string& Description() {
  static const std::string xml = [] {
    std::string sizes = "<row><col><control>" + LabelXml("popupLabel", "@tavLU.FilmGrain.PullDown") +
                        "</control></col><col><control><combobox title=\"Select Value\">";
    for (int i = 1; i <= 5; ++i)
      sizes += "<textitem name=\"" + std::string(kGrainSize.name) + "\" text=\"@tavLU.FilmGrain.Option" +
               std::to_string(i) + "\"/>";
    sizes += "</combobox></control></col></row>";
    return DescriptionXml("Grain", sizes + RowXml(SliderXml(kHighlightGrain)) + RowXml(SliderXml(kMidtoneGrain)) +
                                       RowXml(SliderXml(kShadowGrain)) + RowXml(SliderXml(kGrainSaturation)) +
                                       SpacerRow() +
                                       ProtectionPanelXml(kProtect));
  }();
  return xml;
}

}  // namespace

Grain::Grain(_tavHost* host) : ipmLUFilter(host, 1), noiseTable(new int32_t[kTableSize]) {
  FillNoiseTable(noiseTable.get(), kTableSize, 3, 200, -300);
}

Grain::~Grain() = default;

ipmFilter* Grain::Create(_tavHost* host) { return new Grain(host); }

int Grain::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Grain::GetDefaultParameters() {
  return tav::params::WriteDefaults(m_host, kParams);
}

int Grain::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

// 300 x scale, or what the image's softening reads beyond the rectangle when that is more.
void Grain::GetFilterMargin(int margin[2], double scale) {
  margin[0] = margin[1] = MarginAtLeast(kMarginConstant, scale, RealBlurReach(LargestSoftening() * scale));
}

int Grain::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  Read(m_host, kHighlightGrain, highlightGrain);
  Read(m_host, kMidtoneGrain, midtoneGrain);
  Read(m_host, kShadowGrain, shadowGrain);
  Read(m_host, kGrainSaturation, grainSaturation);
  tav::params::ReadAsIs(m_host, kGrainSize, grainSize);
  Read(m_host, kProtect.shadows, protectShadows);
  const int status = Read(m_host, kProtect.highlights, protectHighlights);
  if (status != 0) return status;
  BuildProtectionCurve(protectionCurve, protectShadows, protectHighlights, 4, 2, 5);
  return 0;
}

int Grain::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int32_t Grain::Loop(IPM_CALL_FILTER* call) {
  const tavRect rect = call->rect;
  if (rect.w <= 0 || rect.h <= 0) return kTavStatusDone;
  _tavImage* const src = call->src;
  const double scale = call->scale;
  {
    // Nothing is done for an output rectangle the output's runs cannot hold.
    Writer<Level, Sample> probe;
    if (!probe.Open(call->dst, rect)) return kTavStatusBadRect;
  }
  const GrainSize size = GrainSizeOf(grainSize);
  const int32_t sat2 = 2 * grainSaturation;
  const Tone tone{(highlightGrain * 2048) / 20, (midtoneGrain * 2048) / 20, (shadowGrain * 2048) / 20, size.doubled};
  const double fineSigma = size.fineSigma * scale * 0.5;
  const double coarseSigma = size.coarseSigma * scale * 0.5;
  const tavRect fields =
      GrowClipped(rect, std::max(kFieldMargin, RealBlurReach(coarseSigma)), src->width, src->height);
  // Blurs and the copy are given the part of the rectangle inside the image; the readers repeat
  // its edge for the rest.
  tavRect inside = InsideImage(rect, src->width, src->height);

  // Pass 1 writes every pixel of the fields, and the blurs and the copy every pixel pass 2 reads
  // (a failed one clears its image): none needs clearing first.
  Scratch fine(m_host, src, fields, false), coarse(m_host, src, fields, false), base(m_host, src, fields, false),
      fineBlur(m_host, src, fields, false), coarseBlur(m_host, src, fields, false);
  if (!fine || !coarse || !base || !fineBlur || !coarseBlur) return kStatusNoScratch;
  const HostCancel cancel{m_host.host};
  const int32_t* table = noiseTable.get();

  bool complete = false;
  {  // pass 1: the two noise fields over the grown rectangle
    Writer<Level, Sample> toFine, toCoarse;
    const bool open = toFine.Open(fine.get(), fields) && toCoarse.Open(coarse.get(), fields);
    complete = open && Rows(fields.y, fields.h, cancel, [&](int32_t y) {
      toFine.Start(fields.x, y);
      toCoarse.Start(fields.x, y);
      uint32_t b = RowPosition(table, y) + 8u * uint32_t(fields.x);
      int32_t f[3], c[3];
      for (int32_t i = 0; i < fields.w; ++i, b += 8u) {
        NoisePixel(table, b, scale, sat2, size.amplitude, f, c);
        toFine.Put(f[0], f[1], f[2]);
        toCoarse.Put(c[0], c[1], c[2]);
      }
    });
  }
  // A pass that stops early leaves its images cleared instead of part-written (once its writers
  // have flushed).
  if (!complete) {
    ClearUnless(1, fine.get());
    ClearUnless(1, coarse.get());
  }

  if (inside.w > 0 && inside.h > 0) {
    ClearUnless(m_host.imageRealBlur(fine.get(), fineBlur.get(), fineSigma, &inside), fineBlur.get());
    ClearUnless(m_host.imageRealBlur(coarse.get(), coarseBlur.get(), coarseSigma, &inside), coarseBlur.get());
    const double s = (size.fineSigma + size.coarseSigma) * 0.5 * (midtoneGrain + shadowGrain) / 120.0;
    if (s > 0)
      ClearUnless(m_host.imageRealBlur(src, base.get(), s * scale, &inside), base.get());
    else
      ClearUnless(m_host.imageCopy(src, base.get(), &inside, 7), base.get());
  }

  {  // pass 2: the output
    RowReader<Level, Sample> fromBase(base.get(), rect);
    Writer<Level, Sample> out;
    RowReader<Level, Sample> fromFine(fineBlur.get(), rect), fromCoarse(coarseBlur.get(), rect);
    if (!fromBase.Ok() || !out.Open(call->dst, rect) || !fromFine.Ok() || !fromCoarse.Ok()) return kTavStatusDone;
    const int32_t* curve = protectionCurve.zero;
    Rows(rect.y, rect.h, cancel, [&](int32_t y) {
      fromBase.Start(rect.x, y);
      out.Start(rect.x, y);
      fromFine.Start(rect.x, y);
      fromCoarse.Start(rect.x, y);
      int32_t v[3], p[3], f[3], c[3], o[3];
      for (int32_t i = 0; i < rect.w; ++i) {
        fromBase.Read(v);
        fromFine.Read(f);
        fromCoarse.Read(c);
        for (int k = 0; k < 3; ++k) p[k] = curve[v[k]];
        GrainPixel(tone, p, f, c, o);
        out.Put(o[0], o[1], o[2]);
        fromBase.Advance();
        fromFine.Advance();
        fromCoarse.Advance();
      }
    });
  }
  return kTavStatusDone;
}

TAV_KERNEL_LOOPS(Grain);
