/*
 * Checks the setters and getters that work on one value type at a time, and what they do when the
 * name is missing or holds another type. A stored type stays fixed until the parameter is removed,
 * so tests that need another type under a bound name remove it, set it again and bind it again.
 * Listener tests compare recorded calls, which accumulate over a test, so the order of the setters
 * matters. The final test passes a record from one store to another through a shared handle.
 */
#include <gtest/gtest.h>

#include "DynamicParametersCommon.h"
#include "MemoryHandleHost.h"
#include "TestSupport.h"

namespace {

TEST(TypedAccess, SettersNeverChangeAStoredType) {
  DynamicParametersCommon store;
  // This first call fixes the type as int. Each later setter, typed or from text, finds a
  // parameter of another type and must leave both type and value alone.
  store.SetInt("n", 3, false);
  store.SetDouble("n", 2.5, false);
  store.SetBool("n", true, false);
  store.SetPoint("n", wxPoint(1, 1), false);
  store.SetColour("n", wxColour(1, 2, 3), false);
  store.SetString("n", "text", false);
  store.SetPointFromString("n", "(1,2)");
  store.SetRectFromString("n", "(1,2,3,4)");
  store.SetColorExtFromString("n", "0,0,0,Gray,1");
  EXPECT_EQ(kParamInt, store.GetParam("n")->GetType());
  EXPECT_EQ(3, store.GetIntValue("n"));

  // Starts at a value the store doesn't hold, so that a failed getter writing to its output would
  // show. The string and the long below are prepared in the same way.
  double d = -1.0;
  EXPECT_FALSE(store.GetDouble("n", &d));
  EXPECT_EQ(-1.0, d);
  bool b = false;
  EXPECT_FALSE(store.GetBool("n", &b));
  wxString s("untouched");
  EXPECT_FALSE(store.GetString("n", &s));
  EXPECT_EQ("untouched", s);
  // The getters that return the value directly can't report failure; on a wrong type or a missing
  // name they give the zero value of their own type.
  EXPECT_EQ(0.0, store.GetDoubleValue("n"));
  EXPECT_EQ(wxPoint(0, 0), store.GetPointValue("n"));
  EXPECT_EQ("", store.GetStringValue("n"));
  EXPECT_EQ("", store.GetStringValue("missing"));
  long l = 9;
  EXPECT_FALSE(store.GetInt("missing", &l));
  EXPECT_EQ(9, l);
}

TEST(TypedAccess, MissingNamesGetUnregisteredParametersOfTheSettersType) {
  DynamicParametersCommon store;
  store.SetInt("f.i", -4, true);
  store.SetBool("f.b", true, true);
  store.SetDouble("f.d", 0.25, true);
  store.SetPoint("f.p", wxPoint(5, 6), true);
  store.SetColour("f.c", wxColour(9, 8, 7), true);
  store.SetString("f.s", "hi", true);
  store.SetSizeFromString("f.z", "(1,2)");
  store.SetRectFromString("f.r", "junk");  // built from the text: zero value
  store.SetIntFromString("f.t", "12");
  store.SetBoolFromString("f.u", "yes");
  store.SetColourFromString("f.v", "(1,2,3)");

  // Pairs each name with the type number its setter should have produced. The typed and the text
  // setters appear together because both must create the same kind of parameter: f.i and f.t are
  // both 1.
  const struct {
    const char* name;
    int type;
  } expected[] = {{"f.i", 1}, {"f.b", 2}, {"f.d", 3}, {"f.p", 4}, {"f.c", 7}, {"f.s", 8},
                  {"f.z", 5}, {"f.r", 6}, {"f.t", 1}, {"f.u", 2}, {"f.v", 7}};
  for (const auto& e : expected) {
    ASSERT_NE(nullptr, store.GetParam(e.name)) << e.name;
    EXPECT_EQ(e.type, store.GetParam(e.name)->GetType()) << e.name;
    EXPECT_FALSE(store.GetParam(e.name)->IsRegistered()) << e.name;
  }
  long i = 0;
  EXPECT_TRUE(store.GetInt("f.i", &i));
  EXPECT_EQ(-4, i);
  EXPECT_EQ(12, store.GetIntValue("f.t"));
  wxColour c;
  EXPECT_TRUE(store.GetColour("f.c", &c));
  EXPECT_EQ(wxColour(9, 8, 7), c);
  EXPECT_EQ(wxPoint(5, 6), store.GetPointValue("f.p"));

  RecordingWriter w;
  store.WriteDescriptor(&w, false);  // none registered: nothing written
  EXPECT_TRUE(w.items.empty());
}

TEST(TypedAccess, SettersTellARegisteredListenerWithTheFullName) {
  DynamicParametersCommon store;
  RecordingListener l;
  for (const char* n : {"f.i", "f.b", "f.d", "f.c", "f.s"}) store.Bind(n, &l, false);
  // Bind made Int parameters; replace the others with their own types, keeping the binding.
  store.Remove("f.b");
  // Without the removal SetDouble would find the int made by Bind and change nothing.
  store.Remove("f.d");
  store.Remove("f.c");
  store.Remove("f.s");
  store.SetBool("f.b", false, false);
  store.SetDouble("f.d", 0.0, false);
  store.SetColour("f.c", wxColour(0, 0, 0), false);
  store.SetString("f.s", "", false);
  // The setters created these four as new, unregistered parameters, so they need a Bind of their
  // own before they can notify.
  for (const char* n : {"f.b", "f.d", "f.c", "f.s"}) store.Bind(n, &l, false);

  store.SetInt("f.i", 7, true);
  store.SetBool("f.b", true, true);
  store.SetDouble("f.d", 0.5, true);
  store.SetColour("f.c", wxColour(1, 2, 3), true);
  // One character that takes two bytes in UTF-8, to show that text outside ASCII reaches the
  // listener intact.
  store.SetString("f.s", wxString::FromUTF8("\xC3\xA9"), true);
  store.SetInt("f.i", 8, false);  // without notify: silent
  ASSERT_EQ(5u, l.calls.size());
  const ListenerCall expected[] = {
      {"f.i", 1, "7"}, {"f.b", 2, "1"}, {"f.d", 3, "0.5"}, {"f.c", 7, "(1,2,3)"}, {"f.s", 8, "\xC3\xA9"}};
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(expected[k].name, l.calls[k].name);
    EXPECT_EQ(expected[k].type, l.calls[k].type);
    EXPECT_EQ(expected[k].value, l.calls[k].value);
  }

