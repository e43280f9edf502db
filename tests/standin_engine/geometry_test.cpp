// Host rectangles: 16-bit fields truncate on write and sign-extend on read; the 32-bit record takes
// over the in, out and mask rects once the plug-in says so, and the filter rect, sizes and float
// position whenever it is offered.
#include <gtest/gtest.h>

#include "FilterGeometry.h"

namespace {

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

TEST(FilterGeometry, FlagOffWritesSixteenBitInRectWhileFilterRectComesFromBigDocument) {
  RecordWithBigDocument r(true);
  r.big.filterRect32 = VRect{1, 2, 40000, 50000};
  r.record.filterRect = Rect16{9, 9, 9, 9};
  const tavRect in{10, 20, 30, 40};
  SetHostInRect(&r.record, &in);
  EXPECT_TRUE(Same(r.record.inRect, 20, 10, 60, 40));
  EXPECT_TRUE(Same(r.big.inRect32, 0, 0, 0, 0));
  const tavRect filter = GetHostFilterRect(&r.record);
  EXPECT_EQ(2, filter.x);
  EXPECT_EQ(1, filter.y);
  EXPECT_EQ(49998, filter.w);
  EXPECT_EQ(39999, filter.h);
}

TEST(FilterGeometry, FlagOnWritesOutRect32WithoutTruncation) {
  RecordWithBigDocument r(true);
  SetUse32BitCoordinates(&r.record, true);
  EXPECT_EQ(1, r.big.PluginUsing32BitCoordinates);
  const tavRect out{0, 0, 70000, 5};
  SetHostOutRect(&r.record, &out);
  EXPECT_TRUE(Same(r.big.outRect32, 0, 0, 5, 70000));
  EXPECT_TRUE(Same(r.record.outRect, 0, 0, 0, 0));
  const tavRect back = GetHostOutRect(&r.record);
  EXPECT_EQ(70000, back.w);
  SetUse32BitCoordinates(&r.record, false);
  EXPECT_EQ(0, r.big.PluginUsing32BitCoordinates);
}

TEST(FilterGeometry, SixteenBitFieldsTruncateOnWriteAndSignExtendOnRead) {
  RecordWithBigDocument r(false);
  SetUse32BitCoordinates(&r.record, true);  // nothing to switch without the big-document record
  const tavRect mask{0, 0, 40000, 3};
  SetHostMaskRect(&r.record, &mask);
  EXPECT_EQ(int16_t(40000 - 65536), r.record.maskRect.right);
  const tavRect back = GetHostMaskRect(&r.record);
  EXPECT_EQ(-25536, back.w);  // read back sign-extended
  r.record.imageSize = Point16{-2, 300};
  const tavSize size = GetHostImageSize(&r.record);
  EXPECT_EQ(300, size.width);
  EXPECT_EQ(-2, size.height);
}

TEST(FilterGeometry, SizesAndFloatCoordFollowTheOfferNotTheFlag) {
  RecordWithBigDocument r(true);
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
    int out = 99;
    MapImageMode(&out, c.model);
    EXPECT_EQ(c.mode, out) << "model " << c.model;
  }
  MapImageMode(nullptr, 3);  // nothing to write to
}

}  // namespace
