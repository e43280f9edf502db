/*
 * Builds and runs the plug-in's main modal window, from picking the starting filter to returning
 * the code the window ends with. The constructor makes the image pipeline (colour converter,
 * preview source, thread manager) before the child windows that are handed those pointers, and the
 * destructor removes the children before it frees the pipeline. A new choice of filter goes
 * through SelectFilter, which swaps the filter panel, the overlay list and the preview source
 * together. Finished preview jobs come back as events to OnJobFinished, which also completes an
 * ending that was asked for while a job was still running. RunVUROzizDialog wraps all this for the
 * caller.
 */
#include "VUROzizDialog.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>
#include <wx/utils.h>

#include "ColourConverter.h"
#include "ControlPointArea.h"
#include "ControlPointType.h"
#include "DialogButtonPanel.h"
#include "DialogMessages.h"
#include "DialogPreferences.h"
#include "DocumentInfo.h"
#include "DynamicParametersHostIPM.h"
#include "FilterBrowser.h"
#include "FilterGeometry.h"
#include "FilterPanel.h"
#include "FilterThreadManager.h"
#include "FoldPanel.h"
#include "IPMFilterRegistry.h"
#include "KitFocus.h"
#include "KitToolTips.h"
#include "Localizer/Localizer.h"
#include "Navigator.h"
#include "PluginIdentity.h"
#include "Preview.h"
#include "PreviewBufferFiltered.h"
#include "PreviewChildListeners.h"
#include "PreviewImageSource.h"
#include "QuickSaveSlotPanel.h"
#include "QuickSaveSlots.h"
#include "RoundEdgeControl.h"
#include "ScriptedDialogs.h"
#include "SettingsDialog.h"
#include "Separator.h"
#include "VUROzizApp.h"
#include "XMLUIElements.h"
#include "pl/action_abi.h"
#include "pl/bundle.h"

// Static, so it outlives a single dialog. CheckSmartObject sets it during construction, and it
// then decides on the warning, the Brush button and the code OK ends with.
bool VUROzizDialog::smartObjectTarget = false;

namespace {

const char kTitle[] = "Lumen Utility Pro 3.0";
// The root of the control column's key prefix: BuildLayout makes "LUP_3_0.Ctrl" of it, and the
// navigator gets "LUP_3_0.Ctrl.View".
const char kPrefix[] = "LUP_3_0";

// The false keeps the toolkit from creating a configuration object on demand, so the result can be
// null and callers have to test it.
wxConfigBase* Preferences() { return wxConfigBase::Get(false); }

// The fallback serves twice: for a key that is missing and for a run without any configuration
// object.
long ReadLong(const wxString& key, long fallback) {
  long v = fallback;
  if (wxConfigBase* c = Preferences()) c->Read(key, &v, fallback);
  return v;
}

bool ReadBoolPref(const wxString& key, bool fallback) {
  bool v = fallback;
  if (wxConfigBase* c = Preferences()) c->Read(key, &v, fallback);
  return v;
}

// The text is read afresh on each call, so a changed tab order takes effect at the next
// ApplyCategoryTabs or tab click without being kept in the dialog.
wxString CategoryTabsText() {
  wxString v = "0123456";
  if (wxConfigBase* c = Preferences()) c->Read("CategoryTabs", &v, "0123456");
  return v;
}

wxString T(const char* key) { return Localizer::Translate(key); }

}  // namespace

// Child windows report by command events that are told apart by id and event type together:
// kBrowserId has three entries and kControlBarId two, each type leading to its own handler. A new
// notice from a child therefore needs a pair that is not used here yet.
wxBEGIN_EVENT_TABLE(VUROzizDialog, DialogBase)
  EVT_BUTTON(VUROzizDialog::kHelpId, VUROzizDialog::OnHelp)
  EVT_BUTTON(VUROzizDialog::kSettingsId, VUROzizDialog::OnSettings)
  EVT_BUTTON(VUROzizDialog::kBrush, VUROzizDialog::OnBrush)
  EVT_BUTTON(VUROzizDialog::kApply, VUROzizDialog::OnOK)
  EVT_BUTTON(VUROzizDialog::kCancel, VUROzizDialog::OnCancel)
  EVT_COMMAND(VUROzizDialog::kPreviewId, wxEVT_COMMAND_ENTER, VUROzizDialog::OnPreviewNotify)
  EVT_COMMAND(VUROzizDialog::kLoupePreviewId, wxEVT_COMMAND_ENTER, VUROzizDialog::OnLoupeNotify)
  EVT_COMMAND(VUROzizDialog::kControlBarId, wxEVT_COMMAND_ENTER, VUROzizDialog::OnControlPanelTool)
  EVT_COMMAND(VUROzizDialog::kJobFinishedId, wxEVT_COMMAND_ENTER, VUROzizDialog::OnJobFinished)
  EVT_MENU(5110, VUROzizDialog::OnEscape)
  EVT_MENU_RANGE(5107, 5109, VUROzizDialog::OnDeleteKey)
  EVT_MENU_RANGE(5111, 5112, VUROzizDialog::OnZoomIn)
  EVT_MENU(5115, VUROzizDialog::OnZoomIn)
  EVT_MENU_RANGE(5113, 5114, VUROzizDialog::OnZoomOut)
  EVT_MENU(5116, VUROzizDialog::OnSpaceKey)
  EVT_MENU_RANGE(5117, 5118, VUROzizDialog::OnEnterKey)
  EVT_MENU_RANGE(1005, 1006, VUROzizDialog::OnZoomCommand)
  EVT_MENU(1020, VUROzizDialog::OnSelectAllPoints)
  EVT_MENU(1019, VUROzizDialog::OnDuplicate)
  EVT_MENU(1021, VUROzizDialog::OnAddPointKey)
  EVT_MENU_RANGE(1010, 1012, VUROzizDialog::OnToolKey)
  EVT_MENU_RANGE(1016, 1017, VUROzizDialog::OnShowFilterbrowser)
  EVT_BUTTON(VUROzizDialog::kNamePanelId, VUROzizDialog::OnFilterChosen)
  EVT_COMMAND(VUROzizDialog::kCategoryTabsId, wxEVT_COMMAND_CHOICE_SELECTED, VUROzizDialog::OnCategoryTab)
  EVT_COMMAND(VUROzizDialog::kBrowserId, wxEVT_COMMAND_CHOICE_SELECTED, VUROzizDialog::OnCategoryTab)
  EVT_BUTTON(VUROzizDialog::kBrowserId, VUROzizDialog::OnFilterChosen)
  EVT_COMMAND(VUROzizDialog::kBrowserId, wxEVT_COMMAND_ENTER, VUROzizDialog::OnBrowserNotice)
  EVT_COMMAND(VUROzizDialog::kControlBarId, wxEVT_COMMAND_RADIOBOX_SELECTED, VUROzizDialog::OnShowFilterbrowser)
  EVT_CLOSE(VUROzizDialog::OnClose)
