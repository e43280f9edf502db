// End to end: the stand-in host runs each point filter of the product plug-in over the sample
// photo at 8 and 16 bits, and plays it with one parameter changed by a script. The host's result
// must be the filter's own render of the photo (exactly at 8 bits; at 16 bits within the host's
// rounding of its 0..32768 samples), and the descriptor must report the filter applied.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DynamicParametersHostIPM.h"
#include "PhotoRender.h"
#include "ProContrastPixels.h"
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
  std::string dir = Env("TAV_BINARY_DIR") + "/point_filters_host_run";
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  return dir;
}

// Runs tavhost with the arguments (no shell), its output in log; the exit code.
int RunHost(const std::vector<std::string>& args, const std::string& log) { return tavtest::RunHost(args, log, log).code; }

// The filter's own render of the photo through the built-in host record, with one parameter
// changed when name is given.
std::unique_ptr<Planes> OwnRender(const char* id, int32_t bytes, const char* name = nullptr, int value = 0) {
  const standin::Document doc = standin::ReadImageFile(Coffee());
  DynamicParametersHostIPM store;
  VUROziz host(nullptr, id, &store);
  _ipmEntryInstance* entry = ipmCreateFilter(host.GetHostRecord(), id);
  EXPECT_NE(nullptr, entry);
  if (name) store.SetInt(wxString(id) + "." + name, value, false);
  std::unique_ptr<Planes> src = Photo(doc.layer, bytes);
  auto dst = std::make_unique<Planes>(doc.layer.width, doc.layer.height, bytes);
  Render(entry, *src, *dst, 1024);
  entry->releaseInstance(entry);
  return dst;
}

// Largest difference between the host's result and a render of the filter: 8-bit samples as
// they are, 16-bit ones as file values' high bytes.
int MaxDifference(const std::string& path, Planes& want) {
  const standin::Image got = standin::ReadImageFile(path).layer;
  EXPECT_EQ(want.bytes == 1 ? 8 : 16, got.bits);
  int worst = 0;
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < got.height; ++y)
      for (int32_t x = 0; x < got.width; ++x) {
        const int g = got.bits == 8 ? got.planes[size_t(k)].At(x, y)
                                    : standin::HostToFile16(got.planes[size_t(k)].At(x, y)) >> 8;
        const int w = want.bytes == 1 ? int(want.Get(k, x, y)) : int(want.Get(k, x, y) >> 8);
        worst = std::max(worst, std::abs(g - w));
      }
  return worst;
}

std::string Coffee16() { return tavtest::Coffee16(WorkDir()); }

class HostRun : public testing::TestWithParam<Play> {};

TEST_P(HostRun, RunAndScriptedPlayGiveTheFiltersOwnRender) {
  const Play& play = GetParam();
  const std::string dir = WorkDir(), stem = Stem(play.id);
  for (int32_t bytes : {1, 2}) {
    const std::string depth = bytes == 1 ? "8" : "16";
    SCOPED_TRACE(depth + "-bit");
    const std::string out = dir + "/" + stem + "-" + depth + ".png";
    const std::string descriptor = out + ".descriptor.txt";
    const std::string photo = bytes == 1 ? Coffee() : Coffee16();
    ASSERT_EQ(0, RunHost({"run", photo, out, "--plugins", Env("TAV_PLUGINS_DIR"), "--filter", play.id,
                          "--save-descriptor", descriptor},
                         out + ".log"))
        << ReadText(out + ".log");
    EXPECT_NE(std::string::npos, ReadText(descriptor).find("'dRes' intg 5104"));
    std::unique_ptr<Planes> own = OwnRender(play.id, bytes);
    EXPECT_LE(MaxDifference(out, *own), bytes == 1 ? 0 : play.hostRounding16);

    // A script sets one parameter; the play renders with it.
    const std::string script = dir + "/" + stem + ".play.txt";
    std::ofstream(script) << "'dRes' intg 1\n'p000' TEXT \"str:SelectedFilter=" << play.id << "\"\n'p001' TEXT \"int:"
                          << play.id << "." << play.name << "=" << play.value << "\"\n";
    const std::string played = dir + "/" + stem + "-" + depth + "-play.png";
    ASSERT_EQ(0, RunHost({"play", photo, played, "--plugins", Env("TAV_PLUGINS_DIR"), "--descriptor", script},
                         played + ".log"))
        << ReadText(played + ".log");
    std::unique_ptr<Planes> changed = OwnRender(play.id, bytes, play.name, play.value);
    EXPECT_LE(MaxDifference(played, *changed), bytes == 1 ? 0 : play.hostRounding16);
    EXPECT_GT(MaxDifference(played, *own), 2) << "the scripted value took effect";
  }
}

