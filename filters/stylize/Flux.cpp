// Flux: a call blurs the tile's neighbourhood into a displacement map; each output pixel reads
// the map under it, turns the map's values into shifts of at most 50 pixels along the diagonals
// and shows, by method, the map or the input at the shifted place (0, 1), or how far the three
// channels, each shifted along its own diagonal, part from their mean (2, 3, 4).
#include "Flux.h"

#include <algorithm>
#include <string>

#include "FluxPixels.h"
#include "KernelFrame.h"
#include "PanelRows.h"

using namespace tav::kernel;
using tav::point::DescriptionXml;
using tav::point::LabelXml;
using tav::point::RowXml;
using tav::point::SliderXml;
using tav::point::SpacerRow;

namespace {

using tav::flux::kMostShift;
using tav::params::IntParam;

// In the order the defaults are written. A method outside 0..4 is read as it is: it writes the
// input through.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.Flux.slider1", 0, 100, 25, "%"},
    {"slider2val", "@tavLU.Flux.slider2", 0, 100, 50, "%"},
    tav::params::Choice("popup", 5),
};
const IntParam& kSize = kParams[0];
const IntParam& kStrength = kParams[1];
const IntParam& kMethod = kParams[2];
constexpr int32_t kLargestSize = 100;

const std::string& Description() {
  static const std::string xml = [] {
    std::string items;
    for (int i = 1; i <= 5; ++i) {
      const std::string n = std::to_string(i);
      items += "<imageitem name=\"" + std::string(kMethod.name) + "\" image=\"popupa" + n + "\" text=\"" + n + "\"/>";
    }
    const std::string method = "<row><col><control>" + LabelXml("popupLabel", "@tavLU.Flux.slider3") +
                               "</control></col><col><control><combobox title=\"Select Value\">" + items +
                               "</combobox></control></col></row>";
    return DescriptionXml("Flux", method + RowXml(SliderXml(kStrength)) + RowXml(SliderXml(kSize)) + SpacerRow());
  }();
  return xml;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

Flux::Flux(_tavHost* host) : ipmLUFilter(host, 0) {
  for (int i = 0; i < 5; ++i) methodThumbnails[i] = GetBitmapHandle(3600 + i);
}

Flux::~Flux() {
  for (const _tavBitmapHandle* t : methodThumbnails) ReleaseBitmapHandle(t);
}

ipmFilter* Flux::Create(_tavHost* host) { return new Flux(host); }

int Flux::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Flux::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  int status = 0;
  for (int i = 0; i < 5; ++i)
    status = m_host.setBitmapHandleParameter(("popupa" + std::to_string(i + 1)).c_str(), methodThumbnails[i]);
  return status;
}

float Flux::Radius(int32_t size, double scale) {
  return static_cast<float>(static_cast<double>(static_cast<float>(size / 10 + 2)) * scale + 0.5);
}

int32_t Flux::Gain(int32_t size, int32_t strength, double scale) {
  const int32_t q = (TruncSat(Radius(size, scale)) * strength) / 10;
  const int32_t gain = TruncSat(scale * (q * 65536 / 2000.0) + 0.5);
  return gain < 1 ? 1 : gain;
}

int32_t Flux::Shift(int32_t c, int32_t gain) { return tav::flux::Shift(c, gain); }

// trunc(52 x scale) + 50, grown where the map's blur at the widest Size reads further: the map
// covers the tile grown by 50, and the blur reads its reach beyond that.
void Flux::GetFilterMargin(int margin[2], double scale) {
  const int32_t reach = RealBlurReach(Radius(kLargestSize, scale));
  const int32_t m = std::max(TruncSat(scale * 52.0), reach) + kMostShift;
  margin[0] = margin[1] = m;
}

int Flux::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, kSize, size);
  tav::params::Read(m_host, kStrength, strength);
  return tav::params::ReadAsIs(m_host, kMethod, method);
}

int Flux::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int Flux::Loop(IPM_CALL_FILTER* call) {
  _tavImage* in = call->src;
  const tavRect rect = call->rect;
  if (method < 0 || method > 4) return tav::position::WriteThrough(in, call->dst, rect);
  if (rect.w <= 0 || rect.h <= 0) return kTavStatusDone;

  const double scale = call->scale;
  const float radius = Radius(size, scale);
  const int32_t gain = Gain(size, strength, scale);
  const tavRect grown = GrowClipped(rect, kMostShift, in->width, in->height);
  Scratch map(m_host, in, grown);
  if (!map) return kStatusNoScratch;
  tavRect blurRect = grown;
  m_host.imageRealBlur(in, map.get(), double(radius), &blurRect);  // its status is not looked at

  PointSampler<Sample> input(in, grown, kTavLockRead);  // only read
  Writer<Level, Sample> out;
  RowReader<Level, Sample> under(map.get(), rect);
  PointSampler<Sample> shifted(map.get(), grown, kTavLockRead);
  if (!input.Ok() || !out.Open(call->dst, rect) || !under.Ok() || !shifted.Ok()) return kTavStatusBadRect;

  const int32_t m = method;
  Rows(rect.y, rect.h, HostCancel{m_host.host}, [&](int32_t y) {
    under.Start(rect.x, y);
    out.Start(rect.x, y);
    for (int32_t x = rect.x; x < rect.x + rect.w; ++x) {
      int32_t c[3];
      under.Read(c);
      under.Advance();
      int32_t o[3];
      if (m <= 1) {
        const int32_t s = Shift(c[0], gain);
        (m == 0 ? shifted : input).Read(x + s, y + s, o);
      } else {
        const int32_t s0 = Shift(c[0], gain), s1 = Shift(c[1], gain), s2 = Shift(c[2], gain);
        int32_t p[3];
        shifted.Read(x + s0, y + s0, p);
        const int32_t r = p[0];
        shifted.Read(x - s1, y + s1, p);
        const int32_t g = p[1];
        shifted.Read(x + s2, y - s2, p);
        tav::flux::Spread(m, r, g, p[2], o);
      }
      out.Put(Clamp(o[0], 0, 2047), Clamp(o[1], 0, 2047), Clamp(o[2], 0, 2047));
    }
  });
  return kTavStatusDone;
}

TAV_KERNEL_LOOPS(Flux);
