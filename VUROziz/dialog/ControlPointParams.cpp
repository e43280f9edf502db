/*
 * Runs the traffic between stored parameters and overlay objects in both directions. The add and
 * duplicate paths write a point's parameters and the count first. NewControlPoint then checks that
 * count, and CreateControlPointObject builds the object by reading the store back.
 * StoreControlPoint goes the other way, copying changed values of an edited object into the store
 * and passing them to the filter. Points are numbered from 0 without gaps, so a new point takes
 * the list's current count as its number, while loading and deleting close the gaps they find or
 * make. Calls that update the filter, the preview or a bound control are made after the store's
 * lock is released.
 */
#include "ControlPointParams.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "ControlPointOverlay.h"
#include "DynamicControlInterface.h"
#include "DynamicParametersHostIPM.h"
#include "IPMFilterRegistry.h"

namespace cpparams {

wxString PointPrefix(const wxString& filterId, int32_t n) {
  return filterId + "." + "ControlPoint" + wxString::Format("[%d]", n);
}

wxString PointName(const wxString& filterId, int32_t n, const wxString& x) { return PointPrefix(filterId, n) + "." + x; }

wxString RelativeName(int32_t n, const wxString& x) { return wxString::Format("ControlPoint[%d].", n) + x; }

wxString CountName(const wxString& filterId) { return filterId + ".ControlPointCount"; }

wxString BaseEffectName(const wxString& filterId) { return filterId + ".SliderBaseEffect"; }

// Fills the first four bytes only; the other 44 keep the zeros of the member initialiser.
UpdateBlock UpdateBlock::Int(int32_t v) {
  UpdateBlock b;
  std::memcpy(b.bytes, &v, sizeof v);
  return b;
}

// Both coordinates are narrowed to int32_t before the copy, so x lies in bytes 0 to 3 and y in
// bytes 4 to 7 whatever integer type wxPoint uses.
UpdateBlock UpdateBlock::Point(const wxPoint& p) {
  UpdateBlock b;
  const int32_t xy[2] = {int32_t(p.x), int32_t(p.y)};
  std::memcpy(b.bytes, xy, sizeof xy);
  return b;
}

UpdateBlock UpdateBlock::Double(double v) {
  UpdateBlock b;
  std::memcpy(b.bytes, &v, sizeof v);
  return b;
}

}  // namespace cpparams

using namespace cpparams;

namespace {

wxPoint SizeAsPoint(const wxSize& s) { return wxPoint(s.x, s.y); }

// The double nearest to v rounded to four decimals, which "%.4f" writes and reads back unchanged.
double RoundToDescriptorPrecision(double v) {
  if (!std::isfinite(v)) return v;
  // For example, 0.123456 becomes 1234.56, rounds to 1235 and returns as 0.1235.
  return std::round(v * 10000.0) / 10000.0;
}

}  // namespace

ControlPointParams::ControlPointParams(const Context& context) : c(context) {}

// Null means that the filter has no usable list: the registry or the list array is absent, or the
// registry gave a negative index. The callers test for it and give up before they change the
// store.
PreviewChildObjectList* ControlPointParams::GetList(const wxString& filterId) const {
  if (!c.registry || !c.overlayLists) return nullptr;
  const long index = c.registry->GetFilterIndex(filterId);
  return index < 0 ? nullptr : c.overlayLists[index];
}

ControlPointType* ControlPointParams::GetControlPointType(const wxString& filterId, const wxString& typeName) const {
  ControlPointTypeMap* table = c.registry ? c.registry->GetControlPointTypes(filterId) : nullptr;
  if (!table) return nullptr;
  // Looked up with find, so an unknown type name gives null and adds no entry to the table.
  const auto it = table->find(typeName);
  return it == table->end() ? nullptr : it->second;
}

void ControlPointParams::Register(const wxString& name) { c.store->Bind(name, nullptr, false); }

