/*
 * Draws the slot rows by hand and turns mouse events into requests to the parent. OnMouse uses
 * HitTest to find the row and the part under the pointer, stores the hover state and repaints;
 * PaintRow reads that state to choose colours and pictures. HitTest and PaintRow must agree on the
 * row height and the button's place. The button pictures are made during the first paint, because
 * their width depends on text measured with a device context, and until then mouse input is
 * ignored. Slot n is stored at names[n - 1], while row 0 is the default row.
 */
#include "QuickSaveSlotPanel.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

// Row greys per look (top line, fill, bottom line): normal, hover, pressed elsewhere, pressed here.
const unsigned char kRowGreys[12] = {41, 41, 34, 49, 49, 42, 41, 41, 34, 36, 34, 30};

const unsigned char kOutlineGrey = 22;
constexpr int kCapRadius = 4;

// The Set button's art: a pill with a one-pixel outline and a vertical gradient, in three looks.
enum ButtonLook { kLookNormal, kLookHover, kLookPressed };

// Straight blend between a top and a bottom grey. Normal and hover go from light to dark, pressed
// from dark to light, which makes the button look sunk in.
unsigned char GradientGrey(ButtonLook look, int y) {
  const double t = double(y - 1) / double(QuickSaveSlotPanel::kButtonHeight - 3);  // 0 at row 1, 1 at row 12
  double top = 88, bottom = 42;
  if (look == kLookHover) top = 112, bottom = 58;
  if (look == kLookPressed) top = 30, bottom = 54;
  return static_cast<unsigned char>(std::lround(top + (bottom - top) * t));
}

// Coverage and outline of the pill's left end at a pixel: the straight edge at x = 0 between the
// two corner circles of radius kCapRadius.
void LeftEndPixel(int x, int y, double* coverage, bool* outline) {
  // Takes 16 samples per pixel. Coverage is the share of them inside the shape, and the pixel
  // counts as outline when at least half of its inside samples lie less than 1 px from the edge.
  // Pixel (0, 7) has all 16 in that band and is outline; (1, 7) has none and gets the gradient.
  const int h = QuickSaveSlotPanel::kButtonHeight;
  int inside = 0, edge = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) {
      const double px = x + (sx + 0.5) / 4.0, py = y + (sy + 0.5) / 4.0;
      double d;  // distance inside the shape from its edge
      // Clamps the sample's height to 4..10, the centres of the two corner circles. An unchanged
      // value means the sample is level with the straight part of the left edge.
      const double cy = py < kCapRadius ? kCapRadius : (py > h - kCapRadius ? h - kCapRadius : py);
      if (cy == py) {
        d = std::min({px, py, h - py});
      } else {
        const double dx = px - kCapRadius, dy = py - cy;
        // Right of the circle centres the nearest edge is the straight top or bottom; left of them
        // it is the arc.
        d = px >= kCapRadius ? std::min(py, h - py) : kCapRadius - std::sqrt(dx * dx + dy * dy);
      }
      if (d > 0) ++inside;
      if (d > 0 && d < 1.0) ++edge;
    }
  *coverage = inside / 16.0;
  *outline = edge * 2 >= inside && inside > 0;
}

// One cap as an image with alpha; the right cap is the left one mirrored.
wxImage Cap(ButtonLook look, int width, bool right) {
  const int h = QuickSaveSlotPanel::kButtonHeight;
  wxImage img(width, h);
  img.InitAlpha();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < width; ++x) {
      double coverage;
      bool outline;
      LeftEndPixel(x, y, &coverage, &outline);
      const unsigned char g = outline ? kOutlineGrey : GradientGrey(look, y);
      // Mirrors the column: in a cap 4 wide, x = 0 lands at 3. The gradient depends on y alone, so
      // the mirrored cap meets the middle without a seam.
      const int tx = right ? width - 1 - x : x;
      img.SetRGB(tx, y, g, g, g);
      img.SetAlpha(tx, y, static_cast<unsigned char>(std::lround(coverage * 255)));
    }
  return img;
}

