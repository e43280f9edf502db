// Configuration files from outside: whatever lies under a reader's path (a line the toolkit's
// parser would assert on, a FIFO, a folder, a link, a huge file) ends at once with a clear result.
// Toolkit assertions fail the test (see ToolkitBase.cpp), so a modal box can never be what ends it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>

#include "ConfigFuzzInputs.h"
#include "ConfigText.h"
#include "FavoritesFile.h"
#include "HostPickerModel.h"
#include "NearlyFullFolder.h"
#include "QuickSaveSlots.h"
#include "SectionConfig.h"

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

// The lines a reader met in people's files that stopped every run: an entry without a name
// once the toolkit skips its blanks (vertical tab, form feed) or breaks its line at a lone CR, and
// a group opened again after a blank.
const char* const kToolkitBreakingTexts[] = {
    "language=en\n\v=x\n", "\f=x", "language=en\r=x", "[a]\nx=1\n\v[a]",
    "[a]\nx=1\n[b]\n[A]\n",  // group names compare without letter case
};

// The first toolkit assertion that parsing text raises ("" when none); the toolkit goes on
// after each, as it does in a build without a handler.
std::string ToolkitAssertionOf(const std::string& text) {
  static std::string first;
  first.clear();
  const wxAssertHandler_t previous = wxSetAssertHandler(
      [](const wxString&, int, const wxString& func, const wxString& cond, const wxString&) {
        if (first.empty()) first = std::string(cond.utf8_str()) + " in " + std::string(func.utf8_str());
      });
  {
    wxLogNull quiet;
    wxMemoryInputStream stream(text.data(), text.size());
    wxFileConfig config(stream, wxConvUTF8);
  }
  wxSetAssertHandler(previous);
  return first;
}

// A C-escaped form of text for failure messages.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    out += c >= 0x20 && c < 0x7F && c != '\\' ? std::string(1, char(c)) : std::string(hex);
  }
  return out;
}

// n texts of up to 23 pieces drawn at random (from seed) from those the parser treats specially:
// blanks of both kinds, every line break, escapes, headers, path parts, letters that fold together
// in some locale, comments, the immutable mark.
std::vector<std::string> DrawnTexts(unsigned seed, int n) {
  const std::string kPieces[] = {
      "a", "A", "b", "=", "[", "]", "\\", "/", ".", "..", " ", "\t", "\v", "\f", "\r", "\n", "\r\n",
      "\xe3\x80\x80", "\xe2\x80\xa8", "\xc2\xa0", "\xc3\xa9", "\xc3\x89", "\xc4\xb0", "i", "\xe2\x84\xaa", "k",
      "#", ";", "!", "\xff", std::string(1, '\0'),
  };
  std::mt19937 random(seed);
  std::vector<std::string> texts;
  for (int i = 0; i < n; ++i) {
    std::string text;
    const int length = int(random() % 24);
    for (int k = 0; k < length; ++k) text += kPieces[random() % (sizeof kPieces / sizeof *kPieces)];
    texts.push_back(text);
  }
  return texts;
}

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
  const std::unique_ptr<wxFileConfig> config = configtext::FromText(text + "\n\xff\xfe=z");
  EXPECT_EQ("1", config->Read("a", ""));
  EXPECT_EQ("2", config->Read("/b", ""));
  EXPECT_EQ("z", config->Read(wxString::FromUTF8("\xc3\xbf\xc3\xbe"), ""));  // Latin-1
}

TEST_F(ConfigFiles, KeylessLinesAreFoundByTheToolkitsBlanksAndLineBreaks) {
  const struct {
    const char* text;
    const char* want;
  } kCases[] = {
      {"language=en\n\v=x\n", "language=en\n;\v=x\n"},
      {"\f=x", ";\f=x"},
      {"language=en\r=x", "language=en\r;=x"},  // a lone CR ends a line
      {"a=1\r\n \\\r=x\r\n", "a=1\r\n \\\r;=x\r\n"},  // an escaped CR ends it too
      // The spaces the C library's UTF-8 locales add to the blanks.
      {"\xe3\x80\x80=x", ";\xe3\x80\x80=x"},              // U+3000
      {"\xe2\x80\xa8 =x\n", ";\xe2\x80\xa8 =x\n"},        // U+2028
      {"\xe1\x9a\x80\xe2\x80\x8a=x", ";\xe1\x9a\x80\xe2\x80\x8a=x"},  // U+1680, U+200A
      // Spaces that are no blank to it name a key.
      {"\xc2\xa0=nbsp\n\xe2\x80\x87=figure\n\xc2\x85=next line\n", "\xc2\xa0=nbsp\n\xe2\x80\x87=figure\n\xc2\x85=next line\n"},
      {"\v;=comment\n\v[g]\n\v#=comment\n", "\v;=comment\n\v[g]\n\v#=comment\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Escaped(c.text));
    EXPECT_EQ(c.want, configtext::WithoutKeylessEntries(c.text));
  }
  const std::unique_ptr<wxFileConfig> config = configtext::FromText("\xc2\xa0=nbsp\n");
  EXPECT_EQ("nbsp", config->Read(wxString::FromUTF8("\xc2\xa0"), ""));
}

// Whatever the text, the toolkit parses what the cleaner leaves of it without an assertion, in the
// C locale and in a UTF-8 one (which adds blanks and folds more letters): the inputs that stopped
// runs, the fuzzers' crash inputs, and texts drawn at random from what the parser treats specially.
TEST_F(ConfigFiles, CleanedTextNeverMakesTheToolkitAssert) {
  std::vector<std::string> texts(std::begin(kToolkitBreakingTexts), std::end(kToolkitBreakingTexts));
  for (const std::string& raw : texts) EXPECT_NE("", ToolkitAssertionOf(raw)) << Escaped(raw);  // hostile as they are
  const std::string kFuzzFindings[] = {
      std::string(" \x0b=\xd6y\n[.]\n[..]\n", 15),
      std::string(" \xe3\x80\x80 =y\n[\x1e.", 11),
      std::string("[/#[/2g]\n[\n[/2g][/#[/2g]\n[\n[/2G]\n\xbb\xff\xef\xbb\xbf=2\x8a", 41),
      std::string("[000g]\n[g]\nx=!\n[\x0b]\n[/2\x00\x00\x00""0g]\nx=!\n[\x0b]\n[/\r[\x0b]\n[/2[", 48),
      std::string("[00]\nx=1\x0c[g\xff\xff\xff\xff\xff]\n[/0g]\ny=2\nx\xb1""1[/2g]\ny=\n\r=2\ny=2\n", 48),
      std::string("[0]\n/x=1\n[g]\n[/2G]\ny=2\nx=2\n=2\nx.2\n[g]\n[/2g]\ny=2\n", 48),
      std::string("\xe2\x80\xa8[[g.zgy]\x08y\xca=\xfa\n[[g.zgy]\x08\xff\xff\xff\xff\xff\xff\xff\xff\x9c\xff\xff\xff\xffy=\xfa\n=\x0e", 45),
      std::string("\xff=\x00\x00\x00\x00\x00\x00\x00\r=\xff[", 13),
      std::string("l/]\n[..]\n[a;../]..\nregio\n\r>\r\r\r=n\r\r\r\r\r\r\r\r\r\r", 42),
      std::string("l\xff\xff\xff\xff\xff\xff\xfb""anguage=fr\n\xe2\x80\xa8=x\n  =y\n[./..]\nregion=\\\n", 46),
      std::string("la[..\xab\n[a/../.[=]\n[..\xab\n[a/../.[+y \r =[/]\n[\x0c+", 44),
      std::string("languag\r=rf\xec\n)x\n  =\xff\xff\xff\xff/./..].\xddregio\xff=\\\n", 40),
      std::string("language=$r\n=x\n \x0b=y\n[/]\n[..]\n\x1a\x00\x00\x00\x00]\x00\n\x00raegion=\\\x0b", 48),
      std::string("~g]\nx=1\n[\x00\x00\x10\x00[g?]\nx=/2g]\ny\r=\xfb\xfb\xfb\xfb\xfb\xfb\xfb\xfb""2\n=2\n", 41),
  };
  texts.insert(texts.end(), std::begin(kFuzzFindings), std::end(kFuzzFindings));
  const std::vector<std::string> drawn = DrawnTexts(68, 4000);
  texts.insert(texts.end(), drawn.begin(), drawn.end());
  const std::string before = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", "C.UTF-8"}) {
    if (!std::setlocale(LC_ALL, locale)) continue;
    SCOPED_TRACE(locale);
    int failures = 0;
    for (const std::string& text : texts) {
      std::string decoded;
      if (!configtext::Decoded(text, &decoded)) continue;  // not text: never given to the toolkit
      const std::string assertion = ToolkitAssertionOf(configtext::Cleaned(decoded));
      if (!assertion.empty() && ++failures <= 5) ADD_FAILURE() << Escaped(text) << ": " << assertion;
    }
    EXPECT_EQ(0, failures);
  }
  std::setlocale(LC_ALL, before.c_str());
}

// Each reader (favourites, preferences and slots, user and system copies) takes those texts.
TEST_F(ConfigFiles, EveryReaderTakesTheTextsThatStoppedRuns) {
  for (const char* text : kToolkitBreakingTexts) {
    SCOPED_TRACE(Escaped(text));
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    config_fuzz::FavoritesInput(bytes, std::strlen(text));  // a toolkit assertion fails the test
    config_fuzz::PreferencesInput(bytes, std::strlen(text));
    config_fuzz::QuickSaveInput(bytes, std::strlen(text));
  }
  // The folder is the process's: emptied, not removed, for the other replays.
  for (const auto& entry : std::filesystem::directory_iterator(config_fuzz::Folder()))
    std::filesystem::remove_all(entry.path());
}

// Every group, entry and value of config, in the toolkit's order, one "path/name=value" a line.
std::string Dump(wxConfigBase& config, const wxString& group = "/") {
  config.SetPath(group);
  std::string out;
  wxString name;
  long cookie = 0;
  for (bool more = config.GetFirstEntry(name, cookie); more; more = config.GetNextEntry(name, cookie))
    out += (group + "|" + name + "=" + config.Read(name, "<unread>") + "\n").utf8_string();
  std::vector<wxString> groups;
  for (bool more = config.GetFirstGroup(name, cookie); more; more = config.GetNextGroup(name, cookie))
    groups.push_back(name);
  for (const wxString& g : groups) {
    out += (group + "[" + g + "]\n").utf8_string();
    out += Dump(config, (group == "/" ? group : group + "/") + g);
    config.SetPath(group);
  }
  return out;
}

// Dump's lines, then the text config writes.
std::string DumpAndText(wxFileConfig& config) {
  wxStringOutputStream text;
  config.Save(text, wxConvUTF8);
  return Dump(config) + "--- written as:\n" + text.GetString().utf8_string();
}

// What the readers of slots and favourites gave for bytes when they handed the toolkit the text
// through its memory stream.
std::string StreamDump(const std::string& bytes, wxString* favourites) {
  wxLogNull quiet;
  std::string text;
  if (!configtext::Decoded(bytes, &text)) return "<not read>";
  text = configtext::Cleaned(text);
  wxMemoryInputStream stream(text.data(), text.size());
  wxFileConfig config(stream, wxConvUTF8);
  config.SetExpandEnvVars(false);
  config.Read("FavoriteFilters", favourites, wxString());
  return DumpAndText(config);
}