void ControlPointParams::SetIntAndTell(const wxString& name, int value) {
  // The store would tell its control while holding its lock; the control tells the dialog, which
  // calls the filter under the filter's own lock, while a preview job holds that lock and waits for
  // the store. So the value is stored first and the control told after the store is released.
  DynamicControlInterface* control = nullptr;
  // Lives outside the locked block because the control receives its address after the lock is
  // gone.
  int64_t told = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(c.store->GetMutex());
    c.store->SetInt(name, value, false);
    const ParamObject* p = c.store->GetParam(name);
    if (p && p->IsRegistered() && p->GetListener()) {
      control = p->GetListener();
      // Read back under the same lock as the write, so the control is told what the store holds
      // after SetInt and not merely the argument.
      told = c.store->GetIntValue(name);
    }
  }
  if (control) control->SetValue(name, kParamInt, &told);
}

void ControlPointParams::Tell(const wxString& filterId, const wxString& path, const void* oldValue,
                              const void* newValue) {
  if (c.sendParameterUpdate) c.sendParameterUpdate(filterId, path, oldValue, newValue);
}

// Builds the object purely from the parameters of point n, which must therefore be stored
// beforehand. Type and position are required and their absence gives null; size and slider values
// are optional. A null return can come after some names have been registered, and nothing is
// undone here: LoadControlPoints removes the parameters of such a point itself.
PreviewChildGenericControlPoint* ControlPointParams::CreateControlPointObject(const wxString& filterId, int32_t n) {
  DynamicParametersHostIPM& store = *c.store;
  wxString typeName;
  if (!store.GetString(PointName(filterId, n, "type"), &typeName)) return nullptr;
  Register(PointName(filterId, n, "type"));
  wxPoint position;
  if (!store.GetPoint(PointName(filterId, n, "pos"), &position)) return nullptr;
  Register(PointName(filterId, n, "pos"));
  Register(PointName(filterId, n, "OrigPos"));
  Register(PointName(filterId, n, "ImgSize"));
  ControlPointTypeMap* table = c.registry->GetControlPointTypes(filterId);
  // Tested before the subscript below, which would insert an empty entry for an unknown name and
  // leave a null type to be dereferenced.
  if (!table || table->find(typeName) == table->end()) return nullptr;
  ControlPointType* type = (*table)[typeName];
  PreviewChildObjectList* list = GetList(filterId);
  if (!list) return nullptr;
  // Taken before the constructor receives the list, so it is the position the new object will have
  // there. While loading after a dropped point it is smaller than n: the values come from the
  // names of n, but the object carries the number k.
  const int32_t k = int32_t(list->GetCount());
  const wxRect rect = c.hostFilterRect ? c.hostFilterRect() : wxRect();
  auto* object = new PreviewChildGenericControlPoint(list, rect, c.font, position, table, typeName);
  object->SetIndex(k);
  double size = 0.0;
  // Without a stored size the object keeps the one it was constructed with.
  if (store.GetDouble(PointName(filterId, n, "size"), &size)) object->SetRelativeSize(size);
  Register(PointName(filterId, n, "size"));
  for (uint64_t i = 0; i < type->GetSliderCount(); ++i) {
    const ControlPointSlider* slider = type->GetSlider(int32_t(i));
    if (!slider) continue;
    const wxString name = PointName(filterId, n, slider->name);
    // The store keeps integer sliders as Int and the others as Double, so the getter must match
    // the slider's kind. A missing value leaves the object's own value in place.
    if (slider->integerValues) {
      long v = 0;
      if (store.GetInt(name, &v)) object->SetValue(slider->name, double(v));
    } else {
      double v = 0.0;
      if (store.GetDouble(name, &v)) object->SetValue(slider->name, v);
    }
    Register(name);
  }
  return object;
}