// One pixel column is enough, since the middle has the same colours at every x.
wxImage MiddleColumn(ButtonLook look) {
  const int h = QuickSaveSlotPanel::kButtonHeight;
  wxImage img(1, h);
  for (int y = 0; y < h; ++y) {
    const unsigned char g = (y == 0 || y == h - 1) ? kOutlineGrey : GradientGrey(look, y);
    img.SetRGB(0, y, g, g, g);
  }
  return img;
}

// Left cap at the left edge, right cap at the right edge, the middle column's colour between.
// Cap pixels keep their alpha; in a cap without alpha, magenta is transparent.
wxBitmap* AssembleButton(const wxImage& left, const wxImage& middle, const wxImage& right, int width) {
  const int h = middle.GetHeight();
  // Never narrower than both caps together, so they cannot overlap.
  width = std::max(width, left.GetWidth() + right.GetWidth());
  wxImage out(width, h);
  out.InitAlpha();
  auto copyCap = [&](const wxImage& cap, int at) {
    for (int y = 0; y < h && y < cap.GetHeight(); ++y)
      for (int x = 0; x < cap.GetWidth(); ++x) {
        unsigned char r = cap.GetRed(x, y), g = cap.GetGreen(x, y), b = cap.GetBlue(x, y), a = 255;
        if (cap.HasAlpha())
          a = cap.GetAlpha(x, y);
        else if (r == 255 && g == 0 && b == 255)
          r = g = b = a = 0;
        out.SetRGB(at + x, y, r, g, b);
        out.SetAlpha(at + x, y, a);
      }
  };
  for (int y = 0; y < h; ++y)
    for (int x = left.GetWidth(); x < width - right.GetWidth(); ++x) {
      out.SetRGB(x, y, middle.GetRed(0, y), middle.GetGreen(0, y), middle.GetBlue(0, y));
      out.SetAlpha(x, y, 255);
    }
  copyCap(left, 0);
  copyCap(right, width - right.GetWidth());
  // Depth 32 keeps the alpha channel for the rounded corners. The caller owns the bitmap.
  return new wxBitmap(out, 32);
}

}  // namespace

