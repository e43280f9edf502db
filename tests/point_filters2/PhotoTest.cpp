// The second point filters over the sample photo through the built-in host record and its
// parameter store, as the final render drives them: defaults, PreFilter with the picture, Filter
// per tile, at 8 and 16 bits; then the pages and settings a script would choose. The results are
// written beside the build (point_filters2_out/) to be looked at.
#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DynamicParametersCommon.h"
#include "PointTestImages.h"
#include "VUROziz.h"
#include "ipmModule.h"
#include "standin/image_io.h"

namespace {

using pointtest::TestImage;

class ToolkitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { wxInitialize(); }
  void TearDown() override { wxUninitialize(); }
};
const ::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

std::string Env(const char* name) {
  const char* d = std::getenv(name);
  return d ? d : ".";
}

// The photo at 8 bits, or widened to 16 bits (0..65535, as filters receive 16-bit data).
std::unique_ptr<TestImage> Photo(const standin::Image& photo, int32_t bytes) {
  auto p = std::make_unique<TestImage>(photo.width, photo.height, bytes);
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < photo.height; ++y)
      for (int32_t x = 0; x < photo.width; ++x) {
        const uint32_t s = photo.planes[size_t(k)].At(x, y);
        p->Set(k, x, y, bytes == 1 ? s : s * 257);
      }
  return p;
}

void Save(TestImage& p, const std::string& name) {
  const int32_t w = p.get()->width, h = p.get()->height;
  standin::Image out = standin::Image::Make(w, h, 8, kPlColourRGB, false);
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        out.planes[size_t(k)].Set(x, y, uint16_t(p.bytes() == 1 ? p.Get(k, x, y) : p.Get(k, x, y) >> 8));
  const std::string dir = Env("TAV_BINARY_DIR") + "/point_filters2_out";
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  standin::WriteImageFile(dir + "/" + name + ".png", out);
}

// PreFilter over the whole picture, then src into dst in tiles of tile x tile, rows outer.
void Render(_ipmEntryInstance* entry, TestImage& src, TestImage& dst, int32_t tile) {
  IPM_CALL_PREFILTER pre{src.get(), 1.0, 1, 0, 1, 0, 0};
  ASSERT_EQ(0, entry->prefilter(entry, &pre));
  const int32_t w = src.get()->width, h = src.get()->height;
  for (int32_t y = 0; y < h; y += tile) {
    for (int32_t x = 0; x < w; x += tile) {
      IPM_CALL_FILTER call{src.get(), dst.get(), tavRect{x, y, std::min(tile, w - x), std::min(tile, h - y)}, 1.0, 4, 0};
      ASSERT_EQ(0, entry->filter(entry, &call));
    }
  }
}

struct Play {
  const char* id;
  // After the defaults, each step as a script sets it; the store keeps the earlier steps.
  std::vector<std::map<std::string, int>> settings;
};

const Play kPlays[] = {
    {"lup3::SaturationStylizer", {{{"popup", 4}}, {{"LUPTab", 1}}}},
    {"lup3::ProContrast", {{{"slider1val", 100}, {"slider2val", 100}}}},
    {"lup3::PhotoStylizer",
     {{{"LUPTab", 1}}, {{"LUPTab", 2}}, {{"LUPTab", 3}}, {{"LUPTab", 4}, {"popupR", 3}}, {{"LUPTab", 0}, {"popupV", 5}}}},
    {"lup3::PaperToner", {{{"popup", 1}, {"slider1val", 90}}, {{"popup", 2}}}},
    {"lup3::Ink", {{{"popup", 9}}, {{"popup", 7}, {"slider1adv", 60}}}},
};

class PhotoRender : public testing::TestWithParam<Play> {};

TEST_P(PhotoRender, DefaultsThenScriptedSettings) {
  const Play& play = GetParam();
  const standin::Document doc = standin::ReadImageFile(Env("TAV_SOURCE_DIR") + "/resources/samples/coffee.png");
  const standin::Image& photo = doc.layer;
  std::string stem = play.id;
  stem = stem.substr(stem.find(':') + 2);
  for (int32_t bytes : {1, 2}) {
    SCOPED_TRACE(bytes == 1 ? "8-bit" : "16-bit");
    DynamicParametersCommon store;
    VUROziz host(nullptr, play.id, &store);
    _ipmEntryInstance* entry = ipmCreateFilter(host.GetHostRecord(), play.id);
    ASSERT_NE(nullptr, entry);
    std::unique_ptr<TestImage> src = Photo(photo, bytes);
    TestImage whole(photo.width, photo.height, bytes), tiled(photo.width, photo.height, bytes);
    Render(entry, *src, whole, 1024);
    Render(entry, *src, tiled, 128);  // the preview's blocks: the same pixels
    EXPECT_EQ(whole.Bytes(), tiled.Bytes());
    EXPECT_NE(src->Bytes(), whole.Bytes());  // the defaults change the photo
    Save(whole, stem + (bytes == 1 ? "-8" : "-16"));

    std::vector<uint8_t> previous = whole.Bytes();
    for (size_t i = 0; i < play.settings.size(); ++i) {
      for (const auto& [name, value] : play.settings[i]) store.SetInt(wxString(play.id) + "." + name, value, false);
      TestImage changed(photo.width, photo.height, bytes);
      Render(entry, *src, changed, 1024);
      EXPECT_NE(previous, changed.Bytes()) << "setting " << i;
      previous = changed.Bytes();
      Save(changed, stem + (bytes == 1 ? "-8-" : "-16-") + std::to_string(i + 1));
    }
    EXPECT_EQ(0, entry->releaseInstance(entry));
  }
}

INSTANTIATE_TEST_SUITE_P(PointFilters2, PhotoRender, testing::ValuesIn(kPlays),
                         [](const testing::TestParamInfo<Play>& info) {
                           std::string n = info.param.id;
                           return n.substr(n.find(':') + 2);
                         });

}  // namespace
