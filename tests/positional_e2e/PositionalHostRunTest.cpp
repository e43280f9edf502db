// End to end: the stand-in host runs each positional filter of the product plug-in over the
// sample photo at 8 and 16 bits, whole and under a selection that does not start at the image's
// corner. The whole-photo result must be the filter's own render in the host's tiles; under the
// selection the pixels outside stay as they were and those inside are the filter's render of the
// selected part, with a picked centre still on the pixel where it was picked.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DynamicParametersHostIPM.h"
#include "PhotoRender.h"
#include "VUROziz.h"
#include "ipmModule.h"
#include "standin/colour.h"
#include "standin/image_io.h"
#include "SamplePhotos.h"

namespace {

using namespace pointtest;

class ToolkitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { wxInitialize(); }
  void TearDown() override { wxUninitialize(); }
};
const ::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

using tavtest::Coffee;
using tavtest::Env;
using tavtest::ReadText;

std::string WorkDir() {
  std::string dir = Env("TAV_BINARY_DIR") + "/positional_host_run";
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  return dir;
}

// Runs tavhost with the arguments (no shell), its output in log; the exit code.
int RunHost(const std::vector<std::string>& args, const std::string& log) { return tavtest::RunHost(args, log, log).code; }


std::string Coffee16() { return tavtest::Coffee16(WorkDir()); }

struct Kind {
  const char* id;
  bool centre;
  // Largest 16-bit difference (high bytes) from the host's rounding of its 0..32768 samples: one
  // 11-bit step of a level moves the thermal camera's sine curves by up to about 3.2 / 256.
  int tolerance16;
  // Two presets (or, for a filter without them, two settings) run besides the defaults.
  const char* preset = nullptr;
  int presets[2] = {0, 0};
};

const Kind kKinds[] = {{"lup3::DarkenLightenCenter", true, 2},
                       {"lup3::GraduatedNeutralDensity", false, 2},
                       {"lup3::GraduatedFog", false, 2, "popup", {1, 3}},
                       {"lup3::GraduatedFilters", false, 2, "popup", {7, 17}},
                       {"lup3::BiColorFilters", false, 4, "popup", {8, 23}},
                       {"lup3::GraduatedUserDefined", false, 2, "slider2val", {70, 15}},
                       {"lup3::BiColorUserDefined", false, 2, "slider1val", {90, 300}},
                       {"lup3::InfraredThermalCamera", true, 6},
                       {"lup3::ReflectorEffects", false, 2},
                       {"lup3::Vignette", true, 2},
                       {"lup3::VignetteBlur", true, 2}};

// The selection: a rectangle of the photo whose corner is not the image's.
constexpr int32_t kSelX = 150, kSelY = 90, kSelW = 320, kSelH = 220;
// The point picked in the whole photo, inside the selection.
constexpr int32_t kPickX = 250, kPickY = 160;

// The filter's own render of a part of the photo (its corner at the image origin, as the host
// hands a selection to a filter) through a host record without a filter record behind it.
std::unique_ptr<Planes> OwnRender(const Kind& k, const standin::Image& photo, int32_t bytes, tavRect part,
                                  const tavPoint* picked, const char* name = nullptr, int value = 0) {
  DynamicParametersHostIPM store;
  VUROziz host(nullptr, k.id, &store);
  _ipmEntryInstance* entry = ipmCreateFilter(host.GetHostRecord(), k.id);
  EXPECT_NE(nullptr, entry);
  if (picked) store.SetPoint(wxString(k.id) + ".positionPicker", wxPoint(picked->x, picked->y), false);
  if (name) store.SetInt(wxString(k.id) + "." + name, value, false);
  std::unique_ptr<Planes> whole = Photo(photo, bytes);
  auto src = std::make_unique<Planes>(part.w, part.h, bytes);
  for (int p = 0; p < 3; ++p)
    for (int32_t y = 0; y < part.h; ++y)
      for (int32_t x = 0; x < part.w; ++x) src->Set(p, x, y, whole->Get(p, part.x + x, part.y + y));
  auto dst = std::make_unique<Planes>(part.w, part.h, bytes);
  Render(entry, *src, *dst, 1024);
  entry->releaseInstance(entry);
  return dst;
}

// Largest difference over a part between a result file and a render of that part: 8-bit samples
// as they are, 16-bit ones as file values' high bytes.
int MaxDifference(const standin::Image& got, Planes& want, tavRect part) {
  int worst = 0;
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < part.h; ++y)
      for (int32_t x = 0; x < part.w; ++x) {
        const uint32_t s = got.planes[size_t(k)].At(part.x + x, part.y + y);
        const int g = got.bits == 8 ? int(s) : standin::HostToFile16(uint16_t(s)) >> 8;
        const int w = want.bytes == 1 ? int(want.Get(k, x, y)) : int(want.Get(k, x, y) >> 8);
        worst = std::max(worst, std::abs(g - w));
      }
  return worst;
}

class HostRun : public testing::TestWithParam<Kind> {};

TEST_P(HostRun, WholePhotoIsTheFiltersOwnRender) {
  const Kind& k = GetParam();
  const standin::Image photo = standin::ReadImageFile(Coffee()).layer;
  const std::string stem = std::string(k.id).substr(6);
  for (int32_t bytes : {1, 2}) {
    const std::string depth = bytes == 1 ? "8" : "16";
    SCOPED_TRACE(depth + "-bit");
    const std::string out = WorkDir() + "/" + stem + "-" + depth + ".png";
    ASSERT_EQ(0, RunHost({"run", bytes == 1 ? Coffee() : Coffee16(), out, "--plugins", Env("TAV_PLUGINS_DIR"),
                          "--filter", k.id},
                         out + ".log"))
        << ReadText(out + ".log");
    const standin::Image got = standin::ReadImageFile(out).layer;
    std::unique_ptr<Planes> own = OwnRender(k, photo, bytes, {0, 0, photo.width, photo.height}, nullptr);
    EXPECT_LE(MaxDifference(got, *own, {0, 0, photo.width, photo.height}), bytes == 1 ? 0 : k.tolerance16);
  }
}

