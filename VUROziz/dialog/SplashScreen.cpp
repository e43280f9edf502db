/*
 * Shows a modal, borderless window with up to three pictures, a version text and a close button.
 * The constructor lays out the controls with sizers and leaves empty spacers for the pictures,
 * which PaintTo draws at fixed offsets. Both sides share their numbers: 1 pixel of frame and 10 of
 * margin put the logos at y 11, and 5 more below the taller logo put the centre picture at that
 * height plus 16. A spacer changed in the one must change in the other.
 */
#include "SplashScreen.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "Localizer/Localizer.h"
#include "Separator.h"
#include "TextWrap.h"
#include "TextualButton.h"

namespace {

wxColour kBackground() { return wxColour(41, 41, 41); }
wxColour kFrame() { return wxColour(164, 164, 164); }
wxColour kText() { return wxColour(95, 95, 95); }

// A null or invalid bitmap counts as 0 by 0, so the layout reserves nothing for it and PaintTo's
// width tests keep it from being drawn.
wxSize SizeOf(const wxBitmap* b) { return b && b->IsOk() ? b->GetSize() : wxSize(0, 0); }

}  // namespace

// The "@" goes in first, so Last has a character to look at even for an empty prefix, which ends
// as "@.". "A.B" becomes "@A.B.".
wxString NormaliseSplashKeyPrefix(const wxString& prefix) {
  wxString p = prefix;
  if (p.empty() || p[0] != '@') p.Prepend("@");
  if (p.Last() != '.') p += ".";
  return p;
}

// The module code appears only where it differs from the product code: "1.0", "A", "B" give "1.0 -
// A (B)", while "1.0", "A", "A" give "1.0 - A".
wxString SplashVersionLine(const wxString& version, const wxString& productCode, const wxString& moduleCode) {
  wxString line = version;
  if (!productCode.empty()) line += " - " + productCode;
  if (!moduleCode.empty() && moduleCode != productCode) {
    if (productCode.empty()) line += " - ";
    line += " (" + moduleCode + ")";
  }
  return line;
}

// Logos 200 and 150 wide over a centre picture 300 wide give 350 - 32 = 318. Without pictures the
// result is -32, and the constructor then leaves the text unwrapped.
int SplashTextWidth(const wxSize& left, const wxSize& centre, const wxSize& right) {
  const int logos = left.x + right.x;
  return (logos > centre.x ? logos : centre.x) - 32;
}

wxBEGIN_EVENT_TABLE(SplashScreen, wxDialog)
  EVT_PAINT(SplashScreen::OnPaint)
  EVT_ERASE_BACKGROUND(SplashScreen::OnEraseBackground)
  EVT_BUTTON(SplashScreen::kCloseId, SplashScreen::OnClose)
  EVT_CHAR_HOOK(SplashScreen::OnCharHook)
wxEND_EVENT_TABLE()

SplashScreen::SplashScreen(wxWindow* parent, const wxBitmap* left, const wxBitmap* centre, const wxBitmap* right,
                           int rightMargin_, const wxString& version_, const wxString& productCode_,
                           const wxString& moduleProductCode_, const wxString& keyPrefix_)
    : version(version_),
      productCode(productCode_),
      moduleProductCode(moduleProductCode_),
      keyPrefix(NormaliseSplashKeyPrefix(keyPrefix_)),
      leftPicture(left),
      centrePicture(centre),
      rightPicture(right),
      rightMargin(rightMargin_) {
  // With this style the toolkit clears nothing before a paint event, so PaintTo has to cover the
  // whole client area.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  wxDialog::Create(parent, wxID_ANY, Localizer::TranslateString(keyPrefix + "SplashScreen.Title"), wxDefaultPosition,
                   wxDefaultSize, wxBORDER_NONE, "dialog");
  SetBackgroundColour(kBackground());

  const wxSize l = SizeOf(leftPicture), c = SizeOf(centrePicture), r = SizeOf(rightPicture);
  const int logoHeight = std::max(l.y, r.y);

  textFont = GetFont();
  textFont.SetFaceName("Arial");
  textFont.SetWeight(wxFONTWEIGHT_NORMAL);
  textFont.SetPixelSize(wxSize(0, 10));
  textWidth = SplashTextWidth(l, c, r);

  // Plain replacement: the translated text is not a format.
  mainText = Localizer::TranslateString(keyPrefix + "SplashScreen.MainText");
  mainText.Replace("%s", SplashVersionLine(version, productCode, moduleProductCode));
  auto* text = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
  text->SetForegroundColour(kText());
  text->SetFont(textFont);
  text->SetLabel(mainText);
  if (textWidth > 0) {
    // Wrapping comes first, because the minimum height below is that of the wrapped text.
    GUI_Common::WrapLabel(text, textWidth);
    text->SetMinSize(wxSize(textWidth, text->GetBestSize().y));
  }

  auto* separator = new Separator(this, wxID_ANY, wxHORIZONTAL, 2, wxDefaultPosition, wxDefaultSize, 0, "separator");
  auto* close = new TextualButton(this, kCloseId, Localizer::TranslateString(keyPrefix + "SplashScreen.Close.Label"),
                                  wxString(), 0, "TxtBtn");

  auto* v = new wxBoxSizer(wxVERTICAL);
  v->Add(0, 1);
  v->Add(0, 10);
  // Where this row is the widest, logos 200 and 150 wide with a margin of 5 make it 377 and the
  // window 379. The right logo then starts at 379 + 5 - 15 - 150 = 219, exactly where the left one
  // ends (19 + 200).
  v->Add(l.x + r.x - rightMargin + 32, logoHeight);
  v->Add(0, 5);
  v->Add(c.x, c.y);
  v->Add(0, 14);
  v->Add(text, 0, wxLEFT, 18);
  v->Add(0, 4);
  auto* separatorRow = new wxBoxSizer(wxHORIZONTAL);
  separatorRow->Add(18, 0);
  separatorRow->Add(separator, 1, wxALIGN_CENTRE_VERTICAL);
  separatorRow->Add(14, 0);
  v->Add(separatorRow, 0, wxEXPAND);
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  buttonRow->AddStretchSpacer();
  buttonRow->Add(close, 0, wxRIGHT | wxALIGN_BOTTOM, 15);
  v->Add(buttonRow, 0, wxEXPAND | wxTOP, 5);
  v->Add(0, 8);
  v->Add(0, 1);
  auto* outer = new wxBoxSizer(wxHORIZONTAL);
  outer->Add(1, 0);
  outer->Add(v, 0, wxEXPAND);
  outer->Add(1, 0);
  SetSizerAndFit(outer);
  SetDefaultItem(close);  // the one answer the window has
  Centre(wxBOTH);

  // Needs the fitted client width, so it follows SetSizerAndFit.
  rightAt = wxPoint(GetClientSize().x + rightMargin - 15 - r.x, 11);
}

