// Du Vovad ("Bleach Bypass"). A call first builds, for every pixel of the tile, a local brightness
// that follows edges: the pixels of square cells around the tile are counted by luminance into
// local histograms (float row tables), which are smoothed along the luminance axis; each pixel
// then takes the mean luminance of the pixels near its own luminance, interpolated between the
// four nearest cell centres, dithered and lightly blurred. The pixel pass then shapes each pixel:
// the protection curve, a mix of each channel with the luminance, a local-contrast term against
// the protected local brightness, the tone curve and a fixed blend with a cosine S-curve.
#include "EnVogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "FloatRowTable.h"
#include "KernelFrame.h"
#include "PanelRows.h"

using namespace tav::kernel;
using tav::point::DescriptionXml;
using tav::point::ProtectionPanelXml;
using tav::point::RowXml;
using tav::point::SliderXml;
using tav::point::SpacerRow;

namespace {

constexpr int32_t kBins = 768;

using tav::params::IntParam;
using tav::params::Read;

constexpr tav::point::ProtectionParams kProtect = tav::point::ProtectionParamsOf(0, 0);
// In the order the defaults are written.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.BleachBypass.slider1", -100, 100, 0, "%"},
    {"slider2val", "@tavLU.BleachBypass.slider2", 0, 100, 40, "%"},
    {"slider3val", "@tavLU.BleachBypass.slider3", -100, 100, 15, "%"},
    {"slider4val", "@tavLU.BleachBypass.slider4", -100, 100, 50, "%"},
    kProtect.shadows, kProtect.highlights, kProtect.shadowsTwin, kProtect.highlightsTwin,
};
const IntParam& kBrightness = kParams[0];
const IntParam& kSaturation = kParams[1];
const IntParam& kGlobalContrast = kParams[2];
const IntParam& kLocalContrast = kParams[3];

const std::string& Description() {
  static const std::string xml = [] {
    return DescriptionXml("HistogramBlur",
                          RowXml(SliderXml(kBrightness)) + RowXml(SliderXml(kSaturation)) +
                              RowXml(SliderXml(kGlobalContrast)) + RowXml(SliderXml(kLocalContrast)) + SpacerRow() +
                              ProtectionPanelXml(kProtect));
  }();
  return xml;
}

// The luminance bin of a pixel's working values: 1..767.
inline int32_t BinOf(const int32_t v[3]) { return 1 + ((v[0] + v[1] + v[2]) / 3) * 766 / 2047; }

// The whole cells around the area e, one more on each side, clipped to the image: cell borders lie
// on multiples of edge in image coordinates. Returns the start and length along one axis.
void GridSpan(int32_t e0, int32_t eLength, int32_t edge, int32_t size, int32_t& s0, int32_t& sLength) {
  const int32_t first = (e0 / edge) * edge;
  s0 = first - edge;
  sLength = ((e0 + eLength - first + edge - 1) / edge) * edge + 2 * edge;
  if (s0 < 0) {
    sLength += s0;
    s0 = 0;
  }
  if (s0 + sLength > size) sLength = size - s0;
}

}  // namespace

EnVogue::EnVogue(_tavHost* host) : ipmLUFilter(host, 1), ditherTable(new int32_t[kDitherEntries]) {
  FillNoiseTable(ditherTable.get(), kDitherEntries, 1, 220, 0);
}

EnVogue::~EnVogue() = default;

ipmFilter* EnVogue::Create(_tavHost* host) { return new EnVogue(host); }

int EnVogue::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int EnVogue::GetDefaultParameters() {
  return tav::params::WriteDefaults(m_host, kParams);
}

int EnVogue::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  return tav::point::UpdateProtectedParameter(*this, call);
}

int EnVogue::IsParameterEnabled(IPM_CALL_ISPARAMETERENABLED* call) {
  call->enabled = true;
  return 0;
}

int32_t EnVogue::CellEdge(double scale) {
  const int32_t edge = TruncSat(64.0 * scale);
  return edge < 1 ? 1 : edge;
}

