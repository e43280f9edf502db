// The listener interface of the overlay object lists and the record a Preview hands to overlay
// objects with a window point, so that they can convert between window and image coordinates.
#ifndef TAV_PREVIEW_UPDATE_LISTENER_H
#define TAV_PREVIEW_UPDATE_LISTENER_H

#include <cstdint>

#include <wx/gdicmn.h>

class PreviewChildEvent;
class PreviewChildObject;
class PreviewChildObjectList;

class PreviewUpdateListener {
 public:
  virtual ~PreviewUpdateListener() = default;
  // Called by a list after each change of one of its objects; the event is deleted when the call
  // returns. area is the window rectangle to repaint (empty when none).
  virtual void Update(PreviewChildObjectList* list, PreviewChildEvent* event, PreviewChildObject* object,
                      wxRect area) = 0;
};

struct PreviewViewInfo {
  int32_t imageX, imageY, imageWidth, imageHeight;
  int32_t visibleX, visibleY, visibleWidth, visibleHeight;
  int32_t offsetX, offsetY;
  int32_t scaleNum, scaleDenom;
  double displayFactor;
  // The causing event's flags, or the modifier flags (1 Alt, 2 Shift, 4 Command, 8 Space).
  int64_t flags;
};

#endif  // TAV_PREVIEW_UPDATE_LISTENER_H
