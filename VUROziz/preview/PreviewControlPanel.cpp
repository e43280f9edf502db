// The preview control panel: its settings, controls, layout and handlers.
#include "PreviewControlPanel.h"

#include <wx/config.h>
#include <wx/stattext.h>

#include "CheckBox.h"
#include "ComboBox.h"
#include "KitArt.h"
#include "KitArtData.h"
#include "Localizer/Localizer.h"
#include "RadioButtonBar.h"
#include "ToolBarButton.h"

namespace {

// Settings live at the root group of the global configuration; a missing key gives its default.
long ReadSetting(const char* key, long fallback) {
  // A null configuration and a failed read both end in the fallback.
  wxConfigBase* config = wxConfigBase::Get();
  long value = fallback;
  if (config && !config->Read(wxString("/") + key, &value)) value = fallback;
  return value;
}

void WriteSetting(const char* key, long value) {
  if (wxConfigBase* config = wxConfigBase::Get()) config->Write(wxString("/") + key, value);
}

wxString Tr(const char* key) { return Localizer::Translate(key); }

using Entry = PreviewControlPanel::ChannelEntry;

// Each row of these lists pairs a text key with the display mode handed to the preview; an empty
// key makes a blank row with mode 0. Positions matter: ChannelEntries gives the index of the first
// effect row of each list as a fixed number, so a row added above it must raise that number too.
const Entry kEffectList[] = {
    {"@CommonCtrl.Colour.Original", 0}, {"", 0}, {"@CommonCtrl.Colour.EffectOverlay", 18},
    {"@CommonCtrl.Colour.EffectMask", 15}};
const Entry kRgbList[] = {
    {"@CommonCtrl.Colour.RGB", 0},        {"", 0},
    {"@CommonCtrl.Colour.Red", 1},        {"@CommonCtrl.Colour.Green", 2},
    {"@CommonCtrl.Colour.Blue", 3},       {"", 0},
    {"@CommonCtrl.Colour.Luminance", 11}, {"@CommonCtrl.Colour.Chrominance", 14},
    {"", 0},                              {"@CommonCtrl.Colour.InkingContrast", 15},
    {"@CommonCtrl.Colour.InkingColour", 16}};
const Entry kLabList[] = {
    {"@CommonCtrl.Colour.Lab", 0},        {"", 0},
    {"@CommonCtrl.Colour.LabL", 8},       {"@CommonCtrl.Colour.Laba", 9},
    {"@CommonCtrl.Colour.Labb", 10},      {"", 0},
    {"@CommonCtrl.Colour.Luminance", 11}, {"@CommonCtrl.Colour.Chrominance", 14},
    {"", 0},                              {"@CommonCtrl.Colour.InkingContrast", 15},
    {"@CommonCtrl.Colour.InkingColour", 16}};
const Entry kCmykList[] = {
    {"@CommonCtrl.Colour.CMYK", 0},           {"", 0},
    {"@CommonCtrl.Colour.Cyan", 4},           {"@CommonCtrl.Colour.Magenta", 5},
    {"@CommonCtrl.Colour.Yellow", 6},         {"@CommonCtrl.Colour.Black", 7},
    {"", 0},                                  {"@CommonCtrl.Colour.Luminance", 11},
    {"@CommonCtrl.Colour.Chrominance", 14},   {"", 0},
    {"@CommonCtrl.Colour.InkingContrast", 15}, {"@CommonCtrl.Colour.InkingColour", 16}};
const Entry kGreyList[] = {{"@CommonCtrl.Colour.Gray", 0},
                           {"", 0},
                           {"@CommonCtrl.Colour.Luminance", 11},
                           {"", 0},
                           {"@CommonCtrl.Colour.InkingContrast", 15}};

}  // namespace