// trunc(150 x scale), grown where the grid reads further: its cells reach 2 L + 1 beyond the tile.
void EnVogue::GetFilterMargin(int margin[2], double scale) {
  const int32_t edge = CellEdge(scale);
  const int32_t grid = edge > (INT32_MAX - 1) / 2 ? INT32_MAX : 2 * edge + 1;
  margin[0] = margin[1] = std::max(TruncSat(150.0 * scale), grid);
}

int EnVogue::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  Read(m_host, kBrightness, brightness);
  Read(m_host, kSaturation, saturation);
  Read(m_host, kGlobalContrast, globalContrast);
  Read(m_host, kLocalContrast, localContrast);
  Read(m_host, kProtect.shadows, protectShadows);
  const int status = Read(m_host, kProtect.highlights, protectHighlights);
  if (status != 0) return status;

  const int32_t sh = protectShadows, hl = protectHighlights;
  const int32_t b = (brightness + 100) / 2, c = (globalContrast + 100) / 2;
  protectionCurve.Reset();
  protectionCurve.SetLinear(0, 100 - sh / 40 - hl / 20);
  protectionCurve.Offset(sh / 2);
  protectionCurve.AddParabola((1024 - protectionCurve[1024]) / 2);
  protectionCurve.Clamp();
  protectionCurve.SmoothMin(hl * 4);
  protectionCurve.SmoothMax(sh * 4);

  toneCurve.Reset();
  toneCurve.SetLinear(1024, c + 100);
  toneCurve.Gamma(125 - b / 2);
  toneCurve.Clamp();
  toneCurve.SmoothMin(hl * 4);
  toneCurve.SmoothMax(sh * 4);
  return 0;
}

int32_t EnVogue::CosineBlend(int32_t c) {
  const float v = static_cast<float>(c);
  const float z = ((1.0f - std::cos(v / 2047.0f * 3.141527f)) * 1024.0f + 2.0f * v) / 3.0f;
  const int32_t t = TruncSat(z);
  return t < 0 ? 0 : t > 2047 ? 2047 : t;
}

