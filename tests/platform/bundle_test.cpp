#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pl/bundle.h"
#include "pl/plist.h"

namespace fs = std::filesystem;

namespace {

using Entry = int (*)(const char* what, char* out, int outSize);

std::string BundlesDir() {
  const char* d = std::getenv("PL_TEST_BUNDLES_DIR");
  return d ? d : "";
}

std::string ExeDir() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return fs::path(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0)).parent_path().string();
}

std::string Ask(Entry entry, const char* what) {
  char out[512];
  entry(what, out, sizeof out);
  return out;
}

// Loads the two test bundles once, alpha first, the way a host loads plug-ins: local scope, and
// the entry looked up on each library's own handle.
class BundleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_FALSE(BundlesDir().empty());
    for (int i = 0; i < 2; ++i) {
      const std::string so = BundlesDir() + "/PlTest" + kNames[i] + ".plugin/PlTest" + kNames[i] + ".so";
      handles_[i] = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
      ASSERT_NE(handles_[i], nullptr) << dlerror();
      entries_[i] = reinterpret_cast<Entry>(dlsym(handles_[i], "main"));
      ASSERT_NE(entries_[i], nullptr);
    }
  }
  static std::string BundlePath(int i) { return BundlesDir() + "/PlTest" + kNames[i] + ".plugin"; }

  static constexpr const char* kNames[2] = {"Alpha", "Beta"};
  static void* handles_[2];
  static Entry entries_[2];
};
void* BundleTest::handles_[2];
Entry BundleTest::entries_[2];

TEST_F(BundleTest, EachPluginFindsItsOwnBundle) {
  ASSERT_NE(entries_[0], entries_[1]);  // "main" of each library, not the program's
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Ask(entries_[i], "path"), BundlePath(i));
    EXPECT_EQ(Ask(entries_[i], "greeting"), std::string("Hello from ") + kNames[i]);
  }
  EXPECT_EQ(Ask(entries_[1], "quote"), "say \"beta\"");
  EXPECT_EQ(Ask(entries_[0], "no such key"), "no such key");
}

TEST_F(BundleTest, AllLoadedStartsWithTheMainBundleThenLoadOrder) {
  const std::vector<pl::Bundle> all = pl::Bundle::AllLoaded();
  ASSERT_GE(all.size(), 3u);
  EXPECT_TRUE(all[0].IsMain());
  EXPECT_EQ(all[0].Path(), ExeDir());
  int alpha = -1, beta = -1;
  for (size_t i = 1; i < all.size(); ++i) {
    EXPECT_FALSE(all[i].IsMain());
    if (all[i].Path() == BundlePath(0)) alpha = static_cast<int>(i);
    if (all[i].Path() == BundlePath(1)) beta = static_cast<int>(i);
  }
  ASSERT_GT(alpha, 0);
  EXPECT_GT(beta, alpha);

  const pl::Bundle b = pl::Bundle::FindLoaded("com.tavsoftware.test.beta");
  EXPECT_EQ(b.Path(), BundlePath(1));
  EXPECT_EQ(b.Identifier(), "com.tavsoftware.test.beta");
  EXPECT_EQ(b.Executable(), "PlTestBeta.so");
  EXPECT_EQ(b.PluginKind(), "filter");
}

TEST_F(BundleTest, UnknownIdentifierGivesTheMainBundle) {
  for (const char* id : {"com.tavsoftware.test.none", "com.tavsoftware.test.Alpha",
                         "com.tavsoftware.test.alpha ", "", static_cast<const char*>(nullptr)}) {
    const pl::Bundle b = pl::Bundle::FindLoaded(id);
    EXPECT_TRUE(b.IsMain()) << (id ? id : "(null)");
    EXPECT_EQ(b.Path(), ExeDir());
  }
  const pl::BundleStandardPaths paths("com.tavsoftware.test.none");
  EXPECT_EQ(paths.GetBundlePath(), ExeDir());
  EXPECT_EQ(paths.LocalizedString("greeting"), "greeting");
}

