// The built-in host record: every parameter slot against the store, the image slots against the
// kernels, progress and cancel, and the product filter base over a real host record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "DataParams.h"
#include "DynamicControlInterface.h"
#include "HostStore.h"
#include "VUROziz.h"
#include "ipmLUFilter.h"
#include "tavBlur.h"
#include "tavHostInterface.h"

namespace {

// Seeds and checks use the full key directly on the store, while the slot calls pass just "p". A
// case therefore passes only if the host turns "p" into kId, a dot and the name.
const wxString kId = "lup3::Test";
const wxString kFull = "lup3::Test.p";

using Seed = std::function<void(DynamicParametersCommon&)>;
using Call = std::function<int(tavHostInterface&)>;

// The element pointer stays null until SetUpTestSuite fills it in, so the rows that use this table
// depend on that step having run.
tavLUT g_lut{2, 8, nullptr};
double g_lutValues[2] = {0.25, 0.5};
double g_bins[4][256] = {};
// The four channel pointers refer to the rows of g_bins, so both objects need static lifetime for
// as long as a slot may read them.
_tavHistogram g_histogram{4, 256, {g_bins[0], g_bins[1], g_bins[2], g_bins[3]}, nullptr};
// The store keeps the address of this handle rather than a copy, so the object has to outlive
// every store it is put into. That is why it sits at namespace scope.
const _tavBitmapHandle g_bitmap{42, reinterpret_cast<const unsigned char*>("BM"), 2};

void SeedInt(DynamicParametersCommon& s) { s.SetInt(kFull, 5, false); }
void SeedString(DynamicParametersCommon& s) { s.SetString(kFull, "text", false); }

// One row describes one slot. The test builds a fresh store for each state, so the expected
// results do not depend on each other. A createdType of 0 covers getters as well as setters that
// answer 0 but store nothing.
struct SlotCase {
  const char* name;
  Seed seedSame;   // a parameter of the slot's own type (or any, for slots that serve nothing)
  Call call;       // calls the slot for the name "p"
  int missing;     // result on an empty store
  int otherType;   // result when "p" holds a string (an int for the string slots)
  int found;       // result after seedSame
  int createdType; // what a missing name holds afterwards (0: nothing)
};

// Served getters answer 16 for a missing name or a wrong type and 0 once a matching parameter
// exists. Setters answer 0 in all three states. Slots that serve nothing are visible by their
// rows: the curve getter gives 16 even in the found state, and its setter gives 0 with createdType
// 0. GetHistogram, GetString and RemoveParameter also give 16 with a matching parameter present.
// The GetLUT call frees its output on failure too, which is harmless while the pointer is still
// null.
const std::vector<SlotCase> kSlotCases = {
    {"GetInt", SeedInt, [](tavHostInterface& h) { int v = 0; return h.getIntParameter("p", &v); }, 16, 16, 0, 0},
    {"SetInt", SeedInt, [](tavHostInterface& h) { return h.setIntParameter("p", 9); }, 0, 0, 0, kParamInt},
    {"GetDouble", [](DynamicParametersCommon& s) { s.SetDouble(kFull, 1.5, false); },
     [](tavHostInterface& h) { double v = 0; return h.getDoubleParameter("p", &v); }, 16, 16, 0, 0},
    {"SetDouble", SeedInt, [](tavHostInterface& h) { return h.setDoubleParameter("p", 2.5); }, 0, 0, 0, kParamDouble},
    {"GetBool", [](DynamicParametersCommon& s) { s.SetBool(kFull, true, false); },
     [](tavHostInterface& h) { bool v = false; return h.getBoolParameter("p", &v); }, 16, 16, 0, 0},
    {"SetBool", SeedInt, [](tavHostInterface& h) { return h.setBoolParameter("p", true); }, 0, 0, 0, kParamBool},
    {"GetColor", [](DynamicParametersCommon& s) { s.SetColour(kFull, wxColour(1, 2, 3), false); },
     [](tavHostInterface& h) { tavColor c{}; return h.getColorParameter("p", &c); }, 16, 16, 0, 0},
    {"SetColor", SeedInt, [](tavHostInterface& h) { tavColor c{1, 1, 1}; return h.setColorParameter("p", &c); }, 0, 0, 0,
     kParamColor},
    {"GetPoint", [](DynamicParametersCommon& s) { s.SetPoint(kFull, wxPoint(1, 2), false); },
     [](tavHostInterface& h) { tavPoint p{}; return h.getPointParameter("p", &p); }, 16, 16, 0, 0},
    {"SetPoint", SeedInt, [](tavHostInterface& h) { tavPoint p{3, 4}; return h.setPointParameter("p", &p); }, 0, 0, 0,
     kParamPoint},
    {"GetCurve", SeedInt, [](tavHostInterface& h) { return h.getCurveParameter("p", nullptr); }, 16, 16, 16, 0},
    {"SetCurve", SeedInt, [](tavHostInterface& h) { return h.setCurveParameter("p", nullptr); }, 0, 0, 0, 0},
    {"GetHistogram", [](DynamicParametersCommon& s) { HostStoreSetHistogram(s, kFull, nullptr); },
     [](tavHostInterface& h) { return h.getHistogramParameter("p", &g_histogram); }, 16, 16, 16, 0},
    {"SetHistogram", SeedInt, [](tavHostInterface& h) { return h.setHistogramParameter("p", &g_histogram); }, 0, 0, 0,
     kParamHistogram},
    {"GetLUT", [](DynamicParametersCommon& s) { HostStoreSetLUT(s, kFull, g_lut); },
     [](tavHostInterface& h) { tavLUT out{0, 8, nullptr}; const int r = h.getLUTParameter("p", &out); free(out.elements); return r; },
     16, 16, 0, 0},
    {"SetLUT", SeedInt, [](tavHostInterface& h) { return h.setLUTParameter("p", &g_lut); }, 0, 0, 0, kParamLUT},
    {"GetBitmapHandle", [](DynamicParametersCommon& s) { HostStoreSetBmpHandle(s, kFull, &g_bitmap); },
     [](tavHostInterface& h) { const _tavBitmapHandle* b = nullptr; return h.getBitmapHandleParameter("p", &b); }, 16, 16, 0,
     0},
    {"SetBitmapHandle", SeedInt, [](tavHostInterface& h) { return h.setBitmapHandleParameter("p", &g_bitmap); }, 0, 0, 0,
     kParamBmpHandle},
    {"GetString", SeedString, [](tavHostInterface& h) { const char* t = nullptr; return h.getStringParameter("p", &t); }, 16,
     16, 16, 0},
    {"SetString", SeedString, [](tavHostInterface& h) { return h.setStringParameter("p", "t\xc3\xa9xt"); }, 0, 0, 0,
     kParamString},
    {"GetBeacon", SeedInt, [](tavHostInterface& h) { return h.getBeaconHandleParameter("p", nullptr); }, 16, 16, 16, 0},
    {"SetBeacon", SeedInt, [](tavHostInterface& h) { return h.setBeaconHandleParameter("p", nullptr); }, 0, 0, 0, 0},
    {"GetBinary", SeedInt,
     [](tavHostInterface& h) { const unsigned char* d = nullptr; unsigned long n = 0; return h.getBinaryParameter("p", &d, &n); },
     16, 16, 16, 0},
    {"SetBinary", SeedInt, [](tavHostInterface& h) { return h.setBinaryParameter("p", nullptr, 0); }, 0, 0, 0, 0},
    {"GetImageInfo", SeedInt, [](tavHostInterface& h) { return h.getImageInfoData(nullptr); }, 0, 0, 0, 0},
    {"GetStringArray", SeedInt, [](tavHostInterface& h) { return h.getStringArrayParameter("p", nullptr); }, 16, 16, 16, 0},
    {"SetStringArray", SeedInt, [](tavHostInterface& h) { return h.setStringArrayParameter("p", nullptr); }, 0, 0, 0, 0},
    {"RemoveParameter", SeedInt, [](tavHostInterface& h) { return h.removeParameter("p"); }, 16, 16, 16, 0},
};

class ParameterSlots : public ::testing::TestWithParam<SlotCase> {
 protected:
  // Runs once before the first case. The GetLUT seed and the SetLUT call both read the elements
  // through g_lut, so they need the pointer set by then.
  static void SetUpTestSuite() { g_lut.elements = g_lutValues; }
};

TEST_P(ParameterSlots, AnswerForEachStateOfTheStore) {
  const SlotCase& c = GetParam();
  // GetImageInfo is the one row that answers 0 without a context or a store; the others must
  // answer 2 there.
  const bool isInfo = std::string(c.name) == "GetImageInfo";

  {  // a record without a host behind it
    DynamicParametersCommon store;
    VUROziz host(nullptr, kId, &store);
    // Works on a copy, so clearing the context leaves the host's own record intact. The copied
    // suite pointers still lead to the same slot functions.
    _tavHost orphan = *host.GetHostRecord();
    orphan.context = nullptr;
    tavHostInterface h(&orphan);
    EXPECT_EQ(isInfo ? 0 : 2, c.call(h)) << "no context";
  }
  {  // no store
    // Here the context is valid and the store is null, which has to give the same answer as a
    // missing context.
    VUROziz host(nullptr, kId, nullptr);
    tavHostInterface h(host.GetHostRecord());
    EXPECT_EQ(isInfo ? 0 : 2, c.call(h)) << "no store";
  }
  {  // missing, and what a setter creates
    DynamicParametersCommon store;
    VUROziz host(nullptr, kId, &store);
    tavHostInterface h(host.GetHostRecord());
    EXPECT_EQ(c.missing, c.call(h)) << "missing";
    // Looks the parameter up by its full name although the slot was given "p", so this also checks
    // the prefix on the setter path.
    ParamObject* made = store.GetParam(kFull);
    EXPECT_EQ(c.createdType, made != nullptr ? made->GetType() : 0) << "created";
    // The count catches a parameter created under some other key. SetInt must leave exactly one
    // entry, while SetCurve answers 0 and must leave the store empty.
    EXPECT_EQ(c.createdType != 0 ? 1u : 0u, store.GetCount());
  }
  {  // another type: answered, and the stored parameter keeps its type
    DynamicParametersCommon store;
    // Matches by substring, so the string array slots are seeded with an int as well, just like
    // GetString and SetString.
    const bool stringSlot = std::string(c.name).find("String") != std::string::npos;
    if (stringSlot) SeedInt(store); else SeedString(store);
    VUROziz host(nullptr, kId, &store);
    tavHostInterface h(host.GetHostRecord());
    EXPECT_EQ(c.otherType, c.call(h)) << "other type";
    // Setters reach this line after answering 0. SetInt on a stored string, for example, reports
    // success, yet the parameter must still be of type kParamString.
    EXPECT_EQ(stringSlot ? kParamInt : kParamString, store.GetParam(kFull)->GetType());
  }
  {  // found
    DynamicParametersCommon store;
    c.seedSame(store);
    VUROziz host(nullptr, kId, &store);
    tavHostInterface h(host.GetHostRecord());
    EXPECT_EQ(c.found, c.call(h)) << "found";
    // Matters most for RemoveParameter, which answers 16 and must leave the parameter in place.
    EXPECT_NE(nullptr, store.GetParam(kFull)) << "still stored";
  }
}

// The row name becomes the suffix of the test name, so it has to be unique and made of characters
// GoogleTest accepts, in practice letters and digits.
INSTANTIATE_TEST_SUITE_P(HostRecord, ParameterSlots, ::testing::ValuesIn(kSlotCases),
                         [](const auto& info) { return std::string(info.param.name); });

class HostRecord : public ::testing::Test {
 protected:
  // The declaration order matters: the host takes the address of the store, and the interface
  // takes the host's record. Members are destroyed in reverse, so neither is left pointing at a
  // dead object. Each test gets its own set.
  DynamicParametersCommon store;
  VUROziz host{nullptr, "lup3::Vignette", &store};
  tavHostInterface h{host.GetHostRecord()};
};

TEST_F(HostRecord, RecordFields) {
  _tavHost* r = host.GetHostRecord();
  EXPECT_EQ(1, r->version);
  // The context is the way back from the plain record to its host object. This is what lets
  // several hosts share the same suite tables, as the last check here shows.
  EXPECT_EQ(&host, r->context);
  EXPECT_STREQ("TAV.IPM.IN.PS", r->hostId);
  EXPECT_EQ(1, r->parameterSuite->version);
  EXPECT_EQ(1, r->reservedSuite->version);
  EXPECT_EQ(0, r->reservedSuite->reserved1(r));
  EXPECT_EQ(1, r->fileSuite->version);
  EXPECT_EQ(1, r->imageSuite->version);
  EXPECT_NE(nullptr, r->parameterSuite->removeParameter);
  VUROziz other(nullptr, "lup3::Fog", &store);
  EXPECT_EQ(r->parameterSuite, other.GetHostRecord()->parameterSuite);  // shared static tables
}

// The prefix is the filter id plus one dot, and dots inside the name are kept as they are. With an
// empty id the dot is dropped too, so "Reset" stays "Reset" instead of becoming ".Reset".
TEST_F(HostRecord, FullNamesArePrefixedWithTheFilterId) {
  EXPECT_EQ("lup3::Vignette.Reset", host.GetFullName("Reset"));
  EXPECT_EQ("lup3::Vignette.a.b", host.GetFullName("a.b"));
  VUROziz bare(nullptr, "", &store);
  EXPECT_EQ("Reset", bare.GetFullName("Reset"));
  // This host writes to the same store as the fixture's host. Its empty id puts the value under
  // the bare key, apart from the "lup3::Vignette." names.
  tavHostInterface b(bare.GetHostRecord());
  EXPECT_EQ(0, b.setIntParameter("slider1val", 4));
  EXPECT_EQ(4, store.GetIntValue("slider1val"));
}

TEST_F(HostRecord, ValuesTravelBothWays) {
  EXPECT_EQ(0, h.setIntParameter("i", -12));
  int i = 0;
  EXPECT_EQ(0, h.getIntParameter("i", &i));
  EXPECT_EQ(-12, i);
  // A null output pointer is accepted when the parameter exists, so a caller can use the getter to
  // test for presence and type.
  EXPECT_EQ(0, h.getIntParameter("i", nullptr));
  EXPECT_EQ(-12, store.GetIntValue("lup3::Vignette.i"));

  // The start value is a marker: a failed double read must leave the caller's variable untouched.
  // The point getter below behaves differently.
  double d = 7.0;
  EXPECT_EQ(16, h.getDoubleParameter("i", &d));  // an int is not a double
  EXPECT_EQ(7.0, d);

  EXPECT_EQ(0, h.setBoolParameter("b", true));
  bool b = false;
  EXPECT_EQ(0, h.getBoolParameter("b", &b));
  EXPECT_TRUE(b);

  // Starts with non-zero values because a failed point read clears its output: 5, 6 must come back
  // as 0, 0 together with status 16.
  tavPoint p{5, 6};
  EXPECT_EQ(16, h.getPointParameter("nothing", &p));
  EXPECT_EQ(0, p.x);
  EXPECT_EQ(0, p.y);
  tavPoint q{-3, 8};
  EXPECT_EQ(0, h.setPointParameter("pt", &q));
  EXPECT_EQ(0, h.getPointParameter("pt", &p));
  EXPECT_EQ(-3, p.x);
  EXPECT_EQ(8, p.y);

  EXPECT_EQ(0, h.setStringParameter("s", "caf\xc3\xa9"));
  // Names and texts cross the record as UTF-8. The two bytes c3 a9 must arrive as one character,
  // which a byte-by-byte conversion would not give.
  EXPECT_EQ(wxString::FromUTF8("caf\xc3\xa9"), store.GetStringValue("lup3::Vignette.s"));

  tavLUT lut{2, 8, g_lutValues};
  EXPECT_EQ(0, h.setLUTParameter("lut", &lut));
  // The getter fills in the count and hands over a heap block that belongs to the caller, who must
  // release it with free. The static array passed to the setter is therefore not what comes back.
  tavLUT out{0, 8, nullptr};
  EXPECT_EQ(0, h.getLUTParameter("lut", &out));
  // Stops the test here if the count is wrong, since the next check reads the second element.
  ASSERT_EQ(2, out.count);
  EXPECT_EQ(0.5, static_cast<double*>(out.elements)[1]);
  free(out.elements);

  EXPECT_EQ(0, h.setBitmapHandleParameter("bmp", &g_bitmap));
  const _tavBitmapHandle* kept = nullptr;
  EXPECT_EQ(0, h.getBitmapHandleParameter("bmp", &kept));
  EXPECT_EQ(&g_bitmap, kept);  // the pointer itself, not a copy
}

// Each component is multiplied by 255 and the fraction dropped: 0.5 gives 127.5 and is stored as
// 127, 0.999 gives 254.745 and is stored as 254. Nothing is clamped: 1.004 gives 256, which wraps
// to 0, and -0.5 gives -127, which wraps to 129.
TEST_F(HostRecord, ColoursAreStoredAsTruncatedBytes) {
  struct Case {
    tavColor in;
    unsigned char r, g, b;
  } cases[] = {
      {{1.0, 0.5, 0.0}, 255, 127, 0},
      {{0.999, 0.0, 0.0}, 254, 0, 0},
      {{1.004, -0.5, 0.2}, 0, 129, 51},  // outside 0..1 the byte wraps
  };
  for (const Case& c : cases) {
    tavColor in = c.in;
    EXPECT_EQ(0, h.setColorParameter("c", &in));
    wxColour stored;
    ASSERT_TRUE(store.GetColour("lup3::Vignette.c", &stored));
    EXPECT_EQ(c.r, stored.Red());
    EXPECT_EQ(c.g, stored.Green());
    EXPECT_EQ(c.b, stored.Blue());
    // tavColor is given just three components here, so the alpha has to come from the setter,
    // which stores the colour as opaque.
    EXPECT_EQ(255, stored.Alpha());
  }
  tavColor in{1.0, 0.5, 0.0}, back{};
  h.setColorParameter("c", &in);
  EXPECT_EQ(0, h.getColorParameter("c", &back));
  EXPECT_EQ(1.0, back.red);
  // The round trip is lossy: 0.5 comes back as 127 / 255, about 0.498. Exact comparison works
  // because the getter is expected to do this very division.
  EXPECT_EQ(127 / 255.0, back.green);
  EXPECT_EQ(0.0, back.blue);
}

// Stands in for a bound interface control and keeps the last notification. With throwOnSet it
// throws before recording anything, so the fields and the call count stay as they were.
struct RecordingControl : DynamicControlInterface {
  void SetValue(const wxString& name, int type, const void* value) override {
    if (throwOnSet) throw std::runtime_error("control gone");
    lastName = name;
    lastType = type;
    // An int parameter reaches the control as a 64-bit value even though the slot takes a plain
    // int. Reading it through a narrower type would depend on byte order.
    if (type == kParamInt) lastInt = *static_cast<const int64_t*>(value);
    ++calls;
  }
  bool GetValue(const wxString&, int, void*) override { return false; }
  void EnableControl(bool) override {}
  bool throwOnSet = false;
  wxString lastName;
  int lastType = 0;
  int64_t lastInt = 0;
  int calls = 0;
};

TEST_F(HostRecord, SettersTellTheBoundControl) {
  RecordingControl control;
  store.SetInt("lup3::Vignette.slider1val", 1, false);
  store.Bind("lup3::Vignette.slider1val", &control, false);
  EXPECT_EQ(0, h.setIntParameter("slider1val", 33));
  // A total of one covers the bind as well as the setter: binding with false must not notify the
  // control, and one set must notify it once.
  EXPECT_EQ(1, control.calls);
  EXPECT_EQ(kParamInt, control.lastType);
  EXPECT_EQ(33, control.lastInt);
}

TEST_F(HostRecord, NoExceptionLeavesASlot) {
  RecordingControl control;
  control.throwOnSet = true;
  store.SetInt("lup3::Vignette.slider1val", 1, false);
  store.Bind("lup3::Vignette.slider1val", &control, false);
  // The control's exception passes through the store into the slot, which must turn it into this
  // status. The caller works with result codes and would not expect a throw across the record.
  EXPECT_EQ(-30100, h.setIntParameter("slider1val", 2));
}

// ---- progress and cancel ----------------------------------------------------------------------

std::vector<std::pair<int32_t, int32_t>> g_progress;
// The filter record takes a plain function pointer, which cannot carry captured state, so the
// calls are collected in a global vector.
void RecordProgress(int32_t done, int32_t total) { g_progress.emplace_back(done, total); }

TEST(HostProgress, ReportsIntoTheRangeAndGuardsAZeroTotal) {
  FilterRecord record{};
  record.progressProc = &RecordProgress;
  DynamicParametersCommon store;
  VUROziz host(&record, "lup3::Test", &store);
  _tavHost* r = host.GetHostRecord();
  // The vector is global and would otherwise keep entries from an earlier run of the test in the
  // same process.
  g_progress.clear();

  // No range has been set yet, so start, end and total are all zero and even 3 of 4 is reported as
  // 0 of 0.
  r->progress(r, 3, 4);  // the range starts at zero
  host.SetProgressRange(10, 90, 100);
  r->progress(r, 1, 4);    // 10 + 80 * 0.25
  r->progress(r, 1, 3);    // 10 + 80 / 3 = 36.67, truncated
  r->progress(r, 5, 0);    // no quotient: nothing reported
  r->progress(r, 5, -2);
  // The third value is passed on as the total without being related to the range, hence the 100 of
  // 7 expected below.
  host.SetProgressRange(0, 100, 7);
  r->progress(r, 4, 4);

  // Six calls give four entries, because the ones with total 0 and -2 are dropped. Order counts in
  // the comparison.
  const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 0}, {30, 100}, {36, 100}, {100, 7}};
  EXPECT_EQ(expected, g_progress);

  _tavHost orphan = *r;
  orphan.context = nullptr;
  orphan.progress(&orphan, 1, 2);
  // The count is still four, so progress without a context was ignored rather than reported with
  // some default range.
  EXPECT_EQ(4u, g_progress.size());

  EXPECT_FALSE(r->cancel(r));
  // Without a context cancel answers true, which tells the running filter to stop. With a host
  // whose record holds nothing but a progress callback it answers false.
  EXPECT_TRUE(orphan.cancel(&orphan));
  VUROziz noRecord(nullptr, "x", nullptr);
  noRecord.GetHostRecord()->progress(noRecord.GetHostRecord(), 1, 2);  // no filter record: nothing
}

