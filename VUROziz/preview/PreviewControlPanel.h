// The bar above the main preview: view layout, pointer tool, background, what the preview
// renders, filtered or unfiltered image, and the filter-browser toggle. It drives the preview
// directly, keeps its choices in the global settings between runs and tells its parent about
// tool changes, the toggle, the channel choice and the print-impression box by command events
// carrying its own window id (which therefore must not be 0 to 8, the ids of its children).
#ifndef TAV_PREVIEW_CONTROL_PANEL_H
#define TAV_PREVIEW_CONTROL_PANEL_H

#include <vector>

#include <wx/bitmap.h>
#include <wx/sizer.h>

#include "PreviewPanelTarget.h"
#include "TopPanel.h"

class CheckBox;
class ComboBox;
class RadioButtonBar;
class ToolBarButton;

class PreviewControlPanel : public TopPanel {
 public:
  // Child window ids.
  enum {
    kArrowId = 0,
    kLoupeId = 1,
    kHandId = 2,
    kBackgroundId = 3,
    kViewBarId = 4,
    kToggleId = 5,
    kChannelListId = 6,
    kPreviewCheckBoxId = 7,
    kPrintImpressionId = 8
  };

  PreviewControlPanel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, int colourModel,
                      int viewSet, bool hasFilterbrowserToggle, int channelListKind, bool hasChannelList,
                      bool hasPreviewCheckBox, bool altToggleImages, bool hasPrintImpression);
  ~PreviewControlPanel() override;

  void SetPreview(PreviewPanelTarget* target) { preview = target; }
  int GetPreviewMode() const { return previewMode; }
  int GetZoom() const { return zoomFit; }
  void SetZoom(int zoom) { zoomFit = zoom; }
  // 0 and 0 while the preview fits the image; null pointers are skipped.
  void GetScale(int* num, int* denom) const;
  void SetScale(int num, int denom) {
    scaleNum = num;
    scaleDenom = denom;
  }
  int GetAppearance() const { return appearance == 1 || appearance == 2 ? appearance : 0; }
  // Shows the toggle's segment without an event.
  void SetFilterbrowserButton(int segment);
  void EnableEffectViews(bool enable);
  // -1 releases the three tool buttons while the owner runs a tool of its own.
  void SetTool(int tool);
  void ApplyTool() { SetTool(tool); }
  void SaveSettings();
  wxSize GetMinSize() const override;

  // State, for the owner and tests.
  int GetTool() const { return tool; }
  bool IsPreviewOn() const { return previewOn; }
  int GetFirstEntryIndex() const { return firstEntryIndex; }
  int GetEffectEntryIndex() const { return effectEntryIndex; }
  RadioButtonBar* GetViewBar() const { return viewBar; }
  RadioButtonBar* GetFilterbrowserToggle() const { return filterbrowserToggle; }
  ToolBarButton* GetToolButton(int index) const;
  ToolBarButton* GetBackgroundButton() const { return backgroundButton; }
  ComboBox* GetChannelList() const { return channelList; }
  CheckBox* GetPreviewCheckBox() const { return previewCheckBox; }
  CheckBox* GetPrintImpressionCheckBox() const { return printImpressionCheckBox; }

  // One entry of a channel list: its text key (empty for a separator) and the display mode it
  // gives.
  struct ChannelEntry {
    const char* key;
    int displayMode;
  };
  // The entries of the effect list (kind 1) or of a colour model's channel list, with the first
  // and effect entries' indices.
  static std::vector<ChannelEntry> ChannelEntries(int channelListKind, int colourModel, int* firstEntry,
                                                  int* effectEntry);

 private:
  wxSizer* BuildControls();
  int DisplayModeOf(int entry) const;
  bool IsTwoImageLayout(int mode) const;
  void Relay(wxEventType type, int value);

  void OnArrowButton(wxCommandEvent&) { SetTool(0); }
  void OnLoupeButton(wxCommandEvent&) { SetTool(1); }
  void OnHandButton(wxCommandEvent&) { SetTool(2); }
  void OnBackgroundButton(wxCommandEvent& event);
  void OnViewBar(wxCommandEvent& event);
  void OnFilterbrowserToggle(wxCommandEvent& event);
  void OnChannelSelected(wxCommandEvent& event);
  void OnPreviewCheckBox(wxCommandEvent& event);
  void OnPrintImpression(wxCommandEvent& event);

  PreviewPanelTarget* preview = nullptr;  // not owned
  int previewMode = 1;
  int zoomFit = 1;
  int scaleNum = 1;
  int scaleDenom = 1;
  int appearance = 1;
  bool previewOn = true;
  bool hasFilterbrowserToggle;
  wxBitmap* viewImages = nullptr;  // 3 each, owned
  wxBitmap* viewImagesSelected = nullptr;
  wxBitmap* toggleImages = nullptr;  // 2 each, owned, only with the toggle
  wxBitmap* toggleImagesSelected = nullptr;
  RadioButtonBar* filterbrowserToggle = nullptr;
  ToolBarButton* arrowButton = nullptr;
  ToolBarButton* loupeButton = nullptr;
  ToolBarButton* handButton = nullptr;
  ToolBarButton* backgroundButton = nullptr;
  RadioButtonBar* viewBar = nullptr;
  bool hasChannelList;
  bool hasPreviewCheckBox;
  bool hasPrintImpression;
  ComboBox* channelList = nullptr;
  CheckBox* previewCheckBox = nullptr;
  CheckBox* printImpressionCheckBox = nullptr;
  int firstEntryIndex = 0;
  int effectEntryIndex = 0;
  int tool = 0;
  int colourModel;
  int channelListKind;
  int viewSet;
  bool altToggleImages;
  std::vector<ChannelEntry> entries;

  wxDECLARE_EVENT_TABLE();
};

#endif  // TAV_PREVIEW_CONTROL_PANEL_H
