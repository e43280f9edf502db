/*
 * Looks an application folder up by name in the colon-separated directories of PL_APPLICATION_DIRS
 * and returns the first match, or "" when there is none. The variable is read again on each call,
 * so nothing is cached.
 */
#include "pl/applications.h"

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

namespace pl {

std::string FindApplication(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return "";
  const char* dirs = std::getenv("PL_APPLICATION_DIRS");
  if (!dirs) return "";
  std::istringstream list(dirs);
  std::string dir;
  while (std::getline(list, dir, ':')) {
    // Relative entries are skipped, so the result does not depend on the working directory.
    if (dir.empty() || dir[0] != '/') continue;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const std::string candidate = (dir == "/" ? "" : dir) + "/" + name + ".app";
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return candidate;
  }
  return "";
}

}  // namespace pl
