/*
 * Paints a window tree into a device context, parent before children, so children land on top.
 * Each level passes down its visible rectangle in the picture's coordinates. A branch ends where
 * that rectangle is empty or the window is hidden.
 */
#include "WindowTreePicture.h"

#include <wx/dcmemory.h>
#include <wx/stattext.h>

#include "BaseButton.h"
#include "KitPaintable.h"

namespace {

void PaintTree(wxDC& dc, wxWindow* w, const wxPoint& at, const wxRect& clip, const OwnPainting& own) {
  if (!w->IsShown()) return;
  const wxRect area = wxRect(at, w->GetSize()).Intersect(clip);
  if (area.IsEmpty()) return;
  // Clipping regions intersect, so the previous window's must go before a new one is set.
  dc.DestroyClippingRegion();
  dc.SetDeviceOrigin(at.x, at.y);
  // Clipping is relative to the new origin: with the window at (10,5), an area from (12,5) clips
  // from (2,0).
  dc.SetClippingRegion(wxRect(area.GetPosition() - at, area.GetSize()));
  if (own && own(dc, w)) {
  } else if (auto* p = dynamic_cast<KitPaintable*>(w)) {
    // Into a picture of its own: some controls set their own origin while painting.
    const wxSize s = w->GetSize();
    wxBitmap picture(s.x, s.y, 24);
    {
      // The scope ends this DC, releasing the bitmap before it is drawn.
      wxMemoryDC pdc(picture);
      pdc.SetBackground(wxBrush(BaseButton::GetParentBackgroundColour(w)));
      pdc.Clear();
      p->PaintTo(pdc);
    }
    dc.DrawBitmap(picture, 0, 0, false);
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
  const wxPoint origin = at + w->GetClientAreaOrigin();
  for (wxWindow* c : w->GetChildren())
    if (!c->IsTopLevel()) PaintTree(dc, c, origin + c->GetPosition(), area, own);
}

}  // namespace

void PaintWindowTree(wxDC& dc, wxWindow* w, const wxPoint& at, const OwnPainting& own) {
  PaintTree(dc, w, at, wxRect(at, w->GetSize()), own);
  // The caller's own clipping and origin are dropped, not restored.
  dc.DestroyClippingRegion();
  dc.SetDeviceOrigin(0, 0);
}

wxBitmap PaintWindowPicture(wxWindow* w, const wxColour& background, const OwnPainting& own) {
  const wxSize size = w->GetSize();
  if (size.x <= 0 || size.y <= 0) return wxBitmap();
  wxBitmap picture(size.x, size.y, 24);
  {
    wxMemoryDC dc(picture);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    PaintWindowTree(dc, w, wxPoint(0, 0), own);
  }
  return picture;
}
