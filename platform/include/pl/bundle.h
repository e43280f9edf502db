// Bundles: a folder holding Info.plist and a shared object (directly, or in lib/).
//
// Info.plist keys: "BundleIdentifier", "BundleExecutable", "PluginKind".
#pragma once

#include <map>
#include <string>
#include <vector>

#include "pl/api.h"
#include "pl/plist.h"

namespace pl {

class PL_API Bundle {
 public:
  // Every loaded bundle: first the main bundle (the folder of the running executable), then, in
  // load order, the bundle of each loaded shared object whose folder, or else that folder's
  // parent, holds Info.plist. Each folder appears once.
  static std::vector<Bundle> AllLoaded();

  // The main bundle alone.
  static Bundle Main();

  // The first loaded bundle whose identifier equals `identifier` exactly; the main bundle when
  // none does (or `identifier` is null). A bundle without an identifier matches nothing.
  static Bundle FindLoaded(const char* identifier);

  // The folder, without a trailing "/".
  const std::string& Path() const { return path_; }
  // "" when the bundle has no Info.plist or it names none.
  std::string Identifier() const;
  std::string Executable() const;
  std::string PluginKind() const;
  // The parsed Info.plist (an empty dictionary when absent or unreadable).
  const Plist& Info() const { return info_; }
  bool IsMain() const { return main_; }

 private:
  static Bundle At(const std::string& path, bool main);
  std::string path_;
  Plist info_;
  bool main_ = false;
};

// Standard paths of one bundle, found by identifier among the loaded bundles (the main bundle when
// none matches). `vendor` and `app` name the user's data folder; either may be empty.
class PL_API BundleStandardPaths {
 public:
  explicit BundleStandardPaths(const char* identifier, std::string vendor = "",
                               std::string app = "");
  ~BundleStandardPaths();

  const Bundle& GetBundle() const { return bundle_; }
  // The bundle's folder, without a trailing "/".
  std::string GetBundlePath() const;
  // pl::UserConfigDir().
  std::string GetUserConfigDir() const;
  // pl::SystemConfigDir().
  std::string GetConfigDir() const;
  // pl::UserDataDir() + "/" + vendor + "/" + app, leaving out empty names.
  std::string GetUserDataDir() const;
  // The bundle's Resources/ folder.
  std::string GetResourcesDir() const;

  // The text for `key` from the bundle's Localizable.strings in the system language (the file
  // LocalizedResourcePath finds); `key` itself when the file or the key is missing. The file holds
  // lines of the form
  //     "key" = "value";
  // in UTF-8, with \" \\ \n \t escapes inside the quotes, and /* */ or // comments. The file is
  // read when the object is made.
  std::string LocalizedString(const std::string& key) const;

 private:
  Bundle bundle_;
  std::string vendor_;
  std::string app_;
  std::map<std::string, std::string> strings_;
};

// The user's languages, most preferred first, as the desktop's locale settings give them: the
// locale of LC_ALL, else LC_MESSAGES, else LANG, with the GNU LANGUAGE list (colon-separated) in
// front of it. Each entry is "ll" or "ll_CC", without codeset or modifier ("de_DE.UTF-8@euro" ->
// "de_DE"). Empty under the C or POSIX locale or when nothing is set: the bundles' own language.
PL_API std::vector<std::string> SystemLanguages();

// The localised copy of a resource, as a bundle picks it: for each of `languages` in turn
// `resourcesDir`/ll_CC.lproj/`name`, then `resourcesDir`/ll.lproj/`name`; then the development
// language's `resourcesDir`/en.lproj/`name`; then `resourcesDir`/`name` itself. The first regular
// file wins; the last candidate when none exists.
PL_API std::string LocalizedResourcePath(const std::string& resourcesDir, const std::string& name,
                                         const std::vector<std::string>& languages = SystemLanguages());

// Parses the text of a Localizable.strings file. Malformed entries end the parse; what was read
// before them is kept.
PL_API std::map<std::string, std::string> ParseLocalizableStrings(const std::string& text);

}  // namespace pl
