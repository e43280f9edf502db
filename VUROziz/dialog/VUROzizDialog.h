// The filter plug-in's one interactive window: the modal dialog the Start selector shows. It holds
// the main preview with its control bar, the filter browser with its category tabs, the filter's
// name and controls, the quick-save slots, the navigator or loupe, the dialog buttons and the
// whole-image preview pipeline with its job manager; it ends with 5100 (apply), 5101 (cancel),
// 5102 (brush) or 5103 (apply on a new layer).
#pragma once

#include <memory>
#include <vector>

#include <wx/arrstr.h>

#include "DialogBase.h"
#include "Navigator.h"
#include "PreviewChildObject.h"
#include "PreviewControlPanel.h"
#include "PreviewGeometry.h"
#include "PreviewUpdateListener.h"
#include "XMLUIBuilder.h"
#include "ControlPointParams.h"
#include "pl/filter_abi.h"

class ColourConverterPS;
struct ExtColor;
class DialogButtonPanel;
class DynamicParametersHostIPM;
class FilterThreadManager;
class FoldPanel;
class IPMFilterObject;
class IPMFilterRegistry;
class Preview;
class PreviewChildSelectListener;
class PreviewChildValueListener;
class PreviewImageSource;
class QuickSaveSlotPanel;
class QuickSaveSlots;
class RoundEdgeControl;
class VUROzizFilterDialog;
class VUROzizFilterNamePanel;
class VUROzizFilterbrowser;
class VUROzizFilterbrowserPanel;

class VUROzizDialog : public DialogBase, public PreviewUpdateListener {
 public:
  enum EndCode { kApply = 5100, kCancel = 5101, kBrush = 5102, kApplyNewLayer = 5103 };
  enum WindowId {
    kControlBarId = 1000,
    kPreviewId = 1001,
    kLoupePreviewId = 1002,
    kSettingsId = 1003,
    kJobFinishedId = 1009,
    kNamePanelId = 1013,
    kCategoryTabsId = 1014,
    kBrowserId = 1015,
    kHelpId = 5009
  };

  VUROzizDialog(wxWindow* parent, DynamicParametersHostIPM* store, FilterRecord* record, IPMFilterRegistry* registry);
  ~VUROzizDialog() override;

  // ---- ending (the end code is held while a preview job runs) ----
  void EndWith(int code);
  int GetPendingEndCode() const { return pendingEndCode; }
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnBrush(wxCommandEvent& event);
  void OnJobFinished(wxCommandEvent& event);

  // ---- filter selection and the preview pipeline ----
  void SelectFilter(const wxString& filterId, bool hideBrowser);
  void OnFilterChosen(wxCommandEvent& event);
  void UpdatePreview(bool refresh);
  // Shows the preview's working indicator while a preview job runs (OnJobFinished hides it).
  void ShowWorkingIfBusy();
  void PostprocessIfFiltered(PreviewBuffer* buffer);
  static wxString GetPluginFolder();

  // ---- preferences, favourites and category tabs ----
  void LoadFavourites();
  void SavePreferences(bool geometryOnly);
  void ApplyCategoryTabs();
  void OnCategoryTab(wxCommandEvent& event);
  void OnSettings(wxCommandEvent& event);

  // ---- controls and tools ----
  void OnCommand(wxCommandEvent& event);
  void HandleControlEvent(wxCommandEvent& event, const wxString& name);
  void SendParameterUpdate(const wxString& filterId, const wxString& path, const void* oldValue, const void* newValue);
  void StartSelectionPointTool();
  void ResetToolModes(bool keepPlacement, bool keepPinPicking, bool keepNavigatorView);

  // ---- keys and notifications ----
  void Update(PreviewChildObjectList* list, PreviewChildEvent* event, PreviewChildObject* object,
              wxRect area) override;
  void OnEscape(wxCommandEvent& event);
  void OnToolKey(wxCommandEvent& event);
  void OnSelectAllPoints(wxCommandEvent& event);
  void OnAddPointKey(wxCommandEvent& event);
  void OnShowFilterbrowser(wxCommandEvent& event);
  bool IsShiftDown() const;
  bool IsCommandDown() const;

