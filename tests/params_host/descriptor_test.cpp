// Parameter texts of the scripting descriptor, written and read through the stand-in host's
// descriptor procs.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostSupport.h"

namespace {

using tav_params::FormatC;

const char kPointText[] = "2,(120,45),30,900,2(100,0),0,(200,180,160),(200,180,160,0)";

// One parameter of every type that has a text, registered, plus unregistered ones.
void FillEveryType(DynamicParametersHostIPM& store) {
  store.SetInt("f.i", -5, false);
  store.SetDouble("f.d", 0.5, false);
  store.SetBool("f.b", true, false);
  store.SetString("f.s", "a=b", false);
  store.SetColour("f.c", wxColour(255, 128, 0), false);
  store.SetColorExtFromString("f.x", "200,100,50,RGB,200,100,50");
  store.SetRectFromString("f.r", "(1,2,3,4)");
  store.SetPointFromString("f.p", "(3,4)");
  store.SetSizeFromString("f.z", "(5,6)");
  store.SetControlPointFromString("f.cp", kPointText);
  for (const char* name : {"f.i", "f.d", "f.b", "f.s", "f.c", "f.x", "f.r", "f.p", "f.z", "f.cp"})
    store.Bind(name, nullptr, false);
  store.SetInt("f.unregistered", 7, false);
  store.SetHistogram("f.hist", nullptr);
  store.Bind("f.hist", nullptr, false);  // registered, but a histogram has no text
}

const std::map<std::string, std::string> kEveryTypeTexts = {
    {"f.i", "int:f.i=-5"},
    {"f.d", "dbl:f.d=0.5000"},
    {"f.b", "bool:f.b=true"},
    {"f.s", "str:f.s=a=b"},
    {"f.c", "col:f.c=(255,128,0)"},
    {"f.x", "colx:f.x=200,100,50,RGB,200,100,50"},
    {"f.r", "rect:f.r=(1,2,3,4)"},
    {"f.p", "pt:f.p=(3,4)"},
    {"f.z", "sz:f.z=(5,6)"},
    {"f.cp", std::string("cp:f.cp=") + kPointText},
};

TEST(DescriptorRoundTrip, FinishWritesTheRunCodeAndOnlyRegisteredParameters) {
  StandinHost host;
  DynamicParametersHostIPM store;
  FillEveryType(store);

  const standin::Descriptor d = host.Finish(store, 5100);
  ASSERT_FALSE(d.Empty());
  EXPECT_EQ(PL_KEY_DRES, d.Items()[0].key);
  EXPECT_EQ(5100, d.GetInteger(PL_KEY_DRES).value_or(0));
  const DescriptorTexts texts = TextsOf(d);
  EXPECT_EQ(kEveryTypeTexts, texts.byName);
  const std::vector<std::string> keys = {"p000", "p001", "p002", "p003", "p004",
                                         "p005", "p006", "p007", "p008", "p009"};
  EXPECT_EQ(keys, texts.keys);

  // Written with every parameter, the unregistered one comes too.
  const DescriptorTexts all = TextsOf(host.Finish(store, 5100, true));
  EXPECT_EQ(11u, all.byName.size());
  EXPECT_EQ("int:f.unregistered=7", all.byName.at("f.unregistered"));
}

TEST(DescriptorRoundTrip, EveryTypeReadsBackIntoAnEmptyStoreUnregistered) {
  StandinHost host;
  DynamicParametersHostIPM written;
  FillEveryType(written);
  const standin::Descriptor d = host.Finish(written, 5100);

  DynamicParametersHostIPM read;
  host.Read(read, d);
  EXPECT_EQ(kEveryTypeTexts.size(), read.GetCount());
  for (const auto& entry : kEveryTypeTexts) {
    SCOPED_TRACE(entry.first);
    const ParamObject* p = read.GetParam(entry.first);
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(p->IsEqual(written.GetParam(entry.first)));
    EXPECT_FALSE(p->IsRegistered());
  }
  // Written again, the same texts.
  for (const auto& entry : kEveryTypeTexts) read.Bind(entry.first, nullptr, false);
  EXPECT_EQ(kEveryTypeTexts, TextsOf(host.Finish(read, 5100)).byName);
}

TEST(DescriptorTexts, ScalarBuildersCountTheTerminatingNul) {
  struct Case {
    const char* name;
    std::function<void(DescriptorWriter&)> put;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"int", [](DescriptorWriter& w) { w.PutIntText("n", -5); }, "int:n=-5"},
      {"double", [](DescriptorWriter& w) { w.PutDoubleText("d", 0.5); }, "dbl:d=0.5000"},
      {"double rounds", [](DescriptorWriter& w) { w.PutDoubleText("d", 0.1234567); }, "dbl:d=0.1235"},
      // 1e308 has 309 digits in fixed form, more than an item holds; the exponent form keeps it.
      {"double too long for fixed form", [](DescriptorWriter& w) { w.PutDoubleText("d", 1e308); },
       "dbl:d=1e+308"},
      {"true", [](DescriptorWriter& w) { w.PutBoolText("b", true); }, "bool:b=true"},
      {"false", [](DescriptorWriter& w) { w.PutBoolText("b", false); }, "bool:b=false"},
      {"utf-8", [](DescriptorWriter& w) { w.PutStringText(wxString::FromUTF8("gr\xc3\xbcn"), "x=y"); },
       "str:gr\xc3\xbcn=x=y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWriter writer;
    c.put(writer);
    ASSERT_EQ(1u, writer.items.size());
    EXPECT_EQ(c.text, writer.items[0].second);
    EXPECT_EQ(int(c.text.size() + 1), writer.lengthBytes[0]);
  }
  RecordingWriter writer;
  writer.PutIntText("n", -5);
  EXPECT_EQ(9, writer.lengthBytes[0]);  // int:n=-5 and its NUL
}

TEST(DescriptorTexts, ATextThatDoesNotFitOneItemIsDroppedAndTheNextTakesItsKey) {
  StandinHost host;
  DynamicParametersHostIPM store;
  store.SetString("a", wxString(247, 'v'), false);  // str:a= + 247 + NUL = 254 counted bytes
  store.SetString("b", wxString(248, 'v'), false);  // 255: does not fit
  store.SetInt("c", 1, false);
  // A control point whose name passes the name test but whose whole text does not fit.
  store.SetControlPointFromString(wxString(200, 'p'), kPointText);
  // A point whose name alone is too long.
  store.SetPointFromString(wxString(251, 'q'), "(1,2)");

  const standin::Descriptor d = host.Finish(store, 5100, true);
  const DescriptorTexts texts = TextsOf(d);
  ASSERT_EQ(2u, texts.byName.size());
  EXPECT_EQ(253u, texts.byName.at("a").size());
  EXPECT_EQ("int:c=1", texts.byName.at("c"));
  EXPECT_EQ((std::vector<std::string>{"p000", "p001"}), texts.keys);

  RecordingWriter writer;
  const wxString longName(200, 'p');
  EXPECT_EQ(-50, store.GetParam(longName)->WriteDescriptor(&writer, longName));
  EXPECT_EQ(-50, store.GetParam(wxString(251, 'q'))->WriteDescriptor(&writer, wxString(251, 'q')));
  EXPECT_TRUE(writer.items.empty());
}

TEST(DescriptorTexts, KeysRunFromP000ToP999ThenUpperCase) {
  StandinHost host;
  DynamicParametersHostIPM store;
  for (int i = 0; i <= 1000; ++i) store.SetInt(FormatC("n%04d", i), i, false);
  const DescriptorTexts texts = TextsOf(host.Finish(store, 5100, true));
  ASSERT_EQ(1001u, texts.keys.size());
  EXPECT_EQ("p000", texts.keys[0]);
  EXPECT_EQ("p999", texts.keys[999]);   // the 1000th text
  EXPECT_EQ("P000", texts.keys[1000]);  // the 1001st
  EXPECT_EQ(1001u, texts.byName.size());

  // Past P999 no key is left: nothing is put, so no earlier text is replaced.
  for (int i = 1001; i <= 2000; ++i) store.SetInt(FormatC("n%04d", i), i, false);
  RecordingWriter writer;
  store.WriteDescriptor(&writer, true);
  ASSERT_EQ(2000u, writer.items.size());
  EXPECT_EQ("P999", writer.items.back().first);
  EXPECT_EQ("int:n1999=1999", writer.items.back().second);

  // Read back, the upper-case keys are parameter texts too.
  DynamicParametersHostIPM read;
  host.Read(read, host.Finish(store, 5100, true));
  EXPECT_EQ(2000u, read.GetCount());
  EXPECT_EQ(1999, read.GetIntValue("n1999"));
}

TEST(DescriptorReading, TextsGetTheirTypeOrAreDroppedAndNoControlIsTold) {
  StandinHost host;
  DynamicParametersHostIPM store;
  RecordingListener listener;
  store.SetInt("x", 3, false);
  store.SetString("s", "keep", false);
  store.SetPoint("p", wxPoint(0, 0), false);
  for (const char* name : {"x", "s", "p"}) store.Bind(name, &listener, false);

  standin::Descriptor d = DescriptorOf({
      "dbl:x=1.25",       // x holds an Int: unchanged
      "dbl:y=1.25",       // missing: a new Double
      "int:s=5",          // s holds a String: unchanged
      "str:t=a=b=c",      // the value runs to the end
      "int:n=12abc",      // the leading number
      "int:m=abc",        // no number: nothing
      "int:big=99999999999",
      "dbl:w= 2.5x",
      "pt:p=(1,2)",
      "pt:p=(5,6)",       // a later text for the same name wins
      "pt:bad=(1,2,3)",   // created from the text, which it refuses: zero
      "bool:flag=yes",
      "int:nothing",      // no "="
      "foo:z=1",          // unknown tag
      "int\xff:u=1",
      "int:\xff=1",       // a name that is not UTF-8
  });
  d.Put(Key("q000"), standin::Text{"int:q=1"});  // not a parameter key
  d.Put(Key("p900"), int32_t(4));                 // not a text
  host.Read(store, d);

  EXPECT_EQ(3, store.GetIntValue("x"));
  EXPECT_DOUBLE_EQ(1.25, store.GetDoubleValue("y"));
  EXPECT_EQ("keep", store.GetStringValue("s"));
  EXPECT_EQ("a=b=c", store.GetStringValue("t"));
  EXPECT_EQ(12, store.GetIntValue("n"));
  EXPECT_EQ(nullptr, store.GetParam("m"));
  EXPECT_EQ(INT_MAX, store.GetIntValue("big"));
  EXPECT_DOUBLE_EQ(2.5, store.GetDoubleValue("w"));
  EXPECT_EQ(wxPoint(5, 6), store.GetPointValue("p"));
  EXPECT_EQ(wxPoint(0, 0), store.GetPointValue("bad"));
  ASSERT_NE(nullptr, store.GetParam("bad"));
  bool flag = false;
  EXPECT_TRUE(store.GetBool("flag", &flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(nullptr, store.GetParam("q"));
  EXPECT_EQ(nullptr, store.GetParam("z"));
  EXPECT_EQ(nullptr, store.GetParam("u"));
  EXPECT_EQ(10u, store.GetCount());  // x s p y t n big w bad flag
  EXPECT_TRUE(listener.calls.empty());
  EXPECT_FALSE(store.GetParam("y")->IsRegistered());
}

TEST(DescriptorReading, ControlPointTextsAndRejectedOnes) {
  StandinHost host;
  DynamicParametersHostIPM store;
  host.Read(store, DescriptorOf({"cp:f.a=0,(0,0),0,200,0,0,(0,0,0),(0,0,0,0)", "cp:f.b=1,2", "int:f.b=4"}));

  ControlPoint a;
  ASSERT_TRUE(store.GetControlPoint("f.a", &a));
  EXPECT_EQ(0, a.GetIndex());
  EXPECT_EQ(200, a.GetMaxSize());
  EXPECT_EQ(0u, a.GetValueCount());
  EXPECT_TRUE(a.HasColour());
  EXPECT_EQ(wxColour(0, 0, 0), a.GetColour());

  // The rejected text leaves a parameter without a point: kept, typed, but never persisted.
  const ParamObject* b = store.GetParam("f.b");
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(kParamControlPoint, b->GetType());
  EXPECT_FALSE(store.GetControlPoint("f.b", &a));
  EXPECT_EQ(0, b->GetFlatSize("f.b"));
  const DescriptorTexts texts = TextsOf(host.Finish(store, 5100, true));
  EXPECT_EQ(1u, texts.byName.size());
  EXPECT_EQ(1u, texts.byName.count("f.a"));
}

TEST(DescriptorReading, MissingDescriptorOrProceduresReadNothing) {
  StandinHost host;
  DynamicParametersHostIPM store;
  store.ReadDescriptor(nullptr);
  PIDescriptorParameters noHandle{0, 0, nullptr, host.procs.WriteProcs(), host.procs.ReadProcs()};
  store.ReadDescriptor(&noHandle);
  Handle h = standin::NewDescriptorHandle(host.handles, DescriptorOf({"int:a=1"}));
  PIDescriptorParameters noProcs{0, 0, h, host.procs.WriteProcs(), nullptr};
  store.ReadDescriptor(&noProcs);
  EXPECT_EQ(0u, store.GetCount());
  // A descriptor handle the host cannot read opens no token.
  Handle junk = host.handles.NewFromBytes("junk", 4);
  PIDescriptorParameters corrupt{0, 0, junk, host.procs.WriteProcs(), host.procs.ReadProcs()};
  store.ReadDescriptor(&corrupt);
  EXPECT_EQ(0u, store.GetCount());
  EXPECT_EQ(0, host.procs.OpenTokens());
  host.handles.Dispose(h);
  host.handles.Dispose(junk);
}

}  // namespace
