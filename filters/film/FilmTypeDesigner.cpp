// The film type designer: parameters, curve tables, grain table and the pixel passes.
#include "FilmTypeDesigner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "FilmTypePanels.h"
#include "FilmTypeParams.h"
#include "PointFilter.h"
#include "PositionalFrame.h"
#include "SplineCurve.h"
#include "ToneColorPixels.h"
#include "pl/crt_rand.h"
#include "tavImageKernels.h"

using tav::position::TruncSat;

namespace tav::film {

std::vector<int32_t> BuildGrainTable() {
  // The generator is process-wide: two filters built at once must not interleave their draws.
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  std::vector<int32_t> t(kGrainEntries);
  pl_srand(0);
  for (int32_t i = 0; i < kGrainEntries; ++i) {
    const int32_t a = pl_rand();
    const int32_t b = pl_rand();
    const int32_t c = pl_rand();
    t[i] = a % 200 + b % 200 + c % 200 - 300;
  }
  return t;
}

}  // namespace tav::film

using namespace tav::film;

namespace {

const char* const kChannels[4] = {"luminance", "red", "green", "blue"};
constexpr const char kCurvesRGB[] = "curvesRGB";
constexpr const char kCurvesChannel[] = "curves.channel";

std::string PointName(const char* channel, int32_t i) {
  return "curves." + std::string(channel) + ".curvePoint[" + std::to_string(i) + "]";
}
std::string CountName(const char* channel) { return "curves." + std::string(channel) + ".curvePointCount"; }
std::string CurveName(const char* channel) { return "curves." + std::string(channel) + ".curve"; }

tavLUT Record(std::vector<double>& values) { return tavLUT{kLevels, 8, values.data()}; }

}  // namespace

// ---- construction ------------------------------------------------------------------------------

FilmType_Designer::FilmType_Designer(_tavHost* host) : ipmLUFilter(host, 1), grainTable(BuildGrainTable()) {
  for (auto& l : lut) l.assign(kLevels, 0.0);
  ResetCurveLUTs();
  // Set before the first BuildChannelTables, so that nothing unset is ever read.
  for (int c = 0; c < 3; ++c) table[c] = lut[c + 1];
}

FilmType_Designer::~FilmType_Designer() = default;

ipmFilter* FilmType_Designer::Create(_tavHost* host) { return new FilmType_Designer(host); }

int FilmType_Designer::GetUIDescriptionXML(const char** text) {
  *text = DesignerDescription().c_str();
  return 0;
}

void FilmType_Designer::GetFilterMargin(int margin[2], double) {
  margin[0] = kMargin;
  margin[1] = kMargin;
}

// ---- parameters --------------------------------------------------------------------------------

int FilmType_Designer::GetDefaultParameters() {
  ResetCurveLUTs();
  for (const char* c : kChannels) {
    tavPoint first{0, 160}, last{160, 0};
    m_host.setPointParameter(PointName(c, 1).c_str(), &first);
    m_host.setPointParameter(PointName(c, 2).c_str(), &last);
  }
  tav::params::WriteDefaults(m_host, kDesignerParams);  // the point counts among them
  return 0;
}

int FilmType_Designer::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  const std::string name = call->name ? call->name : "";
  if (name == kCurvesRGB) {
    int32_t v = 0;
    if (call->newValue) std::memcpy(&v, call->newValue, sizeof v);
    if (uint32_t(v) <= 3u) m_host.setIntParameter(kCurvesChannel, v);
  } else if (name != "curves") {
    MirrorParameter(call, "slider1adv", "slider1adv_2");
    MirrorParameter(call, "slider2adv", "slider2adv_2");
  }
  return ipmLUFilter::UpdateParameter(call);
}

// ---- curves ------------------------------------------------------------------------------------

void FilmType_Designer::ResetCurveLUTs() {
  for (auto& l : lut) {
    for (int32_t i = 0; i < 1024; ++i) {
      l[i] = double(i) / 2047;
      l[2047 - i] = 1 - double(i) / 2047;
    }
  }
  for (int c = 0; c < 4; ++c) {
    tavLUT r = Record(lut[c]);
    m_host.setLUTParameter(CurveName(kChannels[c]).c_str(), &r);
  }
}

