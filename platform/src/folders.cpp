// XDG base directories.
#include "pl/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace pl {
namespace {

// Keeps a lone slash, so "/a//" becomes "/a" and "//" becomes "/".
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// An absolute value of the variable, else "".
std::string AbsoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || v[0] != '/') return std::string();
  return StripTrailingSlashes(v);
}

}  // namespace

// HOME wins if it is not empty, then the password database entry of the real user, then "/". The
// result is therefore never empty.
std::string HomeDir() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return StripTrailingSlashes(home);
  // getpwuid_r puts the strings that pw points to into this buffer, so pw_dir has to be copied
  // into the result before the buffer goes away.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    return StripTrailingSlashes(found->pw_dir);
  }
  return "/";
}

static std::string UnderHome(const char* rest) {
  std::string home = HomeDir();
  // A home of "/" is emptied before joining, which gives "/.config" and not "//.config".
  if (home == "/") home.clear();
  return home + rest;
}

std::string UserConfigDir() {
  std::string dir = AbsoluteEnv("XDG_CONFIG_HOME");
  return dir.empty() ? UnderHome("/.config") : dir;
}

// Returns only the first absolute entry of the list, whether or not it exists:
// "rel::/opt/xdg/:/srv" gives "/opt/xdg". With no such entry the result is /etc/xdg.
std::string SystemConfigDir() {
  const char* v = std::getenv("XDG_CONFIG_DIRS");
  if (v != nullptr) {
    std::string all(v);
    size_t start = 0;
    while (start <= all.size()) {
      size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      std::string entry = all.substr(start, end - start);
      if (!entry.empty() && entry[0] == '/') return StripTrailingSlashes(entry);
      start = end + 1;
    }
  }
  return "/etc/xdg";
}

std::string UserDataDir() {
  std::string dir = AbsoluteEnv("XDG_DATA_HOME");
  return dir.empty() ? UnderHome("/.local/share") : dir;
}

}  // namespace pl
