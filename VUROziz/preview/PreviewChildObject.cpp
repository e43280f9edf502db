/*
 * Carries changes of overlay objects to listeners. An object reports to its owner, the list wraps
 * the report in an event with a code, and Notify hands that event to the listeners in the order
 * they were added. The list owns its objects: deleting one unlinks it first, and deleting the list
 * deletes those left. One mutex guards the changes to the object list, and Lock and Unlock offer
 * it to callers.
 */
#include "PreviewChildObject.h"

#include <algorithm>
#include <memory>

#include <wx/image.h>

wxIMPLEMENT_DYNAMIC_CLASS(PreviewChildEvent, wxObject);
wxIMPLEMENT_DYNAMIC_CLASS(PreviewChildEventUpdate, PreviewChildEvent);
wxIMPLEMENT_DYNAMIC_CLASS(PreviewChildEventUpdateVal, PreviewChildEvent);
wxIMPLEMENT_ABSTRACT_CLASS(PreviewChildObject, wxObject);

// ---- PreviewChildObject ----

PreviewChildObject::PreviewChildObject() = default;

PreviewChildObject::PreviewChildObject(PreviewChildObjectList* ownerList, const wxRect& r, const wxFont& f)
    : rect(r), owner(ownerList), font(f) {}

PreviewChildObject::~PreviewChildObject() {
  if (owner) owner->Remove(this);
}

void PreviewChildObject::SetValue(const wxString&, double) {}

void PreviewChildObject::AddToList() {
  if (owner) owner->Add(this);
}

void PreviewChildObject::SetSelected(bool select) { SetSelectedInRect(wxRect(), select); }

void PreviewChildObject::SetSelectedInRect(const wxRect& area, bool select) {
  // Set before notifying, so a listener that asks IsSelected sees the new state.
  selected = select;
  if (owner) owner->NotifySelection(this, area, select);
}

void PreviewChildObject::Deselect() {
  selected = false;
  if (owner) owner->NotifySelection(this, wxRect(), false);
}

void PreviewChildObject::NotifyUpdate(const wxRect& area, bool apply, bool finished, long flags) {
  if (owner) owner->NotifyUpdate(this, area, apply, finished, flags);
}

void PreviewChildObject::NotifyValueChanged(const wxString& name, long flags, double value) {
  if (owner) owner->NotifyValueChanged(this, name, flags, value);
}

wxCursor PreviewChildObject::LoadCursor(const char* const* xpm, int hotSpotX, int hotSpotY) {
  wxImage image(xpm);
  // The hot spot must be set before the cursor is built, as the cursor's constructor reads it from
  // the image.
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hotSpotX);
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hotSpotY);
  return wxCursor(image);
}

wxPoint PreviewChildObject::ImageToView(const wxPoint& image, const PreviewViewInfo& view) {
  const int32_t denom = view.scaleDenom != 0 ? view.scaleDenom : 1;
  // At scale 3/2, an image x 5 past the visible corner gives 3 * (5 / 2) = 6, not 7, as all pixels
  // of one block share a position. Division truncates toward zero, so points just left of the
  // corner join the first block.
  return wxPoint(view.scaleNum * ((image.x - view.visibleX) / denom) - view.offsetX,
                 view.scaleNum * ((image.y - view.visibleY) / denom) - view.offsetY);
}

// ---- PreviewChildObjectList ----

PreviewChildObjectList::PreviewChildObjectList(long kind, const wxString& name) : kind_(kind), name_(name) {}

PreviewChildObjectList::~PreviewChildObjectList() {
  // Held during the deletions, which works because Remove returns before locking when the object
  // is no longer linked; the mutex is not recursive.
  wxMutexLocker hold(lock_);
  while (!objects_.empty()) {
    PreviewChildObject* object = objects_.front();
    // An object linked twice is still deleted once; unlinked first, its own Remove finds nothing.
    objects_.remove(object);
    delete object;
  }
  listeners_.clear();
}

bool PreviewChildObjectList::Lock() { return lock_.Lock() == wxMUTEX_NO_ERROR; }
void PreviewChildObjectList::Unlock() { lock_.Unlock(); }

bool PreviewChildObjectList::Contains(const PreviewChildObject* object) const {
  return object && std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

void PreviewChildObjectList::Add(PreviewChildObject* object) {
  if (!object) return;
  {
    wxMutexLocker hold(lock_);
    objects_.push_back(object);
    // An object that already has an owner keeps it, so its reports go on reaching that list.
    if (!object->owner) object->owner = this;
  }
  // Sent after the lock is released, so a listener may lock the list.
  Notify(new PreviewChildEvent(kChildAdded, 0), object, wxRect());
}

void PreviewChildObjectList::Remove(PreviewChildObject* object) {
  if (!Contains(object)) return;
  {
    wxMutexLocker hold(lock_);
    objects_.erase(std::find(objects_.begin(), objects_.end(), object));
  }
  Notify(new PreviewChildEvent(kChildRemoved, 0), object, wxRect());
}

void PreviewChildObjectList::AddListener(PreviewUpdateListener* listener) {
  if (listener) listeners_.push_back(listener);
}

void PreviewChildObjectList::RemoveListener(PreviewUpdateListener* listener) {
  // Takes out one registration; a listener added twice stays registered once.
  const auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (listener && it != listeners_.end()) listeners_.erase(it);
}

void PreviewChildObjectList::NotifySelection(PreviewChildObject* object, const wxRect& area, bool isSelected) {
  // Setting the selection of an object that is not linked changes its state silently.
  if (!Contains(object)) return;
  Notify(new PreviewChildEvent(isSelected ? kChildSelected : kChildDeselected, 0), object, area);
}

void PreviewChildObjectList::NotifyUpdate(PreviewChildObject* object, const wxRect& area, bool apply, bool finished,
                                          long flags) {
  // A finished change carries no apply value.
  if (finished) {
    Notify(new PreviewChildEvent(kChildFinished, flags), object, area);
  } else {
    Notify(new PreviewChildEventUpdate(apply, flags), object, area);
  }
}

void PreviewChildObjectList::NotifyValueChanged(PreviewChildObject* object, const wxString& name, long flags,
                                                double value) {
  Notify(new PreviewChildEventUpdateVal(name, value, flags), object, wxRect());
}

void PreviewChildObjectList::SetAllVisible(bool show) {
  for (PreviewChildObject* object : objects_) object->SetVisible(show);
}

void PreviewChildObjectList::Notify(PreviewChildEvent* event, PreviewChildObject* object, const wxRect& area) {
  // The event dies after the last listener returns; one that needs it longer must keep a Clone.
  std::unique_ptr<PreviewChildEvent> hold(event);
  // By index: a listener must not change the listeners, but if one does nothing is read past the end.
  for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]->Update(this, event, object, area);
}