ControlPointParams::LoadReport ControlPointParams::LoadControlPoints(const wxString& filterId) {
  LoadReport report;
  PreviewChildObjectList* list = GetList(filterId);
  long count = 0;
  // A list that already has points is left alone, so a repeated call cannot create the stored set
  // twice.
  if (!list || !list->IsEmpty() || !c.store->GetInt(CountName(filterId), &count) || count <= 0) return report;
  // The stored count is a long, which is wider than 32 bits on some platforms; it is capped before
  // it is narrowed.
  report.stored = int32_t(std::min<long>(count, INT32_MAX));
  int32_t loaded = 0;
  for (int32_t n = 0; n < report.stored; ++n) {
    report.last = CreateControlPointObject(filterId, n);
    if (report.last) {
      // Going upwards keeps loaded at or below n, so the target names are already free. With four
      // stored points and number 1 unusable, 0 stays, 1 is removed, 2 becomes 1 and 3 becomes 2,
      // and the count is then set to 3. The renaming follows the creation because the creation
      // reads the names of n.
      RenumberControlPointParameters(filterId, n, loaded);
      ++loaded;
    } else {
      report.dropped.push_back(n);
      RemoveControlPointParameters(filterId, n);
    }
  }
  if (!report.dropped.empty()) {
    c.store->SetInt(CountName(filterId), loaded, false);
    wxString numbers;
    for (int32_t n : report.dropped) numbers += (numbers.empty() ? "" : ", ") + wxString::Format("%d", n);
    report.message = wxString::Format("%s: %d of %d stored control points could not be restored (%s) and were "
                                      "removed; the others were renumbered.",
                                      filterId, int(report.dropped.size()), report.stored, numbers);
  }
  return report;
}

// Completes a point whose type and values are already stored: it adds the position entries,
// creates the object and refreshes the preview.
PreviewChildGenericControlPoint* ControlPointParams::NewControlPoint(const wxString& filterId, int32_t n,
                                                                    const wxPoint& position) {
  DynamicParametersHostIPM& store = *c.store;
  // The count must already include point n and nothing after it. Otherwise the point was not
  // accepted, and the method returns before writing anything.
  if (store.GetIntValue(CountName(filterId)) != long(n) + 1) return nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(store.GetMutex());
    store.SetPoint(PointName(filterId, n, "pos"), position, false);
    store.SetPoint(PointName(filterId, n, "OrigPos"), position, false);
    store.SetPoint(PointName(filterId, n, "ImgSize"), SizeAsPoint(c.hostImageSize ? c.hostImageSize() : wxSize()),
                   false);
  }
  // Called after the locked block, since the creation reads back the position written there.
  PreviewChildGenericControlPoint* object = CreateControlPointObject(filterId, n);
  if (c.updatePreview) c.updatePreview(true);
  if (PreviewChildObjectList* list = GetList(filterId)) list->NotifyValueChanged(object, wxString(), 0, 0.0);
  return object;
}

void ControlPointParams::AddSelectionControlPoint(const wxString& filterId, const wxPoint& position,
                                                  int32_t opacity) {
  PreviewChildObjectList* list = GetList(filterId);
  if (!list) return;
  DynamicParametersHostIPM& store = *c.store;
  // The new point goes to the end, so the current number of objects is its number.
  const int32_t n = int32_t(list->GetCount());
  {
    std::lock_guard<std::recursive_mutex> hold(store.GetMutex());
    store.SetString(PointName(filterId, n, "type"), "selection", false);
    store.SetDouble(PointName(filterId, n, "size"), 0.3, false);
    store.SetInt(PointName(filterId, n, "opacity"), opacity, false);
    store.SetPoint(PointName(filterId, n, "pos"), position, false);
    // Written last and under the same lock as the values, so a reader that sees the new count also
    // finds the point's parameters.
    store.SetInt(CountName(filterId), n + 1, false);
  }
  if (n == 0) {
    Register(CountName(filterId));
    const long base = store.GetIntValue(BaseEffectName(filterId));
    // Only a base effect at either end of its range is adjusted for the first point; a value such
    // as 40 is kept. With an opacity of 100 the base becomes 0, so the effect is confined to the
    // point, and with an opacity of 0 it becomes 100. DeleteControlPoints turns a base of 0 back
    // into 100 when the last point goes.
    if (base == 0 || base == 100) SetIntAndTell(BaseEffectName(filterId), 100 - opacity);
  }
  NewControlPoint(filterId, n, position);
  if (c.controlColumnChanged) c.controlColumnChanged(true);
}

void ControlPointParams::AddControlPoint(const wxString& filterId, const wxString& typePath,
                                         const wxPoint& position) {
  PreviewChildObjectList* list = GetList(filterId);
  if (!list) return;
  const int32_t n = int32_t(list->GetCount());
  // Set to the number of existing points, not one more. NewControlPoint below demands n + 1, so a
  // point is made only if the count is raised during the update call; if the filter declines or no
  // callback is set, nothing is created.
  c.store->SetInt(CountName(filterId), n, false);
  // Registered with the first point, as a selection point registers it.
  if (n == 0 || n == 1) Register(CountName(filterId));
  // The new point has no earlier position, so (-1, -1) is passed as the old value.
  const UpdateBlock old = UpdateBlock::Point(wxPoint(-1, -1));
  const UpdateBlock now = UpdateBlock::Point(position);
  Tell(filterId, typePath, old.bytes, now.bytes);
  NewControlPoint(filterId, n, position);
}