// Slot and favourites files read from the text in one piece give every group, key and value that
// the toolkit's stream reading gave, and the same text to write back: encodings and their marks,
// every line break and empty lines, comments, quotes and escapes, blanks of both kinds, repeated
// and deep groups, odd paths, and texts drawn at random.
TEST_F(ConfigFiles, SlotsAndFavouritesReadAsTheToolkitsStreamReadThem) {
  const std::string data = dir + "/data", plugins = dir + "/plugins", favs = dir + "/favs";
  for (const std::string& f : {data, plugins, favs}) ASSERT_EQ(0, mkdir(f.c_str(), 0700));
  std::string deep = "[d";
  for (int i = 0; i < 70; ++i) deep += "/l" + std::to_string(i);
  auto utf16le = [](const std::string& ascii) {
    std::string out = "\xff\xfe";
    for (const char c : ascii) out += std::string(1, c) + '\0';
    return out;
  };
  auto utf32be = [](const std::string& ascii) {
    std::string out("\0\0\xfe\xff", 4);
    for (const char c : ascii) out += std::string(3, '\0') + c;
    return out;
  };
  std::vector<std::string> texts = {
      "",
      "FavoriteFilters=lup3::Fog,lup3::Glow,\n__SLOTNAME1=First\n[lup3::Fog]\nk=1\n",
      "Note=caf\xe9\n__SLOTNAME1=\xe9t\xe9\nFavoriteFilters=lup3::Caf\xe9,\n",  // Latin-1
      "\xef\xbb\xbf[g]\r\nk=v\r\nFavoriteFilters=a,b\r\n",
      utf16le("FavoriteFilters=x,y,\r\n[g]\r\nk=1"),
      std::string("\xfe\xff\0k\0=\0v\0\n\0[\0g\0]\0\n\0x\0=\0\xe9", 24),
      utf32be("k=v\n[g]\nx=1\n"),
      "a=1\rb=2\r[g]\rc=3\rFavoriteFilters=r,",
      "a=1\n\r\nb=2\r\r\n\n\nc=3\n   \n\t\nd=4",
      "; comment\n# hash\n  ;indented=1\nk=v ; not a comment\n  spaced  =  value with blanks  \n\tk2\t=\tv2\t\n",
      "q=\"quoted value\"\nlead=\"  lead\"\nhalf=\"unterminated\nesc=a\\tb\\nc\\\\d\\\"e\nk\\=ey=v\nsp\\ ace=1\n"
      "FavoriteFilters=\"lup3::Fog,lup3::Glow,\"\n[gr\\]oup]\nx=1\n[a\\/b]\ny=2\n",
      std::string(kKeyless) + "FavoriteFilters=after,keyless,\n",
      "[a]\nx=1\n[b]\ny=2\n[A]\nz=3\n[a/b]\n[/A//B/]\nw=4\n",
      deep + "]\nhidden=1\n[shallow]\nseen=1\n",
      "[]\nroot=1\n[/]\nroot2=2\n[a/../b]\nk=1\n[./c]\nk=2\n[a//b]\nk=3\n[..]\nup=1\n",
      "path=$HOME/x\nother=${USER}\n%s=%d\nFavoriteFilters=$HOME,\n",
      "\xc2\xa0k=nbsp\n\xe2\x80\x87=figure\n\xe3\x80\x80=ideographic\n\v\fk3=v\n",
      "!fixed=1\n!FavoriteFilters=fixed,\n[g]\n!x=2\n",
      "a=b=c\nempty=\nk=1\nk=2\nFavoriteFilters=\nlast=no newline",
      "  [ spaced ]  \nk=1\n[g] trailing\nk=2\n[g]#comment\nk=3\n[unclosed\nk=4\n",
      "FavoriteFilters=" + std::string(200000, 'x') + ",\n" + std::string(3000, '\n') + "k=1",
  };
  const std::vector<std::string> drawn = DrawnTexts(88, 1500);
  texts.insert(texts.end(), drawn.begin(), drawn.end());
  const std::string file = data + "/Fog.qss";
  int failures = 0;
  testing::internal::CaptureStderr();  // each text that does not decode is said
  for (const std::string& bytes : texts) {
    SCOPED_TRACE(Escaped(bytes.substr(0, 200)));
    wxString favourites;
    const std::string was = StreamDump(bytes, &favourites);
    Put(file, bytes);
    Put(favs + "/com.tav.test.favs", bytes);
    const std::unique_ptr<wxFileConfig> slots = quicksave::OpenSlotFile("lup3::Fog", data, plugins);
    const wxArrayString ids = favorites::Read("com.tav.test", favorites::Folders{dir + "/none", favs});
    const std::string now = slots ? DumpAndText(*slots) : "<not read>";
    EXPECT_EQ(was, now);
    EXPECT_EQ(favorites::Format(favorites::Parse(favourites)), favorites::Format(ids));
    if (HasFailure() && ++failures >= 5) break;
  }
  testing::internal::GetCapturedStderr();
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
      // A header after blanks the toolkit skips, behind a lone CR, with a comment or with letters
      // in another case is a header all the same.
      {"[a]\nx=1\n\v[a]", "[a]\nx=1\n"},
      {"[a]\ry=1\r[a]\rz=2", "[a]\ry=1\rz=2\n"},
      {"[a]#c\n\f [A] ; again\nq=1\n", "[a]#c\nq=1\n"},
      // The toolkit drops a "." part without ending it: "./a" names ".a" and "b/./." goes up from b.
      {"[.a]\nx=1\n[./a]\ny=2\n", "[.a]\nx=1\ny=2\n"},
      {"[a]\nx=1\n[a/b/./.]\ny=2\n", "[a]\nx=1\ny=2\n"},
      {"[a]\n[a/./b]\n[a/.b]\n", "[a]\n[a/./b]\n"},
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
      {"a link as the user's copy", "missing", "link:" + dir + "/elsewhere", "lup3::Fog,lup3::Glow,"},
      {"a link as the system copy", "link:" + dir + "/elsewhere", "missing", "lup3::Fog,lup3::Glow,"},
      {"a link to nothing as the user's copy", "file:FavoriteFilters=lup3::Rain,\n", "link:" + dir + "/nowhere",
       "lup3::Rain,"},
      {"a file over 1 MiB", "missing", "file:FavoriteFilters=" + std::string(1 << 20, 'x'), ""},
      {"a list in each copy", "file:FavoriteFilters=lup3::Rain,\n", "file:" + good, "lup3::Fog,lup3::Glow,"},
      {"no list in the user's copy", "file:FavoriteFilters=lup3::Rain,\n", "file:Other=1\n", "lup3::Rain,"},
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

// A favourites file under the cap whose 8-bit characters decode longer than it goes to the toolkit
// in memory like any other: read, with no folder made in the temporary folder. Either copy.
TEST_F(ConfigFiles, AFavouritesFileLongerDecodedThanTheCapIsReadWithoutTheTemporaryFolder) {
  const favorites::Folders folders{dir + "/system", dir + "/user"};
  const std::string tmp = dir + "/tmp";
  for (const std::string& f : {folders.system, folders.user, tmp}) ASSERT_EQ(0, mkdir(f.c_str(), 0700));
  const std::string text = "FavoriteFilters=lup3::Fog,lup3::Rain,\n#" + std::string(700000, '\xe9') + "\n";
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  for (const std::string& copy : {folders.system, folders.user}) {
    SCOPED_TRACE(copy);
    for (const std::string& f : {folders.system, folders.user}) std::remove((f + "/com.tav.test.favs").c_str());
    Put(copy + "/com.tav.test.favs", text);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, tmp.c_str(), IN_CREATE), 0);
    setenv("TMPDIR", tmp.c_str(), 1);
    const wxArrayString ids = favorites::Read("com.tav.test", folders);
    if (before) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    alignas(inotify_event) char events[4096];
    const ssize_t made = read(watch, events, sizeof events);
    close(watch);
    EXPECT_EQ("lup3::Fog,lup3::Rain,", favorites::Format(ids).utf8_string());
    EXPECT_LE(made, 0) << "something was made in the temporary folder";
  }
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

TEST_F(ConfigFiles, PreferencesWithKeylessLinesOpenCleanedAndTheUsersCopyIsKeptUntilWritten) {
  const std::string local = dir + "/user.prefs", global = dir + "/system.prefs";
  const std::string globalText = std::string("shared=from system\nregion=us\n") + kKeyless;
  const std::string localText = std::string("language=fr\n") + kKeyless + "region=ca\n";
  Put(global, globalText);
  Put(local, localText);
  std::unique_ptr<wxFileConfig> config(configtext::OpenPreferences("App", "Vendor", local, global));
  EXPECT_EQ("fr", config->Read("language", ""));
  EXPECT_EQ("ca", config->Read("region", ""));  // the user's value over the system's
  EXPECT_EQ("from system", config->Read("shared", ""));
  EXPECT_TRUE(config->HasEntry("shared"));
  long number = 0;
  EXPECT_FALSE(config->Read("language", &number));  // no number, and no fall-back to the system's
  // Read, neither copy changes; closed without a write, neither does.
  EXPECT_EQ(localText, Slurp(local));
  config.reset();
  EXPECT_EQ(localText, Slurp(local));
  EXPECT_EQ(globalText, Slurp(global));
  // A write goes to the user's copy: its every line kept, the keyless ones as comments. ("[/]"
  // opens the root again, which "[]" opened: its header goes and its lines join "[]".)
  config.reset(configtext::OpenPreferences("App", "Vendor", local, global));
  config->Write("region", "be");
  config.reset();
  EXPECT_EQ("language=fr\n;=x\n;  =indented\n;\\ =escaped blank\n;\t\\\\=two escapes\n[]\n;=after an empty group\n;=\n"
            "region=be\n",
            Slurp(local));
  EXPECT_EQ(globalText, Slurp(global));
}

// A copy over the cap is not read (not even by the toolkit itself): the defaults, one line on
// standard error naming it, and the copy as it was, even after a write.
TEST_F(ConfigFiles, PreferencesOverTheCapReadAsDefaultsAndStayUntouched) {
  const std::string local = dir + "/user.prefs", global = dir + "/system.prefs";
  const std::string big = "language=fr\n" + std::string(1 << 20, '#');
  const struct {
    const char* what;
    bool sparseLocal;
    const char* globalText;
    const char* wantLanguage;
  } kCases[] = {
      {"the user's copy just over 1 MiB", false, "language=de\n", "de"},
      {"the user's copy a 2 GB hole", true, "language=de\n", "de"},
      {"the system's copy just over 1 MiB", false, nullptr, "none"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::system(("rm -f '" + local + "' '" + global + "'").c_str());
    if (c.sparseLocal) {
      Put(local, "language=fr\n");
      ASSERT_EQ(0, truncate(local.c_str(), off_t(2) << 30));
    } else if (c.globalText) {
      Put(local, big);
    }
    if (c.globalText) Put(global, c.globalText);
    else Put(global, big);
    struct stat before {};
    ASSERT_EQ(c.globalText ? 0 : -1, stat(local.c_str(), &before));  // the third has no user's copy
    testing::internal::CaptureStderr();
    std::unique_ptr<wxFileConfig> config(configtext::OpenPreferences("App", "Vendor", local, global));
    EXPECT_EQ(c.wantLanguage, config->Read("language", "none"));
    config->Write("region", "be");
    config.reset();
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string refused = c.globalText ? local : global;
    EXPECT_EQ("preferences " + refused +
                  " not read: not a regular file, unreadable, over 1048576 bytes or not text; the defaults are used and "
                  "the file is left as it is\n",
              said);
    if (c.globalText) {
      struct stat after {};
      ASSERT_EQ(0, stat(local.c_str(), &after));
      EXPECT_EQ(before.st_size, after.st_size);
      EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
      EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
      EXPECT_EQ(before.st_ino, after.st_ino);
    } else {
      EXPECT_EQ("region=be\n", Slurp(local));  // a readable user's copy still takes the write
    }
  }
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

// What lies at a path, to tell whether a run replaced, rewrote or kept it.
struct Found {
  mode_t type = 0;
  ino_t inode = 0;
  std::string bytes;
  bool operator==(const Found& o) const { return type == o.type && inode == o.inode && bytes == o.bytes; }
};

Found At(const std::string& path) {
  Found f;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return f;
  f.type = st.st_mode & S_IFMT;
  f.inode = st.st_ino;
  if (S_ISREG(st.st_mode)) f.bytes = Slurp(path);
  return f;
}

// The three stored files, each read and written through its own reader.
struct Kind {
  const char* name;
  // Reads the file at path; returns the value of the key "k" ("" when none or not read).
  std::string (*read)(const std::string& path);
  // Writes value under "k" (for favourites: the list holding value alone); true when written.
  bool (*write)(const std::string& path, const std::string& value);
};

std::string Parent(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string Base(const std::string& path) { return path.substr(path.rfind('/') + 1); }

const Kind kKinds[] = {
    {"preferences",
     [](const std::string& path) {
       std::unique_ptr<wxFileConfig> c(configtext::OpenPreferences("App", "Vendor", path, path + ".system"));
       return std::string(c->Read("k", "").utf8_str());
     },
     [](const std::string& path, const std::string& value) {
       std::unique_ptr<wxFileConfig> c(configtext::OpenPreferences("App", "Vendor", path, path + ".system"));
       c->Write("k", wxString::FromUTF8(value));
       return c->Flush();
     }},
    {"favourites",
     [](const std::string& path) {
       const wxArrayString ids = favorites::Read("com.tav.k", favorites::Folders{Parent(path) + "/none", Parent(path)});
       return ids.empty() ? std::string() : std::string(ids[0].utf8_str());
     },
     [](const std::string& path, const std::string& value) {
       wxArrayString ids;
       ids.Add(wxString::FromUTF8(value));
       return favorites::Write("com.tav.k", ids, favorites::Folders{Parent(path) + "/none", Parent(path)});
     }},
    {"quick-save",
     [](const std::string& path) {
       const auto c = quicksave::OpenSlotFile("lup3::K", Parent(path), Parent(path) + "/plugins");
       return c ? std::string(c->Read("k", "").utf8_str()) : std::string();
     },
     [](const std::string& path, const std::string& value) {
       const auto c = quicksave::OpenSlotFile("lup3::K", Parent(path), Parent(path) + "/plugins");
       if (!c) return false;
       c->Write("k", wxString::FromUTF8(value));
       return c->Flush();
     }},
};

// The file name each kind reads in its folder, and the text that gives its key the value v.
std::string FileOf(const Kind& kind, const std::string& dir) {
  return dir + (std::string(kind.name) == "preferences" ? "/user.prefs"
                : std::string(kind.name) == "favourites" ? "/com.tav.k.favs"
                                                          : "/K.qss");
}
std::string TextWith(const Kind& kind, const std::string& v) {
  return std::string(kind.name) == "favourites" ? "FavoriteFilters=" + v + ",\n" : "k=" + v + "\n";
}

// A group path of any depth never reaches the toolkit deeper than it can hold (it recurses once
// per level when it deletes a group): a deep group is dropped, and everything around it reads.
TEST_F(ConfigFiles, GroupPathsOfAnyDepthNeverReachTheToolkit) {
  auto header = [](const std::vector<std::string>& parts) {
    std::string h = "[";
    for (size_t i = 0; i < parts.size(); ++i) h += (i ? "/" : "") + parts[i];
    return h + "]\n";
  };
  // At the bound a group is kept; one level more, or a path that only resolves that deep, drops it.
  EXPECT_EQ(header(std::vector<std::string>(64, "a")) + "x=1\n",
            configtext::WithoutDeepGroups(header(std::vector<std::string>(64, "a")) + "x=1\n"));
  EXPECT_EQ(";" + header(std::vector<std::string>(65, "a")) + ";x=1\n\n[b]\ny=2\n",
            configtext::WithoutDeepGroups(header(std::vector<std::string>(65, "a")) + "x=1\n\n[b]\ny=2\n"));
  std::vector<std::string> upAndDown;
  for (int k = 0; k < 100000; ++k) upAndDown.insert(upAndDown.end(), {"a", ".."});
  EXPECT_EQ(header(upAndDown), configtext::WithoutDeepGroups(header(upAndDown)));

  // Paths drawn at random from what the toolkit's path splitting treats specially, up to 150,000
  // levels (300 KB, under every cap), in each copy of each reader.
  std::mt19937 random(72);
  const std::string kParts[] = {"a", "b", "..", ".", "", "c\\/d", "\xc3\xa9"};
  std::vector<std::string> deepTexts = {header(std::vector<std::string>(150000, "a"))};
  for (int n = 0; n < 12; ++n) {
    std::vector<std::string> parts;
    const size_t length = n < 4 ? 150000 : 40 + random() % 60;
    for (size_t k = 0; k < length; ++k) parts.push_back(kParts[random() % (n % 2 ? 7 : 2)]);
    deepTexts.push_back(header(parts));
  }
  const std::string around = "FavoriteFilters=lup3::Fog,\nk=kept\n";
  for (const std::string& deep : deepTexts) {
    SCOPED_TRACE(deep.size());
    const std::string text = around + deep + "hidden=1\n[g]\nx=1\n";
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(kind.name);
      const std::string path = FileOf(kind, dir);
      Put(path, text);
      EXPECT_EQ(std::string(kind.name) == "favourites" ? "lup3::Fog" : "kept", kind.read(path));
      EXPECT_TRUE(kind.write(path, "new"));
      EXPECT_EQ("new", kind.read(path));
    }
    // The system copies: the preferences' and the favourites'.
    Put(dir + "/user.prefs.system", text);
    std::unique_ptr<wxFileConfig> prefs(configtext::OpenPreferences("App", "Vendor", dir + "/none", dir + "/user.prefs.system"));
    EXPECT_EQ("1", prefs->Read("/g/x", ""));
    prefs.reset();
    mkdir((dir + "/system").c_str(), 0700);
    Put(dir + "/system/com.tav.s.favs", text);
    EXPECT_EQ(1u, favorites::Read("com.tav.s", favorites::Folders{dir + "/system", dir + "/none"}).size());
    EXPECT_EQ("kept", configtext::FromText(text)->Read("k", ""));  // the palette's install file
  }
}

TEST_F(ConfigFiles, TextIsDecodedAsTheToolkitsAutomaticConversionDoes) {
  const struct {
    std::string bytes;
    bool decodes;
    const char* utf8;
  } kCases[] = {
      {"caf\xe9", true, "caf\xc3\xa9"},  // not UTF-8: Latin-1
      {"caf\xc3\xa9", true, "caf\xc3\xa9"},
      {"\xed\xa0\x80", true, "\xc3\xad\xc2\xa0\xc2\x80"},  // a surrogate is no UTF-8
      {"\xef\xbb\xbfk=v", true, "k=v"},
      {"\xef\xbb\xbfk=\xe9", false, ""},  // marked UTF-8 but not
      {std::string("\xff\xfek\0=\0\xe9\0", 8), true, "k=\xc3\xa9"},
      {std::string("\xfe\xff\0k\0=\0v", 8), true, "k=v"},
      {std::string("\xff\xfek\0=", 5), false, ""},  // an odd byte after UTF-16
      {std::string("\xff\xfe\x00\xd8k\0", 6), false, ""},  // a lone surrogate
      // A NUL inside: what decoded before it is not kept either.
      {std::string("\xff\xfe=\0\0\0\0\xf9\x84\x7b", 10), false, ""},
      // The toolkit's UTF-32 decoders pass a lone surrogate through; no UTF-8 can hold it.
      {std::string("\x00\x00\xfe\xff\x00\x00\xd8\x00\x00\x00\x00k", 12), false, ""},
      {std::string("\xff\xfe\x00\x00\xff\xdf\x00\x00k\x00\x00\x00", 12), false, ""},
      {std::string("\xff\xfe\x00\x00k\x00\x00\x00", 8), true, "k"},
      {std::string("\x00\x00\xfe\xff\x00\x11\x00\x00", 8), false, ""},  // beyond Unicode
      {std::string("k=v\0", 4), false, ""},
      {"", true, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Escaped(c.bytes));
    std::string utf8 = "stale";
    EXPECT_EQ(c.decodes, configtext::Decoded(c.bytes, &utf8));
    EXPECT_EQ(c.utf8, utf8);
  }
  // A file in the 8-bit encoding keeps its characters when a reader writes it again (as UTF-8).
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string path = FileOf(kind, dir);
    Put(path, "Note=caf\xe9\n" + TextWith(kind, "lup3::Fog"));
    EXPECT_EQ("lup3::Fog", kind.read(path));
    EXPECT_TRUE(kind.write(path, "lup3::Rain"));
    EXPECT_EQ("Note=caf\xc3\xa9\n" + TextWith(kind, "lup3::Rain"), Slurp(path));
  }
}

// A copy that is no text (UTF-16 with a NUL inside) is refused whole: what decoded before the NUL
// (here "=", an entry with an empty name, on which the toolkit's parser asserts) never reaches it.
TEST_F(ConfigFiles, APreferencesCopyThatIsNoTextIsReadAsNothing) {
  const std::string bytes("\xff\xfe=\0\0\0\0\xf9\x84\x7b", 10);
  Put(dir + "/user.prefs", bytes);
  Put(dir + "/system.prefs", bytes);
  static std::string asserted;
  asserted.clear();
  const wxAssertHandler_t previous = wxSetAssertHandler(
      [](const wxString&, int, const wxString& func, const wxString& cond, const wxString&) {
        if (asserted.empty()) asserted = std::string(cond.utf8_str()) + " in " + std::string(func.utf8_str());
      });
  std::unique_ptr<wxFileConfig> config(configtext::OpenPreferences("App", "Vendor", dir + "/user.prefs", dir + "/system.prefs"));
  wxSetAssertHandler(previous);
  EXPECT_EQ("", asserted);
  ASSERT_TRUE(config);
  EXPECT_EQ(0u, config->GetNumberOfEntries(true));
  EXPECT_EQ(bytes, Slurp(dir + "/user.prefs"));
}

// Each byte-order mark the toolkit's automatic conversion tells apart is read as its encoding,
// before text and alone: a copy that is only a mark (a person's editor saved it empty) is empty
// text, read as no entries and written over when a value changes, never refused (which would leave
// every change unsaved for good).
TEST_F(ConfigFiles, EveryByteOrderMarkIsReadBeforeTextAndAloneAsEmptyText) {
  const struct {
    const char* encoding;
    std::string mark, kv;  // the mark, and "k=v" in its encoding
  } kMarks[] = {
      {"UTF-32BE", std::string("\0\0\xfe\xff", 4), std::string("\0\0\0k\0\0\0=\0\0\0v", 12)},
      {"UTF-32LE", std::string("\xff\xfe\0\0", 4), std::string("k\0\0\0=\0\0\0v\0\0\0", 12)},
      {"UTF-16BE", "\xfe\xff", std::string("\0k\0=\0v", 6)},
      {"UTF-16LE", "\xff\xfe", std::string("k\0=\0v\0", 6)},
      {"UTF-8", "\xef\xbb\xbf", "k=v"},
  };
  for (const auto& m : kMarks) {
    SCOPED_TRACE(m.encoding);
    std::string utf8 = "stale";
    EXPECT_TRUE(configtext::Decoded(m.mark + m.kv, &utf8));
    EXPECT_EQ("k=v", utf8);
    utf8 = "stale";
    EXPECT_TRUE(configtext::Decoded(m.mark, &utf8));
    EXPECT_EQ("", utf8);
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(kind.name);
      const std::string path = FileOf(kind, dir);
      Put(path, m.mark);
      testing::internal::CaptureStderr();
      EXPECT_EQ("", kind.read(path));
      EXPECT_TRUE(kind.write(path, "lup3::Fog"));
      EXPECT_EQ("", testing::internal::GetCapturedStderr());
      EXPECT_EQ("lup3::Fog", kind.read(path));
    }
  }
}