// The handlers are bound to the ids of the child controls. Events sent by Relay carry the panel's
// own id, so they pass this table by and do not call the handlers again.
wxBEGIN_EVENT_TABLE(PreviewControlPanel, TopPanel)
  EVT_BUTTON(PreviewControlPanel::kArrowId, PreviewControlPanel::OnArrowButton)
  EVT_BUTTON(PreviewControlPanel::kLoupeId, PreviewControlPanel::OnLoupeButton)
  EVT_BUTTON(PreviewControlPanel::kHandId, PreviewControlPanel::OnHandButton)
  EVT_BUTTON(PreviewControlPanel::kBackgroundId, PreviewControlPanel::OnBackgroundButton)
  EVT_RADIOBOX(PreviewControlPanel::kViewBarId, PreviewControlPanel::OnViewBar)
  EVT_RADIOBOX(PreviewControlPanel::kToggleId, PreviewControlPanel::OnFilterbrowserToggle)
  EVT_COMBOBOX(PreviewControlPanel::kChannelListId, PreviewControlPanel::OnChannelSelected)
  EVT_CHECKBOX(PreviewControlPanel::kPreviewCheckBoxId, PreviewControlPanel::OnPreviewCheckBox)
  EVT_CHECKBOX(PreviewControlPanel::kPrintImpressionId, PreviewControlPanel::OnPrintImpression)
wxEND_EVENT_TABLE()

std::vector<PreviewControlPanel::ChannelEntry> PreviewControlPanel::ChannelEntries(int channelListKind,
                                                                                   int colourModel, int* firstEntry,
                                                                                   int* effectEntry) {
  std::vector<ChannelEntry> list;
  int effect = 0;
  // Kind 1 takes precedence over the colour model. The effect index points at the first of two
  // neighbouring effect rows, such as 9 and 10 in the RGB list; the grey list has just one, at 4.
  // An unknown colour model gets the RGB list.
  if (channelListKind == 1) {
    list.assign(std::begin(kEffectList), std::end(kEffectList));
    effect = 2;
  } else if (colourModel == 1) {
    list.assign(std::begin(kCmykList), std::end(kCmykList));
    effect = 10;
  } else if (colourModel == 2) {
    list.assign(std::begin(kGreyList), std::end(kGreyList));
    effect = 4;
  } else if (colourModel == 3) {
    list.assign(std::begin(kLabList), std::end(kLabList));
    effect = 9;
  } else {
    list.assign(std::begin(kRgbList), std::end(kRgbList));
    effect = 9;
  }
  if (firstEntry) *firstEntry = 0;
  if (effectEntry) *effectEntry = effect;
  return list;
}

