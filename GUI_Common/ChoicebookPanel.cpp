/*
 * Joins a drop-down list and a notebook so that the list picks the visible page, and exposes the
 * page index as an integer value. Selections go to the notebook, which was given the list when it
 * was built. The list's width is recomputed as pages are added.
 */
#include "ChoicebookPanel.h"

#include <algorithm>
#include <cstdint>

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ComboBox.h"
#include "Notebook.h"

ChoicebookPanel::ChoicebookPanel(wxWindow* parent, wxWindowID id, const wxString& caption)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {
  choice = new ComboBox(this, id, wxString(), 0, nullptr, 0, true);
  // The list must exist first, since the notebook takes it as its page picker; both share the
  // panel's id.
  notebook = new Notebook(this, choice, id);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  if (!caption.empty()) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* text = new wxStaticText(this, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    text->SetFont(GetFont());
    text->SetForegroundColour(wxColour(130, 130, 130));
    row->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 24);
    // This stretching spacer pushes the list to the right end of the row.
    row->Add(0, 0, 1);
    row->Add(choice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 22);
    sizer->Add(row, 0, wxEXPAND);
  } else {
    sizer->Add(choice, 0, 0);
  }
  sizer->Add(notebook, 1, wxEXPAND);
  SetSizer(sizer);
}

void ChoicebookPanel::AddPage(wxWindow* page, const wxString& label, bool select) {
  notebook->AddPage(page, label, select);
  // Zero cannot raise the minimum, but once one has been set this measures the list again with the
  // new label.
  SetMinChoiceWidth(0);
}

void ChoicebookPanel::AddPage(wxWindow* page, const wxString& label, int minWidth, bool select) {
  notebook->AddPage(page, label, select);
  SetMinChoiceWidth(minWidth);
}

// The requested minimum only grows. The old minimum is cleared before measuring, as the list would
// otherwise return it instead of its widest item. With 100 requested, items needing 130 give 130
// and items needing 80 give 100.
void ChoicebookPanel::SetMinChoiceWidth(int width) {
  if (minChoiceWidth < width) minChoiceWidth = width;
  if (minChoiceWidth <= 0) return;
  // Never narrower than the widest item nor than the widest width ever asked for.
  choice->SetMinTextWidth(0);
  choice->InvalidateBestSize();
  const int best = choice->GetBestSize().x;
  choice->SetMinTextWidth(std::max(best, minChoiceWidth));
  choice->InvalidateBestSize();
}

void ChoicebookPanel::SetSelection(int index) { notebook->SelectPage(index); }

wxSize ChoicebookPanel::GetChoiceSize() const { return choice->GetClientSize(); }

void ChoicebookPanel::SetValue(const wxString&, int type, const void* value) {
  if (type != 1 || !value) return;
  const int64_t v = *static_cast<const int64_t*>(value);
  // Out-of-range indices are ignored by the notebook; clamp first so the conversion is defined.
  notebook->SelectPage(int(std::clamp<int64_t>(v, -1, INT32_MAX)));
}

bool ChoicebookPanel::GetValue(const wxString&, int type, void* out) {
  if (type != 1 || !out) return false;
  *static_cast<int64_t*>(out) = notebook->GetSelection();
  return true;
}

ChoicebookAlignHelper::ChoicebookAlignHelper(wxWindow* parent, ChoicebookPanel* panel_)
    : wxControl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "control"),
      panel(panel_) {}

wxSize ChoicebookAlignHelper::DoGetBestSize() const {
  // Height 0 lets the helper reserve width in a sizer without adding height.
  return panel ? wxSize(panel->GetChoiceSize().x, 0) : wxSize(0, 0);
}