// A copy made anew gets read and write for everyone less the umask, as a file the toolkit or a
// shell makes does; one that stood keeps its bits.
TEST_F(ConfigFiles, ANewCopyGetsReadAndWriteForEveryoneLessTheUmask) {
  for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(002)}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(kind.name);
      const std::string path = FileOf(kind, dir);
      unlink(path.c_str());
      const mode_t before = umask(mask);
      const bool written = kind.write(path, "lup3::Fog");
      struct stat st {};
      const int made = stat(path.c_str(), &st);
      const int changed = chmod(path.c_str(), 0604);
      const bool rewritten = kind.write(path, "lup3::Rain");
      struct stat again {};
      const int kept = stat(path.c_str(), &again);
      umask(before);
      ASSERT_TRUE(written);
      ASSERT_EQ(0, made);
      EXPECT_EQ(0666u & ~mask, st.st_mode & 07777);
      ASSERT_EQ(0, changed);
      ASSERT_TRUE(rewritten);
      ASSERT_EQ(0, kept);
      EXPECT_EQ(0604u, again.st_mode & 07777);
    }
  }
}

// Processes that write the user's preferences at the same moment (runs started together) each
// replace the file whole: none fails, and a reader meanwhile always finds the file, old or new.
TEST_F(ConfigFiles, PreferencesWrittenByProcessesAtOnceAreEachReplacedWholeAndNeverMissing) {
  const std::string local = dir + "/user.prefs", global = dir + "/system.prefs";
  Put(local, "language=en\n");
  Put(global, "");
  std::vector<pid_t> writers;
  for (int w = 0; w < 6; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Standard error to a file of its own: a line there is a failed write.
      const int err = open((dir + "/err" + std::to_string(w)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(3);
      for (int round = 0; round < 150; ++round) {
        std::unique_ptr<wxFileConfig> config(configtext::OpenPreferences("App", "Vendor", local, global));
        config->Write("writer", long(w * 1000 + round));
        if (!config->Flush()) _exit(1);
      }
      _exit(0);
    }
    writers.push_back(pid);
  }
  int missing = 0, left = int(writers.size());
  while (left > 0) {
    struct stat st;
    if (stat(local.c_str(), &st) != 0) ++missing;
    int status = 0;
    for (pid_t& pid : writers)
      if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed: " << status;
        pid = 0;
        --left;
      }
  }
  EXPECT_EQ(0, missing) << "the file was missing while it was replaced";
  for (int w = 0; w < 6; ++w) EXPECT_EQ("", Slurp(dir + "/err" + std::to_string(w)));
  std::unique_ptr<wxFileConfig> config(configtext::OpenPreferences("App", "Vendor", local, global));
  EXPECT_EQ("en", config->Read("language", ""));
  // A copy root writes in a user's folder stays the user's, with its permission bits.
  if (geteuid() == 0) {
    ASSERT_EQ(0, chown(local.c_str(), 65534, 65534));
    ASSERT_EQ(0, chmod(local.c_str(), 0640));
    config->Write("writer", -1L);
    ASSERT_TRUE(config->Flush());
    struct stat st;
    ASSERT_EQ(0, stat(local.c_str(), &st));
    EXPECT_EQ(65534u, st.st_uid);
    EXPECT_EQ(65534u, st.st_gid);
    EXPECT_EQ(0640u, st.st_mode & 07777);
  }
  EXPECT_EQ(0, std::count_if(std::filesystem::directory_iterator(dir), {}, [](const auto& e) {
              return e.path().filename().string().rfind("user.prefs", 0) == 0 && e.path().filename() != "user.prefs";
            })) << "nothing left beside the file";
}

// Style 2's rules: an entry of the system copy marked "!" is what every read gives and no write
// changes; the keys of both copies are listed.
TEST_F(ConfigFiles, TheSystemCopysFixedEntriesWinAndBothCopiesAreListed) {
  const std::string local = dir + "/user.prefs", global = dir + "/system.prefs";
  Put(global, "!language=de\nregion=us\nshared=1\n[g]\n!fixed=1\n");
  Put(local, "language=fr\nregion=ca\nown=2\n[g]\nfixed=2\nmine=3\n");
  std::unique_ptr<wxFileConfig> config(configtext::OpenPreferences("App", "Vendor", local, global));
  EXPECT_EQ("de", config->Read("language", ""));
  EXPECT_EQ("ca", config->Read("region", ""));
  EXPECT_EQ("1", config->Read("shared", ""));
  EXPECT_EQ("1", config->Read("/g/fixed", ""));
  std::set<std::string> keys;
  wxString name;
  long cookie = 0;
  for (bool more = config->GetFirstEntry(name, cookie); more; more = config->GetNextEntry(name, cookie))
    keys.insert(name.utf8_string());
  EXPECT_EQ((std::set<std::string>{"language", "own", "region", "shared"}), keys);
  config->Write("language", "it");
  config->Write("/g/fixed", "3");
  EXPECT_EQ("de", config->Read("language", ""));
  EXPECT_EQ("1", config->Read("/g/fixed", ""));
  config->Write("region", "be");
  config.reset();
  const std::string written = Slurp(local);
  EXPECT_NE(std::string::npos, written.find("region=be\n")) << written;
  EXPECT_EQ(std::string::npos, written.find("language=it")) << written;
  EXPECT_EQ(std::string::npos, written.find("fixed=3")) << written;
  EXPECT_EQ("!language=de\nregion=us\nshared=1\n[g]\n!fixed=1\n", Slurp(global));
}

// A stored file that cannot be read is never replaced, never turned into a regular file: the
// defaults, one line on standard error, and the file as it was after a read and a write.
TEST_F(ConfigFiles, StoredFilesThatCannotBeReadAreLeftAsTheyAre) {
  const struct {
    const char* what;
    std::string at;
  } kCases[] = {
      {"over the cap", "file:k=v\n" + std::string((16 << 20) + 1, '#')},
      {"a NUL byte", std::string("file:k=v\n\0", 10)},
      {"not text under its mark", "file:\xef\xbb\xbfk=\xe9\n"},
      {"a FIFO", "fifo"},
      {"a link to a FIFO", "link:" + dir + "/fifo"},
      {"unreadable", "file:k=v\n"},  // made unreadable below, where that holds
  };
  mkfifo((dir + "/fifo").c_str(), 0600);
  for (const Kind& kind : kKinds) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(kind.name) + ", " + c.what);
      const std::string path = FileOf(kind, dir);
      std::system(("rm -rf '" + path + "'").c_str());
      Make(path, c.at);
      if (std::string(c.what) == "unreadable") {
        if (geteuid() == 0) continue;  // permissions do not stop root
        chmod(path.c_str(), 0);
      }
      const Found before = At(path);
      testing::internal::CaptureStderr();
      EXPECT_EQ("", kind.read(path));
      EXPECT_FALSE(kind.write(path, "new"));
      const std::string said = testing::internal::GetCapturedStderr();
      EXPECT_TRUE(before == At(path));
      EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
      EXPECT_NE(std::string::npos, said.find(path + " not read")) << said;
    }
  }
}

// A file is written only when a value changed: the same value again leaves the same file (no new
// inode); a changed one goes through a temporary file renamed over the copy, so a hard link to the
// old copy keeps the old bytes. A file written through a link writes its target, and the link stays
// a link.
TEST_F(ConfigFiles, WritesHappenOnlyForAChangeAndReplaceTheCopyWhole) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string path = FileOf(kind, dir);
    std::system(("rm -f '" + path + "' '" + dir + "/hardlink'").c_str());
    ASSERT_TRUE(kind.write(path, "lup3::Fog"));
    const Found first = At(path);
    // The hard link holds the old inode, so a replaced copy cannot come back under its number.
    ASSERT_EQ(0, link(path.c_str(), (dir + "/hardlink").c_str()));
    ASSERT_TRUE(kind.write(path, "lup3::Fog"));
    EXPECT_TRUE(first == At(path));
    ASSERT_TRUE(kind.write(path, "lup3::Rain"));
    EXPECT_EQ(first.bytes, Slurp(dir + "/hardlink"));
    EXPECT_EQ("lup3::Rain", kind.read(path));
    const std::string real = dir + "/real";
    std::system(("rm -f '" + path + "'").c_str());
    Put(real, TextWith(kind, "lup3::Fog"));
    Make(path, "link:" + real);
    EXPECT_EQ("lup3::Fog", kind.read(path));
    ASSERT_TRUE(kind.write(path, "lup3::Glow"));
    EXPECT_EQ(S_IFLNK, At(path).type);
    EXPECT_EQ(TextWith(kind, "lup3::Glow"), Slurp(real));
    EXPECT_EQ("lup3::Glow", kind.read(path));
  }
}

