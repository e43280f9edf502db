#include "standin/engine/loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace standin {
namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Trimmed(std::string s) {
  const char* ws = " \t\r\n";
  s.erase(0, s.find_first_not_of(ws));
  const size_t end = s.find_last_not_of(ws);
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

std::string XmlUnescape(const std::string& s) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    bool replaced = false;
    if (s[i] == '&') {
      for (const auto& e : kEntities) {
        const size_t n = std::char_traits<char>::length(e.first);
        if (s.compare(i, n, e.first) == 0) {
          out += e.second;
          i += n;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += s[i++];
  }
  return out;
}

// The bundle plists are flat dictionaries of <key>K</key><string>V</string> pairs; that is all the
// loader needs, so it reads them without a general XML parser.
void ParseFlatPlist(const std::string& text, std::map<std::string, std::string>* keys) {
  size_t pos = 0;
  while (true) {
    const size_t k0 = text.find("<key>", pos);
    if (k0 == std::string::npos) return;
    const size_t k1 = text.find("</key>", k0);
    if (k1 == std::string::npos) return;
    const std::string key = XmlUnescape(Trimmed(text.substr(k0 + 5, k1 - k0 - 5)));
    pos = k1 + 6;
    const size_t next = text.find_first_not_of(" \t\r\n", pos);
    if (next != std::string::npos && text.compare(next, 8, "<string>") == 0) {
      const size_t v1 = text.find("</string>", next);
      if (v1 == std::string::npos) return;
      (*keys)[key] = XmlUnescape(text.substr(next + 8, v1 - next - 8));
      pos = v1 + 9;
    }
  }
}

}  // namespace

bool ReadBundleInfo(const std::string& bundlePath, BundleInfo* info, std::string* error) {
  std::string path = bundlePath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::string plistPath = path + "/Info.plist";
  std::ifstream in(plistPath, std::ios::binary);
  if (!in) {
    *error = "cannot read " + plistPath + ": not a plug-in bundle";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  BundleInfo out;
  out.path = path;
  ParseFlatPlist(text.str(), &out.keys);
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
  if (IsRegularFile(direct)) {
    out.libraryPath = direct;
  } else if (IsRegularFile(inLib)) {
    out.libraryPath = inLib;
  } else {
    *error = out.info.path + ": the bundle holds no library " + out.info.executable;
    return false;
  }
  dlerror();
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
