// The final tiled render against the stand-in host: tile plans, host layouts and depths, the
// colour converter, progress, abort and the failures that must never reach the image.
#include <gtest/gtest.h>

#include <cstring>

#include "EntryTestSupport.h"
#include "FinalRender.h"
#include "PluginEntry.h"
#include "StartSelector.h"
#include "TestFilterObject.h"
#include "standin/colour.h"
#include "standin/engine/host.h"

namespace {

using namespace standin;
using namespace entry_test;

// Collects what the test filter was asked to do, in a global because RenderEntry cannot capture.
// RenderEntry passes its address to the registry, the filter's calls are recorded during the
// render, and the test reads them once the host returns.
FilterLog g_log;
// Zero keeps the host's mode. Another value replaces record->imageMode before the registry and the
// render see it, so a mode can be refused while the document itself stays plain RGB.
int16_t g_forceMode = 0;

// The Start selector reduced to the render, so the render runs without the toolkit.
int RenderEntry(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result) {
  if (selector != kFilterSelectorStart) return 0;
  // A reference to the shared call context, not a copy. It has to be filled before CreateCallStore
  // and FinishStartRun, because neither is handed the record or the result.
  HostCallContext& c = CallContext();
  c.record = record;
  c.data = data;
  c.result = result;
  CreateCallStore();
  if (g_forceMode) record->imageMode = g_forceMode;
  TestRegistry registry(record->imageMode, &g_log, 0);
  FinishStartRun(&registry, kRunApply, false);
  ReleaseCallState();
  // Blanked after the state is released, so no pointer to this call's record, slot or result is
  // left for the next call.
  c = HostCallContext();
  return 0;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handles.MakeActive();
    // Globals outlive a test, so both are put back here, or a forced mode or a failing tile would
    // reach the next one.
    g_log = FilterLog();
    g_forceMode = 0;
  }
  // Stores the filter's name in the host's parameters, then runs the sequence through RenderEntry.
  // The result descriptor is disposed of here, so callers must not use the handle in the returned
  // outcome.
  RunOutcome Render(FilterHost& host, const std::string& filter) {
    // An empty name leaves the parameters alone, so a test can seed a value of its own first.
    if (!filter.empty()) SeedStrings(handles, &host.Parameters(), {{"SelectedFilter", filter}});
    RunRequest request;
    request.sequence = Sequence::kRepeat;
    RunOutcome out = host.Run(RenderEntry, request);
    if (out.resultDescriptor) handles.Dispose(out.resultDescriptor);
    return out;
  }
  HandleSystem handles;
  Recorder recorder;
};

// ---- tile plans ----

struct PlanCase {
  tavRect rect;
  // tw and th are the plan's nominal tile size. The last tile of a row may be narrower, as in the
  // 1025 pixel case.
  int nx, ny, tw, th;
  std::vector<tavRect> tiles;  // in render order
};

TEST(TilePlan, SplitsIntoTilesOfAtMost1024InRowOrder) {
  // The count is the side divided by 1024, rounded up, and the tile side is the length divided by
  // that count, rounded up. 1025 gives 2 tiles of 513, the last one cut to 512; 2049 gives 3 tiles
  // of exactly 683. Tiles start at the rectangle's own origin, hence 7, 690 and 1373. A rectangle
  // without width gives a plan of zeros and no tiles.
  const PlanCase cases[] = {
      {{0, 0, 3000, 2000}, 3, 2, 1000, 1000,
       {{0, 0, 1000, 1000}, {1000, 0, 1000, 1000}, {2000, 0, 1000, 1000},
        {0, 1000, 1000, 1000}, {1000, 1000, 1000, 1000}, {2000, 1000, 1000, 1000}}},
      {{0, 0, 1025, 10}, 2, 1, 513, 10, {{0, 0, 513, 10}, {513, 0, 512, 10}}},
      {{0, 0, 1024, 1024}, 1, 1, 1024, 1024, {{0, 0, 1024, 1024}}},
      {{7, 5, 2049, 3}, 3, 1, 683, 3, {{7, 5, 683, 3}, {690, 5, 683, 3}, {1373, 5, 683, 3}}},
      {{4, 4, 0, 10}, 0, 0, 0, 0, {}},
  };
  for (const PlanCase& c : cases) {
    const TilePlan plan = PlanTiles(c.rect);
    EXPECT_EQ(c.nx, plan.nx);
    EXPECT_EQ(c.ny, plan.ny);
    EXPECT_EQ(c.tw, plan.tw);
    EXPECT_EQ(c.th, plan.th);
    std::vector<tavRect> tiles;
    for (int r = 0; r < plan.ny; ++r)
      for (int col = 0; col < plan.nx; ++col) tiles.push_back(plan.Tile(r, col));
    // Stops here on a wrong count, because the loop below indexes both lists with the same i.
    ASSERT_EQ(c.tiles.size(), tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
      EXPECT_EQ(c.tiles[i].x, tiles[i].x) << i;
      EXPECT_EQ(c.tiles[i].y, tiles[i].y) << i;
      EXPECT_EQ(c.tiles[i].w, tiles[i].w) << i;
      EXPECT_EQ(c.tiles[i].h, tiles[i].h) << i;
    }
  }
}

