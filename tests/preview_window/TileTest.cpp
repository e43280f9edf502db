// Preview tiles: the step passes over equal blocks, the substitute rule, display modes, the
// whole-image buffers of the image source, and the host pixels and colours under a point.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "FilterThreadManager.h"
#include "PreviewImageSource.h"
#include "PreviewTile.h"
#include "PreviewWindowSupport.h"
#include "../preview/PreviewTestBuffers.h"

namespace {

using namespace pwtest;

// A Preview stand-in: answers a fixed wait, counts queued buffers and repaints, and runs the
// tile steps posted to it.
class FakeOwner : public wxEvtHandler, public PreviewTileOwner {
 public:
  // Frees the step events that were posted but never run. It touches no tile, so a tile declared
  // after the owner may already be gone by then.
  ~FakeOwner() override {
    for (wxEvent* e : pending) delete e;
  }
  // Takes ownership of the event, as wxEvtHandler requires, and holds it back, so a tile advances
  // only when the test calls RunSteps.
  void QueueEvent(wxEvent* event) override { pending.push_back(event); }
  // Nothing is filled here: the buffer stays as it was until the test updates it, and the tile
  // sees the preset wait as the answer.
  int QueueBufferFill(PreviewBuffer* b) override {
    queued.push_back(b);
    return wait;
  }
  void RefreshTileArea(const wxRect& r) override { refreshed.push_back(r); }
  wxEvtHandler* GetTileEventHandler() override { return this; }
  // Handles the posted step events in order, as the event loop would.
  void RunSteps() {
    // Step may post the next event while the loop runs, so emptiness is tested afresh each round,
    // and the event leaves the deque before it is handled.
    while (!pending.empty()) {
      std::unique_ptr<wxEvent> e(pending.front());
      pending.pop_front();
      if (e->GetId() != kPreviewTileStepId) continue;
      ++steps;
      // The cast is unchecked: an event with this id must carry a PreviewTile that is still alive.
      static_cast<PreviewTile*>(e->GetEventObject())->Step();
    }
  }
  std::deque<wxEvent*> pending;
  int wait = 0;
  int steps = 0;
  std::vector<PreviewBuffer*> queued;
  std::vector<wxRect> refreshed;
};

// Gives a three-channel buffer already updated, with each sample set to value, so a tile can draw
// from it at once.
std::unique_ptr<TestBuffer> ReadyBuffer(const wxRect& r, uint8_t value) {
  auto b = std::make_unique<TestBuffer>(r, 1, 0, 3);
  b->Update(true);
  void* data = nullptr;
  int row = 0;
  b->GetRectData(r, 1, &data, nullptr, &row, nullptr, false);
  // Rows are found by the returned stride, which may exceed the pixel bytes: for a width of 600,
  // 1800 bytes are written per row and any padding is left alone.
  for (int y = 0; y < r.height; ++y) memset(static_cast<uint8_t*>(data) + int64_t(y) * row, value, size_t(r.width) * 3);
  return b;
}

// The expected counts fit one block per started 256 window pixels on each axis: 256 gives 1, 257
// gives 2, and 600 x 300 gives 3 x 2 = 6. Zoom counts, since 200 x 100 at 3:1 also takes 6.
TEST(PreviewTile, APassStepsOnceThroughEveryBlockAndRepaintsOnce) {
  struct Case {
    wxRect rect;
    int num, denom;
    int steps;
  } cases[] = {
      {{0, 0, 600, 300}, 1, 1, 6},  // 3 x 2 blocks of 200 x 150
      {{0, 0, 256, 256}, 1, 1, 1},
      {{0, 0, 257, 256}, 1, 1, 2},  // two blocks of 129 x 256
      {{0, 0, 200, 100}, 3, 1, 6},  // 600 x 300 window pixels
  };
  for (const Case& c : cases) {
    FakeOwner owner;
    auto host = ReadyBuffer(c.rect, 90);
    PreviewTile tile(&owner, c.rect, c.num, c.denom, host.get(), 1.0, nullptr, nullptr, nullptr, nullptr, 0);
    // The constructor alone starts the pass when the host buffer is ready; no step has run yet.
    EXPECT_TRUE(tile.IsUnfilteredPassRunning());
    owner.RunSteps();
    EXPECT_EQ(c.steps, owner.steps) << c.rect.width << " at " << c.num;
    ASSERT_EQ(1u, owner.refreshed.size());
    // The repaint is asked for in image coordinates: the 3:1 case expects 200 x 100 here, although
    // its bitmap is 600 x 300.
    EXPECT_EQ(c.rect, owner.refreshed[0]);
    EXPECT_FALSE(tile.IsUnfilteredPassRunning());
    ASSERT_NE(nullptr, tile.GetUnfilteredDisplayBitmap());
    const wxImage shown = tile.GetUnfilteredDisplayBitmap()->ConvertToImage();
    EXPECT_EQ(wxSize(c.rect.width * c.num, c.rect.height * c.num), shown.GetSize());
    // The bottom right pixel belongs to the last block, so its value shows that the pass reached
    // the end.
    EXPECT_EQ((Rgb{90, 90, 90}), At(shown, shown.GetWidth() - 1, shown.GetHeight() - 1));
  }
}

// The two buffers hold different values, 10 and 200, so a pipeline reading the other's buffer
// would show. Pixel (299, 39) lies in the second block.
TEST(PreviewTile, BothPipelinesRunTheUnfilteredPassFirst) {
  FakeOwner owner;
  const wxRect r(0, 0, 300, 40);
  auto host = ReadyBuffer(r, 10);
  auto filtered = ReadyBuffer(r, 200);
  PreviewTile tile(&owner, r, 1, 1, host.get(), 1.0, filtered.get(), nullptr, nullptr, nullptr, 0);
  EXPECT_TRUE(tile.IsUnfilteredPassRunning());
  EXPECT_TRUE(tile.IsFilteredPassRunning());
  owner.RunSteps();
  // Two blocks each; one repaint at the end of each pass.
  EXPECT_EQ(2u, owner.refreshed.size());
  EXPECT_FALSE(tile.IsFilteredPassRunning());
  EXPECT_EQ((Rgb{200, 200, 200}), At(tile.GetFilteredDisplayBitmap()->ConvertToImage(), 299, 39));
  EXPECT_EQ((Rgb{10, 10, 10}), At(tile.GetUnfilteredDisplayBitmap()->ConvertToImage(), 299, 39));
  // Ready and drawn: nothing to redo.
  EXPECT_FALSE(tile.UpdateUnfiltered());
  EXPECT_FALSE(tile.UpdateFiltered(false));
}

// Without force, mode 0 needs a wait above 80 and mode 18 a wait of at least 10, plus a new
// generation. Force sets aside wait and generation, but a buffer that is not ready is refused even
// then.
TEST(PreviewTile, SubstituteRule) {
  struct Case {
    bool force;
    int wait, mode;
    bool ready, newGeneration, draws;
  } cases[] = {
      {false, 10, 0, true, true, false},  {false, 81, 0, true, true, true},   {false, 80, 0, true, true, false},
      {false, 10, 18, true, true, true},  {false, 9, 18, true, true, false},  {false, 10, 18, false, true, false},
      {false, 10, 18, true, false, false}, {true, 0, 0, true, false, true},   {true, 0, 0, false, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.draws, PreviewTile::DrawsWholeFiltered(c.force, c.wait, c.mode, c.ready, c.newGeneration))
        << c.force << " " << c.wait << " " << c.mode << " " << c.ready << " " << c.newGeneration;
}

TEST(PreviewTile, DisplayModeChangeDropsTheRenderedImagesOnlyWhenItDiffers) {
  FakeOwner owner;
  const wxRect r(0, 0, 20, 20);
  auto host = ReadyBuffer(r, 50);
  PreviewTile tile(&owner, r, 1, 1, host.get(), 1.0, nullptr, nullptr, nullptr, nullptr, 0);
  owner.RunSteps();
  tile.SetDisplayMode(0);
  EXPECT_TRUE(tile.HasUnfilteredImage());
  tile.SetDisplayMode(11);
  EXPECT_FALSE(tile.HasUnfilteredImage());
  // The image exists as soon as the new pass starts, before any step runs. Steps still pending at
  // the end are freed by the owner.
  EXPECT_TRUE(tile.UpdateUnfiltered());
  EXPECT_TRUE(tile.HasUnfilteredImage());
}

TEST(PreviewTile, NothingIsShownBeforeABufferIsReady) {
  FakeOwner owner;
  const wxRect r(0, 0, 20, 20);
  TestBuffer busy(r, 1, 0, 3);
  busy.Update(true);
  busy.SetBusy(true);
  // Being written: neither drawn nor filled again.
  PreviewTile tile(&owner, r, 1, 1, &busy, 1.0, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_FALSE(tile.IsUnfilteredPassRunning());
  // The one fill is the Update call above; building the tile added none.
  EXPECT_EQ(1, busy.fills);
  EXPECT_EQ(nullptr, tile.GetUnfilteredBitmap());
}

// With the image source's whole-image buffers: substitutes, queueing and forgetting.
class TileWithSource : public ::testing::Test {
 protected:
  // The record and source are valid only inside body, so its tiles must be local to it: they are
  // then destroyed before the source is deleted. A failed ASSERT_ in body returns from body alone,
  // and the delete still runs.
  void Run(const std::function<void(FilterRecord*, PreviewImageSource*)>& body) {
    Document doc = LoadSample("chelsea.png");
    m_doc = &doc;
    HostRun run;
    run.Run(&doc, [&](FilterRecord* record) {
      InvertObject object({doc.layer.width, doc.layer.height}, {0, 0, doc.layer.width, doc.layer.height});
      auto* source = new PreviewImageSource(record, nullptr, &object, 8, nullptr, false);
      body(record, source);
      delete source;
    });
  }
  // Points at a local of Run, so it may be read only from within body.
  Document* m_doc = nullptr;
};

TEST_F(TileWithSource, ALongWaitShowsTheWholeFilteredBufferOutsideTheCompositeMode) {
  Run([&](FilterRecord*, PreviewImageSource* source) {
    // A wait of 10 falls between the two limits: too short for mode 0, just long enough for mode
    // 18.
    for (int mode : {0, 18}) {
      FakeOwner owner;
      owner.wait = 10;
      const wxRect r(0, 0, 64, 64);
      auto host = ReadyBuffer(r, 1);
      TestBuffer filtered(r, 1, 0, 3);  // never filled: queued
      PreviewTile tile(&owner, r, 1, 1, host.get(), 1.0, &filtered, nullptr, source, nullptr, mode);
      owner.RunSteps();
      ASSERT_EQ(source->GetFilteredBuffer(), tile.GetWholeFiltered());
      // A new result of the whole image arrives while the tile's own buffer is still queued.
      source->GetFilteredBuffer()->Update(true);
      // Drops what the constructor queued, so that the single entry expected below comes from
      // UpdateFiltered.
      owner.queued.clear();
      const bool drawn = tile.UpdateFiltered(false);
      EXPECT_EQ(mode != 0, drawn) << "mode " << mode;
      ASSERT_EQ(1u, owner.queued.size());
      EXPECT_EQ(&filtered, owner.queued[0]);
      // The same generation is not drawn twice.
      EXPECT_FALSE(tile.UpdateFiltered(false));
      owner.RunSteps();
    }
  });
}

TEST_F(TileWithSource, AFreshTileShowsTheCoarseImageAtOnceAndTheHostPixelsLater) {
  Run([&](FilterRecord* record, PreviewImageSource* source) {
    FakeOwner owner;
    // The origin is a multiple of 8 on both axes, so the tile's pixels (0, 0) to (7, 7) fall
    // within one coarse block. From x = 44 they would straddle two.
    const wxRect r(40, 32, 64, 48);
    PreviewBufferPS host(r, 1, 0, 3, record, false);  // not filled yet: queued
    PreviewTile tile(&owner, r, 1, 1, &host, 1.0, nullptr, nullptr, source, nullptr, 0);
    ASSERT_EQ(1u, owner.queued.size());
    EXPECT_EQ(&host, owner.queued[0]);
    owner.RunSteps();
    // The 1:8 whole-image copy stands in: blocks of 8 x 8 equal pixels.
    const wxImage coarse = tile.GetUnfilteredDisplayBitmap()->ConvertToImage();
    EXPECT_EQ(At(coarse, 0, 0), At(coarse, 7, 7));
    // The host buffer is filled and says so: the tile shows the real pixels.
    host.StartUpdate();
    host.Recompute();
    // The tile learns of the new pixels through its link to the buffer, so this must follow
    // Recompute; the steps run next then redraw from filled data.
    host.NotifyLinks(0);
    owner.RunSteps();
    const wxImage fine = tile.GetUnfilteredDisplayBitmap()->ConvertToImage();
    for (const wxPoint p : {wxPoint(0, 0), wxPoint(7, 7), wxPoint(63, 47), wxPoint(20, 30)})
      EXPECT_EQ(DocAt(*m_doc, r.x + p.x, r.y + p.y), At(fine, p.x, p.y)) << p.x << "," << p.y;
    // Host pixels and colours read back at a point.
    int16_t v[4] = {-1, -1, -1, -1};
    // The point is in image coordinates: (50, 40) is pixel (10, 8) of this tile. The -1 presets
    // reveal a channel left unwritten, and the fourth, which the buffer lacks, must come back as
    // 0.
    ASSERT_TRUE(tile.GetHostPixel({50, 40}, v));
    const Rgb doc = DocAt(*m_doc, 50, 40);
    EXPECT_EQ(doc.r, v[0]);
    EXPECT_EQ(doc.g, v[1]);
    EXPECT_EQ(doc.b, v[2]);
    EXPECT_EQ(0, v[3]);
    const wxColour c = tile.GetHostColour({50, 40});
    EXPECT_EQ(doc, (Rgb{c.Red(), c.Green(), c.Blue()}));
    EXPECT_EQ(255, c.Alpha());
  });
}

// Builds its own source instead of calling Run, because the source has to die while tiles still
// use it, and Run would delete it a second time.
TEST_F(TileWithSource, DeletingTheImageSourceMakesTilesForgetItsBuffers) {
  Document doc = LoadSample("chelsea.png");
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    InvertObject object({doc.layer.width, doc.layer.height}, {0, 0, doc.layer.width, doc.layer.height});
    auto* source = new PreviewImageSource(record, nullptr, &object, 8, nullptr, false);
    FakeOwner owner;
    const wxRect r(0, 0, 32, 32);
    auto host = ReadyBuffer(r, 5);
    auto filtered = ReadyBuffer(r, 6);
    TestBuffer mask(r, 1, 0, 1);
    mask.Update(true);
    // Declared after the owner and the buffers, so the tiles are destroyed before what they point
    // to.
    std::vector<std::unique_ptr<PreviewTile>> tiles;
    for (int i = 0; i < 3; ++i)
      tiles.push_back(std::make_unique<PreviewTile>(&owner, r, 1, 1, host.get(), 1.0, filtered.get(), &mask, source,
                                                    nullptr, 0));
    // Each tile links itself once to the shared source buffer, which is how the deletion below can
    // reach all three.
    EXPECT_EQ(3u, source->GetSourceBuffer()->GetLinkCount());
    delete source;
    for (auto& t : tiles) {
      EXPECT_EQ(nullptr, t->GetWholeSource());
      EXPECT_EQ(nullptr, t->GetWholeFiltered());
      EXPECT_EQ(nullptr, t->GetWholeMask());
    }
    // The tiles' own buffers still serve them.
    EXPECT_FALSE(tiles[0]->UpdateUnfiltered());
    // The steps posted at construction run only now, after the source is gone, so they must manage
    // with the tiles' own buffers.
    owner.RunSteps();
  });
}

}  // namespace