wxEND_EVENT_TABLE()

VUROzizDialog::VUROzizDialog(wxWindow* parent, DynamicParametersHostIPM* store_, FilterRecord* record,
                             IPMFilterRegistry* registry_) {
  // 2. Smart-object check, 3. favourites.
  filterRecord = record;
  // Both calls come before any window is built: the smart-object answer is needed for the warning
  // and the button row, and the favourites array is handed to the filter browser in BuildLayout.
  CheckSmartObject();
  LoadFavourites();
  // 4. The smart-object warning.
  if (smartObjectTarget && ReadBoolPref("showWarningSmartObject", true)) {
    // Tooltips are off while the message box is up and come back on whatever the answer is.
    kittips::Enable(false);
    const int answer = dialogmsg::ShowBox(parent, T("@VUROziz.WarningsErrors.TitleWarningOSDlg"),
                                          T("@VUROziz.WarningsErrors.WarningSmartObjectMode"), 1);
    kittips::Enable(true);
    // Just this answer stores the preference that suppresses the warning in later runs; any other
    // one lets it come again.
    if (answer == dialogmsg::kYesNotAgain)
      if (wxConfigBase* c = Preferences()) c->Write("showWarningSmartObject", false);
  }
  // 5.
  store = store_;
  registry = registry_;
  const tavSize imageSize = GetHostImageSize(record);
  imageSizeValid = imageSize.width > 0 && imageSize.height > 0;
  const tavRect filterRect = GetHostFilterRect(record);
  // The limit is nine tenths of the longer side of the filter rectangle: 2000 by 1000 pixels gives
  // 1800. The setter is static, so the limit applies beyond this one dialog.
  ControlPointType::SetMaximumSize(0.9 * std::max(filterRect.w, filterRect.h));
  // 6. The selected filter: the stored one when it is registered, else the first.
  if (registry) registry->GetFilterNames(filterIds, true);
  wxString stored;
  const bool hasStored = store && store->GetString("SelectedFilter", &stored);
  // The comparison is case-sensitive. A stored name that is no longer registered falls through to
  // the first filter, which is written back so that the store and selectedFilter agree. With no
  // filter registered selectedFilter stays empty and filterObject becomes null.
  if (hasStored && filterIds.Index(stored, true) != wxNOT_FOUND) {
    selectedFilter = stored;
  } else if (!filterIds.IsEmpty()) {
    selectedFilter = filterIds[0];
    if (store) store->SetString("SelectedFilter", selectedFilter, false);
  }
  // 7.
  filterObject = registry && !selectedFilter.empty() ? registry->GetFilterObject(selectedFilter) : nullptr;
  colourConverter = new ColourConverterPS(record);
  // The source is made without a thread manager because the manager's constructor needs the
  // source's filtered buffer. SetThreadManager closes the circle further down, once both exist.
  imageSource = new PreviewImageSource(record, colourConverter, filterObject, 8, nullptr, false);
  // 8.
  DialogBase::Create(parent, wxID_ANY, wxNullBitmap, kTitle, false, wxPoint(0, 0), wxSize(300, 200));
  // 9. One overlay list per filter, at its registry index.
  overlayListCount = registry ? size_t(std::max(0L, registry->GetCount())) : 0;
  // The trailing parentheses set every entry to null, so an index that gets no list can be tested
  // and deleted without harm. The maximum with 1 keeps the array from having no elements when the
  // registry is empty.
  overlayLists = new PreviewChildObjectList*[std::max<size_t>(overlayListCount, 1)]();
  for (const wxString& id : filterIds) {
    // The slot is the filter's registry index, not its place in filterIds, because SelectedList
    // looks the list up by that same index. An index outside the array is passed over.
    const long index = registry->GetFilterIndex(id);
    if (index < 0 || size_t(index) >= overlayListCount) continue;
    overlayLists[index] = new PreviewChildObjectList(index, id);
    overlayLists[index]->AddListener(this);
  }
  // 10, 11, 12.
  xmlBuilder = new VUROzizXMLBuilder(GetEventHandler(), wxCommandEventHandler(VUROzizDialog::OnCommand), &controlNames,
                                     store, overlayLists);
  // Panels of filters without their own point description get the control-point area.
  xmlBuilder->SetControlPointAreaFactory(VUROzizFilterControlPointArea::Factory());
  controlPoints = std::make_unique<ControlPointParams>(ControlPointContext());
  colourModel = vuroziz::ColourModelOfMode(record ? record->imageMode : 0);
  // The manager is given this window's event handler and kJobFinishedId; events with that id are
  // routed to OnJobFinished by the event table.
  threadManager = new FilterThreadManager(kJobFinishedId, GetEventHandler(), imageSource->GetFilteredBuffer());
  imageSource->SetThreadManager(threadManager);
  // 13, 14. The button row.
  bool disableBrush = false;
  // disableBrush keeps its false when there is no store or GetBool leaves it untouched. Either the
  // stored flag or a smart-object target is enough to leave the Brush button out of the row.
  if (store) store->GetBool("disable_brush", &disableBrush);
  const bool brushDisabled = disableBrush || smartObjectTarget;
  DialogButtonDescMap descs;
  descs[kDlgOK] = new DialogButtonDesc(kDlgOK, kApply, T("@VUROziz.DialogButtons.OK.Label"),
                                       T("@VUROziz.DialogButtons.OK.Tooltip"), true);
  descs[kDlgCancel] = new DialogButtonDesc(kDlgCancel, kCancel, T("@VUROziz.DialogButtons.Cancel.Label"),
                                           T("@VUROziz.DialogButtons.Cancel.Tooltip"), true);
  if (!brushDisabled)
    descs[kDlgBrush] = new DialogButtonDesc(kDlgBrush, kBrush, T("@VUROziz.DialogButtons.Brush.Label"),
                                            T("@VUROziz.DialogButtons.Brush.Tooltip"), true);
  descs[kDlgHelp] = new DialogButtonDesc(kDlgHelp, kHelpId, T("@VUROziz.DialogButtons.Help.Label"),
                                         T("@VUROziz.DialogButtons.Help.Tooltip"), true);
  descs[kDlgPrefs] = new DialogButtonDesc(kDlgPrefs, kSettingsId, T("@VUROziz.DialogButtons.Settings.Label"),
                                          T("@VUROziz.DialogButtons.Settings.Tooltip"), true);
  descs[kDlgSizeGrip] = new DialogButtonDesc(kDlgSizeGrip, -1, wxString(), wxString(), true);
  buttonPanel = new DialogButtonPanel(this, descs, 0);
  // The descriptions belong to this constructor and are gone after this line, so the button panel
  // can use them only while it is being constructed.
  for (auto& d : descs) delete d.second;
  // 15, 16, 17.
  wxSizer* content = BuildLayout(kPrefix);
  // The test can be made no earlier, since BuildLayout creates both windows. They are hidden
  // together, as in ShowBrowser, because the tabs choose what the browser lists.
  if (ReadLong("ShowFilterbrowser", 1) == 0 && filterBrowser && categoryTabs) {
    filterBrowser->Hide();
    categoryTabs->Hide();
  }
  // The preview and the navigator point at each other from here on, which is why the destructor
  // detaches the navigator before the children are destroyed.
  if (preview && navigator) {
    preview->SetNavigator(navigator);
    navigator->SetMainPreview(preview);
  }
  // 18.
  auto* top = new wxBoxSizer(wxVERTICAL);
  // This is the floor for the whole window: the sizer's minimum goes into RestoreGeometry below
  // and is what DoSetSize clamps each later size to.
  top->SetMinSize(640, 480);
  top->Add(content, 1, wxEXPAND, 0);
  top->Add(buttonPanel, 0, wxEXPAND);
  SetSizer(top, true);
  Layout();
  // 19, 20.
  wxToolTip::Enable(true);
  wxToolTip::SetDelay(500);
  int x = 0, y = 0, w = 0, h = 0;
  RestoreGeometry(Preferences(), "", top->GetMinSize(), &x, &y, 0.8, 0.8, &w, &h);
  // The call ends in this class's DoSetSize, so a restored size smaller than the sizer's minimum
  // is raised to it.
  SetSize(x, y, w, h, wxSIZE_AUTO);
  // 21, 22, 23.
  if (namePanel) namePanel->SetFilterTitle(selectedFilter);
  // ShowFilter comes after the layout is built and the window has its size; the virtual size of
  // the column is updated after it because the panel shown decides how tall the content is.
  if (filterPanel && !selectedFilter.empty()) filterPanel->ShowFilter(selectedFilter);
  if (controlColumn) controlColumn->UpdateVirtualSize();
  if (filterBrowser) FocusForKeys();
  PostprocessIfFiltered(imageSource->GetFilteredBuffer());
  RestoreControlPoints(selectedFilter);
  // 24.
  std::vector<wxAcceleratorEntry> keys = AcceleratorEntries();
  SetAcceleratorTable(wxAcceleratorTable(int(keys.size()), keys.data()));
  Bind(wxEVT_CHAR_HOOK, &VUROzizDialog::OnPlusCharHook, this);
  Layout();
}

