// Overlay lists with a fake object and a recording listener: which code each operation sends,
// ownership and deletion, and the selection and value rules across several lists.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PreviewChildListeners.h"
#include "PreviewChildObject.h"

namespace {

// The tests drive overlay lists through a fake object and record what listeners are told. A
// FakeObject adds itself to its list on construction, its operations send events through that
// list, and a Recorder stores each event in order, so a test can compare whole sequences of codes.
// Later tests put the selection and value listeners on several lists at once and check which
// objects they change. g_deleted counts destroyed fakes over the whole program, so a test that
// reads it must reset it first.
int g_deleted = 0;

class FakeObject : public PreviewChildObject {
 public:
  explicit FakeObject(PreviewChildObjectList* list, wxRect r = wxRect(10, 20, 30, 40), bool add = true)
      : PreviewChildObject(list, r, wxFont()) {
    // Runs once the base and the members are built, so a listener told about the new object can
    // already call FakeObject's overrides.
    if (add) AddToList();
  }
  ~FakeObject() override { ++g_deleted; }
  void Draw(wxDC&, const wxRect&, const PreviewViewInfo&, bool, bool, bool) override {}
  bool HitTest(const wxPoint&, const PreviewViewInfo&, bool) override { return false; }
  void OnLeftDown(const wxPoint&, const PreviewViewInfo&, wxWindow*, bool) override {}
  void OnRightDown(const wxPoint&, const PreviewViewInfo&, wxWindow*, bool) override {}
  void OnLeftUp(const wxPoint&, const PreviewViewInfo&, wxWindow*, bool) override {}
  void OnMouseEnter(const wxPoint&, const PreviewViewInfo&, wxWindow*, bool) override {}
  void OnMouseLeave(const wxPoint&, const PreviewViewInfo&, wxWindow*) override {}
  void OnMouseMove(const wxPoint&, const PreviewViewInfo&, wxWindow*, bool) override {}
  void OnDrag(const wxPoint&, const PreviewViewInfo&, wxWindow*) override {}
  bool IsInView(const PreviewViewInfo&) override { return true; }
  wxRect GetRect() override { return rect; }
  wxPoint GetPosition() override { return rect.GetPosition(); }
  void SetPosition(const wxPoint& p) override { rect.SetPosition(p); }
  // The copy joins the same list and takes over only the rectangle; its size starts at 0 again.
  PreviewChildObject* Clone() override { return new FakeObject(owner, rect); }
  // Unknown names are ignored and nothing is sent from here, so passing a value on to other
  // objects cannot start another round of notices.
  void SetValue(const wxString& name, double value) override {
    if (name == "size") size = value;
  }
  double size = 0.0;
};

struct Seen {
  int code;
  // For comparing addresses only: the object may have been deleted since the event was recorded.
  PreviewChildObject* object;
  wxRect area;
  // "apply" or "look" for an update event, "name=value" for a value event, and empty for the
  // others.
  std::string payload;
  bool lockFree;  // the list's lock could be taken inside the call
};

class Recorder : public PreviewUpdateListener {
 public:
  std::vector<Seen> seen;
  // Off by default, so that only a test that asks for it takes the list's lock inside a
  // notification.
  bool tryLock = false;
  void Update(PreviewChildObjectList* list, PreviewChildEvent* event, PreviewChildObject* object,
              wxRect area) override {
    std::string payload;
    if (auto* u = dynamic_cast<PreviewChildEventUpdate*>(event)) payload = u->GetApply() ? "apply" : "look";
    if (auto* v = dynamic_cast<PreviewChildEventUpdateVal*>(event)) {
      // std::to_string writes six decimals, so 0.5 is recorded as "0.500000".
      payload = v->GetName().ToStdString() + "=" + std::to_string(v->GetValue());
    }
    bool lockFree = false;
    // Selection notices are left out because they can arrive while the caller holds the lock
    // itself.
    if (tryLock && event->GetCode() != kChildSelected && event->GetCode() != kChildDeselected) {
      lockFree = list->Lock();
      if (lockFree) list->Unlock();
    }
    seen.push_back({event->GetCode(), object, area, payload, lockFree});
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const Seen& s : seen) codes.push_back(s.code);
    return codes;
  }
};

