/*
 * Performs the Start selector, from the locked run block to a rendered, handed-on or cancelled
 * result. DoStart answers a caller's replay request straight away; otherwise it sets up
 * preferences, texts and the filter registry, fits stored control points to the current image, and
 * gets a run code from the dialog or from the block. FinishStartRun acts on that code. The
 * registry is built over the call's store, so it is given up before the store is released.
 */
#include "StartSelector.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <wx/config.h>
#include <wx/convauto.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "BuiltInLocalization.h"
#include "ConfigText.h"
#include "DynamicParametersHostIPM.h"
#include "FilterListReading.h"
#include "HostDescriptorWriter.h"
#include "Localizer/Localizer.h"
#include "ParamObject.h"
#include "IPMFilterRegistry.h"
#include "PanelRanges.h"
#include "PluginEntry.h"
#include "pl/bundle.h"
#include "pl/folders.h"

const wchar_t kProductName[] = L"Lumen Utility Pro 3.0 Vavirozu";
const wchar_t kVersionText[] = L"3.110";

namespace {

using tav_filter_list::kLocaleTable;

// A table with no built-in text is passed over without an error.
void LoadBuiltInTable(const char* table, const char* prefix) {
  const std::string_view text = tav::BuiltInLocalizationText(table);
  if (!text.empty()) Localizer::LoadText(std::string(text), prefix);
}

// Limits instead of wrapping: 3000000000 becomes 2147483647.
int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// What Start makes after building the store, given up on every path out of Start.
struct StartResources {
  std::unique_ptr<EntryRegistry> registry;
  // Set once the preferences exist; until then there is nothing for the destructor to take down
  // but the registry.
  bool environment = false;
  ~StartResources() {
    // The registry goes first, while the localizer and preferences it was loaded with are still
    // there.
    registry.reset();
    if (environment) {
      Localizer::Destroy();
      DeletePreferencesConfig();
    }
  }
};

}  // namespace

wxString GetPluginFolder() {
  pl::BundleStandardPaths paths(kPluginBundleIdentifier);
  const wxString bundle = wxString::FromUTF8(paths.GetBundlePath());
  // Searches from the end, so "/a/b/X.plugin" gives "/a/b"; a path without a slash is returned
  // whole.
  const int slash = bundle.Find('/', true);
  return slash == wxNOT_FOUND ? bundle : bundle.Left(size_t(slash));
}

wxString PreferencesLocalFile() {
  return wxString::FromUTF8(pl::UserConfigDir()) + "/" + kPluginBundleIdentifier + ".prefs";
}

wxString PreferencesGlobalFile() {
  return wxString::FromUTF8(pl::SystemConfigDir()) + "/" + kPluginBundleIdentifier + ".prefs";
}