// Reads the settings first, then loads the pictures, then builds the controls, since BuildControls
// takes the start mode and the picture arrays from the fields. The toggle and the tool are
// restored last because their controls must exist by then. For zoom, view and appearance, a
// "Default" key other than -1 overrides the value last used.
PreviewControlPanel::PreviewControlPanel(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                         const wxSize& size, int colourModel_, int viewSet_,
                                         bool hasFilterbrowserToggle_, int channelListKind_, bool hasChannelList_,
                                         bool hasPreviewCheckBox_, bool altToggleImages_, bool hasPrintImpression_)
    : TopPanel(parent, id, position, size, "toppanel"),
      hasFilterbrowserToggle(hasFilterbrowserToggle_),
      hasChannelList(hasChannelList_),
      hasPreviewCheckBox(hasPreviewCheckBox_),
      hasPrintImpression(hasPrintImpression_),
      colourModel(colourModel_),
      channelListKind(channelListKind_),
      viewSet(viewSet_),
      altToggleImages(altToggleImages_) {
  // Zoom: a fixed default from the settings dialog, or the last one used.
  const long zoomDefault = ReadSetting("ZoomDefault", -1);
  // With a fixed default the fraction stays 1/1, so a default of 0 means full size and another
  // value means fit. With -1 the stored values count: Zoom 0, ScaleNum 1 and ScaleDenom 4 give a
  // scale of 1/4.
  long z = zoomDefault, num = 1, denom = 1;
  if (zoomDefault == -1) {
    z = ReadSetting("Zoom", 1);
    num = ReadSetting("ScaleNum", 1);
    denom = ReadSetting("ScaleDenom", 1);
  }
  scaleNum = 1;
  scaleDenom = 1;
  if (z == 0) {
    zoomFit = 0;
    // A stored scale that is not a positive fraction would divide by zero in the preview.
    if (num > 0 && denom > 0 && num <= 0x7fffffffL && denom <= 0x7fffffffL) {
      // The upper bound in the test keeps this cast from long exact where long is wider than int;
      // a rejected fraction leaves 1/1.
      scaleNum = int(num);
      scaleDenom = int(denom);
    }
  } else {
    zoomFit = 1;
  }
  previewOn = true;

  // The stored mode is shared by both view sets, so it is checked against the set in use: 4, saved
  // with set 1, becomes 1 in the other. Mode 0 is not accepted either, which agrees with previewOn
  // starting as true.
  long m = ReadSetting("PreviewModeDefault", -1);
  if (m == -1) m = ReadSetting("PreviewMode", 1);
  if (viewSet == 1)
    previewMode = (m == 2 || m == 3 || m == 4 || m == 6 || m == 7 || m == 8) ? int(m) : 1;
  else
    previewMode = (m == 6 || m == 7 || m == 8) ? int(m) : 1;

  // Pictures of the view bar and of the toggle.
  viewImages = new wxBitmap[3];
  // Pictures stand in segment order and must agree with the tooltips and the mode mapping in
  // BuildControls and OnViewBar. Only the last segment's picture depends on the view set.
  viewImagesSelected = new wxBitmap[3];
  viewImages[0] = KitArt::Bitmap(kitart::ppViewNormal);
  viewImagesSelected[0] = KitArt::Bitmap(kitart::ppViewNormalSel);
  viewImages[1] = KitArt::Bitmap(kitart::ppViewSplitVert);
  viewImagesSelected[1] = KitArt::Bitmap(kitart::ppViewSplitVertSel);
  if (viewSet == 1) {
    viewImages[2] = KitArt::Bitmap(kitart::ppViewSideBySide);
    viewImagesSelected[2] = KitArt::Bitmap(kitart::ppViewSideBySideSel);
  } else {
    viewImages[2] = KitArt::Bitmap(kitart::ppViewSplitHoriz);
    viewImagesSelected[2] = KitArt::Bitmap(kitart::ppViewSplitHorizSel);
  }
  // BuildControls tests the same condition before it hands these arrays to the toggle; the two
  // must change together.
  if (viewSet == 1 && hasFilterbrowserToggle) {
    toggleImages = new wxBitmap[2];
    toggleImagesSelected = new wxBitmap[2];
    toggleImages[0] = KitArt::Bitmap(kitart::ppToggleImage);
    toggleImagesSelected[0] = KitArt::Bitmap(kitart::ppToggleImageSel);
    if (altToggleImages) {
      toggleImages[1] = KitArt::TwoTone(kitart::ppToggleListTwoTone);
      toggleImagesSelected[1] = KitArt::TwoTone(kitart::ppToggleListTwoToneSel);
    } else {
      toggleImages[1] = KitArt::Bitmap(kitart::ppToggleList);
      toggleImagesSelected[1] = KitArt::Bitmap(kitart::ppToggleListSel);
    }
  }

  long a = ReadSetting("AppearanceDefault", -1);
  if (a == -1) a = ReadSetting("Appearance", 1);
  // Anything but 1 or 2 falls back to 0, so the value stays in the range that OnBackgroundButton
  // cycles through.
  appearance = (a == 1 || a == 2) ? int(a) : 0;

  SetSizer(BuildControls());

  if (filterbrowserToggle) filterbrowserToggle->SelectAndNotify(int(ReadSetting("ShowFilterbrowser", 1)));

  const long t = ReadSetting("Tool", 0);
  // Needs the three tool buttons, which SetTool uses without a null test. It also sends a relay
  // event, which can reach the parent before this constructor has returned.
  SetTool(t == 1 ? 1 : t == 2 ? 2 : 0);
}

PreviewControlPanel::~PreviewControlPanel() {
  // The toggle arrays are allocated only for a panel with a toggle, so they must be null
  // otherwise, where delete[] does nothing.
  delete[] viewImages;
  delete[] viewImagesSelected;
  delete[] toggleImages;
  delete[] toggleImagesSelected;
}