TEST(OverlayList, EachOperationSendsItsCode) {
  PreviewChildObjectList list(3, "lup3::Vignette");
  Recorder rec;
  rec.tryLock = true;
  list.AddListener(&rec);
  auto* a = new FakeObject(&list);
  const wxRect r(1, 2, 3, 4);
  a->SetSelected(true);
  a->SetSelected(true);  // already selected: notified again
  a->SetSelectedInRect(r, false);
  a->Deselect();
  a->NotifyUpdate(r, true, false, 0);
  a->NotifyUpdate(r, false, false, 0);
  a->NotifyUpdate(r, true, true, 0);
  a->NotifyValueChanged("size", 0, 0.5);
  delete a;
  // In call order: 3 for adding, 5 for each selection, 6 for each deselection even when the object
  // was no longer selected, 1 for the first two updates, 2 for the one whose third argument is
  // true, 7 for the value and 4 for the delete.
  const std::vector<int> codes = {3, 5, 5, 6, 6, 1, 1, 2, 7, 4};
  EXPECT_EQ(rec.Codes(), codes);
  // Entry 3 comes from SetSelectedInRect, which passes its rectangle on; entry 4 comes from
  // Deselect, which sends an empty one.
  EXPECT_EQ(rec.seen[3].area, r);
  EXPECT_EQ(rec.seen[4].area, wxRect());
  EXPECT_EQ(rec.seen[5].payload, "apply");
  EXPECT_EQ(rec.seen[6].payload, "look");
  EXPECT_EQ(rec.seen[8].payload, "size=0.500000");
  // Adding and removing notify after the lock is released.
  EXPECT_TRUE(rec.seen.front().lockFree);
  EXPECT_TRUE(rec.seen.back().lockFree);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetKind(), 3);
  EXPECT_EQ(list.GetName(), "lup3::Vignette");
}

TEST(OverlayList, ListDeletesEachObjectOnceWithoutRemovalNotices) {
  g_deleted = 0;
  // Recorder rec stands outside the inner block so that it can still be read after the list is
  // gone.
  Recorder rec;
  {
    PreviewChildObjectList list(0, "");
    auto* a = new FakeObject(&list);
    new FakeObject(&list);
    list.Add(a);  // linked twice
    EXPECT_EQ(list.GetCount(), 3u);
    // Registered only after the objects were added, so anything recorded could come only from the
    // list's destruction.
    list.AddListener(&rec);
  }
  // Three links but two objects: the one linked twice must be deleted once.
  EXPECT_EQ(g_deleted, 2);
  EXPECT_TRUE(rec.seen.empty());
}

TEST(OverlayList, OwnershipAndMembershipRules) {
  PreviewChildObjectList mine(0, "a"), other(0, "b");
  Recorder onMine, onOther;
  mine.AddListener(&onMine);
  other.AddListener(&onOther);
  auto* a = new FakeObject(&mine);
  // Drops the code 3 from the construction, so the sequences below start with the removal.
  onMine.seen.clear();

  other.Remove(a);  // not in that list: nothing
  EXPECT_TRUE(onOther.seen.empty());
  EXPECT_EQ(mine.GetCount(), 1u);

  mine.Remove(a);  // unlinked, owner kept
  EXPECT_EQ(onMine.Codes(), std::vector<int>{4});
  EXPECT_EQ(a->GetOwner(), &mine);
  a->SetSelected(true);  // no longer listed: no selection notice
  a->NotifyUpdate(wxRect(), true, false, 0);  // still reaches the owner's listeners
  EXPECT_EQ(onMine.Codes(), (std::vector<int>{4, 1}));
  // Once unlinked, the object is no longer deleted by the list, so the test has to do it.
  delete a;  // not listed: no second removal notice
  EXPECT_EQ(onMine.Codes(), (std::vector<int>{4, 1}));

  // Can live on the stack because no list owns it; selecting and deselecting must cope with a null
  // owner.
  FakeObject loose(nullptr);
  loose.SetSelected(true);
  loose.Deselect();
  EXPECT_FALSE(loose.IsSelected());

  PreviewChildObjectList empty(0, "");
  EXPECT_TRUE(empty.begin() == empty.end());

  // Removing a listener twice, or one never added, is harmless.
  mine.RemoveListener(&onOther);
  mine.RemoveListener(&onMine);
  mine.RemoveListener(&onMine);
}

TEST(OverlayList, SelectionsUnderTheCallersLockReachListeners) {
  PreviewChildObjectList list(0, "");
  Recorder rec;
  list.AddListener(&rec);
  auto* a = new FakeObject(&list);
  // An assertion rather than an expectation, so that the Unlock below never runs without the lock.
  // Selecting in between must neither block nor lose its notice.
  ASSERT_TRUE(list.Lock());
  a->SetSelected(true);
  a->Deselect();
  list.Unlock();
  EXPECT_EQ(rec.Codes(), (std::vector<int>{3, 5, 6}));
}

