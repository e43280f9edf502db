// The filter side of the host, driven by small in-process plug-ins: selector sequences, the
// advanceState engine (layouts, strides, knobs, rates, flush order, revert), callbacks and the
// handle accounting of a sequence.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pl/colorspace_abi.h"
#include "standin/descriptor.h"
#include "standin/descriptor_procs.h"
#include "standin/engine/host.h"
#include "standin/handles.h"

namespace {

using namespace standin;

// The plug-in under test: a body per test, reached through one exported-style entry.
std::function<int16_t(int16_t, FilterRecord*, intptr_t*)> g_body;

// The host is handed a plain function, so the test's lambda is reached through the global g_body.
// The plug-in's status travels back in result; with no body set it is 0.
int Entry(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result) {
  *result = g_body ? g_body(selector, record, data) : 0;
  return 0;
}

// A layer whose every sample differs from its neighbours: plane p, row y, column x.
uint16_t Pattern(int p, int32_t y, int32_t x, int bits) {
  // The steps 61, 17 and 5 make a wrong stride or plane order show up as a wrong value. Plane 1,
  // row 2, column 3 gives 61 + 34 + 15 + 3 = 113 at 8 bits. At 16 bits 113 * 97 = 10961 is taken
  // modulo 32769, which keeps samples in 0 to 32768.
  const uint32_t v = uint32_t(p * 61 + y * 17 + x * 5 + 3);
  return bits == 8 ? uint16_t(v % 256) : uint16_t((v * 97) % 32769);
}

// The transparency plane is filled as the plane after the colour planes, so in an RGB document its
// samples are Pattern(3, y, x, bits). Tests that request plane 3 rely on that numbering.
Document MakeDocument(int32_t w, int32_t h, int bits, PlColourKind colour, bool alpha) {
  Document doc;
  doc.layer = Image::Make(w, h, bits, colour, alpha);
  doc.path = "/pictures/test.png";
  const int planes = doc.layer.ColourPlanes();
  for (int p = 0; p < planes + (alpha ? 1 : 0); ++p)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        Plane& plane = p < planes ? doc.layer.planes[size_t(p)] : *doc.layer.alpha;
        plane.Set(x, y, Pattern(p, y, x, bits));
      }
  return doc;
}

// Adds the three strides in 64 bits. The caller passes the true strides, because the ones in the
// record may be reported as 0 by a host knob.
uint16_t Sample(const void* data, int32_t column, int32_t row, int32_t plane, int p, int32_t i, int32_t j, int bps) {
  const uint8_t* s = static_cast<const uint8_t*>(data) + int64_t(p) * plane + int64_t(i) * row + int64_t(j) * column;
  if (bps == 1) return *s;
  uint16_t v;
  // Copied instead of read through a uint16_t pointer, since a block may start at an odd address,
  // as with alignOffset 3.
  std::memcpy(&v, s, 2);
  return v;
}

void SetRect16(Rect16* r, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  *r = Rect16{top, left, bottom, right};
}

// A rectangle left non-empty when Start returns makes the host go on with Continue, so bodies
// clear their request before they return. This touches the 16-bit fields alone; a body that has
// switched to 32-bit coordinates must empty those rects itself.
void ClearRequest(FilterRecord* r) {
  SetRect16(&r->inRect, 0, 0, 0, 0);
  SetRect16(&r->outRect, 0, 0, 0, 0);
  SetRect16(&r->maskRect, 0, 0, 0, 0);
}

// Holds the handle system and the recorder that the hosts of one test share. A test builds its
// document and host, puts the plug-in's behaviour into g_body and runs it; the expectations inside
// the body check the record while the call is in progress, those after the run check what the host
// kept.
class HostTest : public ::testing::Test {
 protected:
  // The body captures locals of the finished test by reference, so it must not survive into the
  // next one.
  void TearDown() override { g_body = nullptr; }
  // With the default playInfo this sends Prepare, Start and Finish, with Continue in between while
  // a rectangle is pending.
  RunOutcome Play(FilterHost& host, int16_t playInfo = kPlPlayDontDisplay) {
    RunRequest request;
    request.sequence = Sequence::kPlay;
    request.playInfo = playInfo;
    return host.Run(Entry, request);
  }
  HandleSystem handles;
  Recorder recorder;
};

// ---- selector sequences ----

struct SequenceCase {
  // The selectors are listed by number: 2 is Prepare, 3 Start, 4 Continue and 5 Finish. Selector 1
  // comes first in the scenarios that may show the dialog.
  const char* name;
  Sequence sequence;
  int16_t playInfo;
  bool scripting;
  std::vector<int16_t> selectors;
  int16_t seenPlayInfo;  // -1: no descriptor parameters
};

class Sequences : public HostTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(Sequences, CallsTheSelectorsOfTheScenario) {
  const SequenceCase& c = GetParam();
  Document doc = MakeDocument(4, 3, 8, kPlColourRGB, false);
  HostKnobs knobs;
  knobs.scripting = c.scripting;
  FilterHost host(&handles, &recorder, knobs);
  host.SetDocument(&doc);
  std::vector<int16_t> seen;
  // Neither a real value nor the -1 that stands for missing descriptor parameters, so a run
  // without Prepare cannot pass.
  int16_t seenPlayInfo = -2;
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    seen.push_back(selector);
    if (selector == kFilterSelectorPrepare)
      seenPlayInfo = r->descriptorParameters ? r->descriptorParameters->playInfo : -1;
    // Leaves nothing pending, so the host moves from Start straight to Finish and the list of
    // selectors stays that of the scenario.
    if (selector == kFilterSelectorStart || selector == kFilterSelectorContinue) ClearRequest(r);
    return 0;
  };
  RunRequest request;
  request.sequence = c.sequence;
  request.playInfo = c.playInfo;
  const RunOutcome out = host.Run(Entry, request);
  EXPECT_EQ(0, out.status);
  EXPECT_EQ(c.selectors, seen);
  EXPECT_EQ(c.seenPlayInfo, seenPlayInfo);
  // The outcome keeps one entry for each call the plug-in received, so the two counts must agree.
  EXPECT_EQ(c.selectors.size(), out.calls.size());
}