  // Registered without a listener: the value is stored and nobody is told.
  store.Bind("f.quiet", nullptr, false);
  // Drops the int that Bind created, so that SetBool can store a bool under this name.
  store.Remove("f.quiet");
  store.SetBool("f.quiet", false, false);
  store.Bind("f.quiet", nullptr, false);
  store.SetBool("f.quiet", true, true);
  bool q = false;
  EXPECT_TRUE(store.GetBool("f.quiet", &q));
  EXPECT_TRUE(q);
  EXPECT_EQ(5u, l.calls.size());
}

TEST(TypedAccess, IntSettersKeepTheLow32Bits) {
  DynamicParametersCommon store;
  // 4294967295 is 32 one bits, which read as a signed 32-bit number give -1. Likewise 2147483648
  // sets just the top bit and becomes INT32_MIN.
  store.SetIntFromString("n", "4294967295");
  EXPECT_EQ(-1, store.GetIntValue("n"));
  store.SetIntFromString("n", "2147483648");
  EXPECT_EQ(INT32_MIN, store.GetIntValue("n"));
}

TEST(TypedAccess, SetPointTellsTheNearestRegisteredAncestorOfAnUnregisteredPoint) {
  DynamicParametersCommon store;
  RecordingListener atA, atAB;
  // The name is missing, so this creates a registered int. An ancestor needn't be a point to be
  // told about one.
  store.Bind("a", &atA, false);
  store.SetPoint("a.b", wxPoint(0, 0), false);
  store.Bind("a.b", &atAB, false);
  store.SetPoint("a.b.c", wxPoint(0, 0), false);

  // The parameter a.b.c was created by SetPoint and is unregistered, so the search moves up to
  // a.b, which is told the full name of the point that changed.
  store.SetPoint("a.b.c", wxPoint(3, 4), true);
  ASSERT_EQ(1u, atAB.calls.size());
  EXPECT_EQ("a.b.c", atAB.calls[0].name);
  EXPECT_EQ(4, atAB.calls[0].type);
  EXPECT_EQ("(3,4)", atAB.calls[0].value);
  EXPECT_TRUE(atA.calls.empty());

  // Unlike the text path, the dotless first part is a candidate here.
  store.GetParam("a.b")->Unbind(false);
  // With its listener and its registration both gone, a.b no longer counts as a candidate and the
  // search carries on to a.
  store.GetParam("a.b")->SetRegistered(false);
  store.SetPoint("a.b.c", wxPoint(5, 6), true);
  ASSERT_EQ(1u, atA.calls.size());
  EXPECT_EQ("a.b.c", atA.calls[0].name);

  // A registered point without a listener tells nobody.
  store.Bind("a.b.c", nullptr, false);
  // Registration alone makes the point its own candidate, so the listener on a, told a moment ago,
  // hears nothing this time.
  store.SetPoint("a.b.c", wxPoint(7, 8), true);
  EXPECT_EQ(1u, atA.calls.size());
  EXPECT_EQ(wxPoint(7, 8), store.GetPointValue("a.b.c"));
}