// ---- image slots --------------------------------------------------------------------------------

struct Image {
  std::vector<uint8_t> buffer;
  _tavImage* image = nullptr;
  // The image does not own its pixels; they live in this vector. The planes lie one after another
  // without padding: pixel step 1, row step w, plane step w * h. The buffer has 16 bytes more than
  // the three planes need.
  Image(int w, int h, uint8_t seed) : buffer(size_t(w) * h * 3 + 16) {
    image = tavImageCreate4Buffer(tavSize{w, h}, tavRect{0, 0, w, h}, tavColorModeRGB, 1, w, int64_t(w) * h,
                                  buffer.data(), 1);
    // Fills all three planes through the first plane pointer, which works because they are
    // contiguous. The pattern wraps at 256: with seed 3, index 8 gives 3 + 296 + 11 = 310, stored
    // as 54.
    for (int64_t i = 0; i < int64_t(w) * h * 3; ++i) image->data[0][i] = uint8_t(seed + i * 37 + (i / 7) * 11);
  }
  // Runs before the members are destroyed, so the image is released while the pixel buffer still
  // exists.
  ~Image() { tavImageFree(image); }
  // Copies the three planes in one run, so a comparison also covers pixels outside the processed
  // rectangle.
  std::vector<uint8_t> Bytes() const {
    const int64_t n = int64_t(image->width) * image->height * 3;
    return std::vector<uint8_t>(image->data[0], image->data[0] + n);
  }
};