VUROzizDialog::~VUROzizDialog() {
  // A worker may still be filling a buffer of the pipeline: stop the manager and wait for it, so
  // that nothing below frees what it writes into.
  if (threadManager && threadManager->IsBusy()) {
    // The wait has a limit. The running job is then reported as finished by hand, since its event
    // will no longer be handled here; false is also what OnJobFinished passes while an ending is
    // pending.
    PreviewBufferFilterThread::WaitUntilNoneLive(10000);
    threadManager->OnJobFinished(threadManager->GetRunningJob(), false);
  }
  // The application object and the key filter both got at the preview through BuildLayout. They
  // are cut off before the children go, so that a late key event cannot reach a deleted preview.
  if (auto* app = dynamic_cast<tavAppPreview*>(wxTheApp)) app->SetPreview(nullptr);
  SetPreviewModifierKeysFunction(nullptr);
  if (preview) preview->DetachNavigator();
  // The previews, the navigator and the filter panels hold the lists, the zoom table, the source
  // and the manager: they go first.
  if (controlPanel) controlPanel->SetPreview(nullptr);
  // The base class would destroy the children too, but only after this body has freed the lists,
  // the zoom table and the pipeline they point to. The pointers to them are dead after this call.
  DestroyChildren();
  preview = nullptr;
  navigator = nullptr;
  delete zoomLevels;
  zoomLevels = nullptr;
  controlPoints.reset();
  // The two listeners were built on the overlayLists array, so they go before the lists and the
  // array itself.
  delete valueListener;
  delete selectListener;
  for (size_t i = 0; i < overlayListCount; ++i) delete overlayLists[i];
  delete[] overlayLists;
  overlayListCount = 0;
  pointPositions.clear();
  slots.reset();
  // From here the order follows who was given whose pointer: the source got the manager and the
  // colour converter, so it is freed first.
  delete imageSource;
  delete threadManager;
  delete colourConverter;
  filterIds.Clear();
  delete favourites;
  delete xmlBuilder;
}

