// Image records: creation, alignment, ownership, regions, tiles and rectangle operations.
#include "TestImages.h"
#include "tavImage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <new>

// Array allocations and releases seen while a test records them: owned pixel buffers must be
// allocated and freed as arrays of bytes, with the sizes the record implies.
namespace {
// The entries are fixed arrays, so that logging allocates nothing itself and cannot re-enter the
// operators it records. Past 64 entries further events are dropped, which keeps the writes in
// range.
struct ArrayLog {
  bool on = false;
  int news = 0, deletes = 0;
  void* ptr[64];
  size_t size[64];
  void* freed[64];
} g_log;

void* LoggedNew(size_t n) {
  // A zero-size array allocation must still yield a non-null pointer, which malloc(0) does not
  // promise, so one byte is requested instead.
  void* p = std::malloc(n ? n : 1);
  if (g_log.on && g_log.news < 64) {
    g_log.ptr[g_log.news] = p;
    g_log.size[g_log.news++] = n;
  }
  return p;
}
// The replaced array operators below pair with malloc and free by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void LoggedDelete(void* p) {
  // Null is left out because deleting it releases nothing. The address is stored for later
  // comparison and is not dereferenced after the free.
  if (g_log.on && p && g_log.deletes < 64) g_log.freed[g_log.deletes++] = p;
  std::free(p);
}
#pragma GCC diagnostic pop
}  // namespace