void CreatePreferencesConfig() {
  const wxString local = PreferencesLocalFile();
  // The user's folder may not exist yet on a fresh account; without it the file cannot be written.
  wxFileName::Mkdir(wxFileName(local).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  auto* config = configtext::OpenPreferences(wxString(kProductName) + "\\Settings", "Tav Software", local,
                                             PreferencesGlobalFile());
  wxConfigBase::Set(config);
}

void DeletePreferencesConfig() {
  wxLogNull quiet;  // an unwritable preferences file is not the host's concern
  // Set(nullptr) takes the object out of global use before it is deleted, so a later Get(false)
  // finds null and not a dead pointer.
  delete wxConfigBase::Set(nullptr);
}

void SetUpLanguage(const wxString& folder) {
  wxString language = "en", region = "us";
  // Get(false) does not create a default configuration; with none set, the language stays "en" and
  // the region "us".
  if (wxConfigBase* config = wxConfigBase::Get(false)) {
    language = config->Read("language", "en");
    region = config->Read("region", "us");
  }
  // The outputs start as the requested values, so whatever the matching leaves untouched still
  // holds a usable locale.
  wxString matchedLanguage = language, matchedRegion = region, tag;
  Localizer::MatchLocale(language, region, kLocaleTable, &matchedLanguage, &matchedRegion, &tag);
  Localizer::CreateWithTag(matchedLanguage, matchedRegion, tag, true);
  const wxString dialogTable = folder + "/loc/VUROziz.loc";
  if (wxFileExists(dialogTable)) Localizer::LoadFile(dialogTable, "@VUROziz");
  const wxString controlTable = folder + "/loc/CommonCtrl.loc";
  if (wxFileExists(controlTable)) Localizer::LoadFile(controlTable, "@CommonCtrl");
  LoadBuiltInTable("VUROziz", "@VUROziz");
  LoadBuiltInTable("CommonCtrl", "@CommonCtrl");
}

// The answer is that of the final Load, where DoStart takes 0 as success. A missing text file does
// not stop the loading. The filter list, the texts and the prefix are in place before Load runs.
int LoadOfferedFilters(EntryRegistry* registry, const wxString& folder) {
  registry->LoadFilterList(folder + "/LUP3" + "Vavirozu" + ".config");
  const wxString filterTable = folder + "/loc/tavLU" + "Vavirozu" + ".loc";
  if (wxFileExists(filterTable)) Localizer::LoadFile(filterTable, "@tavLU");
  registry->SetLocalizationPrefix("@tavLU");
  return registry->Load(wxString(), true);
}

// An empty preference name makes a warning that cannot be switched off: no setting is looked up
// and the dialog is opened with 0 instead of 1. With a name, a missing setting counts as true, so
// the warning appears until the user declines it.
void ShowWarning(wxWindow* parent, const wxString& message, const wxString& preferenceName) {
  wxConfigBase* config = wxConfigBase::Get(false);
  if (!preferenceName.empty() && config && !config->ReadBool(preferenceName, true)) return;
  const wxString title = Localizer::Translate("@VUROziz.WarningsErrors.TitleWarning");
  const int code = ShowMessageDialogWindow(parent, title, message, preferenceName.empty() ? 0 : 1);
  if (code == kMessageDoNotShowAgain && !preferenceName.empty() && config) config->Write(preferenceName, false);
}

int RunMainDialog(wxWindow* parent, EntryRegistry* registry) {
  HostCallContext& c = CallContext();
  FilterRecord* record = c.record;
  // A host whose scripting does not ask for display gets the stored settings applied with no
  // window.
  if (record->descriptorParameters && record->descriptorParameters->playInfo != kPlPlayDisplay) return kRunApply;
  PropertyProcs* props = record->propertyProcs;
  // Stays 1 if the host does not fill it in.
  intptr_t watch = 1;
  if (props && props->getPropertyProc) {
    props->getPropertyProc(PL_HOST_SIGNATURE, PL_PROP_WATCH_SUSPENSION, 0, &watch, nullptr);
    // The count is raised by one while the dialog is open and put back to the value read: 2
    // becomes 3, then 2 again.
    if (props->setPropertyProc) props->setPropertyProc(PL_HOST_SIGNATURE, PL_PROP_WATCH_SUSPENSION, 0, watch + 1, nullptr);
  }
  const int code = RunMainDialogWindow(parent, c.store, record, registry);
  if (props && props->getPropertyProc && props->setPropertyProc)
    props->setPropertyProc(PL_HOST_SIGNATURE, PL_PROP_WATCH_SUSPENSION, 0, watch, nullptr);
  if (c.block) c.block->runCode = code;
  return code;
}

// Recomputes positions from the original point and the image size it was set on, not from the last
// position, so repeated runs on different images do not add up rounding. An original x of 500 on a
// width of 1000 becomes 1000 on a width of 2000. Names are gathered first because the loop below
// changes the store.
void RescaleControlPoints(DynamicParametersHostIPM* store, const tavSize& imageSize) {
  std::vector<wxString> names;
  for (auto it = store->Begin(); it != store->End(); ++it)
    if (it.GetName().Contains("ControlPoint")) names.push_back(it.GetName());
  for (const wxString& name : names) {
    store->Bind(name, nullptr, false);
    if (!name.Contains(".pos")) continue;
    wxString origName = name, sizeName = name;
    // "A.pos" leads to "A.OrigPos" and "A.ImgSize"; a point lacking either one keeps its stored
    // position.
    origName.Replace("pos", "OrigPos");
    sizeName.Replace("pos", "ImgSize");
    wxPoint orig, size;
    if (!store->GetPoint(origName, &orig) || !store->GetPoint(sizeName, &size)) continue;
    // Both sides are divisors below.
    if (size.x <= 0 || size.y <= 0) continue;
    // 64-bit products: a position times an image side passes 32 bits from about 46341 pixels.
    const wxPoint pos(ClampToInt32(int64_t(orig.x) * imageSize.width / size.x),
                      ClampToInt32(int64_t(orig.y) * imageSize.height / size.y));
    store->SetPoint(name, pos, false);
  }
}

// Afterwards the parameter exists as text: a missing one is added empty, and one of another type
// is replaced by an empty text, losing its value.
void EnsureSelectedFilterIsText(DynamicParametersHostIPM* store) {
  ParamObject* p = store->GetParam("SelectedFilter");
  if (p && p->GetType() == kParamString) return;
  if (p) store->Remove("SelectedFilter");
  store->SetString("SelectedFilter", wxString(), false);
}

void FinishStartRun(EntryRegistry* registry, int code, bool callerMode) {
  HostCallContext& c = CallContext();
  // Caller mode decides for brush and separate layer: with it they are rendered here like a plain
  // apply, without it nothing is rendered. A code outside these three counts as cancel.
  if (code == kRunApply || ((code == kRunBrush || code == kRunSeparateLayer) && callerMode)) {
    RenderSelectedFilter(registry);
  } else if (code == kRunBrush || code == kRunSeparateLayer) {
    // Painting in or a separate layer outside caller mode: Finish hands the code on.
  } else {
    c.SetResult(kPlErrUserCancelled);
  }
  // After success or cancel no rectangles are left for the host to process. Other errors leave
  // them as they are.
  if (c.Result() == 0 || c.Result() == kPlErrUserCancelled) EmptyHostRects(c.record);
}

void DoStart() {
  HostCallContext& c = CallContext();
  FilterRecord* record = c.record;
  // Comes before the image size and filter rectangle are read below.
  SetUse32BitCoordinates(record, true);
  if (!LockRunBlock()) {
    ReleaseCallState();
    return;
  }
  PluginRunBlock* block = c.block;

  // A caller's replay request: answer with a descriptor holding only dRes 5100 and do no work.
  if (block->callerMode == 1 && block->runCode == kRunApplied) {
    if (PIDescriptorParameters* dp = record->descriptorParameters) {
      if (dp->writeDescriptorProcs) {
        HostDescriptorWriter writer(dp->writeDescriptorProcs, record->handleProcs);
        writer.Open();
        writer.PutInteger(PL_KEY_DRES, kRunApply);
        if (dp->descriptor) record->handleProcs->disposeProc(dp->descriptor);
        dp->descriptor = writer.Close();
      }
    }
    // Moves the block out of the state tested above, so a further Start without a new Prepare is
    // not answered as a replay again.
    block->runCode = kRunApply;
    c.SetResult(kPlErrUserCancelled);
    EmptyHostRects(record);
    ReleaseCallState();
    return;
  }

  CreateCallStore();
  DynamicParametersHostIPM* store = c.store;
  {
    // The inner scope ends before the store is touched for the last time, so the registry is gone
    // by then, also when an exception leaves it.
    StartResources res;
    const wxString folder = GetPluginFolder();
    CreatePreferencesConfig();
    // Set before the language is loaded, so a failure there still removes the preferences.
    res.environment = true;
    SetUpLanguage(folder);

    EntryRegistryArgs args;
    args.record = record;
    args.store = store;
    args.imageSize = GetHostImageSize(record);
    args.filterRect = GetHostFilterRect(record);
    args.imageMode = record->imageMode;
    res.registry = CreateEntryRegistry(args);
    EntryRegistry* registry = res.registry.get();
    RescaleControlPoints(store, args.imageSize);

    int code = kRunCancel;
    bool loaded = LoadOfferedFilters(registry, folder) == 0;
    if (!loaded) {
      ShowWarning(nullptr, Localizer::Translate("@VUROziz.WarningsErrors.ErrorLoadLib"), wxString());
      // The request is dropped, and the cancel code makes FinishStartRun report a cancelled run.
      block->dialogWanted = 0;
      code = kRunCancel;
    } else {
      // The descriptor and the stored handle may hold any number: the selected filter's sliders
      // are held to its panel's ranges before the dialog or the render reads them; a list's
      // index and a check box's value reach the filter as stored, for its own rule.
      wxString selected;
      IPMFilterRegistry* filters = registry->GetFilterRegistry();
      if (filters && store->GetString("SelectedFilter", &selected) && !selected.empty())
        panelranges::Hold(store, selected, panelranges::Read(filters->GetUIDescription(selected)), false);
      bool brushBlocked = false;
      // Set when the caller sent dRes 3; the host's own limits are added below. Just those limits
      // also set "disable_brush".
      store->GetBool("daubkit_error", &brushBlocked);
      const bool noScripting = record->descriptorParameters == nullptr;
      const bool foreignHost = record->hostSig != PL_HOST_SIGNATURE;
      const bool noLayouts = !record->supportsAlternateLayouts;
      if (noScripting || foreignHost || noLayouts) {
        brushBlocked = true;
        store->SetBool("disable_brush", true, false);
      }
      const bool dialogWanted = block->dialogWanted == 1;
      if (dialogWanted) {
        code = RunMainDialog(nullptr, registry);
      } else {
        // Without a dialog the run is an apply, whatever code Prepare left in the block; caller
        // mode itself is kept.
        block->runCode = kRunApply;
        code = kRunApply;
      }
      // Without a dialog, a blocked brush is reported on the spot. With one, the warning waits for
      // a brush or separate layer choice, so a plain apply or a cancel passes unchanged. Either
      // way the run goes on as an apply, even if the warning was switched off.
      if (brushBlocked && (!dialogWanted || code == kRunBrush || code == kRunSeparateLayer)) {
        ShowWarning(nullptr, Localizer::Translate("@VUROziz.WarningsErrors.ErrorCreateLayer"), "ShowErrorCreateLayer");
        block->runCode = kRunApply;
        code = kRunApply;
      }
      // The request holds for one Start; a repeat without Parameters runs without the dialog.
      block->dialogWanted = 0;
    }

    FinishStartRun(registry, code, block->callerMode == 1);
  }

  EnsureSelectedFilterIsText(store);
  store->Bind("SelectedFilter", nullptr, false);
  // Deleting the store writes it back, so after a cancel it is first parted from the host's handle
  // and this run's changes are dropped.
  if (c.Result() == kPlErrUserCancelled) store->AttachHandle(nullptr, nullptr, 2048);
  ReleaseCallState();
}
