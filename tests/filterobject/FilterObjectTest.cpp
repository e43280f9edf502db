// Filter object base classes, the filter object of a filter instance and its result buffers:
// modes, 16-bit conversion, the prefilter cache, control points, source rectangles, quality,
// the cached and generic buffer paths and the faults they must not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/image.h>

#include "DynamicParametersCommon.h"
#include "FakePreview.h"
#include "HostRange16.h"
#include "FilterObject.h"
#include "IPMFilterBuffer.h"
#include "IPMFilterObject.h"

namespace {

using fake::CountingFilter;
using fake::HostBuffer;
using fake::KeptBuffer;
using fake::PlainBuffer;

// ---------------------------------------------------------------------------------------------
// Base classes

class PlainObject : public FilterObject {
 public:
  using FilterObject::FilterObject;
  // Overrides FilterBlock with a call that does nothing, so the base class, which is abstract, can
  // be instantiated and its defaults tested.
  int32_t FilterBlock(int32_t, const tavRect*, int32_t, int32_t, int32_t, void*, const tavRect*, int32_t, int32_t,
                      int32_t, void*, FilterData*) override {
    return 0;
  }
};

// Adds the buffer and cost methods that a preview object also needs before it can be constructed.
class PlainPreviewObject : public FilterObjectPreview {
 public:
  using FilterObjectPreview::FilterObjectPreview;
  int32_t FilterBlock(int32_t, const tavRect*, int32_t, int32_t, int32_t, void*, const tavRect*, int32_t, int32_t,
                      int32_t, void*, FilterData*) override {
    return 0;
  }
  int32_t FilterBuffer(PreviewBufferFiltered*, FilterData*) override { return 0; }
  int32_t EstimateCost(FilterData*) override { return 0; }
};

// Modes 7, -1 and 0 are accepted and stored like the rest, but describe themselves as one byte,
// one channel and model 0. That differs from mode 1, which has the same sizes but model 2.
TEST(FilterObjectBase, ImageModeTable) {
  struct Case {
    int32_t mode, bytes, channels, model;
  };
  const Case cases[] = {
      {1, 1, 1, 2},  {3, 1, 3, 0},  {4, 1, 4, 1},  {9, 1, 3, 3}, {10, 2, 1, 2}, {11, 2, 3, 0},
      {12, 2, 3, 3}, {13, 2, 4, 1}, {7, 1, 1, 0},  {-1, 1, 1, 0}, {0, 1, 1, 0},
  };
  const tavSize size{30, 20};
  const tavRect rect{0, 0, 30, 20};
  // One object runs through the whole table, so each SetImageMode call has to replace all three
  // derived values. Going from 13 to 7, for example, must bring two bytes and four channels back
  // to one each.
  PlainObject object(nullptr, &size, &rect, 3);
  for (const Case& c : cases) {
    EXPECT_EQ(0, object.SetImageMode(c.mode));
    EXPECT_EQ(c.mode, object.GetImageMode());
    EXPECT_EQ(c.bytes, object.GetBytesPerChannel()) << c.mode;
    EXPECT_EQ(c.channels, object.GetChannels()) << c.mode;
    EXPECT_EQ(c.model, object.GetColourModel()) << c.mode;
  }
}

TEST(FilterObjectBase, ConstructionAndDefaults) {
  const tavSize size{3000, 2000};
  // A rectangle with -1 in all four fields stands for the whole image and is resolved in the
  // constructor to 0, 0, 3000, 2000.
  const tavRect whole{-1, -1, -1, -1};
  PlainObject object(nullptr, &size, &whole, 12);
  EXPECT_EQ(0, object.GetRect().x);
  EXPECT_EQ(3000, object.GetRect().w);
  EXPECT_EQ(2000, object.GetRect().h);
  EXPECT_EQ(2, object.GetBytesPerChannel());
  // With a real width among the -1 values the rectangle is not taken as the whole image and is
  // kept exactly as given.
  const tavRect partial{-1, -1, 100, -1};
  PlainObject kept(nullptr, &size, &partial, 3);
  EXPECT_EQ(-1, kept.GetRect().x);
  EXPECT_EQ(100, kept.GetRect().w);
  EXPECT_EQ(-1, kept.GetRect().h);

  // The base class reports success but ends up with mode -1, whatever was asked for; a derived
  // class has to supply the choice of working mode.
  EXPECT_EQ(0, object.SelectWorkingMode(3));
  EXPECT_EQ(-1, object.GetImageMode());
  EXPECT_TRUE(object.AcceptsPlaneLayout(0));
  EXPECT_EQ(0, object.CheckPlaneLayout(0));
  // The base class turns down layout 5, the very layout that the filter instance's object uses.
  EXPECT_EQ(-1, object.CheckPlaneLayout(5));
  EXPECT_EQ(4, object.AdjustScale(4));
  EXPECT_FALSE(object.SupportsImageMode(3));
  EXPECT_FALSE(object.KeepsPreviewScale());
  EXPECT_EQ(nullptr, object.CreateFilterData(2));
  // The base class asks for no extra source pixels: the width stays 7 even at factor 4.
  const tavRect request{5, 6, 7, 8};
  EXPECT_EQ(7, object.GetSourceRect(&request, 4).w);

  PlainPreviewObject preview(nullptr, &size, &whole, 3);
  // Null output pointers are allowed and must not be written through.
  EXPECT_EQ(0, preview.GetPreprocessInfo(1, 0, nullptr, nullptr, nullptr, nullptr));
  tavRect marker{1, 2, 3, 4};
  // The outputs start with values that differ from the defaults, so the checks below prove that
  // each one is written and not merely left alone.
  tavRect* regions = &marker;
  int32_t scale = 9, count = 9;
  bool blockwise = true;
  EXPECT_EQ(0, preview.GetPreprocessInfo(1, 0, &regions, &scale, &count, &blockwise));
  EXPECT_EQ(nullptr, regions);
  EXPECT_EQ(1, scale);
  EXPECT_EQ(0, count);
  EXPECT_FALSE(blockwise);
  EXPECT_TRUE(preview.IsKindOf(wxCLASSINFO(FilterObject)));
}

// Creates the data classes by name through the wxWidgets class registry; the caller owns and
// deletes the objects. The two abstract filter object classes are registered too, which lets
// IsKindOf work, but asking for a FilterObject by name yields null.
TEST(FilterObjectBase, RunTimeClasses) {
  wxObject* data = wxCreateDynamicObject("FilterData");
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(1, static_cast<FilterData*>(data)->GetScale());
  delete data;
  wxObject* ipmData = wxCreateDynamicObject("IPMFilterData");
  ASSERT_NE(nullptr, ipmData);
  EXPECT_TRUE(ipmData->IsKindOf(wxCLASSINFO(FilterData)));
  delete ipmData;
  EXPECT_NE(nullptr, wxClassInfo::FindClass("FilterObject"));
  EXPECT_NE(nullptr, wxClassInfo::FindClass("FilterObjectPreview"));
  EXPECT_EQ(nullptr, wxCreateDynamicObject("FilterObject"));  // abstract
}

// ---------------------------------------------------------------------------------------------
// Filter object of a filter instance

const wxString kId = "lup3::Test";

// Bundles a parameter store, a counting filter and the filter object under test. The object is
// given the addresses of the store and of both geometry members, so it is declared last and
// destroyed first, while they still exist.
struct Fixture {
  explicit Fixture(int32_t mode, tavRect rect = {0, 0, 64, 48}, tavSize size = {64, 48})
      : imageSize(size), filterRect(rect) {
    object = std::make_unique<IPMFilterObject>(filter.GetEntryInstance(), &store, &imageSize, &filterRect, mode, kId);
  }
  void SetInt(const wxString& name, int value, bool registered = true) {
    store.SetInt(kId + "." + name, value, false);
    // The flag is set after the value because the parameter has to exist before GetParam can look
    // it up. Registration matters to the prefilter cache, which ignores changes to unregistered
    // parameters.
    store.GetParam(kId + "." + name)->SetRegistered(registered);
  }
  // Writes the three values of one point under keys such as "lup3::Test.ControlPoint[0].pos". The
  // position is in image coordinates and the opacity in percent, so 80 is read back as 0.8.
  // ControlPointCount is separate and must be set as well for the point to be used.
  void SetPoint(int i, int x, int y, double size, int opacity) {
    const wxString base = kId + wxString::Format(".ControlPoint[%d].", i);
    store.SetPoint(base + "pos", wxPoint(x, y), false);
    store.SetDouble(base + "size", size, false);
    store.SetInt(base + "opacity", opacity, false);
  }