// Interactive and Repeat both send playInfo 0, yet the plug-in sees different values: the host
// derives them from the sequence. For Play the requested value is passed on, and it also decides
// whether selector 1 is sent.
const SequenceCase kSequenceCases[] = {
    {"Interactive", Sequence::kInteractive, 0, true, {1, 2, 3, 5}, kPlPlayDisplay},
    {"Repeat", Sequence::kRepeat, 0, true, {2, 3, 5}, kPlPlayDontDisplay},
    {"PlayWithoutDialog", Sequence::kPlay, kPlPlayDontDisplay, true, {2, 3, 5}, kPlPlayDontDisplay},
    {"PlayWithDialog", Sequence::kPlay, kPlPlayDisplay, true, {1, 2, 3, 5}, kPlPlayDisplay},
    {"PlaySilent", Sequence::kPlay, kPlPlaySilent, true, {2, 3, 5}, kPlPlaySilent},
    {"HostWithoutScripting", Sequence::kPlay, kPlPlayDontDisplay, false, {2, 3, 5}, -1},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, Sequences, ::testing::ValuesIn(kSequenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A pending mask rectangle alone is enough to keep the host calling Continue. The body never
// clears it, so the loop ends when the third Continue returns -30100, and that status becomes the
// outcome of the run.
TEST_F(HostTest, ContinuesWhileRectanglesArePendingAndStopsAtTheFirstError) {
  Document doc = MakeDocument(4, 3, 8, kPlColourRGB, false);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  int continues = 0;
  std::vector<int16_t> seen;
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    seen.push_back(selector);
    if (selector == kFilterSelectorStart) SetRect16(&r->maskRect, 0, 0, 1, 1);
    if (selector == kFilterSelectorContinue && ++continues == 3) return -30100;
    return 0;
  };
  const RunOutcome out = Play(host);
  EXPECT_EQ(-30100, out.status);
  EXPECT_EQ((std::vector<int16_t>{2, 3, 4, 4, 4}), seen);  // no Finish after the error
}

// ---- the record ----

TEST_F(HostTest, RecordDescribesTheLayer) {
  // The expected filterCase depends on transparency and selection together: 1 with neither, 2 with
  // a selection, 4 with transparency and 5 with both.
  const struct {
    bool alpha, selection;
    int16_t filterCase;
  } kCases[] = {{false, false, 1}, {false, true, 2}, {true, false, 4}, {true, true, 5}};
  for (const auto& c : kCases) {
    Document doc = MakeDocument(40, 30, 16, kPlColourRGB, c.alpha);
    if (c.selection) {
      // Bounds are half-open, with top 5, left 6, bottom 7 and right 9. The two samples set below
      // sit in opposite corners of them: column 6 of row 5 and column 8 of row 6.
      Selection sel{Plane(40, 30, 8, 0), VRect{5, 6, 7, 9}};
      sel.mask.Set(6, 5, 255);
      sel.mask.Set(8, 6, 10);
      doc.selection = sel;
    }
    FilterHost host(&handles, &recorder);
    host.SetDocument(&doc);
    FilterRecord seen{};
    BigDocumentStruct big{};
    g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
      if (selector == kFilterSelectorStart) {
        // The expectations run after the host has returned, so the values are copied out here. The
        // 32-bit record needs a copy of its own, because copying the FilterRecord copies just the
        // pointer to it.
        seen = *r;
        big = *r->bigDocumentData;
      }
      return 0;
    };
    Play(host);
    EXPECT_EQ(c.filterCase, seen.filterCase);
    EXPECT_EQ(c.selection, seen.haveMask);
    EXPECT_EQ(c.alpha ? 1 : 0, seen.inTransparencyMask);
    // The transparency plane is counted apart in inTransparencyMask, so this stays 3 with or
    // without it.
    EXPECT_EQ(3, seen.inLayerPlanes);
    EXPECT_EQ(kPlModeRGB16, seen.imageMode);
    EXPECT_EQ(30, seen.imageSize.v);
    EXPECT_EQ(40, seen.wholeSize.h);
    // Without a selection the filter rect covers the whole layer, from top 0 to right 40; with one
    // it shrinks to the selection's bounds. The 32-bit and the 16-bit rect must both follow.
    EXPECT_EQ(c.selection ? 5 : 0, big.filterRect32.top);
    EXPECT_EQ(c.selection ? 9 : 40, seen.filterRect.right);
    EXPECT_EQ(256, seen.inTileWidth);
    EXPECT_EQ(PL_HOST_SIGNATURE, seen.hostSig);
  }
}

// ---- delivered blocks ----

struct DeliveryCase {
  // One combination of requested layout and host knobs, with the strides the record must then
  // report.
  const char* name;
  int bits;
  int16_t wantLayout;
  bool alternate;
  bool zeroPlane, zeroColumn;
  int alignOffset;
  int32_t rowPad;
  int32_t column, row, plane;  // expected strides for planes 0..2 of a 7 x 3 block
};

// Expected rows follow from 7 columns and 3 planes. Interleaved 16-bit gives 7 * 3 * 2 = 42, plus
// a pad of 5 is 47. Planar 16-bit gives 14, rounded to 16, plus a pad of 2 is 18, and 3 rows make
// a plane of 54. The zero knobs change the reported stride and not the arrangement of the samples,
// and they have no effect on a planar block.
const DeliveryCase kDeliveryCases[] = {
    {"Interleaved8", 8, 0, true, false, false, 0, 0, 3, 21, 1},
    {"Interleaved16Padded", 16, 1, true, false, false, 0, 5, 6, 47, 2},
    {"RowsPlanesColumns8", 8, 2, true, false, false, 0, 0, 1, 21, 7},
    {"Planar8", 8, 5, true, false, false, 0, 0, 1, 16, 48},
    {"Planar16Misaligned", 16, 5, true, false, false, 3, 2, 2, 18, 54},
    {"NoAlternateLayoutsGivesInterleaved", 8, 5, false, false, false, 0, 0, 3, 21, 1},
    {"ZeroPlaneBytes", 8, 0, true, true, false, 7, 0, 3, 21, 0},
    {"ZeroColumnBytes", 16, 0, true, false, true, 0, 0, 0, 42, 2},
    {"ZeroStridesOnlyForInterleaved", 8, 5, true, true, true, 0, 0, 1, 16, 48},
};

class Delivery : public HostTest, public ::testing::WithParamInterface<DeliveryCase> {};

// Requests an in and an out block of the same area with different plane ranges, compares the
// reported strides and alignment with the table, then reads samples back to prove that the strides
// describe the data.
TEST_P(Delivery, StridesAlignmentAndSamples) {
  const DeliveryCase& c = GetParam();
  Document doc = MakeDocument(20, 10, c.bits, kPlColourRGB, true);
  HostKnobs knobs;
  knobs.supportsAlternateLayouts = c.alternate;
  knobs.zeroPlaneBytes = c.zeroPlane;
  knobs.zeroColumnBytes = c.zeroColumn;
  knobs.alignOffset = c.alignOffset;
  knobs.rowPad = c.rowPad;
  FilterHost host(&handles, &recorder, knobs);
  host.SetDocument(&doc);
  const int bps = c.bits / 8;
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    r->wantLayout = c.wantLayout;
    // Top 2, left 4, bottom 5 and right 11, which is why the samples below are expected at row 2 +
    // i and column 4 + j.
    SetRect16(&r->inRect, 2, 4, 5, 11);  // 7 x 3
    r->inLoPlane = 0;
    r->inHiPlane = 2;
    SetRect16(&r->outRect, 2, 4, 5, 11);
    r->outLoPlane = 1;
    r->outHiPlane = 3;  // the transparency plane follows the colour planes
    EXPECT_EQ(0, r->advanceState());
    EXPECT_EQ(c.column, r->inColumnBytes);
    EXPECT_EQ(c.row, r->inRowBytes);
    EXPECT_EQ(c.plane, r->inPlaneBytes);
    EXPECT_EQ(uintptr_t(c.alignOffset), reinterpret_cast<uintptr_t>(r->inData) % 16);
    EXPECT_EQ(uintptr_t(c.alignOffset), reinterpret_cast<uintptr_t>(r->outData) % 16);
    // Read through the true strides of the delivered layout.
    const bool interleaved = !c.alternate || (c.wantLayout != 2 && c.wantLayout != 5);
    // Worked out from the layout instead of taken from the record, where the zero knobs may have
    // put 0. In an interleaved block neighbouring pixels are 3 samples apart, and neighbouring
    // planes one sample.
    const int32_t column = (interleaved ? 3 : 1) * bps;
    const int32_t plane = c.zeroPlane && interleaved ? bps : r->inPlaneBytes;
    for (int p = 0; p < 3; ++p)
      for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 7; ++j)
          EXPECT_EQ(Pattern(p, 2 + i, 4 + j, c.bits), Sample(r->inData, column, r->inRowBytes, plane, p, i, j, bps))
              << p << " " << i << " " << j;
    // The out block arrives holding the current pixels, alpha included.
    const int32_t outPlane = c.zeroPlane && interleaved ? bps : r->outPlaneBytes;
    // The out block holds planes 1 to 3, so its plane 2 is the document's plane 3, the
    // transparency. Its last row and column, 2 and 6, are row 4 and column 10 of the layer.
    EXPECT_EQ(Pattern(3, 4, 10, c.bits), Sample(r->outData, column, r->outRowBytes, outPlane, 2, 2, 6, bps));
    ClearRequest(r);
    return 0;
  };
  EXPECT_EQ(0, Play(host).status);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Delivery, ::testing::ValuesIn(kDeliveryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The request is in scaled coordinates: at rate s, row i of the block comes from layer row s *
// (top + i), and no averaging takes place. At rate 3 the five rows are -3, 0, 3, 6 and 9 and the
// columns 3, 6, 9 and 12; in a layer of 10 x 7 the rows -3 and 9 and the column 12 are padding,
// delivered as 0.
TEST_F(HostTest, WholeRatesPointSampleAndPadOutsideTheLayer) {
  Document doc = MakeDocument(10, 7, 8, kPlColourGrey, false);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    for (int32_t s : {1, 2, 3}) {
      // The rate is 16.16 fixed point, so a whole step sits in the upper half.
      r->inputRate = s << 16;
      SetRect16(&r->inRect, -1, 1, 4, 5);  // scaled coordinates; row -1 and beyond the layer pad
      r->inLoPlane = r->inHiPlane = 0;
      EXPECT_EQ(0, r->advanceState());
      for (int32_t i = 0; i < 5; ++i)
        for (int32_t j = 0; j < 4; ++j) {
          const int32_t y = s * (-1 + i), x = s * (1 + j);
          const uint16_t want = (y >= 0 && y < 7 && x < 10) ? Pattern(0, y, x, 8) : 0;
          EXPECT_EQ(want, Sample(r->inData, 1, r->inRowBytes, 1, 0, i, j, 1)) << "rate " << s << " " << i << "," << j;
        }
    }
    r->inputRate = 0x18000;  // 1.5 is refused
    EXPECT_EQ(kPlErrParam, r->advanceState());
    // A refused request must not leave the block of the previous one in the record, where the
    // plug-in could take it for the new data.
    EXPECT_EQ(nullptr, r->inData);
    ClearRequest(r);
    return 0;
  };
  EXPECT_EQ(0, Play(host).status);
}

