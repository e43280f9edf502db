// Configuration files from outside: whatever lies under a reader's path (a line the toolkit's
// parser would assert on, a FIFO, a folder, a link, a huge file) ends at once with a clear result.
// Toolkit assertions fail the test (see ToolkitBase.cpp), so a modal box can never be what ends it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <wx/config.h>
#include <wx/fileconf.h>

#include "ConfigFuzzInputs.h"
#include "ConfigText.h"
#include "FavoritesFile.h"
#include "QuickSaveSlots.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Lines the toolkit's parser cannot hold as entries (a key that is empty once blanks and escapes
// are gone), between groups and lines it takes.
const char kKeyless[] =
    "=x\n"
    "  =indented\n"
    "\\ =escaped blank\n"
    "\t\\\\=two escapes\n"
    "[]\n"
    "=after an empty group\n"
    "[/]\n"
    "=\n";

class ConfigFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tav-config-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  // Makes `what` at path: "missing", "file:<bytes>", "folder", "fifo", "link:<target>".
  void Make(const std::string& path, const std::string& what) {
    int made = 0;
    if (what.rfind("file:", 0) == 0) Put(path, what.substr(5));
    else if (what == "folder") made = mkdir(path.c_str(), 0700);
    else if (what == "fifo") made = mkfifo(path.c_str(), 0600);
    else if (what.rfind("link:", 0) == 0) made = symlink(what.substr(5).c_str(), path.c_str());
    ASSERT_EQ(0, made) << what;
  }

  std::string dir;
};

TEST_F(ConfigFiles, OnlyRegularFilesOfBoundedSizeAreRead) {
  Put(dir + "/real", "k=v\n");
  Make(dir + "/fifo", "fifo");
  const struct {
    const char* what;
    std::string at;
    bool followLinks;
    configtext::FileRead want;
    const char* bytes;
  } kCases[] = {
      {"missing", "missing", true, configtext::FileRead::kMissing, ""},
      {"a regular file", "file:a=1\n", true, configtext::FileRead::kOk, "a=1\n"},
      {"an empty file", "file:", true, configtext::FileRead::kOk, ""},
      {"at the size limit", "file:" + std::string(64, 'x'), true, configtext::FileRead::kOk, nullptr},
      {"one byte over", "file:" + std::string(65, 'x'), true, configtext::FileRead::kRefused, ""},
      {"a folder", "folder", true, configtext::FileRead::kRefused, ""},
      {"a FIFO (never opened to block)", "fifo", true, configtext::FileRead::kRefused, ""},
      {"a link to a FIFO", "link:" + dir + "/fifo", true, configtext::FileRead::kRefused, ""},
      {"a link to a device", "link:/dev/zero", true, configtext::FileRead::kRefused, ""},
      {"a link, followed", "link:" + dir + "/real", true, configtext::FileRead::kOk, "k=v\n"},
      {"a link, not followed", "link:" + dir + "/real", false, configtext::FileRead::kRefused, ""},
      {"a dangling link", "link:" + dir + "/none", true, configtext::FileRead::kMissing, ""},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir + "/case" + std::to_string(n++);
    Make(path, c.at);
    std::string bytes = "stale";
    EXPECT_EQ(c.want, configtext::ReadRegularFile(path, 64, c.followLinks, &bytes));
    if (c.bytes) {
      EXPECT_EQ(c.bytes, bytes);
    }
  }
}

TEST_F(ConfigFiles, KeylessLinesBecomeCommentsAndTheRestReads) {
  // Each keyless line is kept, commented; every other byte is as it was.
  const std::string text = std::string("a=1\n") + kKeyless + "b=2";
  const std::string cleaned = configtext::WithoutKeylessEntries(text);
  EXPECT_EQ(
      "a=1\n;=x\n;  =indented\n;\\ =escaped blank\n;\t\\\\=two escapes\n[]\n;=after an empty group\n[/]\n;=\nb=2",
      cleaned);
  EXPECT_EQ("k=v\r\n;=x\r\n", configtext::WithoutKeylessEntries("k=v\r\n=x\r\n"));
  const std::unique_ptr<wxFileConfig> config = configtext::FromText(text + "\n" + std::string("\xff\xfe=\x00z", 5));
  EXPECT_EQ("1", config->Read("a", ""));
  EXPECT_EQ("2", config->Read("/b", ""));
}