INSTANTIATE_TEST_SUITE_P(PointFilters, HostRun, testing::ValuesIn(Plays()),
                         [](const testing::TestParamInfo<Play>& info) { return Stem(info.param.id); });

}  // namespace

namespace {

using Pixel = std::array<int, 3>;

// An image one pixel high holding the given pixels, at 8 bits or as 16-bit file values.
std::string WritePixels(const std::string& path, const std::vector<Pixel>& pixels, int bits) {
  standin::Image image = standin::Image::Make(int32_t(pixels.size()), 1, bits, kPlColourRGB, false);
  for (int k = 0; k < 3; ++k)
    for (size_t x = 0; x < pixels.size(); ++x) {
      const int v = pixels[x][size_t(k)];
      image.planes[size_t(k)].Set(int32_t(x), 0, bits == 8 ? uint16_t(v) : standin::FileToHost16(uint16_t(v)));
    }
  standin::WriteImageFile(path, image);
  return path;
}

// The pixels of a result file, 16-bit ones as file values.
std::vector<Pixel> ReadPixels(const std::string& path) {
  const standin::Image image = standin::ReadImageFile(path).layer;
  std::vector<Pixel> pixels;
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      Pixel p{};
      for (int k = 0; k < 3; ++k) {
        const uint16_t v = image.planes[size_t(k)].At(x, y);
        p[size_t(k)] = image.bits == 8 ? v : standin::HostToFile16(v);
      }
      pixels.push_back(p);
    }
  return pixels;
}

std::string Show(const std::vector<Pixel>& pixels) {
  std::string s;
  for (const Pixel& p : pixels)
    s += "(" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + ") ";
  return s;
}

// Pixels whose results were worked out from the looks' curves, run through the host as a user
// runs the filter: the result file holds exactly those values.
struct KnownLook {
  const char* what;
  std::vector<std::string> sets;  // --set arguments over the defaults
  std::vector<Pixel> in, out;
};

TEST(HostRunKnownPixels, EachLookWritesItsValues) {
  const KnownLook kLooks[] = {
      {"Varitone 1 at strength 90 (the defaults)",
       {},
       {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}, {200, 100, 50}},
       {{1, 1, 4}, {141, 145, 179}, {246, 247, 251}, {255, 102, 38}}},
      {"Cool Silver 1 at strength 50", {"LUPTab=2"}, {{128, 128, 128}, {0, 0, 0}}, {{120, 126, 156}, {0, 1, 15}}},
      {"Copper at strength and warmth 80",
       {"LUPTab=3"},
       {{128, 128, 128}, {0, 0, 0}, {255, 255, 255}},
       {{163, 99, 37}, {0, 0, 0}, {255, 255, 222}}},
      {"Russet 1 at strength 80", {"LUPTab=4"}, {{128, 128, 128}, {200, 100, 50}}, {{134, 109, 105}, {156, 80, 55}}},
  };
  const std::string dir = WorkDir();
  int n = 0;
  for (const KnownLook& look : kLooks) {
    SCOPED_TRACE(look.what);
    const std::string in = WritePixels(dir + "/known-" + std::to_string(n) + ".png", look.in, 8);
    const std::string out = dir + "/known-" + std::to_string(n) + "-out.png";
    ++n;
    std::vector<std::string> args = {"run", in, out, "--plugins", Env("TAV_PLUGINS_DIR"), "--filter",
                                     "lup3::PhotoStylizer"};
    for (const std::string& set : look.sets) args.insert(args.end(), {"--set", set});
    ASSERT_EQ(0, RunHost(args, out + ".log")) << ReadText(out + ".log");
    EXPECT_EQ(ReadPixels(out), look.out) << Show(ReadPixels(out));
  }
}

