// The palette's about box: a borderless modal window with a thin grey frame, a banner, the
// palette's version text and a Close button. Two regions of the banner open pages of the maker's
// web site. Escape or space end it with wxID_OK, Close with wxID_CANCEL.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/font.h>

#include "KitPaintable.h"
#include "pl/action_abi.h"

namespace daub {

extern const char kPaletteVersion[];      // "2.006"
extern const char kPaletteProductCode[];  // "8263"

// The link a click at a client point opens: 1 the left part of the banner, 0 the right part, -1
// none.
int AboutLinkAt(const wxPoint& p);
// The address of link 0 or 1 for a locale tag and a version text (cut at its first space).
wxString AboutLinkAddress(int link, const wxString& localeTag, const wxString& version);
// The version line: the main text with every "%s" replaced by the version and product code.
wxString AboutVersionText(const wxString& mainText, const wxString& version, const wxString& productCode);

class AboutBox : public wxDialog, public KitPaintable {
 public:
  AboutBox(wxWindow* parent, const BasicSuite* basic);

  // Takes the keyboard once shown.
  int ShowModal() override;

  void OpenLink(int link);
  // The frame, the banner and the background (what the paint handler draws).
  void PaintTo(wxDC& dc) override;
  // Opens addresses; the default launches the browser (tests replace it).
  static void SetLinkOpener(void (*open)(const wxString& address));

 private:
  void CreateLayout();
  void OnLeftDown(wxMouseEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}

  wxBitmap bannerBitmap;
  wxFont textFont;
  const BasicSuite* basicSuite;

  wxDECLARE_EVENT_TABLE();
};

// Shows the about box modally and destroys it (the entry's About message and the palette's title
// icon).
void ShowAboutBox(wxWindow* parent, const BasicSuite* basic);

}  // namespace daub