TEST(RenderModes, TableOfHostModes) {
  struct Case { int mode, bpc, channels, model; };
  // Modes 10, 11, 12 and 13 have the channels and model of 1, 3, 9 and 4 with two bytes per
  // channel. A mode that cannot be rendered, such as 2 or 7, answers zero bytes, zero channels and
  // model -1.
  const Case cases[] = {{1, 1, 1, 2}, {3, 1, 3, 0}, {4, 1, 4, 1}, {9, 1, 3, 3}, {10, 2, 1, 2},
                        {11, 2, 3, 0}, {12, 2, 3, 3}, {13, 2, 4, 1}, {2, 0, 0, -1}, {7, 0, 0, -1}};
  for (const Case& c : cases) {
    const RenderModeInfo m = RenderModeOf(c.mode);
    EXPECT_EQ(c.bpc, m.bytesPerChannel) << c.mode;
    EXPECT_EQ(c.channels, m.channels) << c.mode;
    EXPECT_EQ(c.model, m.model) << c.mode;
  }
}

TEST(RenderBlocks, OwnBuffersArePlanarAlignedAndSized) {
  // Aligned to 16 bytes, so the offset of a case alone decides whether its data pointer is
  // aligned.
  alignas(16) static uint8_t host[64 * 8];
  // row, plane and column are the expected strides, checked only where a buffer of our own is
  // expected.
  struct Case { int mode, layout, offset, rowStride, planeDistance; bool own; int row, plane, column; };
  // Own rows are rounded up to 16 bytes. Ten 8-bit samples take 10 bytes, so a row is 16 and a
  // plane of 4 rows is 64; ten 16-bit samples take 20 bytes, so a row is 32 and a plane 128.
  const Case cases[] = {
      {3, 5, 0, 16, 16 * 4, false, 16, 64, 1},   // aligned planar RGB: the host's block as it is
      {3, 5, 3, 16, 16 * 4, true, 16, 64, 1},    // misaligned pointer
      {11, 5, 0, 24, 24 * 4, true, 32, 128, 2},  // row stride not a multiple of 16
      {3, 0, 0, 30, 1, true, 16, 64, 1},         // interleaved
      {9, 5, 0, 16, 64, true, 16, 64, 1},        // Lab: always converted
  };
  for (const Case& c : cases) {
    RenderBlock b;
    // In layout 5 the next sample of a channel follows directly. The interleaved case is 8-bit
    // RGB, so there it is three bytes on.
    b.columnStep = c.layout == 5 ? RenderModeOf(c.mode).bytesPerChannel : 3;
    b.rowStride = c.rowStride;
    b.planeDistance = c.planeDistance;
    b.data = host + c.offset;
    ASSERT_TRUE(PrepareBlockBuffer(10, 4, c.mode, c.layout, &b));
    EXPECT_EQ(c.own, b.own != nullptr) << c.mode << "/" << c.layout;
    if (!c.own) continue;
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b.data) % 16);
    EXPECT_EQ(c.row, b.rowStride);
    EXPECT_EQ(c.plane, b.planeDistance);
    EXPECT_EQ(c.column, b.columnStep);
  }
  // A block without data is no error at this stage: it succeeds and gets no buffer. The render has
  // to notice the null block itself, which RenderWithoutData checks.
  RenderBlock none;
  EXPECT_TRUE(PrepareBlockBuffer(10, 4, 3, 0, &none));
  EXPECT_EQ(nullptr, none.own);
  // Sizes beyond 32-bit strides make no buffer.
  RenderBlock huge;
  // Data is set so that the answer for an empty block cannot be what is tested. A row takes 60000
  // * 2 = 120000 bytes and a plane 120000 * 60000 = 7,200,000,000, far more than 32 bits hold.
  huge.data = host;
  EXPECT_FALSE(PrepareBlockBuffer(60000, 60000, 11, 0, &huge));
}