TEST(TypedAccess, PushIntTakesTheControlsAnswer) {
  DynamicParametersCommon store;
  RecordingListener clamp;
  clamp.answer = true;
  clamp.answerValue = 100;
  store.Bind("f.s", &clamp, false);
  // The listener is offered 250 and answers 100; the answer is both returned and stored, and the
  // offered value is dropped.
  EXPECT_EQ(100, store.PushInt("f.s", 250));
  ASSERT_EQ(1u, clamp.calls.size());
  EXPECT_EQ("250", clamp.calls[0].value);
  EXPECT_EQ(100, store.GetIntValue("f.s"));

  RecordingListener silent;  // answers false: nothing changes
  store.Bind("f.t", &silent, false);
  // Bind created f.t with 0. The listener is called but gives no answer, so the result is the old
  // 0 and not the 5 that was pushed.
  EXPECT_EQ(0, store.PushInt("f.t", 5));
  EXPECT_EQ(1u, silent.calls.size());
  EXPECT_EQ(0, store.GetIntValue("f.t"));

  store.SetInt("f.u", 9, false);  // no listener: no call, value unchanged
  EXPECT_EQ(9, store.PushInt("f.u", 5));
  // Pushing to a missing name returns 0 and, unlike the setters, creates no parameter.
  EXPECT_EQ(0, store.PushInt("missing", 5));
  EXPECT_EQ(nullptr, store.GetParam("missing"));
}

TEST(TypedAccess, AColorExtRecordLoadsAsAColorExtParameter) {
  MemoryHandleHost host;
  ParamHandleAccess::Handle handle = nullptr;
  { DynamicParametersCommon store(&handle, &host, 2048); store.SetColorExtFromString("e", "1,2,3,LAB,50,-10,10"); }
  // The first store has gone out of scope, so the handle is what carries the record across. The
  // type must come from the record itself, since nothing here names it.
  DynamicParametersCommon back(&handle, &host, 2048);
  ParamObject* p = back.GetParam("e");
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(kParamColorExt, p->GetType());
  // 65526 is 65536 - 10, the unsigned 16-bit form of the -10 written above. Equality shows that
  // both texts stand for the same component.
  ColorExtParam expected(wxString("1,2,3,LAB,50,65526,10"));
  EXPECT_TRUE(p->IsEqual(&expected));
  // Detaches the store, so that its destructor runs with no handle attached.
  back.AttachHandle(nullptr, nullptr, 0);
}

}  // namespace