// One configuration object writes a change once: a second Flush, and its closing, find the file
// holding what they would write and leave it alone (a hard link keeps the inode from coming back).
TEST_F(ConfigFiles, AStoredConfigWritesEachChangeOnce) {
  const std::string path = dir + "/k.cfg", held = dir + "/held";
  Put(path, "k=1\n");
  Found flushed;
  {
    const std::string text = "k=1\n";
    wxMemoryInputStream stream(text.data(), text.size());
    configtext::StoredConfig config(stream, wxString::FromUTF8(path), configtext::kMaxConfigBytes);
    config.Write("k", "2");
    ASSERT_TRUE(config.Flush());
    ASSERT_EQ(0, link(path.c_str(), held.c_str()));
    flushed = At(path);
    EXPECT_EQ("k=2\n", flushed.bytes);
    ASSERT_TRUE(config.Flush());
    EXPECT_TRUE(flushed == At(path));
    config.Write("k", "2");  // the same value again
    ASSERT_TRUE(config.Flush());
    EXPECT_TRUE(flushed == At(path));
  }
  EXPECT_TRUE(flushed == At(path));
}

// A link to nothing is read as a missing file, as for preferences: the defaults (for favourites,
// the system copy's list). A change is never written through it (nothing is made where it points)
// and is said once on standard error; the link stays as it was.
TEST_F(ConfigFiles, ALinkToNothingIsNeverWrittenAndSaidOnce) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string path = FileOf(kind, dir), nowhere = dir + "/nowhere";
    std::system(("rm -rf '" + path + "'").c_str());
    Make(path, "link:" + nowhere);
    testing::internal::CaptureStderr();
    EXPECT_EQ("", kind.read(path));
    EXPECT_FALSE(kind.write(path, "lup3::Fog"));
    EXPECT_FALSE(kind.write(path, "lup3::Glow"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(S_IFLNK, At(path).type);
    EXPECT_EQ(0, At(nowhere).type);
    // Quick-save slots that cannot be written are told in the dialog, in a message box.
    if (std::string(kind.name) == "quick-save") {
      EXPECT_EQ("", said);
      continue;
    }
    EXPECT_EQ(std::string(kind.name) + " " + path + " not written: it is a link to nothing; the file is left as it was\n",
              said);
  }
}

// The system copy's defaults and fixed entries hold whatever the temporary folder is: missing, not
// a folder, or on a full disk.
TEST_F(ConfigFiles, TheSystemCopyIsReadWithoutTheTemporaryFolder) {
  const std::string local = dir + "/user.prefs", global = dir + "/system.prefs", full = dir + "/full";
  Put(dir + "/file", "");
  ASSERT_EQ(0, mkdir(full.c_str(), 0700));
  const tavtest::NearlyFullFolder disk(full, 0);
  std::vector<std::string> folders = {"/nonexistent", dir + "/file"};
  if (disk.Ready()) folders.push_back(full);
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  for (const std::string& tmp : folders) {
    SCOPED_TRACE(tmp);
    Put(global, "!language=de\n!DialogX=100\nregion=us\n");
    Put(local, "language=en\nDialogX=5\n");
    setenv("TMPDIR", tmp.c_str(), 1);
    std::unique_ptr<wxFileConfig> config(configtext::OpenPreferences("App", "Vendor", local, global));
    if (before) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_EQ("de", config->Read("language", ""));
    EXPECT_EQ("us", config->Read("region", ""));
    config->Write("DialogX", 300L);
    config->Write("region", "be");
    EXPECT_EQ(100, config->ReadLong("DialogX", 0));
    config.reset();
    const std::string written = Slurp(local);
    EXPECT_NE(std::string::npos, written.find("region=be\n")) << written;
    EXPECT_EQ(std::string::npos, written.find("DialogX=300")) << written;
    EXPECT_EQ("!language=de\n!DialogX=100\nregion=us\n", Slurp(global));
  }
}

// The system copy goes to the toolkit in anonymous in-memory files, so nothing is made on disk
// where they can be made (whether folders can be made or not); only where they cannot is a private
// folder made, in the temporary folder before the user's own. Where neither can be made (refused
// to a child process by a system-call filter), the user's copy is read alone, one line says so,
// and a user's copy is never written while the system copy fixes an entry. The favourites read in
// every case, the same way. The temporary folder and the user's folder are watched for every
// folder made in them.
TEST_F(ConfigFiles, TheSystemCopyThatCannotBeHandedOnIsSaidAndItsFixedEntriesHold) {
  const std::string local = dir + "/user.prefs", global = dir + "/system.prefs", said = dir + "/said",
                    result = dir + "/result", tmp = dir + "/tmp";
  ASSERT_EQ(0, mkdir(tmp.c_str(), 0700));
  // Under the cap as a file, over it once its 8-bit characters are decoded.
  const std::string eightBit = "!language=de\n!DialogX=100\n#" + std::string(700000, '\xe9') + "\n";
  const std::string userEightBit = "language=en\n#" + std::string(700000, '\xe9') + "\n";
  const std::string fixes = "!language=de\n!DialogX=100\n";
  const struct {
    const char* what;
    bool noMemory, noFolders;
    std::string system, user;
    const char* language;  // read in the child
    bool userWritten;
    int foldersInTmp;  // folders made in the temporary folder (none in the user's)
  } kCases[] = {
      {"nothing refused", false, false, fixes, "language=en\n", "de", true, 0},
      {"nothing refused, a text longer decoded than the cap", false, false, eightBit, "language=en\n", "de", true, 0},
      // Read in memory all the same; written back it would be over the cap, so it is left as it is.
      {"nothing refused, a user's copy longer decoded than the cap", false, false, "region=us\n", userEightBit, "en",
       false, 0},
      {"no folders", false, true, fixes, "language=en\n", "de", true, 0},
      {"no in-memory files", true, false, fixes, "language=en\n", "de", true, 2},  // the favourites' too
      {"neither in-memory files nor folders", true, true, fixes, "language=en\n", "en", false, 0},
      {"neither, and nothing fixed", true, true, "language=de\nDialogX=100\n", "language=en\n", "en", true, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Put(global, c.system);
    Put(local, c.user);
    Put(dir + "/com.tav.test.favs", "FavoriteFilters=lup3::Fog,\n");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const int tmpWatch = inotify_add_watch(watch, tmp.c_str(), IN_CREATE);
    const int userWatch = inotify_add_watch(watch, dir.c_str(), IN_CREATE);
    ASSERT_TRUE(tmpWatch >= 0 && userWatch >= 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 2);
      setenv("TMPDIR", tmp.c_str(), 1);
      // In-memory files and folders (mkdtemp's mkdir) refused only where the case says so.
      const uint32_t memory = c.noMemory ? SECCOMP_RET_ERRNO | ENOSYS : SECCOMP_RET_ALLOW;
      const uint32_t folders = c.noFolders ? SECCOMP_RET_ERRNO | EACCES : SECCOMP_RET_ALLOW;
      struct sock_filter rules[] = {
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_memfd_create, 0, 1),
          BPF_STMT(BPF_RET | BPF_K, memory),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mkdir, 0, 1),
          BPF_STMT(BPF_RET | BPF_K, folders),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mkdirat, 0, 1),
          BPF_STMT(BPF_RET | BPF_K, folders),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      };
      struct sock_fprog program = {static_cast<unsigned short>(sizeof rules / sizeof rules[0]), rules};
      // Where nothing is refused no filter is needed, so that case runs wherever none can be set.
      if ((c.noMemory || c.noFolders) &&
          (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0))
        _exit(3);
      std::unique_ptr<wxFileConfig> config(configtext::OpenPreferences("App", "Vendor", local, global));
      const std::string language(config->Read("language", "").utf8_str());
      config->Write("DialogX", 300L);
      config->Write("region", "be");
      config.reset();
      // The favourites read as well, however their private copy is made.
      const wxArrayString favourites = favorites::Read("com.tav.test", favorites::Folders{dir + "/nothing", dir});
      std::ofstream(result) << language << " " << favorites::Format(favourites).utf8_string();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // The folders made in the two watched folders while the child ran.
    int inTmp = 0, inUser = 0;
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        if (e->mask & IN_ISDIR) (e->wd == tmpWatch ? inTmp : inUser)++;
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
    close(watch);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "no system-call filter can be set here";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(std::string(c.language) + " lup3::Fog,", Slurp(result));
    EXPECT_EQ(c.foldersInTmp, inTmp);
    EXPECT_EQ(0, inUser) << "folders made in the user's folder";
    const std::string written = Slurp(local), text = Slurp(said);
    EXPECT_EQ(c.userWritten, written.find("region=be\n") != std::string::npos) << written;
    if (c.system[0] == '!') {
      EXPECT_EQ(std::string::npos, written.find("DialogX=300")) << written;
    }
    if (c.user.size() > configtext::kMaxConfigBytes / 2) {
      EXPECT_EQ(0u, text.find("preferences " + local + " not written: it would be over")) << text;
      EXPECT_EQ(c.user, Slurp(local));
    } else if (c.language == std::string("de")) {
      EXPECT_EQ("", text);
    } else {
      EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << text;
      EXPECT_EQ(0u, text.find("preferences " + global + " not read: no private copy of it could be made")) << text;
    }
    EXPECT_EQ(c.system, Slurp(global));
  }
}

// A change that cannot be written for want of space (a full disk, a size limit) leaves the file as
// it was, and preferences and favourites say so once on standard error.
TEST_F(ConfigFiles, AWriteOnAFullDiskLeavesTheFileAndIsSaidOnce) {
  const std::string full = dir + "/full";
  ASSERT_EQ(0, mkdir(full.c_str(), 0700));
  const tavtest::NearlyFullFolder disk(full, 8192);
  if (!disk.Ready()) GTEST_SKIP() << "no file system can be mounted here (CI runs as root)";
  const std::string big(64 << 10, 'x');
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string path = FileOf(kind, full);
    Put(path, TextWith(kind, "lup3::Fog"));
    const Found old = At(path);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(kind.write(path, big));
    EXPECT_FALSE(kind.write(path, big + "y"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(old == At(path));
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(full)) names.insert(e.path().filename().string());
    EXPECT_EQ((std::set<std::string>{"filler", Base(path)}), names);
    std::system(("rm -f '" + path + "'").c_str());
    if (std::string(kind.name) == "quick-save") {
      EXPECT_EQ("", said);  // told in the dialog
      continue;
    }
    EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
    EXPECT_NE(std::string::npos, said.find(std::string(kind.name) + " " + path + " not written")) << said;
  }
}

