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

#include "DynamicParametersCommon.h"
#include "VUROziz.h"
#include "ipmModule.h"
#include "standin/image_io.h"

namespace {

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

// Three planes of one sample size over a test-owned buffer, one tile covering the image.
struct Planes {
  Planes(int32_t w, int32_t h, int32_t bytes) : width(w), height(h), bytes(bytes) {
    stride = (int64_t(w) * bytes + 15) / 16 * 16;
    distance = stride * h;
    buffer.assign(size_t(distance * 3 + 16), 0);
    image = tavImageCreate4Buffer(tavSize{w, h}, tavRect{0, 0, w, h}, tavColorModeRGB, bytes, stride, distance,
                                  buffer.data(), 1);
  }
  ~Planes() { tavImageFree(image); }
  uint8_t* At(int p, int32_t x, int32_t y) {
    return image->data[0] + p * distance + int64_t(y) * stride + int64_t(x) * bytes;
  }
  uint32_t Get(int p, int32_t x, int32_t y) {
    uint8_t* a = At(p, x, y);
    if (bytes == 1) return *a;
    uint16_t v;
    std::memcpy(&v, a, 2);
    return v;
  }
  void Set(int p, int32_t x, int32_t y, uint32_t v) {
    uint8_t* a = At(p, x, y);
    if (bytes == 1) {
      *a = uint8_t(v);
    } else {
      const uint16_t s = uint16_t(v);
      std::memcpy(a, &s, 2);
    }
  }
  int32_t width, height, bytes;
  int64_t stride, distance;
  std::vector<uint8_t> buffer;
  _tavImage* image;
};

// The photo at 8 bits, or widened to 16 bits (0..65535, as filters receive 16-bit data).
std::unique_ptr<Planes> Photo(const standin::Image& photo, int32_t bytes) {
  auto p = std::make_unique<Planes>(photo.width, photo.height, bytes);
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < photo.height; ++y)
      for (int32_t x = 0; x < photo.width; ++x) {
        const uint32_t s = photo.planes[size_t(k)].At(x, y);
        p->Set(k, x, y, bytes == 1 ? s : s * 257);
      }
  return p;
}

void Save(Planes& p, const std::string& name) {
  standin::Image out = standin::Image::Make(p.width, p.height, 8, kPlColourRGB, false);
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < p.height; ++y)
      for (int32_t x = 0; x < p.width; ++x)
        out.planes[size_t(k)].Set(x, y, uint16_t(p.bytes == 1 ? p.Get(k, x, y) : p.Get(k, x, y) >> 8));
  standin::WriteImageFile(OutDir() + "/" + name + ".png", out);
}

// Renders src into dst in tiles of tile x tile, rows outer, columns inner.
void Render(_ipmEntryInstance* entry, Planes& src, Planes& dst, int32_t tile) {
  IPM_CALL_PREFILTER pre{};
  pre.image = src.image;
  pre.scale = 1.0;
  pre.reserved1 = 1;
  pre.reserved3 = 1;
  ASSERT_EQ(0, entry->prefilter(entry, &pre));
  for (int32_t y = 0; y < src.height; y += tile) {
    for (int32_t x = 0; x < src.width; x += tile) {
      IPM_CALL_FILTER call{src.image, dst.image,
                           tavRect{x, y, std::min(tile, src.width - x), std::min(tile, src.height - y)}, 1.0, 4, 0};
      ASSERT_EQ(0, entry->filter(entry, &call));
    }
  }
}

struct Play {
  const char* id;
  const char* name;  // one parameter a script changes
  int value;
};

const Play kPlays[] = {
    {"lup3::Foliage", "slider1val", 100},        {"lup3::WhiteNeutralizer", "slider2val", 80},
    {"lup3::Solarization", "popup", 9},          {"lup3::SkylightFilter", "slider1val", 100},
    {"lup3::RemoveColorCast", "slider1val", 36}, {"lup3::Polarization", "slider2val", 45},
};

class PhotoRender : public testing::TestWithParam<Play> {};

TEST_P(PhotoRender, DefaultsThenAScriptedChange) {
  const Play& play = GetParam();
  const standin::Document doc = standin::ReadImageFile(SourceDir() + "/resources/samples/coffee.png");
  const standin::Image& photo = doc.layer;
  std::string stem = play.id;
  stem = stem.substr(stem.find(':') + 2);
  for (int32_t bytes : {1, 2}) {
    SCOPED_TRACE(bytes == 1 ? "8-bit" : "16-bit");
    DynamicParametersCommon store;
    VUROziz host(nullptr, play.id, &store);
    _ipmEntryInstance* entry = ipmCreateFilter(host.GetHostRecord(), play.id);
    ASSERT_NE(nullptr, entry);
    std::unique_ptr<Planes> src = Photo(photo, bytes);
    Planes whole(photo.width, photo.height, bytes), tiled(photo.width, photo.height, bytes);
    Render(entry, *src, whole, 1024);
    Render(entry, *src, tiled, 128);  // the preview's blocks: the same pixels
    EXPECT_EQ(whole.buffer, tiled.buffer);
    EXPECT_NE(src->buffer, whole.buffer);  // the defaults change the photo
    Save(whole, stem + (bytes == 1 ? "-8" : "-16"));

    store.SetInt(wxString(play.id) + "." + play.name, play.value, false);
    Planes changed(photo.width, photo.height, bytes);
    Render(entry, *src, changed, 1024);
    EXPECT_NE(whole.buffer, changed.buffer);
    Save(changed, stem + (bytes == 1 ? "-8-" : "-16-") + play.name + "-" + std::to_string(play.value));
    EXPECT_EQ(0, entry->releaseInstance(entry));
  }
}

INSTANTIATE_TEST_SUITE_P(PointFilters, PhotoRender, testing::ValuesIn(kPlays),
                         [](const testing::TestParamInfo<Play>& info) {
                           std::string n = info.param.id;
                           return n.substr(n.find(':') + 2);
                         });

}  // namespace
