// Selective Contrast: the local mean of each pixel comes from a tonal grid (local histograms of
// square cells anchored to the image, averaged over a window of tones around the pixel's own and
// interpolated between neighbouring cells, dithered and softened) or from a linear blur; each
// pixel's channels then move by a multiple of its luminance's difference from that mean, the
// multiple chosen by the mean's tone, and away from the pixel's channel mean by the saturation.
#include "SelectiveContrast.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "FloatRowTable.h"
#include "KernelFrame.h"
#include "PanelRows.h"

using namespace tav::point;
using namespace tav::kernel;

namespace tav::contrast {

int32_t CellEdge(int32_t popup, double scale) {
  int32_t k = 64;
  switch (popup) {
    case 0: k = 16; break;
    case 1: k = 32; break;
    case 3: k = 128; break;
    case 4: k = 256; break;
    default: break;
  }
  // A cell edge that a small scale makes 0 is 1.
  return std::max(1, TruncSat(k * scale));
}

namespace {

// One axis of the grid area: start and length.
void GridAxis(int32_t e, int32_t el, int32_t L, int32_t size, int32_t& s, int32_t& sl) {
  const int64_t first = int64_t(e / L) * L;
  int64_t start = first - L;
  int64_t length = ((int64_t(e) + el - first + L - 1) / L) * L + 2 * int64_t(L);
  if (start < 0) {
    length += start;
    start = 0;
  }
  if (start + length > size) length = size - start;
  s = int32_t(start);
  sl = int32_t(std::max<int64_t>(length, 0));
}

}  // namespace

tavRect GridArea(const tavRect& E, int32_t L, int32_t width, int32_t height) {
  tavRect S{};
  GridAxis(E.x, E.w, L, width, S.x, S.w);
  GridAxis(E.y, E.h, L, height, S.y, S.h);
  return S;
}

float Interpolate(float m0, float horizontal, float vertical, float diagonal, float fx, float fy) {
  return (1 - fx) * ((1 - fy) * m0 + fy * vertical) + fx * ((1 - fy) * horizontal + fy * diagonal);
}

int32_t Dithered(float m, int32_t d) {
  const float tenths = ((m - 1) * 2047 / 126) * 10;
  const int32_t p = TruncSat(double(tenths) + 0.5) + d;
  return p / 10;
}

uint32_t DitherIndex(int32_t i, int32_t u, int32_t ex) {
  const uint32_t q = uint32_t(i) * uint32_t(i);
  const uint32_t s = q * 214013u + (q % 20u) + uint32_t(ex) + (q % 91u);
  return (s + uint32_t(u)) & uint32_t(kTableSize - 1);
}

int32_t Effective(int32_t setting) { return setting + (5 * std::max(setting, 0)) / 2; }

void ContrastPixel(const Gains& g, const int32_t x[3], const int32_t y[3], int32_t out[3]) {
  const int32_t lum = (x[0] + 2 * x[1] + x[2]) >> 2;
  const int32_t bl = (y[0] + 2 * y[1] + y[2]) >> 2;
  const int32_t dv = bl <= 1023 ? 1024 + (bl - 1024) * (g.protectShadows + 512) / 512
                                : 1024 + (bl - 1024) * (g.protectHighlights + 256) / 256;
  const int32_t wS = std::max(0, 100 - std::abs(400 - dv) / 6);
  const int32_t wH = std::max(0, 100 - std::abs(1700 - dv) / 6);
  const int32_t wM = std::max(0, 100 - wH - wS);
  const int32_t gain = (g.shadows * wS + g.highlights * wH + g.midtones * wM) >> 7;
  const int32_t J = (gain * (lum - dv)) >> 6;
  int32_t c[3];
  for (int k = 0; k < 3; ++k) c[k] = x[k] + J;
  const int32_t mean = (c[0] + c[1] + c[2]) / 3;
  for (int k = 0; k < 3; ++k) out[k] = std::clamp(c[k] + (c[k] - mean) * g.saturation / 100, 0, 2047);
}

}  // namespace tav::contrast