  DynamicParametersCommon store;
  CountingFilter filter;
  tavSize imageSize;
  tavRect filterRect;
  std::unique_ptr<IPMFilterObject> object;
};

TEST(IPMFilterObject, WorkingModesAndLayout) {
  struct Case {
    int32_t host, working;
  };
  // Host modes with one byte per channel work in mode 3 and those with two bytes in mode 11. The
  // last two entries have no working mode and give -1.
  const Case cases[] = {{1, 3}, {3, 3}, {4, 3}, {9, 3}, {10, 11}, {11, 11}, {12, 11}, {13, 11}, {2, -1}, {-1, -1}};
  for (const Case& c : cases) EXPECT_EQ(c.working, IPMFilterObject::WorkingModeFor(c.host)) << c.host;

  Fixture fx(3);
  EXPECT_EQ(5, fx.object->GetPlaneLayout());
  EXPECT_EQ(5, fx.object->ChoosePlaneLayout(0));
  EXPECT_TRUE(fx.object->AcceptsPlaneLayout(5));
  EXPECT_TRUE(fx.object->SupportsImageMode(3));
  EXPECT_TRUE(fx.object->SupportsImageMode(11));
  // Mode 1 is not supported directly even though a host in that mode can be served, since
  // SelectWorkingMode maps it to 3.
  EXPECT_FALSE(fx.object->SupportsImageMode(1));
  fx.object->SelectWorkingMode(1);  // an 8-bit grey host works in 8-bit RGB
  EXPECT_EQ(3, fx.object->GetImageMode());
  fx.object->SelectWorkingMode(12);
  EXPECT_EQ(11, fx.object->GetImageMode());
  std::unique_ptr<FilterData> data(fx.object->CreateFilterData(4));
  EXPECT_TRUE(data->IsKindOf(wxCLASSINFO(IPMFilterData)));
  EXPECT_EQ(4, data->GetScale());
  EXPECT_EQ(0, fx.object->EstimateCost(data.get()));
}

// Planar 16-bit block of w x h on a 16-byte boundary.
struct Block16 {
  // Eight bytes of samples, for a width of 4, are padded to a row of 16. The 16 extra storage
  // bytes let base move up to the boundary.
  Block16(int32_t w, int32_t h) : w(w), h(h), row((w * 2 + 15) / 16 * 16), plane(row * h) {
    storage.assign(size_t(plane) * 3 + 16, 0);
    base = storage.data() + ((16 - (reinterpret_cast<uintptr_t>(storage.data()) & 15)) & 15);
  }
  uint16_t Get(int k, int x, int y) const {
    uint16_t v;
    std::memcpy(&v, base + k * plane + y * row + x * 2, 2);
    return v;
  }
  void Set(int k, int x, int y, uint16_t v) { std::memcpy(base + k * plane + y * row + x * 2, &v, 2); }
  // The declaration order matters: plane is computed from the member row, so row has to be
  // initialized before it.
  int32_t w, h, row, plane;
  std::vector<uint8_t> storage;
  uint8_t* base;
};

TEST(IPMFilterObject, SixteenBitSamplesAreConvertedInAndOut) {
  Fixture fx(11, {0, 0, 4, 1}, {4, 1});
  Block16 src(4, 1), dst(4, 1);
  const uint16_t in[4] = {32768, 16384, 0, 1};
  // 32768 becomes 65535 and returns unchanged. 16384 becomes 32767.5, cut to 32767, which returns
  // as 16383.75, cut to 16383. Both conversions truncate, so a round trip can lose one step.
  const uint16_t out[4] = {32768, 16383, 0, 0};  // 1 -> 1 -> 0
  for (int k = 0; k < 3; ++k)
    for (int x = 0; x < 4; ++x) src.Set(k, x, 0, in[x]);
  const tavRect rect{0, 0, 4, 1};
  ASSERT_EQ(0, fx.object->FilterBlock(1, &rect, 2, src.row, src.plane, src.base, &rect, 2, dst.row, dst.plane,
                                      dst.base, nullptr));
  // The filter itself sees the full 16-bit range, although the host's largest value is 32768.
  EXPECT_EQ(65535u, fx.filter.firstSeen);
  for (int k = 0; k < 3; ++k)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out[x], dst.Get(k, x, 0)) << x;
  EXPECT_EQ(32768, src.Get(0, 0, 0));  // the source is read, never written
}

