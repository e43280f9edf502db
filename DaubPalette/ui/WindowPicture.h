// A picture of a palette window as its own painting code draws it (the kit's window picture with
// the palette's frame), shown or not.
#pragma once

#include <wx/bitmap.h>

class wxWindow;

namespace daub {

wxBitmap PaintWindowPicture(wxWindow* window);

}  // namespace daub