using namespace tav::contrast;

namespace {

constexpr double kMarginConstant = 120.0;
constexpr int32_t kLeastMargin = 514;
constexpr double kLinearRadius = 40.0;
constexpr double kGridBlur = 0.7;

using tav::params::Find;
using tav::params::IntParam;
using tav::params::Read;
using tav::params::ReadAsIs;

constexpr ProtectionParams kProtect = ProtectionParamsOf(15, 15);
// In the order the defaults are written; the label keys of the first and third sliders run
// crosswise to the parameter numbers. The cell size, "popup2" and the check boxes are read as they
// are: every cell size has its edge.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.SelectiveContrast.slider3", -50, 100, 30},
    {"slider2val", "@tavLU.SelectiveContrast.slider2", -50, 100, 30},
    {"slider3val", "@tavLU.SelectiveContrast.slider1", -50, 100, 30},
    {"slider4val", "@tavLU.SelectiveContrast.slider4", -50, 100, 20},
    tav::params::Value("popup", 0, 4, 2),
    tav::params::Value("popup2", 0, 0, 0),
    kProtect.shadows, kProtect.highlights, kProtect.shadowsTwin, kProtect.highlightsTwin,
    tav::params::Check("checkbox1", 0, "@tavLU.SelectiveContrast.checkbox"),
    tav::params::Check("checkbox2"),
};

std::string CheckBox(const IntParam& p) {
  return RowXml(std::string("<checkbox><textitem name=\"") + p.name + "\" text=\"" + p.text + "\"/><default>" +
                (p.defaultValue != 0 ? "true" : "false") + "</default></checkbox>");
}

const std::string& Description() {
  static const std::string xml = [] {
    return DescriptionXml("HistogramBlur", SliderRow(kParams, "slider1val") + SliderRow(kParams, "slider2val") +
                                               SliderRow(kParams, "slider3val") + SliderRow(kParams, "slider4val") +
                                               CheckBox(Find(kParams, "checkbox1")) + SpacerRow() +
                                               ProtectionPanelXml(kProtect));
  }();
  return xml;
}

// How far the grid image reaches beyond the rectangle: 2 pixels, or what its blur reads.
int32_t GridGrowth(double scale) { return std::max(2, RealBlurReach(kGridBlur * scale)); }

}  // namespace

SelectiveContrast::SelectiveContrast(_tavHost* host) : ipmLUFilter(host, 1), noiseTable(new int32_t[kTableSize]) {
  FillNoiseTable(noiseTable.get(), kTableSize, 1, 220, 0);
}

SelectiveContrast::~SelectiveContrast() = default;

ipmFilter* SelectiveContrast::Create(_tavHost* host) { return new SelectiveContrast(host); }

int SelectiveContrast::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int SelectiveContrast::GetDefaultParameters() {
  return tav::params::WriteDefaults(m_host, kParams);
}

int SelectiveContrast::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  return UpdateProtectedParameter(*this, call);
}

// The saturation and the unused "popup2" are greyed while the grid gives the mean.
int SelectiveContrast::IsParameterEnabled(IPM_CALL_ISPARAMETERENABLED* call) {
  call->enabled = true;
  const std::string name = call->name ? call->name : "";
  if ((name == "popup2" || name == "slider4val") && checkbox1 == 0) call->enabled = false;
  return 0;
}

// 120 x scale, at least 514; more where the grid of the largest cells (two cells and a pixel
// beyond the rectangle, and the grid image's growth) or the linear blur reaches further.
void SelectiveContrast::GetFilterMargin(int margin[2], double scale) {
  const int64_t grid = 2 * int64_t(CellEdge(4, scale)) - 1 + GridGrowth(scale);
  const int32_t reach = int32_t(std::min<int64_t>(
      std::max<int64_t>({kLeastMargin, grid, LinearBlurReach(kLinearRadius * scale)}), INT32_MAX));
  margin[0] = margin[1] = MarginAtLeast(kMarginConstant, scale, reach);
}

