/*
 * Turns a plug-in bundle directory into a loaded library and its entry function. LoadFilterPlugin
 * first calls ReadBundleInfo for the checked executable name, then looks for that file, opens it
 * and fetches `main`. Both functions return false with a message in *error and write their result
 * only on success, so a failed call leaves the caller's struct as it was.
 */
#include "standin/engine/loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "pl/plist.h"

namespace standin {
namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool ReadBundleInfo(const std::string& bundlePath, BundleInfo* info, std::string* error) {
  // Trailing slashes go, so /a/b// becomes /a/b, but a lone / is kept.
  std::string path = bundlePath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::string plistPath = path + "/Info.plist";
  if (!IsRegularFile(plistPath)) {
    *error = "cannot read " + plistPath + ": not a plug-in bundle";
    return false;
  }
  pl::Plist plist;
  std::string why;
  if (!pl::Plist::ReadFile(plistPath, &plist, &why) || !plist.IsDict()) {
    *error = plistPath + ": not a property list" + (why.empty() ? std::string() : ": " + why);
    return false;
  }
  BundleInfo out;
  out.path = path;
  for (const std::string& key : plist.Keys())
    if (plist.Find(key)->IsString()) out.keys[key] = plist.Find(key)->AsString();
  // operator[] adds an empty string for an absent key, so these three keys are in out.keys
  // afterwards even when the file lacks them.
  out.identifier = out.keys["BundleIdentifier"];
  out.executable = out.keys["BundleExecutable"];
  out.kind = out.keys["PluginKind"];
  // The executable name comes from a file: keep it a plain name so it cannot reach outside the bundle.
  if (out.executable.empty() || out.executable.find('/') != std::string::npos ||
      out.executable == "." || out.executable == "..") {
    *error = plistPath + ": BundleExecutable must name a library file inside the bundle";
    return false;
  }
  *info = out;
  return true;
}

bool LoadFilterPlugin(const std::string& bundlePath, LoadedPlugin* plugin, std::string* error) {
  LoadedPlugin out;
  if (!ReadBundleInfo(bundlePath, &out.info, error)) return false;
  const std::string direct = out.info.path + "/" + out.info.executable;
  const std::string inLib = out.info.path + "/lib/" + out.info.executable;
  // The bundle's top level wins over lib/ when both hold the file.
  if (IsRegularFile(direct)) {
    out.libraryPath = direct;
  } else if (IsRegularFile(inLib)) {
    out.libraryPath = inLib;
  } else {
    *error = out.info.path + ": the bundle holds no library " + out.info.executable;
    return false;
  }
  dlerror();
  // RTLD_NOW makes unresolved functions fail here, not in the middle of a filter run; RTLD_LOCAL
  // keeps this library's symbols from resolving those of libraries loaded later.
  out.library = dlopen(out.libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (out.library == nullptr) {
    const char* why = dlerror();
    *error = "cannot load " + out.libraryPath + ": " + (why ? why : "unknown error");
    return false;
  }
  // Looked up on the library's own handle: the host's `main` must never answer.
  void* sym = dlsym(out.library, "main");
  if (sym == nullptr) {
    *error = out.libraryPath + ": the plug-in exports no entry `main`";
    return false;  // the library stays loaded, as every plug-in does
  }
  out.entry = reinterpret_cast<PluginMainProc>(sym);
  *plugin = out;
  return true;
}

}  // namespace standin
