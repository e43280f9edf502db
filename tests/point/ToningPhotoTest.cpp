// The second point filters over the sample photo through the built-in host record and its
// parameter store, as the final render drives them: defaults, PreFilter with the picture, Filter
// per tile, at 8 and 16 bits; then the pages and settings a script would choose. The results are
// written beside the build (toning_filters_out/) to be looked at.
#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DynamicParametersHostIPM.h"
#include "PhotoRender.h"
#include "VUROziz.h"
#include "ipmModule.h"
#include "standin/image_io.h"

namespace {

using namespace pointtest;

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

std::string OutPath(const std::string& name) {
  const std::string dir = Env("TAV_BINARY_DIR") + "/toning_filters_out";
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  return dir + "/" + name + ".png";
}

struct Steps {
  const char* id;
  // After the defaults, each step as a script sets it; the store keeps the earlier steps.
  std::vector<std::map<std::string, int>> settings;
};

const Steps kSteps[] = {
    {"lup3::SaturationStylizer", {{{"popup", 4}}, {{"LUPTab", 1}}}},
    {"lup3::ProContrast", {{{"slider1val", 100}, {"slider2val", 100}}}},
    {"lup3::PhotoStylizer",
     {{{"LUPTab", 1}}, {{"LUPTab", 2}}, {{"LUPTab", 3}}, {{"LUPTab", 4}, {"popupR", 3}}, {{"LUPTab", 0}, {"popupV", 5}}}},
    {"lup3::PaperToner", {{{"popup", 1}, {"slider1val", 90}}, {{"popup", 2}}}},
    {"lup3::Ink", {{{"popup", 9}}, {{"popup", 7}, {"slider1adv", 60}}}},
};

class PhotoSteps : public testing::TestWithParam<Steps> {};

TEST_P(PhotoSteps, DefaultsThenScriptedSettings) {
  const Steps& play = GetParam();
  const standin::Document doc = standin::ReadImageFile(Env("TAV_SOURCE_DIR") + "/resources/samples/coffee.png");
  const standin::Image& photo = doc.layer;
  const std::string stem = Stem(play.id);
  for (int32_t bytes : {1, 2}) {
    SCOPED_TRACE(bytes == 1 ? "8-bit" : "16-bit");
    DynamicParametersHostIPM store;
    VUROziz host(nullptr, play.id, &store);
    _ipmEntryInstance* entry = ipmCreateFilter(host.GetHostRecord(), play.id);
    ASSERT_NE(nullptr, entry);
    std::unique_ptr<Planes> src = Photo(photo, bytes);
    Planes whole(photo.width, photo.height, bytes), tiled(photo.width, photo.height, bytes);
    Render(entry, *src, whole, 1024);
    Render(entry, *src, tiled, 128);  // the preview's blocks: the same pixels
    EXPECT_EQ(whole.buffer, tiled.buffer);
    EXPECT_GT(MaxLevelDifference(*src, whole), 2) << "the defaults change the photo";
    Save(whole, OutPath(stem + (bytes == 1 ? "-8" : "-16")));

    std::unique_ptr<Planes> previous = std::make_unique<Planes>(photo.width, photo.height, bytes);
    Render(entry, *src, *previous, 1024);
    for (size_t i = 0; i < play.settings.size(); ++i) {
      for (const auto& [name, value] : play.settings[i]) store.SetInt(wxString(play.id) + "." + name, value, false);
      auto changed = std::make_unique<Planes>(photo.width, photo.height, bytes);
      Render(entry, *src, *changed, 1024);
      EXPECT_GT(MaxLevelDifference(*previous, *changed), 2) << "setting " << i;
      previous = std::move(changed);
      Save(*previous, OutPath(stem + (bytes == 1 ? "-8-" : "-16-") + std::to_string(i + 1)));
    }
    EXPECT_EQ(0, entry->releaseInstance(entry));
  }
}

INSTANTIATE_TEST_SUITE_P(PointFilters2, PhotoSteps, testing::ValuesIn(kSteps),
                         [](const testing::TestParamInfo<Steps>& info) { return Stem(info.param.id); });

}  // namespace
