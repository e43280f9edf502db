// The palette's settings dialog: whether the palette opens by itself when the host starts
// ("PSLaunch"), what Apply does with the effect ("Apply") and what a filter runs on
// ("StampVisible"). OK (or Return) writes the three preferences and ends with wxID_OK; Cancel (or
// Escape) ends with wxID_CANCEL and writes nothing; Reset shows the defaults.
#pragma once

#include "DialogBase.h"

class TextualButton;
class StaticLayoutText;
class wxConfigBase;

namespace daub {

class TavWXCocoaComboBox;

// The three choices shown for stored preference values, and the values OK stores for choices.
struct PaletteSettingsChoices {
  int launch = 0;  // 0 open by itself, 1 not
  int apply = 1;   // 0 merge, 1 a separate layer
  int stamp = 0;   // 0 the image composite, 1 the active layer
  bool operator==(const PaletteSettingsChoices& o) const {
    return launch == o.launch && apply == o.apply && stamp == o.stamp;
  }
};
PaletteSettingsChoices ChoicesFromPreferences(long psLaunch, long apply, long stampVisible);
void WritePreferences(wxConfigBase* config, const PaletteSettingsChoices& choices);

class SettingsDialog : public DialogBaseNative {
 public:
  explicit SettingsDialog(wxWindow* parent);
  // Takes the keyboard once shown.
  int ShowModal() override;

  void PaintBackground(wxDC& dc, const wxRect& rect) override;
  TavWXCocoaComboBox* GetLaunchCombo() const { return launchCombo; }
  TavWXCocoaComboBox* GetApplyCombo() const { return applyCombo; }
  TavWXCocoaComboBox* GetStampCombo() const { return stampCombo; }

 private:
  wxWindow* CreatePage(wxWindow* notebook);
  void OnOK(wxCommandEvent& event);
  void OnReset(wxCommandEvent& event);
  void OnKey(wxCommandEvent& event);

  TavWXCocoaComboBox* launchCombo = nullptr;
  TavWXCocoaComboBox* applyCombo = nullptr;
  TavWXCocoaComboBox* stampCombo = nullptr;
  TextualButton* resetButton = nullptr;
  StaticLayoutText* descriptionText = nullptr;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace daub