void FilmType_Designer::ReadCurvePoints(const char* channel, int32_t n, double* out) {
  int count = 0;
  if (m_host.getIntParameter(CountName(channel).c_str(), &count) != 0 || count <= 0) return;
  // At most the editor's 20 points are read; a point the store lacks reads as (0, 0).
  count = std::min(count, kMaxCurvePoints);
  CurvePoints points(size_t(count), CurvePoint{0, 0});
  for (int32_t i = 1; i <= count; ++i) {
    tavPoint p{0, 0};
    if (m_host.getPointParameter(PointName(channel, i).c_str(), &p) == 0) points[size_t(i - 1)] = {p.x, p.y};
  }
  SampleCurve(points, n, out);
}

void FilmType_Designer::BuildChannelTables(bool readBack) {
  if (readBack) {
    for (int c = 0; c < 4; ++c) {
      // Read into a buffer of our own: a host may resize or replace what it is handed.
      tavLUT r{kLevels, 8, std::malloc(kLevels * sizeof(double))};
      if (r.elements == nullptr) continue;
      if (m_host.getLUTParameter(CurveName(kChannels[c]).c_str(), &r) == 0 && r.count == kLevels &&
          r.elementSize == 8 && r.elements != nullptr)
        std::memcpy(lut[c].data(), r.elements, kLevels * sizeof(double));
      std::free(r.elements);
    }
  }
  ComposeChannelTables(lut, table);
}

void FilmType_Designer::UpdateCurveTables() {
  for (int c = 0; c < 4; ++c) ReadCurvePoints(kChannels[c], kLevels, lut[c].data());
  for (int c = 0; c < 4; ++c) {
    tavLUT r = Record(lut[c]);
    m_host.setLUTParameter(CurveName(kChannels[c]).c_str(), &r);
  }
  BuildChannelTables(true);
}

// ---- PreFilter ---------------------------------------------------------------------------------

int FilmType_Designer::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  // Every value is brought into its panel's range as it is read; a failed read keeps the last.
  const auto read = [this](const char* name, int32_t& field) { tav::params::Read(m_host, DesignerParam(name), field); };
  tav::params::ReadAsIs(m_host, DesignerParam("prefilter"), prefilterSetting);
  read("sensitivityred", sensitivityRed);
  read("sensitivitygreen", sensitivityGreen);
  read("sensitivityblue", sensitivityBlue);
  read("sensitivitymagenta", sensitivityMagenta);
  read("sensitivityyellow", sensitivityYellow);
  read("sensitivitycyan", sensitivityCyan);
  read("saturationred", saturationRed);
  read("saturationgreen", saturationGreen);
  read("saturationblue", saturationBlue);
  read("saturationmagenta", saturationMagenta);
  read("saturationyellow", saturationYellow);
  read("saturationcyan", saturationCyan);
  // A negative grain size is Ultra Fine, any size above the list Extra Coarse.
  read("graintype", grainType);
  int curvesRGB = 0;
  if (m_host.getIntParameter(kCurvesRGB, &curvesRGB) == 0 && curvesRGB < 0) m_host.setIntParameter(kCurvesRGB, 0);
  read("opacityhilights", opacityHighlights);
  read("opacitymidtones", opacityMidtones);
  read("opacityshadows", opacityShadows);
  read("grainsaturation", grainSaturation);
  read("asymmetricgrain", asymmetricGrain);
  UpdateCurveTables();
  read(tav::point::kProtectShadows, protectShadows);
  read(tav::point::kProtectHighlights, protectHighlights);
  read("gammaslider", gamma);
  read("saturation", overallSaturation);
  read("contrastslider", contrast);
  tav::params::Read(m_host, kEffectsStrength, strength);

  tav::point::BuildProtectionCurve(protectCurve, protectShadows, protectHighlights, 4, 2, 5);
  BuildToneCurve(toneCurve, gamma, contrast);
  return 0;
}

// ---- the passes --------------------------------------------------------------------------------

