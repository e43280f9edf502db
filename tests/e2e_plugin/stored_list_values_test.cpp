// Stored list indices end to end: a value a descriptor carries for a list or a tab reaches the
// filter as it was stored, outside the list too, and the filter's own rule for such an index
// decides the picture. Each case runs tavhost on the sample photo with the value as a stored
// parameter (--param) and compares the result with what that rule gives: the run with the in-range
// value it behaves like, the photo itself, or, where no in-range value renders the same, the
// filter's own render with the stored value.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DynamicParametersHostIPM.h"
#include "PhotoRender.h"
#include "SamplePhotos.h"
#include "TestProcess.h"
#include "VUROziz.h"
#include "ipmModule.h"
#include "standin/image_io.h"

namespace {

using pointtest::Planes;
using tavtest::Env;
using tavtest::ReadText;

class ToolkitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { wxInitialize(); }
  void TearDown() override { wxUninitialize(); }
};
const ::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

std::string WorkDir() {
  std::string dir = Env("TAV_BINARY_DIR") + "/stored_list_values";
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  return dir;
}

// Runs the product plug-in's filter on the photo with the extra arguments; the written picture.
standin::Image RunFilter(const std::string& filter, const std::vector<std::string>& extra, const std::string& stem) {
  const std::string out = WorkDir() + "/" + stem + ".png";
  std::vector<std::string> args{"run", tavtest::Coffee(), out, "--plugins", Env("TAV_PLUGINS_DIR"), "--filter", filter};
  args.insert(args.end(), extra.begin(), extra.end());
  const tavtest::ProcessResult r = tavtest::RunHost(args, out + ".log", out + ".log");
  EXPECT_EQ(0, r.code) << r.err;
  return r.code == 0 ? standin::ReadImageFile(out).layer : standin::Image();
}

// The filter's own render of the whole photo in one call, the parameter set in its store as stored.
standin::Image OwnRender(const std::string& filter, const std::string& name, int value, const standin::Image& photo) {
  DynamicParametersHostIPM store;
  VUROziz host(nullptr, filter, &store);
  _ipmEntryInstance* entry = ipmCreateFilter(host.GetHostRecord(), filter.c_str());
  EXPECT_NE(nullptr, entry);
  if (!entry) return standin::Image();
  store.SetInt(wxString(filter) + "." + name, value, false);
  std::unique_ptr<Planes> src = pointtest::Photo(photo, 1);
  Planes dst(photo.width, photo.height, 1);
  pointtest::Render(entry, *src, dst, 1024);
  entry->releaseInstance(entry);
  standin::Image out = standin::Image::Make(photo.width, photo.height, 8, kPlColourRGB, false);
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < photo.height; ++y)
      for (int32_t x = 0; x < photo.width; ++x) out.planes[size_t(k)].Set(x, y, uint16_t(dst.Get(k, x, y)));
  return out;
}

enum class Rule {
  Like,   // renders as the in-range value `like` does
  Input,  // writes the photo through unchanged
  Own,    // no in-range value renders the same: the filter's own render with the stored value
};

struct Case {
  const char* filter;
  const char* name;
  int stored;
  Rule rule;
  int like = 0;
};

// Each stored value lies outside its list, and the nearest end of the list renders otherwise.
const Case kCases[] = {
    {"lup3::GraduatedFog", "popup", 7, Rule::Like, 2},
    {"lup3::GraduatedFog", "popup", -1, Rule::Like, 2},
    {"lup3::Fog", "popup", 7, Rule::Like, 2},
    {"lup3::IndianSummer", "popup", 4, Rule::Input},
    {"lup3::IndianSummer", "popup", -1, Rule::Input},
    {"lup3::BWConversion", "LUPTab", 5, Rule::Input},
    {"lup3::Midnight", "colorstylecombobox", 5, Rule::Like, 0},
    {"lup3::Midnight", "colorstylecombobox", 2147483647, Rule::Like, 0},
    {"lup3::Midnight", "colorstylecombobox", -1, Rule::Own},
    {"lup3::Pastel", "popup", -1, Rule::Like, 2},
    {"lup3::MondayMorning", "popup", -1, Rule::Like, 4},
    {"lup3::OldPhoto", "popup", 14, Rule::Own},
    // The plug-in's own host counts a title row before each group: stored 1..3 are styles 0..2,
    // 5..7 styles 3..5, 8 is style 6 (as 3) and -5 style -6 (as 0).
    {"lup3::ClassicalSoftFocus", "popup", 8, Rule::Like, 5},
    {"lup3::ClassicalSoftFocus", "popup", -5, Rule::Like, 1},
    {"lup3::InfraredThermalCamera", "popup", 5, Rule::Like, 0},
    {"lup3::DarkenLightenCenter", "popup", 4, Rule::Own},
    {"lup3::GraduatedFilters", "popup", 25, Rule::Own},
    {"lup3::Vignette", "popup", 9, Rule::Input},
    {"lup3::VignetteBlur", "popup", 3, Rule::Own},
    {"lup3::VignetteBlur", "blurpopup", 9, Rule::Like, 2},
    {"lup3::ReflectorEffects", "popup", 3, Rule::Input},
};

std::string CaseName(const Case& c) {
  const std::string value = c.stored < 0 ? "minus" + std::to_string(-int64_t(c.stored)) : std::to_string(c.stored);
  return std::string(c.filter).substr(6) + "_" + c.name + "_" + value;
}

// How many samples of the three colour planes differ; -1 when the pictures differ in size.
long Differing(const standin::Image& a, const standin::Image& b) {
  if (a.width != b.width || a.height != b.height || a.planes.size() < 3 || b.planes.size() < 3) return -1;
  long n = 0;
  for (size_t k = 0; k < 3; ++k)
    for (int32_t y = 0; y < a.height; ++y)
      for (int32_t x = 0; x < a.width; ++x) n += a.planes[k].At(x, y) != b.planes[k].At(x, y);
  return n;
}

