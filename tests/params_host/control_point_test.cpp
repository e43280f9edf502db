// Control points: the value holder, the type-15 parameter and its persisted forms, the
// per-point parameters that carry live points, and control-point types.
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlPointType.h"
#include "FlatRecord.h"
#include "HostSupport.h"
#include "Localizer/Localizer.h"

namespace {

using namespace tav_params;

// ------------------------------------------------------------------------------ ControlPoint

TEST(ControlPoint, RelativeSizeTruncatesToWholePixels) {
  ControlPoint p;
  // A default point starts at size 0 with a maximum of 200, so the relative sizes set below are
  // multiplied by 200.
  EXPECT_EQ(0.0, p.GetRelativeSize());
  EXPECT_EQ(200, p.GetMaxSize());
  p.SetRelativeSize(0.5);
  EXPECT_EQ(100, p.GetSize());
  p.SetRelativeSize(0.3333);
  EXPECT_EQ(66, p.GetSize());  // 66.66 truncated, not rounded
  // The relative size is computed from the whole pixels kept, not remembered as given: 66 / 200
  // reads back as 0.33, although 0.3333 went in.
  EXPECT_DOUBLE_EQ(0.33, p.GetRelativeSize());

  // The same relative size stands for another radius once the maximum changes.
  ControlPoint wide(0, wxPoint(0, 0), 0, 900, nullptr);
  // What is passed on is 0.33, so the result is 0.33 * 900 = 297. The 0.3333 first asked for would
  // have given 299.
  wide.SetRelativeSize(p.GetRelativeSize());
  EXPECT_EQ(297, wide.GetSize());
}

TEST(ControlPoint, DamagedSizesNeverReachAnUndefinedConversion) {
  // Dividing 50 by a maximum of 0 would give infinity, so the getter has to answer 0.0 for this
  // case.
  ControlPoint zero(0, wxPoint(0, 0), 50, 0, nullptr);  // maxSize 0 from stored data
  EXPECT_EQ(0.0, zero.GetRelativeSize());
  ControlPoint p;
  // Each factor is multiplied by the default maximum of 200. Converting a double outside the
  // int32_t range, or a NaN, to an integer is undefined in C++, so these must be caught first:
  // 1e300 ends at INT_MAX, -1e300 at INT_MIN and NaN at 0. The last row shows that an ordinary
  // negative size is kept: -0.25 * 200 = -50.
  const struct {
    double r;
    int32_t size;
  } cases[] = {{1e300, INT_MAX}, {-1e300, INT_MIN}, {std::numeric_limits<double>::quiet_NaN(), 0}, {-0.25, -50}};
  for (const auto& c : cases) {
    p.SetRelativeSize(c.r);
    EXPECT_EQ(c.size, p.GetSize()) << c.r;
  }
}

TEST(ControlPoint, ValuesAreBoundedAndCopiesOwnTheirs) {
  const int32_t values[3] = {10, -20, 30};
  ControlPoint p(3, wxPoint(1, 2), 30, 200, values);
  EXPECT_EQ(-20.0, p.GetValue(1));
  // Reading past the last value gives zero in both the double and the integer form.
  EXPECT_EQ(0.0, p.GetValue(5));
  EXPECT_EQ(0, p.GetIntValue(5));
  // Writes outside the range are dropped and do not grow the array, which is why the count below
  // is still 3.
  p.SetValue(5, 1.0);
  p.SetIntValue(uint64_t(-1), 1);  // a negative index counts as out of range
  EXPECT_EQ(3u, p.GetValueCount());
  p.SetValue(2, 12.7);
  EXPECT_EQ(12, p.GetIntValue(2));

  // The copy needs an array of its own. If both points shared one, the 99 written to the copy
  // would show up in p as well.
  ControlPoint copy(p);
  copy.SetValue(0, 99.0);
  EXPECT_EQ(10.0, p.GetValue(0));
  EXPECT_EQ(99.0, copy.GetValue(0));
  // No index was set on p, and -1 is what an unset index reads as.
  EXPECT_EQ(-1, copy.GetIndex());

  // A null value pointer with a count of 2 is allowed and gives two zeros, not an empty point.
  ControlPoint zeros(2, wxPoint(0, 0), 0, 200, nullptr);
  EXPECT_EQ(2u, zeros.GetValueCount());
  EXPECT_EQ(0.0, zeros.GetValue(0));
  EXPECT_EQ(0.0, zeros.GetValue(1));
}

TEST(ControlPoint, ColoursKeepTheLowEightBitsForDisplay) {
  ControlPoint p;
  EXPECT_FALSE(p.HasColour());
  ExtColor c{{300, 20, 40, 0}, {1, 2, 3, 4}, 1};
  p.SetColorExt(c);
  EXPECT_TRUE(p.HasColour());
  // 300 does not fit a display channel, and its low eight bits are 300 - 256 = 44.
  EXPECT_EQ(wxColour(44, 20, 40), p.GetColour());
  ExtColor out{};
  p.GetColorExt(&out);
  // The narrowing applies to the display colour alone. The extended colour comes back byte for
  // byte, with 300 still in it.
  EXPECT_EQ(0, std::memcmp(&c, &out, sizeof c));

  // A plain colour replaces the whole extended colour: model 0, the same three channels in preview
  // and components, and a zero fourth channel in both.
  p.SetColour(wxColour(10, 20, 30));
  p.GetColorExt(&out);
  EXPECT_EQ(0, out.model);
  EXPECT_EQ((std::vector<int>{10, 20, 30, 0, 10, 20, 30, 0}),
            (std::vector<int>{out.preview[0], out.preview[1], out.preview[2], out.preview[3], out.components[0],
                              out.components[1], out.components[2], out.components[3]}));
}

// ---------------------------------------------------------------------- the type-15 parameter

ControlPoint ExamplePoint() {
  // Several tests share this point and spell out its text and its record fields as literals, so a
  // change to any number here must be repeated in them.
  const int32_t values[2] = {100, 0};
  ControlPoint p(2, wxPoint(120, 45), 30, 900, values);
  // The constructor's first argument is the number of values, not the index. Both happen to be 2
  // here, so the index has to be set separately.
  p.SetIndex(2);
  p.SetColorExt(ExtColor{{200, 180, 160, 0}, {200, 180, 160, 0}, 0});
  return p;
}

TEST(ControlPointParam, TextFormOfTheWrittenPoint) {
  // The order is index, position, size, maximum, value count with the values in brackets, colour
  // model, three preview channels and four component channels. The first 2 is the index, and the
  // one before (100,0) is the count.
  EXPECT_EQ("2,(120,45),30,900,2(100,0),0,(200,180,160),(200,180,160,0)",
            ControlPointParam::ValueText(ExamplePoint()));

  ControlPoint bare(0, wxPoint(-3, 4), 0, 200, nullptr);
  // Without values the count stands alone with no brackets. A point without a colour is written
  // with zeros, so the text does not show that none was set.
  EXPECT_EQ("-1,(-3,4),0,200,0,0,(0,0,0),(0,0,0,0)", ControlPointParam::ValueText(bare));

  // Fractions are gone in the persisted forms; colour channels are unsigned 16-bit.
  ControlPoint fractions = ExamplePoint();
  fractions.SetValue(0, 12.7);
  // This asks for 30.9 pixels of the 900 maximum, and 30 is what gets written.
  fractions.SetRelativeSize(30.9 / 900.0);
  fractions.SetMaxSize(900.8);
  // The fourth preview channel, 9, has no place in the text, while the fourth component, 7, does.
  // 65526 would come out as -10 if the channels were treated as signed.
  fractions.SetColorExt(ExtColor{{65535, 0, 1, 9}, {65526, 0, 0, 7}, 3});
  EXPECT_EQ("2,(120,45),30,900,2(12,0),3,(65535,0,1),(65526,0,0,7)", ControlPointParam::ValueText(fractions));
}

TEST(ControlPointParam, TextsReadBackOrAreRejected) {
  struct Case {
    const char* text;
    bool accepted;
  };
  // A text with n values holds exactly 14 + n numbers: 14 for the bracketless row and 16 for the
  // first one. The stated count must agree with what follows it, and hexadecimal digits or a space
  // before a comma make the whole text invalid.
  const Case cases[] = {
      {"2,(120,45),30,900,2(100,0),0,(200,180,160),(200,180,160,0)", true},
      {"0,(0,0),0,200,0,0,(0,0,0),(0,0,0,0)", true},
      {"0,0,0,0,200,0,0,0,0,0,0,0,0,0", true},                        // brackets are optional
      {"2,(120,45),30,900,2(100),0,(200,180,160),(200,180,160,0)", false},  // one value too few
      {"2,(120,45),30,900,1(100,0),0,(200,180,160),(200,180,160,0)", false},  // one too many
      {"0,(0,0),0,200,0,0,(0,0,0),(0,0,0,0),5", false},
      {"0,(0,0),0,200,-1,0,(0,0,0),(0,0,0,0)", false},               // negative count
      {"0,(0,0),0,200,2000000000,0,(0,0,0),(0,0,0,0)", false},       // huge count, nothing behind it
      {"0,(0,0),0,200,99999999999999999999,0,(0,0,0),(0,0,0,0)", false},
      {"0,(0,0),0x1,200,0,0,(0,0,0),(0,0,0,0)", false},
      {"0,(0,0),0 ,200,0,0,(0,0,0),(0,0,0,0)", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new parameter for each row makes sure that a rejected text is seen to leave no point, not
    // one from an earlier row.
    ControlPointParam p;
    EXPECT_EQ(c.accepted ? 0 : -1, p.FromString(wxString::FromUTF8(c.text), true));
    EXPECT_EQ(c.accepted, p.GetControlPoint() != nullptr);
  }

  ControlPointParam read(wxString("2,(120,45),30,900,2(100,0),0,(200,180,160),(200,180,160,0)"));
  ASSERT_NE(nullptr, read.GetControlPoint());
  const ControlPoint& p = *read.GetControlPoint();
  EXPECT_EQ(2, p.GetIndex());
  EXPECT_EQ(wxPoint(120, 45), p.GetPosition());
  EXPECT_EQ(30, p.GetSize());
  EXPECT_EQ(900, p.GetMaxSize());
  EXPECT_EQ(2u, p.GetValueCount());
  EXPECT_EQ(100.0, p.GetValue(0));
  // A colour read from text counts as set.
  EXPECT_TRUE(p.HasColour());
  EXPECT_EQ(wxColour(200, 180, 160), p.GetColour());

  // Numbers keep their low 32 bits, colour channels their low 16.
  ControlPointParam wide(wxString("5000000000,(0,0),0,200,0,0,(65541,0,0),(0,0,0,-1)"));
  ASSERT_NE(nullptr, wide.GetControlPoint());
  // 5000000000 - 4294967296 = 705032704.
  EXPECT_EQ(705032704, wide.GetControlPoint()->GetIndex());
  ExtColor c{};
  wide.GetControlPoint()->GetColorExt(&c);
  // 65541 - 65536 = 5, and the -1 in the last component becomes 65535 as an unsigned 16-bit
  // number.
  EXPECT_EQ(5, c.preview[0]);
  EXPECT_EQ(65535, c.components[3]);
}

TEST(ControlPointParam, RecordBytesFollowTheStoredLayout) {
  ControlPointParam param(ExamplePoint());
  param.SetRegistered(true);
  const wxString name = "cp";
  const long size = param.GetFlatSize(name);
  // N is 3 for "cp" with its NUL and n is 2. The 85 is made up of 24 bytes before the name, one
  // registered byte after it and fifteen 4-byte fields.
  EXPECT_EQ(3 + 85 + 8, size);  // N + 85 + 4n
  // The buffer is filled with a non-zero pattern so that a checked field Flatten failed to write
  // cannot pass for a zero.
  std::vector<unsigned char> bytes(size_t(size), 0xA5);
  ASSERT_EQ(0, param.Flatten(reinterpret_cast<FlatParamRecord*>(bytes.data()), name));
  EXPECT_EQ(-50, param.Flatten(nullptr, name));
  // The record starts with its total length and the name length including the NUL, both 64-bit,
  // then the type byte at 16. The name starts at 24, so the registered byte sits at 24 + 3 = 27
  // and the fields begin unaligned at 28.
  EXPECT_EQ(size, GetLE64(&bytes[0]));
  EXPECT_EQ(3, GetLE64(&bytes[8]));
  EXPECT_EQ(15, bytes[16]);
  EXPECT_EQ(0, std::memcmp(&bytes[24], "cp", 3));
  EXPECT_EQ(1, bytes[27]);
  std::vector<int32_t> fields;
  for (size_t at = 28; at < bytes.size(); at += 4) fields.push_back(GetLE32(&bytes[at]));
  // The field order differs from the text: position, size, maximum, count and values come first,
  // then the index, four preview channels, four components, and the model last. Here the fourth
  // preview channel is stored too.
  EXPECT_EQ((std::vector<int32_t>{120, 45, 30, 900, 2, 100, 0, 2, 200, 180, 160, 0, 200, 180, 160, 0, 0}), fields);

  ControlPointParam back(reinterpret_cast<const FlatParamRecord*>(bytes.data()));
  EXPECT_TRUE(back.IsRegistered());
  EXPECT_TRUE(back.IsEqual(&param));
  EXPECT_EQ(ControlPointParam::ValueText(ExamplePoint()), ControlPointParam::ValueText(*back.GetControlPoint()));
}

TEST(ControlPointParam, HoldsNoListenerConfigurationOrSavedCopy) {
  RecordingListener listener;
  ControlPointParam p(ExamplePoint());
  p.Bind(&listener, false);
  // The new text replaces the point of index 2 by one of index 0, and the bound listener hears
  // nothing of it.
  EXPECT_EQ(0, p.FromString("0,(0,0),0,200,0,0,(0,0,0),(0,0,0,0)", true));
  p.RestoreValue();
  EXPECT_EQ(0, p.GetControlPoint()->GetIndex());  // nothing was saved to go back to
  EXPECT_TRUE(listener.calls.empty());

  // Clone hands over ownership of a new object, which carries the point but starts unregistered.
  std::unique_ptr<ParamObject> clone(p.Clone());
  EXPECT_TRUE(clone->IsEqual(&p));
  EXPECT_FALSE(clone->IsRegistered());
  // Two parameters without a point are equal, while one without a point differs from one that has
  // one.
  ControlPointParam empty;
  std::unique_ptr<ParamObject> emptyClone(empty.Clone());
  EXPECT_TRUE(emptyClone->IsEqual(&empty));
  EXPECT_FALSE(empty.IsEqual(&p));
  IntParam other(0);
  EXPECT_FALSE(p.IsEqual(&other));
}

// -------------------------------------------------------------- type 15 in the parameter handle

// A handle of the given records, as another program might have written it.
std::vector<unsigned char> HandleOf(const std::vector<std::vector<unsigned char>>& records) {
  // The 24 bytes in front hold the total size twice and the record count. They are filled in last
  // because the size is known only after the records are appended.
  std::vector<unsigned char> h(24, 0);
  for (const auto& r : records) h.insert(h.end(), r.begin(), r.end());
  PutLE64(&h[0], int64_t(h.size()));
  PutLE64(&h[8], int64_t(h.size()));
  PutLE64(&h[16], int64_t(records.size()));
  return h;
}

std::vector<unsigned char> PointRecord(const char* name, const std::vector<int32_t>& fields) {
  const size_t n = std::strlen(name) + 1;
  // The stated length matches the real one, so bad input built with this helper lies in the fields
  // alone. The byte after the name stays 0, which makes the record unregistered.
  std::vector<unsigned char> r(24 + n + 1 + 4 * fields.size(), 0);
  PutLE64(&r[0], int64_t(r.size()));
  PutLE64(&r[8], int64_t(n));
  r[16] = 15;
  std::memcpy(&r[24], name, n);
  for (size_t i = 0; i < fields.size(); ++i) PutLE32(&r[24 + n + 1 + 4 * i], fields[i]);
  return r;
}

std::vector<unsigned char> IntRecord(const char* name, int32_t v) {
  const size_t n = std::strlen(name) + 1;
  // The value area is 8 bytes, of which the number takes the first four.
  std::vector<unsigned char> r(24 + n + 1 + 8, 0);
  PutLE64(&r[0], int64_t(r.size()));
  PutLE64(&r[8], int64_t(n));
  r[16] = 1;
  std::memcpy(&r[24], name, n);
  PutLE32(&r[24 + n + 1], v);
  return r;
}

TEST(ControlPointHandle, StoredPointsLoadAndWriteBackUnchanged) {
  StandinHost host;
  Handle parameters = nullptr;
  {
    DynamicParametersHostIPM store(&parameters, host.handles.Procs(), 2048);
    store.SetControlPointFromString("f.cp", "2,(120,45),30,900,2(100,0),0,(200,180,160),(200,180,160,0)");
    // Binding without a listener still registers the parameter, and the second store below expects
    // to find that flag.
    store.Bind("f.cp", nullptr, false);
    EXPECT_NE(nullptr, parameters);  // the host's variable names the store's handle
  }
  const std::vector<uint8_t> first = host.handles.Bytes(parameters);
  ASSERT_EQ(2048u, first.size());
  // The record count sits at offset 16 of the handle.
  EXPECT_EQ(1, GetLE64(&first[16]));
  {
    DynamicParametersHostIPM store(&parameters, host.handles.Procs(), 2048);
    ControlPoint p;
    ASSERT_TRUE(store.GetControlPoint("f.cp", &p));
    EXPECT_EQ(ControlPointParam::ValueText(ExamplePoint()), ControlPointParam::ValueText(p));
    EXPECT_TRUE(store.GetParam("f.cp")->IsRegistered());
  }
  // Loading the point and closing the second store must leave all 2048 bytes as they were.
  EXPECT_EQ(first, host.handles.Bytes(parameters));
  // The handle outlives both stores, so the test has to free it.
  host.handles.Dispose(parameters);
}

TEST(ControlPointHandle, HostileRecordsAreSkippedOrLoadSafely) {
  StandinHost host;
  // These ten numbers follow the values in a record. Each head supplies position, size, maximum,
  // count and values, so a wrong count shifts where the index is looked for.
  const std::vector<int32_t> tail = {7, 1, 2, 3, 0, 4, 5, 6, 0, 0};  // index, channels, model
  auto fields = [&tail](std::vector<int32_t> head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // 300 characters fit in a handle record but exceed the 253 characters a descriptor item can
  // hold.
  const std::string longName(300, 'n');
  const std::vector<unsigned char> bytes = HandleOf({
      PointRecord("negativeCount", fields({1, 2, -50, 200, -3})),       // no values, negative size
      PointRecord("countTooBig", fields({1, 2, 3, 200, 2, 9})),         // says 2, holds 1
      PointRecord("hugeCount", fields({1, 2, 3, 200, INT_MAX})),
      PointRecord("short", {1, 2, 3}),
      PointRecord("zeroMax", fields({1, 2, 3, 0, 0})),
      PointRecord(longName.c_str(), fields({1, 2, 3, 200, 0})),  // too long for a descriptor text
      IntRecord("after", 5),
  });
  Handle parameters = host.handles.NewFromBytes(bytes.data(), bytes.size());
  {
    DynamicParametersHostIPM store(&parameters, host.handles.Procs(), 2048);
    ControlPoint p;
    ASSERT_TRUE(store.GetControlPoint("negativeCount", &p));
    // A count of -3 is taken as no values, so the index is read directly after it and comes out as
    // 7.
    EXPECT_EQ(0u, p.GetValueCount());
    EXPECT_EQ(-50, p.GetSize());
    EXPECT_EQ(7, p.GetIndex());
    // These three need more fields than their records hold: countTooBig would take 15 + 2 = 17 but
    // has 16. They are left out whole, not loaded in part.
    EXPECT_EQ(nullptr, store.GetParam("countTooBig"));
    EXPECT_EQ(nullptr, store.GetParam("hugeCount"));
    EXPECT_EQ(nullptr, store.GetParam("short"));
    ASSERT_TRUE(store.GetControlPoint("zeroMax", &p));
    EXPECT_EQ(0.0, p.GetRelativeSize());
    // An intact record behind the refused ones still loads.
    EXPECT_EQ(5, store.GetIntValue("after"));
    ASSERT_TRUE(store.GetControlPoint(longName, &p));
    // The four are negativeCount, zeroMax, the long name and after.
    EXPECT_EQ(4u, store.GetCount());
    // Written out, the negative count becomes no values; the long name has no text.
    RecordingWriter writer;
    EXPECT_EQ(-50, store.GetParam(longName)->WriteDescriptor(&writer, longName));
    // The records were built unregistered, so the true is needed to have them written at all.
    store.WriteDescriptor(&writer, true);
    ASSERT_EQ(3u, writer.items.size());
    // The point was first in the handle but is second here, where its name falls between after and
    // zeroMax. Its size of -50 is written as it stands.
    EXPECT_EQ("cp:negativeCount=7,(1,2),-50,200,0,0,(1,2,3),(4,5,6,0)", writer.items[1].second);
  }
  {
    // Written back and loaded again, every point is still there.
    DynamicParametersHostIPM store(&parameters, host.handles.Procs(), 2048);
    EXPECT_EQ(4u, store.GetCount());
    ControlPoint p;
    EXPECT_TRUE(store.GetControlPoint(longName, &p));
  }
  host.handles.Dispose(parameters);
}

// --------------------------------------------------------- live points as per-point parameters

wxString PointName(const char* filter, int n, const char* field) {
  return wxString::FromUTF8(FormatC("%s.ControlPoint[%d].%s", filter, n, field));
}

TEST(PerPointParameters, TravelThroughDescriptorAndHandleAndKeepTheirRelativeSize) {
  const char* f = "lup3::Vignette";
  StandinHost host;
  Handle parameters = nullptr;
  standin::Descriptor finished;
  ControlPoint live(0, wxPoint(300, 200), 0, 450, nullptr);  // maxSize from a 500-pixel image
  // 90 of 450 pixels is a relative size of 0.2, the number that travels through both stores below.
  live.SetSize(90);
  {
    DynamicParametersHostIPM store(&parameters, host.handles.Procs(), 2048);
    store.SetInt(wxString(f) + ".ControlPointCount", 1, false);
    store.SetString(PointName(f, 0, "type"), "selection", false);
    store.SetPoint(PointName(f, 0, "pos"), live.GetPosition(), false);
    // The stored size is the relative one. Storing the 90 pixels would tie the point to the image
    // it was made on.
    store.SetDouble(PointName(f, 0, "size"), live.GetRelativeSize(), false);
    store.SetInt(PointName(f, 0, "opacity"), 75, false);
    // Finish writes registered parameters only, so each one has to be bound before it is called.
    for (const char* field : {"type", "pos", "size", "opacity"}) store.Bind(PointName(f, 0, field), nullptr, false);
    store.Bind(wxString(f) + ".ControlPointCount", nullptr, false);
    finished = host.Finish(store, 5100);
  }
  const DescriptorTexts texts = TextsOf(finished);
  EXPECT_EQ("int:lup3::Vignette.ControlPointCount=1", texts.byName.at("lup3::Vignette.ControlPointCount"));
  EXPECT_EQ("dbl:lup3::Vignette.ControlPoint[0].size=0.2000", texts.byName.at("lup3::Vignette.ControlPoint[0].size"));
  EXPECT_EQ("int:lup3::Vignette.ControlPoint[0].opacity=75",
            texts.byName.at("lup3::Vignette.ControlPoint[0].opacity"));
  EXPECT_EQ("pt:lup3::Vignette.ControlPoint[0].pos=(300,200)", texts.byName.at("lup3::Vignette.ControlPoint[0].pos"));

  // A replay on a larger image: the point keeps its size relative to the image.
  for (const bool fromDescriptor : {false, true}) {
    SCOPED_TRACE(fromDescriptor ? "descriptor" : "handle");
    DynamicParametersHostIPM store(&parameters, host.handles.Procs(), 2048);
    if (fromDescriptor) {
      // The store already holds 0.2 from the handle. Clearing it first means that the right size
      // can only have come from the descriptor.
      store.SetDouble(PointName(f, 0, "size"), 0.0, false);
      host.Read(store, finished);
    }
    EXPECT_EQ(1, store.GetIntValue(wxString(f) + ".ControlPointCount"));
    ControlPoint rebuilt(0, store.GetPointValue(PointName(f, 0, "pos")), 0, 900, nullptr);
    rebuilt.SetRelativeSize(store.GetDoubleValue(PointName(f, 0, "size")));
    // 0.2 * 900 = 180, twice the original 90 pixels because the maximum has doubled.
    EXPECT_EQ(180, rebuilt.GetSize());
    EXPECT_EQ("selection", store.GetStringValue(PointName(f, 0, "type")));
  }
  host.handles.Dispose(parameters);
}

// ------------------------------------------------------------------------- control-point types

TEST(ControlPointType, BuiltInSizeSliderRunsToTheLastMaximum) {
  // The only test that sets the maximum: before it the slider runs from 0 to 1.
  ControlPointType type("t", "");
  // Position -1 stands for the built-in size slider, which exists although nothing was added to
  // this type.
  ControlPointSlider* size = type.GetSlider(-1);
  ASSERT_NE(nullptr, size);
  EXPECT_EQ("size", size->name);
  EXPECT_EQ(0.0, size->minValue);
  EXPECT_EQ(1.0, size->maxValue);
  EXPECT_EQ(1.0, size->maxProposed);
  EXPECT_FALSE(size->hasProposedRange);
  EXPECT_TRUE(size->integerValues);
  EXPECT_EQ(0.0, size->increment);

  // The maximum is static and becomes 0.9 * 4000 = 3600. It stays set after this test, so another
  // test that expects the range 0 to 1 would depend on the running order.
  ControlPointType::SetMaximumSize(0.9 * 4000);
  ControlPointType other("u", "");
  // Both types return the same object, so the pointer obtained before the change sees the new
  // maximum too.
  EXPECT_EQ(size, other.GetSlider(-1));
  EXPECT_EQ(3600.0, other.GetSliderByName("size")->maxValue);
  EXPECT_EQ(3600.0, size->maxProposed);
  EXPECT_EQ(0.0, size->minValue);
}

TEST(ControlPointType, SlidersByPositionAndName) {
  ControlPointType type("Brightness", "tip");
  EXPECT_EQ("Brightness", type.GetName());
  EXPECT_EQ("tip", type.GetTooltip());
  EXPECT_EQ(nullptr, type.GetSlider(0));
  EXPECT_NE(nullptr, type.GetSlider(-1));
  type.BeginAdvancedSliders();
  EXPECT_EQ(0, type.GetFirstAdvanced());

  type.AddTextSlider("amount", "Amount", "How much", "%", "less", -100, 100, 1, "more", true);
  type.AddTextSliderWithProposedRange("size", "Own size", "", "", "", 0, 10, 2, 8, 0.5, "", false);
  // A repeated name is added as a further slider and does not replace the first, which gives three
  // sliders but two distinct names.
  type.AddTextSlider("amount", "Amount again", "", "", "", 0, 1, 0, "", false);
  type.BeginAdvancedSliders();
  EXPECT_EQ(2, type.GetFirstAdvanced());  // distinct names so far
  EXPECT_EQ(3u, type.GetSliderCount());

  const ControlPointSlider* amount = type.GetSlider(0);
  ASSERT_NE(nullptr, amount);
  EXPECT_EQ(-100.0, amount->minValue);
  // Without a proposed range of its own, a slider proposes its full range.
  EXPECT_EQ(-100.0, amount->minProposed);
  EXPECT_EQ(100.0, amount->maxProposed);
  EXPECT_FALSE(amount->hasProposedRange);
  EXPECT_EQ("less", amount->minDescription);
  EXPECT_EQ("more", amount->maxDescription);
  EXPECT_EQ(1.0, amount->increment);
  // This slider is also called size. It can be reached by position, but a search by name finds the
  // built-in one instead.
  const ControlPointSlider* own = type.GetSlider(1);
  EXPECT_TRUE(own->hasProposedRange);
  EXPECT_EQ(2.0, own->minProposed);
  EXPECT_EQ(8.0, own->maxProposed);

  EXPECT_EQ(type.GetSlider(2), type.GetSliderByName("amount"));  // the newer of the two
  EXPECT_EQ(type.GetSlider(-1), type.GetSliderByName("size"));   // always the built-in one
  EXPECT_EQ(nullptr, type.GetSliderByName("missing"));
  EXPECT_EQ(nullptr, type.GetSlider(-2));
  EXPECT_EQ(nullptr, type.GetSlider(3));
  // -1 is the one negative position with a meaning. The extreme value would overflow if it were
  // negated.
  EXPECT_EQ(nullptr, type.GetSlider(INT_MIN));
}

TEST(ControlPointType, TextsBeginningWithAtAreStoredLocalised) {
  // The localizer is shared state and has to be filled before the slider is added, because the
  // slider keeps the finished texts. The language and region given here match the regioncode en:us
  // in the text.
  Localizer::Create("en", "us", true);
  Localizer::LoadText(std::string(R"(<localization>
  <key name="SelectionCP"><key name="Opacity"><key name="Tooltip">
    <language regioncode="en:us">Opacity of the point</language>
  </key></key></key>
  <key name="Unit"><language regioncode="en:us">px</language></key>
</localization>)"),
                      std::string("@VUROziz"));
  ControlPointType type("t", "");
  // After the prefix, dots walk down the nested keys, so SelectionCP.Opacity.Tooltip leads to the
  // innermost one.
  type.AddTextSlider("a", "@VUROziz.Unit", "@VUROziz.SelectionCP.Opacity.Tooltip", "@VUROziz.Unit", "plain", 0, 1,
                     0, "@VUROziz.Missing", false);
  const ControlPointSlider* s = type.GetSlider(0);
  EXPECT_EQ("a", s->name);
  EXPECT_EQ("Opacity of the point", s->tooltip);
  EXPECT_EQ("px", s->labelText);
  EXPECT_EQ("px", s->unit);
  EXPECT_EQ("plain", s->minDescription);
  // A key that is not found leaves the text as it was given.
  EXPECT_EQ("@VUROziz.Missing", s->maxDescription);
  // Destroying the localizer keeps these texts from reaching later tests.
  Localizer::Destroy();
}

}  // namespace
