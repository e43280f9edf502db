// The plug-in's about window: a borderless modal dialog on a dark ground with a band of two logo
// pictures, a centred picture under it, the version text and a Close button.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/font.h>

// "@" in front and "." at the end when missing.
wxString NormaliseSplashKeyPrefix(const wxString& prefix);
// version [" - " productCode] [" (" moduleCode ")" when it is given and differs].
wxString SplashVersionLine(const wxString& version, const wxString& productCode, const wxString& moduleCode);
// The width the main text is wrapped to: the wider of the two logos together and the centre
// picture, less 32.
int SplashTextWidth(const wxSize& left, const wxSize& centre, const wxSize& right);

class SplashScreen : public wxDialog {
 public:
  enum { kCloseId = 1003 };

  // The pictures stay the caller's and must outlive the window.
  SplashScreen(wxWindow* parent, const wxBitmap* left, const wxBitmap* centre, const wxBitmap* right,
               int rightMargin, const wxString& version, const wxString& productCode,
               const wxString& moduleProductCode, const wxString& keyPrefix);

  int ShowModal() override;

  const wxString& GetKeyPrefix() const { return keyPrefix; }
  const wxString& GetMainText() const { return mainText; }
  int GetTextWidth() const { return textWidth; }
  wxPoint GetLeftPicturePosition() const { return leftAt; }
  wxPoint GetRightPicturePosition() const { return rightAt; }
  // Paints the whole window into dc (the paint handler's work).
  void PaintTo(wxDC& dc);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnClose(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);

  wxString version;
  wxString productCode;
  wxString moduleProductCode;
  wxString keyPrefix;
  const wxBitmap* leftPicture;
  const wxBitmap* centrePicture;
  const wxBitmap* rightPicture;
  int rightMargin;
  wxFont textFont;
  wxString mainText;
  int textWidth = 0;
  wxPoint leftAt{19, 11};
  wxPoint rightAt{0, 11};

  wxDECLARE_EVENT_TABLE();
};