// ---- whole renders through the host ----

TEST_F(RenderTest, LargeRectangleRendersSixTilesInOrderWithSevenProgressReports) {
  Document doc = MakeDocument(3000, 2000, 8, kPlColourRGB);
  // A copy, because the render writes into doc.layer.
  const Image before = doc.layer;
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  const RunOutcome out = Render(host, "test::Invert");
  EXPECT_EQ(0, out.status);
  // One report comes before the first tile and one after each, so six tiles give seven.
  EXPECT_EQ((std::vector<std::string>{"0 of 6", "1 of 6", "2 of 6", "3 of 6", "4 of 6", "5 of 6", "6 of 6"}),
            recorder.Lines("progress"));
  ASSERT_EQ(6u, g_log.tiles.size());
  const int xs[] = {0, 1000, 2000, 0, 1000, 2000}, ys[] = {0, 0, 0, 1000, 1000, 1000};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(xs[i], g_log.tiles[i].x);
    EXPECT_EQ(ys[i], g_log.tiles[i].y);
    EXPECT_EQ(1000, g_log.tiles[i].w);
    EXPECT_EQ(1000, g_log.tiles[i].h);
  }
  // One preprocessing pass over an eighth of the rectangle, one filter data, one notification.
  ASSERT_EQ(1u, g_log.preprocessRegions.size());
  EXPECT_EQ(8, g_log.preprocessScales[0]);
  // 3000 / 8 = 375 and 2000 / 8 = 250.
  EXPECT_EQ(375, g_log.preprocessRegions[0].w);
  EXPECT_EQ(250, g_log.preprocessRegions[0].h);
  EXPECT_FALSE(g_log.preprocessConverted[0]);
  EXPECT_EQ(1, g_log.dataMade);
  EXPECT_EQ(1, g_log.dataDeleted);
  EXPECT_EQ(1, g_log.notified);
  for (int p = 0; p < 3; ++p)
    for (int32_t y : {0, 999, 1000, 1999})
      for (int32_t x : {0, 999, 1000, 2999})
        ASSERT_EQ(255 - before.planes[size_t(p)].At(x, y), doc.layer.planes[size_t(p)].At(x, y));
}

// A filter that reads around its tiles finds the source there, not the output of the tiles
// rendered before: many tiles write what one tile writes, at 8 and 16 bits.
TEST_F(RenderTest, TilesReadingAroundThemselvesWriteWhatOneTileWrites) {
  for (int bits : {8, 16}) {
    SCOPED_TRACE(bits);
    // many is a copy of one, so both renders start from the same pixels.
    Document one = MakeDocument(150, 140, bits, kPlColourRGB), many = one;
    FilterHost hostOne(&handles, &recorder), hostMany(&handles, &recorder);
    hostOne.SetDocument(&one);
    hostMany.SetDocument(&many);
    ASSERT_EQ(0, Render(hostOne, "test::Box").status);
    // With a side of 40, a width of 150 and a height of 140 each need 4 tiles, which makes the 16
    // expected below.
    SetRenderTileSideForTests(40);
    g_log = FilterLog();
    const RunOutcome out = Render(hostMany, "test::Box");
    // The side is a setting shared by the whole program. It goes back before the first ASSERT that
    // could leave the test, or later tests would render in small tiles.
    SetRenderTileSideForTests(0);
    ASSERT_EQ(0, out.status);
    ASSERT_EQ(16u, g_log.tiles.size());
    for (int p = 0; p < 3; ++p)
      for (int32_t y = 0; y < 140; ++y)
        for (int32_t x = 0; x < 150; ++x)
          ASSERT_EQ(one.layer.planes[size_t(p)].At(x, y), many.layer.planes[size_t(p)].At(x, y))
              << "plane " << p << " at " << x << "," << y;
  }
}

