/*
 * Turns the dictionary of the hosts file into a list of hosts and puts such a list back into the
 * file. ReadHostsFile checks and parses the file; CollectHosts then walks its numbered entries and
 * asks GetIconPath, for each one it takes, which icon belongs to it and whether it is listed. The
 * rules reach the machine through the Environment passed in, not directly. WriteBack reads the
 * file afresh before it replaces the host entries, so no state is held between calls.
 */
#include "HostPickerModel.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pl/applications.h"
#include "pl/folders.h"

namespace hostpicker {

namespace {

bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Leading decimal number of a text, the way the scripts' numbers stored as text are read.
int64_t LeadingNumber(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t value = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    // Stops before the next digit could overflow: up to 922337203685477579 the step below gives at
    // most 9223372036854775799, which fits. A larger number saturates, by its sign, to INT64_MIN
    // or INT64_MAX.
    if (value > (INT64_MAX - 9) / 10) return negative ? INT64_MIN : INT64_MAX;
    value = value * 10 + (s[i] - '0');
  }
  return negative ? -value : value;
}

// The first name in `folder` that holds `word`; "" when none does.
std::string FirstEntryWith(Environment& env, const std::string& folder, const char* word) {
  for (const std::string& entry : env.ListFolder(folder)) {
    if (Contains(entry, word)) return entry;
  }
  return "";
}

// A host shown only when its per-user entry and its application are both there.
std::string PerUserRule(Environment& env, const std::string& folder, const char* entryWord, const char* app,
                        bool* shown) {
  *shown = false;
  // The per-user entry is tested first, so the application is not searched for when the user has
  // none. Both failures leave *shown false and give an empty path, for which GetIconPath uses the
  // default icon.
  if (FirstEntryWith(env, folder, entryWord).empty()) return "";
  const std::string path = env.FindApplication(app);
  if (path.empty()) return "";
  *shown = true;
  return path;
}

}  // namespace

// ---- the machine ----

std::vector<std::string> SystemEnvironment::ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // readdir gives names in no set order; sorting makes the first match in FirstEntryWith and the
  // last match in GetIconPath the same on each run.
  std::sort(names.begin(), names.end());
  return names;
}

std::string SystemEnvironment::FindApplication(const std::string& name) {
  std::string app = name;
  if (EndsWith(app, ".app")) app.resize(app.size() - 4);
  return pl::FindApplication(app);
}

bool SystemEnvironment::IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

pl::Plist SystemEnvironment::ApplicationInfo(const std::string& appPath) {
  pl::Plist info;
  if (!pl::Plist::ReadFile(appPath + "/Info.plist", &info) || !info.IsDict()) return pl::Plist::Dict();
  return info;
}

std::string SystemEnvironment::PreferencesFolder() { return pl::UserConfigDir(); }
std::string SystemEnvironment::SupportFolder() { return pl::UserDataDir(); }

// ---- the hosts file ----

ReadStatus ReadHostsFile(const std::string& path, pl::Plist* out, std::string* why) {
  auto refuse = [&](ReadStatus status, const std::string& what) {
    if (why) *why = path + ": " + what;
    return status;
  };
  // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a link, and O_NONBLOCK
  // keeps it from waiting on a pipe that has no writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return refuse(ReadStatus::Missing, "not there");
    if (errno == ELOOP) return refuse(ReadStatus::Refused, "is a link");
    return refuse(ReadStatus::Refused, std::strerror(errno));
  }
  struct stat st {};
  std::string text;
  ReadStatus status = ReadStatus::Ok;
  std::string what;
  // The checks run on the open descriptor, not on the path, so they hold for the very file that is
  // read below even if the path is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    status = ReadStatus::Refused;
    what = "not a regular file";
  } else if (st.st_uid != geteuid() && st.st_uid != 0) {
    status = ReadStatus::Refused;
    what = "owned by another user";
  } else if (st.st_size > kMaxHostsFileBytes) {
    status = ReadStatus::Refused;
    what = "too large";
  } else {
    char buf[16384];
    for (;;) {
      const ssize_t got = read(fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        status = ReadStatus::Damaged;
        what = std::strerror(errno);
        break;
      }
      if (got == 0) break;
      text.append(buf, static_cast<size_t>(got));
      // The size is tested again while reading, since the file may grow after fstat; the text
      // passes the limit by at most one buffer before the loop ends.
      if (static_cast<int64_t>(text.size()) > kMaxHostsFileBytes) {
        status = ReadStatus::Refused;
        what = "too large";
        break;
      }
    }
  }
  close(fd);
  if (status != ReadStatus::Ok) return refuse(status, what);
  pl::Plist doc;
  std::string error;
  if (!pl::Plist::Parse(text, &doc, &error)) return refuse(ReadStatus::Damaged, error);
  // *out is assigned only once the text has parsed and proved to be a dictionary, so with any
  // other status the caller's value is unchanged.
  if (!doc.IsDict()) return refuse(ReadStatus::Damaged, "not a dictionary");
  *out = std::move(doc);
  return ReadStatus::Ok;
}