// The scaled coordinate needs 64-bit arithmetic. Cut to 32 bits, -2^32 would become 0 and the
// request would deliver the pixel at (0, 0), whose value is 3, in place of the padding 0.
TEST_F(HostTest, RequestsFarOutsideTheLayerArePaddingEvenWhereCoordinatesWrap) {
  Document doc = MakeDocument(4, 4, 8, kPlColourGrey, false);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    r->bigDocumentData->PluginUsing32BitCoordinates = 1;
    r->inputRate = 4 << 16;
    r->bigDocumentData->inRect32 = VRect{-1073741824, -1073741824, -1073741823, -1073741823};  // 4 x that is -2^32
    r->inHiPlane = 0;
    EXPECT_EQ(0, r->advanceState());
    EXPECT_EQ(0, static_cast<uint8_t*>(r->inData)[0]);
    // The 32-bit rects are the ones in force here, so this is the one to empty before Start
    // returns.
    r->bigDocumentData->inRect32 = VRect{0, 0, 0, 0};
    return 0;
  };
  EXPECT_EQ(0, Play(host).status);
}

// Follows two tiles through the host. The second advanceState writes the first out block into the
// layer before it fills the new blocks, and the return from Start writes the second. The in block
// comes from the picture as it was before the run, the out block from the current layer.
TEST_F(HostTest, OutBlockIsWrittenBackBeforeTheNextRequestAndWhenStartReturns) {
  Document doc = MakeDocument(8, 4, 8, kPlColourRGB, false);
  const Image before = doc.layer;
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    // In the planar layout the first rows of the out block belong to plane 0 alone, so the memset
    // below cannot touch the other planes.
    r->wantLayout = kPlLayoutPlanar;
    // Tile 1: write 7 into plane 0 only; planes 1 and 2 keep the pre-filled pixels.
    SetRect16(&r->outRect, 0, 0, 2, 4);
    r->outLoPlane = 0;
    r->outHiPlane = 2;
    EXPECT_EQ(0, r->advanceState());
    // Steps by outRowBytes because planar rows are rounded up to 16 bytes although the tile is 4
    // columns wide.
    for (int32_t i = 0; i < 2; ++i) std::memset(static_cast<uint8_t*>(r->outData) + i * r->outRowBytes, 7, 4);
    // Tile 2 reads around itself into tile 1: tile 1 is in the layer already, but the in block
    // holds the source as it was before the run (a filter reading a margin sees no output of its
    // own), while the out block starts from the layer as it is.
    SetRect16(&r->inRect, 0, 0, 2, 4);
    r->inLoPlane = 0;
    r->inHiPlane = 0;
    SetRect16(&r->outRect, 2, 4, 4, 8);
    EXPECT_EQ(0, r->advanceState());
    // Column 3 of row 1 lies in tile 1. Its source value is 17 + 15 + 3 = 35, so the in block can
    // be told from the layer, which already holds 7 there.
    EXPECT_EQ(before.planes[0].At(3, 1), Sample(r->inData, 1, r->inRowBytes, r->inPlaneBytes, 0, 1, 3, 1));
    EXPECT_EQ(7, doc.layer.planes[0].At(3, 1));
    EXPECT_EQ(before.planes[0].At(4, 2), Sample(r->outData, 1, r->outRowBytes, r->outPlaneBytes, 0, 0, 0, 1));
    std::memset(r->outData, 9, 1);  // written back only when Start returns
    ClearRequest(r);
    return 0;
  };
  EXPECT_EQ(0, Play(host).status);
  EXPECT_EQ(7, doc.layer.planes[0].At(3, 1));
  EXPECT_EQ(before.planes[1].At(3, 1), doc.layer.planes[1].At(3, 1));
  EXPECT_EQ(9, doc.layer.planes[0].At(4, 2));
  // One commit for the block flushed by the second request and one for the block flushed at the
  // return; the second starts at row 2.
  ASSERT_EQ(2u, host.Commits().size());
  EXPECT_EQ(2, host.Commits()[1].rect.top);
}

// Rows are kept for the revert on their first commit only: a later commit over the same rows must
// not replace the original with the first commit's result, and a new run starts afresh.
TEST_F(HostTest, RevertAfterOverlappingCommitsRestoresTheOriginalRows) {
  Document doc = MakeDocument(5, 4, 8, kPlColourRGB, true);
  const Image before = doc.layer;
  FilterHost host(&handles, &recorder, HostKnobs{});
  host.SetDocument(&doc);
  // Captured by reference, so the same body cancels in the first run, succeeds in the second and
  // cancels again in the third.
  int16_t result = kPlErrUserCancelled;
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    // The first block covers rows 0 to 2 and the second rows 1 to 3, so rows 1 and 2 are committed
    // twice. They are filled with 200 and then 201.
    const int16_t rows[2][2] = {{0, 3}, {1, 4}};
    for (const auto& span : rows) {
      SetRect16(&r->outRect, span[0], 1, span[1], 4);
      r->outLoPlane = 0;
      r->outHiPlane = 3;
      EXPECT_EQ(0, r->advanceState());
      std::memset(r->outData, 200 + span[0], size_t(r->outRowBytes) * 3);
    }
    // Empties the request but not the block already delivered: the host still writes that one back
    // when Start returns.
    SetRect16(&r->outRect, 0, 0, 0, 0);
    return result;
  };
  EXPECT_EQ(kPlErrUserCancelled, Play(host).status);
  EXPECT_TRUE(doc.layer == before);
  result = 0;
  EXPECT_EQ(0, Play(host).status);
  // Row 1 was written by both blocks, and the later value stands. Row 3 was reached by the second
  // alone, so its column 0, like the other pixels outside columns 1 to 3, keeps its old value.
  EXPECT_EQ(201, doc.layer.planes[0].At(1, 1));
  EXPECT_EQ(200, doc.layer.planes[2].At(3, 0));
  EXPECT_EQ(before.planes[0].At(0, 1), doc.layer.planes[0].At(0, 1));
  // The state after the successful run is what the next cancel must return to. Rows kept from an
  // earlier run would bring back older pixels instead.
  const Image done = doc.layer;
  result = kPlErrUserCancelled;
  EXPECT_EQ(kPlErrUserCancelled, Play(host).status);
  EXPECT_TRUE(doc.layer == done);
}