// Every 16-bit host value through the filters' range and back, against the plain double
// products v x (65535 / 32768) (at most 65535) and v x (32768 / 65535), truncated. Blocks of other
// sizes in between run through the same kept buffers without leaving anything behind.
TEST(IPMFilterObject, EverySixteenBitValueConvertsLikeTheDoubleProducts) {
  // 256 x 256 pixels hold each 16-bit value once per plane, so one block covers the whole range.
  Fixture fx(11, {0, 0, 256, 256}, {256, 256});
  uint32_t seenMax = 0;
  fx.filter.transform = [&](uint32_t v) {
    // Records the largest value handed to the filter while passing each sample through unchanged,
    // so only the two conversions can alter the result.
    seenMax = std::max(seenMax, v);
    return v;
  };
  auto toFilter = [](uint32_t v) {
    const double d = v * (65535.0 / 32768.0);
    // Host values above 32768 are limited: 40000 would give about 79998 and becomes 65535.
    return d >= 65535.0 ? 65535u : uint32_t(d);
  };
  auto toHost = [](uint32_t v) { return uint32_t(uint16_t(v * (32768.0 / 65535.0))); };
  const tavRect whole{0, 0, 256, 256}, part{10, 20, 100, 50};
  // The smaller block comes between two full ones, so the kept buffers are used at a reduced size
  // and then at full size again.
  for (const tavRect& rect : {whole, part, whole}) {
    SCOPED_TRACE(testing::Message() << rect.w << " x " << rect.h);
    Block16 src(rect.w, rect.h), dst(rect.w, rect.h);
    // Adding k shifts each plane by one value, so mixed-up planes would show. The cast wraps the
    // one or two values beyond 65535 back to 0 and 1.
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < rect.h; ++y)
        for (int x = 0; x < rect.w; ++x) src.Set(k, x, y, uint16_t((y + rect.y) * 256 + x + rect.x + k));
    ASSERT_EQ(0, fx.object->FilterBlock(1, &rect, 2, src.row, src.plane, src.base, &rect, 2, dst.row, dst.plane,
                                        dst.base, nullptr));
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < rect.h; ++y)
        for (int x = 0; x < rect.w; ++x) {
          const uint32_t v = src.Get(k, x, y);
          ASSERT_EQ(toHost(toFilter(v)), dst.Get(k, x, y)) << "value " << v;
        }
  }
  // Shows that the samples really went through the filter and that the top of its range was
  // reached.
  EXPECT_EQ(65535u, seenMax);
}

TEST(IPMFilterObject, FailedFilterWritesNothingIntoTheImage) {
  for (int32_t mode : {3, 11}) {
    Fixture fx(mode, {0, 0, 8, 2}, {8, 2});
    fx.filter.failFilter = 83;
    Block16 src(8, 2), dst(8, 2);  // used as 16-bit or as bytes
    // The whole storage is marked, padding and alignment bytes included, so a stray write outside
    // the 8 x 2 pixels would be noticed too.
    std::fill(dst.storage.begin(), dst.storage.end(), 0xA5);
    const tavRect rect{0, 0, 8, 2};
    // The same block serves both modes; with one byte per sample only the first 8 bytes of each
    // 16-byte row are pixels.
    const int32_t bytes = mode == 3 ? 1 : 2;
    EXPECT_EQ(83, fx.object->FilterBlock(1, &rect, bytes, src.row, src.plane, src.base, &rect, bytes, dst.row,
                                         dst.plane, dst.base, nullptr));
    for (uint8_t b : dst.storage) ASSERT_EQ(0xA5, b);
  }
}

TEST(IPMFilterObject, UnalignedEightBitBlocksGiveTheSamePixels) {
  Fixture fx(3, {0, 0, 20, 3}, {20, 3});
  fx.filter.transform = [](uint32_t v) { return 255 - v; };
  const int32_t row = 32, plane = row * 3;
  // Room for two images of three planes. The 64 extra bytes cover up to 15 for alignment, the gap
  // of 16 and the offset of 3.
  std::vector<uint8_t> storage(size_t(plane) * 3 * 2 + 64);
  uint8_t* aligned = storage.data() + ((16 - (reinterpret_cast<uintptr_t>(storage.data()) & 15)) & 15);
  // Offset 0 gives blocks on a 16-byte boundary and offset 3 moves both off it; the expected
  // pixels are the same.
  for (int32_t offset : {0, 3}) {
    uint8_t* src = aligned + offset;
    // The gap of 16 bytes keeps the end of the shifted source clear of the destination.
    uint8_t* dst = aligned + plane * 3 + 16 + offset;
    for (int i = 0; i < plane * 3; ++i) src[i] = uint8_t(i * 7);
    std::fill(dst, dst + plane * 3, 0);
    const tavRect rect{0, 0, 20, 3};
    ASSERT_EQ(0, fx.object->FilterBlock(1, &rect, 1, row, plane, src, &rect, 1, row, plane, dst, nullptr));
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 20; ++x)
          ASSERT_EQ(uint8_t(255 - src[k * plane + y * row + x]), dst[k * plane + y * row + x]) << offset;
  }
}

TEST(IPMFilterObject, PrefilterRunsOnlyWhenItsParametersChange) {
  Fixture fx(3);
  // At scale 2 the 64 pixel wide source is 32 samples wide, and the prefilter is told the scale
  // 0.5.
  HostBuffer source({0, 0, 64, 48}, 2, 1);
  fx.SetInt("Amount", 10);
  fx.SetInt("Hidden", 1, false);
  ASSERT_EQ(0, fx.object->Preprocess(&source, 0));
  EXPECT_EQ(1, fx.filter.prefilters);
  EXPECT_EQ(0.5, fx.filter.lastPrefilter.scale);
  EXPECT_EQ(1, fx.filter.lastPrefilter.reserved1);
  EXPECT_EQ(0, fx.filter.lastPrefilter.skip);
  EXPECT_EQ(1, fx.filter.lastPrefilter.reserved3);
  EXPECT_EQ(32, fx.filter.imageWidth);
  ASSERT_EQ(0, fx.object->Preprocess(&source, 0));
  EXPECT_EQ(1, fx.filter.prefilters);
  // The generation counts successful prefilter runs, so the second Preprocess, answered from the
  // cache, leaves it at 1.
  EXPECT_EQ(1u, fx.object->GetPrefilterGeneration());

  // Unregistered parameters, control-point parameters and other filters' parameters do not count.
  fx.SetInt("Hidden", 2, false);
  fx.SetInt("ControlPoint[0].opacity", 50);
  // This parameter is registered and belongs to this filter, yet changing it does not run the
  // prefilter either.
  fx.SetInt("AdvancedHistogramMode", 3);
  fx.store.SetInt("lup3::Other.Amount", 4, false);
  ASSERT_EQ(0, fx.object->Preprocess(&source, 0));
  EXPECT_EQ(1, fx.filter.prefilters);
  fx.SetInt("Amount", 11);
  ASSERT_EQ(0, fx.object->Preprocess(&source, 0));
  EXPECT_EQ(2, fx.filter.prefilters);
  EXPECT_EQ(2u, fx.object->GetPrefilterGeneration());
}