// Copies the parameters of point s to the next free number and lets NewControlPoint build the
// object from them. An offset of 0 puts the copy exactly on its source.
PreviewChildGenericControlPoint* ControlPointParams::DuplicateControlPoint(const wxString& filterId, int32_t s,
                                                                          int32_t offset) {
  PreviewChildObjectList* list = GetList(filterId);
  if (!list) return nullptr;
  DynamicParametersHostIPM& store = *c.store;
  const int32_t n = int32_t(list->GetCount());
  wxPoint position;
  {
    std::lock_guard<std::recursive_mutex> hold(store.GetMutex());
    const wxString typeName = store.GetStringValue(PointName(filterId, s, "type"));
    store.SetString(PointName(filterId, n, "type"), typeName, false);
    store.SetDouble(PointName(filterId, n, "size"), store.GetDoubleValue(PointName(filterId, s, "size")), false);
    // The slider names depend on the type, so they are taken from the type's table; if the type is
    // unknown, only type, size and position are copied.
    if (ControlPointType* type = GetControlPointType(filterId, typeName)) {
      for (uint64_t i = 0; i < type->GetSliderCount(); ++i) {
        const ControlPointSlider* slider = type->GetSlider(int32_t(i));
        if (!slider) continue;
        const wxString from = PointName(filterId, s, slider->name), to = PointName(filterId, n, slider->name);
        if (slider->integerValues)
          store.SetInt(to, int(store.GetIntValue(from)), false);
        else
          store.SetDouble(to, store.GetDoubleValue(from), false);
      }
    }
    position = store.GetPointValue(PointName(filterId, s, "pos"));
    if (offset != 0) {
      const wxRect image = c.previewImageRect ? c.previewImageRect() : wxRect();
      // Limits the shifted copy to the last column of the image, and the next line does the same
      // for the last row. With an image at x = 10 and 200 wide, a point at 195 moved by 30 would
      // reach 225 and is set to 209. The sums are made in 64 bits so that they cannot overflow an
      // int.
      position.x = int(std::min<int64_t>(int64_t(position.x) + offset, int64_t(image.x) + image.width - 1));
      position.y = int(std::min<int64_t>(int64_t(position.y) + offset, int64_t(image.y) + image.height - 1));
    }
    // The copy is whole for a reader before the count includes it.
    store.SetPoint(PointName(filterId, n, "pos"), position, false);
    store.SetInt(CountName(filterId), n + 1, false);
  }
  return NewControlPoint(filterId, n, position);
}

void ControlPointParams::DuplicateSelectedControlPoints(const wxString& filterId) {
  PreviewChildObjectList* list = GetList(filterId);
  if (!list) return;
  // The walk covers the points present now; copies appended during it are not visited.
  const std::vector<PreviewChildObject*> sources(list->begin(), list->end());
  std::vector<PreviewChildObject*> copies;
  for (PreviewChildObject* object : sources) {
    auto* point = dynamic_cast<PreviewChildGenericControlPoint*>(object);
    if (!point || !list->Contains(object) || !object->IsSelected()) continue;
    // The copy is shifted by 30 on both axes to keep it from hiding its source. A null result is
    // not collected, though the source is deselected all the same.
    if (PreviewChildObject* copy = DuplicateControlPoint(filterId, point->GetIndex(), 30)) copies.push_back(copy);
    object->Deselect();
  }
  if (c.safeYield) c.safeYield();
  // The yield may have run handlers that changed the list, so each copy is looked up by its
  // pointer before it is touched. Selecting the copies last leaves them as the selection in place
  // of their sources.
  for (PreviewChildObject* copy : copies)
    if (list->Contains(copy)) copy->SetSelected(true);
}

