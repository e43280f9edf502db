/*
 * Exercises a parameter store through its public calls, with each test building its own store so
 * that no state passes between tests. The early tests cover creation, replacement, renaming,
 * prefix iteration, save and restore, and descriptor output. The later ones bind recording
 * listeners, change values by dotted name and check who was told and with what name, type and
 * text. The last test re-enters the store from a listener, then runs a writer thread against a
 * reader.
 */
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "DynamicParametersCommon.h"
#include "TestSupport.h"

namespace {

// Collects into a set, so the checks don't depend on the order in which the store iterates. Equal
// names would merge, so a size taken from the result counts distinct names.
std::set<std::string> Names(DynamicParameters::ParamIterator it, DynamicParameters::ParamIterator end) {
  std::set<std::string> names;
  for (; it != end; ++it) names.insert(tav_params::ToUtf8(it.GetName()));
  return names;
}

TEST(StoreOperations, BindCreatesARegisteredIntOnAMissingName) {
  DynamicParametersCommon store;
  EXPECT_TRUE(store.Bind("f.new", nullptr, false));
  ParamObject* p = store.GetParam("f.new");
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(kParamInt, p->GetType());
  EXPECT_TRUE(p->IsRegistered());
  EXPECT_EQ(0, store.GetIntValue("f.new"));
}

TEST(StoreOperations, SetParamRenameRemoveAndIsEqual) {
  DynamicParametersCommon store;
  IntParam seven(7);
  store.SetParam("a", &seven);
  EXPECT_TRUE(store.IsEqual("a", &seven));
  EXPECT_NE(&seven, store.GetParam("a"));  // a clone is stored
  store.SetParam("a", store.GetParam("a"));  // replacing a parameter with itself keeps it
  EXPECT_TRUE(store.IsEqual("a", &seven));
  // A null parameter is ignored rather than treated as a removal, so the value 7 must still be
  // there.
  store.SetParam("a", nullptr);
  EXPECT_TRUE(store.IsEqual("a", &seven));

  store.SetDouble("b", 1.5, false);
  // Kept to show that Rename moves the object itself: the same address must turn up under the new
  // name. SetParam differs, as it stores a clone.
  ParamObject* moving = store.GetParam("b");
  EXPECT_TRUE(store.Rename("b", "a"));  // replaces what "a" held
  EXPECT_EQ(moving, store.GetParam("a"));
  EXPECT_EQ(nullptr, store.GetParam("b"));
  EXPECT_TRUE(store.Rename("a", "a"));
  EXPECT_EQ(moving, store.GetParam("a"));
  EXPECT_FALSE(store.Rename("missing", "c"));

  EXPECT_FALSE(store.IsEqual("a", nullptr));
  EXPECT_FALSE(store.IsEqual("missing", &seven));
  EXPECT_TRUE(store.Remove("a"));
  EXPECT_FALSE(store.Remove("a"));
  EXPECT_EQ(0u, store.GetCount());
}

TEST(StoreOperations, PrefixIterationVisitsExactlyTheMatchingNames) {
  DynamicParametersCommon store;
  EXPECT_TRUE(store.Begin() == store.End());
  EXPECT_TRUE(store.BeginWithPrefix("f.") == store.End());
  // The names "fa" and "g.a" are near misses: one shares the first letter but lacks the dot, the
  // other has the dot after another letter. Neither may match "f.".
  for (const char* n : {"f.a", "f.b.x", "g.a", "fa", "h"}) store.SetInt(n, 1, false);
  EXPECT_EQ(std::set<std::string>({"f.a", "f.b.x"}), Names(store.BeginWithPrefix("f."), store.End()));
  EXPECT_EQ(5u, Names(store.BeginWithPrefix(""), store.End()).size());
  EXPECT_TRUE(store.BeginWithPrefix("zz") == store.End());
}

TEST(StoreOperations, SaveAllAndRestoreAll) {
  DynamicParametersCommon store;
  store.SetInt("i", 1, false);
  store.SetString("s", "one", false);
  store.SaveAll();
  store.SetInt("i", 2, false);
  store.SetString("s", "two", false);
  store.RestoreAll();
  EXPECT_EQ(1, store.GetIntValue("i"));
  EXPECT_EQ("one", store.GetStringValue("s"));
}

TEST(StoreOperations, WriteDescriptorTakesRegisteredParametersUnlessAll) {
  DynamicParametersCommon store;
  store.SetInt("f.hidden", 1, false);
  store.SetInt("f.shown", 2, false);
  // Binding an existing name registers it and leaves its value alone, which is why the text
  // written below still carries 2.
  store.Bind("f.shown", nullptr, false);
  RecordingWriter some, all;
  EXPECT_EQ(0, store.WriteDescriptor(&some, false));
  EXPECT_EQ(0, store.WriteDescriptor(&all, true));
  ASSERT_EQ(1u, some.items.size());
  EXPECT_EQ("int:f.shown=2", some.items[0].second);
  EXPECT_EQ(2u, all.items.size());
}

TEST(AncestorSearch, AComponentChangeReachesTheNearestRegisteredEnclosingName) {
  DynamicParametersCommon store;
  RecordingListener atA, atAB, atSelf;
  store.SetInt("a", 0, false);
  // A point sits between two ints on purpose. The type passed to its listener below is 1, the
  // int's, so it describes the parameter that changed and not the one that was bound.
  store.SetPoint("a.b", wxPoint(0, 0), false);
  store.SetInt("a.b.c", 0, false);
  store.Bind("a", &atA, false);
  store.Bind("a.b", &atAB, false);

  // The third argument asks for notification and the fourth for the search through enclosing
  // names. Here a.b.c has no listener, so the search goes up to a.b and ends there without
  // reaching a.
  EXPECT_TRUE(store.SetFromString("a.b.c", "42", true, true));
  EXPECT_EQ(42, store.GetIntValue("a.b.c"));
  ASSERT_EQ(1u, atAB.calls.size());
  EXPECT_EQ("a.b.c", atAB.calls[0].name);
  EXPECT_EQ(1, atAB.calls[0].type);
  EXPECT_EQ("42", atAB.calls[0].value);
  EXPECT_TRUE(atA.calls.empty());

  // Without a.b's listener the search stops: the dotless first part is never a candidate.
  store.GetParam("a.b")->Unbind(false);
  EXPECT_TRUE(store.SetFromString("a.b.c", "43", true, true));
  EXPECT_TRUE(atA.calls.empty());
  EXPECT_EQ(1u, atAB.calls.size());

  // A registered, listened-to parameter is its own first candidate, told with its full name.
  store.Bind("a.b.c", &atSelf, false);
  EXPECT_TRUE(store.SetFromString("a.b.c", "44", true, true));
  ASSERT_EQ(1u, atSelf.calls.size());
  EXPECT_EQ("a.b.c", atSelf.calls[0].name);

  // Without the ancestor flag the parameter notifies its own listener with the empty name.
  EXPECT_TRUE(store.SetFromString("a.b.c", "45", true, false));
  EXPECT_EQ("", atSelf.calls.back().name);
  // Without notification the ancestor flag has no effect: the count stays at the two calls made
  // for 44 and 45.
  EXPECT_TRUE(store.SetFromString("a.b.c", "46", false, true));
  EXPECT_EQ(2u, atSelf.calls.size());
  EXPECT_FALSE(store.SetFromString("missing", "1", true, true));
}

// A listener that changes the store from inside the notification.
class ReentrantListener : public RecordingListener {
 public:
  // Not owned. It must be set before the first notification, because SetValue uses it unchecked.
  DynamicParametersCommon* store = nullptr;
  void SetValue(const wxString& name, int type, const void* value) override {
    RecordingListener::SetValue(name, type, value);
    // Notification is off, so this nested change calls no listener and can't recurse.
    store->SetInt("echo", 1, false);
  }
};

TEST(StoreThreads, ListenersMayCallBackAndOtherThreadsWait) {
  DynamicParametersCommon store;
  ReentrantListener l;
  l.store = &store;
  store.SetInt("v", 0, false);
  store.Bind("v", &l, false);
  // The listener runs inside this call and calls SetInt on the same store. A lock that the same
  // thread can't take twice, held during the notification, would hang here.
  store.SetInt("v", 5, true);
  EXPECT_EQ(1, store.GetIntValue("echo"));

  // Writers and readers on two threads: the map stays consistent.
  std::thread writer([&store] {
    // Each value leaves the same remainder by 97 as the number in its name: w.5 receives 5, 102,
    // 199 and so on. The reader can therefore recognise a value that belongs to another name
    // without knowing how far the writer has got.
    for (int i = 0; i < 2000; ++i) store.SetInt(wxString::Format("w.%d", i % 97), i, false);
  });
  // Each read sees nothing yet (0) or one of the values written under that name.
  int foreign = 0;
  for (int i = 0; i < 2000; ++i) {
    const long v = store.GetIntValue(wxString::Format("w.%d", i % 97));
    if (v != 0 && v % 97 != i % 97) ++foreign;
  }
  // The final values are settled only after the join, and the thread uses the store by reference,
  // so it must end before the store does.
  writer.join();
  EXPECT_EQ(0, foreign);
  // The last i below 2000 with remainder k. For k = 59 that is 59 + 97 * 20 = 1999; for k = 60 the
  // division gives 19, hence 1903.
  for (int k = 0; k < 97; ++k) EXPECT_EQ(k + 97 * ((1999 - k) / 97), store.GetIntValue(wxString::Format("w.%d", k)));
  // The 97 names of the writer, plus "v" and "echo".
  EXPECT_EQ(97u + 2u, store.GetCount());
}

}  // namespace