TEST_P(HostRun, SelectionKeepsOutsideAndPickedCentre) {
  const Kind& k = GetParam();
  const standin::Image photo = standin::ReadImageFile(Coffee()).layer;
  const std::string stem = std::string(k.id).substr(6);
  const std::string mask = WorkDir() + "/selection.png";
  standin::Image m = standin::Image::Make(photo.width, photo.height, 8, kPlColourGrey, false);
  for (int32_t y = kSelY; y < kSelY + kSelH; ++y)
    for (int32_t x = kSelX; x < kSelX + kSelW; ++x) m.planes[0].Set(x, y, 255);
  standin::WriteImageFile(mask, m);
  const tavRect part{kSelX, kSelY, kSelW, kSelH};
  // The picked point in the selection's own pixels: where a filter that knows the corner puts it.
  const tavPoint shifted{kPickX - kSelX, kPickY - kSelY};
  for (int32_t bytes : {1, 2}) {
    const std::string depth = bytes == 1 ? "8" : "16";
    SCOPED_TRACE(depth + "-bit");
    const std::string out = WorkDir() + "/" + stem + "-" + depth + "-selection.png";
    std::vector<std::string> args{"run",      bytes == 1 ? Coffee() : Coffee16(), out, "--plugins",
                                  Env("TAV_PLUGINS_DIR"), "--filter", k.id, "--selection", mask};
    if (k.centre) {
      args.push_back("--set");
      args.push_back("pt:positionPicker=" + std::to_string(kPickX) + "," + std::to_string(kPickY));
    }
    ASSERT_EQ(0, RunHost(args, out + ".log")) << ReadText(out + ".log");
    const standin::Image got = standin::ReadImageFile(out).layer;
    const standin::Image before = standin::ReadImageFile(bytes == 1 ? Coffee() : Coffee16()).layer;
    int outsideChanged = 0;
    for (int p = 0; p < 3; ++p)
      for (int32_t y = 0; y < photo.height; ++y)
        for (int32_t x = 0; x < photo.width; ++x) {
          const bool inside = x >= kSelX && x < kSelX + kSelW && y >= kSelY && y < kSelY + kSelH;
          if (!inside) outsideChanged += got.planes[size_t(p)].At(x, y) != before.planes[size_t(p)].At(x, y);
        }
    EXPECT_EQ(outsideChanged, 0);
    std::unique_ptr<Planes> own = OwnRender(k, photo, bytes, part, k.centre ? &shifted : nullptr);
    EXPECT_LE(MaxDifference(got, *own, part), bytes == 1 ? 0 : k.tolerance16);
    if (k.centre) {
      // The same stored point taken in the selection's pixels would land elsewhere.
      const tavPoint unshifted{kPickX, kPickY};
      std::unique_ptr<Planes> wrong = OwnRender(k, photo, bytes, part, &unshifted);
      EXPECT_GT(MaxDifference(got, *wrong, part), k.tolerance16);
    }
  }
}

class HostPresets : public testing::TestWithParam<Kind> {};

std::vector<Kind> WithPresets() {
  std::vector<Kind> kinds;
  for (const Kind& k : kKinds)
    if (k.preset != nullptr) kinds.push_back(k);
  return kinds;
}

TEST_P(HostPresets, PresetsAreTheFiltersOwnRender) {
  const Kind& k = GetParam();
  const standin::Image photo = standin::ReadImageFile(Coffee()).layer;
  const std::string stem = std::string(k.id).substr(6);
  for (int value : k.presets) {
    for (int32_t bytes : {1, 2}) {
      const std::string depth = bytes == 1 ? "8" : "16";
      SCOPED_TRACE(depth + "-bit, " + k.preset + " " + std::to_string(value));
      const std::string out = WorkDir() + "/" + stem + "-" + depth + "-" + k.preset + std::to_string(value) + ".png";
      ASSERT_EQ(0, RunHost({"run", bytes == 1 ? Coffee() : Coffee16(), out, "--plugins", Env("TAV_PLUGINS_DIR"),
                            "--filter", k.id, "--set", std::string(k.preset) + "=" + std::to_string(value)},
                           out + ".log"))
          << ReadText(out + ".log");
      const standin::Image got = standin::ReadImageFile(out).layer;
      std::unique_ptr<Planes> own =
          OwnRender(k, photo, bytes, {0, 0, photo.width, photo.height}, nullptr, k.preset, value);
      EXPECT_LE(MaxDifference(got, *own, {0, 0, photo.width, photo.height}), bytes == 1 ? 0 : k.tolerance16);
      // The setting took effect: the default render differs.
      std::unique_ptr<Planes> plain = OwnRender(k, photo, bytes, {0, 0, photo.width, photo.height}, nullptr);
      EXPECT_GT(MaxDifference(got, *plain, {0, 0, photo.width, photo.height}), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PositionalFilters, HostRun, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.id).substr(6); });
INSTANTIATE_TEST_SUITE_P(PositionalFilters, HostPresets, testing::ValuesIn(WithPresets()),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.id).substr(6); });

}  // namespace