int EnVogue::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int EnVogue::Loop(IPM_CALL_FILTER* call) {
  _tavImage* in = call->src;
  const tavRect r = call->rect;
  if (r.w <= 0 || r.h <= 0) return kTavStatusDone;
  const int32_t width = in->width, height = in->height;
  const HostCancel cancel{m_host.host};

  const int32_t g = ((globalContrast + 100) / 2) / 3;
  const int32_t f = 2 * ((localContrast + 100) / 2) - 85;
  const int32_t a = saturation;

  // Grid geometry.
  const int32_t edge = CellEdge(call->scale);
  const int32_t half = edge / 2;
  const tavRect e = GrowClipped(r, 2, width, height);
  tavRect s{};
  GridSpan(e.x, e.w, edge, width, s.x, s.w);
  GridSpan(e.y, e.h, edge, height, s.y, s.h);
  if (e.w <= 0 || e.h <= 0 || s.w <= 0 || s.h <= 0) return kTavStatusBadRect;  // a tile wholly outside

  // Cleared: a cancelled step or a failed blur leaves no stale memory for the later steps.
  Scratch grid(m_host, in, e);
  const tavRect inside = InsideImage(r, width, height);
  Scratch mean(m_host, in, inside);
  if (!grid || !mean) return kStatusNoScratch;

  const int32_t columns = (s.w + edge - 1) / edge;
  const int32_t gridRows = (s.h + edge - 1) / edge;
  FloatRowTable sum, count;
  sum.rowCount = count.rowCount = columns * gridRows;
  sum.columnCount = count.columnCount = kBins;
  sum.Allocate();
  count.Allocate();

  // Statistics: every pixel of the grid area counted into its cell's bin. Bands of whole cell rows go
  // over the thread pool: each cell is counted by one band, in pixel order, whatever the thread count.
  {
    RowReader<Level, Sample> src(in, s);
    if (!src.Ok()) return kTavStatusBadRect;
  }
  const int64_t cellRowPixels = int64_t(s.w) * edge;
  tav::point::ForEachRowBand(gridRows, int32_t(std::min<int64_t>(cellRowPixels, INT32_MAX)), cancel,
                             [&](int32_t begin, int32_t end, const auto& stop) {
    const int32_t y0 = int32_t(s.y + int64_t(begin) * edge);
    const int32_t y1 = int32_t(std::min<int64_t>(int64_t(s.y) + s.h, s.y + int64_t(end) * edge));
    RowReader<Level, Sample> src(in, tavRect{s.x, y0, s.w, y1 - y0});
    Rows(y0, y1 - y0, stop, [&](int32_t y) {
      const int32_t j = y - s.y;
      const int32_t rowCells = (j / edge) * columns;
      src.Start(s.x, y);
      for (int32_t u = 0; u < s.w; ++u) {
        int32_t v[3];
        src.Read(v);
        src.Advance();
        const int32_t bin = BinOf(v);
        count.rows[size_t(rowCells + u / edge)].values[size_t(bin)] += 1.0f;
      }
    });
  });
  // The sum table starts as the count table: both counted each pixel once.
  for (size_t i = 0; i < count.rows.size(); ++i) sum.rows[i].values = count.rows[i].values;

  // Weighting: the sum table holds bin x count.
  for (FloatRow& row : sum.rows) {
    if (cancel()) break;
    for (int32_t b = 0; b < kBins; ++b) row.values[size_t(b)] *= float(b);
  }

  SmoothFloatRows(sum, 300);
  SmoothFloatRows(sum, 75);
  SmoothFloatRows(count, 300);
  SmoothFloatRows(count, 75);

  // Slicing: the local mean bin of each pixel of e, dithered, into the grid image.
  {
    {
      RowReader<Level, Sample> src(in, e);
      Writer<Level, Sample> out;
      if (!src.Ok() || !out.Open(grid.get(), e)) return kTavStatusBadRect;
    }
    const int32_t* dither = ditherTable.get();
    const auto value = [&](int32_t col, int32_t row, int32_t bin, float own, float threshold) {
      const size_t cell = size_t(row * columns + col);
      const float n = count.rows[cell].values[size_t(bin)];
      return n > threshold ? sum.rows[cell].values[size_t(bin)] / n : own;
    };
    // Each row's dither starts from its own place: bands of rows go over the thread pool.
    tav::point::ForEachRowBand(e.h, e.w, cancel, [&](int32_t begin, int32_t end, const auto& stop) {
      RowReader<Level, Sample> src(in, e);
      Writer<Level, Sample> out;
      if (!out.Open(grid.get(), tavRect{e.x, e.y + begin, e.w, end - begin})) return;
      Rows(e.y + begin, end - begin, stop, [&](int32_t y) {
        const uint32_t i = uint32_t(y - e.y);
        const uint32_t q = i * i;
        const uint32_t start = q * 214013u + (q % 20u) + uint32_t(e.x) + (q % 91u);
        const int32_t cy = y - s.y;
        const int32_t cellRow = cy / edge, ry = cy % edge;
        const float fy = float(std::abs(ry - half)) / float(edge);
        int32_t vRow = ry <= half ? cellRow - 1 : cellRow + 1;
        if (vRow < 0 || vRow >= gridRows) vRow = cellRow;
        src.Start(e.x, y);
        out.Start(e.x, y);
        for (int32_t u = 0; u < e.w; ++u) {
          int32_t v[3];
          src.Read(v);
          src.Advance();
          const int32_t bin = BinOf(v);
          const int32_t cx = e.x + u - s.x;
          const int32_t cellCol = cx / edge, rx = cx % edge;
          const float fx = float(std::abs(rx - half)) / float(edge);
          int32_t hCol = rx <= half ? cellCol - 1 : cellCol + 1;
          if (hCol < 0 || hCol >= columns) hCol = cellCol;
          // The pixel itself was counted in its cell and bin; only a cancelled count leaves it
          // empty, and then its own bin stands for the mean.
          const float m0 = value(cellCol, cellRow, bin, float(bin), 0.0f);
          const float vertical = value(cellCol, vRow, bin, m0, 0.0001f);
          const float horizontal = value(hCol, cellRow, bin, m0, 0.0001f);
          const float diagonal = value(hCol, vRow, bin, m0, 0.0001f);
          const float m = (1.0f - fx) * ((1.0f - fy) * m0 + fy * vertical) +
                          fx * ((1.0f - fy) * horizontal + fy * diagonal);
          const float tenths = ((m - 1.0f) * 2047.0f / 766.0f) * 10.0f;
          const uint32_t n = (start + uint32_t(u)) & uint32_t(kDitherEntries - 1);
          const int32_t p = (TruncSat(double(tenths) + 0.5) + dither[n]) / 10;
          out.Put(p, p, p);
        }
      });
    });
  }
  // The grid area's statistics are no longer needed.
  sum.rows.clear();
  sum.rows.shrink_to_fit();
  count.rows.clear();
  count.rows.shrink_to_fit();

  {
    tavRect blurRect = inside;
    m_host.imageRealBlur(grid.get(), mean.get(), 0.6 * call->scale, &blurRect);  // status not looked at
  }

  // The pixel pass.
  {
    RowReader<Level, Sample> src(in, r);
    RowReader<Level, Sample> local(mean.get(), r);
    Writer<Level, Sample> out;
    if (!src.Ok() || !local.Ok() || !out.Open(call->dst, r)) return kTavStatusBadRect;
  }
  const int32_t* protect = protectionCurve.zero;
  const int32_t* tone = toneCurve.zero;
  // The blend of every value a clamped tone curve gives, worked out once: a cosine per channel
  // and pixel was most of the pixel pass. Values outside it (none so far) take the blend itself.
  static const std::array<int32_t, 2048> kBlend = [] {
    std::array<int32_t, 2048> table{};
    for (int32_t c = 0; c < 2048; ++c) table[size_t(c)] = CosineBlend(c);
    return table;
  }();
  const auto blend = [](int32_t c) { return uint32_t(c) < 2048u ? kBlend[size_t(c)] : CosineBlend(c); };
  const int32_t sh = protectShadows, hl = protectHighlights;
  // Every pixel depends on its place alone: bands of rows go over the thread pool.
  tav::point::ForEachRowBand(r.h, r.w, cancel, [&](int32_t begin, int32_t end, const auto& stop) {
    RowReader<Level, Sample> src(in, r);
    RowReader<Level, Sample> local(mean.get(), r);
    Writer<Level, Sample> out;
    if (!out.Open(call->dst, tavRect{r.x, r.y + begin, r.w, end - begin})) return;
    Rows(r.y + begin, end - begin, stop, [&](int32_t y) {
      src.Start(r.x, y);
      local.Start(r.x, y);
      out.Start(r.x, y);
      for (int32_t x = 0; x < r.w; ++x) {
        int32_t v[3], l[3];
        src.Read(v);
        src.Advance();
        local.Read(l);
        local.Advance();
        const int32_t p[3] = {protect[v[0]], protect[v[1]], protect[v[2]]};
        const int32_t lum = (p[0] + 2 * p[1] + p[2]) >> 2;
        const int32_t ref = (l[0] + l[1] + l[2]) / 3;
        const int32_t prot = ref <= 1023 ? sh : hl;
        const int32_t protectedRef = 1024 + ((ref - 1024) * (1024 + prot)) / 1024;
        const int32_t d = ((lum - protectedRef) * f) / 100;
        const int32_t mix = (g - a + 100) * lum;
        int32_t o[3];
        for (int k = 0; k < 3; ++k) {
          // Extreme settings can step outside the curve's inputs: its ends stand for what lies beyond.
          const int32_t index = std::clamp((mix + a * p[k]) / 100 + d, ToneCurve::kMin, ToneCurve::kMax);
          o[k] = blend(tone[index]);
        }
        out.Put(o[0], o[1], o[2]);
      }
    });
  });
  return kTavStatusDone;
}

TAV_KERNEL_LOOPS(EnVogue);
