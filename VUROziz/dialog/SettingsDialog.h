// The main dialog's settings: the defaults the dialog starts with (zoom, preview view, background
// appearance), where OK puts the effect (current or separate layer), the order of the first four
// filter-category tabs, and a Reset that switches every suppressible warning back on. Writes the
// plug-in's preferences (the toolkit's global configuration) on OK and nothing otherwise.
//
// The palette has a settings dialog of the same class name: this one lives in its own namespace.
#pragma once

#include <vector>

#include <wx/dynarray.h>

#include "DialogBase.h"

class ComboBox;
class StaticLayoutText;
class TextualButton;

namespace vuroziz {

// The lists' entries from the stored preferences and the preferences OK writes from the entries.
int ZoomEntryFromPreference(long stored);
int PreviewEntryFromPreference(long stored);
int AppearanceEntryFromPreference(long stored);
long ZoomPreferenceFromEntry(int entry);
long PreviewPreferenceFromEntry(int entry);
long AppearancePreferenceFromEntry(int entry);

// The name of category number k ("" outside 0 to 6).
wxString CategoryName(int k);

// OK's rewrite of the order list: for each position i in turn with a choice (chosen[i] >= 0, the
// category number its list shows), the first position of that category is swapped with i.
// Positions without a choice keep their number. Answers the list's numbers as the text for
// "CategoryTabs"; the list stays a permutation of its numbers.
wxString ApplyCategoryChoices(wxArrayInt& order, const std::vector<int>& chosen);

class SettingsDialog : public DialogBase {
 public:
  enum { kResetId = 1000 };

  // order: the category numbers in tab order, rewritten in place by OK; not owned.
  SettingsDialog(wxWindow* parent, wxArrayInt* order, bool layerAvailable);
  ~SettingsDialog() override = default;

  void PaintBackground(wxDC& dc, const wxRect& rect) override;

  ComboBox* GetZoomChoice() const { return zoomChoice; }
  ComboBox* GetPreviewChoice() const { return previewChoice; }
  ComboBox* GetAppearanceChoice() const { return appearanceChoice; }
  ComboBox* GetLayerChoice() const { return layerChoice; }
  ComboBox* GetCategoryChoice(int i) const { return i >= 0 && i < 4 ? categoryChoices[i] : nullptr; }
  int GetCategoryChoiceCount() const { return categoryCount; }
  TextualButton* GetResetButton() const { return resetButton; }
  bool IsResettingWarnings() const { return resetWarnings; }

 private:
  wxWindow* BuildSettingsPage(wxWindow* book);
  wxWindow* BuildCategoryPage(wxWindow* book);
  wxWindow* Label(wxWindow* page, const wxString& text);
  void OnOK(wxCommandEvent& event);
  void OnReset(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);

  wxArrayInt* tabOrder;
  ComboBox* zoomChoice = nullptr;
  ComboBox* previewChoice = nullptr;
  ComboBox* appearanceChoice = nullptr;
  TextualButton* resetButton = nullptr;
  ComboBox* layerChoice = nullptr;
  ComboBox* categoryChoices[4] = {nullptr, nullptr, nullptr, nullptr};
  StaticLayoutText* description = nullptr;
  bool resetWarnings = false;
  bool layerAvailable;
  int categoryCount = 0;
  std::vector<int> entryCategories;  // the category number of each entry of the category lists

  wxDECLARE_EVENT_TABLE();
};

}  // namespace vuroziz