// A failing prefilter returns its own code from Preprocess and is not cached, so an unchanged
// second call enters it again. The control points in the store are not taken over until a pass
// succeeds, which leaves the earlier set, here the empty one, in force.
TEST(IPMFilterObject, FailedPrefilterIsRunAgainAndKeepsThePoints) {
  Fixture fx(3);
  HostBuffer source({0, 0, 64, 48}, 1, 1);
  fx.SetInt("ControlPointCount", 1);
  fx.SetPoint(0, 10, 10, 0.3, 100);
  fx.filter.failPrefilter = 7;
  EXPECT_EQ(7, fx.object->Preprocess(&source, 0));
  EXPECT_EQ(7, fx.object->Preprocess(&source, 0));
  EXPECT_EQ(2, fx.filter.prefilters);  // not taken for a success
  // A failed run does not advance the generation, so results made from an earlier prefilter state
  // cannot be mistaken for new ones.
  EXPECT_EQ(0u, fx.object->GetPrefilterGeneration());
  EXPECT_EQ(0u, fx.object->GetControlPoints()->points.size());
  fx.filter.failPrefilter = 0;
  EXPECT_EQ(0, fx.object->Preprocess(&source, 0));
  EXPECT_EQ(3, fx.filter.prefilters);
  EXPECT_EQ(1u, fx.object->GetControlPoints()->points.size());
}

TEST(IPMFilterObject, ControlPointsAndBaseEffectFromTheStore) {
  // The filter rectangle starts at (5, 7), away from the image origin, so the conversion of the
  // point positions becomes visible.
  Fixture fx(3, {5, 7, 50, 40});
  HostBuffer source({0, 0, 64, 48}, 1, 1);
  // Red is full and the other planes are 0, so the sampled colour of a point is expected as
  // exactly 1 and 0.
  source.pixels.Fill([](int32_t k, int32_t, int32_t) { return k == 0 ? 255u : 0u; });
  ASSERT_EQ(0, fx.object->Preprocess(&source, 0));
  EXPECT_EQ(1.0f, fx.object->GetControlPoints()->baseEffect);  // "SliderBaseEffect" absent
  EXPECT_EQ(1u, fx.object->GetControlPointGeneration());        // the first pass always counts

  fx.SetInt("SliderBaseEffect", 50);
  // The count is 2 but only point 0 gets values, which tests how absent parameters are read.
  fx.SetInt("ControlPointCount", 2);
  fx.SetPoint(0, 25, 17, 0.3, 80);
  ASSERT_EQ(0, fx.object->Preprocess(&source, 0));
  // The set is shared and constant, so the checks below all read one snapshot.
  std::shared_ptr<const ControlPointSet> set = fx.object->GetControlPoints();
  EXPECT_EQ(0.5f, set->baseEffect);
  ASSERT_EQ(2u, set->points.size());
  // 25 - 5 = 20 across and 17 - 7 = 10 down.
  EXPECT_EQ(20, set->points[0].x);  // relative to the filter rectangle
  EXPECT_EQ(10, set->points[0].y);
  EXPECT_EQ(0.3f, set->points[0].size);
  EXPECT_EQ(0.8f, set->points[0].opacity);
  EXPECT_DOUBLE_EQ(1.0, set->points[0].red);  // sampled from the source
  EXPECT_DOUBLE_EQ(0.0, set->points[0].green);
  // The second point has no parameters: it sits at minus the origin with size 0 and opacity 0.
  EXPECT_EQ(-5, set->points[1].x);
  EXPECT_EQ(-7, set->points[1].y);
  EXPECT_EQ(0.0f, set->points[1].size);
  EXPECT_EQ(0.0f, set->points[1].opacity);
  EXPECT_EQ(2u, fx.object->GetControlPointGeneration());
  // Reading equal values from the store again does not raise the generation; this is what lets
  // buffers keep their masks.
  ASSERT_EQ(0, fx.object->Preprocess(&source, 0));
  EXPECT_EQ(2u, fx.object->GetControlPointGeneration());  // nothing moved
}

TEST(IPMFilterObject, StoredCountsAndSizesAreBounded) {
  Fixture fx(3);
  HostBuffer source({0, 0, 64, 48}, 1, 1);
  fx.SetInt("SliderBaseEffect", 30);
  fx.SetInt("ControlPointCount", -4);
  // A negative count makes Preprocess return 2 and publish nothing: the base effect stays at 1.0
  // although the store now holds 30.
  EXPECT_EQ(2, fx.object->Preprocess(&source, 0));
  EXPECT_TRUE(fx.object->GetControlPoints()->points.empty());
  EXPECT_EQ(1.0f, fx.object->GetControlPoints()->baseEffect);

  // A huge count is cut to kMaxControlPoints instead of failing. Sizes are limited to 0..1, so 7.5
  // becomes 1 and -2 becomes 0.
  fx.SetInt("ControlPointCount", 2147483647);
  fx.SetPoint(0, 1, 1, 7.5, 100);
  fx.SetPoint(1, 1, 1, -2.0, 100);
  EXPECT_EQ(0, fx.object->Preprocess(&source, 0));
  std::shared_ptr<const ControlPointSet> set = fx.object->GetControlPoints();
  EXPECT_EQ(size_t(IPMFilterObject::kMaxControlPoints), set->points.size());
  EXPECT_EQ(1.0f, set->points[0].size);
  EXPECT_EQ(0.0f, set->points[1].size);
}

// With a control point present the source needs 24 image pixels around the request, at factor 4 as
// at factor 1: x goes from 100 to 76 and the width from 200 to 248. The filter's own reach is not
// added on top; the larger of the two counts, so a reach of 30 gives 70 and 260. The result is
// clipped to the filter rectangle, as at the right edge, where 968 to 1000 leaves a width of 32.
TEST(IPMFilterObject, SourceRectangleAddsTheControlPointMargin) {
  struct Case {
    int32_t factor, grow;
    tavRect request, expected;
  };
  const Case cases[] = {
      {4, 0, {100, 100, 200, 200}, {76, 76, 248, 248}},
      {1, 0, {100, 100, 200, 200}, {76, 76, 248, 248}},
      {1, 30, {100, 100, 200, 200}, {70, 70, 260, 260}},  // the filter reaches further than the mask
      {1, 0, {0, 0, 50, 50}, {0, 0, 74, 74}},
      {8, 0, {992, 792, 8, 8}, {968, 768, 32, 32}},        // clipped to the filter rectangle
  };
  for (const Case& c : cases) {
    Fixture fx(3, {0, 0, 1000, 800}, {1000, 800});
    fx.SetInt("ControlPointCount", 1);
    fx.SetPoint(0, 500, 400, 0.5, 100);
    // The filter grows its bounds in the units it is called with, which equal image pixels in the
    // cases at factor 1.
    fx.filter.grow = c.grow;
    const tavRect r = fx.object->GetSourceRect(&c.request, c.factor);
    EXPECT_EQ(c.expected.x, r.x) << c.factor;
    EXPECT_EQ(c.expected.y, r.y) << c.factor;
    EXPECT_EQ(c.expected.w, r.w) << c.factor;
    EXPECT_EQ(c.expected.h, r.h) << c.factor;
  }
  Fixture fx(3, {0, 0, 1000, 800}, {1000, 800});
  const tavRect request{100, 100, 200, 200};
  // The filter is asked in reduced pixels: at factor 4 the 1000 x 800 image is announced as 250 x
  // 200 and the request at x 100 as 25.
  fx.object->GetSourceRect(&request, 4);
  EXPECT_EQ(250, fx.filter.lastBounds.imageWidth);
  EXPECT_EQ(200, fx.filter.lastBounds.imageHeight);
  EXPECT_EQ(25, fx.filter.lastBounds.requested.x);
  EXPECT_EQ(50, fx.filter.lastBounds.requested.w);
  EXPECT_EQ(0.25, fx.filter.lastBounds.scale);
}