int64_t NumberValue(const pl::Plist& dict, const std::string& key) {
  const pl::Plist* v = dict.Find(key);
  if (!v) return 0;
  if (v->IsInteger()) return v->AsInteger();
  if (v->IsBool()) return v->AsBool() ? 1 : 0;
  if (v->IsString()) return LeadingNumber(v->AsString());
  return 0;
}

std::string TextValue(const pl::Plist& dict, const std::string& key, bool* present) {
  const pl::Plist* v = dict.Find(key);
  if (present) *present = v && (v->IsString() || v->IsInteger());
  if (!v) return "";
  if (v->IsString()) return v->AsString();
  if (v->IsInteger()) return std::to_string(v->AsInteger());
  return "";
}

int64_t HostCount(const pl::Plist& hosts) {
  return std::clamp<int64_t>(NumberValue(hosts, "Count"), 0, kMaxHosts);
}

// ---- the host-word rules ----

IconChoice GetIconPath(const std::string& folder, const std::string& name, Environment& env,
                       const std::string& defaultIcon) {
  // The order of the tests matters, for a name can hold several of the words: "Photoshop Elements
  // 8" must meet "Elements" before "Photoshop", or it would be looked for as "Adobe Photoshop
  // Elements 8.app".
  IconChoice choice;
  choice.shown = !Contains(name, "*");
  std::string app;
  // The host's folder is taken to lie beside its application: "/x/Plug-ins" and the name
  // "Photoshop CS4" give "/x/Plug-ins/../Adobe Photoshop CS4.app".
  const std::string parent = folder + "/../";
  if (Contains(name, "Custom")) {
    for (const std::string& entry : env.ListFolder(parent)) {
      if (Contains(entry, "Photoshop") && Contains(entry, ".app")) app = parent + "/" + entry;
    }
  } else if (Contains(name, "Elements")) {
    app = parent + "Adobe Photoshop Elements.app";
  } else if (Contains(name, "Photoshop")) {
    app = parent + "Adobe " + name + ".app";
  } else if (Contains(name, "Bridge")) {
    static const struct {
      const char* name;
      const char* app;
    } kBridges[] = {{"Bridge", "Bridge.app"},
                    {"Bridge CS3", "Bridge CS3.app"},
                    {"Bridge CS4", "Adobe Bridge CS4.app"},
                    {"Bridge CS5", "Adobe Bridge CS5.app"}};
    for (const auto& b : kBridges) {
      // The whole name must match; "Bridge CS6" is in no row, so app stays empty and the default
      // icon is used.
      if (name == b.name) app = env.FindApplication(b.app);
    }
  } else if (Contains(name, "Lightroom 2")) {
    // PerUserRule writes choice.shown itself, so for these hosts its result replaces the "*" test
    // above.
    app = PerUserRule(env, env.PreferencesFolder(), "com.adobe.Lightroom2.plist", "Adobe Lightroom 2.app",
                      &choice.shown);
  } else if (!Contains(name, "Lightroom 3")) {
    if (Contains(name, "Aperture")) {
      app = PerUserRule(env, env.SupportFolder(), "Aperture", "Aperture.app", &choice.shown);
    }
  } else {
    app = PerUserRule(env, env.PreferencesFolder(), "com.adobe.Lightroom3.plist", "Adobe Lightroom 3.app",
                      &choice.shown);
  }

  // The application's own icon: a picture named by its Info.plist among its resources.
  if (!app.empty()) {
    const std::string iconName = env.ApplicationInfo(app).GetString("CFBundleIconFile");
    // The icon name is joined to a path, so one with a slash, or "." or "..", is dropped to keep
    // the result directly inside Resources.
    if (!iconName.empty() && iconName.find('/') == std::string::npos && iconName != "." && iconName != "..") {
      const std::string base = app + "/Resources/" + iconName;
      for (const std::string& candidate : {base, base + ".png"}) {
        if (env.IsFile(candidate)) {
          choice.icon = candidate;
          return choice;
        }
      }
    }
  }
  choice.icon = defaultIcon;
  return choice;
}

