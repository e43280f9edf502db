/*
 * Draws a section header and turns mouse input into folding, effect and reset commands.
 * LayoutParts works out the rectangles that painting, hovering and clicking share, so it must run
 * again after a size change. On a click the header updates its own state and its area's visibility
 * first and sends the command afterwards; making room in the layout is left to the receiver. The
 * expanded flag picks the triangle to draw, while IsExpanded asks the area itself.
 */
#include "FoldPanelButton.h"
#include "KitEvents.h"

#include <wx/dcbuffer.h>
#include <wx/region.h>
#include <wx/tooltip.h>

#include "KitArt.h"
#include "KitArtData.h"
#include "TextBitmap.h"

wxIMPLEMENT_DYNAMIC_CLASS(FoldPanelButton, wxControl);

wxBEGIN_EVENT_TABLE(FoldPanelButton, wxControl)
  EVT_PAINT(FoldPanelButton::OnPaint)
  EVT_ERASE_BACKGROUND(FoldPanelButton::OnEraseBackground)
  EVT_KIT_MOUSE_GROUP(FoldPanelButton::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(FoldPanelButton::OnMouseCaptureLost)
wxEND_EVENT_TABLE()

FoldPanelButton::FoldPanelButton(wxWindow* parent, wxWindowID id, const wxString& label_, wxWindow* area_,
                                 bool foldable_, int skin_, wxImage* headerImage_, bool showEffectToggle_,
                                 bool showResetIcon_, const wxString& effectTip_, const wxString& resetTip_,
                                 const wxString& name_) {
  // The header image is ours from here on, also when the window cannot be made.
  headerImage = headerImage_;
  Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "FPBtn");
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  skin = skin_;
  showEffectToggle = showEffectToggle_;
  showResetIcon = showResetIcon_;
  label = label_;
  effectTip = effectTip_;
  resetTip = resetTip_;
  name = name_;
  // Index 0 is the normal picture, 1 the hovered one. Without the toggle, effectRect keeps its
  // negative size and contains no point, so it cannot be hit.
  if (showEffectToggle) {
    effectOffImages[0] = KitArt::Bitmap(kitart::foldEffectOff);
    effectOffImages[1] = KitArt::Bitmap(kitart::foldEffectOffHover);
    effectOnImages[0] = KitArt::Bitmap(kitart::foldEffectOn);
    effectOnImages[1] = KitArt::Bitmap(kitart::foldEffectOnHover);
  }
  if (showResetIcon) {
    resetImages[0] = KitArt::Bitmap(kitart::foldReset);
    resetImages[1] = KitArt::Bitmap(kitart::foldResetHover);
  }
  // Whether labelRenderer exists decides later how the label is measured and drawn: as a bitmap
  // here, as plain text in skin 1.
  if (skin == 0 || skin == 2) {
    const wxColour ink = skin == 0 ? wxColour(130, 130, 130) : wxColour(77, 74, 74);
    labelRenderer = new TextBitmap(label, ink, GetFont(), false, 4, 10.5, 5, 6, false);
    labelBitmap = labelRenderer->GetBitmap();
  }
  area = area_;
  foldable = foldable_;
  // Must come last: it depends on the skin, the foldable flag and the icon sizes set above.
  LayoutParts();
}

// The area is not deleted here; as a child window it belongs to its parent.
FoldPanelButton::~FoldPanelButton() {
  delete headerImage;
  delete labelRenderer;
}

void FoldPanelButton::LayoutParts() {
  const wxSize s = GetSize();
  if (skin == 1) {
    const wxBitmap& glyph = KitArt::Bitmap(kitart::foldGlyphExpanded);
    foldRect = wxRect(0, 0, glyph.GetWidth(), glyph.GetHeight());
  } else {
    // A bar 21 high puts the triangle at y = (21 - 8) / 2 = 6. Without folding the width drops to
    // 1, and since the label starts from this rectangle's right side, it moves 8 pixels left.
    foldRect = wxRect(4, (s.y - 8) / 2, foldable ? 9 : 1, 9);
  }
  if (showEffectToggle) {
    const int e = effectOffImages[0].GetWidth();
    effectRect = wxRect(20, (s.y - e) / 2 + 1, e, e);
  }
  if (showResetIcon) {
    const int r = resetImages[0].GetWidth();
    // Measured from the right end, so it follows the bar's width: with a bar of 300 and an icon of
    // 16, x is 300 + 6 - 32 = 274, leaving 10 pixels free.
    resetRect = wxRect(s.x + 6 - 2 * r, (s.y - r) / 2 + 1, r, r);
  }
}

void FoldPanelButton::SetLabel(const wxString& label_) {
  label = label_;
  if (labelRenderer) {
    labelRenderer->SetText(label);
    labelBitmap = labelRenderer->GetBitmap();
  }
  Refresh(true, nullptr);
}

