// The final render's reduced copy for the prefilter: a host-image buffer at one eighth of the
// scale averaged from full-resolution host tiles, so a control point's colour key is the mean of
// the 8 x 8 block under it, as in the preview.
#include <gtest/gtest.h>

#include <functional>

#include "DynamicParametersHostIPM.h"
#include "FinalRender.h"
#include "IPMFilterObject.h"
#include "IPMFilterRegistry.h"
#include "Localizer/Localizer.h"
#include "standin/engine/host.h"
#include "standin/handles.h"
#include "standin/image_io.h"

namespace {

using namespace standin;

// Carries a test's body into the host's Start call, since Entry is a plain function with no room
// for captures. Run sets it before the host runs and clears it afterwards.
std::function<void(FilterRecord*)> g_body;

// Other selectors succeed and do nothing, so the host can go through its whole sequence while the
// body runs in Start alone.
int Entry(int16_t selector, FilterRecord* record, intptr_t*, int16_t* result) {
  *result = 0;
  if (selector == kFilterSelectorStart && g_body) g_body(record);
  return 0;
}

class ReducedCopy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Localizer::Create("en", "us", true); }
  static void TearDownTestSuite() { Localizer::Destroy(); }

  // Runs body inside Start with the filter object of id over the whole photo.
  void Run(Document* doc, const HostKnobs& knobs, const char* id,
           const std::function<void(FilterRecord*, IPMFilterObject*)>& body) {
    HandleSystem handles;
    Recorder recorder;
    FilterHost host(&handles, &recorder, knobs);
    host.SetDocument(doc);
    // An ASSERT in here leaves only this lambda: a failed load skips body, while Run still goes on
    // to clear g_body.
    g_body = [&](FilterRecord* record) {
      tavSize size{doc->layer.width, doc->layer.height};
      tavRect rect{0, 0, size.width, size.height};
      // The registry gets the addresses of size and rect, which live only for this call, so body
      // must not keep the object for later.
      IPMFilterRegistry registry(record, &store, &size, &rect, record->imageMode);
      ASSERT_EQ(0, registry.Load("", true));
      IPMFilterObject* object = registry.GetFilterObject(id);
      ASSERT_NE(nullptr, object);
      body(record, object);
    };
    RunRequest request;
    request.sequence = Sequence::kRepeat;
    host.Run(Entry, request);
    // The lambda refers to Run's own locals, so it must not outlive this call.
    g_body = nullptr;
  }

  // Tests fill it before Run, which hands it to the registry. GoogleTest builds a new fixture for
  // each test, so no parameter carries over.
  DynamicParametersHostIPM store;
};

// bx and by must name a block that starts inside the plane, or n stays zero and the division
// fails. Blocks at the right and bottom edges are cut short, and n counts just the pixels read.
double BlockMean(const Plane& plane, int32_t bx, int32_t by) {
  uint32_t sum = 0, n = 0;
  for (int32_t y = 8 * by; y < std::min(8 * by + 8, plane.height()); ++y)
    for (int32_t x = 8 * bx; x < std::min(8 * bx + 8, plane.width()); ++x, ++n) sum += plane.At(x, y);
  // The division is between integers, so the mean is cut down to a whole sample: a sum of 1000
  // over 64 pixels gives 15, not 15.625.
  return double(sum / n);
}

TEST_F(ReducedCopy, ControlPointColourKeyIsTheBlockMean) {
  const char* id = "lup3::Foliage";
  Document doc = ReadImageFile(std::string(std::getenv("TAV_SOURCE_DIR")) + "/resources/samples/coffee.png");
  // 203 / 8 = 25 and 117 / 8 = 14, so the block covers x 200 to 207 and y 112 to 119.
  const int32_t px = 203, py = 117;  // block (25, 14)
  store.SetInt(wxString(id) + ".ControlPointCount", 1, false);
  store.SetPoint(wxString(id) + ".ControlPoint[0].pos", wxPoint(px, py), false);
  store.SetDouble(wxString(id) + ".ControlPoint[0].size", 0.1, false);
  store.SetInt(wxString(id) + ".ControlPoint[0].opacity", 100, false);
  HostKnobs knobs;
  Run(&doc, knobs, id, [&](FilterRecord* record, IPMFilterObject* object) {
    const tavRect whole{0, 0, doc.layer.width, doc.layer.height};
    const tavRect region = object->GetSourceRect(&whole, 8);
    ASSERT_TRUE(PreprocessReducedCopy(object, record, region, 8, 5, nullptr));
    const auto points = object->GetControlPoints();
    ASSERT_EQ(1u, points->points.size());
    EXPECT_DOUBLE_EQ(BlockMean(doc.layer.planes[0], px / 8, py / 8) / 255.0, points->points[0].red);
    EXPECT_DOUBLE_EQ(BlockMean(doc.layer.planes[1], px / 8, py / 8) / 255.0, points->points[0].green);
    EXPECT_DOUBLE_EQ(BlockMean(doc.layer.planes[2], px / 8, py / 8) / 255.0, points->points[0].blue);
    // Not the one full-resolution pixel a subsampling host would deliver.
    EXPECT_NE(doc.layer.planes[0].At(px / 8 * 8, py / 8 * 8) / 255.0, points->points[0].red);
  });
}

TEST_F(ReducedCopy, FailedReadPreprocessesNothing) {
  const char* id = "lup3::Foliage";
  Document doc = ReadImageFile(std::string(std::getenv("TAV_SOURCE_DIR")) + "/resources/samples/coffee.png");
  HostKnobs knobs;
  knobs.failAdvanceStateAt = 2;  // the second of the copy's host tiles
  Run(&doc, knobs, id, [&](FilterRecord* record, IPMFilterObject* object) {
    const tavRect whole{0, 0, doc.layer.width, doc.layer.height};
    EXPECT_FALSE(PreprocessReducedCopy(object, record, object->GetSourceRect(&whole, 8), 8, 5, nullptr));
    // A generation still at zero shows that the tile already read was not preprocessed on its own.
    EXPECT_EQ(0u, object->GetPrefilterGeneration());
  });
}

}  // namespace