  // The accelerator table the dialog installs (modifier flags, key code, command id).
  static std::vector<wxAcceleratorEntry> AcceleratorEntries();

  // ---- parts, for the entry and tests ----
  Preview* GetPreview() const { return preview; }
  Navigator* GetNavigator() const { return navigator; }
  VUROzizFilterbrowser* GetBrowser() const;
  VUROzizFilterbrowserPanel* GetBrowserPanel() const { return filterBrowser; }
  RoundEdgeControl* GetCategoryTabs() const { return categoryTabs; }
  VUROzizFilterDialog* GetFilterPanel() const { return filterPanel; }
  QuickSaveSlots* GetQuickSaveSlots() const { return slots.get(); }
  VUROzizFilterNamePanel* GetNamePanel() const { return namePanel; }
  PreviewControlPanel* GetControlPanel() const { return controlPanel; }
  DialogButtonPanel* GetButtonPanel() const { return buttonPanel; }
  QuickSaveSlotPanel* GetSlotPanel() const { return slotPanel; }
  FoldPanel* GetControlColumn() const { return controlColumn; }
  FilterThreadManager* GetThreadManager() const { return threadManager; }
  PreviewImageSource* GetImageSource() const { return imageSource; }
  const wxString& GetSelectedFilter() const { return selectedFilter; }
  const wxArrayString& GetFavourites() const { return *favourites; }
  wxArrayString& Favourites() { return *favourites; }
  const ParameterIdMap& GetControlNames() const { return controlNames; }
  int GetColourModel() const { return colourModel; }
  // The colour under an image point of the main preview: the components in the image's colour
  // model, the preview colour in RGB, the model. False, with the record zeroed, when there is no
  // preview, the point is not in the shown image, or the colour cannot be shown in RGB.
  bool SampleColourAt(const wxPoint& point, ExtColor* out);
  const wxString& GetActivePlacementButton() const { return activePlacementButton; }
  // The control points' operations over this dialog's store, lists and previews.
  ControlPointParams* GetControlPoints() const { return controlPoints.get(); }
  static bool IsSmartObjectTarget() { return smartObjectTarget; }
  static void SetSmartObjectTarget(bool value) { smartObjectTarget = value; }

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void CheckSmartObject();
  wxSizer* BuildLayout(const wxString& prefix);
  FoldPanel* CreateControlColumn(wxWindow* parent, const wxString& prefix);
  void LoadSlotNames();
  void RestoreControlPoints(const wxString& filterId);
  ControlPointParams::Context ControlPointContext();
  void StoreEditedControlPoints(PreviewChildObjectList* list);
  // Preview samples (0..255 each) of the image's colour model to RGB; false when impossible.
  bool ColourToRGB(const int16_t components[4], int16_t rgb[4]);
  void PlaceControlPoint(const wxString& filterId, const wxString& path, const wxPoint& at);
  // The host's colour picker: 0 with chosen set, -128 cancelled, else the picker's failure.
  int PickHostColour(const wxColour& old, wxColour* chosen);
  void ReleasePlacementButton();
  void StartCustomTool(const wxString& toolName, int cursorKind, bool keepPlacement, bool keepNavigatorView);
  void HandleButtonCommand(wxCommandEvent& event, const wxString& name, const wxString& filterId,
                           const wxString& path);
  void HandleColourCommand(const wxString& name, const wxString& filterId, const wxString& path);
  void HandleToolEvent(wxCommandEvent& event, const wxString& name, const wxString& filterId, const wxString& path);
  void Notify(const wxString& filterId, const wxString& path, const void* oldValue, const void* newValue);
  void DispatchCtrlCommand(wxCommandEvent& event, const wxString& prefix, const wxString& rest);
  void DispatchViewCommand(wxCommandEvent& event, const wxString& prefix, const wxString& rest);
  void HandlePinCommand(wxCommandEvent& event, const wxString& prefix, const wxString& rest);
  void ShowBrowser(bool show);
  // Keys reach the accelerators only through a shown window with the focus: the filter list when
  // it is shown, else the dialog itself.
  void FocusForKeys();
  bool HasChildDialogOpen() const;
  // Closes a drop-down list that is open in the dialog (picking its highlighted row when `pick`);
  // false when none is open.
  bool CloseOpenList(bool pick);
  PreviewChildObjectList* SelectedList() const;