wxSize FoldPanelButton::DoGetBestSize() const {
  // The height is fixed, 21 for a bitmap label and 17 for a text one; the width follows the label,
  // so a bitmap 80 wide gives 84.
  if (labelRenderer) return labelBitmap.IsOk() ? wxSize(labelBitmap.GetWidth() + 4, 21) : wxSize(10, 10);
  int w = 0, h = 0;
  GetTextExtent(label, &w, &h);
  return wxSize(w + 4, 17);
}

void FoldPanelButton::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  const wxSize old = GetSize();
  wxControl::DoSetSize(x, y, width, height, sizeFlags);
  // Negative values mean "unspecified" and do not count as a change. A plain move keeps the
  // rectangles and skips the repaint.
  if ((width >= 0 && width != old.x) || (height >= 0 && height != old.y)) {
    LayoutParts();
    Refresh(true, nullptr);
  }
}

// Sends no event, so the caller has to lay the panel out again, as FoldPanel does through
// UpdateLayout.
void FoldPanelButton::SetExpanded(bool expand) {
  if (int(expand) == expanded) return;
  expanded = expand ? 1 : 0;
  if (area) area->Show(expand);
  Refresh(true, &foldRect);
}

void FoldPanelButton::ToggleExpanded() {
  expanded = expanded ? 0 : 1;
  if (area) area->Show(expanded == 1);
  Refresh(true, &foldRect);
}

bool FoldPanelButton::IsExpanded() const { return area && area->IsShown(); }

void FoldPanelButton::SetEffectOn(bool on) {
  if (on == effectOn) return;
  effectOn = on;
  Refresh(true, &effectRect);
}

void FoldPanelButton::Send(wxEventType type, const wxString& text, int integer) {
  wxCommandEvent e(type, GetId());
  e.SetString(text);
  e.SetInt(integer);
  GetEventHandler()->ProcessEvent(e);
}

void FoldPanelButton::OnMouse(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  const wxEventType t = event.GetEventType();
  if (t == wxEVT_LEFT_DOWN && !captured) {
    // Capturing brings the release here even if the pointer has left the bar, which lets the user
    // cancel by letting go outside.
    CaptureMouse();
    captured = true;
    event.Skip();
  } else if (t == wxEVT_LEFT_UP && captured) {
    // The capture may already be gone, and releasing one that is not held is an error in
    // wxWidgets. It is given up before a command is sent, so a handler that opens a dialog finds
    // the mouse free.
    if (HasCapture()) ReleaseMouse();
    captured = false;
    if (!GetClientRect().Contains(p)) return;
    // The icons lie on the bar, so they are tested before folding; otherwise a click on one would
    // fold the section too. The release point decides, not where the button went down.
    if (effectRect.Contains(p)) {
      effectOn = !effectOn;
      Refresh(true, &effectRect);
      Send(wxEVT_COMMAND_CHECKBOX_CLICKED, "effect." + name, effectOn ? 1 : 0);
    } else if (resetRect.Contains(p)) {
      Send(wxEVT_COMMAND_BUTTON_CLICKED, "reset." + name, 0);
    } else if (foldable) {
      expanded = expanded ? 0 : 1;
      // Visibility changes before the command goes out, because the panel measures its sections
      // while handling it.
      if (area) area->Show(expanded == 1);
      Refresh(true, &foldRect);
      Send(wxEVT_COMMAND_BUTTON_CLICKED, wxString(), 0);
    }
  } else if (t == wxEVT_MOTION) {
    const bool eh = effectRect.Contains(p);
    // Acting on a change alone avoids a repaint and a new tooltip for each small pointer move.
    if (eh != effectHover) {
      effectHover = eh;
      SetToolTip(eh ? effectTip : wxString());
      Refresh(true, &effectRect);
    }
    const bool rh = resetRect.Contains(p);
    if (rh != resetHover) {
      resetHover = rh;
      SetToolTip(rh ? resetTip : wxString());
      Refresh(true, &resetRect);
    }
  } else if (t == wxEVT_LEAVE_WINDOW) {
    // A fast pointer can leave the window straight from an icon with no motion event in between,
    // so the highlight is cleared here too.
    if (effectHover) {
      effectHover = false;
      Refresh(true, &effectRect);
    }
    if (resetHover) {
      resetHover = false;
      Refresh(true, &resetRect);
    }
  } else if (t == wxEVT_MOUSEWHEEL) {
    // Skipped so that the header does not swallow the wheel and the panel can still scroll.
    event.Skip();
  }
  // Anything else (other buttons, double clicks, entering) is consumed: a double click folds once.
}

// Recomputes both highlights from a given pointer position, for the hoverAfterModal callback; with
// inside false both go out.
void FoldPanelButton::HoverFromPointer(bool inside, const wxPoint& p) {
  const bool eh = inside && effectRect.Contains(p), rh = inside && resetRect.Contains(p);
  if (eh != effectHover) {
    effectHover = eh;
    Refresh(true, &effectRect);
  }
  if (rh != resetHover) {
    resetHover = rh;
    Refresh(true, &resetRect);
  }
}