wxBEGIN_EVENT_TABLE(QuickSaveSlotPanel, wxPanel)
  EVT_PAINT(QuickSaveSlotPanel::OnPaint)
  EVT_ERASE_BACKGROUND(QuickSaveSlotPanel::OnEraseBackground)
  EVT_MOUSE_EVENTS(QuickSaveSlotPanel::OnMouse)
  EVT_MOUSE_AUX1_DOWN(QuickSaveSlotPanel::OnMouse)
  EVT_MOUSE_AUX1_UP(QuickSaveSlotPanel::OnMouse)
  EVT_MOUSE_AUX1_DCLICK(QuickSaveSlotPanel::OnMouse)
  EVT_MOUSE_AUX2_DOWN(QuickSaveSlotPanel::OnMouse)
  EVT_MOUSE_AUX2_UP(QuickSaveSlotPanel::OnMouse)
  EVT_MOUSE_AUX2_DCLICK(QuickSaveSlotPanel::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(QuickSaveSlotPanel::OnCaptureLost)
wxEND_EVENT_TABLE()

QuickSaveSlotPanel::QuickSaveSlotPanel(wxWindow* parent, wxWindowID id, int slotCount, bool showNumbers_,
                                       const wxPoint& pos, const wxSize& size, long style, const wxString& name,
                                       bool showDefaultRow_, const wxString& defaultText_,
                                       const wxString& availableText_, const wxString& buttonLabel_)
    : showNumbers(showNumbers_),
      showDefaultRow(showDefaultRow_),
      defaultText(defaultText_),
      availableText(availableText_),
      buttonLabel(buttonLabel_) {
  // Set before Create makes the native window. wxAutoBufferedPaintDC relies on this style, and as
  // the erase handler is empty, painting has to cover the whole client area.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  wxPanel::Create(parent, id, pos, size, style, name);
  nameFont = GetFont();
  nameFont.SetFaceName("Arial");
  nameFont.SetWeight(wxFONTWEIGHT_NORMAL);
  nameFont.SetPixelSize(wxSize(0, 12));
  availableFont = nameFont;
  availableFont.SetStyle(wxFONTSTYLE_ITALIC);
  buttonFont = wxFont(wxFontInfo(wxSize(0, 11)).FaceName("Arial"));
  // Three entries per look, so PaintRow finds a look's colours at look * 3.
  for (int i = 0; i < 12; ++i) rowColours[i] = wxColour(kRowGreys[i], kRowGreys[i], kRowGreys[i]);
  SetSlotCount(slotCount);
}

// The panel owns its pictures. They are null if it was never painted, and deleting null does
// nothing.
QuickSaveSlotPanel::~QuickSaveSlotPanel() {
  delete hoverButtonPicture;
  delete normalButtonPicture;
  delete pressedButtonPicture;
}

// Names of the remaining slots survive: growing adds empty ones at the end, shrinking drops the
// last. A negative count becomes 0. The cached best size is dropped because it depends on the
// count; laying out again is left to the caller.
void QuickSaveSlotPanel::SetSlotCount(int n) {
  n = std::max(n, 0);
  while (int(names.GetCount()) < n) names.Add(wxString());
  while (int(names.GetCount()) > n) names.RemoveAt(names.GetCount() - 1);
  InvalidateBestSize();
}

wxString QuickSaveSlotPanel::GetSlotName(int slot) const {
  if (slot < 1 || slot > GetSlotCount()) return wxString();
  return names[size_t(slot - 1)];
}

void QuickSaveSlotPanel::SetSlotName(int slot, const wxString& name) {
  if (slot < 1 || slot > GetSlotCount()) return;
  if (names[size_t(slot - 1)] == name) return;
  names[size_t(slot - 1)] = name;
  Refresh();
}

// The number is not checked against the slot count, since 0 (the default row) and -1 (none) are
// valid too.
void QuickSaveSlotPanel::SetCurrentSlot(int slot) {
  if (slot == currentSlot) return;
  currentSlot = slot;
  Refresh();
}

// The slot's own name is allowed, so saving again under the same name passes: with "A" and "B"
// stored, "B" is valid for slot 2 but not for slot 1. The comparison is case-sensitive.
bool QuickSaveSlotPanel::IsValidName(const wxString& name, int slot) const {
  if (name == defaultText || name == availableText) return false;
  for (int n = 1; n <= GetSlotCount(); ++n)
    if (n != slot && names[size_t(n - 1)] == name) return false;
  return true;
}

// 8 slots and a default row give 15 * 9 = 135 pixels. The minimum and maximum size return this as
// well, which fixes the size for sizers.
wxSize QuickSaveSlotPanel::DoGetBestSize() const {
  return wxSize(200, kRowHeight * (GetSlotCount() + (showDefaultRow ? 1 : 0)));
}

// Moves the point up one row height at a time and tests it against the same first-row rectangle.
// With a default row, y = 34 becomes 19, then 4, which is slot 2. Outside all rows the result is
// kHitNone with row -1.
int QuickSaveSlotPanel::HitTest(const wxPoint& p, int* row) const {
  const int w = GetClientSize().x;
  const int b = normalButtonPicture ? normalButtonPicture->GetWidth() : 0;
  const int ph = normalButtonPicture ? normalButtonPicture->GetHeight() : 0;
  int y = p.y;
  *row = -1;
  const wxRect rowRect(0, 0, w, kRowHeight);
  if (showDefaultRow) {
    if (rowRect.Contains(p.x, y)) {
      *row = 0;
      return kHitDefaultRow;
    }
    y -= kRowHeight;
  }
  for (int n = 1; n <= GetSlotCount(); ++n) {
    if (rowRect.Contains(p.x, y)) {
      *row = n;
      return b > 0 && wxRect(w - b - 12, 1, b, ph).Contains(p.x, y) ? kHitSetButton : kHitSlot;
    }
    y -= kRowHeight;
  }
  return kHitNone;
}

// Goes straight to the parent's handler and returns once the parent is done, so a request may take
// as long as a prompt stays open.
void QuickSaveSlotPanel::Send(const char* request, int slot) {
  wxCommandEvent e(wxEVT_COMMAND_ENTER, GetId());
  e.SetEventObject(this);
  e.SetString(request);
  e.SetInt(slot);
  if (wxWindow* parent = GetParent()) parent->GetEventHandler()->ProcessEvent(e);
}

void QuickSaveSlotPanel::OnMouse(wxMouseEvent& event) {
  // Without pictures the button's area is unknown, and a click meant for it would count as a click
  // on the slot.
  if (!normalButtonPicture) return;
  leftDown = event.LeftIsDown();
  int row = -1;
  const int kind = HitTest(event.GetPosition(), &row);
  bool repaint = false;
  if (kind != kHitNone) {
    hoverRow = row;
    hoverOnButton = kind == kHitSetButton;
    repaint = true;
  }
  if (kind != kHitNone && event.LeftUp()) {
    // The parent may run a modal prompt inside Send; the panel itself lives on.
    if (kind == kHitSlot) {
      // The request goes out before the current slot changes, so while the parent handles it
      // GetCurrentSlot still gives the previous one. A Set request leaves the current slot alone.
      Send("QSS_UseCustomSlot", row);
      SetCurrentSlot(row);
    } else if (kind == kHitSetButton) {
      Send("QSS_SetCustomSlot", row);
    } else {
      Send("QSS_UseDefaultSlot", 0);
      SetCurrentSlot(0);
    }
  }
  if (event.Leaving()) {
    // Rows start at 0, so -1 matches none. hoverOnButton may keep its value, because PaintRow
    // looks at it for the hovered row alone.
    hoverRow = -1;
    repaint = true;
  }
  if (repaint) Refresh();
}

void QuickSaveSlotPanel::OnCaptureLost(wxMouseCaptureLostEvent&) { hoverRow = -1; }

// Sets the hover state from a pointer position instead of a mouse event; hoverAfterModal calls it.
// Nothing is repainted if row and part are unchanged.
void QuickSaveSlotPanel::HoverFromPointer(bool inside, const wxPoint& p) {
  int row = -1;
  const int kind = inside ? HitTest(p, &row) : kHitNone;
  if (kind == kHitNone) row = -1;
  const bool onButton = kind == kHitSetButton;
  if (row == hoverRow && onButton == hoverOnButton) return;
  hoverRow = row;
  hoverOnButton = onButton;
  Refresh();
}

void QuickSaveSlotPanel::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  PaintTo(dc);
}

