// Region copy: the status table, tile walks, faults refused without a write, edge replication,
// depth conversion, and every member at every level against a plain reference copy.
#include "TestImages.h"
#include "tavImageKernels.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tavtest::kPoison;
using tavtest::ReferenceCopy;
using tavtest::TestImage;

const int32_t kLevels[] = {kTavLevelPortable, kTavLevelSSE, kTavLevelSSE2};

// Runs one copy: dst must afterwards hold exactly what the reference writes (or nothing when
// the status is not 0 or `writes` is false).
void ExpectCopy(int32_t status, bool writes, TestImage& src, TestImage& dst, const tavRect& r, const tavPoint& p,
                int32_t mask, const std::function<int32_t()>& copy) {
  // The reference runs on dst itself: its result is saved as the expectation, then the old bytes
  // are put back before the real copy runs. When nothing may be written, the expectation is simply
  // the old content.
  const std::vector<uint8_t> before = dst.storage();
  if (status == 0 && writes) ReferenceCopy(src, dst, r, p, mask);
  const std::vector<uint8_t> expected = dst.storage();
  // The bytes are restored in place rather than by assigning a new vector, so the storage keeps
  // its address and the image's pointers into it stay valid.
  std::copy(before.begin(), before.end(), dst.storage().begin());
  EXPECT_EQ(status, copy());
  // The whole storage is compared, so a stray write outside the target area fails too. Comparing
  // to a bool keeps gtest from printing both vectors.
  EXPECT_TRUE(expected == dst.storage()) << "destination bytes differ";
}

// One call of tavImageCopy with its two images and expected outcome. The status and `writes` are
// separate because some calls return 0 and still leave the destination untouched, such as a mask
// of 0.
struct StatusCase {
  const char* name;
  tavColorMode srcMode;
  int32_t srcBytes, srcW, srcH;
  tavColorMode dstMode;
  int32_t dstBytes, dstW, dstH;
  tavRect rect;
  tavPoint point;
  int32_t mask;
  int32_t status;
  bool writes;
};

class CopyStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(CopyStatus, StatusAndBytes) {
  const StatusCase& c = GetParam();
  TestImage src(c.srcMode, c.srcBytes, c.srcW, c.srcH);
  TestImage dst(c.dstMode, c.dstBytes, c.dstW, c.dstH);
  // Different seeds give the two images unrelated content, so bytes that were copied can be told
  // from bytes that were left alone.
  src.FillRandom(1);
  dst.FillRandom(2);
  ExpectCopy(c.status, c.writes, src, dst, c.rect, c.point, c.mask,
             [&] { return tavImageCopy(src.get(), dst.get(), &c.rect, &c.point, c.mask); });
}

const tavColorMode RGB = tavColorModeRGB, GRAY = tavColorModeGray, CMYK = tavColorModeCMYK, LAB = tavColorModeLab;