// Without control points the mask is one value everywhere: only what the filter reaches is asked.
TEST(IPMFilterObject, SourceRectangleWithoutControlPointsHasNoMargin) {
  struct Case {
    int32_t factor, grow, count;
    tavRect expected;
  };
  const Case cases[] = {
      {1, 0, 0, {100, 100, 200, 200}},
      {4, 0, 0, {100, 100, 200, 200}},
      {1, 30, 0, {70, 70, 260, 260}},
      {1, 0, -3, {100, 100, 200, 200}},  // a negative count reads as no points
  };
  for (const Case& c : cases) {
    Fixture fx(3, {0, 0, 1000, 800}, {1000, 800});
    // GetSourceRect accepts the negative count that Preprocess answers with an error, and treats
    // it as zero.
    fx.SetInt("ControlPointCount", c.count);
    fx.filter.grow = c.grow;
    const tavRect request{100, 100, 200, 200};
    const tavRect r = fx.object->GetSourceRect(&request, c.factor);
    EXPECT_EQ(c.expected.x, r.x) << c.factor << " " << c.grow;
    EXPECT_EQ(c.expected.y, r.y);
    EXPECT_EQ(c.expected.w, r.w);
    EXPECT_EQ(c.expected.h, r.h);
  }
}

// The block path passes quality 4 at factor 1 and 2 at factor 2, while the cached buffer path
// passes 2 even at full size. The scale is the reciprocal of the factor in each case.
TEST(IPMFilterObject, QualityAndScaleOfEachPath) {
  Fixture fx(3, {0, 0, 16, 16}, {16, 16});
  std::vector<uint8_t> src(16 * 16 * 3 + 16), dst(16 * 16 * 3 + 16);
  // The buffers are aligned by hand, with rows of 16 bytes and planes of 16 x 16 = 256 bytes.
  uint8_t* s = src.data() + ((16 - (reinterpret_cast<uintptr_t>(src.data()) & 15)) & 15);
  uint8_t* d = dst.data() + ((16 - (reinterpret_cast<uintptr_t>(dst.data()) & 15)) & 15);
  const tavRect full{0, 0, 16, 16};
  ASSERT_EQ(0, fx.object->FilterBlock(1, &full, 1, 16, 256, s, &full, 1, 16, 256, d, nullptr));
  EXPECT_EQ(4, fx.filter.lastFilter.quality);
  EXPECT_EQ(1.0, fx.filter.lastFilter.scale);
  EXPECT_EQ(0, fx.filter.lastFilter.reserved);
  const tavRect half{0, 0, 8, 8};
  ASSERT_EQ(0, fx.object->FilterBlock(2, &half, 1, 16, 256, s, &half, 1, 16, 256, d, nullptr));
  EXPECT_EQ(2, fx.filter.lastFilter.quality);
  EXPECT_EQ(0.5, fx.filter.lastFilter.scale);

  HostBuffer source({0, 0, 16, 16}, 1, 1);
  ASSERT_EQ(0, fx.object->Preprocess(&source, 0));
  KeptBuffer buffer({0, 0, 16, 16}, 1, 1, &source, fx.object.get());
  IPMFilterData data(1);
  ASSERT_EQ(0, fx.object->FilterBuffer(&buffer, &data));
  EXPECT_EQ(2, fx.filter.lastFilter.quality);  // the cached path, even at factor 1
  EXPECT_EQ(1.0, fx.filter.lastFilter.scale);
}

// A buffer over a source whose red plane is a gradient; the filter inverts.
struct BufferRun {
  // The buffer is given the addresses of the source and the filter object, so both are declared
  // before it and outlive it on destruction.
  BufferRun() : fx(3), source({0, 0, 64, 48}, 1, 1), buffer({0, 0, 64, 48}, 1, 1, &source, fx.object.get()) {
    // Red is 100 everywhere, so a blended red value tells directly how much of the inverted 155
    // was mixed in. The other planes vary with the position.
    source.pixels.Fill([](int32_t k, int32_t x, int32_t y) { return uint32_t(k == 0 ? 100 : (x * 3 + y) % 256); });
    fx.filter.transform = [](uint32_t v) { return 255 - v; };
    // With a base effect of 0 the filter's result shows only near the control point; elsewhere the
    // source stays.
    fx.SetInt("SliderBaseEffect", 0);
    fx.SetInt("ControlPointCount", 1);
    fx.SetPoint(0, 10, 10, 0.05, 100);
  }
  Fixture fx;
  HostBuffer source;
  KeptBuffer buffer;
  IPMFilterData data{1};
};

TEST(IPMFilterObject, MovingAControlPointReblendsWithoutTheFilter) {
  BufferRun run;
  ASSERT_EQ(0, run.fx.object->Preprocess(&run.source, 0));
  ASSERT_EQ(0, run.fx.object->FilterBuffer(&run.buffer, &run.data));
  EXPECT_EQ(1, run.fx.filter.filters);
  // Under the point the filtered red (155) is nearly all there, far away the source (100) stays.
  EXPECT_GT(run.buffer.pixels.Get(0, 10, 10), 140u);
  // Far from the point the value is exactly 100, the untouched source.
  EXPECT_EQ(100u, run.buffer.pixels.Get(0, 60, 45));
  _tavImage* mask = run.buffer.GetMask();

  run.fx.SetPoint(0, 55, 40, 0.05, 100);
  ASSERT_EQ(0, run.fx.object->Preprocess(&run.source, 0));
  // The two generations are separate: moving a point raises only the second one, which tells
  // FilterBuffer to rebuild the blend but not the filtered image.
  EXPECT_EQ(1u, run.fx.object->GetPrefilterGeneration());
  EXPECT_EQ(2u, run.fx.object->GetControlPointGeneration());
  ASSERT_EQ(0, run.fx.object->FilterBuffer(&run.buffer, &run.data));
  EXPECT_EQ(1, run.fx.filter.filters);  // re-blended from the kept filtered image
  EXPECT_EQ(1, run.fx.filter.prefilters);
  EXPECT_EQ(100u, run.buffer.pixels.Get(0, 10, 10));
  EXPECT_GT(run.buffer.pixels.Get(0, 55, 40), 140u);
  // The mask is updated in place, so the pointer taken before the move is still the buffer's mask.
  EXPECT_EQ(mask, run.buffer.GetMask());

  // A parameter change runs the filter again and keeps the mask.
  run.fx.SetInt("Amount", 3);
  ASSERT_EQ(0, run.fx.object->Preprocess(&run.source, 0));
  ASSERT_EQ(0, run.fx.object->FilterBuffer(&run.buffer, &run.data));
  EXPECT_EQ(2, run.fx.filter.filters);
  // The buffer records which control points and which prefilter run its contents came from; both
  // now match the object.
  EXPECT_EQ(2u, run.buffer.GetControlPointGeneration());
  EXPECT_EQ(2u, run.buffer.GetFilterGeneration());
}