// A slot file is seeded from the plug-in's copy whole or not at all: a copy cut short (here by a
// file-size limit, in a child process) leaves no file, so the slots have no entries and the next
// opening seeds again.
TEST_F(ConfigFiles, ASeedCopyCutShortLeavesNoSlotFile) {
  const std::string data = dir + "/data", plugins = dir + "/plugins";
  ASSERT_EQ(0, mkdir(data.c_str(), 0700));
  ASSERT_EQ(0, mkdir(plugins.c_str(), 0700));
  ASSERT_EQ(0, mkdir((plugins + "/config").c_str(), 0700));
  std::string seed = "__SLOTNAME1=Seeded\n";
  while (seed.size() < (64 << 10)) seed += "# padding padding padding padding padding padding padding\n";
  Put(plugins + "/config/Fog.qss", seed);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const auto config = quicksave::OpenSlotFile("lup3::Fog", data, plugins);
    _exit(config && config->Read("__SLOTNAME1", "") == "" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;  // opened, without entries
  EXPECT_TRUE(std::filesystem::is_empty(data));
  const auto config = quicksave::OpenSlotFile("lup3::Fog", data, plugins);
  ASSERT_TRUE(config);
  EXPECT_EQ("Seeded", config->Read("__SLOTNAME1", ""));
  EXPECT_EQ(seed, Slurp(data + "/Fog.qss"));
}

// A write cut short (here by a file-size limit below the new text's size, in a child process)
// leaves the old copy whole and no temporary file beside it, and is said once.
TEST_F(ConfigFiles, AWriteCutShortLeavesTheOldCopyWhole) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string folder = dir + "/" + kind.name;
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const std::string path = FileOf(kind, folder);
    const std::string old = TextWith(kind, "lup3::Fog");
    Put(path, old);
    const std::string big(64 << 10, 'x');
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    const std::string said = folder + ".said";
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 2);
      const struct rlimit limit = {4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      _exit(kind.write(path, big) || kind.write(path, big + "y") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;  // the write said it failed
    EXPECT_EQ(old, Slurp(path));
    // Said once for preferences and favourites; the dialog tells of slots in a message box.
    const std::string line = std::string(kind.name) + " " + path + " not written: ";
    const std::string text = Slurp(said);
    EXPECT_EQ(std::string(kind.name) == "quick-save" ? 0 : 1, std::count(text.begin(), text.end(), '\n')) << text;
    if (std::string(kind.name) != "quick-save") {
      EXPECT_EQ(0u, text.find(line)) << text;
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(1u, files);
  }
}

// A copy that cannot be replaced is said with the system's own reason, naming the file: one made
// immutable (chattr +i), or another user's in a sticky folder written by a user who is not root
// ("Operation not permitted" both). A copy mounted over its name, as a container mounts a single
// file, is no rename's to replace: it is written in place (the mounted file keeps its inode and
// holds the change), and nothing is said; on a full disk it is left as it was, and the disk named.
// A mounted copy holds the bytes the change makes of a copy replaced (a shorter text leaves no
// tail of the old). Whole or not at all: on a full disk not a byte is written into it (the process
// is killed at its first write there), and a write that fails once made (its size cannot be set)
// puts the old bytes back. A copy the system will not rename onto as it would cross devices (as some
// file systems say) is written in place too. Each in a child process: a user of its own, a mount namespace of its
// own. A case this machine cannot make is skipped and said.
TEST_F(ConfigFiles, ACopyThatCannotBeReplacedIsSaidWithItsReasonOrWrittenInPlace) {
  enum Way {
    kImmutable,
    kSticky,
    kMounted,
    kMountedShorter,
    kMountedFull,
    kMountedFullKilledAtAWrite,
    kMountedCutShort,
    kRenameCrossesDevices
  };
  const struct {
    const char* what;
    Way way;
  } kCases[] = {
      {"an immutable copy", kImmutable},
      {"another user's copy in a sticky folder", kSticky},
      {"a copy mounted over its name", kMounted},
      {"a copy mounted over its name, given a shorter text", kMountedShorter},
      {"a copy mounted over its name, on a full disk", kMountedFull},
      {"a copy mounted over its name, on a full disk, killed at a write into it", kMountedFullKilledAtAWrite},
      {"a copy mounted over its name whose size cannot be set", kMountedCutShort},
      {"a copy the system will not rename onto, as across devices", kRenameCrossesDevices},
  };
  const auto isMounted = [](Way w) { return w != kImmutable && w != kSticky && w != kRenameCrossesDevices; };
  const auto isFull = [](Way w) { return w == kMountedFull || w == kMountedFullKilledAtAWrite; };
  constexpr int kCannotMake = 77;
  ASSERT_EQ(0, chmod(dir.c_str(), 0755));  // the other user goes through it
  int n = 0;
  for (const auto& c : kCases) {
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(std::string(c.what) + ", " + kind.name);
      const std::string folder = dir + "/" + std::to_string(++n), source = folder + "-source";
      ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
      ASSERT_EQ(0, mkdir(source.c_str(), 0755));
      const std::string path = FileOf(kind, folder), mounted = FileOf(kind, source);
      const std::string old = TextWith(kind, "lup3::Fog");
      // The mounted copy on a disk whose last page it takes: a change over a page finds no room.
      std::unique_ptr<tavtest::NearlyFullFolder> disk;
      if (isFull(c.way)) {
        disk = std::make_unique<tavtest::NearlyFullFolder>(source, 4096);
        if (!disk->Ready()) {
          std::cerr << "no file system can be mounted here: row not judged\n";
          continue;
        }
      }
      // A change over a page for the full disk; as long as the old text where its size cannot be set.
      const std::string value = isFull(c.way)                 ? "lup3::" + std::string(6000, 'G')
                                : c.way == kMountedShorter    ? "lup3::X"
                                : c.way == kMountedCutShort   ? "lup3::Hue"
                                                              : "lup3::Glow";
      Put(path, old);
      Put(mounted, old);
      const Found before = At(path), sourceBefore = At(mounted);
      if (c.way == kImmutable && std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) != 0) {
        std::cerr << "this file system takes no immutable mark: row not judged\n";
        continue;
      }
      if (c.way == kSticky) {
        if (geteuid() != 0) {
          std::cerr << "not root: no other user's copy can be made, row not judged\n";
          continue;
        }
        ASSERT_EQ(0, chmod(folder.c_str(), 01777));
      }
      const std::string said = folder + ".said";
      std::fflush(nullptr);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(out, 2);
        if (c.way == kSticky && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(kCannotMake);
        if (isMounted(c.way) &&
            (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount(mounted.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0))
          _exit(kCannotMake);
        // The process killed at a write at an offset (a write into the copy), a file's size never
        // set, or a rename refused as across devices, where the case says so.
        if (c.way == kMountedFullKilledAtAWrite || c.way == kMountedCutShort || c.way == kRenameCrossesDevices) {
          const std::vector<uint32_t> calls = c.way == kMountedCutShort   ? std::vector<uint32_t>{__NR_ftruncate}
                                              : c.way == kRenameCrossesDevices ? std::vector<uint32_t>{__NR_rename, __NR_renameat, __NR_renameat2}
                                                                           : std::vector<uint32_t>{__NR_pwrite64};
          const uint32_t action = c.way == kMountedCutShort        ? SECCOMP_RET_ERRNO | EIO
                                  : c.way == kRenameCrossesDevices ? SECCOMP_RET_ERRNO | EXDEV
                                                                   : SECCOMP_RET_KILL_PROCESS;
          std::vector<sock_filter> rules = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr))};
          for (const uint32_t call : calls) {
            rules.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1));
            rules.push_back(BPF_STMT(BPF_RET | BPF_K, action));
          }
          rules.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
          struct sock_fprog program = {static_cast<unsigned short>(rules.size()), rules.data()};
          if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            _exit(kCannotMake);
        }
        const bool written = kind.write(path, value);
        _exit(written && kind.read(path) == value ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(child, waitpid(child, &status, 0));
      if (c.way == kImmutable) std::system(("chattr -i '" + path + "'").c_str());
      ASSERT_TRUE(WIFEXITED(status)) << status;
      if (WEXITSTATUS(status) == kCannotMake) {
        std::cerr << "this machine cannot make " << c.what << ": row not judged\n";
        continue;
      }
      const std::string text = Slurp(said);
      if (c.way == kMounted || c.way == kMountedShorter || c.way == kRenameCrossesDevices) {
        EXPECT_EQ(0, WEXITSTATUS(status)) << "not written in place: " << text;
        EXPECT_EQ("", text);
        const bool crosses = c.way == kRenameCrossesDevices;
        const Found now = At(crosses ? path : mounted);
        EXPECT_EQ((crosses ? before : sourceBefore).inode, now.inode);
        EXPECT_EQ(value, kind.read(crosses ? path : mounted));
        // Under the mount, the name's own file is as it was.
        if (!crosses) {
          EXPECT_TRUE(before == At(path));
        }
        // The bytes a copy replaced by a rename gets from the same change.
        const std::string plain = folder + "-plain";
        ASSERT_EQ(0, mkdir(plain.c_str(), 0755));
        Put(FileOf(kind, plain), old);
        ASSERT_TRUE(kind.write(FileOf(kind, plain), value));
        EXPECT_EQ(Slurp(FileOf(kind, plain)), now.bytes);
      } else {
        EXPECT_EQ(1, WEXITSTATUS(status)) << "said written: " << text;
        EXPECT_TRUE(before == At(path));
        EXPECT_TRUE(sourceBefore == At(mounted));
        // The dialog tells of quick-save slots in a message box.
        const char* why = isFull(c.way)                ? "No space left on device"
                          : c.way == kMountedCutShort ? "Input/output error"
                                                      : "Operation not permitted";
        EXPECT_EQ(std::string(kind.name) == "quick-save"
                      ? std::string()
                      : std::string(kind.name) + " " + path + " not written: " + why + "; the file is left as it was\n",
                  text);
      }
      // Nothing staged is left beside either.
      for (const std::string& f : {folder, source}) {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(f)) names.insert(e.path().filename().string());
        names.erase("filler");
        EXPECT_EQ((std::set<std::string>{Base(path)}), names) << f;
      }
    }
  }
}

// A copy replaced with a change keeps its permission bits, a read-only one (0444) included, and its
// access list: a user it names keeps their access, and the group does not get the list's mask (it
// could only read, and would then write). A second hard link to the old copy keeps the old text.
TEST_F(ConfigFiles, AReplacedCopyKeepsItsBitsAndAccessList) {
  // The list as the kernel keeps it: owner rw, the user 65534 rw, group r, mask rw, others r.
  const uint32_t kUndefinedId = 0xffffffff;
  const struct Entry {
    uint16_t tag, perm;
    uint32_t id;
  } kEntries[] = {{0x01, 6, kUndefinedId}, {0x02, 6, 65534}, {0x04, 4, kUndefinedId},
                  {0x10, 6, kUndefinedId}, {0x20, 4, kUndefinedId}};
  std::string acl("\x02\0\0\0", 4);
  for (const Entry& e : kEntries) acl.append(reinterpret_cast<const char*>(&e), sizeof e);
  const auto aclOf = [](const std::string& path) {
    char bytes[4096];
    const ssize_t n = getxattr(path.c_str(), "system.posix_acl_access", bytes, sizeof bytes);
    return n < 0 ? std::string() : std::string(bytes, size_t(n));
  };
  int n = 0;
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string folder = dir + "/" + std::to_string(++n);
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    const std::string path = FileOf(kind, folder), listed = path + "-listed", second = folder + "/second";
    const std::string old = TextWith(kind, "lup3::Fog");
    Put(path, old);
    ASSERT_EQ(0, chmod(path.c_str(), 0444));
    ASSERT_EQ(0, link(path.c_str(), second.c_str()));
    ASSERT_TRUE(kind.write(path, "lup3::Glow"));
    EXPECT_EQ("lup3::Glow", kind.read(path));
    struct stat st {};
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0444u, st.st_mode & 07777);
    EXPECT_EQ(old, Slurp(second));
    // The list, on a copy of its own (the kind reads the name it knows: the copy is moved there).
    ASSERT_EQ(0, rename(second.c_str(), listed.c_str()));
    ASSERT_EQ(0, chmod(listed.c_str(), 0644));
    if (setxattr(listed.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
      std::cerr << "this file system takes no access list (" << std::strerror(errno) << "): row not judged\n";
      continue;
    }
    ASSERT_EQ(0, rename(listed.c_str(), path.c_str()));
    ASSERT_EQ(acl, aclOf(path));
    ASSERT_TRUE(kind.write(path, "lup3::Vignette"));
    EXPECT_EQ("lup3::Vignette", kind.read(path));
    EXPECT_EQ(acl, aclOf(path));
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0664u, st.st_mode & 07777);  // the group bits show the mask, as before
    // A list longer than a first guess at its size (forty users named) is carried whole too.
    std::string longAcl("\x02\0\0\0", 4);
    std::vector<Entry> longEntries = {{0x01, 6, kUndefinedId}};
    for (uint32_t id = 1000; id < 1040; ++id) longEntries.push_back({0x02, 4, id});
    longEntries.insert(longEntries.end(), {{0x04, 4, kUndefinedId}, {0x10, 6, kUndefinedId}, {0x20, 4, kUndefinedId}});
    for (const Entry& e : longEntries) longAcl.append(reinterpret_cast<const char*>(&e), sizeof e);
    ASSERT_EQ(0, setxattr(path.c_str(), "system.posix_acl_access", longAcl.data(), longAcl.size(), 0));
    ASSERT_TRUE(kind.write(path, "lup3::Sepia"));
    EXPECT_EQ("lup3::Sepia", kind.read(path));
    EXPECT_EQ(longAcl, aclOf(path));
  }
}

// "#pp..p\n" lines after head, to exactly size bytes (the lines fit the toolkit's reader and writer).
std::string Padded(std::string head, size_t size) {
  while (head.size() < size) {
    const size_t rest = size - head.size();
    const size_t line = rest <= 4000 ? rest : rest - 4000 >= 2 ? 4000 : 2000;
    head += line == 1 ? std::string("\n") : "#" + std::string(line - 2, 'p') + "\n";
  }
  return head;
}

// A hosts file whose first host is named v, padded by a key of its own to exactly size bytes in
// the form the pane writes back.
std::string HostsText(const std::string& v, size_t size) {
  auto text = [&](size_t pad) {
    pl::Plist doc = pl::Plist::Dict();
    doc.Set("pad", pl::Plist::String(std::string(pad, 'p')));
    doc.Set("1", pl::Plist::String(v));
    doc.Set("2", pl::Plist::String("/f"));
    doc.Set("Count", pl::Plist::String("1"));
    std::string xml;
    doc.ToXml(&xml);
    return xml;
  };
  return text(size - text(0).size());
}

// Every stored file the product both writes and reads back under a cap, and that cap.
struct Capped {
  const Kind* kind;  // null for the hosts file
  size_t cap;
  bool says;  // a refused write is said on standard error (quick-save slots: in the dialog's box)
};

const Kind kHosts = {
    "hosts",
    [](const std::string& path) {
      pl::Plist doc;
      return hostpicker::ReadHostsFile(path, &doc) == hostpicker::ReadStatus::Ok ? doc.GetString("1") : std::string();
    },
    [](const std::string& path, const std::string& value) {
      return hostpicker::WriteBack(path, {{value, "/f", "icon", true}}) == hostpicker::WriteStatus::Written;
    }};

// A stored file is never written bigger than its own reader takes: a file one byte under its cap
// takes a change that fills it exactly; one byte more is refused before anything is staged, said
// once, and the file keeps its bytes, so the next reading gives the value it had.
TEST_F(ConfigFiles, AStoredFileIsNeverWrittenBiggerThanItsReaderTakes) {
  const Capped kFiles[] = {
      {&kKinds[0], configtext::kMaxConfigBytes, true},
      {&kKinds[1], configtext::kMaxConfigBytes, true},
      {&kKinds[2], size_t(16) << 20, false},
      {&kHosts, size_t(hostpicker::kMaxHostsFileBytes), false},
  };
  for (const Capped& c : kFiles) {
    const Kind& kind = *c.kind;
    SCOPED_TRACE(kind.name);
    const std::string folder = dir + "/" + kind.name;
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const bool hosts = &kind == &kHosts;
    const std::string path = hosts ? folder + "/hosts.plist" : FileOf(kind, folder);
    Put(path, hosts ? HostsText("v", c.cap - 1) : Padded(TextWith(kind, "v"), c.cap - 1));
    ASSERT_EQ(c.cap - 1, Slurp(path).size());
    ASSERT_EQ("v", kind.read(path));
    ASSERT_TRUE(kind.write(path, "vv"));
    EXPECT_EQ(c.cap, Slurp(path).size());
    EXPECT_EQ("vv", kind.read(path));
    const Found full = At(path);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(kind.write(path, "vvv"));
    EXPECT_FALSE(kind.write(path, "vvvv"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(full == At(path));
    EXPECT_EQ("vv", kind.read(path));
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    EXPECT_EQ((std::set<std::string>{Base(path)}), names);  // nothing staged beside it
    EXPECT_EQ(c.says ? std::string(kind.name) + " " + path + " not written: it would be over " +
                           std::to_string(c.cap) + " bytes and could not be read again; the file is left as it was\n"
                     : std::string(),
              said);
  }
}

// A favourites folder that cannot be made (its parent is a regular file) is said once, naming the
// file that was not written.
TEST_F(ConfigFiles, AFavouritesFolderThatCannotBeMadeIsSaidOnce) {
  Put(dir + "/plain", "kept");
  const favorites::Folders folders{dir + "/none", dir + "/plain/user"};
  wxArrayString ids;
  ids.Add("lup3::Fog");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(favorites::Write("com.tav.k", ids, folders));
  EXPECT_FALSE(favorites::Write("com.tav.k", ids, folders));
  EXPECT_EQ("favourites " + dir + "/plain/user/com.tav.k.favs not written: Not a directory; the file is left as it was\n",
            testing::internal::GetCapturedStderr());
  EXPECT_EQ("kept", Slurp(dir + "/plain"));
}

// A favourites folder not there yet (a fresh user's, two levels missing) is made, and the list written
// in it, nothing said.
TEST_F(ConfigFiles, AFavouritesFolderNotThereYetIsMadeAndTheListWritten) {
  const favorites::Folders folders{dir + "/none", dir + "/fresh/user"};
  wxArrayString ids;
  ids.Add("lup3::Fog");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(favorites::Write("com.tav.k", ids, folders));
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ("lup3::Fog", kKinds[1].read(dir + "/fresh/user/com.tav.k.favs"));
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

// For the rows of copies mounted over their names, in a child process: mounts the file at source
// over the name path in a mount namespace of the process's own. False where that cannot be made.
bool MountOver(const std::string& source, const std::string& path) {
  return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

// Makes each of calls, in this process from now on, answer action (a seccomp return: an error or
// a kill at the call). False where no filter can be set.
bool Answer(const std::vector<uint32_t>& calls, uint32_t action) {
  std::vector<sock_filter> rules = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr))};
  for (const uint32_t call : calls) {
    rules.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1));
    rules.push_back(BPF_STMT(BPF_RET | BPF_K, action));
  }
  rules.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  struct sock_fprog program = {static_cast<unsigned short>(rules.size()), rules.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Waits for child, at most bound seconds (a fault that hangs it then fails the row, not the run):
// its status, or -1 after it was killed for running past the bound.
int WaitBounded(pid_t child, int bound) {
  int status = 0;
  for (int i = 0; i < bound * 10; ++i) {
    if (waitpid(child, &status, WNOHANG) == child) return status;
    usleep(100000);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return -1;
}

// Whether process pid has the file of inode open (its writer has opened the copy), waiting for it
// at most bound seconds; false at once when it ends first.
bool OpensFile(pid_t pid, ino_t inode, int bound) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (int i = 0; i < bound * 100; ++i) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(fds, ec)) {
      struct stat st {};
      if (stat(e.path().c_str(), &st) == 0 && st.st_ino == inode) return true;
    }
    siginfo_t info {};
    if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return false;
    usleep(10000);
  }
  return false;
}