// Right and bottom limits are exact: a 10-wide copy into 9 columns gives 80, into 10 it gives 0.
// Source rectangles may start left of or above the image, because edge pixels repeat, but x + w
// must not pass the width: -3 + 10 = 7 fits in 8, 1 + 10 = 11 does not fit in 10. A CMYK source
// gives 83, yet with an empty rectangle it gives 0, so emptiness is decided first. Grey to grey
// accepts mask 7 but refuses 2, 3 and 4, while mask 8 on colour selects no plane and succeeds
// without writing.
INSTANTIATE_TEST_SUITE_P(
    Copy, CopyStatus,
    ::testing::Values(
        StatusCase{"RightEdgeOfDestination", RGB, 1, 10, 10, RGB, 1, 9, 10, {0, 0, 10, 10}, {0, 0}, 7, 80, false},
        StatusCase{"FitsDestination", RGB, 1, 10, 10, RGB, 1, 10, 10, {0, 0, 10, 10}, {0, 0}, 7, 0, true},
        StatusCase{"RightEdgeOfSource", RGB, 1, 10, 10, RGB, 1, 20, 20, {1, 0, 10, 10}, {0, 0}, 7, 80, false},
        StatusCase{"BottomEdgeOfSource", RGB, 1, 10, 10, RGB, 1, 20, 20, {0, 1, 10, 10}, {0, 0}, 7, 80, false},
        StatusCase{"BottomEdgeOfDestination", RGB, 1, 10, 10, RGB, 1, 20, 20, {0, 0, 10, 10}, {0, 11}, 7, 80, false},
        StatusCase{"LeftOfSourceAccepted", RGB, 1, 8, 8, RGB, 1, 20, 20, {-3, 0, 10, 8}, {0, 0}, 7, 0, true},
        StatusCase{"AboveSourceAccepted", RGB, 2, 8, 8, RGB, 2, 20, 20, {0, -2, 8, 9}, {1, 1}, 7, 0, true},
        StatusCase{"WhollyLeftOfSource", RGB, 1, 8, 8, RGB, 1, 20, 20, {-12, 0, 10, 8}, {0, 0}, 7, 0, true},
        StatusCase{"GreyMask2", GRAY, 1, 8, 8, GRAY, 1, 8, 8, {0, 0, 8, 8}, {0, 0}, 2, 80, false},
        StatusCase{"GreyMask3", GRAY, 1, 8, 8, GRAY, 1, 8, 8, {0, 0, 8, 8}, {0, 0}, 3, 80, false},
        StatusCase{"GreyMask4", GRAY, 1, 8, 8, GRAY, 1, 8, 8, {0, 0, 8, 8}, {0, 0}, 4, 80, false},
        StatusCase{"GreyMask7", GRAY, 1, 8, 8, GRAY, 1, 8, 8, {0, 0, 8, 8}, {0, 0}, 7, 0, true},
        StatusCase{"GreyMask0", GRAY, 1, 8, 8, GRAY, 1, 8, 8, {0, 0, 8, 8}, {0, 0}, 0, 0, false},
        StatusCase{"ColourMask0", RGB, 1, 8, 8, RGB, 1, 8, 8, {0, 0, 8, 8}, {0, 0}, 0, 0, false},
        StatusCase{"ColourMask8", RGB, 1, 8, 8, RGB, 1, 8, 8, {0, 0, 8, 8}, {0, 0}, 8, 0, false},
        StatusCase{"RgbIntoCmyk", RGB, 1, 8, 8, CMYK, 1, 8, 8, {0, 0, 8, 8}, {0, 0}, 7, 0, false},
        StatusCase{"CmykSource", CMYK, 1, 8, 8, RGB, 1, 8, 8, {0, 0, 8, 8}, {0, 0}, 7, 83, false},
        StatusCase{"CmykSourceEmptyRect", CMYK, 2, 8, 8, RGB, 1, 8, 8, {0, 0, 0, 8}, {0, 0}, 7, 0, false},
        StatusCase{"ZeroWidth", RGB, 1, 8, 8, RGB, 1, 8, 8, {2, 2, 0, 3}, {0, 0}, 7, 0, false},
        StatusCase{"ZeroHeight", RGB, 1, 8, 8, RGB, 1, 8, 8, {2, 2, 3, 0}, {0, 0}, 7, 0, false},
        StatusCase{"ColourIntoGreyMask1", RGB, 1, 8, 8, GRAY, 1, 8, 8, {0, 0, 8, 8}, {0, 0}, 1, 0, true},
        StatusCase{"ColourIntoGreyMask2", RGB, 1, 8, 8, GRAY, 1, 8, 8, {0, 0, 8, 8}, {0, 0}, 2, 80, false},
        StatusCase{"ColourIntoGreyMask7", RGB, 2, 8, 8, GRAY, 1, 8, 8, {0, 0, 8, 8}, {0, 0}, 7, 80, false},
        StatusCase{"ColourIntoGreyMask5", LAB, 1, 8, 8, GRAY, 2, 8, 8, {0, 0, 8, 8}, {0, 0}, 5, 80, false},
        StatusCase{"NegativeDestinationPoint", RGB, 1, 8, 8, RGB, 1, 8, 8, {0, 0, 4, 4}, {-1, 0}, 7, 80, false},
        StatusCase{"OnePixel", RGB, 2, 8, 8, RGB, 1, 8, 8, {7, 7, 1, 1}, {3, 4}, 7, 0, true},
        StatusCase{"GreyIntoRgbMask1", GRAY, 1, 8, 8, RGB, 1, 8, 8, {0, 0, 8, 8}, {0, 0}, 1, 0, true},
        StatusCase{"GreyIntoLabMask7", GRAY, 2, 8, 8, LAB, 1, 8, 8, {0, 0, 8, 8}, {0, 0}, 7, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CopyRect, SameImageIsSkippedWhateverTheRect) {
  TestImage img(tavColorModeRGB, 1, 8, 8);
  img.FillRandom(3);
  const std::vector<uint8_t> before = img.storage();
  // This rectangle lies wholly outside the 8 x 8 image and would be refused by the bounds checks,
  // so a status of 0 shows that the same-image test comes before them.
  const tavRect outside{100, 100, 50, 50};
  EXPECT_EQ(0, tavImageCopyRect(img.get(), img.get(), &outside, 7));
  EXPECT_EQ(before, img.storage());
}

TEST(CopyRect, CopiesToTheRectsOwnOrigin) {
  TestImage src(tavColorModeRGB, 1, 20, 20), dst(tavColorModeRGB, 1, 20, 20);
  src.FillRandom(4);
  const tavRect r{3, 4, 10, 5};
  // tavImageCopyRect takes no point, so the reference is given the rectangle's own corner {3, 4}
  // as the destination.
  ExpectCopy(0, true, src, dst, r, tavPoint{3, 4}, 1, [&] { return tavImageCopyRect(src.get(), dst.get(), &r, 1); });
}

// ---------------------------------------------------------------------------------------------
// Tile walks over two-tile destinations

struct TwoTiles {
  // Builds an RGB image of 8-bit samples over two caller-owned buffers. `tiles` may be 1, which
  // leaves the second rectangle out of the record although its storage is still allocated; the
  // image then has an area that no tile holds.
  TwoTiles(tavRect a, tavRect b, tavSize size, int32_t tiles = 2) {
    const tavRect rects[2] = {a, b};
    int64_t strides[2], planes[2];
    uint8_t* buffers[2];
    // Marking both buffers external leaves them to the vectors; otherwise tavImageFree would
    // release memory that the vectors also free.
    const uint8_t externals[2] = {1, 1};
    for (int t = 0; t < 2; ++t) {
      // Rows are rounded up to 16 bytes: a width of 64 stays 64, while 33 would become 48.
      strides[t] = (rects[t].w + 15) / 16 * 16;
      planes[t] = strides[t] * rects[t].h;
      // Three planes plus 16 spare bytes, 64 * 64 * 3 + 16 = 12304 for a 64 x 64 tile. The record
      // raises its data pointer to a multiple of 16, and the spare bytes keep the last row inside
      // the buffer after that shift.
      storage[t].assign(static_cast<size_t>(planes[t] * 3 + 16), kPoison);
      buffers[t] = storage[t].data();
    }
    image = tavImageCreate(tiles, size, tavColorModeRGB, 1, rects, strides, planes, buffers, externals);
  }
  // The record goes first; the vectors it points into are destroyed after this body has run.
  ~TwoTiles() { tavImageFree(image); }
  // Finds the tile that holds the pixel and indexes relative to that tile's corner, since a tile's
  // data starts at its own first pixel. With a tile at {64, 0}, pixel x = 64 is column 0 of that
  // tile. The offset counts bytes, which matches the one-byte samples made above.
  uint8_t Sample(int32_t k, int32_t x, int32_t y) const {
    tavImageTile tile{};
    EXPECT_EQ(0, image->procs->GetTileAt(image, x, y, &tile));
    return tile.data[k * tile.planeDistance + (y - tile.rect.y) * tile.rowStride + (x - tile.rect.x)];
  }
  // The image keeps raw pointers into these vectors, so they must not be resized once the
  // constructor has handed them over.
  std::vector<uint8_t> storage[2];
  _tavImage* image = nullptr;
};

struct KernelCall {
  tavRect rect;
  tavPoint point;
};
// The kernel is a plain function pointer and cannot carry state, so its calls are collected here.
// Each case clears the list before its walk.
std::vector<KernelCall> g_calls;

// Notes the piece it was given and reports success without touching pixels, so the walk continues
// to the next tile.
int32_t RecordingKernel(_tavImage*, _tavImage*, const tavRect* r, const tavPoint* p, int32_t) {
  g_calls.push_back({*r, *p});
  return 0;
}
// Stands in for the usual choice of a kernel, so that the walk can be checked apart from the
// copying.
tavCopyKernel RecordingChooser(const _tavImage*, const _tavImage*, int32_t) { return &RecordingKernel; }

TEST(CopyWalk, OneKernelCallPerDestinationTile) {
  TestImage src(tavColorModeRGB, 1, 200, 100);
  struct Case {
    const char* name;
    tavRect a, b;
    tavRect rect;
    tavPoint point;
    std::vector<KernelCall> calls;
  };
  // The source rectangle is cut where the destination crosses a tile border. Side by side, the
  // copy starts at column 10 and the border is at 64, so the first call gets 54 columns and the
  // second the other 46, from source column 54 to destination column 64. Stacked, it starts at row
  // 10 with the border at 32, giving 22 rows and then 18.
  const Case cases[] = {
      {"SideBySide", {0, 0, 64, 64}, {64, 0, 64, 64}, {0, 0, 100, 20}, {10, 5},
       {{{0, 0, 54, 20}, {10, 5}}, {{54, 0, 46, 20}, {64, 5}}}},
      {"Stacked", {0, 0, 64, 32}, {0, 32, 64, 32}, {0, 0, 10, 40}, {0, 10},
       {{{0, 0, 10, 22}, {0, 10}}, {{0, 22, 10, 18}, {0, 32}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoTiles dst(c.a, c.b, tavSize{128, 64});
    g_calls.clear();
    EXPECT_EQ(0, tavImageCopyWith(src.get(), dst.image, &c.rect, &c.point, 7, &RecordingChooser));
    // A fatal check, because the loop below indexes g_calls by the expected count.
    ASSERT_EQ(c.calls.size(), g_calls.size());
    for (size_t i = 0; i < c.calls.size(); ++i) {
      EXPECT_EQ(c.calls[i].rect.x, g_calls[i].rect.x);
      EXPECT_EQ(c.calls[i].rect.y, g_calls[i].rect.y);
      EXPECT_EQ(c.calls[i].rect.w, g_calls[i].rect.w);
      EXPECT_EQ(c.calls[i].rect.h, g_calls[i].rect.h);
      EXPECT_EQ(c.calls[i].point.x, g_calls[i].point.x);
      EXPECT_EQ(c.calls[i].point.y, g_calls[i].point.y);
    }
    // The real members fill both tiles.
    src.FillRandom(5);
    // The recording kernel wrote no pixels, so the tiles still hold the poison until this copy and
    // the comparison sees its work alone.
    ASSERT_EQ(0, tavImageCopy(src.get(), dst.image, &c.rect, &c.point, 7));
    for (int32_t k = 0; k < 3; ++k)
      for (int32_t y = 0; y < c.rect.h; ++y)
        for (int32_t x = 0; x < c.rect.w; ++x)
          ASSERT_EQ(src.Get(k, c.rect.x + x, c.rect.y + y), dst.Sample(k, c.point.x + x, c.point.y + y));
  }
}

// ---------------------------------------------------------------------------------------------
// Pixels that no tile holds: refused with 80, and nothing at all is written

TEST(CopyFaults, DestinationAreaWithoutATile) {
  TestImage src(tavColorModeRGB, 1, 100, 100);
  src.FillRandom(6);
  TestImage like(tavColorModeRGB, 1, 100, 100);
  const tavRect tile{10, 20, 33, 5};
  _tavImage* scratch = tavImageCreate4Image(like.get(), &tile);
  // 735 is the scratch buffer's full size: 3 planes of 5 rows of 48 bytes, plus 15 for alignment.
  // Filling from buffer rather than data covers the alignment bytes as well.
  std::memset(scratch->buffer[0], kPoison, 735);
  const tavRect r{0, 0, 10, 3};
  // The tile spans columns 10 to 42 and rows 20 to 24. The first area misses it, the second has
  // rows 18 and 19 above it and row 20 inside, and the third runs to column 49. The last two
  // overlap the tile, so a copy that wrote what it could would disturb the poison.
  for (const tavPoint p : {tavPoint{0, 0}, tavPoint{30, 18}, tavPoint{40, 21}}) {
    for (int32_t mask : {1, 7}) {
      EXPECT_EQ(80, tavImageCopy(src.get(), scratch, &r, &p, mask));
      for (int i = 0; i < 735; ++i) ASSERT_EQ(kPoison, scratch->buffer[0][i]);
    }
  }
  // Columns 20 to 29 and rows 21 to 23 lie inside the tile, so the same source rectangle now
  // succeeds; the refusals above came from the missing pixels.
  const tavPoint inside{20, 21};
  EXPECT_EQ(0, tavImageCopy(src.get(), scratch, &r, &inside, 7));
  tavImageFree(scratch);
}

TEST(CopyFaults, SecondSegmentWithoutATileLeavesTheFirstUnwritten) {
  TestImage src(tavColorModeRGB, 1, 200, 100);
  src.FillRandom(7);
  TwoTiles dst({0, 0, 64, 64}, {64, 0, 64, 64}, tavSize{128, 64}, 1);  // only the left tile exists
  const tavRect r{0, 0, 100, 20};
  const tavPoint p{10, 5};
  // The area ends at column 109 of 128, so it passes the size check. Columns 10 to 63 have a tile
  // and 64 to 109 have none, so the walk must look up the tiles for the whole area before it
  // writes the first piece.
  EXPECT_EQ(80, tavImageCopy(src.get(), dst.image, &r, &p, 7));
  for (uint8_t b : dst.storage[0]) ASSERT_EQ(kPoison, b);
}

TEST(CopyFaults, SourceRowsWithoutATile) {
  TestImage like(tavColorModeRGB, 1, 100, 100);
  const tavRect tile{10, 20, 33, 5};
  _tavImage* scratch = tavImageCreate4Image(like.get(), &tile);
  // The whole buffer gets one value, so a copied sample is recognised by being 7 wherever in the
  // tile it came from.
  std::memset(scratch->buffer[0], 7, 735);
  TestImage dst(tavColorModeRGB, 1, 100, 100);
  const std::vector<uint8_t> before = dst.storage();
  const tavPoint p{0, 0};
  // Outside the tile, and reaching one row below it.
  for (const tavRect r : {tavRect{0, 0, 5, 5}, tavRect{12, 22, 5, 4}}) {
    for (int32_t mask : {2, 7}) {
      EXPECT_EQ(80, tavImageCopy(scratch, dst.get(), &r, &p, mask));
      EXPECT_EQ(before, dst.storage());
    }
  }
  // Rows 22 to 24 end on the tile's last row. One row more, as in the refused {12, 22, 5, 4},
  // would need row 25.
  const tavRect inside{12, 22, 5, 3};
  EXPECT_EQ(0, tavImageCopy(scratch, dst.get(), &inside, &p, 7));
  // Column 4, row 2 of plane 2 is the last sample that the 5 x 3 copy writes.
  EXPECT_EQ(7u, dst.Get(2, 4, 2));
  tavImageFree(scratch);
}

// ---------------------------------------------------------------------------------------------
// Members at every level against the reference

struct Pair {
  const char* name;
  tavColorMode srcMode;
  int32_t srcBytes;
  tavColorMode dstMode;
  int32_t dstBytes;
};

// The pairs cover equal depths, widening and narrowing, for colour to colour, grey to grey and
// grey into colour. Rgb and Lab share members: tavCopyMember is told whether the source is grey
// and the two sample sizes, but not the colour mode.
const Pair kPairs[] = {
    {"Rgb8", RGB, 1, RGB, 1},           {"Rgb16", RGB, 2, RGB, 2},        {"Rgb8To16", RGB, 1, RGB, 2},
    {"Rgb16To8", RGB, 2, RGB, 1},       {"Lab8ToRgb8", LAB, 1, RGB, 1},   {"Lab16To8", LAB, 2, LAB, 1},
    {"Gray8", GRAY, 1, GRAY, 1},        {"Gray16", GRAY, 2, GRAY, 2},     {"Gray8To16", GRAY, 1, GRAY, 2},
    {"Gray16To8", GRAY, 2, GRAY, 1},    {"Gray8IntoRgb8", GRAY, 1, RGB, 1}, {"Gray16IntoRgb8", GRAY, 2, RGB, 1},
    {"Gray8IntoLab16", GRAY, 1, LAB, 2}, {"Gray16IntoLab16", GRAY, 2, LAB, 2},
};

class CopyLevels : public ::testing::TestWithParam<Pair> {};

// Calls the member for each level directly and then tavImageCopy with the same arguments, so both
// the kernels and the path that picks one are held to the same reference.
TEST_P(CopyLevels, EveryLevelWritesTheReferenceBytes) {
  const Pair& c = GetParam();
  const bool grey = c.srcMode == GRAY;
  TestImage src(c.srcMode, c.srcBytes, 150, 7);
  src.FillRandom(8);
  // Grey sources are limited to 1 and 7 because the dispatcher refuses partial masks such as 2 for
  // grey. Colour gets each combination of its three planes, and 15 adds a bit above them that must
  // have no effect.
  const std::vector<int32_t> masks = grey ? std::vector<int32_t>{1, 7} : std::vector<int32_t>{1, 2, 4, 3, 5, 6, 7, 15};
  // Rectangles inside the source, left of it, above it, wholly left of it, and one pixel.
  const tavRect rects[] = {{0, 0, 150, 7}, {5, 1, 137, 5}, {-3, -2, 140, 6}, {-20, 0, 12, 3}, {149, 6, 1, 1},
                           {-2, -3, 3, 9}};
  int32_t checked = 0;
  for (int32_t offset : {0, 16, 48, 112}) {
    TestImage dst(c.dstMode, c.dstBytes, 260, 12, offset);
    dst.FillRandom(9);
    for (const tavRect& r : rects) {
      // Destination columns chosen so that rows start at many alignments.
      for (int32_t px : {0, 1, 3, 5, 10, 31, 62, 64, 77, 100, 117}) {
        // The destination is 260 wide, so the 150-wide rectangle does not fit at column 117 (267)
        // and is skipped; the next widest, 140, ends at 257 and runs.
        if (px + r.w > dst.width()) continue;
        const tavPoint p{px, 1};
        for (int32_t mask : masks) {
          for (int32_t level : kLevels) {
            SCOPED_TRACE(::testing::Message() << "offset " << offset << " rect " << r.x << "," << r.y << " "
                                              << r.w << "x" << r.h << " at " << px << " mask " << mask << " level "
                                              << level);
            const tavCopyKernel member = tavCopyMember(grey, c.srcBytes, c.dstBytes, level);
            ASSERT_NE(nullptr, member);
            ExpectCopy(0, true, src, dst, r, p, mask, [&] { return member(src.get(), dst.get(), &r, &p, mask); });
            ++checked;
          }
          ExpectCopy(0, true, src, dst, r, p, mask, [&] { return tavImageCopy(src.get(), dst.get(), &r, &p, mask); });
          // Stops at the first failing combination, since later ones would mostly repeat the same
          // message thousands of times.
          if (HasFailure()) return;
        }
      }
    }
  }
  // Guards against loops that check nothing. As written, 65 placements at 4 offsets with 3 levels
  // give 1560 checks for grey with its 2 masks and 6240 for colour with 8.
  EXPECT_GT(checked, 100);
}

TEST_P(CopyLevels, EdgesRepeatOnAllFourSides) {
  // The members clamp every source coordinate, also right of and below the source.
  const Pair& c = GetParam();
  const bool grey = c.srcMode == GRAY;
  TestImage src(c.srcMode, c.srcBytes, 9, 6);
  src.FillRandom(10);
  TestImage dst(c.dstMode, c.dstBytes, 40, 20);
  // On a 9 x 6 source this covers columns -2 to 13 and rows -3 to 9: column 0 appears two extra
  // times on the left and column 8 five on the right, row 0 three extra times above and row 5 four
  // below. tavImageCopy would refuse it, since -2 + 16 = 14 passes the width, so the members are
  // called directly.
  const tavRect r{-2, -3, 16, 13};
  const tavPoint p{3, 2};
  for (int32_t level : kLevels) {
    const tavCopyKernel member = tavCopyMember(grey, c.srcBytes, c.dstBytes, level);
    for (int32_t mask : {1, 7}) {
      ExpectCopy(0, true, src, dst, r, p, mask, [&] { return member(src.get(), dst.get(), &r, &p, mask); });
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Members, CopyLevels, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows without gaps make each plane one block; the block copy must write what the row copy
// writes, at every level: between two images, and within one image whose areas meet (there
// the rows are copied in order, each reading what the earlier rows wrote).
TEST(CopyBlocks, GaplessRowsCopyLikeRowByRow) {
  for (const int32_t bytes : {1, 2}) {
    for (const int32_t level : kLevels) {
      SCOPED_TRACE(::testing::Message() << bytes << "-byte samples, level " << level);
      const tavCopyKernel member = tavCopyMember(false, bytes, bytes, level);
      TestImage src(RGB, bytes, 32, 9, 0, 0), dst(RGB, bytes, 32, 9, 0, 0);
      src.FillRandom(21);
      dst.FillRandom(22);
      // Both rectangles span the full width, so the rows they cover are contiguous. `part` moves
      // rows 2 to 7 onto rows 1 to 6 of the other image, so a block that starts below the first
      // row is tried as well.
      const tavRect all{0, 0, 32, 9}, part{0, 2, 32, 6};
      const tavPoint origin{0, 0}, below{0, 1};
      ExpectCopy(0, true, src, dst, all, origin, 7, [&] { return member(src.get(), dst.get(), &all, &origin, 7); });
      ExpectCopy(0, true, src, dst, part, below, 7, [&] { return member(src.get(), dst.get(), &part, &below, 7); });

      // Within one image, three rows down: rows 3..8 take rows 0..5 in order, so rows 6..8
      // receive rows 3..5 as the first copies left them, that is rows 0..2 again.
      TestImage one(RGB, bytes, 32, 9, 0, 0);
      one.FillRandom(23);
      // The expected samples are read before the copy, because the image is its own destination.
      // Row 7, for example, expects row 7 % 3 = 1.
      std::vector<uint32_t> expected;
      for (int32_t k = 0; k < 3; ++k)
        for (int32_t y = 0; y < 9; ++y)
          for (int32_t x = 0; x < 32; ++x) expected.push_back(one.Get(k, x, y < 3 ? y : y % 3));
      const tavRect top{0, 0, 32, 6};
      const tavPoint down{0, 3};
      // Moving the six rows as memmove does would put the original rows 3 to 5 into rows 6 to 8
      // and fail here; a block copy has to notice that the areas overlap.
      ASSERT_EQ(0, member(one.get(), one.get(), &top, &down, 7));
      std::vector<uint32_t> got;
      for (int32_t k = 0; k < 3; ++k)
        for (int32_t y = 0; y < 9; ++y)
          for (int32_t x = 0; x < 32; ++x) got.push_back(one.Get(k, x, y));
      EXPECT_EQ(expected, got);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Depth conversion values and round trips

TEST(CopyConversion, ValueTables) {
  // Widening multiplies by 256 and leaves the low byte zero: 255 becomes 65280, not 65535.
  const uint32_t up[] = {0, 1, 127, 128, 255};
  const uint32_t upWant[] = {0, 256, 32512, 32768, 65280};
  // Narrowing keeps the high byte without rounding: 255 gives 0, and 65279, which is 0xFEFF, gives
  // 254. The inputs sit on both sides of such steps.
  const uint32_t down[] = {0, 255, 256, 32767, 32768, 65279, 65280, 65535};
  const uint32_t downWant[] = {0, 0, 1, 127, 128, 254, 255, 255};
  for (tavColorMode mode : {RGB, GRAY}) {
    for (int32_t level : kLevels) {
      for (int32_t mask : {1, 7}) {
        for (int dir = 0; dir < 2; ++dir) {
          const uint32_t* in = dir == 0 ? up : down;
          const uint32_t* want = dir == 0 ? upWant : downWant;
          const int32_t n = dir == 0 ? 5 : 8;
          TestImage src(mode, dir == 0 ? 1 : 2, n, 1);
          TestImage dst(mode, dir == 0 ? 2 : 1, n, 1);
          // Each plane starts one entry further into the table, so plane 1 begins with in[1].
          // Planes that were swapped or copied from plane 0 would then show wrong values.
          for (int32_t k = 0; k < src.channels(); ++k)
            for (int32_t i = 0; i < n; ++i) src.Set(k, i, 0, in[(i + k) % n]);
          const tavRect r{0, 0, n, 1};
          const tavPoint p{0, 0};
          const tavCopyKernel member = tavCopyMember(mode == GRAY, src.bytes(), dst.bytes(), level);
          ASSERT_EQ(0, member(src.get(), dst.get(), &r, &p, mask));
          // Mask 1 writes plane 0 alone, so the other planes hold nothing to compare.
          const int32_t planes = mask == 7 ? dst.channels() : 1;
          for (int32_t k = 0; k < planes; ++k)
            for (int32_t i = 0; i < n; ++i)
              EXPECT_EQ(want[(i + k) % n], dst.Get(k, i, 0)) << "level " << level << " dir " << dir << " k " << k;
        }
      }
    }
  }
}

// Going up and back down returns the same bytes, while going down first loses the low byte for
// good. The width of 70 is not a multiple of 16, so rows end in a remainder of 6 samples.
TEST(CopyConversion, RoundTrips) {
  for (tavColorMode mode : {RGB, GRAY}) {
    TestImage bytes(mode, 1, 70, 3), words(mode, 2, 70, 3), back(mode, 1, 70, 3);
    TestImage words2(mode, 2, 70, 3), bytes2(mode, 1, 70, 3), words3(mode, 2, 70, 3);
    bytes.FillRandom(11);
    words2.FillRandom(12);
    const tavRect r{0, 0, 70, 3};
    const tavPoint p{0, 0};
    ASSERT_EQ(0, tavImageCopy(bytes.get(), words.get(), &r, &p, 7));
    ASSERT_EQ(0, tavImageCopy(words.get(), back.get(), &r, &p, 7));
    ASSERT_EQ(0, tavImageCopy(words2.get(), bytes2.get(), &r, &p, 7));
    ASSERT_EQ(0, tavImageCopy(bytes2.get(), words3.get(), &r, &p, 7));
    for (int32_t k = 0; k < bytes.channels(); ++k)
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 70; ++x) {
          ASSERT_EQ(bytes.Get(k, x, y), back.Get(k, x, y));
          // For example 0x12FF narrows to 0x12 and widens to 0x1200, which is the original with
          // its low byte cleared.
          ASSERT_EQ(words2.Get(k, x, y) & 0xFF00u, words3.Get(k, x, y));
        }
  }
}

}  // namespace