// Replacement operators have to be at global scope and serve the whole program, not just these
// tests. The throwing and nothrow forms share one allocator and both deletes share one release, so
// malloc and free match whichever form a caller uses.
void* operator new[](size_t n) {
  if (void* p = LoggedNew(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return LoggedNew(n); }
void operator delete[](void* p) noexcept { LoggedDelete(p); }
void operator delete[](void* p, size_t) noexcept { LoggedDelete(p); }

namespace {

using tavtest::TestImage;

// Address and size must come from the same entry, so another allocation of equal size does not
// count.
bool Logged(void* p, size_t n) {
  for (int i = 0; i < g_log.news; ++i)
    if (g_log.ptr[i] == p && g_log.size[i] == n) return true;
  return false;
}
bool Freed(void* p) {
  for (int i = 0; i < g_log.deletes; ++i)
    if (g_log.freed[i] == p) return true;
  return false;
}

struct ScratchCase {
  const char* name;
  tavColorMode mode;
  int32_t bytes;
  int32_t rowStride, planeDistance, channels;
  size_t bufferBytes;
};

class ScratchImage : public ::testing::TestWithParam<ScratchCase> {};

// Image size and format come from `like`, while the tile covers just the requested rectangle, so
// width stays 200 with a tile 33 wide.
TEST_P(ScratchImage, TakesLikeAndSizesRowsToSixteenBytes) {
  const ScratchCase& c = GetParam();
  TestImage like(c.mode, c.bytes, 200, 100);
  const tavRect rect{10, 20, 33, 5};
  g_log = ArrayLog{};
  // Logging is switched on around the one call, so that array allocations by the test itself do
  // not fill the log.
  g_log.on = true;
  _tavImage* img = tavImageCreate4Image(like.get(), &rect);
  g_log.on = false;
  ASSERT_NE(nullptr, img);
  EXPECT_EQ(1, img->version);
  EXPECT_EQ(200, img->width);
  EXPECT_EQ(100, img->height);
  EXPECT_EQ(c.mode, img->colourMode);
  EXPECT_EQ(c.channels, img->channels);
  EXPECT_EQ(8 * c.bytes * c.channels, img->bitsPerPixel);
  ASSERT_EQ(1, img->tileCount);
  EXPECT_EQ(c.rowStride, img->rowStride[0]);
  EXPECT_EQ(c.planeDistance, img->planeDistance[0]);
  EXPECT_EQ(0, img->externalBuffer[0]);
  EXPECT_EQ(10, img->tileRect[0].x);
  EXPECT_EQ(20, img->tileRect[0].y);
  EXPECT_EQ(33, img->tileRect[0].w);
  EXPECT_EQ(5, img->tileRect[0].h);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(img->data[0]) % 16);
  EXPECT_TRUE(Logged(img->buffer[0], c.bufferBytes)) << "pixel buffer of " << c.bufferBytes << " bytes";
  // The pointer is saved now, because the record must not be read once it has been released.
  uint8_t* buffer = img->buffer[0];
  g_log = ArrayLog{};
  g_log.on = true;
  tavImageRelease(img);
  g_log.on = false;
  EXPECT_TRUE(Freed(buffer));
}

// The tile is 33 x 5. One-byte rows go from 33 up to 48 bytes and two-byte rows from 66 up to 80,
// giving planes of 240 and 400. The buffer adds 16 minus the sample size for alignment: 3 * 240 +
// 15 = 735 and 3 * 400 + 14 = 1214.
INSTANTIATE_TEST_SUITE_P(
    Record, ScratchImage,
    ::testing::Values(ScratchCase{"Rgb8", tavColorModeRGB, 1, 48, 240, 3, 735},
                      ScratchCase{"Rgb16", tavColorModeRGB, 2, 80, 400, 3, 1214},
                      ScratchCase{"Cmyk8", tavColorModeCMYK, 1, 48, 240, 4, 975},
                      ScratchCase{"Gray16", tavColorModeGray, 2, 80, 400, 1, 414}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageRecord, ScratchSizesAreCheckedIn64Bits) {
  // With two bytes per sample, INT32_MAX columns overflow the row, and 100000 x 100000 overflows
  // the plane at 2 * 10^10 bytes. In the last case the plane is 2^30 and still fits, but three of
  // them do not.
  TestImage like(tavColorModeRGB, 2, 8, 8);
  // Each of these overflows a 32-bit row, plane or buffer size.
  const tavRect tooLarge[] = {{0, 0, 100000, 100000}, {0, 0, INT32_MAX, 1}, {0, 0, 1 << 20, 1 << 9}};
  for (const tavRect& r : tooLarge) {
    EXPECT_EQ(nullptr, tavImageCreate4Image(like.get(), &r)) << r.w << " x " << r.h;
  }
  const tavRect negative{0, 0, -5, 3};
  EXPECT_EQ(nullptr, tavImageCreate4Image(like.get(), &negative));
}

TEST(ImageRecord, UnsupportedModesGiveNull) {
  alignas(16) uint8_t pixels[64];
  for (int32_t mode : {0, 3, 6, -1}) {
    EXPECT_EQ(nullptr, tavImageCreate4Buffer(tavSize{4, 4}, tavRect{0, 0, 4, 4}, static_cast<tavColorMode>(mode), 1,
                                             4, 16, pixels, 1))
        << mode;
  }
  // A like whose sample size is neither 1 nor 2 bytes makes no scratch image.
  _tavImage* odd = tavImageCreate4Buffer(tavSize{4, 4}, tavRect{0, 0, 4, 4}, tavColorModeRGB, 3, 12, 48, pixels, 1);
  const tavRect r{0, 0, 2, 2};
  // Wrapping a caller's buffer accepted three-byte samples, but deriving a scratch image from that
  // record is refused.
  EXPECT_EQ(nullptr, tavImageCreate4Image(odd, &r));
  tavImageFree(odd);
}

TEST(ImageRecord, DataIsRaisedToSixteenBytesAndBufferKept) {
  alignas(16) static uint8_t pixels[128];
  _tavImage* img = tavImageCreate4Buffer(tavSize{4, 4}, tavRect{0, 0, 4, 4}, tavColorModeGray, 1, 16, 64,
                                         pixels + 3, 1);
  ASSERT_NE(nullptr, img);
  // pixels + 3 moves up to the next multiple of 16, which is pixels + 16. The original pointer
  // stays in buffer, since that is the address an owned allocation has to be freed by.
  EXPECT_EQ(pixels + 16, img->data[0]);
  EXPECT_EQ(pixels + 3, img->buffer[0]);
  tavImageFree(img);
  tavImageFree(nullptr);
}

TEST(ImageRecord, OwnedBuffersAreFreedExternalOnesKept) {
  // Both are allocated before logging starts, as the test looks at releases. The size is the
  // 64-byte plane plus 16 bytes, enough for raising the data pointer.
  uint8_t* owned = new uint8_t[80];
  uint8_t* external = new uint8_t[80];
  g_log = ArrayLog{};
  g_log.on = true;
  // A last argument of 0 hands the buffer to the image, so the test must not delete `owned` again;
  // with 1 it stays with the caller, who deletes it below.
  tavImageFree(tavImageCreate4Buffer(tavSize{4, 4}, tavRect{0, 0, 4, 4}, tavColorModeGray, 1, 16, 64, owned, 0));
  tavImageFree(tavImageCreate4Buffer(tavSize{4, 4}, tavRect{0, 0, 4, 4}, tavColorModeGray, 1, 16, 64, external, 1));
  g_log.on = false;
  EXPECT_TRUE(Freed(owned));
  EXPECT_FALSE(Freed(external));
  delete[] external;
}

TEST(ImageRecord, PlaneDistanceKeepsLow32BitsSignExtended) {
  alignas(16) static uint8_t pixels[64];
  _tavImage* img = tavImageCreate4Buffer(tavSize{4, 4}, tavRect{0, 0, 4, 4}, tavColorModeRGB, 1, 0x100000010ll,
                                         0x1FFFFFFF0ll, pixels, 1);
  ASSERT_NE(nullptr, img);
  // Of 0x100000010 the low half is 0x10, or 16. Of 0x1FFFFFFF0 it is 0xFFFFFFF0, which read as a
  // signed 32-bit value is -16.
  EXPECT_EQ(16, img->rowStride[0]);
  EXPECT_EQ(-16, img->planeDistance[0]);
  tavImageFree(img);
}

TEST(ImageRecord, NoTilesMeansNullArrays) {
  // With no tiles the array arguments may be null. The bits per pixel still follow from the mode
  // and sample size, 3 * 8 = 24, and locking finds nothing instead of reading the null arrays.
  _tavImage* img = tavImageCreate(0, tavSize{4, 4}, tavColorModeLab, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, img);
  EXPECT_EQ(24, img->bitsPerPixel);
  EXPECT_EQ(nullptr, img->rowStride);
  EXPECT_EQ(nullptr, img->data);
  tavImageRegion region{};
  const tavRect r{0, 0, 1, 1};
  img->procs->LockRegion(img, &r, kTavLockRead, &region);
  EXPECT_EQ(nullptr, region.tiles);
  img->procs->UnlockRegion(img, &region);
  tavImageFree(img);
}

// The one tile {10, 20, 33, 5} of a scratch image.
class ScratchRegions : public ::testing::Test {
 protected:
  void SetUp() override {
    const tavRect rect{10, 20, 33, 5};
    img = tavImageCreate4Image(like.get(), &rect);
    ASSERT_NE(nullptr, img);
  }
  // gtest runs this even when SetUp stops at its assertion; img is null then, which tavImageFree
  // accepts.
  void TearDown() override { tavImageFree(img); }
  TestImage like{tavColorModeRGB, 1, 100, 100};
  _tavImage* img = nullptr;
};

TEST_F(ScratchRegions, LockFindsOnlyTheTileThatHoldsTheWholeRect) {
  struct Case {
    tavRect rect;
    bool found;
  };
  // The tile ends at column 42 and row 24. Three columns from 40 just fit and four do not; a
  // rectangle that starts at column 9 or reaches row 25 is refused although part of it lies
  // inside.
  const Case cases[] = {{{0, 0, 1, 1}, false}, {{40, 20, 3, 5}, true}, {{40, 20, 4, 5}, false},
                        {{10, 20, 33, 5}, true}, {{9, 20, 2, 1}, false}, {{10, 24, 1, 2}, false}};
  for (const Case& c : cases) {
    tavImageRegion region{};
    // A non-null marker, so that a failed lock must actually clear the field. It is overwritten by
    // the lock and not dereferenced.
    region.tiles = reinterpret_cast<tavImageTile*>(1);
    img->procs->LockRegion(img, &c.rect, kTavLockSamples, &region);
    EXPECT_EQ(kTavLockSamples, region.mode);
    if (c.found) {
      ASSERT_NE(nullptr, region.tiles);
      EXPECT_EQ(1, region.tileColumns);
      EXPECT_EQ(1, region.tileRows);
      EXPECT_EQ(10, region.bounds.x);  // the tile's rectangle, not the request
      EXPECT_EQ(33, region.bounds.w);
      EXPECT_EQ(img->data[0], region.tiles[0].data);
      EXPECT_EQ(48, region.tiles[0].rowStride);
      EXPECT_EQ(240, region.tiles[0].planeDistance);
      EXPECT_EQ(0, tavImageFindTile(img, &c.rect));
    } else {
      EXPECT_EQ(nullptr, region.tiles);
      EXPECT_EQ(0, region.tileColumns);
      EXPECT_EQ(0, region.tileRows);
      EXPECT_EQ(-1, region.bounds.x);
      EXPECT_EQ(-1, region.bounds.y);
      EXPECT_EQ(0, region.bounds.w);
      EXPECT_EQ(0, region.bounds.h);
      EXPECT_EQ(-1, tavImageFindTile(img, &c.rect));
    }
    img->procs->UnlockRegion(img, &region);
    EXPECT_EQ(nullptr, region.tiles);
    EXPECT_EQ(-1, region.bounds.x);
    EXPECT_EQ(kTavLockSamples, region.mode);
    // The first unlock has put the region back to its empty state, so this one meets a null tile
    // list.
    img->procs->UnlockRegion(img, &region);  // a second unlock does no harm
  }
}

TEST_F(ScratchRegions, GetTileAtFindsThePixelsTile) {
  tavImageTile tile{};
  EXPECT_EQ(0, img->procs->GetTileAt(img, 42, 24, &tile));
  EXPECT_EQ(img->data[0], tile.data);
  EXPECT_EQ(10, tile.rect.x);
  tavImageTile untouched{};
  // Column 43 and row 25 are the first ones past the tile. The lookup then returns 2 and leaves
  // the output as it was, so callers must test the result before using the tile.
  EXPECT_EQ(2, img->procs->GetTileAt(img, 43, 24, &untouched));
  EXPECT_EQ(2, img->procs->GetTileAt(img, 42, 25, &untouched));
  EXPECT_EQ(nullptr, untouched.data);
}

struct RectCase {
  const char* name;
  char op;  // 'c' clip to size, 'i' inflate by size, 'x' intersect with other
  tavRect in;
  int32_t size[2];
  tavRect other;
  tavRect out;
};

TEST(RectOperations, Table) {
  // An empty result shows as a negative extent, not as zero: clipping x = 15 to a width of 12
  // leaves 12 - 15 = -3, and the disjoint pair gives 8 - 20 = -12. Code that uses these results
  // has to test for w <= 0 or h <= 0. In the first case the span -5 to 15 becomes 0 to 12, so
  // cutting the left side also shortens the width.
  const RectCase cases[] = {
      {"ClipLeftAndBottom", 'c', {-5, 3, 20, 10}, {12, 8}, {}, {0, 3, 12, 5}},
      {"ClipWhollyRight", 'c', {15, 0, 4, 4}, {12, 8}, {}, {15, 0, -3, 4}},
      {"Inflate", 'i', {10, 10, 4, 4}, {3, 2}, {}, {7, 8, 10, 8}},
      {"IntersectCorner", 'x', {5, 5, 10, 10}, {}, {0, 8, 8, 4}, {5, 8, 3, 4}},
      {"IntersectBottom", 'x', {2, 9, 3, 3}, {}, {0, 8, 8, 2}, {2, 9, 3, 1}},
      {"IntersectDisjoint", 'x', {20, 0, 3, 3}, {}, {0, 0, 8, 8}, {20, 0, -12, 3}},
  };
  for (const RectCase& c : cases) {
    tavRect r = c.in;
    if (c.op == 'c') tavRectClip(&r, c.size);
    if (c.op == 'i') tavRectInflate(&r, c.size);
    if (c.op == 'x') tavRectIntersect(&r, &c.other);
    EXPECT_EQ(c.out.x, r.x) << c.name;
    EXPECT_EQ(c.out.y, r.y) << c.name;
    EXPECT_EQ(c.out.w, r.w) << c.name;
    EXPECT_EQ(c.out.h, r.h) << c.name;
  }
}

}  // namespace
