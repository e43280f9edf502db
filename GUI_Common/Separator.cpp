/*
 * Draws a thin dividing line in one of several looks: two-tone, dotted, flat colour or stretched
 * picture. Each constructor picks a background colour and a thickness, and FixThickness turns the
 * thickness into size hints so that a sizer can stretch only the length. PaintTo fills the
 * background first and then draws the look's line over it.
 */
#include "Separator.h"

#include <wx/dcclient.h>

namespace {

struct LookColours {
  wxColour first, second;
};

// The first colour is the top or left pixel line, the second the one beside it. Looks without a
// colour pair get invalid colours, so callers check the look first.
LookColours ColoursOf(int look) {
  switch (look) {
    case 0: return {wxColour(10, 10, 10), wxColour(71, 71, 71)};
    case 1: return {wxColour(200, 200, 200), wxColour(233, 233, 233)};
    case 3: return {wxColour(215, 215, 215), wxColour(255, 255, 255)};
    default: return {wxColour(), wxColour()};
  }
}

}  // namespace

wxBEGIN_EVENT_TABLE(Separator, wxControl)
  EVT_PAINT(Separator::OnPaint)
wxEND_EVENT_TABLE()

Separator::Separator(wxWindow* parent, wxWindowID id, int orientation_, int look_, const wxPoint& pos,
                     const wxSize& size, long style, const wxString& name)
    : orientation(orientation_), look(look_) {
  wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator, name);
  int t = 0;
  if (look == 0 || look == 1 || look == 3) {
    SetBackgroundColour(ColoursOf(look).first);
    t = 2;
  } else if (look == 2) {
    wxColour bg = GetBackgroundColour();
    // The dotted line leaves gaps, so the background is taken from the nearest ancestor that has a
    // colour of its own set, to blend in with it.
    for (wxWindow* w = GetParent(); w; w = w->GetParent())
      if (w->UseBgCol()) {
        bg = w->GetBackgroundColour();
        break;
      }
    SetBackgroundColour(bg);
    t = 1;
  }
  FixThickness(t, size);
}

Separator::Separator(wxWindow* parent, wxWindowID id, int, int orientation_, const wxPoint& pos, const wxSize& size,
                     const wxColour& colour, const wxImage& image_, const wxString& name)
    : orientation(orientation_), look(4) {
  wxControl::Create(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator, name);
  int t = orientation == wxHORIZONTAL ? size.y : size.x;
  // A valid colour wins over the picture and takes its thickness from the given size. Otherwise a
  // valid picture sets the thickness.
  if (!colour.IsOk()) {
    image = image_;
    if (image.IsOk()) t = orientation == wxHORIZONTAL ? image.GetHeight() : image.GetWidth();
  } else {
    SetBackgroundColour(colour);
  }
  FixThickness(t, size);
}

// Minimum and maximum are equal across the line and open along it: a horizontal line with t 2 gets
// a minimum of 1 x 2 and a maximum height of 2.
void Separator::FixThickness(int t, const wxSize& size) {
  if (orientation == wxHORIZONTAL)
    SetSizeHints(wxSize(1, t), wxSize(-1, t));
  else
    SetSizeHints(wxSize(t, 1), wxSize(t, -1));
  // A given size becomes the minimum too, so a sizer keeps the separator's length.
  if (size != wxDefaultSize) SetInitialSize(size);
}

void Separator::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void Separator::PaintTo(wxDC& dc) {
  const wxSize sz = GetSize();
  const int w = sz.x, h = sz.y;
  const bool horizontal = orientation == wxHORIZONTAL;
  // What lies beyond the drawn line shows the window's background.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.DrawRectangle(0, 0, w, h);
  if (look == 0 || look == 1 || look == 3) {
    const LookColours c = ColoursOf(look);
    dc.SetBrush(wxBrush(c.first));
    dc.DrawRectangle(0, 0, horizontal ? w : 1, horizontal ? 1 : h);
    dc.SetBrush(wxBrush(c.second));
    if (horizontal)
      dc.DrawRectangle(0, 1, w, 1);
    else
      dc.DrawRectangle(1, 0, 1, h);
  } else if (look == 2) {
    dc.SetPen(wxPen(wxColour(71, 71, 71), 1, wxPENSTYLE_DOT));
    // DrawLine leaves out its end point, so ending at w or h still reaches the last pixel.
    dc.DrawLine(0, 0, horizontal ? w : 0, horizontal ? 0 : h);
  } else if (look == 4 && !horizontal && image.IsOk()) {
    // Each pixel of the picture's top row becomes a column over the full height, so a picture of
    // any height fits.
    for (int i = 0; i < image.GetWidth(); ++i) {
      dc.SetBrush(wxBrush(wxColour(image.GetRed(i, 0), image.GetGreen(i, 0), image.GetBlue(i, 0))));
      dc.DrawRectangle(i, 0, 1, h);
    }
  }
}