// Must run once: it allocates without deleting earlier pictures. PaintRow ensures this by testing
// normalButtonPicture.
void QuickSaveSlotPanel::BuildButtonPictures(wxDC& dc) {
  dc.SetFont(buttonFont);
  dc.GetTextExtent(buttonLabel, &buttonLabelWidth, &buttonLabelHeight);
  // 6 px of room on either side of the label, and at least 32 in all: a label 40 wide gives 52, of
  // which the normal caps take 8 and the middle 44.
  const int width = std::max(buttonLabelWidth + 12, 32);
  normalButtonPicture = AssembleButton(Cap(kLookNormal, 4, false), MiddleColumn(kLookNormal),
                                       Cap(kLookNormal, 4, true), width);
  hoverButtonPicture = AssembleButton(Cap(kLookHover, 4, false), MiddleColumn(kLookHover),
                                      Cap(kLookHover, 4, true), width);
  pressedButtonPicture = AssembleButton(Cap(kLookPressed, 5, false), MiddleColumn(kLookPressed),
                                        Cap(kLookPressed, 4, true), width);
}

void QuickSaveSlotPanel::PaintTo(wxDC& dc) {
  const int w = GetClientSize().x;
  int y = 0;
  for (int r = showDefaultRow ? 0 : 1; r <= GetSlotCount(); ++r) {
    PaintRow(dc, r, y, w);
    y += kRowHeight;
  }
  // Below the last row (a panel stretched beyond its size): the normal fill.
  const int h = GetClientSize().y;
  if (y < h) {
    // With a transparent pen the rectangle has no border, so the fill is one even colour.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(rowColours[1]));
    dc.DrawRectangle(0, y, w, h - y);
  }
}

