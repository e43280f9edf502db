// The kit's static label: one line rendered once as an anti-aliased, letter-spaced text bitmap, sized
// to its ink and painted over the background colour of the nearest window that has one set.
#pragma once

#include <memory>

#include <wx/control.h>

#include "KitPaintable.h"
#include "TextBitmap.h"

class StaticLayoutText : public wxControl, public KitPaintable {
 public:
  StaticLayoutText(wxWindow* parent, wxWindowID id, const wxString& text, const wxColour& colour,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   bool includeDescent = false);
  ~StaticLayoutText() override = default;

  bool AcceptsFocus() const override { return false; }
  void PaintTo(wxDC& dc) override;
  // The background colour of this window or of the nearest ancestor whose colour was set.
  wxColour GetEffectiveBackgroundColour() const;
  wxBitmap GetTextBitmap() const { return text->GetBitmap(); }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxColour& colour, const wxPoint& pos,
              const wxSize& size, bool includeDescent);
  void OnPaint(wxPaintEvent& event);

  std::unique_ptr<TextBitmap> text;

  wxDECLARE_EVENT_TABLE();
};