// Varitone 1 at 16 bits: white and black come out at the file values of the looks' 16-bit results
// (63168, 63360, 64480) and (352, 448, 1024), within the host's rounding of its 0..32768 samples.
TEST(HostRunKnownPixels, SixteenBitValuesWithinTheHostsRounding) {
  const std::string dir = WorkDir();
  const std::string in = WritePixels(dir + "/known16.png", {{65535, 65535, 65535}, {0, 0, 0}}, 16);
  const std::string out = dir + "/known16-out.png";
  ASSERT_EQ(0, RunHost({"run", in, out, "--plugins", Env("TAV_PLUGINS_DIR"), "--filter", "lup3::PhotoStylizer"},
                       out + ".log"))
      << ReadText(out + ".log");
  const std::vector<Pixel> want = {{63168, 63360, 64480}, {352, 448, 1024}};
  const std::vector<Pixel> got = ReadPixels(out);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], want[i][k], 2) << Show(got);
}

// Duz Ivuzavor takes its levels from a picture the final render reads from the host at a coarser
// scale. A flat grey picture has the same levels at every scale, and with both protections at 0
// the look maps any one grey to mid-grey: so the run's result is mid-grey whatever the scale.
TEST(HostRunDuzIvuzavor, FlatGreyWithoutProtectionComesOutMidGrey) {
  const std::string dir = WorkDir();
  for (int bits : {8, 16}) {
    SCOPED_TRACE(std::to_string(bits) + "-bit");
    const int grey = bits == 8 ? 30 : 30 * 257;
    const int mid = bits == 8 ? 128 : 32768;  // the look's 0.5, as a file value
    const std::string in = dir + "/flat-" + std::to_string(bits) + ".png";
    {
      standin::Image flat = standin::Image::Make(300, 200, bits, kPlColourRGB, false);
      for (int k = 0; k < 3; ++k)
        for (int32_t y = 0; y < 200; ++y)
          for (int32_t x = 0; x < 300; ++x)
            flat.planes[size_t(k)].Set(x, y, bits == 8 ? uint16_t(grey) : standin::FileToHost16(uint16_t(grey)));
      standin::WriteImageFile(in, flat);
    }
    const std::string out = dir + "/ProContrast-flat-" + std::to_string(bits) + ".png";
    ASSERT_EQ(0, RunHost({"run", in, out, "--plugins", Env("TAV_PLUGINS_DIR"), "--filter", "lup3::ProContrast",
                          "--set", "slider1adv=0", "--set", "slider2adv=0", "--save-descriptor",
                          out + ".descriptor.txt"},
                         out + ".log"))
        << ReadText(out + ".log");
    EXPECT_NE(std::string::npos, ReadText(out + ".descriptor.txt").find("'dRes' intg 5104"));
    const std::vector<Pixel> got = ReadPixels(out);
    ASSERT_EQ(got.size(), size_t(300 * 200));
    for (const Pixel& p : got) ASSERT_EQ(p, (Pixel{mid, mid, mid}));

    // A script sets the protections to 0 with the strongest contrast: mid-grey again, where the
    // stored protections of 25 would keep some of the dark grey.
    const std::string script = dir + "/ProContrast-flat.play.txt";
    std::ofstream(script) << "'dRes' intg 1\n'p000' TEXT \"str:SelectedFilter=lup3::ProContrast\"\n"
                             "'p001' TEXT \"int:lup3::ProContrast.slider1val=100\"\n"
                             "'p002' TEXT \"int:lup3::ProContrast.slider1adv=0\"\n"
                             "'p003' TEXT \"int:lup3::ProContrast.slider2adv=0\"\n";
    const std::string played = dir + "/ProContrast-flat-" + std::to_string(bits) + "-play.png";
    ASSERT_EQ(0, RunHost({"play", in, played, "--plugins", Env("TAV_PLUGINS_DIR"), "--descriptor", script},
                         played + ".log"))
        << ReadText(played + ".log");
    const std::vector<Pixel> replayed = ReadPixels(played);
    ASSERT_EQ(replayed.size(), size_t(300 * 200));
    for (const Pixel& p : replayed) ASSERT_EQ(p, (Pixel{mid, mid, mid}));
  }
}

