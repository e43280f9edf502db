/*
 * Shows the palette's modal about box, a borderless dialog that paints its own frame and banner.
 * The layout reserves fixed strips for the banner, PaintTo fills them, and AboutLinkAt maps clicks
 * to two areas at the top, so the pixel numbers of all three belong together. A hit goes through
 * OpenLink to an opener that can be replaced.
 */
#include "AboutBox.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "DialogKeys.h"
#include "KitArt.h"
#include "KitFocus.h"
#include "Localizer/Localizer.h"
#include "PaletteArtData.h"
#include "PaletteTexts.h"
#include "TextWrap.h"
#include "TextualButton.h"

namespace daub {

const char kPaletteVersion[] = "2.006";
const char kPaletteProductCode[] = "8263";

wxBEGIN_EVENT_TABLE(AboutBox, wxDialog)
  EVT_LEFT_DOWN(AboutBox::OnLeftDown)
  EVT_CHAR_HOOK(AboutBox::OnCharHook)
  EVT_PAINT(AboutBox::OnPaint)
  EVT_ERASE_BACKGROUND(AboutBox::OnEraseBackground)
wxEND_EVENT_TABLE()

namespace {

// The maker's web site, at the start of every link.
constexpr const char kMakerSite[] = "https://www.tavsoftware.com";

void LaunchBrowser(const wxString& address) {
  wxBusyCursor busy;
  wxLaunchDefaultBrowser(address, wxBROWSER_NEW_WINDOW);
}

// Shared by all about boxes. It is never null, so OpenLink calls it without a check.
void (*linkOpener)(const wxString&) = LaunchBrowser;

// The right and lower edges lie outside: with x 10 and w 250, 259 is a hit and 260 is not.
bool Inside(const wxPoint& p, int x, int y, int w, int h) {
  return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h;
}

}  // namespace

int AboutLinkAt(const wxPoint& p) {
  if (Inside(p, 10, 10, 250, 60)) return 1;
  if (Inside(p, 390, 10, 55, 60)) return 0;
  return -1;
}

wxString AboutLinkAddress(int link, const wxString& localeTag, const wxString& version) {
  wxString address = wxString(kMakerSite) + "/welcome";
  if (link == 0)
    address += "/daubtool.php?get=home";
  else if (link == 1)
    address += "/daubtool.php";
  // The address for link 0 already has a query, so the locale is joined with '&'; otherwise it
  // starts the query with '?'.
  address += link != 0 ? "?lc=" : "&lc=";
  address += localeTag;
  // Only the part before the first blank is sent: "2.006 beta" would give "2.006". A version
  // without a blank is sent whole.
  address += "&version=" + version.BeforeFirst(' ');
  address += "&os=mac";
  return address;
}

// "2.006" and "8263" fill the placeholder with "2.006 - 8263"; an empty product code leaves the
// version alone.
wxString AboutVersionText(const wxString& mainText, const wxString& version, const wxString& productCode) {
  wxString versionText = version;
  if (!productCode.empty()) versionText += " - " + productCode;
  return FillText(mainText, versionText);
}

void AboutBox::SetLinkOpener(void (*open)(const wxString&)) { linkOpener = open ? open : LaunchBrowser; }

AboutBox::AboutBox(wxWindow* parent, const BasicSuite* basic) : basicSuite(basic) {
  wxDialog::Create(parent, wxID_ANY, Localizer::Translate("@DaubKit.AboutBox.Title"), wxDefaultPosition,
                   wxDefaultSize, wxBORDER_NONE, "dialog");
  SetBackgroundColour(wxColour(237, 237, 235));
  kitfocus::OwnKeyboard(this);
  bannerBitmap = KitArt::Bitmap(paletteart::aboutBanner);
  textFont = GetFont();
  textFont.SetPixelSize(wxSize(0, 11));
  textFont.SetWeight(wxFONTWEIGHT_NORMAL);
  textFont.SetFaceName("Arial");
  // Needs the banner and the font set above. The size is fixed next, and centring comes last
  // because it depends on that size.
  CreateLayout();
  GetSizer()->SetSizeHints(this);
  Fit();
  // On the screen, not on the palette that opened it.
  CentreOnScreen(wxBOTH);
}

int AboutBox::ShowModal() {
  // Arranged beforehand, since ShowModal does not return until the box is closed.
  TakeKeyboardOnceShown(this);
  return wxDialog::ShowModal();
}

void AboutBox::CreateLayout() {
  const wxString text = AboutVersionText(Localizer::Translate("@DaubKit.AboutBox.MainText"), kPaletteVersion,
                                         kPaletteProductCode);
  auto* label = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  label->SetForegroundColour(wxColour(140, 140, 138));
  label->SetFont(textFont);
  GUI_Common::WrapLabel(label, 400);
  // Measured after wrapping, so the height covers all the wrapped lines.
  label->SetMinSize(wxSize(400, label->GetBestSize().y));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // Takes up the spare width, which pushes the button to the right.
  buttons->Add(45, 0, 1);
  auto* close = new TextualButton(this, wxID_CANCEL, Localizer::Translate("@DaubKit.AboutBox.Close.Label"), "", 4,
                                  "TxtBtn");
  buttons->Add(close, 0, wxALIGN_BOTTOM | wxRIGHT, 15);
  auto* column = new wxBoxSizer(wxVERTICAL);
  // The 1-pixel spacers leave room for the frame. This one and the banner's 60 rows put the next
  // strip at y 61, where PaintTo starts the body; 447 stands in for the width of a banner that did
  // not load.
  column->Add(0, 1);
  column->Add(bannerBitmap.IsOk() ? bannerBitmap.GetWidth() : 447, 60);
  column->Add(0, 60);
  column->Add(label, 0, wxLEFT, 18);
  column->Add(buttons, 0, wxEXPAND | wxTOP, 2);
  column->Add(0, 15);
  column->Add(0, 1);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(1, 0);
  top->Add(column, 0, wxEXPAND);
  top->Add(1, 0);
  SetSizer(top, true);
}

void AboutBox::OpenLink(int link) { linkOpener(AboutLinkAddress(link, Localizer::GetLocaleTag(), kPaletteVersion)); }

void AboutBox::OnLeftDown(wxMouseEvent& event) {
  const int link = AboutLinkAt(event.GetPosition());
  if (link >= 0) OpenLink(link);
}

void AboutBox::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // Other keys are swallowed, because the event is not skipped.
  if (key == WXK_ESCAPE || key == WXK_SPACE) EndModal(wxID_OK);
}

