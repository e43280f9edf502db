// Bundles of the running process, found over the loaded shared objects.
#include "pl/bundle.h"

#include <limits.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pl/folders.h"

namespace pl {
namespace {

const char kInfoPlist[] = "/Info.plist";

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and "a" gives ".".
std::string DirName(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// stat follows symbolic links, so a link to a regular file counts as one.
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Falls back to the path as given when it cannot be resolved, for instance because it does not
// exist. The buffer must hold PATH_MAX bytes, as realpath is not told its size.
std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) != nullptr ? std::string(buf) : path;
}

// readlink does not terminate the buffer, so the string is built from the returned length. ""
// means the link could not be read.
std::string ExecutablePath() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<size_t>(n));
}

// The main bundle is the folder of the executable, whether or not it holds an Info.plist. If the
// executable is unknown, the working directory stands in for it.
std::string MainBundlePath() {
  const std::string exe = ExecutablePath();
  return exe.empty() ? RealPath(".") : DirName(exe);
}

// The bundle folder of a shared object: its folder, or that folder's parent (a lib/ layout),
// whichever first holds Info.plist; "" when neither does.
std::string BundleOfObject(const std::string& object) {
  const std::string dir = DirName(object);
  if (IsRegularFile(dir + kInfoPlist)) return dir;
  if (dir != "/") {
    const std::string parent = DirName(dir);
    if (IsRegularFile(parent + kInfoPlist)) return parent;
  }
  return std::string();
}

// Callback for dl_iterate_phdr; data is the vector that AllLoaded passes in. A return value other
// than 0 would stop the walk before the remaining objects are seen.
int CollectObject(dl_phdr_info* info, size_t, void* data) {
  // The executable and the vDSO come without a path.
  if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/') {
    static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
  } else if (info->dlpi_name != nullptr && std::strchr(info->dlpi_name, '/') != nullptr) {
    // A relative name with a slash is resolved against the current working directory. A name
    // without any slash is left out, because it gives no folder to look in.
    static_cast<std::vector<std::string>*>(data)->push_back(RealPath(info->dlpi_name));
  }
  return 0;
}

}  // namespace

// A missing or malformed Info.plist, or one whose root is not a dict, is no error here: the bundle
// still comes back with its path and leaves info_ in its default state.
Bundle Bundle::At(const std::string& path, bool main) {
  Bundle b;
  b.path_ = path;
  b.main_ = main;
  Plist info;
  if (Plist::ReadFile(path + kInfoPlist, &info) && info.IsDict()) b.info_ = std::move(info);
  return b;
}

std::string Bundle::Identifier() const { return info_.GetString("BundleIdentifier"); }
std::string Bundle::Executable() const { return info_.GetString("BundleExecutable"); }
std::string Bundle::PluginKind() const { return info_.GetString("PluginKind"); }

Bundle Bundle::Main() { return At(MainBundlePath(), true); }

// The main bundle is added first and unconditionally. FindLoaded relies on this: the list is never
// empty and its front is the fallback.
std::vector<Bundle> Bundle::AllLoaded() {
  std::vector<Bundle> all;
  all.push_back(Main());

  std::vector<std::string> objects;
  dl_iterate_phdr(CollectObject, &objects);  // load order
  for (const std::string& object : objects) {
    // Links are resolved first because the duplicate check below compares paths as text; one
    // folder reached under two names would otherwise be listed twice.
    const std::string dir = BundleOfObject(RealPath(object));
    if (dir.empty()) continue;
    bool seen = false;
    // Several objects can share a bundle folder, and an object may sit in the main bundle's own
    // folder; each folder is listed once, at its first position.
    for (const Bundle& b : all) seen = seen || b.Path() == dir;
    if (!seen) all.push_back(At(dir, false));
  }
  return all;
}

