// The two listeners that keep rules across all of a dialog's overlay lists: a selection made with
// the pointer is exclusive, and a value changed on one object is copied to every other selected
// object. Both register with every non-null list of the holder's array, which must outlive them.
#ifndef TAV_PREVIEW_CHILD_LISTENERS_H
#define TAV_PREVIEW_CHILD_LISTENERS_H

#include <cstdint>

#include "PreviewChildObject.h"

class PreviewChildSelectListener : public PreviewUpdateListener {
 public:
  PreviewChildSelectListener(PreviewChildObjectList** lists, uint64_t count);
  ~PreviewChildSelectListener() override;
  // Code 5 with a non-empty area: every other object of every list is deselected.
  void Update(PreviewChildObjectList* list, PreviewChildEvent* event, PreviewChildObject* object,
              wxRect area) override;

 private:
  PreviewChildObjectList** lists_;
  uint64_t count_;
};

class PreviewChildValueListener : public PreviewUpdateListener {
 public:
  PreviewChildValueListener(PreviewChildObjectList** lists, int32_t count);
  ~PreviewChildValueListener() override;
  // Code 7: every other selected object of every list gets the value under the same name.
  void Update(PreviewChildObjectList* list, PreviewChildEvent* event, PreviewChildObject* object,
              wxRect area) override;

 private:
  PreviewChildObjectList** lists_;
  int32_t count_;
};

#endif  // TAV_PREVIEW_CHILD_LISTENERS_H