int SplashScreen::ShowModal() {
  // Escape reaches the char hook only through a window with the focus, and the self-drawn button
  // takes none: the window itself takes it once shown.
  CallAfter([this] {
    // The call runs later from the event loop, when the window may already be closed.
    if (!IsShown()) return;
    SetCanFocus(true);
    wxWindow::SetFocus();
  });
  return wxDialog::ShowModal();
}

void SplashScreen::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  PaintTo(dc);
}

void SplashScreen::PaintTo(wxDC& dc) {
  const wxSize size = GetClientSize();
  const int w = size.x, h = size.y;
  const wxSize l = SizeOf(leftPicture), c = SizeOf(centrePicture), r = SizeOf(rightPicture);
  const int m = std::max(l.y, r.y);
  const int x3 = rightAt.x;
  dc.SetPen(*wxTRANSPARENT_PEN);

  dc.SetBrush(wxBrush(kFrame()));
  dc.DrawRectangle(0, 0, w, 1);
  dc.DrawRectangle(0, h - 1, w, 1);
  dc.DrawRectangle(0, 1, 1, h - 2);
  dc.DrawRectangle(w - 1, 1, 1, h - 2);

  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.DrawRectangle(1, 1, w - 2, 10);

  dc.DrawRectangle(1, 11, 18, m);
  if (l.x > 0) dc.DrawBitmap(*leftPicture, 19, 11, false);
  if (l.y < m) dc.DrawRectangle(19, 11 + l.y, l.x, m - l.y);
  // A wider centre picture or text widens the window and opens a gap between the logos, filled
  // here.
  if (x3 - 19 - l.x > 0) dc.DrawRectangle(19 + l.x, 11, x3 - 19 - l.x, m);

  if (r.x > 0) dc.DrawBitmap(*rightPicture, x3, 11, false);
  if (r.y < m) dc.DrawRectangle(x3, 11 + r.y, r.x, m - r.y);
  if (x3 + r.x < w - 1) dc.DrawRectangle(x3 + r.x, 11, w - 1 - x3 - r.x, m);

  dc.DrawRectangle(1, m + 11, w - 2, 5);

  // The two frame columns are left out, and an odd pixel goes to the right: a window 402 wide and
  // a picture 301 wide leave 49 on the left and 50 on the right.
  const int cx = (w - 2 - c.x) / 2;
  if (c.x > 0) dc.DrawBitmap(*centrePicture, cx + 1, m + 16, false);
  if (cx > 0) dc.DrawRectangle(1, m + 16, cx, c.y);
  if (cx + c.x + 1 < w - 1) dc.DrawRectangle(cx + c.x + 1, m + 16, w - 1 - (cx + c.x + 1), c.y);

  // Fills the rest down to the bottom frame line; the text, separator and button are child windows
  // on top of it.
  dc.DrawRectangle(1, m + 16 + c.y, w - 2, h - m - 16 - c.y - 1);
}

void SplashScreen::OnClose(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void SplashScreen::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE && IsModal()) {
    EndModal(wxID_CANCEL);
    return;
  }
  event.Skip();
}
