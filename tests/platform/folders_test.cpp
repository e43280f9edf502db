/*
 * Checks how the home, config and data folders follow from HOME and the XDG variables, and how
 * vendor and application names extend the data folder. The environment is shared by the whole
 * process, so the fixture saves and clears those variables before each test and puts them back
 * afterwards. Paths are compared as text; the tests create nothing inside the temporary folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pl/bundle.h"
#include "pl/folders.h"

namespace {

const char* const kVars[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"};

// Points HOME at a temporary folder and clears the XDG variables; restores all on exit.
class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kVars) {
      const char* old = std::getenv(v);
      // The flag tells a variable that was unset from one set to an empty string, so TearDown can
      // restore either state exactly.
      saved_.push_back(old ? std::make_pair(true, std::string(old)) : std::make_pair(false, ""));
      unsetenv(v);
    }
    char tmpl[] = "/tmp/pl-folders-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    tmp_ = tmpl;
    setenv("HOME", (tmp_ + "/home").c_str(), 1);
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i].first) setenv(kVars[i], saved_[i].second.c_str(), 1);
      else unsetenv(kVars[i]);
    }
    // rmdir removes only an empty folder, which is enough as long as no test creates the "home" or
    // "data" paths it names.
    rmdir(tmp_.c_str());
  }
  std::string tmp_;
  std::vector<std::pair<bool, std::string>> saved_;
};

struct FolderCase {
  const char* configHome;  // null: unset
  const char* configDirs;
  const char* dataHome;
  const char* wantUserConfig;  // "~" stands for the temporary HOME
  const char* wantConfig;
  const char* wantData;
};

// Replaces only a leading "~": with home "/tmp/x/home", "~/.config" gives "/tmp/x/home/.config",
// while "/etc/xdg" comes back as it is.
std::string Expand(const std::string& s, const std::string& home) {
  return s.compare(0, 1, "~") == 0 ? home + s.substr(1) : s;
}

TEST_F(FoldersTest, XdgVariablesAndDefaults) {
  const FolderCase cases[] = {
      {nullptr, nullptr, nullptr, "~/.config", "/etc/xdg", "~/.local/share"},
      {"/x/cfg", "/x/sys:/y/sys", "/x/data", "/x/cfg", "/x/sys", "/x/data"},
      {"/x/cfg//", "/x/sys/", "/x/data/", "/x/cfg", "/x/sys", "/x/data"},
      // relative values are ignored, as are empty and relative entries of the list
      {"rel/cfg", "rel/sys::/z/sys", "rel/data", "~/.config", "/z/sys", "~/.local/share"},
      {"", "", "", "~/.config", "/etc/xdg", "~/.local/share"},
  };
  const std::string home = tmp_ + "/home";
  for (const FolderCase& c : cases) {
    // Null unsets the variable and "" sets it empty, so each row fully overwrites what the
    // previous row left.
    auto set = [](const char* var, const char* value) {
      if (value) setenv(var, value, 1);
      else unsetenv(var);
    };
    set("XDG_CONFIG_HOME", c.configHome);
    set("XDG_CONFIG_DIRS", c.configDirs);
    set("XDG_DATA_HOME", c.dataHome);
    SCOPED_TRACE(c.configHome ? c.configHome : "(unset)");
    EXPECT_EQ(pl::UserConfigDir(), Expand(c.wantUserConfig, home));
    EXPECT_EQ(pl::SystemConfigDir(), Expand(c.wantConfig, home));
    EXPECT_EQ(pl::UserDataDir(), Expand(c.wantData, home));
  }
  setenv("HOME", (home + "/").c_str(), 1);
  EXPECT_EQ(pl::HomeDir(), home);
}

TEST_F(FoldersTest, BundleStandardPathsAppendVendorAndApp) {
  setenv("XDG_DATA_HOME", (tmp_ + "/data").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", "/etc/xdg-test", 1);
  const pl::BundleStandardPaths filter(nullptr, "Tav Software", "LUP3");
  EXPECT_EQ(filter.GetUserDataDir(), tmp_ + "/data/Tav Software/LUP3");
  EXPECT_EQ(filter.GetUserConfigDir(), tmp_ + "/home/.config");
  EXPECT_EQ(filter.GetConfigDir(), "/etc/xdg-test");
  // An empty vendor adds no path component, so no doubled slash appears.
  const pl::BundleStandardPaths palette(nullptr, "", "Daub Palette");
  EXPECT_EQ(palette.GetUserDataDir(), tmp_ + "/data/Daub Palette");
  const pl::BundleStandardPaths bare(nullptr);
  EXPECT_EQ(bare.GetUserDataDir(), tmp_ + "/data");
}

}  // namespace