TEST_F(HostRecord, ServedImageSlotsGiveTheKernelsResults) {
  Image src(23, 17, 3);
  tavRect rect{2, 3, 15, 11};
  // Both targets start from the same seed. Pixels a kernel leaves alone then match as well, and a
  // write outside the rectangle on one side shows up as a difference. The steps below build on the
  // earlier results, so each one has to be applied to both images.
  Image viaSuite(23, 17, 90), direct(23, 17, 90);

  // The interface takes the radius before the rectangle and the kernel takes it after, so the slot
  // has to reorder them.
  EXPECT_EQ(0, h.imageLinearBlur(src.image, viaSuite.image, 2.0, &rect));
  EXPECT_EQ(0, tavImageLinearBlur(src.image, direct.image, &rect, 2.0));
  EXPECT_EQ(direct.Bytes(), viaSuite.Bytes());

  EXPECT_EQ(0, h.imageRealBlur(src.image, viaSuite.image, 1.7, &rect));
  EXPECT_EQ(0, tavImageRealBlur(src.image, direct.image, &rect, 1.7));
  EXPECT_EQ(direct.Bytes(), viaSuite.Bytes());
  EXPECT_EQ(80, h.imageLinearBlur(src.image, viaSuite.image, -1.0, &rect));  // the kernel's own status

  tavRect part{4, 5, 6, 3};
  tavPoint to{0, 0};
  EXPECT_EQ(0, h.imageCopy(src.image, viaSuite.image, &part, &to, 7));
  EXPECT_EQ(0, tavImageCopy(src.image, direct.image, &part, &to, 7));
  EXPECT_EQ(direct.Bytes(), viaSuite.Bytes());
  EXPECT_EQ(0, h.imageCopy(src.image, viaSuite.image, &part, 7));  // to the same position
  // Checks the first pixel of the part, column 4 of row 5 at a row step of 23, against the source.
  // The direct image cannot be used here because it did not get this second copy.
  EXPECT_EQ(src.image->data[0][5 * 23 + 4], viaSuite.image->data[0][5 * 23 + 4]);

  // The new image takes its depth from the source and its size from the rectangle. It belongs to
  // the caller and goes back through imageRelease.
  _tavImage* scratch = h.imageCreate4Image(src.image, &rect);
  ASSERT_NE(nullptr, scratch);
  EXPECT_EQ(src.image->bitsPerPixel, scratch->bitsPerPixel);
  EXPECT_EQ(rect.w, scratch->tileRect[0].w);
  h.imageRelease(scratch);

  _tavHistogram* histogram = h.imageGetHistogram(src.image);
  ASSERT_NE(nullptr, histogram);
  EXPECT_EQ(4, histogram->channels);
  EXPECT_EQ(256, histogram->bins);
  // A histogram is released through its own procs table, not through a slot of the image suite.
  histogram->procs->release(histogram);
}