class StoredListValue : public testing::TestWithParam<Case> {};

TEST_P(StoredListValue, ReachesTheFilterAsStored) {
  const Case& c = GetParam();
  const standin::Image photo = standin::ReadImageFile(tavtest::Coffee()).layer;
  const std::string stem = CaseName(c);
  const std::string param = std::string("int:") + c.filter + "." + c.name + "=" + std::to_string(c.stored);
  switch (c.rule) {
    case Rule::Like: {
      // Render tiles of 256 pixels: the photo is six of them.
      const standin::Image got = RunFilter(c.filter, {"--tile-size", "256", "--param", param}, stem);
      const standin::Image want =
          RunFilter(c.filter, {"--tile-size", "256", "--set", std::string(c.name) + "=" + std::to_string(c.like)}, stem + "-like");
      EXPECT_EQ(0, Differing(got, want)) << "not the picture of " << c.name << " " << c.like;
      break;
    }
    case Rule::Input:
      EXPECT_EQ(0, Differing(RunFilter(c.filter, {"--tile-size", "256", "--param", param}, stem), photo))
          << "the photo did not come through unchanged";
      break;
    case Rule::Own:
      // The host's default tiles make one render call over the whole photo, as the own render
      // does: some of these filters seed their noise from the call's rectangle.
      EXPECT_EQ(0, Differing(RunFilter(c.filter, {"--param", param}, stem), OwnRender(c.filter, c.name, c.stored, photo)))
          << "not the filter's render of the stored value";
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, StoredListValue, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return CaseName(info.param); });

// The runs as a person types them: Graduated Fog's stored method 7 writes what the chosen method
// "3" writes, not the flat fog of the list's last item; Indian Summer's stored method 4 writes the
// photo as it was.
TEST(StoredListValues, RunsWithTheHostsDefaultTiles) {
  const standin::Image stored = RunFilter("lup3::GraduatedFog", {"--param", "int:lup3::GraduatedFog.popup=7"}, "fog-stored");
  EXPECT_EQ(0, Differing(stored, RunFilter("lup3::GraduatedFog", {"--set", "popup=2"}, "fog-like")));
  EXPECT_LT(0, Differing(stored, RunFilter("lup3::GraduatedFog", {"--set", "popup=3"}, "fog-flat")));
  const standin::Image photo = standin::ReadImageFile(tavtest::Coffee()).layer;
  EXPECT_EQ(0, Differing(RunFilter("lup3::IndianSummer", {"--param", "int:lup3::IndianSummer.popup=4"}, "summer"), photo));
}

// A check box, unlike a list, is held to its panel's range: Tonal Contrast's stored 5 renders as a
// ticked box (its filter would take any value but 1 for an unticked one).
// A check box is not held either: Tonal Contrast takes its linear mean only for exactly 1.
TEST(StoredListValues, CheckBoxesReachTheFilterAsStored) {
  const std::string id = "lup3::TonalContrast";
  const standin::Image stored = RunFilter(id, {"--param", "int:" + id + ".checkbox1=5"}, "check-stored");
  EXPECT_EQ(0, Differing(stored, RunFilter(id, {"--set", "checkbox1=0"}, "check-unticked")));
  EXPECT_LT(0, Differing(stored, RunFilter(id, {"--set", "checkbox1=1"}, "check-ticked")));
}

// At 16 bits a setting without effect copies the filter's samples as they are, where the working
// values would drop their low five bits: through the plug-in's range conversion (the host's
// 0..32768 to the filter's 0..65535 and back) B/W Conversion's unknown styles write what the other
// filters' settings without effect write, each sample within one step of the picture's.
TEST(StoredListValues, SettingsWithoutEffectWriteA16BitPictureThrough) {
  const std::string in = WorkDir() + "/sixteen.tif";
  standin::Image made = standin::Image::Make(64, 40, 16, kPlColourRGB, false);
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < made.height; ++y)
      for (int32_t x = 0; x < made.width; ++x)
        made.planes[size_t(k)].Set(x, y, uint16_t(((x * 977 + y * 331 + k * 4099) % 1024) * 32 + 1 + (x + y + k) % 31));
  standin::WriteImageFile(in, made);
  const standin::Image photo = standin::ReadImageFile(in).layer;
  ASSERT_EQ(16, photo.bits);
  auto run = [&](const std::string& filter, const std::string& param) {
    const std::string out = WorkDir() + "/sixteen-" + filter.substr(6) + "-" + param + ".tif";
    const tavtest::ProcessResult r = tavtest::RunHost(
        {"run", in, out, "--plugins", Env("TAV_PLUGINS_DIR"), "--filter", filter, "--param", "int:" + filter + "." + param},
        out + ".log", out + ".log");
    EXPECT_EQ(0, r.code) << r.err;
    return r.code == 0 ? standin::ReadImageFile(out).layer : standin::Image();
  };
  const standin::Image reflector = run("lup3::ReflectorEffects", "popup=3");
  ASSERT_EQ(16, reflector.bits);
  EXPECT_EQ(0, Differing(run("lup3::VignetteBlur", "popup=9"), reflector));
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < photo.height; ++y)
      for (int32_t x = 0; x < photo.width; ++x)
        ASSERT_LE(std::abs(int(reflector.planes[size_t(k)].At(x, y)) - int(photo.planes[size_t(k)].At(x, y))), 1)
            << k << " " << x << "," << y;
  for (const char* style : {"LUPTab=5", "LUPTab=-1"})
    EXPECT_EQ(0, Differing(run("lup3::BWConversion", style), reflector)) << style;
}

}  // namespace