// Writers of a mounted copy take turns: one that finds the copy held by another (an flock on it,
// as this code's writers take) waits until it is let go before a byte of its own is written (its
// reading first waits as well). The wait is seen as the run having the copy open; the copy is let
// go at once then, well within the bound a run waits for it.
TEST_F(ConfigFiles, AMountedCopyIsWrittenInPlaceOnlyWhenNoOtherWriterHoldsIt) {
  constexpr int kCannotMake = 77;
  int n = 0;
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string folder = dir + "/" + std::to_string(++n), source = folder + "-source";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    ASSERT_EQ(0, mkdir(source.c_str(), 0755));
    const std::string path = FileOf(kind, folder), mounted = FileOf(kind, source);
    const std::string old = TextWith(kind, "lup3::Fog");
    Put(path, old);
    Put(mounted, old);
    struct stat st {};
    ASSERT_EQ(0, stat(mounted.c_str(), &st));
    const int held = open(mounted.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, flock(held, LOCK_EX));
    int let[2];
    ASSERT_EQ(0, pipe(let));
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The test's own hold is not the run's: the run opens the copy itself, once this is gone.
      close(held);
      if (write(let[1], "x", 1) != 1) _exit(1);
      if (!MountOver(mounted, path)) _exit(kCannotMake);
      _exit(kind.write(path, "lup3::Glow") && kind.read(path) == "lup3::Glow" ? 0 : 1);
    }
    char x;
    close(let[1]);
    const bool waiting = read(let[0], &x, 1) == 1 && OpensFile(child, st.st_ino, 120);
    close(let[0]);
    int status = 0;
    const bool ended = waitpid(child, &status, WNOHANG) == child;
    EXPECT_EQ(old, Slurp(mounted)) << "written while another writer held it";
    if (ended && WIFEXITED(status) && WEXITSTATUS(status) == kCannotMake) {
      std::cerr << "no file can be mounted here: row not judged\n";
      close(held);
      continue;
    }
    EXPECT_TRUE(waiting) << "the writer did not wait for the copy to be let go";
    ASSERT_EQ(0, flock(held, LOCK_UN));
    close(held);
    if (!ended) status = WaitBounded(child, 120);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("lup3::Glow", kind.read(mounted));
  }
}

// A mounted copy is written in place, and at every system call of that writing a kill can come at
// (taking room, writing, setting the size, syncing), and when every write fails, it holds its old
// text byte for byte or the whole new text (a shorter one followed by blank lines up to the old
// size, read as nothing): never NUL bytes, never the old text's tail. The next run reads it
// without a word. Where the file system takes no reservation of room, a longer text is written
// whole too. For an old text shorter and one longer than the new. Each in a child process with a
// mount namespace of its own, killed (or failed) by a system-call filter. A failure once the new
// text is written (its sync) puts the old one back byte for byte; one at its cut puts it back
// followed by blank lines at most (the file may not be cut back either). A file system without
// locks (or one refusing them: a sandbox) or without reservations (the call missing too) takes the
// change.
TEST_F(ConfigFiles, AMountedCopyKilledOrFailingAtEachWriteHoldsItsOldOrItsNewText) {
  enum Ends { kOldOrNew, kOld, kOldThenBlank, kNew };
  const struct {
    const char* what;
    std::vector<uint32_t> calls;
    uint32_t action;
    Ends ends;
  } kCalls[] = {
      {"killed at taking room", {__NR_fallocate}, SECCOMP_RET_KILL_PROCESS, kOldOrNew},
      {"killed at a write", {__NR_pwrite64}, SECCOMP_RET_KILL_PROCESS, kOldOrNew},
      {"killed at setting the size", {__NR_ftruncate}, SECCOMP_RET_KILL_PROCESS, kOldOrNew},
      {"killed at syncing", {__NR_fsync}, SECCOMP_RET_KILL_PROCESS, kOldOrNew},
      {"every write into it failing", {__NR_pwrite64}, SECCOMP_RET_ERRNO | EIO, kOld},
      {"its sync failing", {__NR_fsync, __NR_fdatasync}, SECCOMP_RET_ERRNO | EIO, kOld},
      {"its cut failing", {__NR_ftruncate}, SECCOMP_RET_ERRNO | EIO, kOldThenBlank},
      {"on a file system that reserves no room", {__NR_fallocate}, SECCOMP_RET_ERRNO | EOPNOTSUPP, kNew},
      {"where the call to reserve room is missing", {__NR_fallocate}, SECCOMP_RET_ERRNO | ENOSYS, kNew},
      {"on a file system without locks", {__NR_flock}, SECCOMP_RET_ERRNO | ENOLCK, kNew},
      {"where locks are refused", {__NR_flock}, SECCOMP_RET_ERRNO | EPERM, kNew},
      {"where the call to lock is missing", {__NR_flock}, SECCOMP_RET_ERRNO | ENOSYS, kNew},
  };
  const std::string kLong = "lup3::" + std::string(300, 'L');
  const struct {
    const char* what;
    std::string oldValue, newValue;
  } kTexts[] = {{"old text shorter", "lup3::Fog", kLong}, {"old text longer", kLong, "lup3::Fog"}};
  constexpr int kCannotMake = 77;
  int n = 0;
  for (const auto& call : kCalls) {
    for (const auto& t : kTexts) {
      for (const Kind& kind : kKinds) {
        SCOPED_TRACE(std::string(call.what) + ", " + t.what + ", " + kind.name);
        const std::string folder = dir + "/" + std::to_string(++n), source = folder + "-source",
                          plain = folder + "-plain";
        for (const std::string& f : {folder, source, plain}) ASSERT_EQ(0, mkdir(f.c_str(), 0755));
        const std::string path = FileOf(kind, folder), mounted = FileOf(kind, source);
        const std::string old = TextWith(kind, t.oldValue);
        Put(path, old);
        Put(mounted, old);
        // The bytes the change gives a copy replaced by a rename.
        Put(FileOf(kind, plain), old);
        ASSERT_TRUE(kind.write(FileOf(kind, plain), t.newValue));
        const std::string written = Slurp(FileOf(kind, plain));
        const std::string said = folder + ".said";
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
          dup2(out, 2);
          if (!MountOver(mounted, path) || !Answer(call.calls, call.action)) _exit(kCannotMake);
          _exit(kind.write(path, t.newValue) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotMake) {
          std::cerr << "no file can be mounted or filtered here: row not judged\n";
          continue;
        }
        const std::string bytes = Slurp(mounted);
        const bool asNew = bytes == written,
                   asNewPadded = written.size() < old.size() && bytes == written + std::string(old.size() - written.size(), '\n');
        // The old text followed by blank lines only where its cut failed.
        const bool asOld = bytes == old || (call.ends == kOldThenBlank && bytes.size() > old.size() &&
                                            bytes.compare(0, old.size(), old) == 0 &&
                                            bytes.find_first_not_of('\n', old.size()) == std::string::npos);
        EXPECT_TRUE(asOld || asNew || asNewPadded) << bytes.size() << " bytes: " << bytes;
        // A write said done left the new text; one said failed, the old.
        if (WIFEXITED(status)) {
          EXPECT_EQ(WEXITSTATUS(status) == 0, !asOld) << Slurp(said);
        }
        if (call.ends != kOldOrNew) {
          EXPECT_EQ(call.ends != kNew, asOld) << bytes.size() << " bytes: " << bytes;
        }
        testing::internal::CaptureStderr();
        const std::string value = kind.read(mounted);
        EXPECT_EQ("", testing::internal::GetCapturedStderr());
        EXPECT_EQ(asOld ? t.oldValue : t.newValue, value);
      }
    }
  }
}

