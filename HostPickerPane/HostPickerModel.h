// The host picker's data, without windows: reading the hosts file that the installer's scripts
// write, the host-word rules that find each host's application and icon and decide whether it is
// listed, and the write-back when the user leaves the page.
//
// The hosts file sits in a folder every user can write to, so it is read as outside input: a link
// or a file owned by another user is refused, its size is bounded, a damaged file is reported
// rather than rewritten, and an entry with a missing name or folder is skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pl/plist.h"

namespace hostpicker {

constexpr const char* kHostsFileName = "TAV_LUP3_Hosts.plist";
constexpr const char* kNoEntry = "no entry";
// More entries than any machine has hosts; a larger "Count" is read as this many.
constexpr int64_t kMaxHosts = 4096;
// A hosts file larger than this is refused unread.
constexpr int64_t kMaxHostsFileBytes = 1 << 20;
// Polling for the scripts: up to 900 ticks of 1/60 s.
constexpr int kWaitTicks = 900;

// What the rules ask of the machine; tests answer from tables.
class Environment {
 public:
  virtual ~Environment() = default;
  // The names in a folder (without "." and ".."), sorted; empty when it cannot be read.
  virtual std::vector<std::string> ListFolder(const std::string& folder) = 0;
  // The application "<name>.app" found by the system's finder, or "".
  virtual std::string FindApplication(const std::string& name) = 0;
  virtual bool IsFile(const std::string& path) = 0;
  // An application folder's Info.plist (an empty dictionary when absent or unreadable).
  virtual pl::Plist ApplicationInfo(const std::string& appPath) = 0;
  // The user's preferences folder and application-support folder.
  virtual std::string PreferencesFolder() = 0;
  virtual std::string SupportFolder() = 0;
};

// The machine itself: pl::FindApplication, the user's folders of the platform layer.
class SystemEnvironment : public Environment {
 public:
  std::vector<std::string> ListFolder(const std::string& folder) override;
  std::string FindApplication(const std::string& name) override;
  bool IsFile(const std::string& path) override;
  pl::Plist ApplicationInfo(const std::string& appPath) override;
  std::string PreferencesFolder() override;
  std::string SupportFolder() override;
};

enum class ReadStatus { Ok, Missing, Refused, Damaged };

// Reads the hosts file: a regular file, not a link, owned by the current user or by root, at most
// kMaxHostsFileBytes, whose document is a dictionary. `why` says what was wrong otherwise.
ReadStatus ReadHostsFile(const std::string& path, pl::Plist* out, std::string* why = nullptr);

// A number as the scripts may store it: an integer, a boolean, or text read like a leading
// decimal number ("12a" gives 12, "" and "x" give 0). Missing keys give 0.
int64_t NumberValue(const pl::Plist& dict, const std::string& key);
// A text value: strings as they are, integers in decimal; "" for anything else. `present` tells
// whether the key holds a string or an integer.
std::string TextValue(const pl::Plist& dict, const std::string& key, bool* present = nullptr);

// "Count", clamped into 0..kMaxHosts.
int64_t HostCount(const pl::Plist& hosts);

// One installed host: name, plug-in folder, icon file, and whether the page lists it.
struct Host {
  std::string name;
  std::string folder;
  std::string icon;
  bool shown = false;
  bool operator==(const Host& o) const {
    return name == o.name && folder == o.folder && icon == o.icon && shown == o.shown;
  }
};

struct IconChoice {
  std::string icon;
  bool shown = false;
};

// The host-word rules: which application belongs to the host, whether the host is listed, and
// the icon (the application's own, else `defaultIcon`).
IconChoice GetIconPath(const std::string& folder, const std::string& name, Environment& env,
                       const std::string& defaultIcon);

// Every entry of the file whose folder is not "no entry", in file order, with the rules applied.
std::vector<Host> CollectHosts(const pl::Plist& hosts, Environment& env, const std::string& defaultIcon);

// The file as it is written back: the old numbered entries (1 .. 2 x its "Count") and "Count"
// removed, then every collected host (listed or not) under 2m+1 and 2m+2, and "Count" as text.
// Every other key stays.
pl::Plist WithHosts(pl::Plist file, const std::vector<Host>& hosts);

enum class WriteStatus { Written, NotWritten };
// Reads the file again and writes it back with `hosts`. A file that is refused or damaged is left
// as it is; a missing one is created. Nothing is written when the new text would be over
// kMaxHostsFileBytes, which the next reading would refuse.
WriteStatus WriteBack(const std::string& path, const std::vector<Host>& hosts, std::string* why = nullptr);

// A row index moved by the arrow keys, clamped into the table (0 when the table is empty).
int ClampRow(int row, int rowCount);

}  // namespace hostpicker
