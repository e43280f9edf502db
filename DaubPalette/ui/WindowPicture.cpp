#include "WindowPicture.h"

#include "PaletteDialogBase.h"
#include "WindowTreePicture.h"

namespace daub {

wxBitmap PaintWindowPicture(wxWindow* window) {
  return ::PaintWindowPicture(window, *wxBLACK, [](wxDC& dc, wxWindow* w) {
    auto* frame = dynamic_cast<DialogBase*>(w);
    if (frame) frame->PaintFrame(dc);
    return frame != nullptr;
  });
}

}  // namespace daub