// Creates the controls as children of the panel, which deletes them, and returns the sizer for the
// constructor to install. Optional controls are made only when their flag is set, so the rest of
// the class tests their pointers before use.
wxSizer* PreviewControlPanel::BuildControls() {
  const wxColour labelColour(173, 173, 173);
  auto label = [&](const char* key) {
    auto* text = new wxStaticText(this, wxID_ANY, Tr(key), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    text->SetForegroundColour(labelColour);
    return text;
  };
  wxStaticText* viewsLabel = label("@CommonCtrl.PreviewControlPanel.Views.Label");
  wxStaticText* modesLabel = hasChannelList ? label("@CommonCtrl.PreviewControlPanel.Modes.Label") : nullptr;

  arrowButton = new ToolBarButton(this, kArrowId, KitArt::Bitmap(kitart::ppToolArrow),
                                  KitArt::Bitmap(kitart::ppToolArrowSel),
                                  Tr("@CommonCtrl.PreviewControlPanel.Tools.Arrow.Tooltip"));
  loupeButton = new ToolBarButton(this, kLoupeId, KitArt::Bitmap(kitart::ppToolLoupe),
                                  KitArt::Bitmap(kitart::ppToolLoupeSel),
                                  Tr("@CommonCtrl.PreviewControlPanel.Tools.Loupe.Tooltip"));
  handButton = new ToolBarButton(this, kHandId, KitArt::Bitmap(kitart::ppToolHand),
                                 KitArt::Bitmap(kitart::ppToolHandSel),
                                 Tr("@CommonCtrl.PreviewControlPanel.Tools.Hand.Tooltip"));
  backgroundButton = new ToolBarButton(this, kBackgroundId, KitArt::Bitmap(kitart::ppToolBackground),
                                       KitArt::Bitmap(kitart::ppToolBackgroundSel),
                                       Tr("@CommonCtrl.PreviewControlPanel.Tools.Light.Tooltip"));

  wxArrayString viewTips;
  viewTips.Add(Tr("@CommonCtrl.PreviewControlPanel.Views.Normal.Tooltip"));
  if (viewSet == 1) {
    viewTips.Add(Tr("@CommonCtrl.PreviewControlPanel.Views.SplitView.Tooltip"));
    viewTips.Add(Tr("@CommonCtrl.PreviewControlPanel.Views.SepView.Tooltip"));
  } else {
    viewTips.Add(Tr("@CommonCtrl.PreviewControlPanel.Views.SplitVert.Tooltip"));
    viewTips.Add(Tr("@CommonCtrl.PreviewControlPanel.Views.SplitHoriz.Tooltip"));
  }
  viewBar = new RadioButtonBar(this, kViewBarId, 3, viewImages, viewImagesSelected, viewTips);
  // The reverse of the mapping in OnViewBar, but wider: with view set 1 a restored mode 3 shows
  // segment 2, while pressing that segment stores 4. In the other set mode 8 has no segment of its
  // own and shows the first.
  int segment = 0;
  if (viewSet == 1)
    segment = previewMode >= 2 && previewMode <= 4 ? 2 : previewMode >= 6 && previewMode <= 8 ? 1 : 0;
  else
    segment = previewMode == 6 ? 2 : previewMode == 7 ? 1 : 0;
  viewBar->SetSelection(segment);

  if (viewSet == 1 && hasFilterbrowserToggle) {
    wxArrayString toggleTips;
    toggleTips.Add(Tr("@VUROziz.PreviewControlPanel.Views.FilterbrowserHide.Tooltip"));
    toggleTips.Add(Tr("@VUROziz.PreviewControlPanel.Views.FilterbrowserTextView.Tooltip"));
    filterbrowserToggle = new RadioButtonBar(this, kToggleId, 2, toggleImages, toggleImagesSelected, toggleTips);
  }

  if (hasChannelList) {
    entries = ChannelEntries(channelListKind, colourModel, &firstEntryIndex, &effectEntryIndex);
    wxArrayString texts;
    // Blank rows get an empty text directly instead of a translation lookup. They stay in the list
    // so that row numbers equal indices into entries.
    for (const ChannelEntry& e : entries) texts.Add(*e.key ? Tr(e.key) : wxString());
    channelList = new ComboBox(this, kChannelListId, texts[size_t(firstEntryIndex)], texts, 0, false);
    channelList->SetSelection(firstEntryIndex);
  }

  if (hasPrintImpression) {
    printImpressionCheckBox = new CheckBox(this, kPrintImpressionId, Tr("@Print Impression"), true);
    printImpressionCheckBox->SetValue(false);
  }
  if (hasPreviewCheckBox) {
    previewCheckBox = new CheckBox(this, kPreviewCheckBoxId, Tr("@CommonCtrl.PreviewControlPanel.Preview.Label"), true);
    previewCheckBox->SetValue(previewOn);
    const int m = previewMode;
    // Beside a two-image layout the check box has nothing to switch, as it only changes between
    // modes 0 and 1. OnViewBar enables it again on the return to a single image.
    if (m == 2 || m == 3 || m == 4 || m == 6 || m == 7 || m == 8) previewCheckBox->Enable(false);
    wxFont font = GetFont();
    // A pixel width of 0 lets the system choose the width that fits the height.
    font.SetPixelSize(wxSize(0, Localizer::GetLanguage() == "ja" ? 12 : 13));
    previewCheckBox->SetFont(font);
  }

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  if (filterbrowserToggle) row->Add(filterbrowserToggle, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 20);
  row->AddSpacer(12);
  row->Add(viewsLabel, 0, wxALIGN_CENTER_VERTICAL | wxTOP, 1);
  row->Add(viewBar, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
  if (previewCheckBox) row->Add(previewCheckBox, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 60);
  if (channelList) {
    row->AddSpacer(60);
    // The label exists whenever the list does, since both depend on hasChannelList.
    row->Add(modesLabel, 0, wxALIGN_CENTER_VERTICAL | wxTOP, 1);
    row->Add(channelList, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
  }
  if (printImpressionCheckBox) row->Add(printImpressionCheckBox, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 68);
  // Takes up the spare width, which keeps the tool buttons at the right edge when the panel grows.
  row->AddStretchSpacer(1);
  row->Add(arrowButton, 0, wxLEFT, 8);
  row->Add(loupeButton, 0, wxLEFT, 2);
  row->Add(handButton, 0, wxLEFT, 2);
  row->Add(backgroundButton, 0, wxLEFT | wxRIGHT, 2);
  row->AddSpacer(10);

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddSpacer(3);
  column->Add(row, 0, wxEXPAND);
  column->AddSpacer(2);
  return column;
}

bool PreviewControlPanel::IsTwoImageLayout(int mode) const {
  if (viewSet == 1) return mode == 2 || mode == 3 || mode == 4 || mode == 6 || mode == 7 || mode == 8;
  return mode == 6 || mode == 7;
}

int PreviewControlPanel::DisplayModeOf(int entry) const {
  // Also covers -1, the usual index for no selection; it maps to mode 0, like the first row of
  // each list.
  if (entry < 0 || size_t(entry) >= entries.size()) return 0;
  return entries[size_t(entry)].displayMode;
}

ToolBarButton* PreviewControlPanel::GetToolButton(int index) const {
  return index == 0 ? arrowButton : index == 1 ? loupeButton : index == 2 ? handButton : nullptr;
}

void PreviewControlPanel::GetScale(int* num, int* denom) const {
  // A pair of zeros stands for fit to window, so a caller must test for it before dividing. Either
  // pointer may be null.
  if (num) *num = zoomFit ? 0 : scaleNum;
  if (denom) *denom = zoomFit ? 0 : scaleDenom;
}

void PreviewControlPanel::SetFilterbrowserButton(int segment) {
  if (filterbrowserToggle) filterbrowserToggle->SetSelection(segment);
}

void PreviewControlPanel::Relay(wxEventType type, int value) {
  // Processed here first: with an id other than the children's it travels on to the parent.
  wxCommandEvent event(type, GetId());
  event.SetInt(value);
  event.SetEventObject(this);
  GetEventHandler()->ProcessEvent(event);
}

void PreviewControlPanel::SetTool(int t) {
  // With -1 all three buttons are released and the preview keeps its tool, but the remembered tool
  // stays, so SaveSettings still writes the last real choice.
  if (t != -1) tool = t;
  ToolBarButton* buttons[3] = {arrowButton, loupeButton, handButton};
  for (int i = 0; i < 3; ++i) {
    buttons[i]->SetToggled(t == i);
    buttons[i]->SetHighlighted(t == i);
  }
  if (preview) {
    // The preview numbers its tools differently: 0, 1 and 2 here are 2, 3 and 1 there.
    if (t == 0) preview->SetTool(2);
    if (t == 1) preview->SetTool(3);
    if (t == 2) preview->SetTool(1);
  }
  Relay(wxEVT_COMMAND_ENTER, t);
}

void PreviewControlPanel::OnBackgroundButton(wxCommandEvent&) {
  if (!preview) return;
  // Runs 0, 1, 2 and back to 0. Without a preview the handler has already returned, so the value
  // to be saved does not move unseen.
  appearance = (appearance + 1) % 3;
  preview->SetAppearance(appearance, false);
}

void PreviewControlPanel::OnViewBar(wxCommandEvent& event) {
  const int s = event.GetInt();
  const int old = previewMode;
  if (s == 1 || s == 2) {
    if (viewSet == 1)
      previewMode = s == 1 ? 8 : 4;
    else
      previewMode = s == 1 ? 7 : 6;
    // The old mode is needed because previewMode has already changed; a switch between two
    // two-image layouts finds the box disabled already.
    if (!IsTwoImageLayout(old) && previewCheckBox) previewCheckBox->Enable(false);
  } else {
    // The check box state outlives a two-image layout: with the preview switched off before,
    // returning to the first segment gives mode 0, not 1.
    previewMode = previewOn ? 1 : 0;
    if (old >= 2 && previewCheckBox) previewCheckBox->Enable(true);
  }
  if (preview) preview->SetViewLayout(previewMode);
}

void PreviewControlPanel::OnFilterbrowserToggle(wxCommandEvent&) {
  Relay(wxEVT_COMMAND_RADIOBOX_SELECTED, filterbrowserToggle ? filterbrowserToggle->GetSelection() : 0);
}

void PreviewControlPanel::OnChannelSelected(wxCommandEvent& event) {
  const int entry = event.GetInt();
  // The preview gets the display mode, the parent the row number: choosing blue in the RGB list
  // sends 3 to the preview and relays 4.
  if (preview) preview->SetDisplayMode(DisplayModeOf(entry));
  Layout();
  Relay(wxEVT_COMMAND_COMBOBOX_SELECTED, entry);
}

void PreviewControlPanel::OnPreviewCheckBox(wxCommandEvent& event) {
  const int v = event.GetInt();
  previewOn = v != 0;
  // Only modes 0 and 1 swap. In another layout the mode stays, and previewOn takes effect when
  // OnViewBar returns to the single image.
  if (previewMode == 1 && v == 0)
    previewMode = 0;
  else if (previewMode == 0 && v != 0)
    previewMode = 1;
  if (preview) preview->SetViewLayout(previewMode);
}

void PreviewControlPanel::OnPrintImpression(wxCommandEvent& event) {
  Relay(wxEVT_COMMAND_CHECKBOX_CLICKED, event.GetInt());
}

void PreviewControlPanel::EnableEffectViews(bool enable) {
  if (!channelList) return;
  const int count = int(channelList->GetCount());
  if (effectEntryIndex < count) channelList->SetItemEnabled(effectEntryIndex, enable);
  // The grey list ends with its single effect row, so there is no second one to switch.
  if (colourModel != 2 && effectEntryIndex + 1 < count) channelList->SetItemEnabled(effectEntryIndex + 1, enable);
  if (!enable) {
    const int selected = channelList->GetSelection();
    // A disabled row must not stay selected, so the choice falls back to the first row and its
    // mode 0. This path does not call Relay, so the caller has to know that the selection may have
    // changed.
    if (selected == effectEntryIndex || selected == effectEntryIndex + 1) {
      channelList->SetSelection(firstEntryIndex);
      if (preview) preview->SetDisplayMode(0);
      Layout();
    }
  }
}

// Writes the last used values, not the "Default" keys, so a fixed default still wins at the next
// start.
void PreviewControlPanel::SaveSettings() {
  WriteSetting("Zoom", zoomFit);
  WriteSetting("ScaleNum", scaleNum);
  WriteSetting("ScaleDenom", scaleDenom);
  // A preview that was switched off is saved as mode 1, so the next panel starts with it on.
  WriteSetting("PreviewMode", previewMode == 0 ? 1 : previewMode);
  WriteSetting("Appearance", appearance);
  WriteSetting("Tool", tool);
  // Without a toggle the stored value is left as it was for panels that have one.
  if (filterbrowserToggle) WriteSetting("ShowFilterbrowser", filterbrowserToggle->GetSelection());
}

wxSize PreviewControlPanel::GetMinSize() const {
  wxSizer* sizer = GetSizer();
  if (!sizer) return TopPanel::GetMinSize();
  wxSize size = sizer->GetMinSize();
  // Exchanges the list's present width for that of its widest row, so a longer choice still fits
  // later. With a sizer minimum of 600, a list 90 wide and a widest row of 140, the result is 650.
  if (channelList) size.x += channelList->GetWidestItemWidth() - channelList->GetClientSize().x;
  return size;
}