int SelectiveContrast::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  Read(m_host, Find(kParams, "slider1val"), slider1val);
  Read(m_host, Find(kParams, "slider2val"), slider2val);
  Read(m_host, Find(kParams, "slider3val"), slider3val);
  Read(m_host, Find(kParams, "slider4val"), slider4val);
  ReadAsIs(m_host, Find(kParams, "popup"), popup);
  ReadAsIs(m_host, Find(kParams, "popup2"), popup2);
  Read(m_host, kProtect.shadows, slider1adv);
  Read(m_host, kProtect.highlights, slider2adv);
  ReadAsIs(m_host, Find(kParams, "checkbox1"), checkbox1);
  return ReadAsIs(m_host, Find(kParams, "checkbox2"), checkbox2);
}

int SelectiveContrast::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
void SelectiveContrast::GridMean(IPM_CALL_FILTER* call, _tavImage* mean, const tavRect& inside) {
  _tavImage* const src = call->src;
  const int32_t W = src->width, H = src->height;
  const double scale = call->scale;
  const int32_t L = CellEdge(popup, scale);
  const int32_t half = L / 2;
  const tavRect E = GrowClipped(call->rect, GridGrowth(scale), W, H);
  const tavRect S = GridArea(E, L, W, H);
  if (E.w <= 0 || E.h <= 0 || S.w <= 0 || S.h <= 0) return;
  Scratch grid(m_host, src, E);
  if (!grid) return;
  const HostCancel cancel{m_host.host};
  {
    RowReader<Level, Sample> in(src, S);
    PointSampler<Sample> out(grid.get(), E, kTavLockSamples);
    if (!in.Ok() || !out.Ok()) return;
    const int32_t gridCols = (S.w + L - 1) / L, gridRows = (S.h + L - 1) / L;
    FloatRowTable sums, counts;
    sums.rowCount = counts.rowCount = gridCols * gridRows;
    sums.columnCount = counts.columnCount = kBins;
    sums.Allocate();
    counts.Allocate();
    const auto binOf = [](const int32_t v[3]) { return 1 + ((v[0] + v[1] + v[2]) / 3) * 126 / 2047; };

    // Statistics: every pixel of S counted into its cell and tone bin.
    Rows(0, S.h, cancel, [&](int32_t j) {
      in.Start(S.x, S.y + j);
      FloatRow* const rowS = sums.rows.data() + int64_t(j / L) * gridCols;
      FloatRow* const rowC = counts.rows.data() + int64_t(j / L) * gridCols;
      int32_t v[3];
      for (int32_t u = 0; u < S.w; ++u, in.Advance()) {
        in.Read(v);
        const int32_t bin = binOf(v);
        rowS[u / L].values[size_t(bin)] += 1.0f;
        rowC[u / L].values[size_t(bin)] += 1.0f;
      }
    });
    // Weighting: each cell's sums become bin x count.
    for (FloatRow& row : sums.rows) {
      if (cancel()) break;
      for (int32_t b = 0; b < kBins; ++b) row.values[size_t(b)] *= float(b);
    }
    SmoothFloatRows(sums, 25);
    SmoothFloatRows(sums, 6);
    SmoothFloatRows(counts, 25);
    SmoothFloatRows(counts, 6);

    // Slicing: each pixel of E takes the mean bin of its tone in its cell and its neighbours.
    const int32_t* table = noiseTable.get();
    Rows(0, E.h, cancel, [&](int32_t i) {
      in.Start(E.x, E.y + i);
      const int32_t cy = E.y + i - S.y;
      const int32_t cellRow = cy / L, ry = cy % L;
      int32_t vRow = ry <= half ? cellRow - 1 : cellRow + 1;
      if (vRow < 0 || vRow >= gridRows) vRow = cellRow;
      const float fy = float(std::abs(ry - half)) / float(L);
      int32_t v[3];
      for (int32_t u = 0; u < E.w; ++u, in.Advance()) {
        in.Read(v);
        const size_t bin = size_t(binOf(v));
        const int32_t cx = E.x + u - S.x;
        const int32_t cellCol = cx / L, rx = cx % L;
        int32_t hCol = rx <= half ? cellCol - 1 : cellCol + 1;
        if (hCol < 0 || hCol >= gridCols) hCol = cellCol;
        const float fx = float(std::abs(rx - half)) / float(L);
        const auto at = [&](int32_t row, int32_t col) { return int64_t(row) * gridCols + col; };
        const int64_t own = at(cellRow, cellCol);
        const float ownCount = counts.rows[size_t(own)].values[bin];
        // The pixel itself was counted here, so the count is positive unless a cancel cut the
        // statistics short; then the pixel's own tone stands in.
        const float m0 = ownCount > 0.0001f ? sums.rows[size_t(own)].values[bin] / ownCount : float(bin);
        const auto value = [&](int64_t cell) {
          const float c = counts.rows[size_t(cell)].values[bin];
          return c <= 0.0001f ? m0 : sums.rows[size_t(cell)].values[bin] / c;
        };
        const float m = Interpolate(m0, value(at(cellRow, hCol)), value(at(vRow, cellCol)), value(at(vRow, hCol)),
                                    fx, fy);
        const int32_t p = Dithered(m, table[DitherIndex(i, u, E.x)]);
        out.Write(E.x + u, E.y + i, p, p, p);
      }
    });
  }
  tavRect r = inside;
  m_host.imageRealBlur(grid.get(), mean, kGridBlur * scale, &r);
}

