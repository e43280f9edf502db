// ProContrast (Duz Ivuzavor): automatic contrast and colour-cast correction from the statistics
// of the whole picture, one levels curve per channel.
#include "ProContrast.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "PanelRows.h"
#include "ProContrastPixels.h"
#include "tavImageKernels.h"

namespace tav::procontrast {

// ---------------------------------------------------------------------------------------------
// Statistics

int32_t BlackPoint(const int32_t* bins, int64_t t) {
  if (t < 1) return 0;
  int64_t total = 0;
  for (int32_t i = 0; i < kBins; ++i) {
    total += bins[i];
    if (total >= t) return i + 1;
  }
  return kBins;  // t above the pixel count; the thresholds never are
}

// The mirror of BlackPoint from the bright end, returning the bin before the one that reaches t,
// so the result is -1 when only bin 0 gets there. It is a position on the curve's input axis and
// not a safe array index.
int32_t WhitePoint(const int32_t* bins, int64_t t) {
  if (t < 1) return kBins - 1;
  int64_t total = 0;
  for (int32_t i = kBins - 1; i >= 0; --i) {
    total += bins[i];
    if (total >= t) return i - 1;
  }
  return -1;
}

Statistics StatisticsOf(const Histograms& h) {
  Statistics st{};
  // The two thresholds use different units: t15 is 15 per thousand of the pixels, t10 is 10
  // percent. For 1000 pixels they are 15 and 100. Below 67 pixels t15 rounds to 0, and the points
  // taken from it stay at the ends of the range.
  const int64_t t15 = h.count * 15 / 1000;
  const int64_t t10 = h.count / 10;
  for (int c = 0; c < 3; ++c) {
    // An empty histogram gives mean 0 here, and its zero thresholds give the full range as black
    // and white points.
    st.channelMean[c] = h.count > 0 ? int32_t(h.sum[c] / h.count) : 0;
    st.blackPoint15[c] = BlackPoint(h.bins[c], t15);
    st.blackPoint10[c] = BlackPoint(h.bins[c], t10);
    st.whitePoint15[c] = WhitePoint(h.bins[c], t15);
    st.whitePoint10[c] = WhitePoint(h.bins[c], t10);
  }
  return st;
}

namespace {

template <typename Sample>
void Walk(_tavImage* image, int32_t level, Histograms* h) {
  const tavRect all{0, 0, image->width, image->height};
  if (all.w <= 0 || all.h <= 0) return;
  tavSourceReader reader(image, all, int32_t(sizeof(Sample)), level);
  // Leaves the histograms zeroed, which later yields full-range levels.
  if (!reader.Ok()) return;
  for (int32_t y = 0; y < all.h; ++y) {
    reader.StartRow(y, 0);
    for (int32_t x = 0; x < all.w; ++x) {
      for (int c = 0; c < 3; ++c) {
        Sample s;
        std::memcpy(&s, reader.Plane(c), sizeof s);
        // Brings both sample sizes to the curves' input scale: 8 bits reach 255 x 8 = 2040, 16
        // bits reach 65535 / 32 = 2047. The sums, and so the channel means, are in this scale too.
        const int32_t v = sizeof(Sample) == 1 ? int32_t(s) << 3 : int32_t(s) >> 5;
        ++h->bins[c][v];
        h->sum[c] += v;
      }
      reader.Advance();
    }
    // Counts pixels, not samples, because the thresholds are applied to each channel's bins
    // separately.
    h->count += all.w;
  }
}

}  // namespace

void GatherHistograms(_tavImage* image, int32_t level, Histograms* out) {
  // The caller passes an uninitialised struct, and an image that is null or in another format
  // returns with these zeros as its result.
  std::memset(out, 0, sizeof *out);
  if (image == nullptr || image->channels != 3) return;
  if (image->bitsPerPixel == 48) {
    Walk<uint16_t>(image, level, out);
  } else if (image->bitsPerPixel == 24) {
    Walk<uint8_t>(image, level, out);
  }
}

// ---------------------------------------------------------------------------------------------
// Curves

void ChannelLevels(const Settings& s, const Statistics& st, Levels out[3]) {
  // Contrast 0 keeps the full range 0..2047, 50 uses the 1.5 percent points and 100 the 10 percent
  // points, with linear blends between. At 25, f is 50: points 100 and 1900 become low 50 and high
  // (102350 + 95000) / 100 = 1973.
  const int32_t s1 = s.correctContrast, s2 = s.correctColorCast;
  int32_t low[3], high[3];
  for (int c = 0; c < 3; ++c) {
    const int32_t b15 = st.blackPoint15[c], b10 = st.blackPoint10[c];
    const int32_t w15 = st.whitePoint15[c], w10 = st.whitePoint10[c];
    if (s1 < 50) {
      const int32_t f = 2 * s1;
      low[c] = f * b15 / 100;
      high[c] = ((100 - f) * 2047 + f * w15) / 100;
    } else {
      const int32_t f = 2 * s1 - 100;
      low[c] = ((100 - f) * b15 + f * b10) / 100;
      high[c] = ((100 - f) * w15 + f * w10) / 100;
    }
  }
  // The widest range of the three channels is the common part, which treats all channels alike;
  // the colour-cast setting moves each channel toward its own points. With lows 40, 60, 100 and
  // setting 50, the third black is (2000 + 5000) / 100 = 70. L and H stay scaled by 100 until that
  // division.
  const int32_t L = (100 - s2) * std::min({low[0], low[1], low[2]});
  const int32_t H = (100 - s2) * std::max({high[0], high[1], high[2]});
  for (int c = 0; c < 3; ++c) {
    out[c].black = (L + s2 * low[c]) / 100;
    out[c].white = (H + s2 * high[c]) / 100;
  }
}

void BuildLevelsCurve(ToneCurve& curve, const Levels& levels, const Settings& s) {
  curve.Reset();
  const int32_t black = levels.black;
  const int32_t range = levels.white - levels.black;
  for (int32_t x = 0; x < kBins; ++x) {
    if (range != 0) {
      // Maps black to 0 and white to 2048; Clamp then limits the ends. With black 100 and white
      // 1124, input 612 gives 2048 x 512 / 1024 = 1024.
      curve.zero[x] = (2048 * x - 2048 * black) / range;
    } else {
      // Black point on the white point: the limit of ever steeper lines through (black, 1024).
      curve.zero[x] = x < black ? 0 : x == black ? 1024 : 2047;
    }
  }
  curve.Clamp();
  curve.SmoothMin(5 * s.protectHighlights);
  curve.SmoothMax(5 * s.protectShadows);
}

void BuildCurves(const Settings& s, const Statistics& st, ToneCurve* curves[3]) {
  Levels levels[3];
  ChannelLevels(s, st, levels);
  for (int c = 0; c < 3; ++c) BuildLevelsCurve(*curves[c], levels[c], s);
  // The means are those of the input picture, before the levels. A channel darker than their
  // average is lifted in the midtones and a brighter one lowered: means 900, 1000, 1100 at setting
  // 50 give +50, 0, -50. This follows BuildLevelsCurve, whose Reset would discard it.
  const int32_t grey = (st.channelMean[0] + st.channelMean[1] + st.channelMean[2]) / 3;
  for (int c = 0; c < 3; ++c) curves[c]->AddParabola((grey - st.channelMean[c]) * s.correctColorCast / 100);
}

}  // namespace tav::procontrast