// Eight runs at once over one mounted copy, each writing it (texts longer and shorter by turns)
// and reading it back, while a ninth reads it over and over: no run finds it half written (no "not
// read" line), and every read finds a whole text one of them wrote.
TEST_F(ConfigFiles, RunsAtOnceOverAMountedCopyNeverReadItHalfWritten) {
  constexpr int kWriters = 8, kRounds = 60, kCannotMake = 77;
  const Kind& kind = kKinds[0];  // preferences: "k=<value>\n" as written
  const std::string folder = dir + "/copy", source = dir + "/source";
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  ASSERT_EQ(0, mkdir(source.c_str(), 0755));
  const std::string path = FileOf(kind, folder), mounted = FileOf(kind, source);
  Put(path, "k=lup3::Fog\n");
  Put(mounted, "k=lup3::Fog\n");
  const auto valueOf = [](int writer, int round) {
    return "lup3::" + std::string(size_t(round % 2 ? 3 : 400 + writer * 10), char('a' + writer));
  };
  const std::string stop = dir + "/stop";
  std::fflush(nullptr);
  std::vector<pid_t> children;
  for (int k = 0; k <= kWriters; ++k) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int out = open((dir + "/said-" + std::to_string(k)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(out, 2);
      if (!MountOver(mounted, path)) _exit(kCannotMake);
      if (k == kWriters) {
        // The reader: every text it reads is one whole text a writer wrote.
        int bad = 0;
        for (int reads = 0; access(stop.c_str(), F_OK) != 0 || reads == 0; ++reads) {
          std::string bytes;
          const auto read = configtext::ReadRegularFile(wxString::FromUTF8(path), configtext::kMaxConfigBytes, true, &bytes);
          const bool whole = bytes.size() > 9 && bytes.compare(0, 8, "k=lup3::") == 0 && bytes.back() == '\n' &&
                             bytes.find_first_not_of(bytes[8], 8) == bytes.size() - 1;
          if (read != configtext::FileRead::kOk || (!whole && bytes != "k=lup3::Fog\n")) ++bad;
        }
        _exit(bad == 0 ? 0 : 1);
      }
      int wrong = 0;
      for (int round = 0; round < kRounds; ++round) {
        if (!kind.write(path, valueOf(k, round))) ++wrong;
        if (kind.read(path).compare(0, 6, "lup3::") != 0) ++wrong;
      }
      _exit(wrong == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  std::vector<int> statuses;
  for (int k = 0; k < kWriters; ++k) statuses.push_back(WaitBounded(children[k], 600));
  Put(stop, "");
  statuses.push_back(WaitBounded(children[kWriters], 600));
  if (WIFEXITED(statuses[0]) && WEXITSTATUS(statuses[0]) == kCannotMake) GTEST_SKIP() << "no file can be mounted here";
  for (int k = 0; k <= kWriters; ++k) {
    SCOPED_TRACE(k == kWriters ? std::string("the reader") : "run " + std::to_string(k));
    EXPECT_TRUE(WIFEXITED(statuses[k]) && WEXITSTATUS(statuses[k]) == 0) << statuses[k];
    EXPECT_EQ("", Slurp(dir + "/said-" + std::to_string(k)));
  }
  testing::internal::CaptureStderr();
  const std::string last = kind.read(mounted);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  bool ofAWriter = false;
  for (int k = 0; k < kWriters; ++k) ofAWriter = ofAWriter || last == valueOf(k, kRounds - 1);
  EXPECT_TRUE(ofAWriter) << last;
}

// A change keeps the copy's access list as it was: a copy with none has none after it, though its
// folder has a default list a new file takes (the user 65534 rwx); its bits are kept. On a file
// system without access lists (every call on one answers "not supported") a change is written.
TEST_F(ConfigFiles, AChangeKeepsACopyWithoutAnAccessListWithout) {
  const uint32_t kUndefinedId = 0xffffffff;
  const struct Entry {
    uint16_t tag, perm;
    uint32_t id;
  } kDefault[] = {{0x01, 7, kUndefinedId}, {0x02, 7, 65534}, {0x04, 5, kUndefinedId},
                  {0x10, 7, kUndefinedId}, {0x20, 5, kUndefinedId}};
  std::string list("\x02\0\0\0", 4);
  for (const Entry& e : kDefault) list.append(reinterpret_cast<const char*>(&e), sizeof e);
  enum Way { kDefaultList, kNoLists };
  const struct {
    const char* what;
    Way way;
  } kCases[] = {{"in a folder with a default list", kDefaultList}, {"on a file system without lists", kNoLists}};
  constexpr int kCannotMake = 77;
  int n = 0;
  for (const auto& c : kCases) {
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(std::string(c.what) + ", " + kind.name);
      const std::string folder = dir + "/" + std::to_string(++n);
      ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
      const std::string path = FileOf(kind, folder);
      Put(path, TextWith(kind, "lup3::Fog"));
      ASSERT_EQ(0, chmod(path.c_str(), 0640));
      if (c.way == kDefaultList &&
          setxattr(folder.c_str(), "system.posix_acl_default", list.data(), list.size(), 0) != 0) {
        std::cerr << "this file system takes no access list (" << std::strerror(errno) << "): row not judged\n";
        continue;
      }
      std::fflush(nullptr);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        if (c.way == kNoLists &&
            !Answer({__NR_getxattr, __NR_lgetxattr, __NR_fgetxattr, __NR_setxattr, __NR_lsetxattr, __NR_fsetxattr,
                     __NR_removexattr, __NR_lremovexattr, __NR_fremovexattr},
                    SECCOMP_RET_ERRNO | EOPNOTSUPP))
          _exit(kCannotMake);
        _exit(kind.write(path, "lup3::Glow") ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(child, waitpid(child, &status, 0));
      ASSERT_TRUE(WIFEXITED(status)) << status;
      if (WEXITSTATUS(status) == kCannotMake) {
        std::cerr << "no system-call filter can be set here: row not judged\n";
        continue;
      }
      EXPECT_EQ(0, WEXITSTATUS(status));
      EXPECT_EQ("lup3::Glow", kind.read(path));
      char bytes[4096];
      EXPECT_GT(0, getxattr(path.c_str(), "system.posix_acl_access", bytes, sizeof bytes)) << "a list was gained";
      struct stat st {};
      ASSERT_EQ(0, stat(path.c_str(), &st));
      EXPECT_EQ(0640u, st.st_mode & 07777);
    }
  }
}

// A mounted copy another program holds is waited for a bounded time, then left as it is: a
// writer finding it held (exclusively, as a writer holds it, or shared, as a reader does) says it
// not written, with the reason, and a reader finding it held by a writer does not read it (it may
// be half written). A reader finding it held by another reader reads it at once. Held here until the child ends; the test's own bound only keeps a fault from
// hanging it.
TEST_F(ConfigFiles, AMountedCopyHeldByAnotherProgramIsLeftAfterABoundedWait) {
  const struct {
    const char* what;
    int held;
    bool writes;
  } kCases[] = {{"a writer, the copy held by a writer", LOCK_EX, true},
                {"a writer, the copy held by a reader", LOCK_SH, true},
                {"a reader, the copy held by a writer", LOCK_EX, false},
                {"a reader, the copy held by a reader", LOCK_SH, false}};
  constexpr int kCannotMake = 77;
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir + "/" + std::to_string(++n), source = folder + "-source";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    ASSERT_EQ(0, mkdir(source.c_str(), 0755));
    const std::string path = folder + "/user.prefs", mounted = source + "/user.prefs", said = folder + ".said";
    Put(path, "k=lup3::Fog\n");
    Put(mounted, "k=lup3::Fog\n");
    const int held = open(mounted.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, flock(held, c.held));
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(held);  // the test's own hold is not the run's
      const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(out, 2);
      if (!MountOver(mounted, path)) _exit(kCannotMake);
      if (!c.writes) {
        // Readers share the copy: one held by a reader is read at once.
        std::string text;
        const auto read = configtext::ReadConfigText(wxString::FromUTF8(path), configtext::kMaxConfigBytes, true, &text);
        _exit(read == (c.held == LOCK_SH ? configtext::FileRead::kOk : configtext::FileRead::kHeld) ? 0 : 1);
      }
      auto config = configtext::OpenText("k=lup3::Fog\n", wxString::FromUTF8(path), configtext::kMaxConfigBytes, "preferences");
      config->Write("k", "lup3::Glow");
      _exit(config->Flush() ? 1 : 0);
    }
    const int status = WaitBounded(child, 120);
    close(held);
    if (status == -1) {
      ADD_FAILURE() << "still waiting for the copy long past the bound";
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == kCannotMake) {
      std::cerr << "no file can be mounted here: row not judged\n";
      continue;
    }
    EXPECT_EQ(0, WEXITSTATUS(status)) << Slurp(said);
    EXPECT_EQ("k=lup3::Fog\n", Slurp(mounted));
    EXPECT_EQ(c.writes ? "preferences " + path + " not written: another program held it for 5 seconds; the file is left as it was\n"
                       : std::string(),
              Slurp(said));
  }
}

// Settings whose change was said "not written" are not written later in the same run, so the line
// holds when the run ends: here a first change fails (a file-size limit, in a child process), the
// limit is lifted, and a second change and the last flush as the configuration ends leave the copy
// as it was. Settings read from another file put at the path afterwards write their change.
TEST_F(ConfigFiles, ACopySaidNotWrittenIsNotWrittenLaterInTheRun) {
  const std::string path = dir + "/user.prefs", said = dir + "/said";
  Put(path, "k=lup3::Fog\n");
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(out, 2);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t was = limit.rlim_cur;
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    auto config = configtext::OpenText("k=lup3::Fog\n", wxString::FromUTF8(path), configtext::kMaxConfigBytes, "preferences");
    config->Write("k", wxString(std::string(64 << 10, 'x')));
    const bool first = config->Flush();
    limit.rlim_cur = was;
    setrlimit(RLIMIT_FSIZE, &limit);
    config->Write("k", "lup3::Glow");
    const bool second = config->Flush();
    config->Write("k", "lup3::Sepia");
    config.reset();
    // The first file kept under a name of its own; another put at the path.
    if (link(path.c_str(), (path + ".first").c_str()) != 0) _exit(2);
    Put(path + ".new", "k=lup3::Fog\n");
    if (rename((path + ".new").c_str(), path.c_str()) != 0) _exit(2);
    auto other = configtext::OpenText("k=lup3::Fog\n", wxString::FromUTF8(path), configtext::kMaxConfigBytes, "preferences");
    other->Write("k", "lup3::Glow");
    const bool third = other->Flush();
    other.reset();
    if (Slurp(path + ".first") != "k=lup3::Fog\n" || Slurp(path) != "k=lup3::Glow\n") _exit(3);
    // So is one made once the first is gone, which the file system may give the first's number.
    struct stat gone {}, now {};
    if (stat((path + ".first").c_str(), &gone) != 0 || unlink((path + ".first").c_str()) != 0) _exit(2);
    usleep(50 * 1000);
    Put(path + ".new", "k=lup3::Fog\n");
    if (rename((path + ".new").c_str(), path.c_str()) != 0 || stat(path.c_str(), &now) != 0) _exit(2);
    dprintf(STDOUT_FILENO, "%s\n", gone.st_ino == now.st_ino ? "the first's number again" : "another number");
    auto again = configtext::OpenText("k=lup3::Fog\n", wxString::FromUTF8(path), configtext::kMaxConfigBytes, "preferences");
    again->Write("k", "lup3::Sepia");
    const bool fourth = again->Flush();
    _exit(!first && !second && third && fourth ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ("k=lup3::Sepia\n", Slurp(path));
  const std::string text = Slurp(said);
  EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << text;
  EXPECT_EQ(0u, text.find("preferences " + path + " not written: ")) << text;
}

// A write into a mounted copy that fails puts back the copy as it is under the writer's lock: one
// another writer grew while this one waited for it is put back whole, not cut to the size it had
// before the wait. Here the copy's sync fails, after the new text is written.
TEST_F(ConfigFiles, AFailedWriteInPlacePutsBackTheCopyAsItWasUnderTheLock) {
  constexpr int kCannotMake = 77;
  const std::string folder = dir + "/copy", source = dir + "/source";
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  ASSERT_EQ(0, mkdir(source.c_str(), 0755));
  const std::string path = folder + "/user.prefs", mounted = source + "/user.prefs", said = dir + "/said";
  Put(path, "k=lup3::Fog\n");
  Put(mounted, "k=lup3::Fog\n");
  struct stat st {};
  ASSERT_EQ(0, stat(mounted.c_str(), &st));
  const int held = open(mounted.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(0, flock(held, LOCK_EX));
  int let[2];
  ASSERT_EQ(0, pipe(let));
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The test's own hold is not the run's: the run opens the copy itself, once this is gone.
    close(held);
    if (write(let[1], "x", 1) != 1) _exit(1);
    const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(out, 2);
    if (!MountOver(mounted, path) || !Answer({__NR_fsync, __NR_fdatasync}, SECCOMP_RET_ERRNO | EIO)) _exit(kCannotMake);
    auto config = configtext::OpenText("k=lup3::Fog\n", wxString::FromUTF8(path), configtext::kMaxConfigBytes, "preferences");
    config->Write("k", "lup3::Glow");
    _exit(config->Flush() ? 1 : 0);
  }
  // Once the writer has the copy open (it waits for the lock), the copy is grown in place and let go.
  char x;
  close(let[1]);
  const bool opened = read(let[0], &x, 1) == 1 && OpensFile(child, st.st_ino, 120);
  close(let[0]);
  const std::string grown = "k=lup3::" + std::string(500, 'G') + "\n";
  ASSERT_EQ(ssize_t(grown.size()), pwrite(held, grown.data(), grown.size(), 0));
  flock(held, LOCK_UN);
  close(held);
  const int status = WaitBounded(child, 120);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == kCannotMake) GTEST_SKIP() << "no file can be mounted or filtered here";
  EXPECT_TRUE(opened) << "the writer never opened the copy";
  EXPECT_EQ(0, WEXITSTATUS(status)) << Slurp(said);
  EXPECT_EQ(grown, Slurp(mounted));
}

// A mounted copy on a disk too full for its change (a file system that keeps room taken in part,
// as ext4 does) is left as it was, and so is the disk: the room taken before the disk ran out is
// given back. On a small ext4 image of its own, mounted through a loop device (root).
TEST_F(ConfigFiles, AMountedCopyOnAFullDiskGivesBackTheRoomItTook) {
  constexpr int kCannotMake = 77;
  const std::string image = dir + "/image", disk = dir + "/disk", folder = dir + "/copy";
  ASSERT_EQ(0, mkdir(disk.c_str(), 0755));
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  Put(image, "");
  ASSERT_EQ(0, truncate(image.c_str(), 4 << 20));
  if (std::system(("mkfs.ext4 -q -F -m 0 '" + image + "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + disk +
                   "' 2>/dev/null")
                      .c_str()) != 0)
    GTEST_SKIP() << "no ext4 image can be made and mounted here (root, mkfs.ext4 and a loop device are needed)";
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  const std::string path = folder + "/user.prefs", mounted = disk + "/user.prefs", said = dir + "/said";
  Put(path, "k=lup3::Fog\n");
  Put(mounted, "k=lup3::Fog\n");
  // All but 16 KB of the disk taken: the change needs 64 KB.
  struct statvfs fs {};
  ASSERT_EQ(0, statvfs(disk.c_str(), &fs));
  const int filler = open((disk + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(filler, 0);
  const off_t fill = off_t(fs.f_bavail * fs.f_frsize) - (16 << 10);
  ASSERT_EQ(0, fallocate(filler, 0, 0, fill));
  close(filler);
  sync();
  struct stat before {};
  ASSERT_EQ(0, stat(mounted.c_str(), &before));
  ASSERT_EQ(0, statvfs(disk.c_str(), &fs));
  const auto freeBefore = fs.f_bfree;
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(out, 2);
    if (!MountOver(mounted, path)) _exit(kCannotMake);
    auto config = configtext::OpenText("k=lup3::Fog\n", wxString::FromUTF8(path), configtext::kMaxConfigBytes, "preferences");
    config->Write("k", wxString("lup3::" + std::string(64 << 10, 'G')));
    _exit(config->Flush() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == kCannotMake) GTEST_SKIP() << "no file can be mounted here";
  EXPECT_EQ(0, WEXITSTATUS(status)) << Slurp(said);
  EXPECT_EQ("preferences " + path + " not written: No space left on device; the file is left as it was\n", Slurp(said));
  EXPECT_EQ("k=lup3::Fog\n", Slurp(mounted));
  sync();
  struct stat after {};
  ASSERT_EQ(0, stat(mounted.c_str(), &after));
  EXPECT_EQ(before.st_blocks, after.st_blocks) << "room kept by the copy";
  ASSERT_EQ(0, statvfs(disk.c_str(), &fs));
  EXPECT_EQ(freeBefore, fs.f_bfree) << "room kept on the disk";
}


// A mounted copy another program holds shared (a reader: a run reads it but cannot write it) past
// the bound: a change is said not written, and a later change, made from a new reading once the
// copy is free, is written, as a program that stays open makes it (the palette's next favourite).
// The line stays true of the first change: its value is never written. The copy is let go once the
// first change is said.
TEST_F(ConfigFiles, AChangeLeftWhileTheCopyWasHeldIsFollowedByALaterOneOnceItIsFree) {
  constexpr int kCannotMake = 77;
  int n = 0;
  for (const Kind* kind : {&kKinds[0], &kKinds[1]}) {
    SCOPED_TRACE(kind->name);
    const std::string folder = dir + "/" + std::to_string(++n), source = folder + "-source", said = folder + ".said";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    ASSERT_EQ(0, mkdir(source.c_str(), 0755));
    const std::string path = FileOf(*kind, folder), mounted = FileOf(*kind, source);
    Put(path, TextWith(*kind, "lup3::Fog"));
    Put(mounted, TextWith(*kind, "lup3::Fog"));
    const int held = open(mounted.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, flock(held, LOCK_SH));
    int left[2], go[2];
    ASSERT_EQ(0, pipe(left));
    ASSERT_EQ(0, pipe(go));
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(held);  // the test's own hold is not the run's
      const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(out, 2);
      if (!MountOver(mounted, path)) _exit(kCannotMake);
      const bool first = kind->write(path, "lup3::Glow");
      char x;
      if (write(left[1], "x", 1) != 1 || read(go[0], &x, 1) != 1) _exit(2);
      const bool second = kind->write(path, "lup3::Rain");
      _exit(!first && second ? 0 : 1);
    }
    close(left[1]);
    close(go[0]);
    char x;
    const bool firstDone = read(left[0], &x, 1) == 1;
    close(left[0]);
    flock(held, LOCK_UN);
    close(held);
    if (firstDone) {
      EXPECT_EQ(1, write(go[1], "x", 1));
    }
    close(go[1]);
    const int status = WaitBounded(child, 120);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == kCannotMake) {
      std::cerr << "no file can be mounted here: row not judged\n";
      continue;
    }
    EXPECT_EQ(0, WEXITSTATUS(status)) << Slurp(said);
    EXPECT_EQ("lup3::Rain", kind->read(mounted));
    EXPECT_EQ(std::string(kind->name) + " " + path +
                  " not written: another program held it for 5 seconds; the file is left as it was\n",
              Slurp(said));
  }
}

// The product's own files beside its plug-ins, which it never writes in place (a palette section
// file, a quick-save seed), are read whatever lock another program holds on them: here each is
// held as a writer holds a copy, all the while.
TEST_F(ConfigFiles, TheProductsOwnFilesAreReadWhateverLockAnotherProgramHolds) {
  const std::string section = dir + "/own.config", seed = dir + "/plugins/config/K.qss";
  Put(section,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><localization><language>en</language><twirler>"
      "<caption>Own</caption><tab><tabcaption>T</tabcaption><filter><id>lup3zurovivu</id><psid>1819635763</psid>"
      "<name>Fog</name><param name=\"SelectedFilter\"><string>lup3::Fog</string></param></filter></tab></twirler>"
      "</localization><arch><m64>yes</m64></arch></root>\n");
  std::filesystem::create_directories(dir + "/plugins/config");
  Put(seed, "k=lup3::Fog\n");
  std::vector<int> holds;
  for (const std::string& f : {section, seed}) {
    holds.push_back(open(f.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_GE(holds.back(), 0);
    ASSERT_EQ(0, flock(holds.back(), LOCK_EX));
  }
  testing::internal::CaptureStderr();
  std::string why;
  const auto record = daub::ReadSectionFile(wxString::FromUTF8(section), false, wxString::FromUTF8(dir), "en", nullptr, &why);
  const auto slots = quicksave::OpenSlotFile("lup3::K", wxString::FromUTF8(dir + "/data"), wxString::FromUTF8(dir + "/plugins"));
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  for (const int h : holds) close(h);
  ASSERT_TRUE(record) << why;
  ASSERT_EQ(1u, record->filters.size());
  EXPECT_EQ("Fog", record->filters[0]->name);
  ASSERT_TRUE(slots);
  EXPECT_EQ("lup3::Fog", slots->Read("k", ""));
}

// Settings whose change was said not written are never written later, though a smaller change of
// them would fit: said for a text over the reader's cap, of a plain copy and of one reached through
// a link (as dotfile tools make), whose line names the link.
TEST_F(ConfigFiles, SettingsSaidNotWrittenStayUnwrittenThoughASmallerChangeWouldFit) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "through a link" : "a plain copy");
    const std::string folder = dir + (link ? "/link" : "/plain");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    const std::string path = folder + "/user.prefs", file = link ? folder + "/kept.prefs" : path;
    Put(file, "k=lup3::Fog\n");
    if (link) {
      ASSERT_EQ(0, symlink(file.c_str(), path.c_str()));
    }
    testing::internal::CaptureStderr();
    {
      auto config = configtext::OpenText("k=lup3::Fog\n", wxString::FromUTF8(path), 64, "preferences");
      config->Write("k", wxString(std::string(100, 'x')));
      EXPECT_FALSE(config->Flush());
      config->Write("k", "lup3::Glow");
      EXPECT_FALSE(config->Flush());
    }  // and its last flush as it ends
    EXPECT_EQ("preferences " + path +
                  " not written: it would be over 64 bytes and could not be read again; the file is left as it was\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ("k=lup3::Fog\n", Slurp(file));
  }
}

// A file's number and status-change time.
struct Stamp {
  ino_t inode;
  timespec changed;
};
Stamp StampOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return {st.st_ino, st.st_ctim};
}