// Asks the host whether the target layer is a smart object, through three action suites. Without a
// record or its suite pointer it returns at once and smartObjectTarget keeps its former value; a
// failure in any later step counts as no.
void VUROzizDialog::CheckSmartObject() {
  if (!filterRecord || !filterRecord->sSPBasic) return;
  BasicSuite* basic = filterRecord->sSPBasic;
  const void* p = nullptr;
  const ActionDescriptorSuite* desc = nullptr;
  const ActionReferenceSuite* ref = nullptr;
  const BasicActionControlSuite* control = nullptr;
  bool answer = false;
  // Each suite is asked for only when the one before it was obtained, and p is copied out before
  // the next call overwrites it. What stays null was not acquired, which is what the releases at
  // the end go by.
  if (basic->AcquireSuite(kActionDescriptorSuiteName, 2, &p) == 0 && p) {
    desc = static_cast<const ActionDescriptorSuite*>(p);
    if (basic->AcquireSuite(kActionReferenceSuiteName, 2, &p) == 0 && p) {
      ref = static_cast<const ActionReferenceSuite*>(p);
      if (basic->AcquireSuite(kBasicActionControlSuiteName, kBasicActionControlSuiteVersion, &p) == 0 && p)
        control = static_cast<const BasicActionControlSuite*>(p);
    }
  }
  if (desc && ref && control) {
    PlActionReference reference = nullptr;
    if (ref->Make(&reference) == 0 && reference) {
      PlActionDescriptor layer = nullptr;
      uint32_t key = 0;
      bool has = false;
      // The reference names the layer that is the host's current target. The descriptor fetched
      // for it is searched for the "smartObject" key, and the mere presence of the key is the
      // answer; its value is not read.
      if (ref->PutEnumerated(reference, PL_FOURCC('L', 'y', 'r', ' '), PL_FOURCC('O', 'r', 'd', 'n'),
                             PL_FOURCC('T', 'r', 'g', 't')) == 0 &&
          control->Get(&layer, reference) == 0 && layer && control->StringIDToTypeID("smartObject", &key) == 0 &&
          desc->HasKey(layer, key, &has) == 0)
        answer = has;
      // The descriptor and the reference are freed on the failing paths too, and before the suites
      // that provide Free are released.
      if (layer) desc->Free(layer);
      ref->Free(reference);
    }
  }
  // Released in the reverse order of acquiring, and only those that were obtained, so that each
  // successful acquire has its one release.
  if (control) basic->ReleaseSuite(kBasicActionControlSuiteName, kBasicActionControlSuiteVersion);
  if (ref) basic->ReleaseSuite(kActionReferenceSuiteName, 2);
  if (desc) basic->ReleaseSuite(kActionDescriptorSuiteName, 2);
  smartObjectTarget = answer;
}

