// Loading a filter plug-in bundle: "<name>.plugin/" holding Info.plist and the shared object
// (directly or in lib/). The library is opened with RTLD_NOW | RTLD_LOCAL and its entry is looked
// up on that handle only, never through the global scope, because the host has a `main` of its own.
// Plug-ins are never unloaded: their timers and static data live in the library.
#ifndef STANDIN_ENGINE_LOADER_H
#define STANDIN_ENGINE_LOADER_H

#include <cstdint>
#include <map>
#include <string>

struct FilterRecord;

namespace standin {

// The entry as plug-ins export it: int main(int16 selector, FilterRecord*, intptr* data, int16* result).
using PluginMainProc = int (*)(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result);

struct BundleInfo {
  std::string path;            // the bundle folder, without a trailing '/'
  std::string identifier;      // BundleIdentifier
  std::string executable;      // BundleExecutable: a plain file name
  std::string kind;            // PluginKind
  std::map<std::string, std::string> keys;  // every <key>/<string> pair of the plist
};

// Reads "<bundle>/Info.plist". False with a message when it is missing, unreadable, names no
// executable, or names one that is not a plain file name inside the bundle.
bool ReadBundleInfo(const std::string& bundlePath, BundleInfo* info, std::string* error);

struct LoadedPlugin {
  BundleInfo info;
  std::string libraryPath;
  void* library = nullptr;
  PluginMainProc entry = nullptr;
};

// Opens the bundle's library and finds `main` in it. False with a message naming the bundle on any
// failure (no plist, no library, dlopen error, no `main`).
bool LoadFilterPlugin(const std::string& bundlePath, LoadedPlugin* plugin, std::string* error);

}  // namespace standin

#endif
