// The files of a fuzz target's seed and findings folder under the source tree, for the suites that
// replay them.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace tavtest {

// (name, bytes) of every file in TAV_SOURCE_DIR/folder, by name; empty when the folder or the
// variable is missing, which the caller's "replayed something" check then reports.
inline std::vector<std::pair<std::string, std::string>> CorpusFiles(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  const char* source = std::getenv("TAV_SOURCE_DIR");
  if (!source) return files;
  const std::string dir = std::string(source) + "/" + folder;
  DIR* d = opendir(dir.c_str());
  if (!d) return files;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(dir + "/" + e->d_name, std::ios::binary);
    files.emplace_back(e->d_name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace tavtest