// Creates all the child windows but the button row and returns the sizer that holds them. The
// order matters: the control panel supplies zoom mode, preview mode and appearance to what
// follows, CreateControlColumn makes the navigator, and the preview comes last because it takes
// nearly everything else. The pipeline and overlay lists must exist already.
wxSizer* VUROzizDialog::BuildLayout(const wxString& prefix) {
  SetBackgroundColour(wxColour(41, 41, 41));
  controlPanel = new PreviewControlPanel(this, kControlBarId, wxDefaultPosition, wxDefaultSize, colourModel, 1, true, 1,
                                         true, true, true, false);
  controlColumn = CreateControlColumn(this, prefix + "." + "Ctrl");
  navigatorColumn = new FoldPanel(this, 0, true);
  // Mode 1 turns the navigator into a loupe: it sets the section title and the navigator's own
  // mode here, and further down it leaves the scale given to the preview at 0/0.
  const int zoomMode = controlPanel->GetZoom();
  navigatorColumn->AddSection(zoomMode == 1 ? T("@VUROziz.CtrlPanel.View.Loupe.Title")
                                            : T("@VUROziz.CtrlPanel.View.Navigator.Title"),
                              navigator, true, 7);
  navigator->SetLoupeMode(zoomMode == 1, true);
  navigatorColumn->ExpandSection(navigator, ReadBoolPref("ShowLoupe", true));
  controlPanel->EnableEffectViews(true);
  selectListener = new PreviewChildSelectListener(overlayLists, overlayListCount);
  valueListener = new PreviewChildValueListener(overlayLists, int32_t(overlayListCount));
  int scaleNum = 0, scaleDenom = 0;
  if (zoomMode != 1) controlPanel->GetScale(&scaleNum, &scaleDenom);
  // The table is allocated on the heap and owned by the dialog, because the preview is handed the
  // pointer; the destructor deletes it after the preview.
  zoomLevels = new std::vector<PreviewZoom>{{0, 0}, {1, 1}, {3, 1}};
  namePanel = new VUROzizFilterNamePanel(this, kNamePanelId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                         "FilterNamePanel");
  // The order counts: labels 0 to 4 become the first five tabs and label 8, "Favorites", the last
  // one behind the spacer. ApplyCategoryTabs then retitles tabs 1 to 4 from the user's order.
  static const char* const kTabKeys[] = {"All", "Traditional", "Stylizing", "Landscape", "Portrait",
                                         "Wedding", "Nature", "Artistic", "Favorites"};
  wxArrayString tabLabels;
  for (const char* k : kTabKeys)
    tabLabels.Add(Localizer::Translate(std::string("@VUROziz.Toolbar.FilterbrowserTabCtrl.CategoryName.") + k));
  filterBrowser = new VUROzizFilterbrowserPanel(this, kBrowserId, registry, favourites, &tabLabels);
  categoryTabs = new RoundEdgeControl(this, kCategoryTabsId, wxDefaultPosition, wxDefaultSize, 8);
  for (int i = 0; i <= 4; ++i) categoryTabs->AddTab(tabLabels[size_t(i)], i == 0);
  categoryTabs->AddSpacer();
  categoryTabs->AddTab(tabLabels[8], false);
  categoryTabs->SelectAndNotify(0);
  // This already runs OnCategoryTab, although the preview does not exist and ShowFilter has not
  // been called yet, so whatever that handler reaches has to cope with a half-built dialog.
  ApplyCategoryTabs();

  wxString title, info;
  // Without a record or with an empty image the title and the info line stay empty strings, and
  // the preview is given them as such.
  if (filterRecord && imageSizeValid) {
    wxString fileName, iso, camera;
    tavSize size{0, 0};
    GetDocumentInfo(filterRecord, &title, &fileName, &iso, &camera, &size);
    info = dialogmsg::FormatImageInfo(iso, camera, size.width, size.height);
  }
  preview = new Preview(this, kPreviewId, scaleNum, scaleDenom, controlPanel->GetPreviewMode(), filterRecord,
                        colourConverter, filterObject, imageSource, threadManager, overlayLists, overlayListCount,
                        wxDefaultPosition, wxSize(400, 400), true, zoomMode, true, controlPanel->GetAppearance(),
                        zoomLevels, title, info);
  controlPanel->SetPreview(preview);
  controlPanel->ApplyTool();
  if (auto* app = dynamic_cast<tavAppPreview*>(wxTheApp)) app->SetPreview(preview);
  // The key filter's modifier flags (Alt, Shift, Command, Space) are the preview's own bits.
  SetPreviewModifierKeysFunction([](Preview* p, long flags) {
    if (p) p->SetModifierKeys(flags);
  });

  wxImage stripe(5, 1);
  // One value serves for red, green and blue, so the columns are greys. 0x29 is 41, the grey of
  // the dialog's background.
  const unsigned char columns[5] = {0x1f, 0x25, 0x25, 0x29, 0x43};
  for (int x = 0; x < 5; ++x) stripe.SetRGB(x, 0, columns[x], columns[x], columns[x]);
  auto* vertical = new Separator(this, wxID_ANY, 0, wxVERTICAL, wxDefaultPosition, wxSize(5, -1), wxNullColour, stripe);
  auto* line = new Separator(this, wxID_ANY, 0, wxHORIZONTAL, wxDefaultPosition, wxSize(-1, 1), *wxBLACK, wxImage());

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(categoryTabs, 0, wxEXPAND);
  row->Add(filterBrowser, 0, wxEXPAND);
  // In this row only the preview has a proportion, so it takes all the extra width; the right-hand
  // side keeps the width its panels ask for.
  row->Add(preview, 1, wxEXPAND);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(controlPanel, 0, wxEXPAND);
  left->Add(line, 0, wxEXPAND);
  left->Add(row, 1, wxEXPAND);
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(namePanel, 0, wxEXPAND);
  right->Add(controlColumn, 1, wxEXPAND);
  right->Add(navigatorColumn, 0, wxEXPAND);  // at the bottom: the column above takes the rest
  auto* content = new wxBoxSizer(wxHORIZONTAL);
  content->Add(left, 1, wxEXPAND);
  content->Add(vertical, 0, wxEXPAND);
  content->Add(right, 0, wxEXPAND);
  return content;
}

// Besides the column it returns, this sets filterPanel, navigator, slotPanel and slots. The
// navigator is created here but placed by BuildLayout, in a fold panel of its own.
FoldPanel* VUROzizDialog::CreateControlColumn(wxWindow* parent, const wxString& prefix) {
  auto* column = new FoldPanel(parent, 0, false);
  filterPanel = new VUROzizFilterDialog(this, wxID_ANY, registry, xmlBuilder, wxDefaultPosition, wxDefaultSize,
                                        wxDEFAULT_DIALOG_STYLE, "FilterPanel");
  // The minimum width depends on the interface language; the height of -1 leaves that direction
  // without a limit.
  filterPanel->SetMinSize(wxSize(quicksave::FilterPanelMinWidth(Localizer::GetLanguage()), -1));
  column->AddSection(wxString(), filterPanel, false, 0);
  navigator = new Navigator(this, wxID_ANY, kLoupePreviewId, wxDefaultPosition, wxSize(100, 186), filterRecord,
                            colourConverter, filterObject, imageSource, threadManager, prefix + "." + "View",
                            GetEventHandler(), wxCommandEventHandler(VUROzizDialog::OnCommand), &navigatorKeys, false);
  slotPanel = quicksave::CreateSlotRow(this, Preferences());
  QuickSaveSlots::Context c;
  c.parent = this;
  c.panel = slotPanel;
  c.store = store;
  c.registry = registry;
  c.dataFolder = quicksave::DefaultDataFolder();
  c.pluginFolder = GetPluginFolder();
  // Passed as a function rather than a string, so the slots see the filter that is selected at the
  // time they ask, also after SelectFilter has changed it. Both lambdas hold this dialog, so the
  // slots must not outlive it; the destructor resets them.
  c.selectedFilter = [this] { return selectedFilter; };
  c.refreshPreviews = [this] {
    UpdatePreview(true);
    Refresh();
  };
  slots = std::make_unique<QuickSaveSlots>(c);
  LoadSlotNames();
  Connect(slotPanel->GetId(), wxEVT_COMMAND_ENTER, wxCommandEventHandler(VUROzizDialog::OnCommand));
  quicksave::AddSlotSection(column, slotPanel, Preferences());
  return column;
}

void VUROzizDialog::LoadSlotNames() {
  if (slots) slots->LoadSlotNames();
}

VUROzizFilterbrowser* VUROzizDialog::GetBrowser() const {
  return filterBrowser ? filterBrowser->GetBrowser() : nullptr;
}

