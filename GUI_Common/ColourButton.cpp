/*
 * Shows a colour as a framed swatch and describes it in a tooltip. Both kinds of input, a plain
 * wxColour or an ExtColor, are reduced to the same state: the colour to paint, an RGB preview, the
 * model's components and the model number. Painting uses only the colour, while the tooltip is
 * built from the other three, so they must be set together.
 */
#include "ColourButton.h"

#include <wx/dcclient.h>

#include "ParamValueTypes.h"

wxString ColourToolTipText(const uint16_t p[4], const uint16_t c[4], int model) {
  switch (model) {
    case 0:
      return wxString::Format("R%d G%d B%d", int(c[0]), int(c[1]), int(c[2]));
    case 1: {
      // Turns an inverted ink value into a percentage, with 128 added to round to nearest: 255
      // gives 0, 128 gives 12828 / 255 = 50, and 0 gives 100.
      auto ink = [](int v) { return ((255 - v) * 100 + 128) / 255; };
      return wxString::Format("C%d%% M%d%% Y%d%% K%d%% %sR%d G%d B%d", ink(c[0]), ink(c[1]), ink(c[2]), ink(c[3]),
                              "\n", int(p[0]), int(p[1]), int(p[2]));
    }
    case 2:
      // The cast cuts off the fraction: 128 / 2.55 = 50.2 shows as 50%.
      return wxString::Format("Gray %d%%", int(c[0] / 2.55));
    case 3:
      return wxString::Format("L%d A%d B%d%sR%d G%d B%d", int(c[0]), int(c[1]), int(c[2]), "\n", int(p[0]),
                              int(p[1]), int(p[2]));
    default:
      return wxString();
  }
}

wxBEGIN_EVENT_TABLE(ColourButton, BaseButton)
  EVT_PAINT(ColourButton::OnPaint)
wxEND_EVENT_TABLE()

ColourButton::ColourButton(wxWindow* parent, wxWindowID id, const wxColour& c, const wxPoint& pos,
                           const wxSize& size)
    : BaseButton(parent, id, wxString(), pos, size, 0, "button") {
  SetFromColour(c);
  UpdateToolTip();
  if (size != wxDefaultSize) SetInitialSize(size);
}

ColourButton::ColourButton(wxWindow* parent, wxWindowID id, const ExtColor& v, const wxPoint& pos, const wxSize& size)
    : BaseButton(parent, id, wxString(), pos, size, 0, "button") {
  SetFromExt(v);
  UpdateToolTip();
  if (size != wxDefaultSize) SetInitialSize(size);
}

// Alpha is dropped, and preview and components are equal because the model becomes RGB.
void ColourButton::SetFromColour(const wxColour& c) {
  colour = wxColour(c.Red(), c.Green(), c.Blue());
  preview[0] = components[0] = c.Red();
  preview[1] = components[1] = c.Green();
  preview[2] = components[2] = c.Blue();
  preview[3] = components[3] = 0;
  model = 0;
}

void ColourButton::SetFromExt(const ExtColor& v) {
  for (int i = 0; i < 4; ++i) {
    preview[i] = v.preview[i];
    components[i] = v.components[i];
  }
  model = v.model;
  // The swatch takes the low byte of each 16-bit preview entry, while the tooltip prints the
  // stored numbers.
  colour = wxColour(preview[0] & 0xff, preview[1] & 0xff, preview[2] & 0xff);
}

// Type 7 points to a wxColour and type 20 to an ExtColor. Other types and null keep the current
// colour, so the tooltip is rebuilt with the same text.
void ColourButton::SetValue(const wxString&, int type, const void* value) {
  if (type == 7 && value) {
    SetFromColour(*static_cast<const wxColour*>(value));
    Refresh(true, nullptr);
  } else if (type == 20 && value) {
    SetFromExt(*static_cast<const ExtColor*>(value));
    Refresh(true, nullptr);
  }
  UpdateToolTip();
}

void ColourButton::UpdateToolTip() {
  const wxString text = ColourToolTipText(preview, components, model);
  if (text.empty())
    UnsetToolTip();
  else
    SetToolTip(text);
}

wxSize ColourButton::DoGetBestSize() const {
  const wxSize s(10, 10);
  CacheBestSize(s);
  return s;
}

void ColourButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void ColourButton::PaintTo(wxDC& dc) {
  // A one-pixel black frame, inside it a one-pixel grey frame filled with the colour; drawn as
  // filled rectangles so the frames keep their exact colours on an anti-aliasing DC.
  const wxSize sz = GetSize();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(0, 0, 0)));
  dc.DrawRectangle(0, 0, sz.x, sz.y);
  dc.SetBrush(wxBrush(wxColour(159, 159, 159)));
  dc.DrawRectangle(1, 1, sz.x - 2, sz.y - 2);
  dc.SetBrush(wxBrush(colour));
  // Each rectangle covers the middle of the one before, so the order matters: a 10 by 10 button
  // gets black at 10, grey at 8 and the colour at 6 pixels square.
  dc.DrawRectangle(2, 2, sz.x - 4, sz.y - 4);
}
