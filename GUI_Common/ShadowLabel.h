// A self-drawn title panel: a large label with a one-colour shadow, a small sub text above it, a
// background from a picture's first column or a filled frame, and an optional icon at the right
// end that works as a button (command event 5014).
#pragma once

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "KitPaintable.h"

class ShadowLabel : public wxPanel, public KitPaintable {
 public:
  enum { kIconClickedId = 5014 };

  ShadowLabel(wxWindow* parent, wxWindowID id, const wxString& label, const wxString& subText,
              const wxColour& background, const wxColour& text, const wxColour& shadow, const wxPoint& shadowOffset);
  ShadowLabel(wxWindow* parent, wxWindowID id, const wxString& label, const wxString& subText, const wxImage& picture,
              const wxBitmap& icon, const wxColour& text, const wxColour& shadow, const wxPoint& shadowOffset,
              const wxSize& size);
  ShadowLabel(wxWindow* parent, wxWindowID id, const wxString& label, const wxString& subText, const wxImage& picture,
              const wxColour& text, const wxColour& shadow, const wxPoint& shadowOffset, const wxSize& size);
  ~ShadowLabel() override = default;

  // A label: the keyboard never stops on it (it would show nothing).
  bool AcceptsFocus() const override { return false; }
  void SetLabel(const wxString& text) override;
  wxString GetLabel() const override { return m_label; }
  void SetSubText(const wxString& text) { m_subText = text; }
  void SetSpacing(int pixels) { m_spacing = pixels; }
  void SetBorder(int edges, const wxColour& top, const wxColour& bottom, const wxColour& left, const wxColour& fourth);
  void RenderLabel();

  // Draws the buffer (made and rendered on first use, as the first paint does).
  void PaintTo(wxDC& dc) override;
  const wxBitmap& GetBuffer() const { return m_buffer; }
  // Pixel height of the label font the last render chose (15, or 12 when the text does not fit).
  int GetLabelPixelSize() const { return m_labelPixels; }
  wxRect GetIconRect() const;

 private:
  void EnsureBuffer();
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent&) {}

  wxPoint m_shadowOffset;
  wxString m_label;
  wxString m_subText;
  wxColour m_textColour;
  wxColour m_shadowColour;
  wxColour m_backgroundColour;
  int m_borderFlags = 0;
  wxColour m_topColour;
  wxColour m_bottomColour;
  wxColour m_leftColour;
  wxColour m_fourthColour;
  wxBitmap m_buffer;
  wxImage m_picture;
  wxBitmap m_icon;
  int m_spacing = 9;
  wxPoint m_pressPoint{0, 0};
  int m_labelPixels = 0;

  wxDECLARE_EVENT_TABLE();
};