TEST_F(RenderTest, AbortAfterTheThirdTileLeavesTheImageAndAnswersCancelled) {
  Document doc = MakeDocument(3000, 2000, 8, kPlColourRGB);
  const Image before = doc.layer;
  HostKnobs knobs;
  // The host asks for the abort after three tiles, in the middle of the six.
  knobs.abortAfter = 3;
  FilterHost host(&handles, &recorder, knobs);
  host.SetDocument(&doc);
  const RunOutcome out = Render(host, "test::Invert");
  EXPECT_EQ(kPlErrUserCancelled, out.status);
  EXPECT_EQ(3u, g_log.tiles.size());
  EXPECT_EQ("3 of 6", recorder.Lines("progress").back());
  // Three tiles had already been handed to the host, yet the image must be as before: what was
  // committed may not take effect once the run ends cancelled.
  EXPECT_EQ(3u, recorder.Lines("commit").size());
  EXPECT_TRUE(doc.layer == before);
}

struct LayoutCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores, as GoogleTest requires.
  const char* name;
  PlColourKind colour;
  int bits;
  bool altLayouts;
  // Moves the host's pixel data off alignment, to force the copy into an own buffer.
  int alignOffset;
  bool zeroStrides;
  const char* filter;
};

class RenderLayouts : public RenderTest, public ::testing::WithParamInterface<LayoutCase> {};

// Whatever the host's layout and mode, the filter sees aligned planar RGB and the image receives
// exactly the filter's result brought back through the same conversion.
TEST_P(RenderLayouts, ImageReceivesTheFilteredPixels) {
  const LayoutCase& c = GetParam();
  // The image fits in one tile, so index 0 of the log covers it all. Neither side is a multiple of
  // 16, so a mix-up of width and row stride would show.
  Document doc = MakeDocument(37, 23, c.bits, c.colour);
  const Image before = doc.layer;
  HostKnobs knobs;
  knobs.supportsAlternateLayouts = c.altLayouts;
  knobs.alignOffset = c.alignOffset;
  knobs.zeroPlaneBytes = knobs.zeroColumnBytes = c.zeroStrides;
  FilterHost host(&handles, &recorder, knobs);
  host.SetDocument(&doc);
  const RunOutcome out = Render(host, c.filter);
  ASSERT_EQ(0, out.status);
  ASSERT_EQ(1u, g_log.tiles.size());
  EXPECT_TRUE(g_log.aligned[0]);
  const bool rgb = c.colour == kPlColourRGB;
  // RGB reaches the preprocessing as it is; grey, CMYK and Lab must be reported as converted.
  EXPECT_EQ(!rgb, g_log.preprocessConverted[0]);
  const int planes = before.ColourPlanes();
  // The host's 16-bit samples run from 0 to 32768, not to 65535, so the inverse of v is 32768 - v.
  const uint32_t max = c.bits == 8 ? 255 : 32768;
  const bool invert = std::string(c.filter) == "test::Invert";
  // The host's own colour maths, one pixel at a time (the render converts through the host's suite).
  for (int32_t y = 0; y < before.height; ++y) {
    for (int32_t x = 0; x < before.width; ++x) {
      // Four slots leave room for CMYK. They start at zero, so copying a whole array is fine for
      // RGB, whose fourth slot stays unused.
      int32_t in[4] = {}, rgbPx[4] = {}, expect[4] = {};
      for (int p = 0; p < planes; ++p) in[p] = before.planes[size_t(p)].At(x, y);
      if (rgb)
        std::memcpy(rgbPx, in, sizeof(rgbPx));
      else
        ConvertColour(c.colour, kPlColourRGB, c.bits, in, rgbPx);
      // Inverts three channels whatever the document's colour, because the filter works on RGB: at
      // 8 bits 200 becomes 55. For test::Copy the loop does not run, which leaves just the
      // conversion there and back.
      for (int p = 0; p < 3 && invert; ++p) rgbPx[p] = int32_t(max - uint32_t(rgbPx[p]));
      if (rgb)
        std::memcpy(expect, rgbPx, sizeof(expect));
      else
        ConvertColour(kPlColourRGB, c.colour, c.bits, rgbPx, expect);
      // Compares the document's own planes, one for grey and four for CMYK, not the three the
      // filter saw.
      for (int p = 0; p < planes; ++p)
        ASSERT_EQ(uint32_t(expect[p]), doc.layer.planes[size_t(p)].At(x, y))
            << "plane " << p << " at " << x << "," << y;
    }
  }
}