// Compares each value of the object with the stored one and writes only the differences, so an
// unchanged point causes no update call. Each old value is read before it is overwritten, because
// the filter is given both.
void ControlPointParams::StoreControlPoint(const wxString& filterId, ControlPoint* point) {
  if (!point || !c.registry || !c.registry->GetFilterInstance(filterId)) return;
  DynamicParametersHostIPM& store = *c.store;
  // A filter without control point support still has its values stored; it is just not told of
  // them.
  const bool tell = c.registry->SupportsControlPoints(filterId);
  const int32_t n = point->GetIndex();
  // size, to the four decimals the scripting descriptor keeps ("%.4f"): stored more finely, the
  // render after OK would differ from a play of the recorded descriptor.
  {
    const double now = RoundToDescriptorPrecision(point->GetRelativeSize());
    const double old = store.GetDoubleValue(PointName(filterId, n, "size"));
    // The rounded value is compared, so a change too small to survive four decimals counts as
    // none.
    if (now != old || std::isnan(now) || std::isnan(old)) {
      store.SetDouble(PointName(filterId, n, "size"), now, false);
      if (tell) {
        const UpdateBlock a = UpdateBlock::Double(old), b = UpdateBlock::Double(now);
        Tell(filterId, RelativeName(n, "size"), a.bytes, b.bytes);
      }
    }
  }
  // pos, then OrigPos and ImgSize, of which the filter is not told
  {
    const wxPoint now = point->GetPosition();
    const wxPoint old = store.GetPointValue(PointName(filterId, n, "pos"));
    if (now != old) {
      store.SetPoint(PointName(filterId, n, "pos"), now, false);
      if (tell) {
        const UpdateBlock a = UpdateBlock::Point(old), b = UpdateBlock::Point(now);
        Tell(filterId, RelativeName(n, "pos"), a.bytes, b.bytes);
      }
      // Rewritten only when the point moves, which keeps the recorded position paired with the
      // image size at which it was set.
      store.SetPoint(PointName(filterId, n, "OrigPos"), now, false);
      store.SetPoint(PointName(filterId, n, "ImgSize"),
                     SizeAsPoint(c.hostImageSize ? c.hostImageSize() : wxSize()), false);
    }
  }
  // sliders
  ControlPointType* type = GetControlPointType(filterId, store.GetStringValue(PointName(filterId, n, "type")));
  // Size and position are already stored at this point; only the slider values need the type.
  if (!type) return;
  for (uint64_t i = 0; i < point->GetValueCount(); ++i) {
    const ControlPointSlider* slider = type->GetSlider(int32_t(i));
    // Value i of the point belongs to slider i of its type, so the loop ends if the point has more
    // values than the type has sliders.
    if (!slider) break;
    const wxString name = PointName(filterId, n, slider->name);
    if (slider->integerValues) {
      const int32_t now = point->GetIntValue(i);
      const int32_t old = int32_t(store.GetIntValue(name));
      if (now == old) continue;
      store.SetInt(name, now, false);
      if (tell) {
        const UpdateBlock a = UpdateBlock::Int(old), b = UpdateBlock::Int(now);
        Tell(filterId, RelativeName(n, slider->name), a.bytes, b.bytes);
      }
    } else {
      const double now = point->GetValue(i);
      const double old = store.GetDoubleValue(name);
      if (now == old) continue;
      store.SetDouble(name, now, false);
      if (tell) {
        const UpdateBlock a = UpdateBlock::Double(old), b = UpdateBlock::Double(now);
        Tell(filterId, RelativeName(n, slider->name), a.bytes, b.bytes);
      }
    }
  }
}