// Cancels in the middle of a run. The knob makes the second abortProc call answer true, so the
// body stops after two of its three tiles with kPlErrUserCancelled. The layer must be as before,
// while the log of commits and the progress lines keep what happened.
TEST_F(HostTest, ANonZeroResultRevertsTheLayerButKeepsTheCommitLog) {
  Document doc = MakeDocument(6, 6, 16, kPlColourRGB, false);
  const Image before = doc.layer;
  HostKnobs knobs;
  knobs.abortAfter = 2;
  FilterHost host(&handles, &recorder, knobs);
  host.SetDocument(&doc);
  std::vector<bool> answers;
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    r->progressProc(0, 3);
    for (int16_t t = 0; t < 3; ++t) {
      SetRect16(&r->outRect, int16_t(2 * t), 0, int16_t(2 * t + 2), 6);
      r->outHiPlane = 2;
      EXPECT_EQ(0, r->advanceState());
      std::memset(r->outData, 0, size_t(r->outRowBytes) * 2);
      r->progressProc(t + 1, 3);
      answers.push_back(r->abortProc());
      if (answers.back()) return kPlErrUserCancelled;
    }
    return 0;
  };
  const RunOutcome out = Play(host);
  EXPECT_EQ(kPlErrUserCancelled, out.status);
  EXPECT_EQ((std::vector<bool>{false, true}), answers);
  EXPECT_TRUE(doc.layer == before);
  // The first tile was committed by the second request and the second at the return from Start,
  // even though that return carried the cancel. The revert comes after both.
  EXPECT_EQ(2u, host.Commits().size());
  EXPECT_EQ((std::vector<std::string>{"0 of 3", "1 of 3", "2 of 3"}), recorder.Lines("progress"));
  EXPECT_EQ((std::vector<int16_t>{2, 3}), std::vector<int16_t>({out.calls[0].selector, out.calls[1].selector}));
  // Prepare and Start were the two calls; a non-zero Start is not followed by Finish.
  EXPECT_EQ(2u, out.calls.size());
}

TEST_F(HostTest, InjectedFailureAtTheKthRequest) {
  Document doc = MakeDocument(4, 4, 8, kPlColourGrey, false);
  HostKnobs knobs;
  // Requests are counted from 1, and the failure strikes once: the second call fails and the third
  // succeeds again.
  knobs.failAdvanceStateAt = 2;
  FilterHost host(&handles, &recorder, knobs);
  host.SetDocument(&doc);
  std::vector<int16_t> results;
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    SetRect16(&r->inRect, 0, 0, 1, 1);
    for (int k = 0; k < 3; ++k) results.push_back(r->advanceState());
    ClearRequest(r);
    return 0;
  };
  Play(host);
  // The results are compared after the run as one list, so a failure shifted to another request is
  // visible at a glance.
  EXPECT_EQ((std::vector<int16_t>{0, kHostErrInjectedFailure, 0}), results);
}

// The selection reaches the plug-in as the mask block and is also applied by the host on commit.
// The body writes 200 into each pixel of the out block, selected or not, and leaves the blending
// to the host.
TEST_F(HostTest, SelectionBlendsTheResultAndArrivesAsTheMaskBlock) {
  Document doc = MakeDocument(4, 2, 8, kPlColourGrey, false);
  // The bounds take in columns 1 and 2 of both rows. The mask weighs the result: 255 takes the new
  // value, 0 keeps the old one and 51 takes a fifth of the new.
  Selection sel{Plane(4, 2, 8, 0), VRect{0, 1, 2, 3}};
  sel.mask.Set(1, 0, 255);
  sel.mask.Set(2, 0, 51);  // one fifth
  sel.mask.Set(1, 1, 255);
  doc.selection = sel;
  const uint16_t old20 = doc.layer.planes[0].At(2, 0), old00 = doc.layer.planes[0].At(0, 0);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    SetRect16(&r->outRect, 0, 0, 2, 4);
    SetRect16(&r->maskRect, 0, 0, 2, 4);
    r->outHiPlane = 0;
    EXPECT_EQ(0, r->advanceState());
    EXPECT_EQ(255, static_cast<uint8_t*>(r->maskData)[1]);
    EXPECT_EQ(51, static_cast<uint8_t*>(r->maskData)[2]);
    // Row 1 of the mask starts maskRowBytes further on, so this is its column 1.
    EXPECT_EQ(255, static_cast<uint8_t*>(r->maskData)[r->maskRowBytes + 1]);
    for (int32_t i = 0; i < 2; ++i) std::memset(static_cast<uint8_t*>(r->outData) + i * r->outRowBytes, 200, 4);
    ClearRequest(r);
    return 0;
  };
  EXPECT_EQ(0, Play(host).status);
  EXPECT_EQ(200, doc.layer.planes[0].At(1, 0));
  EXPECT_EQ(old00, doc.layer.planes[0].At(0, 0));
  // Adding 127 before dividing by 255 rounds to the nearest value. With an old sample of 13 the
  // sum is 200 * 51 + 13 * 204 + 127 = 12979, and 12979 / 255 gives 50.
  EXPECT_EQ((200u * 51 + old20 * 204u + 127) / 255, doc.layer.planes[0].At(2, 0));
}

TEST_F(HostTest, RequestsFollowThe32BitFieldsOnlyOnceThePluginUsesThem) {
  Document doc = MakeDocument(10, 10, 8, kPlColourGrey, false);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    r->inHiPlane = 0;
    // Filled in before the flag is set, so the first request must ignore it and follow the 16-bit
    // rect.
    r->bigDocumentData->inRect32 = VRect{2, 3, 4, 5};
    SetRect16(&r->inRect, -2, 0, 1, 1);  // 16-bit, negative top: padding rows
    EXPECT_EQ(0, r->advanceState());
    // A width of 1 identifies the 16-bit rect and a width of 2, below, the 32-bit one.
    EXPECT_EQ(1, r->inRowBytes);
    EXPECT_EQ(0, static_cast<uint8_t*>(r->inData)[0]);
    // The rect starts at row -2, so bytes 0 and 1 are padding and byte 2 is the layer's row 0.
    EXPECT_EQ(Pattern(0, 0, 0, 8), static_cast<uint8_t*>(r->inData)[2]);
    r->bigDocumentData->PluginUsing32BitCoordinates = 1;
    EXPECT_EQ(0, r->advanceState());
    EXPECT_EQ(2, r->inRowBytes);
    EXPECT_EQ(Pattern(0, 2, 3, 8), static_cast<uint8_t*>(r->inData)[0]);
    // Empties both sets of fields, so nothing is pending whichever of them the host looks at.
    r->bigDocumentData->inRect32 = VRect{0, 0, 0, 0};
    ClearRequest(r);
    return 0;
  };
  EXPECT_EQ(0, Play(host).status);
}