  void OnHelp(wxCommandEvent& event);
  void OnPreviewNotify(wxCommandEvent& event);
  void OnLoupeNotify(wxCommandEvent& event);
  void OnControlPanelTool(wxCommandEvent& event);
  void OnDeleteKey(wxCommandEvent& event);
  void OnZoomIn(wxCommandEvent& event);
  // The command key with the '+' character zooms in, whatever keys type it.
  void OnPlusCharHook(wxKeyEvent& event);
  void OnZoomOut(wxCommandEvent& event);
  void OnZoomCommand(wxCommandEvent& event);
  void OnSpaceKey(wxCommandEvent&) {}
  void OnEnterKey(wxCommandEvent& event);
  void OnDuplicate(wxCommandEvent& event);
  void OnBrowserNotice(wxCommandEvent&) {}
  void OnClose(wxCloseEvent& event);

  Preview* preview = nullptr;
  VUROzizFilterbrowserPanel* filterBrowser = nullptr;
  RoundEdgeControl* categoryTabs = nullptr;
  wxArrayString* favourites = nullptr;
  bool favouritesRead = true;  // the user's favourites copy was read (else its list is never written)
  FoldPanel* controlColumn = nullptr;
  FoldPanel* navigatorColumn = nullptr;
  Navigator* navigator = nullptr;
  PreviewChildObjectList** overlayLists = nullptr;
  size_t overlayListCount = 0;
  PreviewChildSelectListener* selectListener = nullptr;
  PreviewChildValueListener* valueListener = nullptr;
  PreviewControlPanel* controlPanel = nullptr;
  PreviewChildPositionList pointPositions;
  QuickSaveSlotPanel* slotPanel = nullptr;
  FilterRecord* filterRecord = nullptr;
  IPMFilterObject* filterObject = nullptr;
  DynamicParametersHostIPM* store = nullptr;
  ParameterIdMap controlNames{100};
  NavigatorControlKeyMap navigatorKeys;
  std::vector<PreviewZoom>* zoomLevels = nullptr;
  int colourModel = 0;
  PreviewImageSource* imageSource = nullptr;
  FilterThreadManager* threadManager = nullptr;
  int pendingEndCode = 0;
  ColourConverterPS* colourConverter = nullptr;
  DialogButtonPanel* buttonPanel = nullptr;
  VUROzizFilterDialog* filterPanel = nullptr;
  VUROzizFilterNamePanel* namePanel = nullptr;
  IPMFilterRegistry* registry = nullptr;
  wxString activePlacementButton;
  wxString selectedFilter;
  wxArrayString filterIds;
  bool imageSizeValid = false;
  VUROzizXMLBuilder* xmlBuilder = nullptr;
  std::unique_ptr<QuickSaveSlots> slots;
  std::unique_ptr<ControlPointParams> controlPoints;
  bool yielding = false;
  bool previewFailureSaid = false;  // a failed preview fill is reported once per dialog

  static bool smartObjectTarget;

  wxDECLARE_EVENT_TABLE();
};

// Shows the dialog modally over the store, the record and the registry and answers its end code;
// 5101 when it cannot be shown (no filter registered). The entry's main-dialog hook.
int RunVUROzizDialog(wxWindow* parent, DynamicParametersHostIPM* store, FilterRecord* record,
                     IPMFilterRegistry* registry);