TEST(OverlayListeners, PointerSelectionIsExclusiveAcrossLists) {
  PreviewChildObjectList first(0, "A"), second(1, "B");
  // The null entry checks that the listener skips missing lists.
  PreviewChildObjectList* lists[] = {&first, nullptr, &second};
  PreviewChildSelectListener exclusive(lists, 3);
  Recorder rec;
  second.AddListener(&rec);
  auto* a = new FakeObject(&first);
  auto* b = new FakeObject(&second);
  auto* c = new FakeObject(&second);
  a->SetSelected(true);
  c->SetSelected(true);  // made by the program: not exclusive
  EXPECT_TRUE(a->IsSelected());
  EXPECT_TRUE(c->IsSelected());
  rec.seen.clear();
  // The second argument marks the selection as made with the pointer. It clears a in the other
  // list too, but rec listens only to second, so a's notice is not among the recorded codes.
  b->SetSelectedInRect(b->GetRect(), true);  // made with the pointer
  EXPECT_FALSE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
  EXPECT_FALSE(c->IsSelected());
  // Listeners run in list order: the exclusive rule (registered first) deselects c inside b's
  // notification, so the recorder sees c's code 6 before b's code 5.
  ASSERT_EQ(rec.Codes(), (std::vector<int>{6, 5}));
  EXPECT_EQ(rec.seen[0].object, c);
  EXPECT_EQ(rec.seen[1].object, b);
}

TEST(OverlayListeners, ValuesReachOnlyTheOtherSelectedObjects) {
  PreviewChildObjectList first(0, "A"), second(1, "B");
  PreviewChildObjectList* lists[] = {&first, &second};
  PreviewChildValueListener values(lists, 2);
  auto* a = new FakeObject(&first);
  auto* b = new FakeObject(&second);
  auto* c = new FakeObject(&second);
  auto* d = new FakeObject(&first);
  // d stays unselected, so it can serve both as an object that must not change and, later, as the
  // sender.
  for (FakeObject* o : {a, b, c}) o->SetSelected(true);
  a->NotifyValueChanged("size", 0, 0.25);
  EXPECT_EQ(a->size, 0.0) << "the notifying object keeps its own value";
  EXPECT_EQ(b->size, 0.25);
  EXPECT_EQ(c->size, 0.25);
  EXPECT_EQ(d->size, 0.0) << "not selected";
  d->NotifyValueChanged("size", 0, 0.75);  // the sender need not be selected
  EXPECT_EQ(a->size, 0.75);
  // FakeObject::SetValue ignores the name, so b keeps the 0.75 that it got from d.
  a->NotifyValueChanged("opacity", 0, 0.1);  // a name no object knows
  EXPECT_EQ(b->size, 0.75);
}

TEST(OverlayEvents, ClonesKeepClassCodeAndPayload) {
  const PreviewChildEventUpdateVal v("size", 0.5, 0);
  std::unique_ptr<PreviewChildEvent> copy(v.Clone());
  auto* cv = dynamic_cast<PreviewChildEventUpdateVal*>(copy.get());
  ASSERT_NE(cv, nullptr);
  EXPECT_EQ(cv->GetCode(), 7);
  EXPECT_EQ(cv->GetName(), "size");
  EXPECT_EQ(cv->GetValue(), 0.5);
  // The temporary is destroyed at the end of this statement, so the checks below hold only if the
  // clone carries its own data.
  std::unique_ptr<PreviewChildEvent> u(PreviewChildEventUpdate(true, 0).Clone());
  EXPECT_EQ(u->GetCode(), 1);
  EXPECT_TRUE(dynamic_cast<PreviewChildEventUpdate*>(u.get())->GetApply());
  // wxWidgets creates the object from its class name, which needs a registered class with a
  // default constructor. That constructor must set code 7 by itself.
  std::unique_ptr<wxObject> made(wxCreateDynamicObject("PreviewChildEventUpdateVal"));
  ASSERT_NE(dynamic_cast<PreviewChildEventUpdateVal*>(made.get()), nullptr);
  EXPECT_EQ(static_cast<PreviewChildEvent*>(made.get())->GetCode(), 7);
  // Offsets (10, 20), scroll (3, 0) and zoom 2 / 3. The division comes before the multiplication,
  // and y shows the difference: 5 / 3 x 2 = 2, whereas 5 x 2 / 3 would give 3.
  PreviewViewInfo view{0, 0, 100, 100, 10, 20, 50, 50, 3, 0, 2, 3, 1.0, 0};
  // view x = 2 * ((17 - 10) / 3) - 3 = 1; view y = 2 * ((25 - 20) / 3) - 0 = 2.
  EXPECT_EQ(PreviewChildObject::ImageToView(wxPoint(17, 25), view), wxPoint(1, 2));
}

}  // namespace