FilmModel FilmType_Designer::Model() const {
  FilmModel m;
  m.sensitivityRed = sensitivityRed;
  m.sensitivityYellow = sensitivityYellow;
  m.sensitivityGreen = sensitivityGreen;
  m.sensitivityCyan = sensitivityCyan;
  m.sensitivityBlue = sensitivityBlue;
  m.sensitivityMagenta = sensitivityMagenta;
  m.wR = saturationRed * 0.335 * 0.01;
  m.wY = saturationYellow * 0.335 * 0.01;
  m.wG = saturationGreen * 0.335 * 0.01;
  m.wC = saturationCyan * 0.335 * 0.01;
  m.wB = saturationBlue * 0.335 * 0.01;
  m.wM = saturationMagenta * 0.335 * 0.01;
  m.aH = (opacityHighlights * 2048) / 40;
  m.aM = (opacityMidtones * 2048) / 60;
  m.aS = (opacityShadows * 2048) / 15;
  m.st = float(strength) * 0.01f;
  m.oneMinusSt = 1.0f - m.st;
  m.protect = protectCurve.zero;
  m.tone = toneCurve.zero;
  m.redTable = table[0].data();
  m.greenTable = table[1].data();
  m.blueTable = table[2].data();
  return m;
}

namespace {

// Fills both grain layers over E from the table, eight consecutive entries per pixel: j the grey
// and j + 1..3 the colour parts of the fine grain, j + 4 and j + 5..7 those of the coarse grain.
template <typename Sample>
int32_t FillGrain(_tavImage* fine, _tavImage* coarse, const tavRect& E, const int32_t* T, double s, double cf,
                  double cc, double m) {
  using IO = tav::point::SampleIO<Sample>;
  constexpr int32_t kBytes = IO::kBytes;
  tavImageRegion regions[2]{};
  _tavImage* layers[2] = {fine, coarse};
  for (int l = 0; l < 2; ++l) layers[l]->procs->LockRegion(layers[l], &E, kTavLockSamples, &regions[l]);
  struct Unlock {
    _tavImage** layers;
    tavImageRegion* regions;
    ~Unlock() {
      for (int l = 0; l < 2; ++l) layers[l]->procs->UnlockRegion(layers[l], &regions[l]);
    }
  } unlock{layers, regions};
  for (const tavImageRegion& r : regions)
    if (r.tiles == nullptr || !tav::point::detail::Holds(r.tiles[0].rect, E)) return kTavStatusBadRect;

  // Each row starts from its own table entry: the rows go over the thread pool.
  const int32_t grain = E.w >= 2048 ? 1 : 2048 / E.w;
  tav::ForEachBand(E.h, grain, [&](int32_t begin, int32_t end, bool) {
    for (int32_t yy = E.y + begin; yy < E.y + end; ++yy) {
      uint8_t* o[2];
      for (int l = 0; l < 2; ++l) {
        const tavImageTile& tile = regions[l].tiles[0];
        o[l] = tile.data + ptrdiff_t(yy - tile.rect.y) * tile.rowStride + ptrdiff_t(E.x - tile.rect.x) * kBytes;
      }
      const ptrdiff_t planes[2] = {ptrdiff_t(regions[0].tiles[0].planeDistance),
                                   ptrdiff_t(regions[1].tiles[0].planeDistance)};
      int32_t j = GrainStartIndex(yy, E.x);
      for (int32_t x = 0; x < E.w; ++x) {
        // From 16376 on the group moves to the start of the table (16376 itself included, although
        // its eight entries would still fit).
        if (j > kGrainEntries - 9) j = (j + 8) & (kGrainEntries - 1);
        const int32_t c0 = TruncSat(T[j] * s);
        const int32_t c1 = TruncSat(T[j + 4] * s);
        for (int p = 0; p < 3; ++p) {
          const int32_t vf = TruncSat((TruncSat(T[j + 1 + p] * s) * cf + c0) * m) + 1024;
          const int32_t vc = TruncSat((TruncSat(T[j + 5 + p] * s) * cc + c1) * m) + 1024;
          IO::Write(o[0] + p * planes[0] + ptrdiff_t(x) * kBytes, std::clamp(vf, 0, kLevels - 1));
          IO::Write(o[1] + p * planes[1] + ptrdiff_t(x) * kBytes, std::clamp(vc, 0, kLevels - 1));
        }
        j += 8;
      }
    }
  });
  return kTavStatusDone;
}

// The film model beside its two grain layers, for the frame's loop.
struct FilmPixel {
  FilmModel model;
  void Row(int32_t) {}
  void Skip(int64_t) {}  // draws nothing: rows may be computed apart
  void operator()(int32_t, int32_t v[3], const int32_t* layers) const { model.Apply(v, layers, layers + 3); }
};

}  // namespace

