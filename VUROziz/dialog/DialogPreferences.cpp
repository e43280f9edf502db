#include "DialogPreferences.h"

#include <string>
#include <sys/stat.h>

#include <wx/ffile.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include "pl/folders.h"

extern const char kPluginBundleIdentifier[];

namespace vuroziz {

namespace {

// A favourites file holds at most a few hundred ids; anything far larger is not one.
constexpr wxFileOffset kMaxFavouritesFileBytes = 1 << 20;
const char kFavouritesKey[] = "FavoriteFilters";

bool IsValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

}  // namespace

wxString FavouritesFilePath() {
  return wxString::FromUTF8(pl::UserConfigDir()) + "/" + kPluginBundleIdentifier + ".favs";
}

wxArrayString ParseFavourites(const wxString& text) {
  wxArrayString out;
  wxString rest = text;
  while (!rest.empty()) {
    const int comma = rest.Find(',');
    if (comma == wxNOT_FOUND) {
      out.Add(rest);
      break;
    }
    out.Add(rest.Left(size_t(comma)));
    rest = rest.Mid(size_t(comma) + 1);
  }
  return out;
}

wxString FormatFavourites(const wxArrayString& ids) {
  wxString out;
  for (const wxString& id : ids)
    if (!id.empty()) out << id << ",";
  return out;
}

wxArrayString ReadFavouritesFile(const wxString& path) {
  wxLogNull quiet;  // a missing or damaged file is an empty list, without the toolkit's alerts
  struct stat st;
  const wxScopedCharBuffer name = path.fn_str();
  if (lstat(name.data(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFavouritesFileBytes)
    return wxArrayString();
  wxFFile in;
  if (!in.Open(path, "rb")) return wxArrayString();
  std::string bytes(size_t(st.st_size), '\0');
  if (!bytes.empty() && in.Read(&bytes[0], bytes.size()) != bytes.size()) return wxArrayString();
  if (bytes.find('\0') != std::string::npos || !IsValidUtf8(bytes)) return wxArrayString();
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  wxFileConfig config(stream, wxConvUTF8);
  config.SetExpandEnvVars(false);
  wxString value;
  if (!config.Read(kFavouritesKey, &value)) return wxArrayString();
  return ParseFavourites(value);
}

bool WriteFavouritesFile(const wxString& path, const wxArrayString& ids) {
  wxLogNull quiet;
  const wxString folder = wxFileName(path).GetPath();
  if (!folder.empty() && !wxDirExists(folder) && !wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL)) return false;
  wxMemoryInputStream empty("", 0);
  wxFileConfig config(empty, wxConvUTF8);
  config.SetExpandEnvVars(false);
  config.Write(kFavouritesKey, FormatFavourites(ids));
  // A temporary file beside the target renamed over it: a planted link is replaced, never followed.
  wxTempFileOutputStream out(path);
  if (!out.IsOk() || !config.Save(out, wxConvUTF8) || !out.Commit()) {
    out.Discard();
    return false;
  }
  return true;
}

wxArrayInt CategoryDigits(const wxString& text) {
  wxArrayInt out;
  for (wxUniChar c : text) out.Add(c >= '0' && c <= '9' ? int(c.GetValue() - '0') : 0);
  return out;
}

int BrowserListForTab(int tab, const wxArrayInt& digits) {
  if (tab >= 1 && tab <= 4) return size_t(tab - 1) < digits.GetCount() ? digits[size_t(tab - 1)] + 1 : 0;
  if (tab == 6) return 8;
  return 0;
}

wxArrayInt SettingsOrder(const wxArrayInt& digits) {
  wxArrayInt out;
  for (int d : digits) out.Add(d);
  for (int n = 0; n <= 6; ++n)
    if (digits.Index(n) == wxNOT_FOUND) out.Add(n);
  return out;
}

wxString CategoryTitleKey(int n) {
  static const char* const kNames[] = {"Traditional", "Stylizing", "Landscape", "Portrait",
                                       "Wedding",     "Nature",    "Artistic"};
  if (n < 0 || n > 6) return wxString();
  return wxString("@VUROziz.Toolbar.FilterbrowserTabCtrl.CategoryName.") + kNames[n];
}

int OkEndCode(bool brushDisabled, bool smartObject, long layerPreference) {
  if (brushDisabled || smartObject) return 5100;
  return layerPreference != 0 ? 5103 : 5100;
}

int ColourModelOfMode(int mode) {
  switch (mode) {
    case 4:
    case 13:
      return 1;
    case 1:
    case 10:
      return 2;
    case 9:
    case 12:
      return 3;
    default:
      return 0;
  }
}

wxString TwinButtonName(const wxString& name) {
  if (name.EndsWith("Small")) return name.Left(name.length() - 5);
  return name + "Small";
}

bool SplitControlName(const wxString& name, wxString* filterId, wxString* path) {
  if (!name.Contains("::") || !name.Contains(".")) return false;
  const size_t dot = size_t(name.Find('.'));
  if (filterId) *filterId = name.Left(dot);
  if (path) *path = name.Mid(dot + 1);
  return true;
}

}  // namespace vuroziz
