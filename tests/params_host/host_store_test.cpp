// The host parameter store: its class information, the host's handle variable, and the
// host-side types that are never persisted.
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "FlatRecord.h"
#include "HostSupport.h"

namespace {

using namespace tav_params;

// The store is reached only by its class name, so this fails if the class drops out of wxWidgets'
// run-time class table. IsKindOf checks the base registered there, dynamic_cast the real C++ type.
TEST(HostStore, MadeByClassNameAsAnEmptyUnboundStore) {
  wxObject* made = wxCreateDynamicObject("DynamicParametersHostIPM");
  ASSERT_NE(nullptr, made);
  EXPECT_TRUE(made->IsKindOf(wxCLASSINFO(DynamicParametersCommon)));
  DynamicParametersHostIPM* store = dynamic_cast<DynamicParametersHostIPM*>(made);
  ASSERT_NE(nullptr, store);
  EXPECT_EQ(0u, store->GetCount());
  EXPECT_EQ(0, store->GetError());
  // The caller owns what wxCreateDynamicObject returns; wxObject's virtual destructor makes
  // deleting through the base pointer correct.
  delete made;
}

TEST(HostStore, TheHostsVariableAlwaysNamesTheStoresHandle) {
  StandinHost host;
  host.handles.BeginSequence();
  Handle parameters = nullptr;
  {
    // The variable is null on entry, so the constructor makes a handle of the given size and
    // stores it through the pointer.
    DynamicParametersHostIPM store(&parameters, host.handles.Procs(), 2048);
    ASSERT_NE(nullptr, parameters);
    EXPECT_EQ(2048, host.handles.GetSize(parameters));
    // By the layout TransientRecord uses (24-byte head, name with its NUL, one byte), ten names
    // take 48 bytes each and forty take 49: 2440 bytes before a single value is counted.
    for (int i = 0; i < 50; ++i) store.SetInt(wxString::Format("lup3::Vignette.slider%d", i), i, false);
  }  // more than 2048 bytes: the small handle is replaced
  ASSERT_NE(nullptr, parameters);
  EXPECT_EQ(4096, host.handles.GetSize(parameters));
  EXPECT_TRUE(host.handles.CheckBalance({parameters}).empty());
  {
    // The variable now holds a filled handle, so this constructor loads the 50 records instead of
    // starting empty.
    DynamicParametersHostIPM store(&parameters, host.handles.Procs(), 2048);
    EXPECT_EQ(50u, store.GetCount());
    EXPECT_EQ(42, store.GetIntValue("lup3::Vignette.slider42"));
  }
  // A store leaves its handle alive when it is destroyed, which is how the second one could read
  // it; the test has to dispose of it.
  host.handles.Dispose(parameters);

  // Without a variable or procedures the store is unbound and writes nothing.
  DynamicParametersHostIPM unbound(nullptr, host.handles.Procs(), 2048);
  // A default-constructed store reports 0, whereas one given a null variable reports this error
  // through GetError.
  EXPECT_EQ(-30100, unbound.GetError());
}

TEST(HostStore, LookupTablesAreCopiedInAndOut) {
  DynamicParametersHostIPM store;
  double elements[4] = {0.0, 0.25, 0.5, 1.0};
  // Four elements of 8 bytes, the size of a double, so 32 bytes are to be copied.
  tavLUT lut{4, 8, elements};
  store.SetLUT("f.curve", lut);
  EXPECT_FALSE(store.GetParam("f.curve")->IsRegistered());
  elements[1] = 9.0;  // the store holds its own copy

  // The element pointer starts null; GetLUT supplies the buffer, which the caller releases with
  // std::free.
  tavLUT out{0, 8, nullptr};
  ASSERT_TRUE(store.GetLUT("f.curve", &out));
  ASSERT_EQ(4, out.count);
  EXPECT_EQ(0.25, static_cast<double*>(out.elements)[1]);

  // Only this second call carries the 9.0 into the store; until then the stored table still read
  // 0.25.
  store.SetLUT("f.curve", lut);
  ASSERT_TRUE(store.GetLUT("f.curve", &out));
  EXPECT_EQ(9.0, static_cast<double*>(out.elements)[1]);
  std::free(out.elements);

  store.SetInt("f.n", 1, false);
  store.SetLUT("f.n", lut);  // another type: nothing
  EXPECT_EQ(kParamInt, store.GetParam("f.n")->GetType());
  // A parameter of another type and a missing name give the same answer, false.
  EXPECT_FALSE(store.GetLUT("f.n", &out));
  EXPECT_FALSE(store.GetLUT("f.missing", &out));
}

TEST(HostStore, HistogramsSetHereTellNobodyAndANullOneChangesNothing) {
  DynamicParametersHostIPM store;
  store.SetHistogram("f.hist", nullptr);  // missing: 4 channels of 256 zero bins
  const ParamObject* p = store.GetParam("f.hist");
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(kParamHistogram, p->GetType());
  EXPECT_EQ(4, static_cast<const HistogramParam*>(p)->GetValue().channels);
  EXPECT_EQ(256, static_cast<const HistogramParam*>(p)->GetValue().bins);

  RecordingListener listener;
  store.Bind("f.hist", &listener, false);
  // One block of 384 doubles serves three channels of 128 bins, so bins[5] is bin 5 of channel 0.
  // The fourth channel pointer stays null because the count is 3.
  std::vector<double> bins(3 * 128, 0.0);
  bins[5] = 17.0;
  HistogramRecord h{3, 128, {bins.data(), bins.data() + 128, bins.data() + 256, nullptr}};
  store.SetHistogram("f.hist", &h);
  // This reference points into the stored parameter, so the checks after the later null call see
  // its current state. It relies on that call leaving the parameter object in place.
  const HistogramRecord& held = static_cast<const HistogramParam*>(store.GetParam("f.hist"))->GetValue();
  EXPECT_EQ(3, held.channels);
  EXPECT_EQ(128, held.bins);
  EXPECT_EQ(17.0, held.channel[0][5]);
  EXPECT_TRUE(listener.calls.empty());
  // Replacing the value keeps the binding, even though the listener was not called.
  EXPECT_TRUE(store.GetParam("f.hist")->IsRegistered());

  // Null creates the default 4 by 256 histogram only for a missing name; here the 3 by 128 one
  // must survive.
  store.SetHistogram("f.hist", nullptr);
  EXPECT_EQ(3, held.channels);
  EXPECT_EQ(17.0, held.channel[0][5]);

  store.SetInt("f.n", 1, false);
  store.SetHistogram("f.n", &h);
  EXPECT_EQ(kParamInt, store.GetParam("f.n")->GetType());
}

TEST(HostStore, BitmapHandlesAreKeptByPointer) {
  static const unsigned char kBytes[2] = {'B', 'M'};
  // The store keeps just the address, so these are static and outlive it. Both share the same
  // bytes, which leaves the pointer as the only way to tell them apart below.
  static const _tavBitmapHandle kFirst{1, kBytes, 2}, kSecond{2, kBytes, 2};
  DynamicParametersHostIPM store;
  const _tavBitmapHandle* out = nullptr;
  EXPECT_FALSE(store.GetBmpHandle("f.logo", &out));
  store.SetBmpHandle("f.logo", &kFirst);
  ASSERT_TRUE(store.GetBmpHandle("f.logo", &out));
  EXPECT_EQ(&kFirst, out);
  store.SetBmpHandle("f.logo", &kSecond);
  ASSERT_TRUE(store.GetBmpHandle("f.logo", &out));
  EXPECT_EQ(&kSecond, out);
  EXPECT_FALSE(store.GetParam("f.logo")->IsRegistered());
  store.SetInt("f.n", 1, false);
  store.SetBmpHandle("f.n", &kFirst);
  EXPECT_FALSE(store.GetBmpHandle("f.n", &out));
  EXPECT_FALSE(store.GetBitmap("f.n").IsOk());
}

// A non-null starting value for the output pointer, so that finding null afterwards proves
// GetBmpHandle wrote it.
const _tavBitmapHandle kNoImage{0, nullptr, 0};

// Records of the never-persisted types, as another program might have left them in a handle.
std::vector<unsigned char> TransientRecord(const char* name, int type, size_t valueBytes) {
  const size_t n = std::strlen(name) + 1;
  // The size is head, name, one byte and value: 24+6+1+16 = 47 for "f.lut" and 24+7+1+3 = 35 for
  // "f.logo". The filler is non-zero, so value bytes taken over by mistake would show.
  std::vector<unsigned char> r(24 + n + 1 + valueBytes, 0x5A);
  PutLE64(&r[0], int64_t(r.size()));
  // The stored name length includes the terminating NUL.
  PutLE64(&r[8], int64_t(n));
  r[16] = static_cast<unsigned char>(type);
  std::memcpy(&r[24], name, n);
  // This byte comes back as the registered state, which the test below checks on "f.lut".
  r[24 + n] = 1;
  return r;
}

TEST(HostStore, LookupTableAndImageRecordsLoadEmptyAndAreNotWrittenBack) {
  StandinHost host;
  std::vector<unsigned char> bytes(24, 0);
  for (const auto& r : {TransientRecord("f.lut", 13, 16), TransientRecord("f.logo", 14, 3)})
    bytes.insert(bytes.end(), r.begin(), r.end());
  // The header holds the total size at 0, the used size at 8 and the record count at 16. With both
  // records the two sizes are 24+47+35 = 106.
  PutLE64(&bytes[0], int64_t(bytes.size()));
  PutLE64(&bytes[8], int64_t(bytes.size()));
  PutLE64(&bytes[16], 2);
  Handle parameters = host.handles.NewFromBytes(bytes.data(), bytes.size());
  {
    DynamicParametersHostIPM store(&parameters, host.handles.Procs(), 2048);
    ASSERT_EQ(2u, store.GetCount());
    tavLUT lut{0, 8, nullptr};
    ASSERT_TRUE(store.GetLUT("f.lut", &lut));
    // The table's dimensions do not come from the record's 16 value bytes, which are all filler.
    EXPECT_EQ(2048, lut.count);
    EXPECT_EQ(8, lut.elementSize);
    std::free(lut.elements);
    EXPECT_TRUE(store.GetParam("f.lut")->IsRegistered());
    const _tavBitmapHandle* image = &kNoImage;
    ASSERT_TRUE(store.GetBmpHandle("f.logo", &image));
    EXPECT_EQ(nullptr, image);
    EXPECT_FALSE(store.GetBitmap("f.logo").IsOk());
  }
  // Read after the store is gone: used bytes have dropped from 106 to 24 and the count from 2 to
  // 0.
  const std::vector<uint8_t> after = host.handles.Bytes(parameters);
  EXPECT_EQ(24, GetLE64(&after[8]));  // used bytes: the header only
  EXPECT_EQ(0, GetLE64(&after[16]));
  host.handles.Dispose(parameters);
}

}  // namespace
