/*
 * Edits the plug-in's stored defaults in a modal window and writes them back on OK. The
 * constructor turns each stored number into a list entry with the EntryFromPreference functions,
 * and OnOK goes the other way with the PreferenceFromEntry functions, so each pair and the entries
 * added in BuildSettingsPage must change together. A second page, built only for a non-empty tab
 * order, shows up to four category lists, from which OnOK rewrites the caller's array in place.
 * OnReset only moves selections and raises resetWarnings, so cancelling afterwards drops the reset
 * too.
 */
#include "SettingsDialog.h"

#include <algorithm>

#include <wx/config.h>
#include <wx/dc.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ComboBox.h"
#include "DialogButtonPanel.h"
#include "Localizer/Localizer.h"
#include "RoundEdgeNotebook.h"
#include "Separator.h"
#include "StaticLayoutText.h"
#include "TextualButton.h"

namespace vuroziz {

namespace {

wxColour kBackground() { return wxColour(53, 53, 53); }
wxColour kLabel() { return wxColour(1, 1, 1); }

wxString Tr(const char* key) { return Localizer::Translate(key); }

// The value starts as the fallback, so a null configuration gives the same answer as a missing
// key.
long ReadLong(wxConfigBase* config, const char* key, long fallback) {
  long v = fallback;
  if (config) config->Read(key, &v, fallback);
  return v;
}

// A list of the entries with the given one shown (none when it is out of range or empty).
ComboBox* MakeList(wxWindow* page, const wxArrayString& entries, int initial) {
  // The sign is tested before the cast, since -1 as size_t would be a huge index.
  const bool valid = initial >= 0 && size_t(initial) < entries.GetCount();
  auto* list = new ComboBox(page, wxID_ANY, valid ? entries[size_t(initial)] : wxString(), entries, 1, true,
                            wxDefaultPosition, wxDefaultSize, wxString());
  if (valid) list->SetSelection(initial);
  return list;
}

}  // namespace

// A stored -1 gives entry 3 (last used) and 1 gives entry 1; any other number falls to 0, so a
// damaged value cannot land on the blank entry 2.
int ZoomEntryFromPreference(long v) { return v == -1 ? 3 : v == 1 ? 1 : 0; }

// Two stored numbers share a view: 4 and 6 show entry 3, 7 and 8 show entry 2. Entries 1 and 4 are
// blank and never answered; an unlisted number such as 5 shows entry 0, the normal view.
int PreviewEntryFromPreference(long v) {
  if (v == 4 || v == 6) return 3;
  if (v == 7 || v == 8) return 2;
  return v == -1 ? 5 : 0;
}

// The blank entry is 3 in this list, so last used sits at 4.
int AppearanceEntryFromPreference(long v) { return v == 1 ? 1 : v == 2 ? 2 : v == -1 ? 4 : 0; }

// The blank entry 2 and a missing selection are written as 0, like entry 0.
long ZoomPreferenceFromEntry(int e) { return e == 1 ? 1 : e == 3 ? -1 : 0; }

// Not an exact inverse, because one number is written per view: a stored 6 shows entry 3 and comes
// back as 4, a stored 7 comes back as 8. Entry 0 and the blank entries write 1, which reads back
// as entry 0.
long PreviewPreferenceFromEntry(int e) { return e == 3 ? 4 : e == 5 ? -1 : e == 2 ? 8 : 1; }

long AppearancePreferenceFromEntry(int e) { return e == 2 ? 2 : e == 4 ? -1 : e == 1 ? 1 : 0; }

wxString CategoryName(int k) {
  // The index is the category number that the tab order and "CategoryTabs" hold, so reordering
  // these names would rename tabs already stored. The range check below has to follow the array's
  // length.
  static const char* const kNames[] = {"Traditional", "Stylizing", "Landscape", "Portrait",
                                       "Wedding",     "Nature",    "Artistic"};
  if (k < 0 || k > 6) return wxString();
  return Localizer::TranslateString(wxString("@VUROziz.Toolbar.FilterbrowserTabCtrl.CategoryName.") + kNames[k]);
}

// Swapping keeps every number exactly once even when two lists show the same category. With order
// 0,1,2,3 and choices 2,2,-1,-1, position 0 gives 2,1,0,3; position 1 then finds 2 at position 0
// and gives 1,2,0,3. The later list wins and the text is "1203".
wxString ApplyCategoryChoices(wxArrayInt& order, const std::vector<int>& chosen) {
  for (size_t i = 0; i < order.GetCount(); ++i) {
    if (i >= chosen.size() || chosen[i] < 0) continue;
    // Searched afresh for each position, because earlier swaps have moved the numbers. A category
    // that is not in the list is ignored, not inserted.
    const int j = order.Index(chosen[i]);
    if (j != wxNOT_FOUND && size_t(j) != i) std::swap(order[i], order[size_t(j)]);
  }
  // The text is the list once every choice has swapped: a later swap may move a number out of an
  // earlier position, and the stored order must stay the permutation the list holds.
  wxString text;
  // The numbers are joined without a separator, which is unambiguous only while each has one
  // digit, as 0 to 6 do.
  for (int v : order) text << v;
  return text;
}

wxBEGIN_EVENT_TABLE(SettingsDialog, DialogBase)
  EVT_BUTTON(wxID_OK, SettingsDialog::OnOK)
  EVT_BUTTON(SettingsDialog::kResetId, SettingsDialog::OnReset)
  EVT_CHAR_HOOK(SettingsDialog::OnCharHook)
wxEND_EVENT_TABLE()

SettingsDialog::SettingsDialog(wxWindow* parent, wxArrayInt* order, bool layerAvailable_)
    : tabOrder(order), layerAvailable(layerAvailable_) {
  Create(parent, wxID_ANY, wxNullBitmap, Tr("@VUROziz.SettingsDialog.Title"), true, wxDefaultPosition,
         wxSize(500, 550));
  SetBackgroundColour(kBackground());

  description = new StaticLayoutText(this, wxID_ANY, Tr("@VUROziz.SettingsDialog.VUROziz.Description"),
                                     wxColour(154, 154, 154));
  auto* book = new RoundEdgeNotebookPanel(this, wxID_ANY, 0);
  book->AddPage(BuildSettingsPage(book), Tr("@VUROziz.SettingsDialog.VUROziz.TabName"), true);
  // BuildCategoryPage dereferences tabOrder, so a null one must be stopped here. categoryCount
  // then stays 0 and OnOK reads no category lists.
  if (tabOrder && !tabOrder->IsEmpty()) {
    book->AddPage(BuildCategoryPage(book), Tr("@VUROziz.SettingsDialog.VUROziz.filterlistTabName"), false);
    book->SetSelection(0);
  }

  DialogButtonDesc ok(kDlgOK, wxID_OK, Tr("@VUROziz.SettingsDialog.DialogButtons.OK.Label"), wxString(), true);
  DialogButtonDesc cancel(kDlgCancel, wxID_CANCEL, Tr("@VUROziz.SettingsDialog.DialogButtons.Cancel.Label"),
                          wxString(), true);
  DialogButtonDescMap buttons;
  buttons[kDlgOK] = &ok;
  buttons[kDlgCancel] = &cancel;
  auto* buttonPanel = new DialogButtonPanel(this, buttons, 2);

  auto* header = new wxBoxSizer(wxHORIZONTAL);
  // The stretching spacer pushes the description to the right and keeps the header at least 50
  // pixels high.
  header->Add(1, 50, 1);
  header->Add(description, 0, wxTOP | wxRIGHT, 5);
  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  middle->Add(1, 1);
  middle->Add(book, 1, wxEXPAND);
  middle->Add(1, 1);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(header, 0, wxEXPAND);
  top->Add(middle, 1, wxEXPAND);
  top->Add(buttonPanel, 0, wxEXPAND);
  SetSizer(top);
  buttonPanel->SetFocus();
  top->Fit(this);
  const wxSize fitted = GetSize();
  // Fit may leave the window smaller than the size given to Create, or larger for long
  // translations; the larger value wins on each side. Fitted to 430 by 610, it becomes 500 by 610.
  SetSize(std::max(fitted.x, 500), std::max(fitted.y, 550));
  SetMinSize(wxSize(500, 550));
  Layout();
  book->LayoutNotebook();
  Centre(wxBOTH);
}

wxWindow* SettingsDialog::Label(wxWindow* page, const wxString& text) {
  auto* label = new wxStaticText(page, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  label->SetFont(GetFont());
  label->SetForegroundColour(kLabel());
  return label;
}

wxWindow* SettingsDialog::BuildSettingsPage(wxWindow* book) {
  auto* page = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  // With false no configuration object is created when there is none; ReadLong then answers its
  // fallbacks, which show last used in the first three lists.
  wxConfigBase* config = wxConfigBase::Get(false);

  // The mapping functions rely on the index at which each text is added, so the empty strings
  // count. Without the one at index 2, last used in the zoom list would move from 3 to 2.
  wxArrayString zoom, preview, appearance, layer;
  zoom.Add(Tr("@VUROziz.SettingsDialog.VUROziz.Zoom.Choices.Zoom100"));
  zoom.Add(Tr("@VUROziz.SettingsDialog.VUROziz.Zoom.Choices.ZoomFull"));
  zoom.Add(wxString());
  zoom.Add(Tr("@VUROziz.SettingsDialog.VUROziz.Zoom.Choices.LastUsed"));
  preview.Add(Tr("@VUROziz.SettingsDialog.VUROziz.Preview.Choices.Normal"));
  preview.Add(wxString());
  preview.Add(Tr("@CommonCtrl.PreviewControlPanel.Views.SplitView.Tooltip"));
  preview.Add(Tr("@CommonCtrl.PreviewControlPanel.Views.SepView.Tooltip"));
  preview.Add(wxString());
  preview.Add(Tr("@VUROziz.SettingsDialog.VUROziz.Preview.Choices.LastUsed"));
  appearance.Add(Tr("@VUROziz.SettingsDialog.VUROziz.Appearance.Choices.LightGray"));
  appearance.Add(Tr("@VUROziz.SettingsDialog.VUROziz.Appearance.Choices.MediumGray"));
  appearance.Add(Tr("@VUROziz.SettingsDialog.VUROziz.Appearance.Choices.DarkGray"));
  appearance.Add(wxString());
  appearance.Add(Tr("@VUROziz.SettingsDialog.VUROziz.Appearance.Choices.LastUsed"));
  layer.Add(Tr("@VUROziz.SettingsDialog.VUROziz.Layer.Choices.Current"));
  layer.Add(Tr("@VUROziz.SettingsDialog.VUROziz.Layer.Choices.NewLayer"));

  zoomChoice = MakeList(page, zoom, ZoomEntryFromPreference(ReadLong(config, "ZoomDefault", -1)));
  previewChoice = MakeList(page, preview, PreviewEntryFromPreference(ReadLong(config, "PreviewModeDefault", -1)));
  appearanceChoice =
      MakeList(page, appearance, AppearanceEntryFromPreference(ReadLong(config, "AppearanceDefault", -1)));
  layerChoice = MakeList(page, layer, ReadLong(config, "Layer", 1) != 0 && layerAvailable ? 1 : 0);
  if (!layerAvailable) layerChoice->Disable();

  auto* grid = new wxFlexGridSizer(5, 2, 10, 10);
  grid->AddGrowableCol(0);
  grid->SetFlexibleDirection(wxHORIZONTAL);
  auto row = [&](const char* labelKey, ComboBox* list) {
    grid->Add(Label(page, Tr(labelKey)), 0, wxALIGN_CENTRE_VERTICAL);
    auto* holder = new wxBoxSizer(wxHORIZONTAL);
    holder->Add(list, 1, wxALIGN_CENTRE_VERTICAL);
    grid->Add(holder, 1, wxALIGN_CENTRE_VERTICAL);
  };
  row("@VUROziz.SettingsDialog.VUROziz.Zoom.Label", zoomChoice);
  row("@VUROziz.SettingsDialog.VUROziz.Preview.Label", previewChoice);
  row("@VUROziz.SettingsDialog.VUROziz.Appearance.Label", appearanceChoice);
  // Two empty cells fill one row and set the layer choice apart; a single one would push the next
  // label into the second column.
  grid->Add(0, 0);
  grid->Add(0, 0);
  row("@VUROziz.SettingsDialog.VUROziz.Layer.Label", layerChoice);

  resetButton = new TextualButton(page, kResetId, Tr("@VUROziz.SettingsDialog.VUROziz.Reset.Label"), wxString(), 2,
                                  "TxtBtn");
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  column->Add(new Separator(page, wxID_ANY, wxHORIZONTAL, 1, wxDefaultPosition, wxDefaultSize, 0, "separator"), 0,
              wxEXPAND | wxTOP | wxBOTTOM, 10);
  column->Add(resetButton, 0, wxALIGN_RIGHT | wxRIGHT, 10);
  page->SetSizer(column);
  return page;
}

wxWindow* SettingsDialog::BuildCategoryPage(wxWindow* book) {
  auto* page = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  const size_t length = tabOrder->GetCount();
  wxArrayString entries;
  // Entries follow the category numbers, not the tab order, and only numbers present in the order
  // are offered. entryCategories grows in step with entries, so an index into one fits the other.
  for (size_t k = 0; k < length; ++k)
    if (tabOrder->Index(int(k)) != wxNOT_FOUND) {
      entries.Add(CategoryName(int(k)));
      entryCategories.push_back(int(k));
    }
  // The cap is the size of the categoryChoices array.
  categoryCount = int(std::min<size_t>(length, 4));
  auto* grid = new wxFlexGridSizer(categoryCount, 2, 10, 10);
  grid->AddGrowableCol(0);
  grid->SetFlexibleDirection(wxHORIZONTAL);
  for (int i = 0; i < categoryCount; ++i) {
    wxString label = Tr("@VUROziz.SettingsDialog.VUROziz.filterlistcategory");
    label.Replace("%d", wxString::Format("%d", i + 2));  // plain replacement: not a format
    // With order 3,0,1,2 the entries stand for 0,1,2,3, so the first list opens at index 3. A
    // number without an entry gives -1 and a list with nothing selected.
    const auto at = std::find(entryCategories.begin(), entryCategories.end(), (*tabOrder)[size_t(i)]);
    const int initial = at == entryCategories.end() ? -1 : int(at - entryCategories.begin());
    categoryChoices[i] = MakeList(page, entries, initial);
    grid->Add(Label(page, label), 0, wxALIGN_CENTRE_VERTICAL);
    auto* holder = new wxBoxSizer(wxHORIZONTAL);
    holder->Add(categoryChoices[i], 1, wxALIGN_CENTRE_VERTICAL);
    grid->Add(holder, 1, wxALIGN_CENTRE_VERTICAL);
  }
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  column->Add(new Separator(page, wxID_ANY, wxHORIZONTAL, 1, wxDefaultPosition, wxDefaultSize, 0, "separator"), 0,
              wxEXPAND | wxTOP | wxBOTTOM, 10);
  page->SetSizer(column);
  return page;
}

void SettingsDialog::PaintBackground(wxDC& dc, const wxRect& rect) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.DrawRectangle(rect);
}

// The indices are the last-used entries of the first three lists and the new layer of the fourth.
// The category lists keep their choices.
void SettingsDialog::OnReset(wxCommandEvent&) {
  zoomChoice->SetSelection(3);
  previewChoice->SetSelection(5);
  appearanceChoice->SetSelection(4);
  layerChoice->SetSelection(1);
  resetWarnings = true;
}

void SettingsDialog::OnOK(wxCommandEvent&) {
  wxConfigBase* config = wxConfigBase::Get(false);
  if (config) {
    config->Write("ZoomDefault", ZoomPreferenceFromEntry(zoomChoice->GetSelection()));
    config->Write("PreviewModeDefault", PreviewPreferenceFromEntry(previewChoice->GetSelection()));
    config->Write("AppearanceDefault", AppearancePreferenceFromEntry(appearanceChoice->GetSelection()));
    // Without layers the list opens on entry 0 whatever is stored, so writing it would overwrite
    // the earlier preference.
    if (layerAvailable) config->Write("Layer", layerChoice->GetSelection() == 1 ? 1L : 0L);
    if (resetWarnings)
      for (const char* key : {"showWarningSmartObject", "ShowWarningDelCP", "ShowWarningResetCP",
                              "ShowWarningCloseModified", "ShowWarningCloseModifiedResult"})
        config->Write(key, true);
  }
  wxArrayInt none;
  // The reference changes the caller's array directly, even when there is no configuration to
  // write to.
  wxArrayInt& order = tabOrder ? *tabOrder : none;
  std::vector<int> chosen;
  for (int i = 0; i < categoryCount; ++i) {
    const int entry = categoryChoices[i]->GetSelection();
    // An entry index becomes a category number again. A list without a usable selection still adds
    // -1, which keeps chosen aligned with the tab positions.
    chosen.push_back(entry >= 0 && size_t(entry) < entryCategories.size() ? entryCategories[size_t(entry)] : -1);
  }
  const wxString text = ApplyCategoryChoices(order, chosen);
  if (config) {
    config->Write("CategoryTabs", text);
    config->Flush();
  }
  EndModal(wxID_OK);
}

void SettingsDialog::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // A key meant for an open list acts on that list only; the window and its changes stay.
  if ((key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER) &&
      CloseOpenDropDown(this, key != WXK_ESCAPE))
    return;
  // Escape is never consent: it ends the dialog as Cancel does, writing nothing.
  if (key == WXK_ESCAPE && IsModal()) {
    EndModal(wxID_CANCEL);
    return;
  }
  // Other keys travel on, so Return with no list open still reaches the normal handling.
  event.Skip();
}

}  // namespace vuroziz