// Gives the folder that holds the plug-in's bundle, by searching the bundle path for its last
// slash: "/a/b/X.plugin" becomes "/a/b". A path without a slash is returned whole.
wxString VUROzizDialog::GetPluginFolder() {
  pl::BundleStandardPaths paths(kPluginBundleIdentifier);
  const wxString bundle = wxString::FromUTF8(paths.GetBundlePath());
  const int slash = bundle.Find('/', true);
  return slash == wxNOT_FOUND ? bundle : bundle.Left(size_t(slash));
}

// ---- size ----

void VUROzizDialog::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  if (width == -1 && height == -1 && (sizeFlags & wxSIZE_ALLOW_MINUS_ONE)) return;
  wxSize minimum;
  if (wxSizer* s = GetSizer())
    minimum = s->GetMinSize() + (GetSize() - GetClientSize());
  else
    minimum = GetMinSize();
  // A -1 is the minimum, except where the caller asks for the size the window has (the toolkit's
  // Move): a move must not shrink the dialog.
  const wxSize current = GetSize();
  if (width == -1) width = (sizeFlags & wxSIZE_AUTO_WIDTH) ? minimum.x : current.x;
  if (height == -1) height = (sizeFlags & wxSIZE_AUTO_HEIGHT) ? minimum.y : current.y;
  // This clamp holds for sizes the caller gave as well as for those filled in above, so no call
  // through here can make the dialog smaller than its content.
  width = std::max(width, minimum.x);
  height = std::max(height, minimum.y);
  DialogBase::DoSetSize(x, y, width, height, sizeFlags);
}

// ---- ending ----

void VUROzizDialog::EndWith(int code) {
  // A modal loop that ended now would let the dialog be destroyed under a running job. The code is
  // kept instead, and OnJobFinished ends the dialog with it. Since 0 in pendingEndCode means that
  // nothing is pending, an end code must not be 0.
  if (threadManager && threadManager->IsBusy())
    pendingEndCode = code;
  else
    EndModal(code);
}

namespace {

// A shown top-level window anywhere below root: a child dialog, or the open list of a drop-down
// (the toolkit parents it to the combo box, deep in the panel).
bool HasShownTopLevelBelow(const wxWindow* root) {
  for (const wxWindow* child : root->GetChildren()) {
    if (child->IsTopLevel() && child->IsShown()) return true;
    if (HasShownTopLevelBelow(child)) return true;
  }
  return false;
}

}  // namespace

bool VUROzizDialog::HasChildDialogOpen() const { return HasShownTopLevelBelow(this); }

void VUROzizDialog::OnCancel(wxCommandEvent&) {
  // Once an ending is pending further clicks are ignored, so the first choice wins. The window
  // also stays while a child dialog or a drop-down list is open, which would otherwise lose its
  // parent.
  if (pendingEndCode != 0 || HasChildDialogOpen()) return;
  // True saves the window's geometry and nothing else, so Cancel leaves the other preferences and
  // the favourites as they were.
  SavePreferences(true);
  EndWith(kCancel);
}

void VUROzizDialog::OnOK(wxCommandEvent&) {
  if (pendingEndCode != 0) return;
  SavePreferences(false);
  bool disabled = false;
  // The flag is read from the store again, not carried over from construction, so a change made
  // while the dialog was open counts in the end code.
  if (store) store->GetBool("disable_brush", &disabled);
  EndWith(vuroziz::OkEndCode(disabled, smartObjectTarget, ReadLong("Layer", 1)));
}

void VUROzizDialog::OnBrush(wxCommandEvent&) {
  if (pendingEndCode != 0) return;
  SavePreferences(false);
  EndWith(kBrush);
}

void VUROzizDialog::OnEnterKey(wxCommandEvent& event) {
  // A key meant for an open list acts on that list only.
  if (CloseOpenList(true)) return;
  OnOK(event);
}

void VUROzizDialog::OnClose(wxCloseEvent&) {
  // The window's close box is Cancel.
  wxCommandEvent cancel(wxEVT_COMMAND_BUTTON_CLICKED, kCancel);
  // The close event is neither skipped nor answered by destroying the window: the dialog goes away
  // only through EndModal, so OnCancel may refuse or postpone the closing.
  OnCancel(cancel);
}

void VUROzizDialog::OnJobFinished(wxCommandEvent& event) {
  // The yield can dispatch another job event and so enter this handler again. The flag makes the
  // inner call go on without a yield of its own, which keeps the nesting from growing.
  if (!yielding && wxTheApp) {
    yielding = true;
    wxTheApp->Yield(true);
    yielding = false;
  }
  // Read after the yield, so that a Cancel or OK clicked during it is already taken into account
  // below.
  const int pending = pendingEndCode;
  auto* buffer = static_cast<PreviewBuffer*>(event.GetClientData());
  if (buffer && threadManager) {
    if (imageSource && buffer == imageSource->GetFilteredBuffer()) PostprocessIfFiltered(buffer);
    // The counter is compared before and after the call, so only failures noted by this
    // OnJobFinished call lead to the message.
    const int failedBefore = threadManager->GetFailedFills();
    threadManager->OnJobFinished(buffer, pending == 0);
    // The next job may already run: the indicator stays up until the last one is done.
    if (preview) preview->ShowWorkingIndicator(threadManager->IsBusy());
    // A part of the preview that could not be computed keeps its old pixels: the user is told
    // once, after this handler, rather than left looking at a preview that does not follow.
    if (threadManager->GetFailedFills() > failedBefore && !previewFailureSaid && pending == 0) {
      previewFailureSaid = true;
      CallAfter([this] {
        dialogmsg::ShowError(this, Localizer::TranslateString("@VUROziz.WarningsErrors.PreviewFailed"));
      });
    }
  }
  // The filter publishes its histogram through a store call that tells nobody: the histogram
  // views read it now that a job has run.
  if (filterPanel && filterPanel->GetCurrentPanel())
    VUROzizXMLControlHistogram::RefreshViews(filterPanel->GetCurrentPanel(), store, controlNames);
  // This is where an ending postponed by EndWith takes place. pendingEndCode is not cleared, so
  // button events that still arrive are ignored as before.
  if (pending != 0 && IsModal()) {
    wxMilliSleep(1);
    EndModal(pending);
  }
}