// The final render: preprocessing at factor 8, then a tile at full size from the source that
// GetSourceRect asks for, blended through the control points.
TEST(IPMFilterObject, FinalRenderTileBlendsThroughTheControlPoints) {
  for (int32_t bytes : {1, 2}) {
    Fixture fx(bytes == 1 ? 3 : 11);
    fx.filter.transform = [bytes](uint32_t v) { return (bytes == 1 ? 255u : 65535u) - v; };
    fx.SetInt("SliderBaseEffect", 0);
    fx.SetInt("ControlPointCount", 1);
    // The point is only 4 pixels above the tile's lower edge, so its surroundings reach beyond the
    // tile and need the margin.
    fx.SetPoint(0, 4, 20, 0.05, 100);
    const uint32_t grey = bytes == 1 ? 100u : 12800u;  // host samples
    // At factor 8 the 64 x 48 image is 8 x 6 samples. Preprocessing on this small copy supplies
    // the points that the full-size tile then uses.
    HostBuffer eighth({0, 0, 64, 48}, 8, bytes);
    eighth.pixels.Fill([&](int32_t, int32_t, int32_t) { return grey; });
    ASSERT_EQ(0, fx.object->Preprocess(&eighth, 0));
    EXPECT_EQ(0.125, fx.filter.lastPrefilter.scale);

    const tavRect tile{0, 0, 32, 24};
    const tavRect need = fx.object->GetSourceRect(&tile, 1);
    // The tile starts at the image corner, so the margin of 24 is added only to the right and
    // below: 32 + 24 = 56 and 24 + 24 = 48.
    EXPECT_EQ(56, need.w);
    EXPECT_EQ(48, need.h);
    // The source store covers the larger rectangle and the destination store just the tile, so
    // FilterBlock has to place the tile within the source.
    fake::PixelStore src(need, 1, bytes), dst(tile, 1, bytes);
    src.Fill([&](int32_t, int32_t, int32_t) { return grey; });
    uint8_t *s, *d;
    int32_t sc, sr, sp, dc, dr, dp;
    ASSERT_TRUE(src.Locate(&need, 1, &s, &sc, &sr, &sp));
    ASSERT_TRUE(dst.Locate(&tile, 1, &d, &dc, &dr, &dp));
    ASSERT_EQ(0, fx.object->FilterBlock(1, &need, sc, sr, sp, s, &tile, dc, dr, dp, d, nullptr));
    // Filtered grey is 155 (8-bit) or 19968 (16-bit); the smoothed mask takes most of it at the
    // point, and far from it the point's weight is small beside the base weight.
    EXPECT_GT(dst.Get(0, 4, 20), bytes == 1 ? 130u : 16000u);
    EXPECT_LE(dst.Get(0, 31, 0), bytes == 1 ? 103u : 13200u);
    // In 16 bits 12800 becomes 25599 for the filter and returns as 12799, hence the bound one
    // below the source value.
    EXPECT_GE(dst.Get(0, 31, 0), bytes == 1 ? 100u : 12799u);  // the source, through the 16-bit round trip
  }
}

TEST(IPMFilterObject, FailedBufferFilterIsNotKeptAsASuccess) {
  for (int32_t bytes : {1, 2}) {
    Fixture fx(bytes == 1 ? 3 : 11);
    HostBuffer source({0, 0, 64, 48}, 2, bytes);
    KeptBuffer buffer({0, 0, 64, 48}, 2, bytes, &source, fx.object.get());
    // 77 differs from the source's zeros, so both an unwanted write after a failure and the later
    // successful write can be told apart.
    buffer.pixels.Fill([](int32_t, int32_t, int32_t) { return 77u; });
    IPMFilterData data(2);
    ASSERT_EQ(0, fx.object->Preprocess(&source, 0));
    fx.filter.failFilter = 83;
    EXPECT_EQ(83, fx.object->FilterBuffer(&buffer, &data));
    EXPECT_EQ(83, fx.object->FilterBuffer(&buffer, &data));
    // The second call enters the filter again, which shows that a failure is not stored as a
    // finished result.
    EXPECT_EQ(2, fx.filter.filters);
    // Generation 0 means that the buffer holds no filtered result yet, even though the prefilter
    // has already succeeded once.
    EXPECT_EQ(0u, buffer.GetFilterGeneration());
    EXPECT_EQ(77u, buffer.pixels.Get(1, 5, 5));  // nothing written into the buffer
    fx.filter.failFilter = 0;
    EXPECT_EQ(0, fx.object->FilterBuffer(&buffer, &data));
    EXPECT_EQ(1u, buffer.GetFilterGeneration());
    EXPECT_EQ(0u, buffer.pixels.Get(1, 5, 5));  // the source's zeros, filtered unchanged
  }
}

TEST(IPMFilterObject, SixteenBitBufferRoundTrip) {
  Fixture fx(11, {0, 0, 8, 4}, {8, 4});
  HostBuffer source({0, 0, 8, 4}, 1, 2);
  // Only the first column is at the host's maximum. With no control points and the base effect at
  // 1.0 the result is purely the filtered image, so the values show the conversion alone: 32768 is
  // kept and 16384 comes back as 16383.
  source.pixels.Fill([](int32_t, int32_t x, int32_t) { return x == 0 ? 32768u : 16384u; });
  KeptBuffer buffer({0, 0, 8, 4}, 1, 2, &source, fx.object.get());
  IPMFilterData data(1);
  ASSERT_EQ(0, fx.object->Preprocess(&source, 0));
  ASSERT_EQ(0, fx.object->FilterBuffer(&buffer, &data));
  EXPECT_EQ(32768u, buffer.pixels.Get(0, 0, 0));
  EXPECT_EQ(16383u, buffer.pixels.Get(2, 3, 1));
  // The conversion for the filter must work on a copy; the source buffer keeps its host values.
  EXPECT_EQ(32768u, source.pixels.Get(0, 0, 0));
}

