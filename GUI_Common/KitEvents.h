// Event-table helpers shared by the kit's controls.
#pragma once

#include <wx/event.h>

// The nineteen mouse events a control's mouse handler receives, in table order. The toolkit's
// EVT_MOUSE_EVENTS also routes pinch gestures (magnify) to the handler; the kit's controls leave
// those to the default handling.
#define EVT_KIT_MOUSE_GROUP(func) \
  EVT_LEFT_DOWN(func)             \
  EVT_LEFT_UP(func)               \
  EVT_LEFT_DCLICK(func)           \
  EVT_MIDDLE_DOWN(func)           \
  EVT_MIDDLE_UP(func)             \
  EVT_MIDDLE_DCLICK(func)         \
  EVT_RIGHT_DOWN(func)            \
  EVT_RIGHT_UP(func)              \
  EVT_RIGHT_DCLICK(func)          \
  EVT_MOUSE_AUX1_DOWN(func)       \
  EVT_MOUSE_AUX1_UP(func)         \
  EVT_MOUSE_AUX1_DCLICK(func)     \
  EVT_MOUSE_AUX2_DOWN(func)       \
  EVT_MOUSE_AUX2_UP(func)         \
  EVT_MOUSE_AUX2_DCLICK(func)     \
  EVT_MOTION(func)                \
  EVT_LEAVE_WINDOW(func)          \
  EVT_ENTER_WINDOW(func)          \
  EVT_MOUSEWHEEL(func)