// ---- descriptors, handles, properties, colour services ----

TEST_F(HostTest, DescriptorsRoundTripThroughTheProcsAndHandlesBalance) {
  // Plays the part of a scripted plug-in: at Prepare it reads the descriptor it was given through
  // the read procs and disposes of it, at Finish it builds a new one through the write procs and
  // leaves it in the record. The host passes that handle out in resultDescriptor, and the caller
  // then owns it.
  Document doc = MakeDocument(2, 2, 8, kPlColourRGB, false);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  std::vector<std::string> texts;
  int32_t dRes = 0;
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t* data) -> int16_t {
    PIDescriptorParameters* dp = r->descriptorParameters;
    if (selector == kFilterSelectorPrepare) {
      *data = reinterpret_cast<intptr_t>(r->handleProcs->newProc(8));  // the run block: kept by the host
      // Neither this handle nor the run block in data is disposed of here. The host keeps both
      // after the run, so they must not count as leaks.
      r->parameters = r->handleProcs->newProc(2048);
      PlReadDescriptorRef token = dp->readDescriptorProcs->openReadDescriptorProc(dp->descriptor, nullptr);
      uint32_t key, type;
      int32_t flags;
      // Keys are walked until getKeyProc gives 0; the type tells which getter may fetch the value.
      while (dp->readDescriptorProcs->getKeyProc(token, &key, &type, &flags)) {
        if (type == PL_TYPE_INTEGER) dp->readDescriptorProcs->getIntegerProc(token, &dRes);
        if (type == PL_TYPE_TEXT) {
          unsigned char s[256];
          dp->readDescriptorProcs->getStringProc(token, s);
          // The first byte is the length, and that length includes a closing zero byte, hence the
          // - 1.
          texts.emplace_back(reinterpret_cast<char*>(s + 1), s[0] - 1);
        }
      }
      dp->readDescriptorProcs->closeReadDescriptorProc(token);
      // The incoming handle belongs to the plug-in, which must dispose of it. The null then shows
      // the host that there is no descriptor until Finish stores a new one.
      r->handleProcs->disposeProc(dp->descriptor);
      dp->descriptor = nullptr;
    }
    if (selector == kFilterSelectorFinish) {
      PlWriteDescriptorRef token = dp->writeDescriptorProcs->openWriteDescriptorProc();
      dp->writeDescriptorProcs->putIntegerProc(token, PL_KEY_DRES, 5104);
      // The length byte is 6 for five characters, because it counts the closing zero that the
      // string literal supplies. The descriptor read back below holds the text without it.
      const unsigned char text[] = "\x06" "a=b:c";
      dp->writeDescriptorProcs->putStringProc(token, PL_FOURCC('p', '0', '0', '0'), text);
      Handle out = nullptr;
      dp->writeDescriptorProcs->closeWriteDescriptorProc(token, &out);
      dp->descriptor = out;
    }
    return 0;
  };
  Descriptor in;
  in.Put(PL_KEY_DRES, int32_t(3));
  in.Put(PL_FOURCC('p', '0', '0', '0'), Text{"str:SelectedFilter=test::Copy"});
  RunRequest request;
  request.descriptor = NewDescriptorHandle(handles, in);
  const RunOutcome out = host.Run(Entry, request);
  EXPECT_EQ(0, out.status);
  EXPECT_EQ(3, dRes);
  EXPECT_EQ((std::vector<std::string>{"str:SelectedFilter=test::Copy"}), texts);
  ASSERT_NE(nullptr, out.resultDescriptor);
  Descriptor expected;
  expected.Put(PL_KEY_DRES, int32_t(5104));
  expected.Put(PL_FOURCC('p', '0', '0', '0'), Text{"a=b:c"});
  EXPECT_EQ(expected, ReadDescriptorHandle(handles, out.resultDescriptor));
  // The streamed message is evaluated only when the expectation fails, so indexing the list is no
  // access to an empty vector when it passes.
  EXPECT_TRUE(out.balanceProblems.empty()) << out.balanceProblems[0];
  EXPECT_NE(nullptr, host.Parameters());
  EXPECT_NE(0, host.DataSlot());
  // The result handle outlives the run and has to be released by whoever asked for the run.
  handles.Dispose(out.resultDescriptor);
}

// Handle mistakes are reported beside the status and do not change it: the run still ends with 0.
// The body leaves one handle undisposed, disposes of another while it is locked, and takes a third
// through the full sequence of new, lock, unlock and dispose.
TEST_F(HostTest, LeakedAndLockedHandlesAreReported) {
  Document doc = MakeDocument(2, 2, 8, kPlColourRGB, false);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector == kFilterSelectorStart) {
      r->handleProcs->newProc(16);  // never disposed
      Handle locked = r->handleProcs->newProc(4);
      r->handleProcs->lockProc(locked, true);
      r->handleProcs->disposeProc(locked);
      Handle balanced = r->handleProcs->newProc(4);
      r->handleProcs->lockProc(balanced, true);
      r->handleProcs->unlockProc(balanced);
      r->handleProcs->disposeProc(balanced);
    }
    return 0;
  };
  const RunOutcome out = Play(host);
  EXPECT_EQ(0, out.status);
  EXPECT_FALSE(out.balanceProblems.empty());
  // The outcome and the recorder must tell the same story, with one logged line per problem.
  EXPECT_EQ(out.balanceProblems.size(), recorder.Lines("handles").size());
}

TEST_F(HostTest, Properties) {
  Document doc = MakeDocument(2, 2, 8, kPlColourRGB, false);
  HostKnobs knobs;
  knobs.hostMajorVersion = 12;
  FilterHost host(&handles, &recorder, knobs);
  host.SetDocument(&doc);
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    PropertyProcs* pp = r->propertyProcs;
    intptr_t v = -1;
    EXPECT_EQ(0, pp->getPropertyProc(PL_HOST_SIGNATURE, PL_PROP_VERSION, 0, &v, nullptr));
    // The major version sits in the upper 16 bits, so 12 reads as 786432.
    EXPECT_EQ(12 << 16, v);
    EXPECT_EQ(0, pp->getPropertyProc(PL_HOST_SIGNATURE, PL_PROP_WATCH_SUSPENSION, 0, &v, nullptr));
    EXPECT_EQ(0, v);
    // A property that can be written keeps its value: it is read back here and again from the host
    // after the run.
    EXPECT_EQ(0, pp->setPropertyProc(PL_HOST_SIGNATURE, PL_PROP_WATCH_SUSPENSION, 0, v + 1, nullptr));
    EXPECT_EQ(0, pp->getPropertyProc(PL_HOST_SIGNATURE, PL_PROP_WATCH_SUSPENSION, 0, &v, nullptr));
    EXPECT_EQ(1, v);
    Handle h = nullptr;
    EXPECT_EQ(0, pp->getPropertyProc(PL_HOST_SIGNATURE, PL_PROP_TITLE, 0, nullptr, &h));
    // The title is the document's path, delivered in a new handle of exactly 18 bytes, with no
    // closing zero counted. The plug-in owns the handle and disposes of it.
    EXPECT_EQ(int32_t(std::strlen("/pictures/test.png")), r->handleProcs->getSizeProc(h));
    r->handleProcs->disposeProc(h);
    h = nullptr;
    EXPECT_EQ(kHostErrNoSuchProperty, pp->getPropertyProc(PL_HOST_SIGNATURE, PL_PROP_EXIF, 0, nullptr, &h));
    // A failed request leaves the handle null, so there is nothing to dispose of.
    EXPECT_EQ(nullptr, h);
    EXPECT_NE(0, pp->getPropertyProc(PL_FOURCC('x', 'x', 'x', 'x'), PL_PROP_VERSION, 0, &v, nullptr));
    return 0;
  };
  EXPECT_EQ(0, Play(host).status);
  EXPECT_EQ(1, host.WatchSuspension());
  // The host was given a pointer to the document, so data added now is found by the next run
  // without another SetDocument.
  doc.exif = {'M', 'M', 0, 42};
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    Handle h = nullptr;
    EXPECT_EQ(0, r->propertyProcs->getPropertyProc(PL_HOST_SIGNATURE, PL_PROP_EXIF, 0, nullptr, &h));
    EXPECT_EQ(4, r->handleProcs->getSizeProc(h));
    r->handleProcs->disposeProc(h);
    return 0;
  };
  const RunOutcome out = Play(host);
  EXPECT_TRUE(out.balanceProblems.empty());
}

