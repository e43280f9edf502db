/*
 * Builds the button strip of a dialog from a map of requested kinds, and paints its gradient and
 * the Prev/Next text itself. The constructor does nearly all the work: a kind missing from the map
 * creates nothing, and the order of the calls is the order on the screen from left to right. Later
 * calls find buttons by id or through the kept prev and next pointers. Clicks pass through the
 * panel on their way to the dialog, and their id may be changed there.
 */
#include "DialogButtonPanel.h"

#include <algorithm>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include "CheckBox.h"
#include "DialogButton.h"
#include "Separator.h"
#include "SizeButton.h"
#include "SizerPosition.h"

namespace {

// A number of equal rows, with the colour as 0xRRGGBB.
struct Run {
  int rows;
  unsigned rgb;
};

// The strip's one-pixel-wide gradients, as runs of rows from the top.
const Run kTall[] = {{1, 0x414141}, {4, 0x303030}, {1, 0x30302f}, {2, 0x313131}, {1, 0x313132}, {4, 0x323232},
                     {4, 0x333333}, {2, 0x343434}, {1, 0x2e2e2e}, {1, 0x2f2f2f}, {3, 0x2e2e2e}, {2, 0x303030},
                     {2, 0x313131}, {1, 0x323232}, {2, 0x333333}, {6, 0x343434}, {2, 0x353535}};
// The rows add up to 34, those of kTall to 39; the sum becomes the fixed height of the strip.
const Run kShort[] = {{1, 0x393939}, {2, 0x303030}, {1, 0x30302f}, {2, 0x313131}, {1, 0x313132}, {4, 0x323232},
                      {4, 0x333333}, {2, 0x343434}, {1, 0x2e2e2e}, {1, 0x2f2f2f}, {3, 0x2e2e2e}, {2, 0x303030},
                      {2, 0x313131}, {1, 0x323232}, {2, 0x333333}, {5, 0x343434}};

// Adds up the rows first to size the image, then fills it from the top, y running on from one run
// to the next.
template <size_t N>
wxImage Gradient(const Run (&runs)[N]) {
  int h = 0;
  for (const Run& r : runs) h += r.rows;
  wxImage img(1, h);
  int y = 0;
  for (const Run& r : runs)
    for (int i = 0; i < r.rows; ++i, ++y) img.SetRGB(0, y, (r.rgb >> 16) & 255, (r.rgb >> 8) & 255, r.rgb & 255);
  return img;
}

// Null means the kind was not requested.
const DialogButtonDesc* Find(const DialogButtonDescMap& m, int kind) {
  auto it = m.find(kind);
  return it == m.end() ? nullptr : it->second;
}

}  // namespace

wxBEGIN_EVENT_TABLE(DialogButtonPanel, wxPanel)
  EVT_PAINT(DialogButtonPanel::OnPaint)
  EVT_ERASE_BACKGROUND(DialogButtonPanel::OnEraseBackground)
  EVT_BUTTON(wxID_OK, DialogButtonPanel::OnAffirmative)
  EVT_BUTTON(wxID_YES, DialogButtonPanel::OnAffirmative)
  EVT_BUTTON(wxID_CANCEL, DialogButtonPanel::OnNegative)
  EVT_BUTTON(wxID_NO, DialogButtonPanel::OnNegative)
wxEND_EVENT_TABLE()

