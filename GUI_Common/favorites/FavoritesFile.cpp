#include "FavoritesFile.h"

#include <memory>

#include <wx/ffile.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include "ConfigText.h"
#include "pl/folders.h"

namespace favorites {

namespace {

// A favourites file holds at most a few hundred ids; anything far larger is not one.
constexpr size_t kMaxFileBytes = 1 << 20;
const char kKey[] = "FavoriteFilters";

bool IsValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// The configuration held by one copy, or null when the copy is missing or is not a favourites file.
// Values are taken as written: nothing in them is expanded.
std::unique_ptr<wxFileConfig> Load(const wxString& path) {
  std::string bytes;
  if (configtext::ReadRegularFile(path, kMaxFileBytes, false, &bytes) != configtext::FileRead::kOk) return nullptr;
  if (bytes.find('\0') != std::string::npos || !IsValidUtf8(bytes)) return nullptr;
  return configtext::FromText(bytes);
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

wxArrayString Read(const wxString& productId, const Folders& folders) {
  wxLogNull quiet;  // a missing or damaged copy is an empty list, without the toolkit's alerts
  const wxString name = FileName(productId);
  if (name.empty()) return wxArrayString();
  wxString value;
  for (const wxString& dir : {Folder(folders.system, pl::SystemConfigDir), Folder(folders.user, pl::UserConfigDir)}) {
    const auto config = Load(dir + "/" + name);
    wxString v;
    if (config && config->Read(kKey, &v)) value = v;
  }
  return Parse(value);
}

bool Write(const wxString& productId, const wxArrayString& ids, const Folders& folders) {
  wxLogNull quiet;
  const wxString name = FileName(productId);
  if (name.empty()) return false;
  const wxString dir = Folder(folders.user, pl::UserConfigDir);
  if (!wxFileName::DirExists(dir) && !wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) return false;
  const wxString path = dir + "/" + name;
  std::unique_ptr<wxFileConfig> config = Load(path);
  if (!config) {
    wxMemoryInputStream empty("", 0);
    config = std::make_unique<wxFileConfig>(empty, wxConvUTF8);
    config->SetExpandEnvVars(false);
  }
  config->Write(kKey, Format(ids));
  // A temporary file beside the copy renamed over it: a link planted under the copy's name is
  // replaced, never written through, and a failed write leaves the old copy.
  wxTempFileOutputStream out(path);
  if (!out.IsOk() || !config->Save(out, wxConvUTF8) || !out.Commit()) {
    out.Discard();
    return false;
  }
  return true;
}

}  // namespace favorites