// Goes through the colour services one at a time, reusing one info record: convert, choose from
// the queue of prepared picks, sample from the layer, and then a record of the wrong size. No
// chooser is set, so an empty queue answers a choose with a cancel.
TEST_F(HostTest, ColourServicesChooseConvertAndSample) {
  Document doc = MakeDocument(3, 3, 16, kPlColourRGB, false);
  doc.layer.planes[0].Set(2, 1, 32768);
  doc.layer.planes[1].Set(2, 1, 16384);
  doc.layer.planes[2].Set(2, 1, 0);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  host.QueuePick({false, {10, 20, 30}});
  host.QueuePick({true, {0, 0, 0}});
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    ColorServicesInfo info{};
    info.infoSize = sizeof info;
    info.selector = kPlColourServicesConvert;
    info.sourceSpace = kPlSpaceRGB;
    info.resultSpace = kPlSpaceGrey;
    info.colorComponents[0] = 60;
    info.colorComponents[1] = 120;
    info.colorComponents[2] = 180;
    EXPECT_EQ(0, r->colorServices(&info));
    // (120 + 360 + 180) / 6 = 110.
    EXPECT_EQ(110, info.colorComponents[0]);  // (2R + 3G + B) / 6
    info.selector = kPlColourServicesChoose;
    info.resultSpace = kPlSpaceRGB;
    EXPECT_EQ(0, r->colorServices(&info));
    EXPECT_EQ(20, info.colorComponents[1]);
    EXPECT_EQ(kPlErrUserCancelled, r->colorServices(&info));
    EXPECT_EQ(kPlErrUserCancelled, r->colorServices(&info));  // empty queue
    // The vertical value comes first, so this is row 1, column 2, the pixel set at the start of
    // the test.
    Point16 at{1, 2};
    info.selector = kPlColourServicesSample;
    info.selectorParameter.samplePoint = &at;
    EXPECT_EQ(0, r->colorServices(&info));
    EXPECT_EQ(255, info.colorComponents[0]);
    // Samples come back on a scale of 0 to 255 even from a 16-bit layer: 16384 of 32768 is 127.5,
    // rounded to 128.
    EXPECT_EQ(128, info.colorComponents[1]);
    EXPECT_EQ(0, info.colorComponents[2]);
    // The info record still points at this variable, so changing it moves the sample point. Row 3
    // lies outside a layer of 3 rows and must be refused.
    at = Point16{3, 0};
    EXPECT_NE(0, r->colorServices(&info));
    // A size that does not match the structure is refused before the service is looked at.
    info.infoSize = 40;
    EXPECT_EQ(kPlErrParam, r->colorServices(&info));
    return 0;
  };
  EXPECT_EQ(0, Play(host).status);
  // Knobs changed between runs take effect in the next run, whose record then carries a null
  // colorServices.
  host.Knobs().colourServices = false;
  bool none = false;
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector == kFilterSelectorStart) none = r->colorServices == nullptr;
    return 0;
  };
  Play(host);
  EXPECT_TRUE(none);
}

// With the queue empty the host's own chooser answers a choose: it starts at the plug-in's colour
// converted to RGB from the space given, and its answer reaches the plug-in in the space asked
// for; a cancel is -128 and leaves the colour alone; a space the host does not know is refused
// before anything is shown. Queued answers still come first. The record says each.
TEST_F(HostTest, TheChooserAnswersAChooseInTheSpacesAskedOnceTheQueueIsEmpty) {
  Document doc = MakeDocument(2, 2, 8, kPlColourRGB, false);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  std::vector<std::string> seen;  // the prompt and start colour of each showing
  bool accept = true;
  // Logs the prompt and the start colour of each showing and gives back the same RGB answer, so
  // the two directions of conversion can be checked separately. The returned flag tells the host
  // whether the colour was accepted.
  host.SetColourChooser([&](const std::string& prompt, const uint8_t start[3], uint8_t chosen[3]) {
    seen.push_back(prompt + " " + std::to_string(start[0]) + "," + std::to_string(start[1]) + "," +
                   std::to_string(start[2]));
    chosen[0] = 200;
    chosen[1] = 100;
    chosen[2] = 50;
    return accept;
  });
  host.QueuePick({false, {1, 2, 3}});
  host.QueuePick({true, {0, 0, 0}});
  // The prompt is a length-prefixed string: 4 characters follow the length byte.
  const unsigned char prompt[] = "\x04Pick";
  using Colour = std::array<int16_t, 4>;
  // Fills a fresh record for each call, so nothing is carried over from the one before, and gives
  // back the four components as the host left them, together with the status.
  const auto service = [](FilterRecord* r, int16_t selector, int16_t from, int16_t to, Colour c, const void* param,
                          int16_t* status) {
    ColorServicesInfo info{};
    info.infoSize = sizeof info;
    info.selector = selector;
    info.sourceSpace = from;
    info.resultSpace = to;
    for (int i = 0; i < 4; ++i) info.colorComponents[i] = c[size_t(i)];
    info.selectorParameter.prompt = static_cast<const unsigned char*>(param);
    *status = r->colorServices(&info);
    return Colour{info.colorComponents[0], info.colorComponents[1], info.colorComponents[2], info.colorComponents[3]};
  };
  // Declared outside the body because the logged line that is checked after the run repeats these
  // components.
  Colour inCmyk{};
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    int16_t status = 0;
    // The queue's answers, a cancel too: the chooser is not shown.
    EXPECT_EQ((Colour{1, 2, 3, 0}), service(r, kPlColourServicesChoose, 0, 0, {9, 9, 9, 0}, prompt, &status));
    EXPECT_EQ(0, status);
    EXPECT_EQ((Colour{9, 9, 9, 0}), service(r, kPlColourServicesChoose, 0, 0, {9, 9, 9, 0}, prompt, &status));
    EXPECT_EQ(kPlErrUserCancelled, status);
    EXPECT_TRUE(seen.empty());
    // Grey 100 starts the chooser at (100,100,100); its RGB answer is given in CMYK, as the
    // host's conversion gives it.
    inCmyk = service(r, kPlColourServicesConvert, kPlSpaceRGB, kPlSpaceCMYK, {200, 100, 50, 0}, nullptr, &status);
    EXPECT_EQ(inCmyk, service(r, kPlColourServicesChoose, kPlSpaceGrey, kPlSpaceCMYK, {100, 0, 0, 0}, prompt, &status));
    EXPECT_EQ(0, status);
    // Shows that the conversion changes the components; otherwise the comparison above would also
    // hold for a host that handed the RGB answer through unconverted.
    EXPECT_NE((Colour{200, 100, 50, 0}), inCmyk);
    // Lab under the host's plain maths (its channels copied as they are): the chooser starts at
    // the colour as given, and its answer comes back as it is.
    host.Knobs().plainColourMaths = true;
    EXPECT_EQ((Colour{200, 100, 50, 0}),
              service(r, kPlColourServicesChoose, kPlSpaceLab, kPlSpaceLab, {60, 20, 200, 0}, prompt, &status));
    EXPECT_EQ(0, status);
    host.Knobs().plainColourMaths = false;
    // Cancelled: -128, the colour as it was.
    accept = false;
    EXPECT_EQ((Colour{10, 20, 30, 0}), service(r, kPlColourServicesChoose, 0, 0, {10, 20, 30, 0}, prompt, &status));
    EXPECT_EQ(kPlErrUserCancelled, status);
    // Spaces the host does not know: refused, nothing shown.
    service(r, kPlColourServicesChoose, 99, kPlSpaceRGB, {10, 20, 30, 0}, prompt, &status);
    EXPECT_EQ(kPlErrParam, status);
    service(r, kPlColourServicesChoose, kPlSpaceRGB, 99, {10, 20, 30, 0}, prompt, &status);
    EXPECT_EQ(kPlErrParam, status);
    return 0;
  };
  EXPECT_EQ(0, Play(host).status);
  // Three showings for seven choose calls: two were answered by the queue and two named an unknown
  // space.
  EXPECT_EQ((std::vector<std::string>{"Pick 100,100,100", "Pick 60,20,200", "Pick 10,20,30"}), seen);
  const std::vector<std::string> lines = recorder.Lines("colour");
  // Seven choose calls and one convert. The convert is the third line, which is why the chooser's
  // answers start at lines[3].
  ASSERT_EQ(8u, lines.size());
  EXPECT_EQ("choose 0->0 (1,2,3,0) -> 0", lines[0]);
  EXPECT_EQ("choose cancelled 0->0 (9,9,9,0) -> -128", lines[1]);
  EXPECT_EQ("choose 4->2 (" + std::to_string(inCmyk[0]) + "," + std::to_string(inCmyk[1]) + "," +
                std::to_string(inCmyk[2]) + "," + std::to_string(inCmyk[3]) + ") -> 0",
            lines[3]);
  EXPECT_EQ("choose 3->3 (200,100,50,0) -> 0", lines[4]);
  EXPECT_EQ("choose cancelled 0->0 (10,20,30,0) -> -128", lines[5]);
}

