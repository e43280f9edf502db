/*
 * Builds a modal dialog of two-entry lists over three stored preferences and converts between the
 * stored numbers and the list positions. The constructor lays out the window and has CreatePage
 * read the preferences into the lists; from then on the lists alone hold the user's choices. The
 * OK button and the accept key both end in OnOK, which reads the lists back and hands them to
 * WritePreferences. Reset touches only the lists, so its values are stored only if OK follows.
 */
#include "PaletteSettings.h"

#include <wx/config.h>
#include <wx/dc.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "DialogButtonPanel.h"
#include "DialogKeys.h"
#include "Localizer/Localizer.h"
#include "PopupChoice.h"
#include "RoundEdgeNotebook.h"
#include "Separator.h"
#include "StaticLayoutText.h"
#include "TextualButton.h"

namespace daub {

namespace {

constexpr int kResetId = 1000;
// Commands of the dialog's keys.
enum { kCmdAccept = wxID_HIGHEST + 1, kCmdEscape };

wxString Tr(const char* key) { return Localizer::Translate(key); }

}  // namespace

// Both key commands share OnKey, which tells them apart by id. Cancel has no entry here, so its
// press goes on to the base class.
wxBEGIN_EVENT_TABLE(SettingsDialog, DialogBaseNative)
  EVT_BUTTON(wxID_OK, SettingsDialog::OnOK)
  EVT_BUTTON(kResetId, SettingsDialog::OnReset)
  EVT_MENU(kCmdAccept, SettingsDialog::OnKey)
  EVT_MENU(kCmdEscape, SettingsDialog::OnKey)
wxEND_EVENT_TABLE()

PaletteSettingsChoices ChoicesFromPreferences(long psLaunch, long apply, long stampVisible) {
  // Launch is stored the other way round from its list position: a stored 0 selects entry 1, and
  // any other value selects entry 0. For the other two only an exact 1 selects entry 1, so a
  // stored 7 shows entry 0. Each result is therefore 0 or 1, a valid position in a two-entry list.
  PaletteSettingsChoices c;
  c.launch = psLaunch == 0 ? 1 : 0;
  c.apply = apply == 1 ? 1 : 0;
  c.stamp = stampVisible == 1 ? 1 : 0;
  return c;
}

void WritePreferences(wxConfigBase* config, const PaletteSettingsChoices& c) {
  if (!config) return;
  // Undoes the inversion made when reading: position 1 is written as 0, position 0 as 1.
  config->Write("PSLaunch", long(c.launch == 1 ? 0 : 1));
  config->Write("Apply", long(c.apply));
  config->Write("StampVisible", long(c.stamp));
  config->Flush();
}

SettingsDialog::SettingsDialog(wxWindow* parent) {
  Create(parent, wxID_ANY, wxNullBitmap, Tr("@DaubKit.SettingsDialog.Title"), true, wxDefaultPosition,
         wxSize(460, 550));
  SetBackgroundColour(wxColour(53, 53, 53));
  descriptionText =
      new StaticLayoutText(this, wxID_ANY, Tr("@DaubKit.SettingsDialog.DaubKit.Description"), wxColour(154, 154, 154));
  auto* book = new RoundEdgeNotebookPanel(this, wxID_ANY, 0);
  book->AddPage(CreatePage(book), Tr("@DaubKit.SettingsDialog.DaubKit.TabName"), true);

  DialogButtonDesc ok(kDlgOK, wxID_OK, Tr("@DaubKit.SettingsDialog.DialogButtons.OK.Label"), "", true);
  DialogButtonDesc cancel(kDlgCancel, wxID_CANCEL, Tr("@DaubKit.SettingsDialog.DialogButtons.Cancel.Label"), "",
                          true);
  DialogButtonDescMap map;
  map[kDlgOK] = &ok;
  map[kDlgCancel] = &cancel;
  auto* buttons = new DialogButtonPanel(this, map, 2);

  auto* header = new wxBoxSizer(wxHORIZONTAL);
  // This stretching spacer pushes the description to the right edge and keeps the row at least 50
  // pixels high even if the text is shorter.
  header->Add(1, 50, 1);
  header->Add(descriptionText, 0, wxTOP | wxRIGHT, 5);
  auto* bookRow = new wxBoxSizer(wxHORIZONTAL);
  // The one-pixel spacers on both sides keep the notebook off the window's left and right edges.
  bookRow->Add(1, 1, 0, wxEXPAND);
  bookRow->Add(book, 1, wxEXPAND);
  bookRow->Add(1, 1, 0, wxEXPAND);
  auto* main = new wxBoxSizer(wxVERTICAL);
  main->Add(header, 0, wxEXPAND);
  main->Add(bookRow, 1, wxEXPAND);
  main->Add(buttons, 0, wxEXPAND);
  SetSizer(main);
  main->Fit(this);
  // Long translations may need more room than the standard size, so each dimension takes the
  // larger value: a fitted 480 x 500 becomes 480 x 550. Centring comes after this, since it
  // depends on the final size.
  const wxSize fitted = GetClientSize();
  SetSize(wxSize(std::max(fitted.x, 460), std::max(fitted.y, 550)));
  Centre(wxBOTH);
  SetDialogKeys(this, kCmdAccept, kCmdEscape);
}

int SettingsDialog::ShowModal() {
  // Must come before the base call, which returns only when the dialog has ended.
  TakeKeyboardOnceShown(this);
  return DialogBaseNative::ShowModal();
}

void SettingsDialog::OnKey(wxCommandEvent& event) {
  if (event.GetId() == kCmdEscape) {
    EndModal(wxID_CANCEL);
    return;
  }
  // Return and Enter answer as OK does: the choices are written.
  wxCommandEvent ok(wxEVT_COMMAND_BUTTON_CLICKED, wxID_OK);
  ok.SetEventObject(this);
  GetEventHandler()->ProcessEvent(ok);
}

wxWindow* SettingsDialog::CreatePage(wxWindow* notebook) {
  auto* page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                           "panel");
  // Passing false avoids creating a config object when none is set. The pointer may then be null,
  // and the initial values below, equal to the read defaults, decide what is shown.
  wxConfigBase* prefs = wxConfigBase::Get(false);
  long launch = 1, apply = 1, stamp = 0;
  if (prefs) {
    prefs->Read("PSLaunch", &launch, 1L);
    prefs->Read("Apply", &apply, 1L);
    prefs->Read("StampVisible", &stamp, 0L);
  }
  const PaletteSettingsChoices shown = ChoicesFromPreferences(launch, apply, stamp);
  auto label = [&](const char* key) {
    auto* t = new wxStaticText(page, wxID_ANY, Tr(key), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    t->SetFont(GetFont());
    t->SetForegroundColour(wxColour(1, 1, 1));
    return t;
  };
  // The order of the two texts matters: the position picked is what OnOK reads, so swapping them
  // would change the meaning of stored preferences.
  auto combo = [&](const char* first, const char* second, int selection) {
    wxArrayString choices;
    choices.Add(Tr(first));
    choices.Add(Tr(second));
    auto* c = new TavWXCocoaComboBox();
    c->Create(page, wxID_ANY, choices, selection, 1, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
              "tavwxcocoacombobox");
    return c;
  };
  wxStaticText* launchLabel = label("@DaubKit.SettingsDialog.DaubKit.Launch.Label");
  launchCombo = combo("@DaubKit.SettingsDialog.DaubKit.Launch.Choices.Load",
                      "@DaubKit.SettingsDialog.DaubKit.Launch.Choices.DoNotLoad", shown.launch);
  wxStaticText* applyLabel = label("@DaubKit.SettingsDialog.DaubKit.Apply.Label");
  applyCombo = combo("@DaubKit.SettingsDialog.DaubKit.Apply.Choices.Merge",
                     "@DaubKit.SettingsDialog.DaubKit.Apply.Choices.Layer", shown.apply);
  wxStaticText* stampLabel = label("@DaubKit.SettingsDialog.DaubKit.StampVisible.Label");
  stampCombo = combo("@DaubKit.SettingsDialog.DaubKit.StampVisible.OptionYes",
                     "@DaubKit.SettingsDialog.DaubKit.StampVisible.OptionNo", shown.stamp);
  auto* separator = new Separator(page, wxID_ANY, 4, 1, wxDefaultPosition, wxDefaultSize, 0, "separator");
  resetButton = new TextualButton(page, kResetId, Tr("@DaubKit.SettingsDialog.DaubKit.Reset.Label"), "", 2, "TxtBtn");

  auto* grid = new wxFlexGridSizer(4, 2, 10, 10);
  grid->AddGrowableCol(0, 1);
  grid->SetFlexibleDirection(wxHORIZONTAL);
  grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_NONE);
  // The grid fills row by row, so each label must come directly before its list.
  for (wxWindow* w : std::initializer_list<wxWindow*>{launchLabel, launchCombo, stampLabel, stampCombo, applyLabel,
                                                       applyCombo})
    grid->Add(w, 1, wxEXPAND);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  column->Add(separator, 0, wxEXPAND | wxTOP | wxBOTTOM, 10);
  column->Add(resetButton, 0, wxALIGN_RIGHT | wxRIGHT, 10);
  page->SetSizer(column);
  return page;
}

// Without a config object the write does nothing, but the dialog still ends with wxID_OK.
void SettingsDialog::OnOK(wxCommandEvent&) {
  PaletteSettingsChoices c;
  c.launch = launchCombo->GetSelection();
  c.apply = applyCombo->GetSelection();
  c.stamp = stampCombo->GetSelection();
  WritePreferences(wxConfigBase::Get(false), c);
  EndModal(wxID_OK);
}

// These positions match the defaults in CreatePage: a launch value of 1 is entry 0, stamp 0 is
// entry 0 and apply 1 is entry 1. Change both places together.
void SettingsDialog::OnReset(wxCommandEvent&) {
  launchCombo->SetSelection(0);
  stampCombo->SetSelection(0);
  applyCombo->SetSelection(1);
}

void SettingsDialog::PaintBackground(wxDC& dc, const wxRect& rect) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.DrawRectangle(rect);
}

}  // namespace daub