template <int32_t Level, typename Sample>
int32_t SelectiveContrast::Loop(IPM_CALL_FILTER* call) {
  const tavRect rect = call->rect;
  if (rect.w <= 0 || rect.h <= 0) return kTavStatusDone;
  _tavImage* const src = call->src;
  {
    Writer<Level, Sample> probe;
    if (!probe.Open(call->dst, rect)) return kTavStatusBadRect;
  }
  tavRect inside = InsideImage(rect, src->width, src->height);
  Scratch mean(m_host, src, inside);
  if (!mean) return kStatusNoScratch;
  if (inside.w > 0 && inside.h > 0) {
    if (checkbox1 == 1) {
      m_host.imageLinearBlur(src, mean.get(), kLinearRadius * call->scale, &inside);
    } else {
      try {
        GridMean<Level, Sample>(call, mean.get(), inside);
      } catch (const std::bad_alloc&) {
        return kStatusNoScratch;  // the tables of a grid this fine do not fit in memory
      }
    }
  }

  const Gains gains{Effective(slider1val), Effective(slider2val), Effective(slider3val),
                    slider4val,            slider1adv,            slider2adv};
  RowReader<Level, Sample> local(mean.get(), rect), in(src, rect);
  Writer<Level, Sample> out;
  if (!local.Ok() || !in.Ok() || !out.Open(call->dst, rect)) return kTavStatusDone;
  Rows(rect.y, rect.h, HostCancel{m_host.host}, [&](int32_t y) {
    local.Start(rect.x, y);
    in.Start(rect.x, y);
    out.Start(rect.x, y);
    int32_t x[3], m[3], o[3];
    for (int32_t i = 0; i < rect.w; ++i) {
      in.Read(x);
      local.Read(m);
      ContrastPixel(gains, x, m, o);
      out.Put(o[0], o[1], o[2]);
      in.Advance();
      local.Advance();
    }
  });
  return kTavStatusDone;
}

TAV_KERNEL_LOOPS(SelectiveContrast);