// A person takes their time in the chooser: meanwhile the plug-in's other threads (its preview)
// are served, the host's lock is not held. The bound only ends a chooser that waits for ever.
TEST_F(HostTest, TheChooserWaitsWithoutHoldingTheHost) {
  Document doc = MakeDocument(16, 16, 8, kPlColourRGB, false);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  // Lets the worker started inside the chooser reach the record of the call in progress.
  FilterRecord* record = nullptr;
  bool served = false;
  // Kept outside the chooser: a worker the host holds up is waited for only once the host is free.
  std::future<int16_t> worker;
  host.SetColourChooser([&](const std::string&, const uint8_t*, uint8_t*) {
    worker = std::async(std::launch::async, [&] {
      SetRect16(&record->inRect, 0, 0, 1, 16);
      record->inHiPlane = 2;
      return record->advanceState();
    });
    // The status is fetched only if the worker finished in time; otherwise get would wait inside
    // the chooser for a worker that is itself waiting for the host.
    served = worker.wait_for(std::chrono::seconds(60)) == std::future_status::ready && worker.get() == 0;
    // Counts as a cancel, which the body expects as kPlErrUserCancelled.
    return false;
  });
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    record = r;
    ColorServicesInfo info{};
    info.infoSize = sizeof info;
    info.selector = kPlColourServicesChoose;
    EXPECT_EQ(kPlErrUserCancelled, r->colorServices(&info));
    // The worker left its own in rectangle in the record, and it would otherwise bring on
    // Continue.
    ClearRequest(r);
    return 0;
  };
  EXPECT_EQ(0, Play(host).status);
  EXPECT_TRUE(served) << "the host held its lock while the chooser was up";
}

// What the host does with the chooser's answer (chosen or cancelled) it does under its lock again:
// at the moment the answer is logged, no other thread can take the lock.
TEST_F(HostTest, TheHostHoldsItsLockAgainOnceTheChooserHasAnswered) {
  Document doc = MakeDocument(2, 2, 8, kPlColourRGB, false);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  // Both answers are tried, because choosing and cancelling take different paths after the chooser
  // returns.
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "chosen" : "cancelled");
    // The recorder is shared by the two passes, and the count of colour lines below is meant for
    // one.
    recorder.Clear();
    bool chooserSawItFree = false;
    host.SetColourChooser([&](const std::string&, const uint8_t*, uint8_t* chosen) {
      // Asked from another thread, because the question is whether another thread could take the
      // lock. The get makes the chooser wait for the reply, so it describes the moment while the
      // chooser is up.
      chooserSawItFree = std::async(std::launch::async, [&] { return host.LockFree(); }).get();
      chosen[0] = chosen[1] = chosen[2] = 7;
      return accept;
    });
    std::vector<std::string> freeAt;  // the answer's lines logged while another thread could take the lock
    // The listener runs on the thread that logs, at the moment of logging, so it can ask about the
    // lock before the host goes on. Lines that do not start with "colour choose" are passed over
    // without a question.
    recorder.SetListener([&](const std::string& line) {
      if (line.rfind("colour choose", 0) == 0 && std::async(std::launch::async, [&] { return host.LockFree(); }).get())
        freeAt.push_back(line);
    });
    g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
      if (selector != kFilterSelectorStart) return 0;
      ColorServicesInfo info{};
      info.infoSize = sizeof info;
      info.selector = kPlColourServicesChoose;
      EXPECT_EQ(accept ? 0 : kPlErrUserCancelled, r->colorServices(&info));
      ClearRequest(r);
      return 0;
    };
    EXPECT_EQ(0, Play(host).status);
    // The listener refers to variables of this pass, so it is removed before they go out of scope.
    recorder.SetListener(nullptr);
    EXPECT_TRUE(chooserSawItFree);
    EXPECT_EQ(1u, recorder.Lines("colour").size());
    EXPECT_TRUE(freeAt.empty()) << "the host went on without its lock: " << freeAt[0];
  }
}

// The recorder tells its listener of a line once the line is kept and the recorder's lock is free
// again: meanwhile another thread reads the lines, the new one among them (the lock test above asks
// another thread about the host at that moment). The bound only ends a read that waits on the
// listener.
TEST_F(HostTest, ARecorderListenerIsToldOnceTheLineIsKeptAndTheRecorderIsFree) {
  // Kept outside the listener, so that a read that did not finish within the bound can still be
  // collected after Log has returned.
  std::future<std::vector<std::string>> lines;
  bool readMeanwhile = false;
  recorder.SetListener([&](const std::string&) {
    // Shared between the listener and the detached thread: if the wait times out, the listener
    // returns first and the promise has to live on until the thread has set it. A detached thread
    // is used because the future of std::async would wait in its destructor.
    auto reader = std::make_shared<std::promise<std::vector<std::string>>>();
    lines = reader->get_future();
    std::thread([this, reader] { reader->set_value(recorder.Lines()); }).detach();
    readMeanwhile = lines.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  });
  recorder.Log("colour", "choose");
  recorder.SetListener(nullptr);
  EXPECT_TRUE(readMeanwhile) << "the listener was told under the recorder's lock";
  // Still invalid if the listener was not called at all, in which case get must not be used.
  ASSERT_TRUE(lines.valid());
  // The line is kept as the group and the text joined by a space.
  EXPECT_EQ(std::vector<std::string>{"colour choose"}, lines.get());
}

