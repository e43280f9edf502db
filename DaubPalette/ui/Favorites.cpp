/*
 * Keeps a product's favourite filter ids as one text value in a configuration file. Reading and
 * writing both begin with the same file-name check, and a refused product id ends either call
 * before any file is touched. File access deals only in the joined text; turning it into a list
 * and back is left to the split and join functions, which touch no files.
 */
#include "Favorites.h"

#include <memory>

#include <wx/file.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/wfstream.h>

#include "pl/folders.h"

namespace daub {

const char kSelectedFilterPrefix[] = "str:SelectedFilter=";

namespace {

constexpr const char kKey[] = "/FavoriteFilters";

// Null when the file is missing or can't be opened. A configuration parsed from a stream has no
// file attached, so a changed value reaches the disk only through an explicit Save.
std::unique_ptr<wxFileConfig> Open(const wxString& path) {
  if (!wxFileName::FileExists(path)) return nullptr;
  wxFileInputStream in(path);
  if (!in.IsOk()) return nullptr;
  return std::make_unique<wxFileConfig>(in);
}

}  // namespace

wxString FavoritesFileName(const wxString& productId) {
  if (productId.Contains("/") || productId.Contains("\\") || productId.Contains("..") ||
      productId.find(wxUniChar(0)) != wxString::npos)
    return wxString();
  return productId + ".favs";
}

std::vector<wxString> SplitFavoriteFilters(const wxString& value) {
  std::vector<wxString> ids;
  wxString rest = value;
  // "a,b," and "a,b" both give a and b, since an empty remainder ends the loop. An empty id
  // between commas is kept: "a,,b" gives three entries.
  while (!rest.empty()) {
    const int comma = rest.Find(',');
    if (comma == wxNOT_FOUND) {
      ids.push_back(rest);  // a last id without its comma
      break;
    }
    ids.push_back(rest.Left(size_t(comma)));
    rest = rest.Mid(size_t(comma) + 1);
  }
  return ids;
}

wxString JoinFavoriteFilters(const std::vector<wxString>& ids) {
  wxString value;
  for (const wxString& id : ids) value << id << ",";
  return value;
}

wxString ReadFavoriteFilters(const wxString& productId, const std::string& systemDir, const std::string& userDir) {
  const wxString name = FavoritesFileName(productId);
  if (name.empty()) return wxString();
  const wxString sys = wxString::FromUTF8(systemDir.empty() ? pl::SystemConfigDir() : systemDir);
  const wxString user = wxString::FromUTF8(userDir.empty() ? pl::UserConfigDir() : userDir);
  wxString value;
  // The order decides precedence: the user's folder comes last and replaces the system value, but
  // only if its file has the key.
  for (const wxString& dir : {sys, user}) {
    auto config = Open(dir + "/" + name);
    wxString v;
    if (config && config->Read(kKey, &v)) value = v;
  }
  return value;
}

bool WriteFavoriteFilters(const wxString& productId, const wxString& value, const std::string& userDir) {
  const wxString name = FavoritesFileName(productId);
  if (name.empty()) return false;
  const wxString dir = wxString::FromUTF8(userDir.empty() ? pl::UserConfigDir() : userDir);
  if (!wxFileName::DirExists(dir) && !wxFileName::Mkdir(dir, 0700, wxPATH_MKDIR_FULL)) return false;
  const wxString path = dir + "/" + name;
  auto config = Open(path);
  if (!config) config = std::make_unique<wxFileConfig>();
  config->Write(kKey, value);
  // Written to a fresh temporary file beside the target (made exclusively) and renamed over it,
  // so a link planted under the file's name is replaced, never written through.
  wxFile file;
  const wxString tmp = wxFileName::CreateTempFileName(path, &file);
  if (tmp.empty()) return false;
  bool saved = false;
  {
    // The stream borrows the wxFile without owning it, so the file is closed separately before it
    // is removed or renamed.
    wxFileOutputStream out(file);
    saved = out.IsOk() && config->Save(out) && out.Close();
  }
  file.Close();
  if (!saved) {
    wxRemoveFile(tmp);
    return false;
  }
  return wxRenameFile(tmp, path, true);
}

}  // namespace daub