TEST(IPMFilterObject, OtherBuffersTakeTheBlockPath) {
  Fixture fx(3, {0, 0, 32, 16}, {32, 16});
  fx.filter.transform = [](uint32_t v) { return v / 2; };
  HostBuffer source({0, 0, 32, 16}, 1, 1);
  source.pixels.Fill([](int32_t k, int32_t x, int32_t) { return uint32_t(40 * k + x); });
  // This buffer is not an IPMFilterBuffer, so FilterBuffer handles it through the block path,
  // recognizable by quality 4 where the cached path gives 2.
  PlainBuffer buffer({0, 0, 32, 16}, 1, 1, &source, tavRect{0, 0, 32, 16});
  IPMFilterData data(1);
  ASSERT_EQ(0, fx.object->FilterBuffer(&buffer, &data));
  EXPECT_EQ(4, fx.filter.lastFilter.quality);
  // Blue at x 31 is 80 + 31 = 111, halved to 55.
  EXPECT_EQ((80u + 31u) / 2, buffer.pixels.Get(2, 31, 3));
  // Without a source there is nothing to filter.
  PlainBuffer orphan({0, 0, 32, 16}, 1, 1, nullptr, tavRect{0, 0, 32, 16});
  // The call fails with 80 before reaching the filter.
  EXPECT_EQ(80, fx.object->FilterBuffer(&orphan, &data));
  // A buffer with an empty rectangle is left alone.
  KeptBuffer empty({0, 0, 0, 16}, 1, 1, &source, fx.object.get());
  // An empty rectangle counts as success. The filter count of 1 below covers this call and the one
  // without a source.
  EXPECT_EQ(0, fx.object->FilterBuffer(&empty, &data));
  EXPECT_EQ(1, fx.filter.filters);
}

TEST(IPMFilterObject, PostprocessHandsSourceAndResult) {
  Fixture fx(3);
  HostBuffer source({0, 0, 64, 48}, 4, 1);
  KeptBuffer buffer({0, 0, 64, 48}, 4, 1, &source, fx.object.get());
  // Works without an earlier Preprocess or FilterBuffer call, using the buffer's source and its
  // current pixels.
  ASSERT_EQ(0, fx.object->PostprocessBuffer(&buffer));
  EXPECT_EQ(1, fx.filter.postfilters);
  EXPECT_EQ(0.25, fx.filter.lastPostfilter.scale);
  // 64 / 4 = 16. The counting filter records a width only when it gets two different images, so
  // this also shows that source and result are separate.
  EXPECT_EQ(16, fx.filter.imageWidth);
}

TEST(IPMFilterObject, PreviewBuffersAreTheInstancesKind) {
  Fixture fx(3);
  HostBuffer source({0, 0, 64, 48}, 1, 1);
  const tavRect rect{0, 0, 32, 32};
  // The caller owns the returned buffers. They are declared after the source they refer to and are
  // therefore destroyed before it.
  std::unique_ptr<PreviewBufferFiltered> same(
      fx.object->CreatePreviewBuffer(&rect, 1, 3, &rect, &source, nullptr, nullptr));
  std::unique_ptr<PreviewBufferFiltered> other(
      fx.object->CreatePreviewBuffer(&rect, 1, 1, &rect, &source, nullptr, nullptr));
  ASSERT_NE(nullptr, dynamic_cast<IPMFilterBuffer*>(same.get()));
  ASSERT_NE(nullptr, dynamic_cast<IPMFilterBuffer*>(other.get()));
  EXPECT_EQ(fx.object.get(), same->GetFilterObject());
  EXPECT_EQ(&source, same->GetSourceBuffer());
  // The source is marked as in use as soon as buffers built on it exist.
  EXPECT_TRUE(source.IsInUse());
  EXPECT_FALSE(same->HasConversion());
  EXPECT_TRUE(other->HasConversion());  // a grey buffer is converted to RGB
  // The flag selects between the mode used for working, 3, and the mode the buffer presents, 1.
  EXPECT_EQ(3, other->GetImageMode(true));
  EXPECT_EQ(1, other->GetImageMode(false));
}

// ---------------------------------------------------------------------------------------------
// Mask display

struct RenderCase {
  // Runs the filter once on construction because the mask exists only after FilterBuffer. It
  // starts at its maximum everywhere, so a test has to set only the samples it cares about.
  RenderCase(int32_t bytes, tavRect rect, int32_t scale)
      : fx(bytes == 1 ? 3 : 11), source(rect, scale, bytes), buffer(rect, scale, bytes, &source, fx.object.get()) {
    IPMFilterData data(scale);
    fx.object->Preprocess(&source, 0);
    fx.object->FilterBuffer(&buffer, &data);  // makes the mask: the base effect 1.0 everywhere
  }
  void SetMask(int32_t x, int32_t y, uint32_t v) {
    _tavImage* m = buffer.GetMask();
    // x and y count from the buffer's first pixel, while the lookup takes image coordinates, so
    // the origin of tile 0 is added. Only plane 0 is written.
    uint8_t* p = fake::ImageSample(m, 0, m->tileRect[0].x + x, m->tileRect[0].y + y);
    if (tavImageBytesPerSample(m) == 1) {
      *p = uint8_t(v);
    } else {
      const uint16_t s = uint16_t(v);
      std::memcpy(p, &s, 2);
    }
  }
  Fixture fx;
  HostBuffer source;
  KeptBuffer buffer;
};

wxImage Canvas(int w, int h, unsigned char value) {
  wxImage image(w, h, false);
  // Sets the same value in all three channels of each pixel, so a later check can tell whether
  // Render touched it.
  std::memset(image.GetData(), value, size_t(w) * h * 3);
  return image;
}

TEST(IPMFilterBuffer, RedOverlayOverTheBuffer) {
  RenderCase c(1, {0, 0, 4, 3}, 1);
  c.buffer.pixels.Fill([](int32_t k, int32_t, int32_t) { return k == 0 ? 250u : k == 1 ? 160u : 70u; });
  c.SetMask(1, 1, 128);
  c.SetMask(2, 1, 0);
  wxImage out = Canvas(4, 3, 9);
  const tavRect r{0, 0, 4, 3};
  c.buffer.Render(out, &r, 1, 1, 18);
  // 128 over (250, 160, 70): red 128 + 250 x 127 / 255, the others x 127 / 255.
  EXPECT_EQ(252, out.GetRed(1, 1));
  // Fractions are cut off: 160 x 127 / 255 is 79.7 and gives 79, and 70 x 127 / 255 is 34.9 and
  // gives 34.
  EXPECT_EQ(79, out.GetGreen(1, 1));
  EXPECT_EQ(34, out.GetBlue(1, 1));
  // 0 leaves the buffer's own pixel, drawn as mode 0 (the composite).
  EXPECT_EQ(250, out.GetRed(2, 1));
  EXPECT_EQ(160, out.GetGreen(2, 1));
  EXPECT_EQ(70, out.GetBlue(2, 1));
  EXPECT_EQ(0, out.GetGreen(0, 0));  // 255 shows pure red
  for (int32_t mode : {19, 20}) {      // the mask has no second or third plane
    wxImage plain = Canvas(4, 3, 9);
    c.buffer.Render(plain, &r, 1, 1, mode);
    // The mask is 255 here, where the overlay of mode 18 would show green 0; the 160 proves that
    // the buffer itself was drawn.
    EXPECT_EQ(160, plain.GetGreen(0, 0));
  }
}