TEST_F(ConfigFiles, AGroupOpenedAgainJoinsItsFirstSection) {
  const struct {
    const char* text;
    const char* want;
  } kCases[] = {
      {"a=1\n[g]\nb=2\n[h]\nc=3\n", "a=1\n[g]\nb=2\n[h]\nc=3\n"},  // nothing repeats: unchanged
      {"[g]\nb=2\n[h]\nc=3\n[g]\nd=4", "[g]\nb=2\nd=4\n[h]\nc=3\n"},
      // The same group however its path is spelt; a parent named alone is not a repeat.
      {"[a/b]\nx=1\n[a]\ny=2\n[/a//b/]\nz=3\n[a/c/../b]\nw=4\n[a\\/b]\nv=5\n",
       "[a/b]\nx=1\nz=3\nw=4\nv=5\n[a]\ny=2\n"},
      {"[g]\n[g]\n[g]\n", "[g]\n"},
      {"[unclosed\n[unclosed\n", "[unclosed\n[unclosed\n"},  // not headers
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.want, configtext::WithoutRepeatedGroups(c.text)) << c.text;
    const std::unique_ptr<wxFileConfig> config = configtext::FromText(c.text);  // no assertion
  }
  const std::unique_ptr<wxFileConfig> config = configtext::FromText("[g]\nb=2\n[h]\n[g]\nd=4\n");
  EXPECT_EQ("2", config->Read("/g/b", ""));
  EXPECT_EQ("4", config->Read("/g/d", ""));
}

TEST_F(ConfigFiles, FavouritesSurviveWhateverLiesUnderEitherCopy) {
  const favorites::Folders folders{dir + "/system", dir + "/user"};
  mkdir(folders.system.c_str(), 0700);
  mkdir(folders.user.c_str(), 0700);
  const std::string name = "com.tav.test.favs";
  const std::string good = "FavoriteFilters=lup3::Fog,lup3::Glow,\n";
  const struct {
    const char* what;
    std::string system, user;
    const char* want;  // the ids, joined by commas
  } kCases[] = {
      {"keyless lines in the user's copy", "", "file:" + std::string(kKeyless) + good, "lup3::Fog,lup3::Glow,"},
      {"keyless lines in the system copy", "file:" + good + kKeyless, "missing", "lup3::Fog,lup3::Glow,"},
      {"a FIFO as the user's copy", "file:" + good, "fifo", "lup3::Fog,lup3::Glow,"},
      {"a folder as the system copy", "folder", "file:" + good, "lup3::Fog,lup3::Glow,"},
      {"a link as the user's copy", "missing", "link:" + dir + "/elsewhere", ""},
      {"a file over 1 MiB", "missing", "file:FavoriteFilters=" + std::string(1 << 20, 'x'), ""},
  };
  Put(dir + "/elsewhere", good);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    for (const std::string& f : {folders.system, folders.user}) std::system(("rm -rf '" + f + "/" + name + "'").c_str());
    if (!c.system.empty()) Make(folders.system + "/" + name, c.system);
    Make(folders.user + "/" + name, c.user);
    EXPECT_EQ(c.want, favorites::Format(favorites::Read("com.tav.test", folders)).utf8_string());
  }
  // Writing over a copy with keyless lines keeps its other lines and the written list reads back.
  std::system(("rm -rf '" + folders.user + "/" + name + "'").c_str());
  Put(folders.user + "/" + name, std::string("Other=1\n") + kKeyless);
  wxArrayString ids;
  ids.Add("lup3::Rain");
  ASSERT_TRUE(favorites::Write("com.tav.test", ids, folders));
  EXPECT_EQ("lup3::Rain,", favorites::Format(favorites::Read("com.tav.test", folders)).utf8_string());
  EXPECT_NE(std::string::npos, Slurp(folders.user + "/" + name).find("Other=1"));
}

TEST_F(ConfigFiles, FavouritesValueOfAMillionIdsParsesInOnePass) {
  // Copying the rest of the value at each comma would take hours here; one pass takes a moment.
  wxString value;
  value.reserve(3000000);
  for (int i = 0; i < 1000000; ++i) value << "ab,";
  const wxArrayString ids = favorites::Parse(value);
  ASSERT_EQ(1000000u, ids.size());
  EXPECT_EQ("ab", ids[0]);
  EXPECT_EQ("ab", ids[999999]);
  EXPECT_EQ(3u, favorites::Parse("a,,b").size());  // an empty piece is kept
}

