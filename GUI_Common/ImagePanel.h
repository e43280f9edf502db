#pragma once
// A fixed picture in a filter panel: shows one of two bitmaps; a left press is handed to the
// parent as a button click with the panel's id.
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "KitPaintable.h"

class ImagePanel : public wxPanel, public KitPaintable {
 public:
  ImagePanel(wxWindow* parent, wxWindowID id, const wxBitmap& first, const wxBitmap& second,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
             long style = 0);
  ImagePanel(wxWindow* parent, wxWindowID id, const wxImage& first, const wxImage& second,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
             long style = 0);

  void SetShowSecond(bool second);
  bool IsShowingSecond() const { return showSecond_; }
  void PaintTo(wxDC& dc) override;

 private:
  void Init(const wxSize& size);
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent&) {}

  wxBitmap first_, second_;
  bool showSecond_ = false;

  wxDECLARE_EVENT_TABLE();
};
