/*
 * Brings the palette up and leaves the result in the shared HostState(). Control runs in a fixed
 * order: the host's suites, the preferences, the limited-host decision, the locale and its texts,
 * the section files, and last the registration of the notifier. The suites come first because the
 * host query and the filter lookup call through them, and the locale precedes the sections because
 * tab captions are translated while they are read. Once a registration has succeeded, a further
 * start-up call only clears the layer override and fetches the suites again.
 */
#include "PaletteStartup.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include "BuiltInLocalization.h"
#include "ConfigText.h"
#include "HostEvents.h"
#include "Localizer/Localizer.h"
#include "PaletteHostState.h"
#include "PaletteNotifier.h"
#include "PaletteTexts.h"
#include "SectionConfig.h"
#include "pl/bundle.h"
#include "pl/folders.h"

namespace daub {

// Rows end at ';'. For example "en:gb:en:us:en" maps the preference en with gb to language en,
// region us and tag en.
const char kPaletteLocaleTable[] =
    "en:uk:en:us:en;en:gb:en:us:en;en:en:en:us:en;en:us:en:us:us;de:de:de:de:de;es:es:es:es:es;"
    "fr:fr:fr:fr:fr;it:it:it:it:it;ja:jp:ja:jp:jp;ko:kr:ko:kr:kr";

namespace {

using pl::FourCC;

// A static inside the function is built on first use, so the path can be set whatever order the
// program's globals are initialised in.
wxString& BundlePathOverride() {
  static wxString path;
  return path;
}

void (*g_sink)(const std::string&) = nullptr;

struct SuiteRow {
  const char* name;
  int32_t version;
};

int32_t Widen(int16_t status) { return int32_t(status); }

void LoadBuiltInTables() {
  Localizer::LoadText(BuiltInDaubKitTable(), "@DaubKit");
  const std::string_view common = tav::BuiltInLocalizationText("CommonCtrl");
  if (!common.empty()) Localizer::LoadText(std::string(common), "@CommonCtrl");
}

}  // namespace

wxString PaletteBundlePath() {
  if (!BundlePathOverride().empty()) return BundlePathOverride();
  pl::BundleStandardPaths paths(kPaletteBundleIdentifier);
  return wxString::FromUTF8(paths.GetBundlePath());
}

void SetPaletteBundlePath(const wxString& path) { BundlePathOverride() = path; }

// Cuts at the last '/': "/P/Daub/X.bundle" gives "/P/Daub". A path without '/' comes back whole,
// and a trailing '/' would merely be cut off, so callers pass paths without one.
wxString ParentFolder(const wxString& path) {
  const int slash = path.Find('/', true);
  return slash == wxNOT_FOUND ? path : path.Left(size_t(slash));
}

wxString PalettePreferencesLocalFile() {
  return wxString::FromUTF8(pl::UserConfigDir()) + "/" + kPaletteBundleIdentifier + ".prefs";
}

wxString PalettePreferencesGlobalFile() {
  return wxString::FromUTF8(pl::SystemConfigDir()) + "/" + kPaletteBundleIdentifier + ".prefs";
}

// A sink gets the bare text; the prefix and the line end are added for the error stream alone.
void PaletteMessage(const std::string& text) {
  if (g_sink) g_sink(text);
  else std::cerr << "DaubPalette: " << text << "\n";
}

void SetPaletteMessageSink(void (*sink)(const std::string&)) { g_sink = sink; }

// Every step runs only while `status` is 0, so the first error falls through to the common
// clean-up and is returned. A failed query leaves `limitedHost` false.
int32_t QueryHostLimits() {
  PaletteHostState& s = HostState();
  s.limitedHost = false;
  const ActionReferenceSuite* rs = s.referenceSuite;
  const ActionDescriptorSuite* ds = s.descriptorSuite;
  const ActionControlSuite* cs = s.controlSuite;
  PlActionReference reference = nullptr;
  PlActionDescriptor descriptor = nullptr, version = nullptr;
  int32_t status = Widen(rs->Make(&reference));
  if (status == 0) status = Widen(rs->PutEnumerated(reference, FourCC("capp"), FourCC("Ordn"), FourCC("Trgt")));
  if (status == 0) {
    status = Widen(cs->Get(&descriptor, reference));
    if (status == -1) {
      // The application cannot be asked on a limited host.
      s.limitedHost = true;
      // Here -1 is an answer and not a failure, so the caller gets 0.
      status = 0;
    } else if (status == 0) {
      uint32_t limitedKey = 0;
      status = Widen(cs->StringIDToTypeID("limited", &limitedKey));
      bool has = false;
      if (status == 0) status = Widen(ds->HasKey(descriptor, limitedKey, &has));
      if (status == 0 && has) {
        bool limited = false;
        status = Widen(ds->GetBoolean(descriptor, limitedKey, &limited));
        if (status == 0) s.limitedHost = limited;
      } else if (status == 0) {
        // The version is consulted only when the "limited" key is absent. A major number of 1 or 2
        // means limited, 3 does not; without the version keys the flag stays false.
        status = Widen(ds->HasKey(descriptor, FourCC("HstV"), &has));
        if (status == 0 && has) {
          uint32_t cls = 0;
          status = Widen(ds->GetObject(descriptor, FourCC("HstV"), &cls, &version));
          bool hasMajor = false;
          if (status == 0) status = Widen(ds->HasKey(version, FourCC("VrsM"), &hasMajor));
          if (status == 0 && hasMajor) {
            int32_t major = 0;
            status = Widen(ds->GetInteger(version, FourCC("VrsM"), &major));
            if (status == 0) s.limitedHost = major == 1 || major == 2;
          }
        }
      }
    }
  }
  // The handles start as null, so whatever was obtained before an error is freed here and nothing
  // else.
  if (descriptor) ds->Free(descriptor);
  if (version) ds->Free(version);
  if (reference) rs->Free(reference);
  return status;
}

int32_t PaletteStartup() {
  PaletteHostState& s = HostState();
  s.layerBaseOverride.reset();
  const SuiteRow suites[] = {{kActionDescriptorSuiteName, kActionSuitesVersion},
                             {kActionReferenceSuiteName, kActionSuitesVersion},
                             {kActionControlSuiteName, kActionSuitesVersion},
                             {kHandleSuiteName, kHandleSuiteVersion}};
  // Same order as `suites`: row i fills field i. A new suite needs an entry in both arrays and a
  // higher loop bound.
  const void** fields[] = {reinterpret_cast<const void**>(&s.descriptorSuite),
                           reinterpret_cast<const void**>(&s.referenceSuite),
                           reinterpret_cast<const void**>(&s.controlSuite), &s.handleSuite};
  for (size_t i = 0; i < 4; ++i) {
    const void* suite = nullptr;
    // Success with a null suite counts as missing too. Suites acquired earlier in the loop stay in
    // the state.
    if (s.basicSuite->AcquireSuite(suites[i].name, suites[i].version, &suite) != 0 || !suite) {
      *fields[i] = nullptr;
      return kPlErrSuiteMissing;
    }
    *fields[i] = suite;
  }
  if (s.started) return 0;

  const wxString bundle = PaletteBundlePath();
  const wxString folder = ParentFolder(bundle);

  // A start-up retried after a failed notifier registration begins afresh: the sections and the
  // preferences of the failed attempt go, or every section would be listed twice.
  ClearSections(s);
  {
    wxLogNull quiet;
    // Set hands back the previous global object, which is then ours to delete. Deleting a
    // wxFileConfig writes out its unsaved changes, and the log is muted for that.
    delete wxConfigBase::Set(nullptr);
  }
  Localizer::Destroy();

  const wxString local = PalettePreferencesLocalFile();
  wxFileName::Mkdir(wxFileName(local).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  wxFileConfig* preferences =
      configtext::OpenPreferences("Daub Tool", "Tav Software", local, PalettePreferencesGlobalFile());

  long hostType = 0;
  s.dialogDisabled = false;
  const wxString installFile = folder + "/DaubKitInst.cfg";
  std::string installText;
  // The installer's file, never written in place: read whatever lock another program holds on it.
  if (configtext::ReadRegularFile(installFile, 1 << 20, true, &installText, false) == configtext::FileRead::kOk) {
    const std::unique_ptr<wxFileConfig> install = configtext::FromText(installText);
    long disable = 0;
    install->Read("HostType", &hostType, 0L);
    install->Read("DisableDialog", &disable, 0L);
    if (disable == 1) s.dialogDisabled = true;
  }
  // The install file overrules the host: 1 is never limited, 2 always is, and any other value, or
  // no file, asks the host. The status is not needed, as a failed query leaves the flag false.
  if (hostType == 1) s.limitedHost = false;
  else if (hostType == 2) s.limitedHost = true;
  else QueryHostLimits();

  wxConfigBase::Set(preferences);
  const wxString language = preferences->Read("language", "en");
  const wxString region = preferences->Read("region", "us");
  wxString chosenLanguage, chosenRegion, tag;
  Localizer::MatchLocale(language, region, kPaletteLocaleTable, &chosenLanguage, &chosenRegion, &tag);
  Localizer::CreateWithTag(chosenLanguage, chosenRegion, tag, true);
  const wxString ownTable = folder + "/loc/DaubKit.loc";
  if (wxFileExists(ownTable)) Localizer::LoadFile(ownTable, "@DaubKit");
  const wxString commonTable = folder + "/loc/CommonCtrl.loc";
  if (wxFileExists(commonTable)) Localizer::LoadFile(commonTable, "@CommonCtrl");
  LoadBuiltInTables();

  std::vector<std::string> messages;
  // With the bundle at "/P/Daub/X.bundle", the search starts at "/P" and "/P/Daub" is the
  // palette's own folder. Sections are matched against the stored language preference, not against
  // `chosenLanguage`.
  ReadSectionConfigs(ParentFolder(folder), folder, language, s, &messages);
  for (const std::string& m : messages) PaletteMessage(m);

  SetNotifierBody(HandleHostEvent);
  const int32_t status = Widen(s.controlSuite->AddNotify(s.pluginRef, FourCC("All "), HostEventNotifier, nullptr));
  // Set on success alone, so after a failed registration the next call runs the whole start-up
  // again.
  if (status == 0) s.started = true;
  return status;
}

}  // namespace daub