DialogButtonPanel::DialogButtonPanel(wxWindow* parent, const DialogButtonDescMap& map, int flags)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL, "panel") {
  SetBackgroundColour(wxColour(50, 50, 50));
  background = (flags & 3) ? Gradient(kShort) : Gradient(kTall);
  // Fixes the height to the gradient's and leaves the width free.
  SetSizeHints(-1, background.GetHeight(), -1, background.GetHeight());
  // Margins and button height fill the strip exactly: 5 + 28 + 6 = 39 by default, 8 + 18 + 8 = 34
  // for small buttons, 3 + 28 + 3 = 34 for normal buttons in the low strip. Bit 0 wins when both
  // bits are set.
  int above = 5, below = 6, look = 0;
  if (flags & 1) {
    above = below = 8;
    look = 2;
  } else if (flags & 2) {
    above = below = 3;
  }

  auto* mainSizer = new wxBoxSizer(wxHORIZONTAL);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // Creates the button of a kind and appends it to the row, or returns null when it was not
  // requested. A skin below 0 takes the panel's look.
  auto button = [&](int kind, const char* name, int sizerFlags, int skin = -1) -> DialogButton* {
    const DialogButtonDesc* d = Find(map, kind);
    if (!d) return nullptr;
    auto* b = new DialogButton(this, d->id, d->label, d->tooltip, skin < 0 ? look : skin, wxDefaultPosition,
                               wxDefaultSize, 0, name);
    row->Add(b, 0, sizerFlags, 4);
    return b;
  };
  auto separator = [&] {
    row->Add(new Separator(this, wxID_ANY, wxVERTICAL, 0, wxDefaultPosition, wxDefaultSize, 0, "separator"), 0,
             wxEXPAND | wxALL, 2);
  };

  button(kDlgHelp, "Help", wxEXPAND | wxLEFT);
  button(kDlgPrefs, "Prefs", wxEXPAND | wxRIGHT);
  if (const DialogButtonDesc* d = Find(map, kDlgNotAgain)) {
    checkBox = new CheckBox(this, d->id, d->label, false, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            "checkBox");
    checkBox->SetToolTip(d->tooltip);
    row->Add(checkBox, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 11);
  }
  // This stretching space pushes whatever follows to the right edge. With a Prev/Next group, a
  // second one after the group shares the free room equally, which puts the group midway between
  // the two sides.
  row->Add(0, 0, 1, wxEXPAND);

  // A text requested without Prev or Next gets no place and is not shown.
  if (Find(map, kDlgPrev) || Find(map, kDlgNext)) {
    auto* group = new wxBoxSizer(wxHORIZONTAL);
    if (const DialogButtonDesc* d = Find(map, kDlgPrev)) {
      prev = new DialogButton(this, d->id, d->label, d->tooltip, 0, wxDefaultPosition, wxDefaultSize, 0, "Prev");
      group->Add(prev, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    }
    if (const DialogButtonDesc* d = Find(map, kDlgPrevNextText)) {
      prevNextText = d->label;
      wxCoord tw = 0, th = 0;
      GetTextExtent(prevNextText, &tw, &th);
      // The text is no control: this only holds its place in the sizer, and PaintTo draws it
      // there. The room is measured from the first text, and SetPrevNext does not measure again.
      textPlace = new SizerPosition(this, wxSize(tw + 4, th), true);
      group->Add(textPlace, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, tw + 4);
    }
    if (const DialogButtonDesc* d = Find(map, kDlgNext)) {
      next = new DialogButton(this, d->id, d->label, d->tooltip, 0, wxDefaultPosition, wxDefaultSize, 0, "Next");
      group->Add(next, 0, wxALIGN_CENTER_VERTICAL, 0);
    }
    // The width is taken now, while the buttons are shown, because a sizer leaves hidden items out
    // of its minimum.
    auto* groupColumn = new wxBoxSizer(wxVERTICAL);
    groupColumn->Add(group, 1, wxEXPAND);
    // Keeps the group's width while its buttons are hidden.
    groupColumn->Add(group->CalcMin().x, 0);
    row->Add(groupColumn, 0, 0);
    row->Add(0, 0, 1, wxEXPAND);
  }

  button(kDlgCloseImage, "CloseImg", wxEXPAND | wxRIGHT);
  // The button must be the first operand: it is created as a side effect, and with the test for
  // Cancel first it would be missing from dialogs without Cancel.
  if (button(kDlgSaveImage, "SaveImg", wxEXPAND | wxRIGHT) && Find(map, kDlgCancel)) separator();
  DialogButton* brush = button(kDlgBrush, "Brush", wxEXPAND | wxLEFT | wxRIGHT);
  if (brush) {
    brush->Enable(Find(map, kDlgBrush)->enabled);
    if (Find(map, kDlgCancel) && Find(map, kDlgOK)) separator();
  }
  DialogButton* cancel = button(kDlgCancel, "Cancel", wxEXPAND | wxLEFT);
  DialogButton* ok = button(kDlgOK, "OK", wxEXPAND | wxRIGHT);
  // Null when the parent is not a dialog; then no default item is set.
  auto* dialog = dynamic_cast<wxDialog*>(parent);
  if (ok) {
    ok->Enable(Find(map, kDlgOK)->enabled);
    if (dialog) dialog->SetDefaultItem(ok);
  }
  DialogButton* yes = button(kDlgYes, "Yes", wxEXPAND | wxLEFT);
  if (yes) {
    // DialogButton highlights only wxID_OK by itself, so Yes needs it here. Yes also replaces OK
    // as the default item when both are present, since it comes later.
    yes->SetHighlighted(true);
    yes->Enable(Find(map, kDlgYes)->enabled);
    if (dialog) dialog->SetDefaultItem(yes);
  }
  DialogButton* no = button(kDlgNo, "No", wxEXPAND | wxRIGHT);
  button(kDlgClose, "Close", wxEXPAND | wxLEFT);

  // The widest of the five sets the common width: Cancel at 90 and OK at 60 both become 90. No
  // takes the place of Cancel and Yes that of OK, so beside them Cancel and OK count for the
  // maximum but keep their own width.
  int common = 0;
  for (DialogButton* b : {brush, cancel, ok, yes, no})
    if (b) common = std::max(common, b->GetBestSize().x);
  for (DialogButton* b : {brush, no ? no : cancel, yes ? yes : ok})
    if (b) b->SetSizeHints(common, -1, common, -1);

  column->Add(0, above, 0, wxEXPAND);
  column->Add(row, 0, wxEXPAND);
  column->Add(0, below, 0);
  mainSizer->Add(column, 1, wxEXPAND);
  if (Find(map, kDlgSizeGrip))
    mainSizer->Add(new SizeButton(this, Find(map, kDlgSizeGrip)->id, parent, 0, wxDefaultPosition, wxDefaultSize,
                                  "sizebtn"),
                   // Last in the horizontal row, so at the right edge; the toolkit refuses a
                   // horizontal alignment flag there.
                   0, wxALIGN_BOTTOM, 0);
  SetSizer(mainSizer);
}

void DialogButtonPanel::EnableButton(int id, bool enable) {
  if (wxWindow* w = FindWindow(id)) w->Enable(enable);
}

// An unknown id is ignored. No layout is run, and DialogButton keeps its cached best size, so a
// longer label does not widen the button.
void DialogButtonPanel::SetButton(int id, const wxString& label, const wxString& tooltip, bool enable) {
  wxWindow* w = FindWindow(id);
  if (!w) return;
  w->SetLabel(label);
  w->SetToolTip(tooltip);
  w->Enable(enable);
}

// Needs both buttons; with only one of them nothing happens. prevNextShown also stops PaintTo from
// drawing the text between them.
void DialogButtonPanel::ShowPrevNext(bool show) {
  if (!prev || !next) return;
  prevNextShown = show;
  prev->Show(show);
  next->Show(show);
  Layout();
}

void DialogButtonPanel::SetPrevNext(bool enablePrev, bool enableNext, const wxString& text) {
  if (!prev || !next) return;
  prev->Enable(enablePrev);
  next->Enable(enableNext);
  prevNextText = text;
  // The text belongs to the panel's own painting, so the panel must be repainted.
  Refresh();
}

void DialogButtonPanel::PaintTo(wxDC& dc) {
  const int w = GetClientSize().x;
  if (w <= 0) return;
  // Without the transparent pen, the outline would cover these one-pixel bars.
  dc.SetPen(*wxTRANSPARENT_PEN);
  for (int y = 0; y < background.GetHeight(); ++y) {
    dc.SetBrush(wxBrush(wxColour(background.GetRed(0, y), background.GetGreen(0, y), background.GetBlue(0, y))));
    dc.DrawRectangle(0, y, w, 1);
  }
  if (!prevNextText.empty() && prevNextShown && textPlace) {
    const wxPoint at = textPlace->GetPosition();
    const int reserved = textPlace->GetWindow().x;
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxColour(152, 152, 152));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(prevNextText, &tw, &th);
    // Centres the text in its reserved width: 40 pixels of text in 64 start 12 in. A text wider
    // than its place runs over equally on both sides.
    dc.DrawText(prevNextText, at.x + (reserved - tw) / 2, at.y);
  }
}

void DialogButtonPanel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

int DialogButtonPanel::AffirmativeId(int id) const { return checkBox && checkBox->IsChecked() ? wxID_YESTOALL : id; }

// Changes the id in the event itself and skips it, so the click travels on to the dialog with the
// new id.
void DialogButtonPanel::OnAffirmative(wxCommandEvent& event) {
  event.SetId(AffirmativeId(event.GetId()));
  event.Skip();
}

// Cancel and No both become no-to-all while the box is ticked.
void DialogButtonPanel::OnNegative(wxCommandEvent& event) {
  if (checkBox && checkBox->IsChecked()) event.SetId(wxID_NOTOALL);
  event.Skip();
}