// ---------------------------------------------------------------------------------------------
// The filter

namespace {

using tav::params::Find;
using tav::params::IntParam;

constexpr tav::point::ProtectionParams kProtect = tav::point::ProtectionParamsOf(25, 25);
// In the order the defaults are written. Every value is held to 0..100: the contrast sets the
// curve index of the pixel loops and every value enters products that must stay inside int32.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.ProContrast.slider1", 0, 100, 50, "%", 20, 80},
    {"slider2val", "@tavLU.ProContrast.slider2", 0, 100, 50, "%", 20, 80},
    kProtect.shadows, kProtect.highlights, kProtect.shadowsTwin, kProtect.highlightsTwin,
};

const std::string& Description() {
  // Built on the first call and kept for the life of the program, so the pointer
  // GetUIDescriptionXML hands out stays valid.
  static const std::string xml = [] {
    using namespace tav::point;
    return DescriptionXml("Duz Ivuzavor",
                          SliderRow(kParams, "slider2val") + SliderRow(kParams, "slider1val") + SpacerRow() +
                              ProtectionPanelXml(kProtect));
  }();
  return xml;
}

}  // namespace

ProContrast::ProContrast(_tavHost* host) : ipmLUFilter(host, 1) {}

ProContrast::~ProContrast() = default;

ipmFilter* ProContrast::Create(_tavHost* host) { return new ProContrast(host); }

int ProContrast::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int ProContrast::GetDefaultParameters() {
  return tav::params::WriteDefaults(m_host, kParams);
}

int ProContrast::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  return tav::point::UpdateProtectedParameter(*this, call);
}

int ProContrast::GatherStatistics(IPM_CALL_PREFILTER* call) {
  using namespace tav::procontrast;
  Histograms h;
  GatherHistograms(call->image, GetImplementationLevel(), &h);
  statistics = StatisticsOf(h);
  return 0;
}

int ProContrast::PreFilter(IPM_CALL_PREFILTER* call) {
  using namespace tav::procontrast;
  // A skipped call, like a failed status below, returns before the statistics and curves are
  // touched, so those of the previous call remain.
  if (call->skip != 0) return 0;
  // Only the last read's status counts.
  tav::params::Read(m_host, Find(kParams, "slider1val"), correctContrast);
  tav::params::Read(m_host, Find(kParams, "slider2val"), correctColorCast);
  tav::params::Read(m_host, kProtect.shadows, protectShadows);
  const int status = tav::params::Read(m_host, kProtect.highlights, protectHighlights);
  if (status != 0) return status;

  // Must precede BuildCurves, which reads the statistics member this fills from the whole image.
  GatherStatistics(call);
  ToneCurve* curves[3] = {&redCurve, &greenCurve, &blueCurve};
  BuildCurves(Settings{correctContrast, correctColorCast, protectShadows, protectHighlights}, statistics, curves);
  return 0;
}

template <int32_t Level, typename Sample>
int ProContrast::RowsOf(IPM_CALL_FILTER* call) {
  // Takes its look-up pointers from the member curves, so PreFilter must have built them before
  // the rows run.
  const tav::procontrast::Pixel pixel(correctContrast, redCurve.zero, greenCurve.zero, blueCurve.zero);
  return tav::point::Rows<Level, Sample>(call, tav::point::HostCancel{m_host.host}, pixel);
}

int ProContrast::Filter(IPM_CALL_FILTER* call) {
  return DispatchLoopMembers(call);
}

TAV_POINT_LOOP_DEFINITIONS(ProContrast)