// A file put at a path after the one said not written there is a file of its own: its change
// failing is said too, though it got the first's number within the same second (made to happen
// here: files are made until one does).
TEST_F(ConfigFiles, AFileMadeWhereOneWasSaidNotWrittenIsSaidAgainThoughItHasTheSameNumber) {
  const std::string path = dir + "/user.prefs";
  const auto failingChange = [&] {
    auto config = configtext::OpenText("k=lup3::Fog\n", wxString::FromUTF8(path), 64, "preferences");
    config->Write("k", wxString(std::string(100, 'x')));
    config->Flush();
  };
  const std::string line =
      "preferences " + path + " not written: it would be over 64 bytes and could not be read again; the file is left as it was\n";
  bool reused = false;
  for (int tries = 0; tries < 200 && !reused; ++tries) {
    Put(path + ".new", "k=lup3::Fog\n");
    ASSERT_EQ(0, rename((path + ".new").c_str(), path.c_str()));
    const Stamp first = StampOf(path);
    testing::internal::CaptureStderr();
    failingChange();
    // A file the clock could not tell from one before is no file of its own: not judged.
    if (testing::internal::GetCapturedStderr() != line) continue;
    usleep(tries % 2 ? 3000 : 0);  // a clock coarser than the calls: the next instant
    ASSERT_EQ(0, unlink(path.c_str()));
    Put(path + ".new", "k=lup3::Fog\n");
    ASSERT_EQ(0, rename((path + ".new").c_str(), path.c_str()));
    const Stamp second = StampOf(path);
    reused = second.inode == first.inode && second.changed.tv_sec == first.changed.tv_sec &&
             second.changed.tv_nsec != first.changed.tv_nsec;
    if (!reused) continue;
    testing::internal::CaptureStderr();
    failingChange();
    EXPECT_EQ(line, testing::internal::GetCapturedStderr());
  }
  ASSERT_TRUE(reused) << "no file here got the removed one's number within its second";
}

// Where no room can be reserved, the old text is followed by newlines before the new text is
// written over it: killed between the two, the copy holds its old text and blank lines.
TEST_F(ConfigFiles, AMountedCopyKilledAfterItsPaddingHoldsItsOldText) {
  constexpr int kCannotMake = 77;
  const Kind& kind = kKinds[0];
  const std::string folder = dir + "/copy", source = dir + "/source", plain = dir + "/plain";
  for (const std::string& f : {folder, source, plain}) ASSERT_EQ(0, mkdir(f.c_str(), 0755));
  const std::string path = FileOf(kind, folder), mounted = FileOf(kind, source);
  const std::string old = "k=lup3::Fog\n", value = "lup3::" + std::string(300, 'L');
  Put(path, old);
  Put(mounted, old);
  Put(FileOf(kind, plain), old);
  ASSERT_TRUE(kind.write(FileOf(kind, plain), value));
  const uint32_t size = uint32_t(Slurp(FileOf(kind, plain)).size());  // the new text's write
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No reservation; the write of the whole new text (its size) kills the run.
    const std::vector<sock_filter> rules = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pwrite64, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args) + 2 * sizeof(uint64_t)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, size, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(rules.size()), const_cast<sock_filter*>(rules.data())};
    if (!MountOver(mounted, path) || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      _exit(kCannotMake);
    _exit(kind.write(path, value) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotMake) GTEST_SKIP() << "no file can be mounted or filtered here";
  EXPECT_TRUE(WIFSIGNALED(status)) << "not killed at the new text's write: " << status;
  EXPECT_EQ(old + std::string(size - old.size(), '\n'), Slurp(mounted));
}

// A mounted copy in UTF-16 (its mark first), where no room can be reserved: newlines after it would
// join its last character, so a longer change is said not written and the copy is left as it was.
TEST_F(ConfigFiles, AMountedUtf16CopyWhereNoRoomCanBeReservedIsLeftAsItWas) {
  constexpr int kCannotMake = 77;
  const std::string folder = dir + "/copy", source = dir + "/source", said = dir + "/said";
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  ASSERT_EQ(0, mkdir(source.c_str(), 0755));
  const std::string path = folder + "/user.prefs", mounted = source + "/user.prefs";
  std::string old = "\xFF\xFE";
  for (const char c : std::string("k=lup3::Fog\n")) old += std::string{c, '\0'};
  Put(path, old);
  Put(mounted, old);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(out, 2);
    if (!MountOver(mounted, path) || !Answer({__NR_fallocate}, SECCOMP_RET_ERRNO | EOPNOTSUPP)) _exit(kCannotMake);
    _exit(kKinds[0].write(path, "lup3::" + std::string(300, 'L')) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == kCannotMake) GTEST_SKIP() << "no file can be mounted or filtered here";
  EXPECT_EQ(0, WEXITSTATUS(status)) << Slurp(said);
  EXPECT_EQ("preferences " + path + " not written: " + std::strerror(EOPNOTSUPP) + "; the file is left as it was\n",
            Slurp(said));
  EXPECT_EQ(old, Slurp(mounted));
}


// A write into a mounted copy whose sync fails, and whose put-back fails too (every write after the
// new text's), leaves the copy as it is then: the whole new text, never cut to the old size.
// The writes are answered by a thread of the run's own, told each by the system-call filter.
TEST_F(ConfigFiles, AMountedCopyWhoseOldTextCannotBePutBackIsNotCut) {
  constexpr int kCannotMake = 77;
  const Kind& kind = kKinds[0];
  const std::string folder = dir + "/copy", source = dir + "/source", plain = dir + "/plain";
  for (const std::string& f : {folder, source, plain}) ASSERT_EQ(0, mkdir(f.c_str(), 0755));
  const std::string path = FileOf(kind, folder), mounted = FileOf(kind, source);
  const std::string old = "k=lup3::Fog\n", value = "lup3::" + std::string(300, 'L');
  Put(path, old);
  Put(mounted, old);
  Put(FileOf(kind, plain), old);
  ASSERT_TRUE(kind.write(FileOf(kind, plain), value));
  const std::string written = Slurp(FileOf(kind, plain));
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!MountOver(mounted, path)) _exit(kCannotMake);
    int handed[2];
    if (pipe(handed) != 0) _exit(kCannotMake);
    // Lets the first write through and fails every later one.
    std::thread answerer([&] {
      int listener = -1;
      if (read(handed[0], &listener, sizeof listener) != sizeof listener) return;
      for (int n = 0;; ++n) {
        struct seccomp_notif call {};
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) return;
        struct seccomp_notif_resp answer {};
        answer.id = call.id;
        if (n == 0) answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        else answer.error = -EIO;
        ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer);
      }
    });
    answerer.detach();
    const std::vector<sock_filter> rules = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pwrite64, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fdatasync, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(rules.size()), const_cast<sock_filter*>(rules.data())};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) _exit(kCannotMake);
    // On this thread alone: the answerer is never stopped by it.
    const int listener = int(syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
    if (listener < 0 || write(handed[1], &listener, sizeof listener) != sizeof listener) _exit(kCannotMake);
    _exit(kind.write(path, value) ? 1 : 0);
  }
  const int status = WaitBounded(child, 120);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == kCannotMake) GTEST_SKIP() << "no file can be mounted or filtered here";
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(written, Slurp(mounted));
}


// A user's copy another program holds past the bound is waited for once in a run: a later read, or
// a write, finds it held at once (a run that would wait again is killed here at its first pause).
// Each reader says so in one line naming that cause; nothing is written over the copy.
TEST_F(ConfigFiles, ACopyHeldPastTheBoundIsWaitedForOnceInARun) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string folder = dir + "/" + kind.name, said = folder + ".said";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    const std::string path = FileOf(kind, folder), text = TextWith(kind, "lup3::Fog");
    Put(path, text);
    const int held = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, flock(held, LOCK_EX));
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(held);  // the test's own hold is not the run's
      const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(out, 2);
      if (kind.read(path) != "") _exit(2);
      if (!Answer({__NR_nanosleep, __NR_clock_nanosleep}, SECCOMP_RET_KILL_PROCESS)) _exit(3);
      _exit(kind.read(path) == "" && !kind.write(path, "lup3::Glow") ? 0 : 1);
    }
    const int status = WaitBounded(child, 120);
    close(held);
    ASSERT_TRUE(WIFEXITED(status)) << "waited again: " << status;
    EXPECT_EQ(0, WEXITSTATUS(status)) << Slurp(said);
    const std::string name = std::string(kind.name) + " " + path;
    EXPECT_EQ(name + " not read: another program held it for 5 seconds; the defaults are used in its place and never "
                     "written over it\n" +
                  (std::string(kind.name) == "favourites"
                       ? name + " not written: another program held it for 5 seconds; the file is left as it was\n"
                       : std::string()),
              Slurp(said));
    EXPECT_EQ(text, Slurp(path));
  }
}

}  // namespace

// A copy found free after a hold was waited for in vain is waited for again in a later hold of the
// same file (not replaced in between: only read): each hold says its own line.
TEST_F(ConfigFiles, ACopyHeldAgainAfterItWasFoundFreeIsWaitedForAgain) {
  for (const Kind* kind : {&kKinds[0], &kKinds[1]}) {
    SCOPED_TRACE(kind->name);
    const std::string folder = dir + "/" + kind->name;
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    const std::string path = FileOf(*kind, folder);
    Put(path, TextWith(*kind, "lup3::Fog"));
    const auto hold = [&path] {
      const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
      EXPECT_GE(fd, 0);
      EXPECT_EQ(0, flock(fd, LOCK_EX));
      return fd;
    };
    testing::internal::CaptureStderr();
    int held = hold();
    EXPECT_EQ("", kind->read(path));
    close(held);
    EXPECT_EQ("lup3::Fog", kind->read(path));
    held = hold();
    EXPECT_EQ("", kind->read(path));
    close(held);
    const std::string line = std::string(kind->name) + " " + path +
                             " not read: another program held it for 5 seconds; the defaults are used in its place "
                             "and never written over it\n";
    EXPECT_EQ(line + line, testing::internal::GetCapturedStderr());
  }
}

// A file made where a held one was removed is a file of its own, though it gets the removed one's
// number: held, it is waited for and said. On a small ext4 image of its own (root) whose every other
// number is taken, so that the new file gets the removed one's.
TEST_F(ConfigFiles, AFileMadeWhereAHeldOneWasRemovedIsWaitedForAsItsOwn) {
  const Kind& kind = kKinds[0];
  const std::string image = dir + "/image", disk = dir + "/disk";
  ASSERT_EQ(0, mkdir(disk.c_str(), 0755));
  Put(image, "");
  ASSERT_EQ(0, truncate(image.c_str(), 4 << 20));
  if (std::system(("mkfs.ext4 -q -F -m 0 -N 32 '" + image + "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" +
                   disk + "' 2>/dev/null")
                      .c_str()) != 0)
    GTEST_SKIP() << "no ext4 image can be made and mounted here (root, mkfs.ext4 and a loop device are needed)";
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  const std::string path = FileOf(kind, disk), text = TextWith(kind, "lup3::Fog");
  const auto hold = [&path] {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(0, flock(fd, LOCK_EX));
    return fd;
  };
  Put(path, text);
  testing::internal::CaptureStderr();
  int held = hold();
  EXPECT_EQ("", kind.read(path));
  close(held);
  const ino_t first = StampOf(path).inode;
  // Every other number taken, then the held file removed: the next file made gets its number.
  for (int n = 0;; ++n) {
    const int fd = open((disk + "/filler" + std::to_string(n)).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) break;
    close(fd);
    ASSERT_LT(n, 100);
  }
  ASSERT_EQ(0, unlink(path.c_str()));
  Put(path, text);
  const bool reused = StampOf(path).inode == first;
  if (reused) {
    held = hold();
    EXPECT_EQ("", kind.read(path));
    close(held);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(reused) << "the new file did not get the removed one's number";
  const std::string line = std::string(kind.name) + " " + path +
                           " not read: another program held it for 5 seconds; the defaults are used in its place "
                           "and never written over it\n";
  EXPECT_EQ(line + line, said);
}

// A change while the same hold lasts says how long another program has held the copy as far as the
// run knows (from the start of its wait), not the bound alone.
TEST_F(ConfigFiles, AChangeLaterInAHoldSaysHowLongTheCopyWasHeld) {
  const Kind& kind = kKinds[1];
  const std::string path = FileOf(kind, dir), text = TextWith(kind, "lup3::Fog");
  Put(path, text);
  const int held = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(0, flock(held, LOCK_EX));
  const auto now = [] { return std::chrono::steady_clock::now(); };
  testing::internal::CaptureStderr();
  const auto start = now();
  EXPECT_EQ("", kind.read(path));
  std::this_thread::sleep_until(start + std::chrono::milliseconds(8500));  // the hold lasts on
  EXPECT_FALSE(kind.write(path, "lup3::Glow"));
  const long most = long(std::chrono::duration_cast<std::chrono::seconds>(now() - start).count());
  const std::string said = testing::internal::GetCapturedStderr();
  close(held);
  const std::string lead = std::string(kind.name) + " " + path + " not written: another program held it for ";
  const size_t at = said.find(lead);
  ASSERT_NE(std::string::npos, at) << said;
  const long seconds = std::atol(said.c_str() + at + lead.size());
  EXPECT_GE(seconds, 7) << said;
  EXPECT_LE(seconds, most) << said;
  EXPECT_EQ(text, Slurp(path));
}
