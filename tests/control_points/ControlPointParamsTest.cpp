// Control points as parameters: the names a point's state is stored under, adding, duplicating,
// writing back, deleting with renumbering, and restoring a stored set, against the real store,
// the registry of the built-in filters and a recording stand-in for the dialog.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "ControlPointOverlay.h"
#include "ControlPointParams.h"
#include "ControlPointSupport.h"
#include "DynamicParametersHostIPM.h"
#include "IPMFilterObject.h"
#include "IPMFilterRegistry.h"

using namespace cpparams;

namespace {

const wxString F = "lup3::Vignette";

// Spells the stored name out by hand instead of calling PointName, so a change in the spelling
// shows up as a failing test. P(3, "pos") gives "lup3::Vignette.ControlPoint[3].pos".
wxString P(int n, const char* x) { return F + wxString::Format(".ControlPoint[%d].", n) + x; }

// One recorded call of sendParameterUpdate. The two blocks are filled only if both value pointers
// were given, and hasValues tells whether that happened.
struct Sent {
  std::string path;
  UpdateBlock oldValue, newValue;
  bool hasValues = false;
};

// The index counts 4-byte integers, not bytes: i = 1 reads bytes 4 to 7, where the y of a point
// update lies. The memcpy avoids any demand on the alignment of the block.
int32_t IntAt(const UpdateBlock& b, int i) {
  int32_t v;
  std::memcpy(&v, b.bytes + 4 * i, 4);
  return v;
}

double DoubleOf(const UpdateBlock& b) {
  double v;
  std::memcpy(&v, b.bytes, 8);
  return v;
}

// Wires a ControlPointParams to the store, a registry and one overlay list per filter, and
// replaces its callbacks with lambdas that record into the members below. A test drives params,
// then compares the store, the objects in list and the recorded calls, which must agree on the
// number and order of the points.
class PointParams : public ::testing::Test {
 protected:
  void SetUp() override {
    // The maximum is shared by all points, not held per object, so TearDown sets it back to 1.0.
    // With 200 a stored size of 0.3 becomes an object size of 60.
    ControlPointType::SetMaximumSize(200.0);
    registry = std::make_unique<IPMFilterRegistry>(nullptr, &store, &size, &rect, 3);
    ASSERT_EQ(0, registry->Load("", true));
    ASSERT_TRUE(registry->HasFilter(F));
    (*registry->GetControlPointTypes(F))["selection"] = ControlPointType::GetSelectionType();
    registry->SetSupportsControlPoints(F, true);
    // The slots follow the registry's filter index, not the order of the names, since params gets
    // this array and finds a list by that index. A slot that no name fills stays null, which the
    // delete in TearDown accepts.
    lists.assign(size_t(registry->GetCount()), nullptr);
    wxArrayString ids;
    registry->GetFilterNames(ids, false);
    for (const wxString& id : ids) lists[size_t(registry->GetFilterIndex(id))] = new PreviewChildObjectList(0, id);
    list = lists[size_t(registry->GetFilterIndex(F))];
    recorder = std::make_unique<cptest::ListRecorder>(list);

    ControlPointParams::Context c;
    c.store = &store;
    c.registry = registry.get();
    // This is a raw pointer into the vector, so lists must not be resized while params lives.
    c.overlayLists = lists.data();
    c.font = *wxNORMAL_FONT;
    // The filter rectangle, the image size and the preview rectangle all describe the same 400 x
    // 300 area at the origin. Positions therefore read back from the store as the numbers the
    // tests passed in.
    c.hostFilterRect = [] { return wxRect(0, 0, 400, 300); };
    c.hostImageSize = [] { return wxSize(400, 300); };
    c.previewImageRect = [] { return wxRect(0, 0, 400, 300); };
    c.updatePreview = [this](bool) { ++refreshes; };
    c.sendParameterUpdate = [this](const wxString& id, const wxString& path, const void* o, const void* n) {
      EXPECT_EQ(F, id);
      Sent s;
      s.path = path.ToStdString();
      // Copies 48 bytes from each pointer, so whoever sends values must pass whole blocks even for
      // a single integer.
      if (o && n) {
        std::memcpy(s.oldValue.bytes, o, 48);
        std::memcpy(s.newValue.bytes, n, 48);
        s.hasValues = true;
      }
      sent.push_back(s);
    };
    c.askQuestion = [this](const wxString& message, const wxString& key, bool ask) {
      questions.push_back(key.ToStdString() + (ask ? " asked" : " not asked"));
      EXPECT_TRUE(message.StartsWith("@VUROziz.WarningsErrors.Warning"));
      // With ask false the user would see no question and the action goes ahead, so answer counts
      // only when ask is true. The key is recorded in both cases, which lets a test tell the two
      // apart.
      return ask ? answer : kAnswerYes;
    };
    c.controlColumnChanged = [this](bool toEnd) { scrolls.push_back(toEnd); };
    c.safeYield = [] {};
    params = std::make_unique<ControlPointParams>(c);
  }
  void TearDown() override {
    // The recorder works on list, so it goes before the lists are deleted. Further down params
    // goes before the registry, because its context holds a raw pointer to it.
    recorder.reset();
    for (PreviewChildObjectList* l : lists) delete l;
    params.reset();
    registry.reset();
    ControlPointType::SetMaximumSize(1.0);
  }