// Returns the first bundle in AllLoaded order with this identifier, so on duplicates the main
// bundle wins, then the one loaded earliest. A null or unknown identifier gives the main bundle.
Bundle Bundle::FindLoaded(const char* identifier) {
  std::vector<Bundle> all = AllLoaded();
  if (identifier != nullptr) {
    for (Bundle& b : all) {
      // A bundle that names no identifier matches nothing, not even "".
      const Plist* id = b.Info().Find("BundleIdentifier");
      if (id != nullptr && id->IsString() && id->AsString() == identifier) return std::move(b);
    }
  }
  return std::move(all.front());
}

// ---------------------------------------------------------------------------------------------

BundleStandardPaths::BundleStandardPaths(const char* identifier, std::string vendor,
                                         std::string app)
    : bundle_(Bundle::FindLoaded(identifier)), vendor_(std::move(vendor)), app_(std::move(app)) {
  // GetResourcesDir() reads bundle_, which the initializer list has set by now. If no strings file
  // can be opened, strings_ stays empty and LocalizedString hands back its keys.
  std::ifstream in(LocalizedResourcePath(GetResourcesDir(), "Localizable.strings"), std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    strings_ = ParseLocalizableStrings(text.str());
  }
}

BundleStandardPaths::~BundleStandardPaths() = default;

std::string BundleStandardPaths::GetBundlePath() const { return bundle_.Path(); }
std::string BundleStandardPaths::GetUserConfigDir() const { return UserConfigDir(); }
std::string BundleStandardPaths::GetConfigDir() const { return SystemConfigDir(); }

// Empty parts are left out, so no doubled slash appears: with vendor "V" and app "A" the result
// ends in "/V/A", with an empty vendor in "/A". The folder is not created here.
std::string BundleStandardPaths::GetUserDataDir() const {
  std::string dir = UserDataDir();
  if (!vendor_.empty()) dir += "/" + vendor_;
  if (!app_.empty()) dir += "/" + app_;
  return dir;
}

std::string BundleStandardPaths::GetResourcesDir() const { return bundle_.Path() + "/Resources"; }

// A key without a translation is returned itself, so the caller gets usable text in either case.
std::string BundleStandardPaths::LocalizedString(const std::string& key) const {
  const auto it = strings_.find(key);
  return it != strings_.end() ? it->second : key;
}

// ---------------------------------------------------------------------------------------------

