// The Cross Processing thumbnails, drawn by the bitmap generator at build time: one small sample
// picture (two faces beside a patch of sky, in a grey frame) rendered with the film model in each
// look of the method list, at full strength.
#include <cmath>
#include <map>
#include <string>

#include "FilmModel.h"
#include "FilmTypePresets.h"
#include "PointFrame.h"

namespace {

using namespace tav::film;

struct Look {
  std::vector<double> curves[4];
  std::vector<double> tables[3];
  ToneCurve protect, tone;
  FilmModel model;
};

const Look* LookOf(int bitmapId) {
  static std::map<int, Look> looks;
  const auto found = looks.find(bitmapId);
  if (found != looks.end()) return &found->second;
  for (const CrossProcessingRow& r : kCrossProcessingRows) {
    if (r.header || r.bitmapId != bitmapId) continue;
    Look& l = looks[bitmapId];
    const CurvePoints* points[4] = {&r.luminance, &r.red, &r.green, &r.blue};
    for (int c = 0; c < 4; ++c) {
      l.curves[c].assign(kLevels, 0.0);
      SampleCurve(*points[c], kLevels, l.curves[c].data());
    }
    for (auto& t : l.tables) t.assign(kLevels, 0.0);
    ComposeChannelTables(l.curves, l.tables);
    BuildToneCurve(l.tone, r.gamma, 0);
    FilmModel& m = l.model;
    m.sensitivityRed = r.sensitivity[0];
    m.sensitivityYellow = r.sensitivity[1];
    m.sensitivityGreen = r.sensitivity[2];
    m.sensitivityCyan = r.sensitivity[3];
    m.sensitivityBlue = r.sensitivity[4];
    m.sensitivityMagenta = r.sensitivity[5];
    double* w[6] = {&m.wR, &m.wY, &m.wG, &m.wC, &m.wB, &m.wM};
    for (int i = 0; i < 6; ++i) *w[i] = r.saturation[i] * 0.335 * 0.01;
    m.aH = m.aM = m.aS = 0;
    m.st = 1.0f;
    m.oneMinusSt = 0.0f;
    m.protect = l.protect.zero;
    m.tone = l.tone.zero;
    m.redTable = l.tables[0].data();
    m.greenTable = l.tables[1].data();
    m.blueTable = l.tables[2].data();
    return &l;
  }
  return nullptr;
}

int Clamp8(double v) { return v < 0 ? 0 : v > 255 ? 255 : int(v); }

// The sample picture: a warm wall with two faces under dark hair, a patch of sky on the right.
void Scene(int x, int y, int w, int h, int out[3]) {
  if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
    out[0] = out[1] = out[2] = 128;
    return;
  }
  if (x >= 38) {
    const double v = double(y - 1) / (h - 3);
    const double cloud = std::exp(-((x - 48) * (x - 48) / 18.0 + (y - 5) * (y - 5) / 3.0));
    out[0] = Clamp8(105 + 80 * v + 120 * cloud);
    out[1] = Clamp8(150 + 60 * v + 90 * cloud);
    out[2] = Clamp8(220 + 20 * v + 30 * cloud);
    return;
  }
  out[0] = 176, out[1] = 158, out[2] = 136;
  for (const int cx : {11, 26}) {
    const double dx = (x - cx) / 5.0, dy = (y - 8) / 5.5;
    const double d = dx * dx + dy * dy;
    const double hx = (x - cx) / 6.0, hy = (y - 5) / 4.5;
    if (d <= 1.0) {
      const double shade = 1.0 - 0.35 * d + 0.1 * (cx - x) / 5.0;
      out[0] = Clamp8(228 * shade), out[1] = Clamp8(178 * shade), out[2] = Clamp8(146 * shade);
      if ((y == 7) && (x == cx - 2 || x == cx + 2)) out[0] = 60, out[1] = 45, out[2] = 40;  // eyes
      if (y == 11 && x >= cx - 1 && x <= cx + 1) out[0] = 170, out[1] = 80, out[2] = 80;   // mouth
    } else if (hx * hx + hy * hy <= 1.0 && y <= 7) {
      out[0] = 74, out[1] = 48, out[2] = 32;
    }
  }
}

}  // namespace

// The generator's hook: true with the colour of (x, y) when the picture is one of these.
bool FilmThumbnailPixel(const std::string& picture, int id, int x, int y, int width, int height, int rgb[3]) {
  if (picture != "crossproc" || x < 0 || y < 0 || x >= width || y >= height) return false;
  const Look* look = LookOf(id);
  if (look == nullptr) return false;
  int s[3];
  Scene(x, y, width, height, s);
  int32_t v[3];
  for (int i = 0; i < 3; ++i) v[i] = tav::point::In8(uint8_t(s[i]));
  const int32_t grain[3] = {1024, 1024, 1024};  // no grain in any look
  look->model.Apply(v, grain, grain);
  for (int i = 0; i < 3; ++i) rgb[i] = tav::point::Out8(v[i]);
  return true;
}