void AboutBox::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void AboutBox::PaintTo(wxDC& dc) {
  const wxSize size = GetClientSize();
  const int w = size.x, h = size.y, bh = bannerBitmap.IsOk() ? bannerBitmap.GetHeight() : 0;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(164, 164, 164)));
  dc.DrawRectangle(0, 0, w, 1);
  dc.DrawRectangle(0, h - 1, w, 1);
  dc.DrawRectangle(0, 1, 1, h - 2);
  dc.DrawRectangle(w - 1, 1, 1, h - 2);
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.DrawRectangle(1, 1, w - 2, 13);
  if (bannerBitmap.IsOk()) dc.DrawBitmap(bannerBitmap, 1, 14, false);
  // Fills the gap between the banner and row 61. A banner 40 high ends at row 53, so 7 rows from
  // 54 are filled; without a banner all 47 rows from 14 are.
  if (47 - bh > 0) dc.DrawRectangle(1, 14 + bh, w - 2, 47 - bh);
  // Drawn after the banner, so it covers any banner rows from 61 down. The height h - 62 stops
  // just above the bottom frame line.
  dc.DrawRectangle(1, 61, w - 2, h - 62);
}

void ShowAboutBox(wxWindow* parent, const BasicSuite* basic) {
  AboutBox box(parent, basic);
  box.ShowModal();
}

}  // namespace daub