// Each colour kind comes both at 8 and at 16 bits, with planar and interleaved hosts among them.
const LayoutCase kLayoutCases[] = {
    {"Rgb8PlanarInPlace", kPlColourRGB, 8, true, 0, false, "test::Invert"},
    {"Rgb8PlanarMisaligned", kPlColourRGB, 8, true, 5, false, "test::Invert"},
    {"Rgb8Interleaved", kPlColourRGB, 8, false, 0, false, "test::Invert"},
    {"Rgb8InterleavedZeroStrides", kPlColourRGB, 8, false, 3, true, "test::Invert"},
    {"Rgb16Planar", kPlColourRGB, 16, true, 0, false, "test::Invert"},
    {"Rgb16Interleaved", kPlColourRGB, 16, false, 2, false, "test::Invert"},
    {"Grey8", kPlColourGrey, 8, true, 0, false, "test::Invert"},
    {"Grey16Interleaved", kPlColourGrey, 16, false, 0, false, "test::Invert"},
    {"Cmyk8", kPlColourCMYK, 8, true, 0, false, "test::Copy"},
    {"Cmyk16Interleaved", kPlColourCMYK, 16, false, 0, false, "test::Invert"},
    {"Lab8", kPlColourLab, 8, true, 0, false, "test::Invert"},
    {"Lab16", kPlColourLab, 16, true, 0, false, "test::Copy"},
    {"Lab16Interleaved", kPlColourLab, 16, false, 1, false, "test::Invert"},
};