// ---- filter selection ----

void VUROzizDialog::OnFilterChosen(wxCommandEvent& event) { SelectFilter(event.GetString(), event.GetInt() == 1); }

// Gives the overlay list of the filter in selectedFilter, or null when there is no registry, the
// index is out of range or the slot was left empty. The result changes as soon as selectedFilter
// does.
PreviewChildObjectList* VUROzizDialog::SelectedList() const {
  if (!registry) return nullptr;
  const long index = registry->GetFilterIndex(selectedFilter);
  return index >= 0 && size_t(index) < overlayListCount ? overlayLists[index] : nullptr;
}


void VUROzizDialog::ReleasePlacementButton() {
  // The name of the active button is left in place here; SelectFilter clears it after the call.
  if (activePlacementButton.empty() || !store) return;
  store->SetBool(activePlacementButton, false, true);
  // Buttons with this text in their name come in pairs, so the partner's flag is switched off
  // along with it.
  if (activePlacementButton.Contains("BtnAddSelectionCP"))
    store->SetBool(vuroziz::TwinButtonName(activePlacementButton), false, true);
}

void VUROzizDialog::SelectFilter(const wxString& filterId, bool hideBrowser) {
  // An unknown id changes nothing at all: the test stands before the first step, so the old filter
  // remains fully selected.
  if (!registry || !registry->HasFilter(filterId)) return;
  // 1, 2.
  if (controlPanel) controlPanel->ApplyTool();
  if (navigator) navigator->RestoreView();
  // This has to happen while selectedFilter still names the old filter, because SelectedList looks
  // it up by that name. After the assignment below the same call yields the new filter's list,
  // which is then made visible.
  if (PreviewChildObjectList* old = SelectedList()) old->HideAll();
  // 3, 4, 5.
  selectedFilter = filterId;
  if (store) store->SetString("SelectedFilter", filterId, false);
  if (filterPanel) filterPanel->ShowFilter(filterId);
  if (controlColumn) controlColumn->UpdateVirtualSize();
  LoadSlotNames();
  // 6, 7.
  if (PreviewChildObjectList* list = SelectedList()) list->SetAllVisible(true);
  ReleasePlacementButton();
  activePlacementButton.clear();
  // 8, 9.
  filterObject = registry->GetFilterObject(filterId);
  RestoreControlPoints(filterId);
  // 10, 11. A new pipeline; a buffer the manager is still filling goes with its job.
  auto* source = new PreviewImageSource(filterRecord, colourConverter, filterObject, 8, threadManager, false);
  // The manager, the preview and the navigator are all moved to the new source before the old one
  // is deleted, so none of them is left with a pointer into freed buffers.
  if (threadManager) threadManager->SetSourceBuffer(source->GetFilteredBuffer());
  if (preview) preview->SetImageSource(filterObject, source);
  if (navigator) navigator->SetImageSource(filterObject, source);
  delete imageSource;
  imageSource = source;
  PostprocessIfFiltered(imageSource->GetFilteredBuffer());
  ShowWorkingIfBusy();
  // 12, 13, 14.
  if (namePanel) namePanel->SetCurrentFilter(filterId);
  if (VUROzizFilterbrowser* browser = GetBrowser()) {
    if (categoryTabs) {
      browser->SetSelectedFilter(filterId);
      if (hideBrowser) ShowBrowser(false);
    }
  }
  Layout();
}

void VUROzizDialog::UpdatePreview(bool refresh) {
  // The source is invalidated before the two views that draw from it, so that neither picks up old
  // pixels again. The busy test comes last, when jobs started by these calls can be seen.
  if (imageSource) imageSource->Invalidate();
  if (navigator) navigator->InvalidateBuffers();
  if (preview) preview->InvalidateBuffers(refresh);
  ShowWorkingIfBusy();
}

void VUROzizDialog::ShowWorkingIfBusy() {
  if (preview && threadManager && threadManager->IsBusy()) preview->ShowWorkingIndicator(true);
}

void VUROzizDialog::PostprocessIfFiltered(PreviewBuffer* buffer) {
  if (!buffer || !filterObject) return;
  // The cast sorts out buffers of other kinds: they are left as they are, and only a filtered
  // buffer is passed to the filter.
  if (auto* filtered = dynamic_cast<PreviewBufferFiltered*>(buffer)) filterObject->PostprocessBuffer(filtered);
}

void VUROzizDialog::ShowBrowser(bool show) {
  if (!filterBrowser || !categoryTabs) return;
  // A hidden window keeps the focus it had and then swallows every key: hand it on first.
  wxWindow* focus = wxWindow::FindFocus();
  // Determined before the windows are hidden, since the focus may have changed afterwards. It is
  // used at the end, when FocusForKeys finds the browser hidden and gives the focus to the dialog.
  const bool browserFocused = focus && (focus == filterBrowser || filterBrowser->IsDescendant(focus));
  filterBrowser->Show(show);
  categoryTabs->Show(show);
  if (controlPanel) controlPanel->SetFilterbrowserButton(show ? 1 : 0);
  Layout();
  if (!show && browserFocused) FocusForKeys();
}

void VUROzizDialog::FocusForKeys() {
  VUROzizFilterbrowser* browser = GetBrowser();
  // The browser when it shows, else the dialog itself (not a child the toolkit would pick).
  kitfocus::GiveFocus(browser && filterBrowser->IsShown() ? static_cast<wxWindow*>(browser) : this);
}

// ---- preferences, favourites and category tabs ----

void VUROzizDialog::LoadFavourites() {
  delete favourites;
  // favouritesRead records whether the list came from a successful read; SavePreferences writes
  // the favourites back only if it did.
  favourites = new wxArrayString(vuroziz::ReadFavourites(&favouritesRead));
}

