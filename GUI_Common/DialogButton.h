// The push button of a dialog's button row: a three-piece skin chosen by the state code and an
// anti-aliased text-bitmap label whose colour follows the state. The OK button (id wxID_OK) is the
// default button: highlighted, bold, and clicked by Return.
#pragma once

#include <memory>

#include <wx/image.h>

#include "BaseButton.h"
#include "TextBitmap.h"

// The label colour of a look (0 dark, 1 light warm, 2 small dark) in a state code.
wxColour DialogButtonLabelColour(int look, int stateCode);

class DialogButton : public BaseButton {
 public:
  // A look outside 0 to 2 is drawn as look 0.
  DialogButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxString& tooltip, int look,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
               const wxString& name = "DlgBtn");
  ~DialogButton() override;

  void SetLabel(const wxString& label) override;
  bool Enable(bool enable = true) override;
  bool SetForegroundColour(const wxColour& colour) override;
  void PaintTo(wxDC& dc) override;

  int GetLook() const { return look; }
  // The rendered label as drawn now.
  wxBitmap GetLabelBitmap() const { return bitmap; }
  const wxBitmap& GetLeftCap(int code) const { return leftCaps[code >= 0 && code <= 9 ? code : 0]; }
  const wxBitmap& GetRightCap(int code) const { return rightCaps[code >= 0 && code <= 9 ? code : 0]; }

 protected:
  wxSize DoGetBestSize() const override;
  void OnStateChanged() override;

 private:
  void Recolour(const wxColour& c);
  void OnPaint(wxPaintEvent& event);
  void OnKeyDown(wxKeyEvent& event);

  wxBitmap leftCaps[10];
  wxImage middleColumns[10];
  wxBitmap rightCaps[10];
  std::unique_ptr<TextBitmap> labelRenderer;
  int look;
  bool customColour = false;

  wxDECLARE_EVENT_TABLE();
};