TEST_F(ConfigFiles, PreferencesWithKeylessLinesOpenAndTheUsersCopyIsCleaned) {
  const std::string local = dir + "/user.prefs", global = dir + "/system.prefs";
  const std::string globalText = std::string("shared=from system\n") + kKeyless;
  Put(global, globalText);
  Put(local, std::string("language=fr\n") + kKeyless + "region=ca\n");
  std::unique_ptr<wxFileConfig> config(configtext::OpenPreferences("App", "Vendor", local, global));
  EXPECT_EQ("fr", config->Read("language", ""));
  EXPECT_EQ("ca", config->Read("region", ""));
  EXPECT_EQ("from system", config->Read("shared", ""));
  // The user's copy keeps every line, the keyless ones as comments; the system's is untouched.
  // ("[/]" opens the root again, which "[]" opened: its header goes and its lines join "[]".)
  EXPECT_EQ("language=fr\n;=x\n;  =indented\n;\\ =escaped blank\n;\t\\\\=two escapes\n[]\n;=after an empty group\n;=\n"
            "region=ca\n",
            Slurp(local));
  EXPECT_EQ(globalText, Slurp(global));
  // Writes still go to the user's copy.
  config->Write("region", "be");
  config.reset();
  EXPECT_NE(std::string::npos, Slurp(local).find("region=be"));
  EXPECT_EQ(std::string::npos, Slurp(local).find("shared"));
}

TEST_F(ConfigFiles, PreferencesThatAreNotRegularFilesAreNotRead) {
  const struct {
    const char* what;
    const char* local;
    const char* global;
  } kCases[] = {{"FIFOs", "fifo", "fifo"}, {"folders", "folder", "folder"}, {"links to a device", "link:/dev/zero", "link:/dev/zero"}};
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string local = dir + "/l" + std::to_string(n), global = dir + "/g" + std::to_string(n++);
    Make(local, c.local);
    Make(global, c.global);
    std::unique_ptr<wxFileConfig> config(configtext::OpenPreferences("App", "Vendor", local, global));
    EXPECT_EQ("none", config->Read("language", "none"));
  }
}

TEST_F(ConfigFiles, SlotFilesThatAreNotRegularFilesAreRefused) {
  const std::string data = dir + "/data", plugins = dir + "/plugins";
  mkdir(data.c_str(), 0700);
  mkdir(plugins.c_str(), 0700);
  const struct {
    const char* what;
    std::string at;
    bool opens;
  } kCases[] = {
      {"a FIFO", "fifo", false},
      {"a folder", "folder", false},
      {"a link to a device", "link:/dev/zero", false},
      {"over 16 MiB", "file:" + std::string((16 << 20) + 1, '#'), false},
      {"keyless lines", std::string("file:") + kKeyless + "__SLOTNAME1=Kept\n", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string file = data + "/Fog.qss";
    std::system(("rm -rf '" + file + "'").c_str());
    Make(file, c.at);
    const std::unique_ptr<wxFileConfig> config = quicksave::OpenSlotFile("lup3::Fog", data, plugins);
    EXPECT_EQ(c.opens, config != nullptr);
    if (config) {
      EXPECT_EQ("Kept", config->Read("__SLOTNAME1", ""));
    }
  }
}

TEST(ConfigFuzzCorpus, EveryKeptInputIsHandled) {
  const struct {
    const char* folder;
    void (*replay)(const uint8_t*, size_t);
  } kReaders[] = {
      {"favorites", config_fuzz::FavoritesInput}, {"preferences", config_fuzz::PreferencesInput},
      {"quicksave", config_fuzz::QuickSaveInput}, {"sections", config_fuzz::SectionInput},
      {"hosts", config_fuzz::HostsInput},
  };
  for (const auto& r : kReaders) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TAV_CONFIG_CORPUS) / r.folder)) {
      SCOPED_TRACE(entry.path().string());
      const std::string bytes = Slurp(entry.path().string());
      r.replay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++n;
    }
    EXPECT_GT(n, 0u) << r.folder;
  }
  std::filesystem::remove_all(config_fuzz::Folder());
}

}  // namespace