// The same filter over the photo: the run and a scripted play succeed and report the filter applied.
TEST(HostRunDuzIvuzavor, PhotoRunAndScriptedPlayApplyTheFilter) {
  const std::string dir = WorkDir();
  for (int32_t bytes : {1, 2}) {
    const std::string depth = bytes == 1 ? "8" : "16";
    SCOPED_TRACE(depth + "-bit");
    const std::string photo = bytes == 1 ? Coffee() : Coffee16();
    const std::string out = dir + "/ProContrast-" + depth + ".png";
    ASSERT_EQ(0, RunHost({"run", photo, out, "--plugins", Env("TAV_PLUGINS_DIR"), "--filter", "lup3::ProContrast",
                          "--save-descriptor", out + ".descriptor.txt"},
                         out + ".log"))
        << ReadText(out + ".log");
    EXPECT_NE(std::string::npos, ReadText(out + ".descriptor.txt").find("'dRes' intg 5104"));
    const std::string script = dir + "/ProContrast.play.txt";
    std::ofstream(script) << "'dRes' intg 1\n'p000' TEXT \"str:SelectedFilter=lup3::ProContrast\"\n"
                             "'p001' TEXT \"int:lup3::ProContrast.slider1val=100\"\n";
    const std::string played = dir + "/ProContrast-" + depth + "-play.png";
    ASSERT_EQ(0, RunHost({"play", photo, played, "--plugins", Env("TAV_PLUGINS_DIR"), "--descriptor", script,
                          "--save-descriptor", played + ".descriptor.txt"},
                         played + ".log"))
        << ReadText(played + ".log");
    EXPECT_NE(std::string::npos, ReadText(played + ".descriptor.txt").find("'dRes' intg 5104"));
  }
}

}  // namespace

namespace {

// The photo's means over s x s blocks from its corner (blocks at the right and bottom edges hold
// fewer pixels), computed plainly.
std::unique_ptr<Planes> BlockMeans(const standin::Image& photo, int32_t s) {
  const int32_t w = (photo.width + s - 1) / s, h = (photo.height + s - 1) / s;
  auto means = std::make_unique<Planes>(w, h, 1);
  for (int k = 0; k < 3; ++k)
    for (int32_t by = 0; by < h; ++by)
      for (int32_t bx = 0; bx < w; ++bx) {
        uint32_t sum = 0, n = 0;
        for (int32_t y = by * s; y < std::min(by * s + s, photo.height); ++y)
          for (int32_t x = bx * s; x < std::min(bx * s + s, photo.width); ++x, ++n)
            sum += photo.planes[size_t(k)].At(x, y);
        means->Set(k, bx, by, sum / n);
      }
  return means;
}

// Every s-th pixel of every s-th row: what a host asked to subsample delivers.
std::unique_ptr<Planes> PointSamples(const standin::Image& photo, int32_t s) {
  const int32_t w = (photo.width + s - 1) / s, h = (photo.height + s - 1) / s;
  auto samples = std::make_unique<Planes>(w, h, 1);
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) samples->Set(k, x, y, photo.planes[size_t(k)].At(s * x, s * y));
  return samples;
}