// Collects the points to delete, asks, and then removes them and closes the gaps in the numbering.
// The list and the store stay untouched until the answer is yes; without a question callback the
// answer counts as yes.
bool ControlPointParams::DeleteControlPoints(const wxString& filterId, bool all) {
  PreviewChildObjectList* list = GetList(filterId);
  if (!list) return false;
  const size_t total = list->GetCount();
  pointPositions.clear();
  int32_t keep = 0;
  for (PreviewChildObject* object : std::vector<PreviewChildObject*>(list->begin(), list->end())) {
    if (all || object->IsSelected())
      pointPositions.emplace_back(object, object->GetPosition());
    else
      ++keep;
  }
  const bool ask = pointPositions.size() > 1;
  const int answer = c.askQuestion
                         ? (all ? c.askQuestion("@VUROziz.WarningsErrors.WarningResetCP", "ShowWarningResetCP", ask)
                                : c.askQuestion("@VUROziz.WarningsErrors.WarningDelCP", "ShowWarningDelCP", ask))
                         : kAnswerYes;
  if (answer != kAnswerYes) {
    pointPositions.clear();
    return false;
  }
  // Indexed by old number: 0 marks a kept point and -1 a deleted one, until the kept entries
  // receive their new numbers. Deleting point 1 of four gives {0, -1, 0, 0} and then {0, -1, 1,
  // 2}.
  std::vector<int32_t> map(total, 0);
  // One change for a reader of the store: the count, the removals and the renaming together.
  std::unique_lock<std::recursive_mutex> whole(c.store->GetMutex());
  c.store->SetInt(CountName(filterId), keep, false);
  for (const PreviewChildPosition& entry : pointPositions) {
    PreviewChildObject* object = entry.GetObject();
    // The object leaves the list before it is deleted below, so the list never holds a freed
    // pointer.
    list->Remove(object);
    auto* point = dynamic_cast<PreviewChildGenericControlPoint*>(object);
    const int32_t k = point ? point->GetIndex() : -1;
    RemoveControlPointParameters(filterId, k);
    if (k >= 0 && size_t(k) < total) map[size_t(k)] = -1;
    delete object;
  }
  int32_t next = 0;
  for (int32_t& m : map)
    if (m == 0) m = next++;
  for (PreviewChildObject* object : std::vector<PreviewChildObject*>(list->begin(), list->end())) {
    auto* point = dynamic_cast<PreviewChildGenericControlPoint*>(object);
    if (!point) continue;
    const int32_t k = point->GetIndex();
    if (k < 0 || size_t(k) >= total) continue;
    // All removals are done by now and the list runs in number order, so each point moves down to
    // names that are already free. The object's index changes in the same step, or its next edit
    // would be written to another point's names.
    RenumberControlPointParameters(filterId, k, map[size_t(k)]);
    point->SetIndex(map[size_t(k)]);
  }
  // The mutex is recursive, so SetIntAndTell would release only its own hold and tell the control
  // with the store still locked. The lock must end before the callbacks that follow.
  whole.unlock();
  if (c.updatePreview) c.updatePreview(true);
  if (keep == 0 && c.store->GetIntValue(BaseEffectName(filterId)) == 0) SetIntAndTell(BaseEffectName(filterId), 100);
  if (c.controlColumnChanged) c.controlColumnChanged(false);
  // The entries still refer to the objects deleted above, so they are dropped before returning.
  pointPositions.clear();
  return true;
}

void ControlPointParams::RemoveControlPointParameters(const wxString& filterId, int32_t n) {
  DynamicParametersHostIPM& store = *c.store;
  // The prefix ends with the closing bracket, so point 1 leaves point 10 alone.
  const wxString prefix = PointPrefix(filterId, n);
  std::lock_guard<std::recursive_mutex> hold(store.GetMutex());
  for (;;) {
    // Searched afresh each time, because removing an entry may invalidate an iterator to it.
    const auto it = store.BeginWithPrefix(prefix);
    if (it == store.End()) break;
    // A refused removal would be found again by the next search, so it ends the loop.
    if (!store.Remove(it.GetName())) break;
  }
}

// Moves every parameter of a point to another number, for example "ControlPoint[3].pos" to
// "ControlPoint[2].pos". The names of newN should be free, which the callers ensure by removing
// first and going upwards.
void ControlPointParams::RenumberControlPointParameters(const wxString& filterId, int32_t oldN, int32_t newN) {
  // With equal numbers a renamed entry would still match the searched prefix, and the loop below
  // might not end.
  if (oldN == newN) return;
  DynamicParametersHostIPM& store = *c.store;
  const wxString from = PointPrefix(filterId, oldN), to = PointPrefix(filterId, newN);
  std::lock_guard<std::recursive_mutex> hold(store.GetMutex());
  for (;;) {
    const auto it = store.BeginWithPrefix(from);
    if (it == store.End()) break;
    wxString name = it.GetName();
    const wxString oldName = name;
    name.Replace(from, to, true);
    if (!store.Rename(oldName, name)) break;
  }
}