TEST(IPMFilterBuffer, GreyMaskModes) {
  RenderCase c(1, {0, 0, 4, 3}, 1);
  c.buffer.pixels.Fill([](int32_t k, int32_t, int32_t) { return k == 0 ? 250u : k == 1 ? 160u : 70u; });
  // The values run from 0 to 10 x 3 + 50 x 2 = 130, so they fit a byte, and each of the 12 samples
  // is different.
  for (int32_t x = 0; x < 4; ++x)
    for (int32_t y = 0; y < 3; ++y) c.SetMask(x, y, uint32_t(10 * x + 50 * y));
  const tavRect r{0, 0, 4, 3};
  wxImage zoomed = Canvas(8, 6, 9);
  c.buffer.Render(zoomed, &r, 2, 1, 15);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      // Zoom 2 repeats each mask sample in a 2 x 2 square: canvas pixel (7, 5) shows sample (3,
      // 2), which is 30 + 100 = 130.
      const int expected = 10 * (x / 2) + 50 * (y / 2);
      ASSERT_EQ(expected, zoomed.GetRed(x, y)) << x << "," << y;
      ASSERT_EQ(expected, zoomed.GetBlue(x, y));
    }
  // These modes draw nothing at all, not even the buffer, so the canvas keeps its 9.
  for (int32_t mode : {16, 17}) {
    wxImage untouched = Canvas(4, 3, 9);
    c.buffer.Render(untouched, &r, 1, 1, mode);
    EXPECT_EQ(9, untouched.GetRed(0, 0));
    EXPECT_EQ(9, untouched.GetGreen(3, 2));
  }
  // Half the display resolution: every second sample.
  wxImage half = Canvas(2, 2, 9);
  c.buffer.Render(half, &r, 1, 2, 15);
  // Canvas pixel (1, 0) takes mask sample (2, 0), which is 20, and (1, 1) takes (2, 2), which is
  // 20 + 100 = 120.
  EXPECT_EQ(20, half.GetRed(1, 0));
  EXPECT_EQ(120, half.GetRed(1, 1));
  // Other modes are the buffer's own.
  wxImage plain = Canvas(4, 3, 9);
  c.buffer.Render(plain, &r, 1, 1, 3);
  EXPECT_EQ(70, plain.GetRed(0, 0));  // mode 3: the blue channel as grey
  EXPECT_EQ(70, plain.GetGreen(0, 0));
}

TEST(IPMFilterBuffer, SixteenBitMaskUsesTheHighByte) {
  RenderCase c(2, {0, 0, 4, 3}, 1);
  // The low byte is full on purpose: dropping it gives 0x80 = 128, while rounding up would give
  // 129.
  c.SetMask(0, 0, 0x80FF);
  wxImage out = Canvas(4, 3, 9);
  const tavRect r{0, 0, 4, 3};
  c.buffer.Render(out, &r, 1, 1, 15);
  EXPECT_EQ(128, out.GetRed(0, 0));
  EXPECT_EQ(255, out.GetRed(1, 0));
}

TEST(IPMFilterBuffer, NoMaskDrawnOutsideTheBufferOrWithoutOne) {
  RenderCase c(1, {0, 0, 4, 3}, 1);
  wxImage out = Canvas(5, 3, 9);
  // One column too wide for the buffer. Nothing is drawn, not even the pixels that do lie inside
  // it.
  const tavRect beyond{0, 0, 5, 3};
  c.buffer.Render(out, &beyond, 1, 1, 15);
  EXPECT_EQ(9, out.GetRed(0, 0));
  Fixture fx(3);
  HostBuffer source({0, 0, 4, 3}, 1, 1);
  // No FilterBuffer call has been made for this buffer, so it has no mask and mode 15 leaves the
  // canvas as it was.
  KeptBuffer fresh({0, 0, 4, 3}, 1, 1, &source, fx.object.get());
  const tavRect r{0, 0, 4, 3};
  wxImage none = Canvas(4, 3, 9);
  fresh.Render(none, &r, 1, 1, 15);
  EXPECT_EQ(9, none.GetRed(0, 0));
  KeptBuffer alien({0, 0, 4, 3}, 1, 1, &source, nullptr);  // no filter object to ask
  alien.pixels.Fill([](int32_t k, int32_t, int32_t) { return k == 0 ? 250u : 20u; });
  // The same canvas is used again; it still holds 9 everywhere, so the new values come from this
  // call.
  alien.Render(none, &r, 1, 1, 15);
  EXPECT_EQ(250, none.GetRed(0, 0));  // drawn as the buffer: mode 15 is the composite
  EXPECT_EQ(20, none.GetGreen(0, 0));
}

// The host's 16-bit range (0..32768) and the filters' (0..65535): every value both ways, in rows
// whose lengths put values both in the eight-sample groups and in the rest, converted in place
// and into another row, against the truncated products v x 65535 / 32768 (at most 65535) and
// v x 32768 / 65535.
TEST(HostRange16, RowsConvertEveryValueLikeTheTruncatedProducts) {
  std::vector<uint16_t> all(65536);
  // The counter is wider than 16 bits because it has to reach 65536 for the loop to end.
  for (uint32_t v = 0; v < 65536; ++v) all[v] = uint16_t(v);
  // 65536 divides evenly by eight, 65533 leaves five samples over, and rows of 7 never fill a
  // group, so they use the remainder code alone.
  for (const int32_t length : {65536, 65533, 7}) {
    SCOPED_TRACE(length);
    for (int32_t start = 0; start < 65536; start += length) {
      // The last row is shorter when the length does not divide 65536: 3 samples for 65533 and 2
      // for 7.
      const int32_t n = std::min<int32_t>(length, 65536 - start);
      std::vector<uint16_t> filter(all.begin() + start, all.begin() + start + n), host(n);
      // Source and destination are the same row here, while the host conversion below writes to a
      // separate one.
      tav::hostrange::ToFilterRow(filter.data(), filter.data(), n);
      tav::hostrange::ToHostRow(all.data() + start, host.data(), n);
      for (int32_t i = 0; i < n; ++i) {
        // The products stay below 2 to the power of 32 and are exact in a double, so the expected
        // values can be truncated directly.
        const double v = start + i;
        const uint16_t wantFilter = uint16_t(std::min(65535.0, std::trunc(v * 65535.0 / 32768.0)));
        const uint16_t wantHost = uint16_t(std::trunc(v * 32768.0 / 65535.0));
        // Reports the first wrong value with both conversions and stops, since one error in a
        // formula could otherwise produce thousands of messages.
        if (filter[i] != wantFilter || host[i] != wantHost) {
          ADD_FAILURE() << "value " << v << ": " << filter[i] << " for " << wantFilter << ", " << host[i] << " for "
                        << wantHost;
          return;
        }
      }
    }
  }
}

}  // namespace
