// A picture of a palette window as its own painting code draws it, shown or not: the palette's
// frame, the kit's self-drawn controls, static texts as their label and plain panels in their
// background colour, each child clipped to its parent. Independent of what the display shows on
// top of the window.
#pragma once

#include <wx/bitmap.h>

class wxWindow;

namespace daub {

wxBitmap PaintWindowPicture(wxWindow* window);

}  // namespace daub
