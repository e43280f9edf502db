#include "FavoritesFile.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "ConfigText.h"
#include "pl/folders.h"

namespace favorites {

namespace {

// A favourites file holds at most a few hundred ids; anything far larger is not one.
constexpr size_t kMaxFileBytes = configtext::kMaxConfigBytes;
const char kKey[] = "FavoriteFilters";

// The cleaned text of one copy. A link is followed, as for preferences (people keep their
// configuration files in a folder of their own, linked into place); what it leads to must be a
// regular file, and a link to nothing is a missing copy. A copy that is there but cannot be read is
// said once on standard error (a held one only when sayHeld) and holds nothing.
configtext::FileRead Load(const wxString& path, std::string* text, bool sayHeld = true) {
  const configtext::FileRead read = configtext::ReadConfigText(path, kMaxFileBytes, true, text);
  if (read == configtext::FileRead::kRefused) configtext::SayNotRead("favourites", path, kMaxFileBytes);
  if (read == configtext::FileRead::kHeld && sayHeld) configtext::SayHeldNotRead("favourites", path);
  return read;
}

wxString Folder(const std::string& given, std::string (*platform)()) {
  return wxString::FromUTF8(given.empty() ? platform() : given);
}

}  // namespace

wxString FileName(const wxString& productId) {
  if (productId.Contains("/") || productId.Contains("\\") || productId.Contains("..") ||
      productId.find(wxUniChar(0)) != wxString::npos)
    return wxString();
  return productId + ".favs";
}

wxArrayString Parse(const wxString& value) {
  wxArrayString ids;
  // Indices into the one value, never the rest of it copied: linear in its length.
  size_t start = 0;
  while (start < value.length()) {
    const size_t comma = value.find(',', start);
    if (comma == wxString::npos) {
      ids.Add(value.substr(start));  // a last id without its comma
      break;
    }
    ids.Add(value.substr(start, comma - start));
    start = comma + 1;
  }
  return ids;
}

wxString Format(const wxArrayString& ids) {
  wxString value;
  for (const wxString& id : ids)
    if (!id.empty()) value << id << ",";
  return value;
}

wxArrayString Read(const wxString& productId, const Folders& folders, wxString* from, configtext::FileRead* usersCopy) {
  wxLogNull quiet;  // a missing or damaged copy is an empty list, without the toolkit's alerts
  if (from) from->clear();
  if (usersCopy) *usersCopy = configtext::FileRead::kMissing;
  const wxString name = FileName(productId);
  if (name.empty()) return wxArrayString();
  // The user's copy first: the system copy is read only when the user's holds no list.
  bool user = true;
  for (const wxString& dir : {Folder(folders.user, pl::UserConfigDir), Folder(folders.system, pl::SystemConfigDir)}) {
    std::string text;
    const wxString path = dir + "/" + name;
    const configtext::FileRead read = Load(path, &text);
    if (user && usersCopy) *usersCopy = read;
    user = false;
    if (read != configtext::FileRead::kOk) continue;
    wxString value;
    if (configtext::ReadText(text)->Read(kKey, &value)) {
      if (from) *from = path;
      return Parse(value);
    }
  }
  return wxArrayString();
}

bool Write(const wxString& productId, const wxArrayString& ids, const Folders& folders) {
  wxLogNull quiet;
  const wxString name = FileName(productId);
  if (name.empty()) return false;
  const wxString dir = Folder(folders.user, pl::UserConfigDir);
  const wxString path = dir + "/" + name;
  std::error_code made;
  if (!wxFileName::DirExists(dir) && !std::filesystem::create_directories(std::string(dir.fn_str()), made) && made) {
    configtext::SayNotWritten("favourites", path, made.message());
    return false;
  }
  // A copy that cannot be read is left as it is: writing the list alone would lose its other keys
  // (and replace a FIFO with a file). One another program holds is said not written.
  std::string text;
  const configtext::FileRead read = Load(path, &text, false);
  if (read == configtext::FileRead::kHeld) configtext::SayHeldNotWritten("favourites", path);
  if (read == configtext::FileRead::kRefused || read == configtext::FileRead::kHeld) return false;
  // A list the copy holds already leaves it as it is, found by reading it alone: the whole text is
  // saved again only to write a change.
  const wxString value = Format(ids);
  wxString held;
  if (configtext::ReadText(text)->Read(kKey, &held) && held == value) return true;
  // Through a link, its target is replaced and the link stays; a link to nothing is not written.
  const std::unique_ptr<configtext::StoredConfig> config = configtext::OpenText(text, path, kMaxFileBytes, "favourites");
  config->Write(kKey, value);
  // Written only when the list changed, through a temporary file renamed over the copy.
  return config->Flush();
}

void SayHeldChangeNotSaved(const wxString& productId, const Folders& folders) {
  const wxString name = FileName(productId);
  if (!name.empty()) configtext::SayHeldNotWritten("favourites", Folder(folders.user, pl::UserConfigDir) + "/" + name);
}

}  // namespace favorites