// Shortens from the end until the text plus "..." fits. Text of one character or none comes back
// unmeasured, and where nothing fits the result is "..." alone.
wxString QuickSaveSlotPanel::FitText(wxDC& dc, const wxString& text, int maxWidth) const {
  if (text.length() <= 1) return text;
  // A name from a file may be very long: a text with more characters than the room has pixels
  // cannot fit, and cutting it first keeps each measure short.
  const size_t room = size_t(std::max(maxWidth, 0)) + 1;
  if (text.length() <= room && dc.GetTextExtent(text).x <= maxWidth) return text;
  // For maxWidth 100 room is 101, so a name of 5000 characters is cut to 102 at once. The loop
  // removes one before it first measures, so that measure has 101 characters plus the dots.
  wxString cut = text.length() > room + 1 ? text.Left(room + 1) : text;
  do {
    cut.RemoveLast();
  } while (!cut.empty() && dc.GetTextExtent(cut + "...").x > maxWidth);
  return cut + "...";
}

// The order matters: the light copy is drawn last, one pixel lower, and leaves the dark one
// visible as an edge above the letters.
void QuickSaveSlotPanel::DrawEdgedText(wxDC& dc, const wxString& text, int x, int y) {
  dc.SetTextForeground(wxColour(25, 25, 25));
  dc.DrawText(text, x, y + 1);
  dc.SetTextForeground(wxColour(145, 145, 145));
  dc.DrawText(text, x, y + 2);
}

void QuickSaveSlotPanel::PaintRow(wxDC& dc, int r, int y, int w) {
  // Gives 0 normal, 1 hover, 2 pressed elsewhere, 3 pressed here. A held button raises the look of
  // every row, but looks 0 and 2 have the same greys, so just the row under the pointer changes.
  const int look = (r == hoverRow ? 1 : 0) + (leftDown ? 2 : 0);
  const wxColour& top = rowColours[look * 3];
  const wxColour& fill = rowColours[look * 3 + 1];
  const wxColour& bottom = rowColours[look * 3 + 2];
  dc.SetPen(wxPen(top));
  dc.DrawLine(0, y, w, y);
  dc.SetPen(wxPen(fill));
  dc.SetBrush(wxBrush(fill));
  // One top line, 13 rows of fill and one bottom line add up to kRowHeight.
  dc.DrawRectangle(0, y + 1, w, 13);
  dc.SetPen(wxPen(bottom));
  dc.DrawLine(0, y + 14, w, y + 14);

  if (!normalButtonPicture) BuildButtonPictures(dc);
  const int b = normalButtonPicture->GetWidth();
  // The button's left edge, computed as in HitTest; change both together. For w = 200 and b = 52
  // it is 136.
  const int t = w - b - 12;

  dc.SetBackgroundMode(wxTRANSPARENT);
  if (r >= 1) {
    const wxBitmap* picture = normalButtonPicture;
    wxColour label(145, 145, 145);
    if (r == hoverRow && hoverOnButton) {
      label = wxColour(225, 225, 225);
      picture = leftDown ? pressedButtonPicture : hoverButtonPicture;
    }
    dc.DrawBitmap(*picture, t, y, true);
    dc.SetFont(buttonFont);
    dc.SetTextForeground(label);
    dc.DrawText(buttonLabel, t + (b - buttonLabelWidth) / 2, y + 2);
  }

  // Keeps the name off the button. In a very narrow panel even "..." can be wider than the room,
  // and the clipping cuts it.
  dc.SetClippingRegion(0, y, std::max(t, 0), kRowHeight);
  wxString text = r == 0 ? defaultText : names[size_t(r - 1)];
  if (text.empty()) {
    text = availableText;
    dc.SetFont(availableFont);
  } else {
    dc.SetFont(nameFont);
  }
  // Text starts at 23 and may be t - 26 wide, so it ends 3 px before the button: for t = 136, 23 +
  // 110 = 133.
  DrawEdgedText(dc, FitText(dc, text, t - 26), 23, y);
  // Without this the clipping would stay in force for the number and the rows painted next.
  dc.DestroyClippingRegion();
  dc.SetFont(nameFont);

  if (r >= 1 && showNumbers) {
    const wxString number = wxString::Format("%d", r);
    // Right-aligned at x = 15, so one-digit and two-digit numbers end in line, 8 px before the
    // name: a number 13 wide starts at 2.
    DrawEdgedText(dc, number, 15 - dc.GetTextExtent(number).x, y);
  }
}