template <int32_t Level, typename Sample>
int FilmType_Designer::Loop(IPM_CALL_FILTER* call) {
  const tavRect rect = call->rect;
  if (rect.w <= 0 || rect.h <= 0) return kTavStatusDone;
  const double s = call->scale;
  const GrainRow row = GrainRowOf(grainType);
  const double cf = grainSaturation * 0.025;
  const double cc = cf * 0.01;

  // Stage 1: the grain layers over the call's rectangle widened by the margin, inside the image.
  const tavRect E = tav::position::GrowClipped(rect, kMargin, call->src->width, call->src->height);
  // Nothing stale is read: the layers are filled over E, and each blur writes its image over the
  // call's rectangle, all that the model reads of it.
  tav::position::Scratch fine(m_host, call->src, E, false), coarse(m_host, call->src, E, false);
  tav::position::Scratch fineBlurred(m_host, call->src, E, false), coarseBlurred(m_host, call->src, E, false);
  if (!fine || !coarse || !fineBlurred || !coarseBlurred) return tav::position::kStatusNoScratch;
  const int32_t filled = FillGrain<Sample>(fine.get(), coarse.get(), E, grainTable.data(), s, cf, cc, row.multiplier);
  if (filled != kTavStatusDone) return filled;

  _tavImage* layers[2] = {fine.get(), coarse.get()};
  if (opacityHighlights > 0 || opacityMidtones > 0 || opacityShadows > 0) {
    // A blur that fails would leave its image without grain values: nothing is written then.
    const tavRect area = tavClampSourceRect(rect, call->src->width, call->src->height);
    tavRect r1 = area, r2 = area;
    const int32_t b1 = m_host.imageRealBlur(fine.get(), fineBlurred.get(), row.sigmaFine * s, &r1);
    if (b1 != 0) return b1;
    const int32_t b2 = m_host.imageRealBlur(coarse.get(), coarseBlurred.get(), row.sigmaCoarse * s, &r2);
    if (b2 != 0) return b2;
    layers[0] = fineBlurred.get();
    layers[1] = coarseBlurred.get();
  }

  // Stage 2: the film model over the call's rectangle, the layers walked beside the source.
  FilmPixel pixel{Model()};
  return tav::position::RunPlacedRows<Level, Sample, 2>(call->src, layers, call->dst, rect,
                                                        tav::point::HostCancel{m_host.host}, pixel);
}

template int FilmType_Designer::Loop<kTavLevelPortable, uint8_t>(IPM_CALL_FILTER*);
template int FilmType_Designer::Loop<kTavLevelPortable, uint16_t>(IPM_CALL_FILTER*);
template int FilmType_Designer::Loop<kTavLevelSSE, uint8_t>(IPM_CALL_FILTER*);
template int FilmType_Designer::Loop<kTavLevelSSE, uint16_t>(IPM_CALL_FILTER*);
template int FilmType_Designer::Loop<kTavLevelSSE2, uint8_t>(IPM_CALL_FILTER*);
template int FilmType_Designer::Loop<kTavLevelSSE2, uint16_t>(IPM_CALL_FILTER*);

TAV_LOOP_DEFINITIONS_NAMED(FilmType_Designer, PixelPass, Loop)

int FilmType_Designer::Filter(IPM_CALL_FILTER* call) { return DispatchLoopMembers(call); }