void FoldPanelButton::PaintTo(wxDC& dc) {
  PaintBackground(dc);
  PaintParts(dc, wxRect(GetSize()));
}

void FoldPanelButton::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  PaintBackground(dc);
  // The glyph and the bitmap label only where an update rectangle reaches them.
  for (wxRegionIterator it(GetUpdateRegion()); it; ++it) PaintParts(dc, it.GetRect());
}

void FoldPanelButton::PaintBackground(wxDC& dc) {
  const wxSize s = GetSize();
  const int w = s.x, h = s.y;
  dc.SetPen(*wxTRANSPARENT_PEN);
  auto fill = [&](const wxColour& c, int x, int y, int ww, int hh) {
    if (ww <= 0 || hh <= 0) return;
    dc.SetBrush(wxBrush(c));
    dc.DrawRectangle(x, y, ww, hh);
  };
  if (skin == 0) {
    if (headerImage && headerImage->IsOk()) {
      fill(wxColour(41, 41, 41), 0, 0, w, h);
      // The image's first pixel column supplies one colour per row, stretched across the bar up to
      // its last column. That column, and rows below a shorter image, keep the dark fill.
      for (int i = 0; i < headerImage->GetHeight(); ++i)
        fill(wxColour(headerImage->GetRed(0, i), headerImage->GetGreen(0, i), headerImage->GetBlue(0, i)), 0, i,
             w - 1, 1);
    } else {
      fill(wxColour(72, 72, 72), 0, 0, w - 1, 1);
      fill(wxColour(53, 53, 53), 0, 1, w - 1, h - 1);
      fill(wxColour(62, 62, 62), w - 1, 0, 1, h);
    }
    if (showEffectToggle)
      dc.DrawBitmap(effectOn ? effectOnImages[effectHover ? 1 : 0] : effectOffImages[effectHover ? 1 : 0],
                    effectRect.GetTopLeft(), false);
    if (showResetIcon) dc.DrawBitmap(resetImages[resetHover ? 1 : 0], resetRect.GetTopLeft(), false);
  } else if (skin == 1) {
    fill(wxColour(237, 237, 235), 0, 0, w, h);
  }
}

void FoldPanelButton::PaintParts(wxDC& dc, const wxRect& update) {
  const int h = GetSize().y;
  dc.SetPen(*wxTRANSPARENT_PEN);
  if (foldable && update.Intersects(foldRect)) {
    if (skin == 1) {
      dc.DrawBitmap(KitArt::Bitmap(expanded ? kitart::foldGlyphExpanded : kitart::foldGlyphCollapsed), 0, 0, false);
    } else {
      const int x = foldRect.x, y = foldRect.y, fw = foldRect.width, fh = foldRect.height;
      // For the 9 x 9 box at (4, 6), r is 12 and b is 14. Expanded gives (4, 10), (12, 10), (8,
      // 14), pointing down; collapsed gives (8, 6), (12, 10), (8, 14), pointing right.
      const int r = x + fw - 1, b = y + fh - 1;
      wxPoint pts[3];
      if (expanded) {
        pts[0] = wxPoint(x, b - fw / 2);
        pts[1] = wxPoint(x + fw - 1, b - fw / 2);
        pts[2] = wxPoint(x + fw / 2, b);
      } else {
        pts[0] = wxPoint(r - fh / 2, y);
        pts[1] = wxPoint(r, y + fh / 2);
        pts[2] = wxPoint(r - fh / 2, b);
      }
      dc.SetBrush(wxBrush(wxColour(108, 108, 108)));
      dc.DrawPolygon(3, pts, 0, 0, wxODDEVEN_RULE);
    }
  }
  if (labelRenderer) {
    if (labelBitmap.IsOk()) {
      const int bw = labelBitmap.GetWidth(), bh = labelBitmap.GetHeight();
      // Half the label's height serves as the gap after the triangle. A label 14 high in a bar of
      // 21 lands at x = 4 + 9 + 7 - 1 = 19, y = 3; with the effect toggle it shifts to 42, 4 to
      // make room for the icon at x = 20.
      int x = foldRect.x + foldRect.width + bh / 2 - 1, y = (h - bh) / 2;
      if (showEffectToggle) {
        x += 23;
        y += 1;
      }
      if (update.Intersects(wxRect(x, y, bw, bh))) dc.DrawBitmap(labelBitmap, x, y, true);
    }
  } else {
    // Works on a copy, so the pixel size and bold weight set here do not change the control's own
    // font.
    wxFont font = GetFont();
    if (skin == 1) font.SetPixelSize(wxSize(0, 13));
    font.SetWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(font);
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(label, &tw, &th);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(label, foldRect.x + foldRect.width + th / 2 - 1, (h - th) / 2);
  }
}
