/*
 * Checks the parameter types that hold a histogram, a lookup table or a bitmap handle instead of a
 * scalar. The helpers build source records over arrays the test owns; the tests pass these to a
 * parameter, then compare array addresses as well as contents to see when storage is reused.
 * Saving and restoring differ by type: a lookup table gets its saved content back, while a
 * histogram keeps the newer bins. None of the three adds a record or a descriptor text, though
 * flattening still writes eight zero bytes.
 */
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "DataParams.h"
#include "TestSupport.h"

namespace {

// A histogram of `channels` x `bins` whose bins hold base + channel * 1000 + bin.
struct HistogramFixture {
  // The record points into these vectors, so the fixture must outlive its use, and a copied
  // fixture would still point at the original's bins.
  std::vector<std::vector<double>> data;
  HistogramRecord record{};
  HistogramFixture(int channels, int bins, double base = 0.0) {
    record.channels = channels;
    record.bins = bins;
    data.resize(size_t(channels));
    for (int c = 0; c < channels; ++c) {
      for (int b = 0; b < bins; ++b) data[size_t(c)].push_back(base + c * 1000 + b);
      // The pointer is taken after the channel is filled, because push_back may move the bins
      // while they grow.
      record.channel[c] = data[size_t(c)].data();
    }
  }
};

// The array comes from malloc because CopyLUT and GetValue may replace it; the caller frees
// whatever the table holds at the end.
tavLUT MallocLUT(int32_t count, int32_t elementSize, unsigned char fill) {
  tavLUT lut{count, elementSize, std::malloc(size_t(count) * size_t(elementSize))};
  std::memset(lut.elements, fill, size_t(count) * size_t(elementSize));
  return lut;
}

TEST(HistogramParamValue, ReshapesOnlyWhenTheShapeChangesAndTellsTheListener) {
  RecordingListener l;
  // A null record at construction gives 4 x 256 zero bins, unlike SetValue(nullptr) below, which
  // gives a 0 x 0 shape.
  HistogramParam p(nullptr);
  EXPECT_EQ(4, p.GetValue().channels);
  EXPECT_EQ(256, p.GetValue().bins);
  EXPECT_EQ(0.0, p.GetValue().channel[3][255]);
  p.Bind(&l, false);

  HistogramFixture first(4, 256, 1.0);
  p.SetValue(&first.record);
  const double* array = p.GetValue().channel[0];
  HistogramFixture second(4, 256, 2.0);
  p.SetValue(&second.record);
  EXPECT_EQ(array, p.GetValue().channel[0]);  // same shape: arrays reused
  EXPECT_EQ(2.0 + 3000 + 7, p.GetValue().channel[3][7]);

  HistogramFixture smaller(3, 128);
  p.SetValue(&smaller.record);
  EXPECT_EQ(3, p.GetValue().channels);
  EXPECT_EQ(128, p.GetValue().bins);
  // One call for each of the three SetValue calls, so the one that reused the arrays was reported
  // too.
  ASSERT_EQ(3u, l.calls.size());
  EXPECT_EQ(12, l.calls.back().type);

  // A shape the record cannot hold is refused and changes nothing.
  HistogramFixture five(4, 2);
  // The count is raised by hand so that the fixture's constructor stores no fifth channel pointer.
  five.record.channels = 5;
  EXPECT_EQ(-50, p.SetValue(&five.record));
  five.record.channels = 2;
  five.record.bins = -1;
  EXPECT_EQ(-50, p.SetValue(&five.record));
  EXPECT_EQ(3, p.GetValue().channels);

  p.SetValue(nullptr);
  EXPECT_EQ(0, p.GetValue().channels);
  EXPECT_EQ(0, p.GetValue().bins);
  HistogramParam empty(nullptr);
  empty.SetValue(nullptr);
  EXPECT_TRUE(empty.IsEqual(&p));
}

TEST(HistogramParamValue, CloneComparesByBinsAndRestoreKeepsTheNewer) {
  HistogramFixture h(2, 4);
  HistogramParam p(&h.record);
  std::unique_ptr<ParamObject> clone(p.Clone());
  EXPECT_TRUE(clone->IsEqual(&p));
  p.SaveValue();
  HistogramFixture newer(2, 4, 0.5);
  p.SetValue(&newer.record);
  EXPECT_FALSE(clone->IsEqual(&p));
  p.RestoreValue();
  EXPECT_EQ(0.5, p.GetValue().channel[0][0]);
  // The record still points at h.data, so the NaN reaches the new parameter as channel 1, bin 2.
  h.data[1][2] = NAN;
  HistogramParam withNan(&h.record);
  EXPECT_FALSE(withNan.IsEqual(&withNan));
}

TEST(LUTParamValue, CopiesReuseArraysOfTheSameShape) {
  tavLUT source = MallocLUT(2048, 8, 0x11);
  LUTParam p(&source);
  std::unique_ptr<ParamObject> clone(p.Clone());
  EXPECT_TRUE(clone->IsEqual(&p));
  // Byte 100 lies in entry 12 of the 8-byte elements; one differing byte is enough to make the
  // tables unequal.
  static_cast<unsigned char*>(source.elements)[100] = 0x22;
  p.SetValue(&source);
  EXPECT_FALSE(clone->IsEqual(&p));

  tavLUT same = MallocLUT(2048, 8, 0);
  void* const sameArray = same.elements;
  p.GetValue(&same);
  EXPECT_EQ(sameArray, same.elements);
  EXPECT_EQ(0x22, static_cast<unsigned char*>(same.elements)[100]);

  tavLUT other = MallocLUT(16, 8, 0);
  p.GetValue(&other);
  EXPECT_EQ(2048, other.count);
  EXPECT_EQ(0x22, static_cast<unsigned char*>(other.elements)[100]);

  CopyLUT(&other, nullptr);
  EXPECT_EQ(0, other.count);
  EXPECT_EQ(8, other.elementSize);
  EXPECT_EQ(nullptr, other.elements);

  // A malformed source leaves an empty table rather than a huge copy.
  tavLUT bad{-1, 8, source.elements};
  CopyLUT(&same, &bad);
  EXPECT_EQ(0, same.count);
  EXPECT_EQ(nullptr, same.elements);

  std::free(source.elements);
  std::free(same.elements);
  std::free(other.elements);
}

TEST(LUTParamValue, SaveAndRestoreCopyTheTable) {
  tavLUT a = MallocLUT(4, 8, 1);
  tavLUT b = MallocLUT(4, 8, 2);
  LUTParam p(&a);
  p.SaveValue();
  p.SetValue(&b);
  p.RestoreValue();
  LUTParam expected(&a);
  EXPECT_TRUE(expected.IsEqual(&p));
  std::free(a.elements);
  std::free(b.elements);
}

TEST(TransientParams, LeaveNoRecordAndNoText) {
  HistogramParam h(nullptr);
  LUTParam l(static_cast<const tavLUT*>(nullptr));
  BmpHandleParam b;
  RecordingWriter w;
  for (ParamObject* p : std::initializer_list<ParamObject*>{&h, &l, &b}) {
    EXPECT_EQ(0, p->GetFlatSize("name"));
    // The filler shows that the zeros come from Flatten: a buffer needs eight bytes even though
    // the reported size is 0.
    std::vector<unsigned char> bytes(8, 0xA5);
    EXPECT_EQ(0, p->Flatten(reinterpret_cast<FlatParamRecord*>(bytes.data()), "name"));
    EXPECT_EQ(std::vector<unsigned char>(8, 0), bytes);
    EXPECT_EQ(-50, p->Flatten(nullptr, "name"));
    EXPECT_EQ(0, p->WriteDescriptor(&w, "name"));
    EXPECT_EQ(0, p->FromString("(1,2,3)", true));
  }
  EXPECT_TRUE(w.items.empty());
}

TEST(BmpHandleParamValue, ComparesByEntryNotByBytes) {
  static const unsigned char bytes[4] = {'B', 'M', 0, 0};
  // Both entries share the same bytes and length and differ in the first field alone, so that
  // field must decide the comparison.
  static const _tavBitmapHandle one{1, bytes, 4}, two{2, bytes, 4};
  BmpHandleParam a(&one), b(&two), c(&one);
  EXPECT_FALSE(a.IsEqual(&b));
  EXPECT_TRUE(a.IsEqual(&c));
  a.SaveValue();
  BmpHandleParam empty;
  EXPECT_EQ(nullptr, empty.GetValue());
  RecordingListener l;
  a.Bind(&l, false);
  a.NotifyListener("x", &l);
  EXPECT_TRUE(l.calls.empty());
}

}  // namespace
