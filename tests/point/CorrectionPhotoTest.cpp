// Each point filter over the sample photo through the built-in host record and its parameter
// store, as the final render drives it: defaults, PreFilter once, Filter per tile, at 8 and at 16
// bits; then a changed parameter, as a script would set it. The results are written beside the
// build (point_filters_out/) to be looked at.
#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DynamicParametersHostIPM.h"
#include "VUROziz.h"
#include "ipmModule.h"
#include "PhotoRender.h"
#include "standin/image_io.h"

namespace {

using namespace pointtest;

class ToolkitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { wxInitialize(); }
  void TearDown() override { wxUninitialize(); }
};
const ::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

std::string SourceDir() {
  const char* d = std::getenv("TAV_SOURCE_DIR");
  return d ? d : ".";
}
std::string OutDir() {
  const char* d = std::getenv("TAV_BINARY_DIR");
  const std::string dir = std::string(d ? d : ".") + "/point_filters_out";
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  return dir;
}

class PhotoRender : public testing::TestWithParam<Play> {};

TEST_P(PhotoRender, DefaultsThenAScriptedChange) {
  const Play& play = GetParam();
  const standin::Document doc = standin::ReadImageFile(SourceDir() + "/resources/samples/coffee.png");
  const standin::Image& photo = doc.layer;
  std::string stem = play.id;
  stem = stem.substr(stem.find(':') + 2);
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
    if (!play.grain) {
      EXPECT_EQ(whole.buffer, tiled.buffer);
    }
    if (play.defaultsChange8) {
      EXPECT_GT(MaxLevelDifference(*src, whole), 2) << "the defaults change the photo";
    }
    Save(whole, OutDir() + "/" + stem + (bytes == 1 ? "-8" : "-16") + ".png");

    store.SetInt(wxString(play.id) + "." + play.name, play.value, false);
    Planes changed(photo.width, photo.height, bytes);
    Render(entry, *src, changed, 1024);
    EXPECT_GT(MaxLevelDifference(whole, changed), 2) << "the changed parameter took effect";
    Save(changed, OutDir() + "/" + stem + (bytes == 1 ? "-8-" : "-16-") + play.name + "-" + std::to_string(play.value) + ".png");
    EXPECT_EQ(0, entry->releaseInstance(entry));
  }
}

INSTANTIATE_TEST_SUITE_P(PointFilters, PhotoRender, testing::ValuesIn(Plays()),
                         [](const testing::TestParamInfo<Play>& info) {
                           std::string n = info.param.id;
                           return n.substr(n.find(':') + 2);
                         });

}  // namespace