std::vector<Host> CollectHosts(const pl::Plist& hosts, Environment& env, const std::string& defaultIcon) {
  std::vector<Host> out;
  const int64_t count = HostCount(hosts);
  for (int64_t i = 0; i < count; ++i) {
    bool hasName = false, hasFolder = false;
    // Entry i takes two keys, name then folder: i = 0 reads "1" and "2", i = 1 reads "3" and "4".
    const std::string name = TextValue(hosts, std::to_string(2 * i + 1), &hasName);
    const std::string folder = TextValue(hosts, std::to_string(2 * i + 2), &hasFolder);
    if (!hasName || !hasFolder || folder == kNoEntry) continue;
    const IconChoice icon = GetIconPath(folder, name, env, defaultIcon);
    // Hosts with shown false are kept as well, since the write-back must put them into the file
    // again.
    out.push_back({name, folder, icon.icon, icon.shown});
  }
  return out;
}

// ---- the write-back ----

pl::Plist WithHosts(pl::Plist file, const std::vector<Host>& hosts) {
  // The old entries by key value rather than by counting up to "Count", which may be huge. The
  // kept entries are copied into a new dictionary: one pass, whatever the number of keys.
  const int64_t oldCount = std::max<int64_t>(NumberValue(file, "Count"), 0);
  pl::Plist out = pl::Plist::Dict();
  for (const std::string& key : file.Keys()) {
    if (key == "Count") continue;
    // Only keys in the form std::to_string gives are candidates, so "007" is kept. INT64_MAX has
    // 19 digits, hence the length limit.
    if (!key.empty() && key.size() <= 19 && key[0] != '0' &&
        std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const int64_t k = std::strtoll(key.c_str(), nullptr, 10);  // saturates: 19 digits may pass INT64_MAX
      // A Count of 2 drops "1" to "4" and keeps "5". The first test avoids doubling an oldCount
      // that would overflow; such a count covers all positive keys.
      if (k >= 1 && (oldCount > INT64_MAX / 2 || k <= 2 * oldCount)) continue;
    }
    out.Set(key, std::move(*file.Find(key)));
  }
  int64_t m = 0;
  for (const Host& h : hosts) {
    out.Set(std::to_string(2 * m + 1), pl::Plist::String(h.name));
    out.Set(std::to_string(2 * m + 2), pl::Plist::String(h.folder));
    ++m;
  }
  // The hosts are renumbered without gaps: three give keys "1" to "6" and Count "3", whatever
  // numbers they had before.
  out.Set("Count", pl::Plist::String(std::to_string(m)));
  return out;
}

WriteStatus WriteBack(const std::string& path, const std::vector<Host>& hosts, std::string* why) {
  pl::Plist file = pl::Plist::Dict();
  // The file is read again rather than kept from the first reading, so other keys that changed in
  // between are preserved.
  const ReadStatus read = ReadHostsFile(path, &file, why);
  if (read == ReadStatus::Refused || read == ReadStatus::Damaged) return WriteStatus::NotWritten;
  if (read == ReadStatus::Missing) file = pl::Plist::Dict();
  if (!WithHosts(std::move(file), hosts).WriteFile(path, why, kMaxHostsFileBytes)) return WriteStatus::NotWritten;
  return WriteStatus::Written;
}

// With 5 rows, -2 gives 0, 5 gives 4 and 3 stays 3.
int ClampRow(int row, int rowCount) {
  if (row < 0 || rowCount <= 0) return 0;
  return row >= rowCount ? rowCount - 1 : row;
}

}  // namespace hostpicker