namespace {

// "de_DE.UTF-8@euro" -> "de_DE"; "" for a name that is no language (C, POSIX, C.UTF-8, ...).
std::string LanguageOfLocale(const std::string& locale) {
  // Without '.' or '@' the search gives npos, and substr then keeps the whole name.
  const std::string name = locale.substr(0, locale.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return std::string();
  // Letters, digits and '_' only: the name becomes part of a folder name.
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return std::string();
  }
  return name;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

// The first non-empty variable of LC_ALL, LC_MESSAGES and LANG sets the locale. Entries of
// LANGUAGE come before it and repeats are dropped: LANG=de_AT.UTF-8 with LANGUAGE=de:fr:de gives
// de, fr, de_AT.
std::vector<std::string> SystemLanguages() {
  std::string locale = Env("LC_ALL");
  if (locale.empty()) locale = Env("LC_MESSAGES");
  if (locale.empty()) locale = Env("LANG");
  const std::string own = LanguageOfLocale(locale);
  std::vector<std::string> languages;
  if (own.empty()) return languages;  // the C locale: no language list either, as with gettext
  auto add = [&languages](const std::string& language) {
    if (language.empty()) return;
    for (const std::string& known : languages) {
      if (known == language) return;
    }
    languages.push_back(language);
  };
  const std::string list = Env("LANGUAGE");
  size_t start = 0;
  // The last entry has no colon after it, so end becomes list.size() and start then passes it,
  // which ends the loop. Empty entries, as in "de::fr", are dropped by add.
  while (start <= list.size() && !list.empty()) {
    const size_t end = std::min(list.find(':', start), list.size());
    add(LanguageOfLocale(list.substr(start, end - start)));
    start = end + 1;
  }
  add(own);
  return languages;
}

// Tries each language in order, the full tag before its bare language, then English, then the
// unlocalized file. For de_AT and fr that is de_AT.lproj, de.lproj, fr.lproj, en.lproj and the
// resource folder itself.
std::string LocalizedResourcePath(const std::string& resourcesDir, const std::string& name,
                                  const std::vector<std::string>& languages) {
  std::vector<std::string> candidates;
  for (const std::string& language : languages) {
    // Languages may come straight from a caller, so they are cut down and checked here as well,
    // before they become part of a path.
    const std::string tag = LanguageOfLocale(language);
    if (tag.empty()) continue;
    candidates.push_back(resourcesDir + "/" + tag + ".lproj/" + name);
    const size_t underscore = tag.find('_');
    if (underscore != std::string::npos && underscore > 0) {
      candidates.push_back(resourcesDir + "/" + tag.substr(0, underscore) + ".lproj/" + name);
    }
  }
  candidates.push_back(resourcesDir + "/en.lproj/" + name);
  candidates.push_back(resourcesDir + "/" + name);
  for (const std::string& path : candidates) {
    if (IsRegularFile(path)) return path;
  }
  // With no file found, the unlocalized path is returned rather than "", so the caller notices the
  // absence when opening it.
  return candidates.back();
}

// ---------------------------------------------------------------------------------------------

namespace {

// Cursor over the text of a strings file. It keeps a reference, not a copy, so the text must
// outlive the scanner.
class StringsScanner {
 public:
  explicit StringsScanner(const std::string& text) : s_(text) {
    if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;  // UTF-8 byte-order mark
  }

  // Skips white space and comments; false at the end of the text or in an unclosed comment.
  bool SkipBlank() {
    for (;;) {
      while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      if (s_.compare(pos_, 2, "/*") == 0) {
        const size_t end = s_.find("*/", pos_ + 2);
        if (end == std::string::npos) return false;
        pos_ = end + 2;
      } else if (s_.compare(pos_, 2, "//") == 0) {
        // A line comment on the last line may lack its newline; the cursor then goes to the end of
        // the text.
        const size_t end = s_.find('\n', pos_);
        pos_ = end == std::string::npos ? s_.size() : end + 1;
      } else {
        return pos_ < s_.size();
      }
    }
  }

  // Skips blanks and comments first, and consumes the character only if it matches.
  bool Expect(char c) {
    if (!SkipBlank() || s_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  // Reads one quoted string and resolves its escapes. On false, for a missing opening or closing
  // quote, *out may hold a partial string and must not be used.
  bool Quoted(std::string* out) {
    if (!Expect('"')) return false;
    out->clear();
    while (pos_ < s_.size()) {
      char c = s_[pos_++];
      if (c == '"') return true;
      if (c == '\\') {
        if (pos_ >= s_.size()) return false;
        c = s_[pos_++];
        if (c == 'n') c = '\n';
        else if (c == 't') c = '\t';
        else if (c == 'r') c = '\r';
        // any other escaped character stands for itself, \" and \\ included
      }
      *out += c;
    }
    return false;
  }

 private:
  const std::string& s_;
  // Must stay at or below s_.size(): SkipBlank calls compare at this position, which throws when
  // it lies beyond the end.
  size_t pos_ = 0;
};

}  // namespace

// Reads entries of the form "key" = "value"; and stops at the first malformed one, keeping those
// before it. So "a" = "1"; "b" = 2; yields only a. A key given twice keeps its later value.
std::map<std::string, std::string> ParseLocalizableStrings(const std::string& text) {
  std::map<std::string, std::string> out;
  StringsScanner scan(text);
  std::string key, value;
  while (scan.SkipBlank()) {
    if (!scan.Quoted(&key) || !scan.Expect('=') || !scan.Quoted(&value) || !scan.Expect(';')) {
      break;
    }
    out[key] = value;
  }
  return out;
}

}  // namespace pl
