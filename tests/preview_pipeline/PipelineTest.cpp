// The live preview's pipeline over a photograph in the stand-in host: the whole-image source, the
// job manager and the fitted view's tile buffers, while this thread keeps changing parameters
// and the worker fills tiles. Every tile ends showing the last parameters. Run it under
// ThreadSanitizer as well (a build with -fsanitize=thread).
#include <gtest/gtest.h>

#include <wx/init.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "PipelineChecks.h"
#include "PreviewRig.h"
#include "standin/engine/host.h"
#include "standin/handles.h"
#include "standin/image_io.h"

namespace {

using namespace standin;

class ToolkitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { wxInitialize(); }
  void TearDown() override {
    PreviewBufferFilterThread::WaitUntilNoneLive(10000);
    wxUninitialize();
  }
};
const ::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

std::function<void(FilterRecord*)> g_body;

int Entry(int16_t selector, FilterRecord* record, intptr_t*, int16_t* result) {
  *result = 0;
  if (selector == kFilterSelectorStart && g_body) {
    g_body(record);
    EmptyHostRects(record);
  }
  return 0;
}

void RunInStart(Document* doc, const std::function<void(FilterRecord*)>& body) {
  HandleSystem handles;
  Recorder recorder;
  FilterHost host(&handles, &recorder);
  host.SetDocument(doc);
  g_body = body;
  RunRequest request;
  request.sequence = Sequence::kRepeat;
  host.Run(Entry, request);
  g_body = nullptr;
}

struct Changing {
  const char* id;
  const char* parameter;
  int low, high;
};

TEST(PreviewPipeline, ParametersChangeWhileTheWorkerFillsTilesAndTheLastChangeIsShown) {
  Document doc = ReadImageFile(std::string(std::getenv("TAV_SOURCE_DIR")) + "/resources/samples/coffee.png");
  const Changing cases[] = {
      {"lup3::Foliage", "slider1val", 0, 100},      // a point filter
      {"lup3::GlamourGlow", "slider1val", 0, 100},  // a blur on the image services
  };
  for (const Changing& c : cases) {
    SCOPED_TRACE(c.id);
    RunInStart(&doc, [&](FilterRecord* record) {
      previewrig::Rig rig(record, c.id, wxSize(400, 300));  // a fitted view of several tiles
      ASSERT_TRUE(rig.Ok());
      ASSERT_GT(rig.Tiles().size(), 1u);
      rig.EnqueueTiles();
      ASSERT_TRUE(rig.RunUntilIdle());
      for (auto& tile : rig.Tiles()) ASSERT_EQ(1, tile->link.changes);

      // A slider dragged: changes arrive while jobs run; between them only what is ready is handled.
      const int rounds = 24;
      for (int i = 0; i < rounds; ++i) {
        rig.SetInt(c.parameter, c.low + (i * 37) % (c.high - c.low + 1));
        while (rig.HandleOne(i % 3 == 0 ? 5 : 0)) {
        }
      }
      ASSERT_TRUE(rig.RunUntilIdle());
      EXPECT_TRUE(rig.Source()->GetFilteredBuffer()->IsUpToDate());
      EXPECT_TRUE(previewrig::ShowsCurrentParameters(rig.Object(), rig.Source()->GetFilteredBuffer()));
      for (auto& tile : rig.Tiles()) {
        EXPECT_TRUE(tile->filtered->IsUpToDate());
        EXPECT_TRUE(tile->filtered->IsReady());
        EXPECT_GE(tile->link.changes, 2);
        EXPECT_TRUE(previewrig::ShowsCurrentParameters(rig.Object(), tile->filtered));
      }
    });
  }
}

// A tile whose fill fails (its source holds none of the margin a placed point's mask reads) is
// not published: it stays invalid, its users hear nothing, and the manager counts the failure.
TEST(PreviewPipeline, ATileWhoseFillFailsIsNeverPublishedAsDone) {
  Document doc = ReadImageFile(std::string(std::getenv("TAV_SOURCE_DIR")) + "/resources/samples/coffee.png");
  RunInStart(&doc, [&](FilterRecord* record) {
    const std::string id = "lup3::Colorize";
    previewrig::Rig rig(record, id, wxSize(400, 300));
    ASSERT_TRUE(rig.Ok());
    rig.EnqueueTiles();
    ASSERT_TRUE(rig.RunUntilIdle());
    const tavRect image = GetHostFilterRect(record);
    const int f = rig.Scale();
    const tavRect middle{image.x + image.w / 2 - 32 * f, image.y + image.h / 2 - 32 * f, 64 * f, 64 * f};
    PreviewBufferPS host(wxRect(middle.x, middle.y, middle.w, middle.h), f, rig.Object()->ChoosePlaneLayout(0),
                         record->imageMode, record, true);
    std::unique_ptr<PreviewBufferFiltered> filtered(rig.Object()->CreatePreviewBuffer(
        &middle, f, record->imageMode, &middle, &host, rig.Data(), nullptr));
    previewrig::TileLink link;
    filtered->AddUser(&link);

    DynamicParametersHostIPM* store = rig.Store();
    store->SetInt(wxString(id + ".ControlPointCount"), 1, false);
    store->SetPoint(wxString(id + ".ControlPoint[0].pos"), wxPoint(image.x + image.w / 2, image.y + image.h / 2), false);
    store->SetDouble(wxString(id + ".ControlPoint[0].size"), 0.3, false);
    store->SetInt(wxString(id + ".ControlPoint[0].opacity"), 100, false);
    rig.SetInt("SliderBaseEffect", 0);  // the whole-image pass publishes the point
    ASSERT_TRUE(rig.RunUntilIdle());
    ASSERT_EQ(1u, rig.Object()->GetControlPoints()->points.size());
    const int failedBefore = rig.Manager()->GetFailedFills();

    rig.Manager()->Enqueue(&host);
    rig.Manager()->Enqueue(filtered.get());
    rig.Manager()->StartNextJob();
    ASSERT_TRUE(rig.RunUntilIdle());
    EXPECT_FALSE(filtered->IsValid());
    EXPECT_EQ(0, link.changes);
    EXPECT_EQ(failedBefore + 1, rig.Manager()->GetFailedFills());
    // The rig's own tiles hold the margin: they show the point.
    for (auto& tile : rig.Tiles()) {
      EXPECT_TRUE(tile->filtered->IsReady());
      EXPECT_TRUE(previewrig::ShowsCurrentParameters(rig.Object(), tile->filtered));
    }
    filtered->RemoveUser(&link);
  });
}

}  // namespace
