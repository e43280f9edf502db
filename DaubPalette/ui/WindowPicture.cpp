/*
 * Draws a window and its descendants into an off-screen bitmap by walking the window tree, parents
 * before children. PaintTree picks a drawing method by each window's type and passes the visible
 * area down as the children's clip.
 */
#include "WindowPicture.h"

#include <wx/dcmemory.h>
#include <wx/stattext.h>

#include "BaseButton.h"
#include "KitPaintable.h"
#include "PaletteDialogBase.h"

namespace daub {

namespace {

void PaintTree(wxDC& dc, wxWindow* w, const wxPoint& at, const wxRect& clip) {
  if (!w->IsShown()) return;
  const wxRect area = wxRect(at, w->GetSize()).Intersect(clip);
  if (area.IsEmpty()) return;
  // Setting a clipping region intersects it with the current one, so the previous window's region
  // has to go first.
  dc.DestroyClippingRegion();
  dc.SetDeviceOrigin(at.x, at.y);
  // The region is relative to the new origin: a window at (10, 5) whose visible area starts there
  // is clipped from (0, 0).
  dc.SetClippingRegion(wxRect(area.GetPosition() - at, area.GetSize()));
  if (auto* frame = dynamic_cast<DialogBase*>(w)) {
    frame->PaintFrame(dc);
  } else if (auto* p = dynamic_cast<KitPaintable*>(w)) {
    // Into a picture of its own: some controls set their own origin while painting.
    const wxSize s = w->GetSize();
    if (s.x > 0 && s.y > 0) {
      wxBitmap own(s.x, s.y, 24);
      {
        // The inner block ends this context, releasing the bitmap before it is drawn.
        wxMemoryDC odc(own);
        odc.SetBackground(wxBrush(BaseButton::GetParentBackgroundColour(w)));
        odc.Clear();
        p->PaintTo(odc);
      }
      dc.DrawBitmap(own, 0, 0, false);
    }
  } else if (auto* t = dynamic_cast<wxStaticText*>(w)) {
    dc.SetFont(t->GetFont());
    dc.SetTextForeground(t->GetForegroundColour());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(t->GetLabel(), 0, 0);
  } else if (w->UseBgCol()) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(w->GetBackgroundColour()));
    dc.DrawRectangle(0, 0, w->GetSize().x, w->GetSize().y);
  }
  // Child positions count from the client area, not the window's outer corner.
  const wxPoint origin = at + w->GetClientAreaOrigin();
  for (wxWindow* c : w->GetChildren())
    if (!c->IsTopLevel()) PaintTree(dc, c, origin + c->GetPosition(), area);
}

}  // namespace

wxBitmap PaintWindowPicture(wxWindow* window) {
  const wxSize size = window->GetSize();
  if (size.x <= 0 || size.y <= 0) return wxBitmap();
  wxBitmap picture(size.x, size.y, 24);
  {
    wxMemoryDC dc(picture);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    PaintTree(dc, window, wxPoint(0, 0), wxRect(size));
  }
  return picture;
}

}  // namespace daub