TEST_F(HostRecord, UnservedImageSlotsAnswerNeutrallyAndWriteNothing) {
  // The seeds differ, so a slot that merely copied the source would also be caught by the byte
  // comparison.
  Image src(9, 9, 1), dst(9, 9, 200);
  const std::vector<uint8_t> before = dst.Bytes();
  tavRect rect{0, 0, 9, 9};
  EXPECT_EQ(0, h.imageHighPass(src.image, dst.image, 3.0, &rect));
  EXPECT_EQ(0, h.imageMedian(src.image, dst.image, 2, &rect, 1));
  EXPECT_EQ(0, h.imageMixer(src.image, src.image, dst.image, &rect, 1, 1, 0.5, 0.5, 0.5));
  EXPECT_EQ(0, h.imageRotate(src.image, dst.image, 30.0, tavInterpolationMode(0), &rect));
  EXPECT_EQ(0, h.imageScale(src.image, dst.image, 2.0, 2.0, tavInterpolationMode(0), &rect));
  EXPECT_EQ(0, h.imageFlip(src.image, dst.image, tavFlipMode(0), &rect));
  EXPECT_EQ(before, dst.Bytes());
  // The neutral answer depends on the return type: 0 for a status, null for a pointer and false
  // for a flag. A filter has to check created images for null even though the processing slots
  // report 0.
  EXPECT_EQ(nullptr, h.imageCreate4Params(9, 9, tavColorModeRGB, 0, &rect));
  EXPECT_EQ(nullptr, h.imageGetLchHistogram(src.image, nullptr));
  EXPECT_EQ(nullptr, h.getOriginalProfile());
  EXPECT_EQ(nullptr, h.getWorkingProfile());
  EXPECT_EQ(0, h.open("/tmp/x", tavAccessMode(0)));
  EXPECT_EQ(0, h.read(nullptr, 1, 2, 3));
  EXPECT_FALSE(h.getFreeSpace("/", nullptr));
  EXPECT_FALSE(h.getTempDirectory(nullptr, 0));
}