// Two threads use one record at the same time: the worker requests blocks and reports progress
// while the main thread converts colours. They touch different fields, so what is tested is the
// host's own locking between its services.
TEST_F(HostTest, WorkerThreadRequestsWhileTheMainThreadUsesOtherServices) {
  Document doc = MakeDocument(16, 16, 8, kPlColourRGB, false);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  // The worker counts in good and the main thread in converted; both are read after the join, so
  // they need no lock.
  int good = 0, converted = 0;
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    std::thread worker([&] {
      for (int16_t k = 0; k < 50; ++k) {
        // One full row at a time, cycling through the 16 rows, so successive requests deliver
        // different data.
        SetRect16(&r->inRect, int16_t(k % 16), 0, int16_t(k % 16 + 1), 16);
        r->inHiPlane = 2;
        // The block is interleaved with 3 planes, so byte 3 is plane 0 of column 1.
        if (r->advanceState() == 0 && static_cast<uint8_t*>(r->inData)[3] == Pattern(0, k % 16, 1, 8)) ++good;
        r->progressProc(k, 50);
      }
    });
    for (int k = 0; k < 50; ++k) {
      ColorServicesInfo info{};
      info.infoSize = sizeof info;
      info.selector = kPlColourServicesConvert;
      info.sourceSpace = kPlSpaceGrey;
      info.resultSpace = kPlSpaceRGB;
      info.colorComponents[0] = int16_t(k);
      // Grey spreads to the three RGB components, so the last one must equal the input.
      if (r->colorServices(&info) == 0 && info.colorComponents[2] == k) ++converted;
    }
    // The worker uses the record and locals of this body, so it has to end before Start returns.
    worker.join();
    ClearRequest(r);
    return 0;
  };
  EXPECT_EQ(0, Play(host).status);
  EXPECT_EQ(50, good);
  EXPECT_EQ(50, converted);
  // One line for each report from the worker, so none was lost to the calls running beside it.
  EXPECT_EQ(50u, recorder.Lines("progress").size());
}

// The host draws nothing that could be compared here, so the check is on the line it logs: the
// bounds, the source rect, the row size, the destination in the order it was passed and the rect
// of the context.
TEST_F(HostTest, DisplayPixelsIsLogged) {
  Document doc = MakeDocument(2, 2, 8, kPlColourRGB, false);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    uint8_t pixels[12] = {};
    PixelMap map{};
    map.version = 1;
    map.bounds = VRect{0, 0, 2, 2};
    // Two pixels of 3 bytes, which makes the 12 bytes of the buffer two rows.
    map.rowBytes = 6;
    map.baseAddr = pixels;
    VRect src{0, 0, 2, 2};
    PlDisplayContext context{nullptr, VRect{1, 2, 3, 4}};
    // Passes the callback's result on as the status of Start, so the check of the run's status
    // covers it too.
    return r->displayPixels(&map, &src, 5, 6, &context);
  };
  EXPECT_EQ(0, Play(host).status);
  EXPECT_EQ((std::vector<std::string>{"bounds (0,0,2,2) src (0,0,2,2) rowBytes 6 dst (5,6) context (1,2,3,4)"}),
            recorder.Lines("display"));
}

// The colour-space suite through the basic suite: the host's documented formulas on four-component
// records, and every acquisition matched by a release.
TEST_F(HostTest, ColourSpaceSuiteConvertsRecordsWithTheHostsFormulas) {
  Document doc = MakeDocument(2, 2, 8, kPlColourRGB, false);
  FilterHost host(&handles, &recorder);
  host.SetDocument(&doc);
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    const void* p = nullptr;
    // Both the name and the version must match. A refusal leaves the pointer null and is not
    // counted as an acquisition, so the count after the run is 1.
    EXPECT_NE(0, r->sSPBasic->AcquireSuite("some other suite", 1, &p));
    EXPECT_EQ(nullptr, p);
    EXPECT_NE(0, r->sSPBasic->AcquireSuite(kColorSpaceSuiteName, 2, &p));
    EXPECT_EQ(0, r->sSPBasic->AcquireSuite(kColorSpaceSuiteName, 1, &p));
    const auto* suite = static_cast<const ColorSpaceSuite*>(p);
    // RGB -> grey: (2R + 3G + B) / 6 in the last component.
    uint8_t rec8[2][4] = {{0, 60, 120, 240}, {0, 255, 255, 255}};
    EXPECT_EQ(0, suite->Convert8(kPlColorSpaceRGB, kPlColorSpaceGrey, rec8, 2));
    // Records have four components and RGB uses the last three: (2 * 60 + 3 * 120 + 240) / 6 =
    // 120. The result replaces the record in place, with the unused components set to 0.
    EXPECT_EQ((std::vector<int>{0, 0, 0, (120 + 360 + 240) / 6}), std::vector<int>(rec8[0], rec8[0] + 4));
    EXPECT_EQ(255, rec8[1][3]);
    // CMYK (stored max - ink) -> RGB: R = C K / max.
    uint16_t rec16[1][4] = {{32768, 16384, 0, 16384}};
    EXPECT_EQ(0, suite->Convert16(kPlColorSpaceCMYK, kPlColorSpaceRGB, rec16, 1));
    // With a maximum of 32768, red is 32768 * 16384 / 32768 = 16384, green is 16384 * 16384 /
    // 32768 = 8192, and blue is 0 because its ink component is stored as 0.
    EXPECT_EQ((std::vector<int>{0, 16384, 8192, 0}), std::vector<int>(rec16[0], rec16[0] + 4));
    // The monitor is sRGB: RGB passes through; grey spreads.
    const uint8_t in[2][4] = {{0, 1, 2, 3}, {0, 0, 0, 77}};
    uint8_t out[2][4] = {};
    EXPECT_EQ(0, suite->ConvertToMonitorRGB(kPlColorSpaceRGB, in, out, 1));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), std::vector<int>(out[0], out[0] + 4));
    // Starts at the second record of both arrays, so the result of the call before stays untouched
    // in the first.
    EXPECT_EQ(0, suite->ConvertToMonitorRGB(kPlColorSpaceGrey, in + 1, out + 1, 1));
    EXPECT_EQ((std::vector<int>{0, 77, 77, 77}), std::vector<int>(out[1], out[1] + 4));
    // An unknown space leaves the records as they were.
    uint8_t keep[1][4] = {{1, 2, 3, 4}};
    EXPECT_NE(0, suite->Convert8(7, kPlColorSpaceRGB, keep, 1));
    EXPECT_EQ(4, keep[0][3]);
    EXPECT_EQ(0, r->sSPBasic->ReleaseSuite(kColorSpaceSuiteName, 1));
    return 0;
  };
  EXPECT_EQ(0, Play(host).status);
  EXPECT_EQ(1, host.SuiteAcquires());
  EXPECT_EQ(1, host.SuiteReleases());

  // A host without the suite refuses it.
  FilterHost bare(&handles, &recorder);
  // Set before the run, since the body asks for the suite while the host is playing it.
  bare.Knobs().colourSpaceSuite = false;
  bare.SetDocument(&doc);
  g_body = [&](int16_t selector, FilterRecord* r, intptr_t*) -> int16_t {
    if (selector != kFilterSelectorStart) return 0;
    // Starts as a non-null value, so the null expected below proves that the refusal cleared it.
    const void* p = reinterpret_cast<const void*>(1);
    EXPECT_NE(0, r->sSPBasic->AcquireSuite(kColorSpaceSuiteName, 1, &p));
    EXPECT_EQ(nullptr, p);
    return 0;
  };
  EXPECT_EQ(0, Play(bare).status);
  EXPECT_EQ(0, bare.SuiteAcquires());
}

}  // namespace
