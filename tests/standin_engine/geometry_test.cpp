// Host rectangles: 16-bit fields truncate on write and sign-extend on read; the 32-bit record takes
// over the in, out and mask rects once the plug-in says so, and the filter rect, sizes and float
// position whenever it is offered.
#include <gtest/gtest.h>

#include "FilterGeometry.h"

namespace {

// The record points at the big member beside it, so a copy of this struct would still point into
// the original. With offer false the pointer stays null and big keeps its zeros, which lets the
// tests show that nothing was written there.
struct RecordWithBigDocument {
  FilterRecord record{};
  BigDocumentStruct big{};
  explicit RecordWithBigDocument(bool offer) {
    if (offer) record.bigDocumentData = &big;
  }
};

bool Same(const Rect16& a, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  return a.top == top && a.left == left && a.bottom == bottom && a.right == right;
}
bool Same(const VRect& a, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  return a.top == top && a.left == left && a.bottom == bottom && a.right == right;
}

enum class Which { kIn, kOut, kMask };

// The value and readBack fields are x, y, w, h, while the host's rects are top, left, bottom,
// right. So {10, 20, 30, 40} is expected as {20, 10, 60, 40}: bottom is 20 + 40 and right is 10 +
// 30.
struct RectCase {
  const char* name;
  bool offer, use32;
  Which which;
  tavRect value;
  Rect16 want16;
  VRect want32;
  tavRect readBack;
};

// Both sets of fields are listed for each case, so a write to the wrong set shows as well as a
// missing one. Without the 32-bit record a right edge of 40000 is stored as 40000 - 65536 =
// -25536, and the width reads back as that. In the last case left 65540 wraps to 4 and right 65542
// to 6, so the width of 2 survives although the position does not.
const RectCase kRectCases[] = {
    {"FlagOffWrites16BitInRect", true, false, Which::kIn, {10, 20, 30, 40}, {20, 10, 60, 40}, {0, 0, 0, 0},
     {10, 20, 30, 40}},
    {"FlagOnWritesOutRect32Untruncated", true, true, Which::kOut, {0, 0, 70000, 5}, {0, 0, 0, 0}, {0, 0, 5, 70000},
     {0, 0, 70000, 5}},
    {"NoRecordTruncatesAndSignExtends", false, true, Which::kMask, {0, 0, 40000, 3}, {0, 0, 3, -25536},
     {0, 0, 0, 0}, {0, 0, -25536, 3}},
    {"FlagOnNegativeMaskRect", true, true, Which::kMask, {-5, -7, 3, 2}, {0, 0, 0, 0}, {-7, -5, -5, -2},
     {-5, -7, 3, 2}},
    {"FlagOffWrapsBeyond16Bits", true, false, Which::kOut, {65536 + 4, 1, 2, 2}, {1, 4, 3, 6}, {0, 0, 0, 0},
     {4, 1, 2, 2}},
};

class HostRects : public ::testing::TestWithParam<RectCase> {};

TEST_P(HostRects, WriteAndReadBack) {
  const RectCase& c = GetParam();
  RecordWithBigDocument r(c.offer);
  // The flag has to be set before the rect is written, since it selects the fields the setter
  // uses. When no 32-bit record is offered the request has nowhere to go, which the last
  // expectation checks.
  SetUse32BitCoordinates(&r.record, c.use32);
  using Set = void (*)(FilterRecord*, const tavRect*);
  using Get = tavRect (*)(const FilterRecord*);
  Set set = c.which == Which::kIn ? SetHostInRect : c.which == Which::kOut ? SetHostOutRect : SetHostMaskRect;
  Get get = c.which == Which::kIn ? GetHostInRect : c.which == Which::kOut ? GetHostOutRect : GetHostMaskRect;
  const Rect16& f16 = c.which == Which::kIn ? r.record.inRect : c.which == Which::kOut ? r.record.outRect : r.record.maskRect;
  const VRect& f32 = c.which == Which::kIn ? r.big.inRect32 : c.which == Which::kOut ? r.big.outRect32 : r.big.maskRect32;
  set(&r.record, &c.value);
  EXPECT_TRUE(Same(f16, c.want16.top, c.want16.left, c.want16.bottom, c.want16.right));
  EXPECT_TRUE(Same(f32, c.want32.top, c.want32.left, c.want32.bottom, c.want32.right));
  const tavRect back = get(&r.record);
  EXPECT_EQ(c.readBack.x, back.x);
  EXPECT_EQ(c.readBack.y, back.y);
  EXPECT_EQ(c.readBack.w, back.w);
  EXPECT_EQ(c.readBack.h, back.h);
  EXPECT_EQ(c.offer && c.use32 ? 1 : 0, r.big.PluginUsing32BitCoordinates);
}

INSTANTIATE_TEST_SUITE_P(Accessors, HostRects, ::testing::ValuesIn(kRectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FilterGeometry, FilterRectComesFromTheBigDocumentWheneverOffered) {
  RecordWithBigDocument r(true);
  r.big.filterRect32 = VRect{1, 2, 40000, 50000};
  r.record.filterRect = Rect16{9, 9, 9, 9};
  const tavRect filter = GetHostFilterRect(&r.record);  // the flag is still 0
  EXPECT_EQ(2, filter.x);
  EXPECT_EQ(1, filter.y);
  // Sizes are differences of edges: 50000 - 2 wide and 40000 - 1 high. Neither edge would fit the
  // 16-bit fields.
  EXPECT_EQ(49998, filter.w);
  EXPECT_EQ(39999, filter.h);
  RecordWithBigDocument plain(false);
  plain.record.filterRect = Rect16{-1, 2, 3, 4};
  const tavRect f16 = GetHostFilterRect(&plain.record);
  EXPECT_EQ(-1, f16.y);
  EXPECT_EQ(4, f16.h);
  plain.record.imageSize = Point16{-2, 300};
  const tavSize size = GetHostImageSize(&plain.record);
  EXPECT_EQ(300, size.width);
  EXPECT_EQ(-2, size.height);  // sign-extended
}

TEST(FilterGeometry, SizesAndFloatCoordFollowTheOfferNotTheFlag) {
  RecordWithBigDocument r(true);
  // Points carry the vertical value first, so {100000, 200000} is a height of 100000 and a width
  // of 200000.
  r.big.imageSize32 = VPoint{100000, 200000};
  r.big.wholeSize32 = VPoint{3, 4};
  r.big.floatCoord32 = VPoint{7, 8};
  r.record.imageSize = Point16{1, 1};
  const tavSize image = GetHostImageSize(&r.record);
  EXPECT_EQ(200000, image.width);
  EXPECT_EQ(100000, image.height);
  const tavSize whole = GetHostWholeSize(&r.record);
  EXPECT_EQ(4, whole.width);
  EXPECT_EQ(3, whole.height);
  const tavPoint f = GetHostFloatCoord(&r.record);
  EXPECT_EQ(8, f.x);
  EXPECT_EQ(7, f.y);
  // In and out rects stay on the 16-bit fields until the flag is set.
  r.record.inRect = Rect16{1, 2, 3, 4};
  const tavRect in = GetHostInRect(&r.record);
  EXPECT_EQ(2, in.x);
  EXPECT_EQ(2, in.w);
}

TEST(FilterGeometry, Conversions) {
  wxRect w;
  const tavRect src{5, 9, 10, 10};
  // Scaling down truncates the position, 5 / 4 to 1 and 9 / 4 to 2, but the extent of 10 becomes
  // 3, so that the partly covered last cell is kept.
  ScaleRectDown(&w, &src, 4);
  EXPECT_EQ(wxRect(1, 2, 3, 3), w);
  tavRect t;
  const wxRect neg(-5, -9, 10, 10);
  ScaleRectDown(&t, &neg, 4);  // divisions truncate toward zero
  EXPECT_EQ(-1, t.x);
  EXPECT_EQ(-2, t.y);
  ScaleRectUp(&w, &src, 3);
  EXPECT_EQ(wxRect(15, 27, 30, 30), w);
  wxSize s;
  const tavSize ts{9, 8};
  // Sizes round up: 9 / 4 gives 3, while 8 / 4 is exactly 2.
  ScaleSizeDown(&s, &ts, 4);
  EXPECT_EQ(wxSize(3, 2), s);
  ScaleSizeUp(&s, &ts, 2);
  EXPECT_EQ(wxSize(18, 16), s);
  tavSize back;
  CopySize(&back, &s);
  EXPECT_EQ(18, back.width);
  wxPoint p;
  const tavPoint tp{-3, 4};
  CopyPoint(&p, &tp);
  EXPECT_EQ(wxPoint(-3, 4), p);
  CopyRect(&t, &w);
  EXPECT_EQ(30, t.h);
}

TEST(FilterGeometry, MapImageMode) {
  const struct {
    int model, mode;
  } kCases[] = {{0, 1}, {1, 4}, {2, 2}, {3, 5}, {7, -1}, {-1, -1}};
  for (const auto& c : kCases) {
    // Starts at a value no case expects, so a call that wrote nothing would fail. Unknown models
    // such as 7 and -1 must write -1.
    int out = 99;
    MapImageMode(&out, c.model);
    EXPECT_EQ(c.mode, out) << "model " << c.model;
  }
  MapImageMode(nullptr, 3);  // nothing to write to
}

}  // namespace