// ---- threads ------------------------------------------------------------------------------------

// The worker reads and writes through the suite while the interface thread adds and changes
// other parameters of the same store.
TEST(HostThreads, StoreReachedFromTwoThreads) {
  DynamicParametersCommon store;
  VUROziz host(nullptr, "lup3::Test", &store);
  // Created before the worker starts, so its reads can find the parameter from the first round on.
  store.SetInt("lup3::Test.shared", 0, false);
  constexpr int kRounds = 2000;
  std::thread worker([&] {
    tavHostInterface h(host.GetHostRecord());
    for (int i = 0; i < kRounds; ++i) {
      int v = 0;
      h.getIntParameter("shared", &v);
      h.setIntParameter("worker", i);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    store.SetInt("lup3::Test.shared", i, false);
    // The first 200 rounds add new names and the later ones overwrite them. The store therefore
    // grows while the worker is looking up its own parameters, which is the case a missing lock
    // would break.
    store.SetDouble(wxString::Format("lup3::Test.ui%d", i % 200), i * 0.5, false);
  }
  // The final values are read after the join. Each of the two parameters has a single writer, so
  // the last round, 1999, must be what remains in both.
  worker.join();
  EXPECT_EQ(kRounds - 1, store.GetIntValue("lup3::Test.worker"));
  EXPECT_EQ(kRounds - 1, store.GetIntValue("lup3::Test.shared"));
}

// ---- the product filter base over a real host -------------------------------------------------

class MarginFilter : public ipmLUFilter {
 public:
  MarginFilter(_tavHost* host, int flag, int mx = 0, int my = 0) : ipmLUFilter(host, flag), m_mx(mx), m_my(my) {}
  int GetUIDescriptionXML(const char** text) override {
    *text = "<ipm/>";
    return 0;
  }
  // The scaled margin is cut to whole pixels. The bounds test uses scale 1, so the margins there
  // stay as given.
  void GetFilterMargin(int margin[2], double scale) override {
    margin[0] = int(m_mx * scale);
    margin[1] = int(m_my * scale);
  }
  // Counts its calls, so the reset test can tell whether the base asked for defaults. It also
  // writes 10, a known value for the mirror checks that follow.
  int GetDefaultParameters() override {
    ++defaults;
    m_host.setIntParameter("slider1adv", 10);
    return 0;
  }
  // This and the next two members open up protected parts of the base for the tests.
  bool BuiltIn() const { return hostIsBuiltIn; }
  void Mirror(const IPM_CALL_UPDATEPARAMETER* c) { MirrorParameter(c, "slider1adv", "slider1adv_2"); }
  const char* Red() const { return m_redIntegral; }
  int defaults = 0;

 private:
  int m_mx, m_my;
};

TEST_F(HostRecord, ProductBaseRecognisesTheBuiltInHostOnly) {
  MarginFilter builtIn(host.GetHostRecord(), 0);
  EXPECT_TRUE(builtIn.BuiltIn());
  // The cast gives all list elements the type const char*; a bare nullptr would stop the list type
  // from being deduced. The second id differs from the real one by case alone, so the comparison
  // must be case-sensitive, and a null id must not be read as text.
  for (const char* id : {static_cast<const char*>(nullptr), "TAV.IPM.IN.ps", "OTHER"}) {
    _tavHost other = *host.GetHostRecord();
    other.hostId = id;
    MarginFilter f(&other, 0);
    EXPECT_FALSE(f.BuiltIn()) << (id ? id : "null");
  }
}

TEST_F(HostRecord, ProductBaseSetsItsBitmapsAndReadOuts) {
  MarginFilter plain(host.GetHostRecord(), 0);
  const _tavBitmapHandle* logo = nullptr;
  EXPECT_EQ(0, h.getBitmapHandleParameter("tavluplogo", &logo));
  // Compares addresses: the constructor must store the base's own handle for id 666, not an equal
  // one.
  EXPECT_EQ(ipmLUFilter::GetBitmapHandle(666), logo);
  EXPECT_EQ(0, h.getBitmapHandleParameter("hilights_small", &logo));
  EXPECT_EQ(667, logo->id);
  EXPECT_EQ(0, h.getBitmapHandleParameter("shadows_small", &logo));
  EXPECT_EQ(668, logo->id);
  EXPECT_EQ(nullptr, store.GetParam("lup3::Vignette.RedIntegral"));

  // Without the histogram flag PostFilter asks the host for nothing.
  Image img(8, 8, 5);
  IPM_CALL_POSTFILTER post{img.image, img.image, 1.0};
  _ipmEntryInstance* e = plain.GetEntryInstance();
  EXPECT_EQ(0, e->postfilter(e, &post));
  EXPECT_EQ(nullptr, store.GetParam("lup3::Vignette.AdvancedHistogram"));

  // A second filter on the same store, this time with the flag set. Its constructor creates the
  // read-outs with empty text, and postfilter later fills them from the histogram.
  MarginFilter withHistogram(host.GetHostRecord(), 1);
  ASSERT_NE(nullptr, store.GetParam("lup3::Vignette.BlueIntegral"));
  EXPECT_EQ("", store.GetStringValue("lup3::Vignette.BlueIntegral"));
  e = withHistogram.GetEntryInstance();
  EXPECT_EQ(0, e->postfilter(e, &post));
  ASSERT_NE(nullptr, store.GetParam("lup3::Vignette.AdvancedHistogram"));
  EXPECT_EQ(kParamHistogram, store.GetParam("lup3::Vignette.AdvancedHistogram")->GetType());
  double sum = 0;
  for (const char* n : {"RedIntegral", "GreenIntegral", "OrangeIntegral", "BlueIntegral"}) {
    const wxString text = store.GetStringValue(wxString("lup3::Vignette.") + n);
    EXPECT_TRUE(text.EndsWith("%")) << text;
    double v = 0;
    // ToCDouble reads a decimal point whatever the locale, so the sum does not depend on the
    // machine's settings.
    text.BeforeLast('%').ToCDouble(&v);
    sum += v;
  }
  // The four shares are rounded separately when written as text, so their sum may miss 100
  // slightly.
  EXPECT_NEAR(100.0, sum, 0.25);
  EXPECT_STREQ(withHistogram.Red(), store.GetStringValue("lup3::Vignette.RedIntegral").utf8_str());
}

// In the second case x is 20 - 10 = 10 and the width 30 + 2 * 10 = 50; y is 10 - 5 = 5 and the
// height 20 + 2 * 5 = 30. In the third, 90 + 30 passes the right edge at 100, leaving a width of
// 10. In the last, -5 to 15 is cut to 0 to 15.
TEST_F(HostRecord, ProductBaseBoundsAreWidenedByTheMarginAndClipped) {
  struct Case {
    int mx, my;
    tavRect requested, needed;
  } cases[] = {
      {10, 5, {0, 0, 100, 50}, {0, 0, 100, 50}},
      {10, 5, {20, 10, 30, 20}, {10, 5, 50, 30}},
      {0, 0, {90, 40, 30, 20}, {90, 40, 10, 10}},  // past the right and bottom edges
      {0, 0, {-5, -5, 20, 20}, {0, 0, 15, 15}},
  };
  for (const Case& c : cases) {
    MarginFilter f(host.GetHostRecord(), 0, c.mx, c.my);
    // The result field is preset with the requested rectangle, so in three of the four cases an
    // entry that wrote nothing would fail.
    IPM_CALL_GETFILTERBOUNDS call{100, 50, c.requested, c.requested, 1.0};
    _ipmEntryInstance* e = f.GetEntryInstance();
    EXPECT_EQ(0, e->getFilterBounds(e, &call));
    EXPECT_EQ(c.needed.x, call.needed.x);
    EXPECT_EQ(c.needed.y, call.needed.y);
    EXPECT_EQ(c.needed.w, call.needed.w);
    EXPECT_EQ(c.needed.h, call.needed.h);
  }
}

TEST_F(HostRecord, ProductBaseResetEnableAndMirror) {
  MarginFilter f(host.GetHostRecord(), 1);
  _ipmEntryInstance* e = f.GetEntryInstance();
  int32_t value = 42;
  IPM_CALL_UPDATEPARAMETER other{"slider1val", nullptr, &value};
  EXPECT_EQ(0, e->updateParameter(e, &other));
  // An ordinary parameter change must not load the defaults; the name "Reset" alone triggers them
  // here.
  EXPECT_EQ(0, f.defaults);
  IPM_CALL_UPDATEPARAMETER reset{"Reset", nullptr, &value};
  EXPECT_EQ(0, e->updateParameter(e, &reset));
  EXPECT_EQ(1, f.defaults);

  struct EnabledCase {
    const char* name;
    bool enabled;
  } names[] = {{"RedIntegral", false}, {"GreenIntegral", false}, {"OrangeIntegral", false},
               {"BlueIntegral", false}, {"redintegral", true}, {"slider1val", true}};
  for (const EnabledCase& c : names) {
    // The flag starts as the opposite of the expected answer, so an entry that returns 0 without
    // writing it fails for every name. "redintegral" shows that the names are matched by exact
    // case.
    IPM_CALL_ISPARAMETERENABLED call{c.name, !c.enabled};
    EXPECT_EQ(0, e->isParameterEnabled(e, &call));
    EXPECT_EQ(c.enabled, call.enabled) << c.name;
  }

  // Mirroring works in both directions: a change to either name of the pair is written to the
  // other. Here 42 reported for slider1adv must appear in slider1adv_2.
  IPM_CALL_UPDATEPARAMETER a{"slider1adv", nullptr, &value};
  f.Mirror(&a);
  EXPECT_EQ(42, store.GetIntValue("lup3::Vignette.slider1adv_2"));
  int32_t seven = 7;
  IPM_CALL_UPDATEPARAMETER b{"slider1adv_2", nullptr, &seven};
  f.Mirror(&b);
  // Reset had left 10 in this parameter, so the 7 can only come from the mirror call.
  EXPECT_EQ(7, store.GetIntValue("lup3::Vignette.slider1adv"));
  // Carries 42 under a name outside the pair; if it were mirrored by mistake, the 7 would be
  // overwritten.
  IPM_CALL_UPDATEPARAMETER c{"unrelated", nullptr, &value};
  f.Mirror(&c);
  EXPECT_EQ(7, store.GetIntValue("lup3::Vignette.slider1adv"));
}

}  // namespace