  // Gives the objects in list order without owning them. Fetch them again after a deletion,
  // because the earlier pointers may then refer to destroyed objects.
  std::vector<PreviewChildGenericControlPoint*> Points() const {
    std::vector<PreviewChildGenericControlPoint*> out;
    for (PreviewChildObject* o : *list) out.push_back(dynamic_cast<PreviewChildGenericControlPoint*>(o));
    return out;
  }
  // Four selection points at (10, 10) .. (40, 40) with opacities 10, 20, 30, 40.
  void AddFour() {
    // Points are numbered from 0, so i = 1 makes point 0, and point n lies at 10 * (n + 1) with
    // that same opacity. Point 2, for example, is at (30, 30) with opacity 30.
    for (int i = 1; i <= 4; ++i) params->AddSelectionControlPoint(F, wxPoint(10 * i, 10 * i), 10 * i);
  }
  long Int(const wxString& name) const { return store.GetIntValue(name); }
  bool Has(const wxString& name) const { return store.GetParam(name) != nullptr; }

  // The registry is given the addresses of size, rect and store. They are declared ahead of it so
  // that they are destroyed after it.
  tavSize size{400, 300};
  tavRect rect{0, 0, 400, 300};
  DynamicParametersHostIPM store;
  std::unique_ptr<IPMFilterRegistry> registry;
  std::vector<PreviewChildObjectList*> lists;
  PreviewChildObjectList* list = nullptr;
  std::unique_ptr<cptest::ListRecorder> recorder;
  std::unique_ptr<ControlPointParams> params;
  std::vector<Sent> sent;
  std::vector<std::string> questions;
  std::vector<bool> scrolls;
  int answer = kAnswerYes;
  int refreshes = 0;
};

TEST(ControlPointNames, PrefixesKeepPointOneApartFromPointTen) {
  EXPECT_EQ("lup3::Vignette.ControlPoint[3].opacity", PointName(F, 3, "opacity"));
  EXPECT_EQ("ControlPoint[3].opacity", RelativeName(3, "opacity"));
  EXPECT_EQ("lup3::Vignette.ControlPointCount", CountName(F));
  // The prefix has to include the closing bracket. Without it "ControlPoint[1" would also match
  // the names of point 10, and work on point 1 would reach the other point's parameters.
  EXPECT_FALSE(PointName(F, 10, "pos").StartsWith(PointPrefix(F, 1)));
}

TEST_F(PointParams, ASelectionPointStoresItsStateAndAnnouncesItself) {
  store.SetInt(F + ".SliderBaseEffect", 100, false);
  params->AddSelectionControlPoint(F, wxPoint(120, 80), 100);
  EXPECT_EQ(1, Int(CountName(F)));
  EXPECT_EQ("selection", store.GetStringValue(P(0, "type")));
  EXPECT_EQ(0.3, store.GetDoubleValue(P(0, "size")));
  EXPECT_EQ(100, Int(P(0, "opacity")));
  EXPECT_EQ(wxPoint(120, 80), store.GetPointValue(P(0, "pos")));
  EXPECT_EQ(wxPoint(120, 80), store.GetPointValue(P(0, "OrigPos")));
  EXPECT_EQ(wxPoint(400, 300), store.GetPointValue(P(0, "ImgSize")));
  for (const char* x : {"type", "pos", "OrigPos", "ImgSize", "size", "opacity"})
    EXPECT_TRUE(store.GetParam(P(0, x))->IsRegistered()) << x;
  EXPECT_TRUE(store.GetParam(CountName(F))->IsRegistered());

  const auto points = Points();
  ASSERT_EQ(1u, points.size());
  EXPECT_EQ(0, points[0]->GetIndex());
  EXPECT_EQ(60, points[0]->GetSize());  // 0.3 of 200
  EXPECT_EQ(100.0, points[0]->GetValue("opacity"));
  // Added (3), then the value announcement with an empty name that lets the area rebuild.
  ASSERT_EQ(2u, recorder->told.size());
  EXPECT_EQ(kChildAdded, recorder->told[0].code);
  EXPECT_EQ(kChildValue, recorder->told[1].code);
  EXPECT_EQ("", recorder->told[1].name);
  EXPECT_EQ(1, refreshes);
  EXPECT_EQ(std::vector<bool>{true}, scrolls);
}

TEST_F(PointParams, TheFirstPointSetsTheBaseEffectOnlyFromEitherEnd) {
  struct Case {
    int base, firstOpacity, afterFirst, secondOpacity, afterSecond;
  };
  // Base 100 falls to 0 when the first point has opacity 100, and base 0 rises to 100 when it has
  // opacity 0. A base in between, such as 40, is kept.
  const Case cases[] = {
      {100, 100, 0, 0, 0},  // a second point leaves it alone
      {0, 0, 100, 100, 100},
      {40, 100, 40, 0, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    // Empties the list so that the next add is a first point again. The base is set only after
    // this, because deleting the last points can change it too.
    params->DeleteControlPoints(F, true);
    store.SetInt(F + ".SliderBaseEffect", c.base, false);
    params->AddSelectionControlPoint(F, wxPoint(5, 5), c.firstOpacity);
    EXPECT_EQ(c.afterFirst, Int(F + ".SliderBaseEffect"));
    params->AddSelectionControlPoint(F, wxPoint(6, 6), c.secondOpacity);
    EXPECT_EQ(c.afterSecond, Int(F + ".SliderBaseEffect"));
  }
}

TEST_F(PointParams, DeletingPointsZeroAndTwoOfFourRenamesTheRestInOrder) {
  AddFour();
  auto points = Points();
  points[0]->SetSelected(true);
  points[2]->SetSelected(true);
  // Drops what was sent while the points were added, so the check at the end sees only the
  // deletion.
  sent.clear();
  EXPECT_TRUE(params->DeleteControlPoints(F, false));
  EXPECT_EQ(std::vector<std::string>{"ShowWarningDelCP asked"}, questions);
  EXPECT_EQ(2, Int(CountName(F)));
  points = Points();
  ASSERT_EQ(2u, points.size());
  EXPECT_EQ(0, points[0]->GetIndex());
  EXPECT_EQ(1, points[1]->GetIndex());
  // The old point 1 is now point 0 with all its parameters, the old point 3 point 1.
  EXPECT_EQ(wxPoint(20, 20), store.GetPointValue(P(0, "pos")));
  EXPECT_EQ(20, Int(P(0, "opacity")));
  EXPECT_EQ(wxPoint(40, 40), store.GetPointValue(P(1, "pos")));
  EXPECT_EQ(wxPoint(40, 40), store.GetPointValue(P(1, "OrigPos")));
  EXPECT_EQ(40, Int(P(1, "opacity")));
  EXPECT_EQ("selection", store.GetStringValue(P(1, "type")));
  EXPECT_TRUE(store.GetParam(P(1, "size"))->IsRegistered());
  // The two survivors moved down to numbers 0 and 1, so nothing may remain under the top two
  // numbers.
  for (int n : {2, 3})
    for (const char* x : {"type", "pos", "OrigPos", "ImgSize", "size", "opacity"}) EXPECT_FALSE(Has(P(n, x))) << n << x;
  EXPECT_TRUE(sent.empty());  // the buttons tell the filter, not the deletion
}

TEST_F(PointParams, DeletingTheOnlyPointAsksNothingAndGivesTheWholeImageTheEffectAgain) {
  store.SetInt(F + ".SliderBaseEffect", 100, false);
  params->AddSelectionControlPoint(F, wxPoint(5, 5), 100);
  ASSERT_EQ(0, Int(F + ".SliderBaseEffect"));
  Points()[0]->SetSelected(true);
  answer = 5104;  // would keep everything, were it asked
  // A single point is deleted without a question, so the answer set above has no effect.
  EXPECT_TRUE(params->DeleteControlPoints(F, false));
  EXPECT_EQ(std::vector<std::string>{"ShowWarningDelCP not asked"}, questions);
  EXPECT_EQ(0, Int(CountName(F)));
  EXPECT_EQ(100, Int(F + ".SliderBaseEffect"));
  EXPECT_TRUE(list->IsEmpty());
  EXPECT_FALSE(Has(P(0, "pos")));
}

TEST_F(PointParams, ResettingSeveralPointsAsksAndNoKeepsEverything) {
  AddFour();
  const size_t before = store.GetCount();
  answer = 5104;
  // The true argument takes in every point whether selected or not; none is selected here. It also
  // switches the question to the reset key.
  EXPECT_FALSE(params->DeleteControlPoints(F, true));
  EXPECT_EQ(std::vector<std::string>{"ShowWarningResetCP asked"}, questions);
  EXPECT_EQ(4u, list->GetCount());
  EXPECT_EQ(4, Int(CountName(F)));
  // The total number of parameters is unchanged, so a refused reset has neither removed nor added
  // any.
  EXPECT_EQ(before, store.GetCount());
  EXPECT_TRUE(params->GetPointPositions().empty());

  answer = kAnswerYes;
  EXPECT_TRUE(params->DeleteControlPoints(F, true));
  EXPECT_TRUE(list->IsEmpty());
  EXPECT_EQ(0, Int(CountName(F)));
  for (int n = 0; n < 4; ++n) EXPECT_FALSE(Has(P(n, "type")));
}

TEST_F(PointParams, DuplicatesGoThirtyPixelsOnButNotPastTheLastPixelAndEndUpSelected) {
  params->AddSelectionControlPoint(F, wxPoint(100, 100), 70);
  params->AddSelectionControlPoint(F, wxPoint(390, 285), 30);
  params->AddSelectionControlPoint(F, wxPoint(5, 5), 50);
  auto points = Points();
  points[0]->SetSelected(true);
  points[1]->SetSelected(true);
  points[1]->SetSizeValue(90.0);
  // SetSizeValue changes only the object; the store holds 0.3 until this call writes 90 / 200 =
  // 0.45. The copy is then expected to have 0.45 in the store and 90 in its object.
  params->StoreControlPoint(F, points[1]);
  params->DuplicateSelectedControlPoints(F);
  points = Points();
  ASSERT_EQ(5u, points.size());
  EXPECT_EQ(5, Int(CountName(F)));
  EXPECT_EQ(wxPoint(130, 130), points[3]->GetPosition());
  // The shift would give (420, 315), which is held to the last pixel of the 400 x 300 image, (399,
  // 299).
  EXPECT_EQ(wxPoint(399, 299), points[4]->GetPosition());
  EXPECT_EQ(wxPoint(399, 299), store.GetPointValue(P(4, "OrigPos")));
  EXPECT_EQ(30, Int(P(4, "opacity")));
  EXPECT_EQ(0.45, store.GetDoubleValue(P(4, "size")));
  EXPECT_EQ(90, points[4]->GetSize());
  // Copies are appended in the order of their originals: point 0 becomes 3 and point 1 becomes 4.
  EXPECT_EQ(3, points[3]->GetIndex());
  EXPECT_EQ(4, points[4]->GetIndex());
  EXPECT_FALSE(points[0]->IsSelected());
  EXPECT_FALSE(points[1]->IsSelected());
  EXPECT_FALSE(points[2]->IsSelected());
  EXPECT_TRUE(points[3]->IsSelected());
  EXPECT_TRUE(points[4]->IsSelected());
}

TEST_F(PointParams, AMovedPointStoresPositionOriginAndImageSizeAndTellsTheFilterOnlyOfPos) {
  params->AddSelectionControlPoint(F, wxPoint(100, 100), 70);
  PreviewChildGenericControlPoint* point = Points()[0];
  // The qualified calls run the ControlPoint versions directly, past any override in the derived
  // class. They change the object alone, and StoreControlPoint has to carry the change to the
  // store.
  point->ControlPoint::SetPosition(wxPoint(150, 120));
  point->ControlPoint::SetValue(0, 55.0);
  sent.clear();
  params->StoreControlPoint(F, point);
  EXPECT_EQ(wxPoint(150, 120), store.GetPointValue(P(0, "pos")));
  EXPECT_EQ(wxPoint(150, 120), store.GetPointValue(P(0, "OrigPos")));
  EXPECT_EQ(wxPoint(400, 300), store.GetPointValue(P(0, "ImgSize")));
  EXPECT_EQ(55, Int(P(0, "opacity")));
  // Four parameters are checked in the store but only two updates go out: OrigPos and ImgSize are
  // written without being announced.
  ASSERT_EQ(2u, sent.size());
  // The path leaves out the filter id, which travels as an argument of its own.
  EXPECT_EQ("ControlPoint[0].pos", sent[0].path);
  // The old value is what the store held before this write, so it must be read before the new one
  // is stored.
  EXPECT_EQ(100, IntAt(sent[0].oldValue, 0));
  EXPECT_EQ(100, IntAt(sent[0].oldValue, 1));
  EXPECT_EQ(150, IntAt(sent[0].newValue, 0));
  EXPECT_EQ(120, IntAt(sent[0].newValue, 1));
  EXPECT_EQ("ControlPoint[0].opacity", sent[1].path);
  EXPECT_EQ(70, IntAt(sent[1].oldValue, 0));
  EXPECT_EQ(55, IntAt(sent[1].newValue, 0));

  // A size change is told in doubles; nothing unchanged is told again.
  point->SetSizeValue(100.0);
  sent.clear();
  params->StoreControlPoint(F, point);
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ("ControlPoint[0].size", sent[0].path);
  EXPECT_EQ(0.3, DoubleOf(sent[0].oldValue));
  EXPECT_EQ(0.5, DoubleOf(sent[0].newValue));
  // Stored to the four decimals the scripting descriptor keeps, so that a play of it renders what
  // the dialog rendered.
  point->SetSizeValue(200.0 / 3.0);
  params->StoreControlPoint(F, point);
  // 200 / 3 of a maximum of 200 is 0.33333..., which is rounded to 0.3333 on its way into the
  // store.
  EXPECT_EQ(0.3333, store.GetDoubleValue(P(0, "size")));

  // A filter without control points is not told, but the store still follows.
  registry->SetSupportsControlPoints(F, false);
  point->ControlPoint::SetPosition(wxPoint(10, 20));
  sent.clear();
  params->StoreControlPoint(F, point);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(wxPoint(10, 20), store.GetPointValue(P(0, "OrigPos")));
}

TEST_F(PointParams, AStoredPointOfAnUnknownTypeOrWithoutPositionHasNoObject) {
  store.SetString(P(0, "type"), "nosuchtype", false);
  store.SetPoint(P(0, "pos"), wxPoint(1, 1), false);
  // Point 0 has a position but an unusable type, and point 1 below has a good type but no
  // position. Both give null, so callers must check the result, and neither leaves an object in
  // the list.
  EXPECT_EQ(nullptr, params->CreateControlPointObject(F, 0));
  store.SetString(P(1, "type"), "selection", false);
  EXPECT_EQ(nullptr, params->CreateControlPointObject(F, 1));
  EXPECT_TRUE(list->IsEmpty());
}

TEST_F(PointParams, AStoredSetWithAMissingMiddlePointLoadsTheRestAndSaysWhatItDropped) {
  for (int n = 0; n < 3; ++n) {
    store.SetString(P(n, "type"), "selection", false);
    store.SetPoint(P(n, "pos"), wxPoint(10 + n, 20 + n), false);
    store.SetDouble(P(n, "size"), 0.1 * (n + 1), false);
    store.SetInt(P(n, "opacity"), 10 * (n + 1), false);
  }
  // Only the type goes. Position, size and opacity 20 stay behind under number 1, and the
  // renumbering has to replace them with the values of point 2.
  store.Remove(P(1, "type"));
  store.SetInt(CountName(F), 3, false);

  const ControlPointParams::LoadReport report = params->LoadControlPoints(F);
  // The report gives the count as it was before loading and the old numbers of the dropped points,
  // while the stored count is lowered to 2.
  EXPECT_EQ(3, report.stored);
  EXPECT_EQ(std::vector<int32_t>{1}, report.dropped);
  EXPECT_TRUE(report.message.Contains("(1)")) << report.message;
  EXPECT_EQ(2, Int(CountName(F)));
  const auto points = Points();
  ASSERT_EQ(2u, points.size());
  EXPECT_EQ(1, points[1]->GetIndex());
  // The old point 2 now lives under number 1, so edits of its object reach its own parameters.
  EXPECT_EQ(wxPoint(12, 22), store.GetPointValue(P(1, "pos")));
  EXPECT_EQ(30, Int(P(1, "opacity")));
  EXPECT_FALSE(Has(P(2, "pos")));
  // Edits the object that was stored as point 2. The value must arrive under number 1 and leave
  // point 0 at 10.
  points[1]->ControlPoint::SetValue(0, 33.0);
  params->StoreControlPoint(F, points[1]);
  EXPECT_EQ(33, Int(P(1, "opacity")));
  EXPECT_EQ(10, Int(P(0, "opacity")));

  // A complete set loads without a message, and a second load over a filled list does nothing.
  EXPECT_TRUE(params->LoadControlPoints(F).message.empty());
  EXPECT_EQ(2u, list->GetCount());
}

TEST_F(PointParams, AFilterAddedPointNeedsTheFilterToRaiseTheCount) {
  params->AddControlPoint(F, "addTone", wxPoint(50, 60));
  // The call makes no point itself. It sends the position under the given name, with (-1, -1) as
  // the old value, and leaves it to the filter to act on it.
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ("addTone", sent[0].path);
  EXPECT_EQ(-1, IntAt(sent[0].oldValue, 0));
  EXPECT_EQ(-1, IntAt(sent[0].oldValue, 1));
  EXPECT_EQ(50, IntAt(sent[0].newValue, 0));
  EXPECT_EQ(60, IntAt(sent[0].newValue, 1));
  // The built-in filter made nothing of it: no point, the count stays where the dialog left it.
  EXPECT_TRUE(list->IsEmpty());
  EXPECT_EQ(0, Int(CountName(F)));
  EXPECT_TRUE(store.GetParam(CountName(F))->IsRegistered());
}

}  // namespace

namespace {

// The preview's worker reads the points through the filter object while the user-interface thread
// adds, renumbers and removes them: every read sees a whole set, never a half-renamed point.
TEST_F(PointParams, PointsChangedWhileTheWorkerReadsThemAlwaysReadWhole) {
  IPMFilterObject* object = registry->GetFilterObject(F);
  // This fatal check has to stay ahead of the thread: returning from the test with a std::thread
  // still joinable would end the program.
  ASSERT_TRUE(object);
  std::atomic<bool> done{false};
  std::atomic<int> failures{0}, reads{0};
  std::thread worker([&] {
    // Holds the set from the previous pass, which each read takes as its comparison. Only the
    // worker touches it, so it needs no lock.
    ControlPointSet old;
    while (!done.load()) {
      ControlPointSet now;
      bool changed = false;
      if (object->ReadControlPoints(old, &now, &changed) != 0) ++failures;
      for (const auto& p : now.points)
        if (p.x < 10 || p.x > 40) ++failures;  // every point of this test lies on 10 .. 40
      old = now;
      ++reads;
    }
  });
  for (int round = 0; round < 30; ++round) {
    AddFour();
    auto points = Points();
    // The two picks are always different points: even rounds take 0 and 2, odd rounds 1 and 3.
    // Both patterns force the remaining points to be renumbered while the worker reads.
    points[round % 4]->SetSelected(true);
    points[(round + 2) % 4]->SetSelected(true);
    params->DeleteControlPoints(F, false);
    // Removes the two points left over, so every round starts from an empty list and AddFour
    // numbers from 0 again.
    params->DeleteControlPoints(F, true);
  }
  while (reads.load() < 10) std::this_thread::yield();
  done = true;
  // The join comes before the final checks, so the failure count can no longer change, and before
  // TearDown destroys the registry the worker reads through.
  worker.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_TRUE(list->IsEmpty());
}

}  // namespace
