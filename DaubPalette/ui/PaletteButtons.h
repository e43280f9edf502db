// The palette's two self-drawn buttons: the filter button (18 pixels high, the filter's name
// shortened with "..." when it does not fit) and the small control button with an icon (13 pixels
// high, fixed to the size of its label and icon as measured when it is made).
#pragma once

#include <functional>

#include <wx/bitmap.h>

#include "BaseButton.h"

namespace daub {

// The label a filter button of that width shows: the whole label when it fits in width - 12,
// else the longest start of it that fits beside "..." followed by "..." (at least one character
// is dropped; at the narrowest "..." alone). measure gives a text's width in the button's font.
wxString FitFilterLabel(const wxString& label, int width, const std::function<int(const wxString&)>& measure);

class DPFilterButton : public BaseButton {
 public:
  DPFilterButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& position,
                 const wxSize& size, long style);

  void PaintTo(wxDC& dc) override;
  const wxString& GetDisplayText() const { return displayText; }
  wxString GetFullLabel() const { return label; }

 protected:
  wxSize DoGetBestSize() const override;
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void OnPaint(wxPaintEvent& event);

  wxString displayText;

  wxDECLARE_EVENT_TABLE();
};

class DPCtrlButton : public BaseButton {
 public:
  // icon: a two-tone XPM picture.
  DPCtrlButton(wxWindow* parent, wxWindowID id, const wxString& label, const char* const* icon,
               const wxPoint& position, const wxSize& size, long style);

  void PaintTo(wxDC& dc) override;
  const wxBitmap& GetIcon() const { return icon; }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);

  wxBitmap icon;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace daub