// Duz Ivuzavor's render of the photo whose prefilter sees `reduced` at one eighth of the scale.
std::unique_ptr<Planes> RenderFromReduced(const standin::Image& photo, Planes& reduced) {
  const char* id = "lup3::ProContrast";
  DynamicParametersHostIPM store;
  VUROziz host(nullptr, id, &store);
  _ipmEntryInstance* entry = ipmCreateFilter(host.GetHostRecord(), id);
  EXPECT_NE(nullptr, entry);
  std::unique_ptr<Planes> src = Photo(photo, 1);
  auto dst = std::make_unique<Planes>(photo.width, photo.height, 1);
  IPM_CALL_PREFILTER pre{};
  pre.image = reduced.image;
  pre.scale = 1.0 / 8;
  pre.reserved1 = 1;
  pre.reserved3 = 1;
  EXPECT_EQ(0, entry->prefilter(entry, &pre));
  IPM_CALL_FILTER call{src->image, dst->image, tavRect{0, 0, photo.width, photo.height}, 1.0, 4, 0};
  EXPECT_EQ(0, entry->filter(entry, &call));
  entry->releaseInstance(entry);
  return dst;
}

// The final render reads the reduced copy for the prefilter as full-resolution host tiles averaged
// over 8 x 8 blocks, so Duz Ivuzavor's levels come from the block means of the photo.
TEST(HostRunDuzIvuzavor, LevelsComeFromEightByEightBlockMeans) {
  const standin::Image photo = standin::ReadImageFile(Coffee()).layer;
  std::unique_ptr<Planes> means = BlockMeans(photo, 8);
  std::unique_ptr<Planes> samples = PointSamples(photo, 8);
  // One statistic, plainly: the red channel's mean level in the filter's 11-bit terms. The two
  // reduced copies differ in it, so the render below tells them apart.
  auto redMean = [](Planes& p) {
    uint64_t sum = 0;
    for (int32_t y = 0; y < p.height; ++y)
      for (int32_t x = 0; x < p.width; ++x) sum += p.Get(0, x, y) << 3;
    return sum / uint64_t(p.width * p.height);
  };
  tav::procontrast::Histograms h;
  tav::procontrast::GatherHistograms(means->image, 0, &h);
  EXPECT_EQ(redMean(*means), uint64_t(tav::procontrast::StatisticsOf(h).channelMean[0]));
  EXPECT_NE(redMean(*means), redMean(*samples));

  const std::string out = WorkDir() + "/ProContrast-block-means.png";
  ASSERT_EQ(0, RunHost({"run", Coffee(), out, "--plugins", Env("TAV_PLUGINS_DIR"), "--filter", "lup3::ProContrast"},
                       out + ".log"))
      << ReadText(out + ".log");
  std::unique_ptr<Planes> fromMeans = RenderFromReduced(photo, *means);
  std::unique_ptr<Planes> fromSamples = RenderFromReduced(photo, *samples);
  EXPECT_EQ(0, MaxDifference(out, *fromMeans));
  EXPECT_GT(MaxDifference(out, *fromSamples), 0);
}

// A reduced copy the host cannot deliver stops the render with an error before anything is
// written: the run fails and leaves no output.
TEST(HostRunDuzIvuzavor, FailedReducedCopyReadStopsTheRender) {
  const std::string out = WorkDir() + "/ProContrast-failed-read.png";
  std::remove(out.c_str());
  const int code = RunHost({"run", Coffee(), out, "--plugins", Env("TAV_PLUGINS_DIR"), "--filter",
                            "lup3::ProContrast", "--fail-advance-at", "1", "--record", out + ".record"},
                           out + ".log");
  EXPECT_NE(0, code) << ReadText(out + ".log");
  EXPECT_FALSE(wxFileName::FileExists(out));
  const std::string record = ReadText(out + ".record");
  EXPECT_NE(std::string::npos, record.find("fails (injected)")) << record;
  EXPECT_EQ(std::string::npos, record.find("commit")) << "nothing was written back";
}

}  // namespace