void VUROzizDialog::SavePreferences(bool geometryOnly) {
  wxConfigBase* prefs = Preferences();
  if (prefs) SaveGeometry(prefs, "");
  if (!geometryOnly) {
    if (prefs && controlColumn && slotPanel) prefs->Write("ShowQSS", controlColumn->IsSectionExpanded(slotPanel) ? 1 : 0);
    if (prefs && navigatorColumn && navigator) prefs->Write("ShowLoupe", navigatorColumn->IsSectionExpanded(navigator));
    if (controlPanel) controlPanel->SaveSettings();
    // A list that is not the user's copy's (it could not be read) would replace the one it holds.
    if (filterBrowser && favourites && favouritesRead) vuroziz::WriteFavourites(*favourites);
  }
  // Flushing here writes the settings out before the dialog ends, in the geometry-only case as
  // well.
  if (prefs) prefs->Flush();
}

void VUROzizDialog::ApplyCategoryTabs() {
  if (!categoryTabs || !filterBrowser) return;
  const wxArrayInt digits = vuroziz::CategoryDigits(CategoryTabsText());
  // The digit at place i goes to tab i + 1, so the first digit titles tab 1 and the fourth tab 4.
  // Tab 0 and the favourites tab keep their titles, and further digits are not shown as tabs.
  for (size_t i = 0; i < 4 && i < digits.GetCount(); ++i)
    categoryTabs->SetTab(int(i) + 1, Localizer::TranslateString(vuroziz::CategoryTitleKey(digits[i])), true);
  wxCommandEvent event(wxEVT_COMMAND_CHOICE_SELECTED, kCategoryTabsId);
  // The handler is called directly with a made-up event, because a changed order can put another
  // list behind the tab that is already selected.
  OnCategoryTab(event);
  categoryTabs->Refresh();
  filterBrowser->Refresh();
}

void VUROzizDialog::OnCategoryTab(wxCommandEvent&) {
  VUROzizFilterbrowser* browser = GetBrowser();
  if (!categoryTabs || !browser) return;
  const int list = vuroziz::BrowserListForTab(categoryTabs->GetSelection(), vuroziz::CategoryDigits(CategoryTabsText()));
  browser->SetCategory(list);
  filterBrowser->UpdateContent();
  const wxArrayString ids = browser->GetCategoryIds();
  // An empty category, such as favourites without entries, leaves the name panel's list and the
  // selected filter as they are.
  if (!ids.IsEmpty()) {
    if (namePanel) namePanel->SetFilterList(ids, browser->GetCategoryDisplayNames(), browser->GetCategoryName());
    // When the category does not contain the current filter, its first filter is chosen instead.
    // The test for a current panel holds this back until a filter panel has been shown, so the
    // call made during BuildLayout does not switch filters.
    if (ids.Index(selectedFilter, true) == wxNOT_FOUND && !selectedFilter.empty() && filterPanel &&
        filterPanel->GetCurrentPanel()) {
      wxCommandEvent chosen(wxEVT_COMMAND_BUTTON_CLICKED, kBrowserId);
      chosen.SetString(ids[0]);
      // OnFilterChosen hides the browser for the value 1; 0 keeps it open, since the user is still
      // picking in it.
      chosen.SetInt(0);
      OnFilterChosen(chosen);
    }
  }
  // These lines follow the possible switch above, so selectedFilter may by now be the first filter
  // of the category.
  if (namePanel) namePanel->SetCurrentFilter(selectedFilter);
  browser->SetSelectedFilter(selectedFilter);
  Layout();
}

void VUROzizDialog::OnSettings(wxCommandEvent&) {
  wxArrayInt order = vuroziz::SettingsOrder(vuroziz::CategoryDigits(CategoryTabsText()));
  bool disabled = false;
  if (store) store->GetBool("disable_brush", &disabled);
  kittips::Enable(false);
  int result = 0;
  {
    // The inner block destroys the settings window before tooltips are switched on again.
    vuroziz::SettingsDialog settings(this, &order, !disabled);
    result = settings.ShowModal();
  }
  kittips::Enable(true);
  // ApplyCategoryTabs reads the order from the preferences, not from the local array, so it shows
  // what has been stored by then.
  if (result == kApply && filterBrowser) ApplyCategoryTabs();
}

void VUROzizDialog::OnHelp(wxCommandEvent&) { dialogmsg::OpenHelp(GetPluginFolder()); }

// ---- the entry's hook ----

int RunVUROzizDialog(wxWindow* parent, DynamicParametersHostIPM* store, FilterRecord* record,
                     IPMFilterRegistry* registry) {
  wxArrayString ids;
  if (registry) registry->GetFilterNames(ids, true);
  // Checked before the dialog is constructed, so the constructor is spared an empty filter list.
  // The caller gets the same code as for a Cancel by the user.
  if (ids.IsEmpty()) {
    // No filter to show: the dialog cannot be built; the run is cancelled.
    dialogmsg::ShowError(parent, Localizer::Translate("@VUROziz.WarningsErrors.ErrorLoadLib"));
    return VUROzizDialog::kCancel;
  }
  int code = VUROzizDialog::kCancel;
  {
    // The block ends the dialog's life before the wait below, so its destructor has already dealt
    // with a job that was still running.
    VUROzizDialog dialog(parent, store, record, registry);
    // A scripted run pictures and answers the dialog once its preview is complete.
    SetScriptedDialogBusyCheck([&dialog](const wxDialog* shown) {
      const FilterThreadManager* m = dialog.GetThreadManager();
      return shown == &dialog && m && (m->IsBusy() || m->GetQueueLength() > 0);
    });
    code = dialog.ShowModal();
    SetScriptedDialogBusyCheck(nullptr);
  }
  // Detached workers unwind inside the toolkit after their last event: wait for them before the
  // caller may clean the toolkit up.
  PreviewBufferFilterThread::WaitUntilNoneLive(10000);
  return code;
}