INSTANTIATE_TEST_SUITE_P(Hosts, RenderLayouts, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The weights add up to 6, so for g = 100 the way back gives (200 + 300 + 100) / 6 = 100 with no
// rounding.
TEST_F(RenderTest, GreyThroughTheConverterIsExact) {
  // Grey (g, g, g) and back (2R + 3G + B) / 6 loses nothing: the copy gives the image back.
  Document doc = MakeDocument(16, 9, 16, kPlColourGrey);
  const Image before = doc.layer;
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  ASSERT_EQ(0, Render(host, "test::Copy").status);
  EXPECT_TRUE(doc.layer == before);
}

// No chosen filter is a success that does nothing, while an unknown filter or a mode the render
// cannot take is an error. In both cases it ends before the first progress report.
TEST_F(RenderTest, NothingToRenderAndRefusedRenders) {
  struct Case {
    const char* name;
    std::string filter;  // "" leaves SelectedFilter out
    int16_t forcedMode;
    int16_t status;
  };
  const Case cases[] = {
      {"NoSelectedFilter", "", 0, 0},
      {"EmptySelectedFilter", "\x01", 0, 0},
      {"UnknownFilter", "lup3::Nothing", 0, kPlErrBadParameters},
      {"BitmapMode", "test::Invert", 2, kPlErrBadParameters},
      {"IndexedMode", "test::Invert", 7, kPlErrBadParameters},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Recorder and log are shared by all cases, so they are cleared before each one; the host is
    // new, which keeps parameters from carrying over.
    recorder.Clear();
    g_log = FilterLog();
    g_forceMode = c.forcedMode;
    Document doc = MakeDocument(20, 10, 8, kPlColourRGB);
    const Image before = doc.layer;
    FilterHost host(&handles, &recorder);
    host.SetDocument(&doc);
    // "\x01" marks the case in which SelectedFilter is present but empty. It is seeded here, and
    // Render is then given an empty name so that it adds nothing.
    if (c.filter == "\x01") SeedStrings(handles, &host.Parameters(), {{"SelectedFilter", ""}});
    const RunOutcome out = Render(host, c.filter == "\x01" ? "" : c.filter);
    EXPECT_EQ(c.status, out.status);
    EXPECT_TRUE(recorder.Lines("progress").empty());
    EXPECT_TRUE(g_log.tiles.empty());
    EXPECT_TRUE(doc.layer == before);
  }
}

TEST_F(RenderTest, FailingFilterOrHostNeverWritesIntoTheImage) {
  struct Case {
    const char* name;
    bool altLayouts;
    int failTile;
    int failAdvance;
    int16_t status;
    size_t tiles;
  };
  // A width of 2100 makes three tiles in one row. A failing tile still counts as reached, so
  // failing at tile 2 logs two tiles. When the third advanceState fails, two tiles have been
  // filtered. A filter's failure answers bad parameters, a host's failure answers cancelled.
  const Case cases[] = {
      {"FilterFailsInPlace", true, 2, 0, kPlErrBadParameters, 2},
      {"FilterFailsIntoOwnBuffer", false, 1, 0, kPlErrBadParameters, 1},
      {"AdvanceStateFails", true, 0, 3, kPlErrUserCancelled, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.Clear();
    g_log = FilterLog();
    // Set after the reset above, which would clear it.
    g_log.failAtTile = c.failTile;
    Document doc = MakeDocument(2100, 30, 8, kPlColourRGB);
    const Image before = doc.layer;
    HostKnobs knobs;
    knobs.supportsAlternateLayouts = c.altLayouts;
    knobs.failAdvanceStateAt = c.failAdvance;
    FilterHost host(&handles, &recorder, knobs);
    host.SetDocument(&doc);
    const RunOutcome out = Render(host, "test::Invert");
    EXPECT_EQ(c.status, out.status);
    EXPECT_EQ(c.tiles, g_log.tiles.size());
    EXPECT_TRUE(doc.layer == before);
    // The filter data is released on the failing paths too.
    EXPECT_EQ(g_log.dataMade, g_log.dataDeleted);
  }
}

// A host that answers advanceState with success but hands out no pixels.
int16_t g_advanceCalls = 0;
int16_t AdvanceWithoutData() {
  ++g_advanceCalls;
  return 0;
}

TEST(RenderWithoutData, NullBlocksStopTheRenderBeforeTheFilter) {
  HandleSystem handles;
  handles.MakeActive();
  g_log = FilterLog();
  Handle parameters = nullptr;
  SeedStrings(handles, &parameters, {{"SelectedFilter", "test::Invert"}});
  // Filled by hand instead of by FilterHost. Everything not set below is zero, the pixel pointers
  // included, and that is the state the render has to recognise.
  FilterRecord record{};
  record.parameters = parameters;
  record.handleProcs = handles.Procs();
  record.imageMode = kPlModeRGB8;
  record.filterRect = Rect16{0, 0, 10, 20};
  record.imageSize = Point16{10, 20};
  record.advanceState = AdvanceWithoutData;
  int16_t result = 0;
  intptr_t slot = 0;
  HostCallContext& c = CallContext();
  c.record = &record;
  c.data = &slot;
  c.result = &result;
  CreateCallStore();
  TestRegistry registry(kPlModeRGB8, &g_log, 0);
  RenderSelectedFilter(&registry);
  ReleaseCallState();
  c = HostCallContext();
  // Missing pixels are answered like a failed advanceState. The render gives up at the first
  // block, hence a single call.
  EXPECT_EQ(kPlErrUserCancelled, result);
  EXPECT_EQ(1, g_advanceCalls);
  EXPECT_TRUE(g_log.tiles.empty());
  // No host owns this handle, so the test releases it.
  handles.Dispose(record.parameters);
}

}  // namespace
