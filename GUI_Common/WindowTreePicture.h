// A picture of a window as its own painting code draws it, shown on screen or not: the kit's
// self-drawn controls through their painting, static texts as their label, plain panels in their
// background colour, each child clipped to its parent. Independent of what the display shows on
// top of the window, so tests and scripted runs can picture windows reliably.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <functional>

class wxDC;
class wxWindow;

// Paints what the kit cannot know of a window (a frame of its own); true when it painted it.
using OwnPainting = std::function<bool(wxDC& dc, wxWindow* w)>;

// Paints w and its shown children into dc with w's corner at `at`.
void PaintWindowTree(wxDC& dc, wxWindow* w, const wxPoint& at, const OwnPainting& own = {});

// The whole window over the background colour; an empty bitmap for a window without area.
wxBitmap PaintWindowPicture(wxWindow* w, const wxColour& background = *wxBLACK, const OwnPainting& own = {});
