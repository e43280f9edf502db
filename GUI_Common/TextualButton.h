// The kit's general text push button: a three-piece skin chosen by the state code, the label in
// 13-px Arial, centred, coloured by state. Height fixed to the skin of its look, width free.
#pragma once

#include <wx/image.h>

#include "BaseButton.h"

class TextualButton : public BaseButton {
 public:
  // Looks 0 and 1 dark (18 and 27 px), 2 to 4 light (18, 27, 21 px); a look outside 0 to 4 is
  // drawn as look 0.
  TextualButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxString& tooltip, int look,
                const wxString& name = "TxtBtn");

  bool SetForegroundColour(const wxColour& colour) override;
  void PaintTo(wxDC& dc) override;

  int GetLook() const { return look; }
  const wxBitmap& GetLeftCap(int code) const { return leftCaps[code >= 0 && code <= 9 ? code : 0]; }
  const wxBitmap& GetRightCap(int code) const { return rightCaps[code >= 0 && code <= 9 ? code : 0]; }
  // Where the label is drawn in the current client size and state (for tests and painting).
  wxPoint LabelPosition(wxDC& dc) const;
  wxColour LabelColour() const;

 protected:
  wxSize DoGetBestSize() const override;
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void OnPaint(wxPaintEvent& event);

  wxBitmap leftCaps[10];
  wxImage middleColumns[10];
  wxBitmap rightCaps[10];
  wxColour normalColour, hoverColour, disabledColour;
  int look;
  wxFont font;

  wxDECLARE_EVENT_TABLE();
};
