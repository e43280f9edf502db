/*
 * Keeps selections and values consistent between overlay lists by reacting to the events those
 * lists send. Each listener registers itself with the lists when built and leaves them when
 * destroyed, so the array and its lists must stay valid for its whole life. When an event arrives,
 * its code is checked first, then the lists are walked and objects other than the sender are
 * changed.
 */
#include "PreviewChildListeners.h"

#include <vector>

namespace {

// Only the all-zero rectangle counts as empty: SetSelected passes that one, so a selection made
// from code leaves the other objects selected.
bool IsEmptyArea(const wxRect& r) { return r.x == 0 && r.y == 0 && r.width == 0 && r.height == 0; }

// The objects of a list as they are now: deselecting or setting values notifies other listeners,
// which may not change the list, but the walk does not depend on that.
std::vector<PreviewChildObject*> Snapshot(const PreviewChildObjectList& list) {
  return std::vector<PreviewChildObject*>(list.begin(), list.end());
}

}  // namespace

PreviewChildSelectListener::PreviewChildSelectListener(PreviewChildObjectList** lists, uint64_t count)
    : lists_(lists), count_(lists ? count : 0) {
  for (uint64_t i = 0; i < count_; ++i) {
    if (lists_[i]) lists_[i]->AddListener(this);
  }
}

PreviewChildSelectListener::~PreviewChildSelectListener() {
  for (uint64_t i = 0; i < count_; ++i) {
    if (lists_[i]) lists_[i]->RemoveListener(this);
  }
}

void PreviewChildSelectListener::Update(PreviewChildObjectList*, PreviewChildEvent* event, PreviewChildObject* object,
                                        wxRect area) {
  if (!event || event->GetCode() != kChildSelected || IsEmptyArea(area)) return;
  for (uint64_t i = 0; i < count_; ++i) {
    if (!lists_[i]) continue;
    for (PreviewChildObject* other : Snapshot(*lists_[i])) {
      // Deselect sends code 6, which the code test above turns away, so this does not recurse.
      if (other != object) other->Deselect();
    }
  }
}

PreviewChildValueListener::PreviewChildValueListener(PreviewChildObjectList** lists, int32_t count)
    : lists_(lists), count_(lists && count > 0 ? count : 0) {
  for (int32_t i = 0; i < count_; ++i) {
    if (lists_[i]) lists_[i]->AddListener(this);
  }
}

PreviewChildValueListener::~PreviewChildValueListener() {
  for (int32_t i = 0; i < count_; ++i) {
    if (lists_[i]) lists_[i]->RemoveListener(this);
  }
}

void PreviewChildValueListener::Update(PreviewChildObjectList*, PreviewChildEvent* event, PreviewChildObject* object,
                                       wxRect) {
  if (!event || event->GetCode() != kChildValue) return;
  const auto* value = dynamic_cast<PreviewChildEventUpdateVal*>(event);
  if (!value) return;
  const wxString name = value->GetName();
  const double v = value->GetValue();
  for (int32_t i = 0; i < count_; ++i) {
    if (!lists_[i]) continue;
    for (PreviewChildObject* other : Snapshot(*lists_[i])) {
      if (other != object && other->IsSelected()) other->SetValue(name, v);
    }
  }
}