// A bundle whose library lies in lib/ is found through the library's parent folder; the first
// bundle with an identifier wins over a later one with the same identifier.
TEST_F(BundleTest, LibraryInLibFolderAndFirstMatchWins) {
  char tmpl[] = "/tmp/pl-bundle-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path root(tmpl);
  const fs::path gamma = root / "Gamma.plugin";
  fs::create_directories(gamma / "lib");
  fs::copy_file(BundlePath(0) + "/PlTestAlpha.so", gamma / "lib" / "Gamma.so");
  pl::Plist info;
  info.Set("BundleIdentifier", pl::Plist::String("com.tavsoftware.test.gamma"));
  info.Set("BundleExecutable", pl::Plist::String("lib/Gamma.so"));
  ASSERT_TRUE(info.WriteFile((gamma / "Info.plist").string()));
  // A second copy claiming alpha's identifier, loaded after alpha.
  const fs::path twin = root / "Twin.plugin";
  fs::create_directories(twin);
  fs::copy_file(BundlePath(0) + "/PlTestAlpha.so", twin / "Twin.so");
  info.Set("BundleIdentifier", pl::Plist::String("com.tavsoftware.test.alpha"));
  ASSERT_TRUE(info.WriteFile((twin / "Info.plist").string()));

  void* g = dlopen((gamma / "lib" / "Gamma.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  void* t = dlopen((twin / "Twin.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(g, nullptr) << dlerror();
  ASSERT_NE(t, nullptr) << dlerror();

  EXPECT_EQ(pl::Bundle::FindLoaded("com.tavsoftware.test.gamma").Path(), gamma.string());
  EXPECT_EQ(pl::Bundle::FindLoaded("com.tavsoftware.test.alpha").Path(), BundlePath(0));
  // The twin's own code asks for alpha's identifier too, and gets the first one loaded.
  auto twinEntry = reinterpret_cast<Entry>(dlsym(t, "main"));
  ASSERT_NE(twinEntry, nullptr);
  EXPECT_EQ(Ask(twinEntry, "path"), BundlePath(0));
  fs::remove_all(root);  // the libraries stay mapped; their folders are only read at lookup
}

TEST(LocalizableStrings, ParsesEntriesCommentsAndEscapes) {
  const std::string text =
      "\xEF\xBB\xBF// a line comment\n"
      "\"MHPtext1\" = \"First\";  /* trailing */\n"
      "/* block\n comment */ \"two words\"=\"a \\\"b\\\" \\\\ c\\nd\\te\";\n"
      "\"empty\" = \"\";\n"
      "\"MHPtext1\" = \"Again\";\n"
      "\"broken\" = missing quotes;\n"
      "\"after\" = \"lost\";\n";
  const auto strings = pl::ParseLocalizableStrings(text);
  const std::map<std::string, std::string> expected = {
      {"MHPtext1", "Again"}, {"two words", "a \"b\" \\ c\nd\te"}, {"empty", ""}};
  EXPECT_EQ(strings, expected);
  EXPECT_TRUE(pl::ParseLocalizableStrings("\"unterminated\" = \"x").empty());
  EXPECT_TRUE(pl::ParseLocalizableStrings("/* open comment \"a\" = \"b\";").empty());
}


// The system language comes from the locale settings as the C library reads them: LC_ALL before
// LC_MESSAGES before LANG, the LANGUAGE list in front, nothing at all under the C locale.
TEST(SystemLanguages, FollowTheLocaleSettings) {
  const char* const vars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::pair<const char*, std::string>> saved;
  for (const char* v : vars) {
    if (const char* old = std::getenv(v)) saved.emplace_back(v, old);
  }
  const struct {
    const char* language;
    const char* all;
    const char* messages;
    const char* lang;
    std::vector<std::string> expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", {"de_DE"}},
      {nullptr, nullptr, nullptr, "ko_KR.UTF-8", {"ko_KR"}},
      {nullptr, nullptr, "fr_FR@euro", "de_DE.UTF-8", {"fr_FR"}},
      {nullptr, "ja_JP.UTF-8", "fr_FR", "de_DE.UTF-8", {"ja_JP"}},
      {nullptr, "C", nullptr, "de_DE.UTF-8", {}},
      {nullptr, nullptr, nullptr, "C.UTF-8", {}},
      {nullptr, nullptr, nullptr, "POSIX", {}},
      {nullptr, nullptr, nullptr, nullptr, {}},
      {"it:es_ES", nullptr, nullptr, "de_DE.UTF-8", {"it", "es_ES", "de_DE"}},
      {"de_DE:de", nullptr, nullptr, "de_DE.UTF-8", {"de_DE", "de"}},
      {"ko", "C.UTF-8", nullptr, nullptr, {}},
      {"../x:ko", nullptr, nullptr, "en_US.UTF-8", {"ko", "en_US"}},
      // A name becomes part of a folder name: one with a character other than a letter, a digit
      // or '_' is no language (the one above is cut at its '.' before it is looked at).
      {"de/x:ko", nullptr, nullptr, "en_US.UTF-8", {"ko", "en_US"}},
      {"ko", nullptr, nullptr, "de/x.UTF-8", {}},
      {"fr-FR:it", nullptr, nullptr, "en_US.UTF-8", {"it", "en_US"}},
  };
  for (const auto& c : cases) {
    auto set = [](const char* name, const char* value) {
      if (value) setenv(name, value, 1);
      else unsetenv(name);
    };
    set("LANGUAGE", c.language);
    set("LC_ALL", c.all);
    set("LC_MESSAGES", c.messages);
    set("LANG", c.lang);
    EXPECT_EQ(pl::SystemLanguages(), c.expected)
        << (c.language ? c.language : "-") << " " << (c.all ? c.all : "-") << " "
        << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
  }
  for (const char* v : vars) unsetenv(v);
  for (const auto& [name, value] : saved) setenv(name, value.c_str(), 1);
}

// A localised resource is taken from the first language folder that has it, region before
// language, then from the development language's folder, then from the resources themselves.
TEST(LocalizedResources, FirstLanguageFolderWithTheFileWins) {
  char tmpl[] = "/tmp/pl-lproj-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string r = tmpl;
  for (const char* folder : {"de.lproj", "pt_BR.lproj", "pt.lproj", "en.lproj"}) fs::create_directories(r + "/" + folder);
  fs::create_directories(r + "/ko.lproj/Localizable.strings");  // a folder under the name is no file
  for (const char* file : {"de.lproj", "pt_BR.lproj", "pt.lproj", "en.lproj"})
    std::ofstream(r + "/" + file + "/Localizable.strings") << "\"k\" = \"v\";\n";
  std::ofstream(r + "/Localizable.strings") << "\"k\" = \"top\";\n";
  const auto path = [&](std::vector<std::string> languages) {
    return pl::LocalizedResourcePath(r, "Localizable.strings", languages);
  };
  EXPECT_EQ(r + "/de.lproj/Localizable.strings", path({"de_DE"}));
  EXPECT_EQ(r + "/de.lproj/Localizable.strings", path({"fr", "de"}));
  EXPECT_EQ(r + "/pt_BR.lproj/Localizable.strings", path({"pt_BR"}));
  EXPECT_EQ(r + "/pt.lproj/Localizable.strings", path({"pt_PT"}));
  EXPECT_EQ(r + "/en.lproj/Localizable.strings", path({"ko_KR"}));
  EXPECT_EQ(r + "/en.lproj/Localizable.strings", path({}));
  EXPECT_EQ(r + "/en.lproj/Localizable.strings", path({"../de"}));
  fs::remove_all(r + "/en.lproj");
  EXPECT_EQ(r + "/Localizable.strings", path({"ko"}));
  fs::remove_all(r);
}

}  // namespace
