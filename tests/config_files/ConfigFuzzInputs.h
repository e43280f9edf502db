// The readers of files from outside, each fed any bytes as its file: shared by the fuzz targets
// (fuzz/config_*) and by the test that replays their kept inputs (tests/config_files/corpus).
// Each reader must end with a result; a toolkit assertion is a finding (the caller's assertion
// handler reports it), and so is a crash or a sanitizer report.
#ifndef TAV_CONFIG_FUZZ_INPUTS_H
#define TAV_CONFIG_FUZZ_INPUTS_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <wx/fileconf.h>

#include "ConfigText.h"
#include "FavoritesFile.h"
#include "HostPickerModel.h"
#include "QuickSaveSlots.h"
#include "SectionConfig.h"
#include "pl/plist.h"

namespace config_fuzz {

// A private folder for the files the readers are given, made once per process under $TMPDIR (a
// memory file system keeps the fuzz targets' thousands of writes a second off the disk), else /tmp.
inline const std::string& Folder() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::string parent = tmp && *tmp == '/' ? tmp : "/tmp";
    std::string pattern = parent + "/tav-config-fuzz-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : parent;
  }();
  return dir;
}

inline std::string Put(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = Folder() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return path;
}

// The favourites file, as the user's copy over a system copy of the same bytes.
inline void FavoritesInput(const uint8_t* data, size_t size) {
  const std::string user = Folder() + "/fav-user", system = Folder() + "/fav-system";
  mkdir(user.c_str(), 0700);
  mkdir(system.c_str(), 0700);
  Put("fav-user/com.tav.fuzz.favs", data, size);
  Put("fav-system/com.tav.fuzz.favs", data, size);
  const wxArrayString ids = favorites::Read("com.tav.fuzz", favorites::Folders{system, user});
  // What was read writes back and reads again as the same list.
  if (!favorites::Write("com.tav.fuzz", ids, favorites::Folders{system, user})) return;
  if (favorites::Format(favorites::Read("com.tav.fuzz", favorites::Folders{system, user})) != favorites::Format(ids))
    std::abort();
}

// A preferences file as both the user's and the system's copy.
inline void PreferencesInput(const uint8_t* data, size_t size) {
  const std::string local = Put("prefs-local", data, size), global = Put("prefs-global", data, size);
  std::unique_ptr<wxFileConfig> config(configtext::OpenPreferences("Fuzz", "Tav", local, global));
  wxString name;
  long cookie = 0;
  for (bool more = config->GetFirstEntry(name, cookie); more; more = config->GetNextEntry(name, cookie))
    config->Read(name, wxString());
  config->Write("written", 1L);
}

// A quick-save slot file.
inline void QuickSaveInput(const uint8_t* data, size_t size) {
  const std::string folder = Folder() + "/slots";
  mkdir(folder.c_str(), 0700);
  Put("slots/Fuzz.qss", data, size);
  std::unique_ptr<wxFileConfig> config = quicksave::OpenSlotFile("lup3::Fuzz", folder, Folder());
  if (!config) return;
  for (int slot = 1; slot <= 4; ++slot) config->Read(wxString::Format("__SLOTNAME%d", slot), wxString());
}

// A palette section file.
inline void SectionInput(const uint8_t* data, size_t size) {
  const std::string path = Put("section.config", data, size);
  std::string why;
  daub::ReadSectionFile(wxString::FromUTF8(path), false, wxString::FromUTF8(Folder()), "en", nullptr, &why);
}

// The installer's hosts file, its hosts collected on a machine without applications.
class NoMachine : public hostpicker::Environment {
 public:
  std::vector<std::string> ListFolder(const std::string&) override { return {}; }
  std::string FindApplication(const std::string&) override { return ""; }
  bool IsFile(const std::string&) override { return false; }
  pl::Plist ApplicationInfo(const std::string&) override { return pl::Plist::Dict(); }
  std::string PreferencesFolder() override { return "/nonexistent"; }
  std::string SupportFolder() override { return "/nonexistent"; }
};

inline void HostsInput(const uint8_t* data, size_t size) {
  const std::string path = Put("hosts.plist", data, size);
  pl::Plist hosts;
  if (hostpicker::ReadHostsFile(path, &hosts) != hostpicker::ReadStatus::Ok) return;
  NoMachine machine;
  const std::vector<hostpicker::Host> found = hostpicker::CollectHosts(hosts, machine, "/default.png");
  hostpicker::WithHosts(hosts, found);
}

}  // namespace config_fuzz

#endif  // TAV_CONFIG_FUZZ_INPUTS_H
