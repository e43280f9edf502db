/*
 * Renders a label into a bitmap when the control is created, takes the best size from that bitmap
 * and, on each paint, draws it at the top left over the inherited background.
 */
#include "StaticLayoutText.h"

#include <wx/dcclient.h>

#include "BaseButton.h"

wxBEGIN_EVENT_TABLE(StaticLayoutText, wxControl)
  EVT_PAINT(StaticLayoutText::OnPaint)
wxEND_EVENT_TABLE()

StaticLayoutText::StaticLayoutText(wxWindow* parent, wxWindowID id, const wxString& label, const wxColour& colour,
                                   const wxPoint& pos, const wxSize& size, bool includeDescent) {
  Create(parent, id, label, colour, pos, size, includeDescent);
}

void StaticLayoutText::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxColour& colour,
                              const wxPoint& pos, const wxSize& size, bool includeDescent) {
  wxControl::Create(parent, id, pos, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "control");
  text = std::make_unique<TextBitmap>(label, colour, GetFont(), false, 4, 10.5, 5, 6, includeDescent);
  // SetInitialSize fills a -1 component from the best size, so the text must exist first: (200,
  // -1) keeps 200 and takes its height from DoGetBestSize.
  if (size != wxDefaultSize) SetInitialSize(size);
}

wxSize StaticLayoutText::DoGetBestSize() const {
  const wxBitmap b = text ? text->GetBitmap() : wxBitmap();
  const wxSize best = b.IsOk() ? wxSize(b.GetWidth(), b.GetHeight()) : wxSize(1, 1);
  CacheBestSize(best);
  return best;
}

wxColour StaticLayoutText::GetEffectiveBackgroundColour() const {
  return BaseButton::GetParentBackgroundColour(const_cast<StaticLayoutText*>(this));
}

void StaticLayoutText::PaintTo(wxDC& dc) {
  const wxSize s = GetClientSize();
  dc.SetPen(*wxTRANSPARENT_PEN);
  // The text bitmap carries alpha, so the whole client area is filled first; the transparent pen
  // keeps the rectangle free of an outline.
  dc.SetBrush(wxBrush(GetEffectiveBackgroundColour()));
  dc.DrawRectangle(0, 0, s.x, s.y);
  const wxBitmap b = text->GetBitmap();
  if (b.IsOk()) dc.DrawBitmap(b, 0, 0, true);
}

void StaticLayoutText::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}
