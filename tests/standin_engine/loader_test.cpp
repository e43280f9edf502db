/*
 * Writes small bundles to temporary folders and checks what the loader reads from their Info.plist
 * and which error it reports for unusable ones. MakeBundle creates each folder and records it in
 * the shared folders object, whose destructor removes them when the program exits. No bundle gets
 * a library file, so loading is tested only through its refusals.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "standin/engine/loader.h"

namespace {

// The bundles' folders, gone when the tests end.
struct Folders {
  std::vector<std::string> made;
  ~Folders() {
    for (const std::string& d : made) std::system(("rm -rf '" + d + "'").c_str());
  }
} folders;

std::string MakeBundle(const std::string& plist) {
  char dir[] = "/tmp/tavloaderXXXXXX";
  // mkdtemp replaces the X's in dir itself, so dir must be a writable array, not a pointer to a
  // literal.
  if (!mkdtemp(dir)) return "/nonexistent/x.plugin";
  folders.made.push_back(dir);
  const std::string path = std::string(dir) + "/x.plugin";
  std::system(("mkdir -p '" + path + "'").c_str());
  // The temporary stream closes at the end of this statement, so the plist is on disk before the
  // caller reads it.
  std::ofstream(path + "/Info.plist") << plist;
  return path;
}

TEST(Loader, ReadsTheBundleKeys) {
  const std::string path = MakeBundle(
      "<plist><dict><key>BundleIdentifier</key><string>com.example.a&amp;b</string>\n"
      "<key>BundleExecutable</key> <string>x.so</string><key>PluginKind</key><string>filter</string>"
      "<key>Flag</key><true/></dict></plist>");
  standin::BundleInfo info;
  std::string error;
  // The added slash must be gone from info.path, which is compared with the bare path.
  ASSERT_TRUE(standin::ReadBundleInfo(path + "/", &info, &error)) << error;
  EXPECT_EQ(path, info.path);
  EXPECT_EQ("com.example.a&b", info.identifier);
  EXPECT_EQ("x.so", info.executable);
  EXPECT_EQ("filter", info.kind);
}

TEST(Loader, RefusesBundlesItCannotUse) {
  const struct {
    const char* plist;
    // Part of the expected message, so the rest of the wording may change.
    const char* why;
  } kCases[] = {
      {"<plist><dict><key>BundleExecutable</key><string>../../evil.so</string></dict></plist>", "inside the bundle"},
      {"<plist><dict><key>BundleIdentifier</key><string>a</string></dict></plist>", "inside the bundle"},
      {"<plist><dict><key>BundleExecutable</key><string>missing.so</string></dict></plist>", "holds no library"},
      {"<plist><dict><key>BundleExecutable</key>", "not a property list"},
  };
  for (const auto& c : kCases) {
    standin::LoadedPlugin plugin;
    std::string error;
    EXPECT_FALSE(standin::LoadFilterPlugin(MakeBundle(c.plist), &plugin, &error));
    EXPECT_NE(std::string::npos, error.find(c.why)) << error;
  }
  standin::LoadedPlugin plugin;
  std::string error;
  EXPECT_FALSE(standin::LoadFilterPlugin("/nonexistent/y.plugin", &plugin, &error));
  EXPECT_NE(std::string::npos, error.find("not a plug-in bundle")) << error;
}

}  // namespace
