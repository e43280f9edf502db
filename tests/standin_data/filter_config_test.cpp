// The product's configuration as the plug-in reads it: which list it takes in which language, and
// what the host may then say about a filter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "standin/filter_config.h"
#include "test_dir.h"

namespace standin {
namespace {

// A configuration of one block, without language blocks, whose twirler holds the given params.
std::string Block(const std::string& params) {
  return "<root><block><twirler><tab><f>" + params + "</f></tab></twirler></block></root>";
}

// A language block listing one filter; `code` is its first element.
std::string Language(const std::string& code, const std::string& filter) {
  return "<localization>" + code + "<twirler><tab><f><param name=\"" + filter + "\"/></f></tab></twirler></localization>";
}

struct ListCase {
  const char* what;
  std::string body;
  std::string language;
  std::vector<std::string> ids;  // empty: no list
};

TEST(FilterConfiguration, TheListThePluginTakesInItsLanguage) {
  const std::vector<ListCase> kCases = {
      // A param is named by a "string" only when that is its very first child: a comment, a
      // processing instruction, a CDATA section or text before it make the attribute the name.
      {"string first", Block("<param name=\"lup3::Vignette\"><string>lup3::Foliage</string></param>"), "en",
       {"lup3::Foliage"}},
      {"comment first", Block("<param name=\"lup3::Vignette\"><!--c--><string>lup3::Foliage</string></param>"), "en",
       {"lup3::Vignette"}},
      {"instruction first", Block("<param name=\"lup3::Vignette\"><?pi x?><string>lup3::Foliage</string></param>"), "en",
       {"lup3::Vignette"}},
      {"CDATA first", Block("<param name=\"lup3::Vignette\"><![CDATA[]]><string>lup3::Foliage</string></param>"),
       "en", {"lup3::Vignette"}},
      {"text first", Block("<param name=\"lup3::Vignette\">x<string>lup3::Foliage</string></param>"), "en",
       {"lup3::Vignette"}},
      // White space alone is no node, also as a character reference.
      {"white space first", Block("<param name=\"lup3::Vignette\">\n\t <string>lup3::Foliage</string></param>"), "en",
       {"lup3::Foliage"}},
      {"reference to a blank first", Block("<param name=\"lup3::Vignette\">&#32;<string>lup3::Foliage</string></param>"),
       "en", {"lup3::Foliage"}},
      {"string inside a string", Block("<param name=\"lup3::Vignette\"><x/><string>lup3::Foliage</string></param>"),
       "en", {"lup3::Vignette"}},
      {"no name", Block("<param/>"), "en", {""}},
      // A string's text is its first text or CDATA child; white space before a line break in it
      // makes no node, the rest of the run is kept.
      {"CDATA text", Block("<param><string>  <![CDATA[lup3::Fog]]>x</string></param>"), "en", {"lup3::Fog"}},
      {"line break first", Block("<param><string>\nlup3::Fog</string></param>"), "en", {"lup3::Fog"}},
      {"blank first", Block("<param><string> lup3::Fog</string></param>"), "en", {" lup3::Fog"}},
      {"text after a comment", Block("<param><string><!--c-->lup3::Fog<!--d-->x</string></param>"), "en", {"lup3::Fog"}},
      // The first twirler of a block, every tab of it and every param of the elements in a tab.
      {"two twirlers",
       "<root><b><twirler><tab><f><param name=\"lup3::Fog\"/></f></tab></twirler>"
       "<twirler><tab><f><param name=\"lup3::Foliage\"/></f></tab></twirler></b></root>",
       "en", {"lup3::Fog"}},
      {"tabs and groups",
       "<root><b><twirler><x/><tab><f><param name=\"a\"/><nope name=\"n\"/><param name=\"b\"/></f><g><param name=\"c\"/>"
       "</g></tab><other><f><param name=\"n\"/></f></other><tab><f><param name=\"d\"/></f></tab></twirler></b></root>",
       "en", {"a", "b", "c", "d"}},
      // Language blocks: the one of the language, else the last English one, else the first. Every
      // element after the first block is one, its language the text of its first element whatever
      // that element's name; a block without an element inside is passed over.
      {"own language",
       "<root>" + Language("<language>en</language>", "lup3::Fog") + Language("<language>de</language>", "lup3::Foliage") +
           "</root>",
       "de", {"lup3::Foliage"}},
      {"English for another",
       "<root>" + Language("<language>de</language>", "lup3::Foliage") + Language("<language>en</language>", "lup3::Fog") +
           "</root>",
       "fr", {"lup3::Fog"}},
      {"the first without English",
       "<root>" + Language("<language>de</language>", "lup3::Foliage") + Language("<language>ja</language>", "lup3::Fog") +
           "</root>",
       "fr", {"lup3::Foliage"}},
      {"a sibling whose code is under another name",
       "<root>" + Language("<language>en</language>", "lup3::Fog") + Language("<code>de</code>", "lup3::Foliage") +
           "</root>",
       "de", {"lup3::Foliage"}},
      {"a sibling of another name",
       "<root>" + Language("<language>en</language>", "lup3::Fog") +
           "<arch><language>de</language><twirler><tab><f><param name=\"lup3::Foliage\"/></f></tab></twirler></arch></root>",
       "de", {"lup3::Foliage"}},
      {"comments between blocks and before a code",
       "<root>" + Language("<language>en</language>", "lup3::Fog") + "<!--c-->" +
           Language("<!--c--><language>de</language>", "lup3::Foliage") + "</root>",
       "de", {"lup3::Foliage"}},
      {"the last block of a language",
       "<root>" + Language("<language>de</language>", "lup3::Fog") + Language("<language>de</language>", "lup3::Foliage") +
           "</root>",
       "de", {"lup3::Foliage"}},
      {"a block without an element", "<root>" + Language("<language>en</language>", "lup3::Fog") + "<localization>de</localization></root>",
       "de", {"lup3::Fog"}},
      {"a code cut by a comment",
       "<root>" + Language("<language>en</language>", "lup3::Fog") +
           Language("<language>d<!--c-->e</language>", "lup3::Foliage") + "</root>",
       "de", {"lup3::Fog"}},
      {"a first element of another name: no language blocks",
       "<root><localization><code>de</code><twirler><tab><f><param name=\"lup3::Fog\"/></f></tab></twirler>"
       "</localization>" + Language("<language>de</language>", "lup3::Foliage") + "</root>",
       "de", {"lup3::Fog"}},
      // An entity the document declares: expanded in an attribute, nothing in text.
      {"declared entity",
       "<!DOCTYPE r [<!ENTITY e \"lup3::Fog\">]>" + Block("<param name=\"&e;\"/><param name=\"x\"><string>&e;</string></param>"),
       "en", {"lup3::Fog", ""}},
      {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + Block("<param name=\"\xe9\"/>"), "en", {"\xc3\xa9"}},
      // No list: none in the file, an empty one, one the plug-in does not read.
      {"empty twirler", "<root><localization><language>en</language><twirler><tab/></twirler></localization></root>", "en",
       {}},
      {"no twirler", "<root><b><tab><f><param name=\"lup3::Fog\"/></f></tab></b></root>", "en", {}},
      {"twirler under the root", "<root><twirler><tab><f><param name=\"lup3::Fog\"/></f></tab></twirler></root>", "en", {}},
      {"root without an element", "<root>text</root>", "en", {}},
      {"not well-formed", "<root><b><twirler><tab><f><param name=\"lup3::Fog\"/></f></tab>", "en", {}},
      {"not XML", "lup3::Fog", "en", {}},
      {"empty", "", "en", {}},
  };
  for (const ListCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const FilterConfiguration configuration = FilterConfiguration::FromText(c.body);
    EXPECT_TRUE(configuration.Sure());
    const std::optional<std::vector<std::string>> ids = configuration.ListFor(c.language);
    EXPECT_EQ(c.ids, ids.value_or(std::vector<std::string>()));
  }
}

// A piece of text is weighed as white space where the plug-in's toolkit hands the parser the file
// in pieces of 1024 bytes: blanks that end one piece are dropped before the name in the next.
TEST(FilterConfiguration, TextIsWeighedPieceByPiece) {
  const std::string head = "<root><b><twirler><tab><f><param><string>";
  for (const size_t end : {size_t(1023), size_t(1024), size_t(1025), size_t(2048)}) {
    SCOPED_TRACE(end);
    const std::string body = head + std::string(end - head.size(), ' ') + "lup3::Fog</string></param></f></tab></twirler></b></root>";
    const std::optional<std::vector<std::string>> ids = FilterConfiguration::FromText(body).ListFor("en");
    ASSERT_TRUE(ids);
    ASSERT_EQ(1u, ids->size());
    const size_t blanks = end < 1024 ? end - head.size() : end % 1024;  // those in the name's piece
    EXPECT_EQ(std::string(blanks, ' ') + "lup3::Fog", (*ids)[0]);
  }
}

// An encoding only the plug-in's toolkit converts, or a file over 1 MiB: the host is not sure, and
// says nothing about what is left out or offered.
TEST(FilterConfiguration, AFileTheHostCannotReadAsThePluginLeavesItUnsure) {
  TestDir dir;
  const std::string listsFog = Block("<param name=\"lup3::Fog\"/>");
  std::ofstream(dir / "cp1252.config") << "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" << listsFog;
  std::ofstream(dir / "large.config") << listsFog << std::string((1 << 20) - listsFog.size() + 1, ' ');
  std::ofstream(dir / "under.config") << listsFog << std::string((1 << 20) - listsFog.size(), ' ');
  for (const char* name : {"cp1252.config", "large.config"}) {
    SCOPED_TRACE(name);
    const FilterConfiguration c(dir / name);
    EXPECT_FALSE(c.Sure());
    EXPECT_FALSE(c.ListFor("en"));
    EXPECT_FALSE(c.LeavesOut("lup3::Foliage", {"en"}));
    EXPECT_TRUE(c.Offers("lup3::Foliage", {"en"}));
  }
  const FilterConfiguration under(dir / "under.config");
  EXPECT_TRUE(under.Sure());
  EXPECT_TRUE(under.LeavesOut("lup3::Foliage", {"en"}));
  // Bytes handed over as text are weighed alike.
  const std::string underText = listsFog + std::string((1 << 20) - listsFog.size(), ' ');
  EXPECT_FALSE(FilterConfiguration::FromText(underText + " ").Sure());
  EXPECT_TRUE(FilterConfiguration::FromText(underText).Sure());
}

struct LeavesOutCase {
  const char* what;
  std::string body;
  std::vector<std::string> languages;
  bool leavesOutFoliage;
  bool offersFoliage;
};

// A filter is left out only where every language the plug-in may run in reads a list without it,
// and offered only where none does.
TEST(FilterConfiguration, LeftOutAndOfferedInTheLanguagesThePluginMayRunIn) {
  const std::string enFogDeFoliage =
      "<root>" + Language("<language>en</language>", "lup3::Fog") + Language("<language>de</language>", "lup3::Foliage") +
      "</root>";
  const std::vector<LeavesOutCase> kCases = {
      {"listed", Block("<param name=\"lup3::Foliage\"/>"), {"en"}, false, true},
      {"not listed", Block("<param name=\"lup3::Fog\"/>"), {"en"}, true, false},
      {"no list", "<root/>", {"en"}, false, true},
      {"empty list", "<root><b><twirler/></b></root>", {"en"}, false, true},
      {"left out in its language only", enFogDeFoliage, {"en"}, true, false},
      {"listed in its language", enFogDeFoliage, {"de"}, false, true},
      {"left out in one of two", enFogDeFoliage, {"en", "de"}, false, false},
      {"English for French", enFogDeFoliage, {"fr"}, true, false},
      {"no language at all", Block("<param name=\"lup3::Fog\"/>"), {}, false, true},
  };
  for (const LeavesOutCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const FilterConfiguration configuration = FilterConfiguration::FromText(c.body);
    EXPECT_EQ(c.leavesOutFoliage, configuration.LeavesOut("lup3::Foliage", c.languages));
    EXPECT_EQ(c.offersFoliage, configuration.Offers("lup3::Foliage", c.languages));
  }
}

TEST(FilterConfiguration, AFileThePluginCannotReadListsNothing) {
  TestDir dir;
  std::filesystem::create_directory(dir / "folder.config");
  EXPECT_EQ(0, mkfifo((dir / "fifo.config").c_str(), 0600));
  std::ofstream(dir / "real.config") << Block("<param name=\"lup3::Fog\"/>");
  std::filesystem::create_symlink(dir / "real.config", dir / "link.config");
  for (const char* name : {"none.config", "folder.config", "fifo.config"}) {
    const FilterConfiguration c(dir / name);
    EXPECT_TRUE(c.Sure()) << name;
    EXPECT_FALSE(c.ListFor("en")) << name;
  }
  EXPECT_EQ(std::vector<std::string>{"lup3::Fog"}, FilterConfiguration(dir / "link.config").ListFor("en"));
}

TEST(FilterConfiguration, TheFileBesideTheBundleWhereverALinkLeads) {
  TestDir dir;
  std::filesystem::create_directories(dir / "real/b.plugin");
  std::filesystem::create_directory_symlink(dir / "real/b.plugin", dir / "link.plugin");
  const std::string real = std::filesystem::canonical(dir / "real").string();
  EXPECT_EQ(real + "/LUP3Vavirozu.config", FilterConfigurationPath(dir / "link.plugin"));
  EXPECT_EQ(real + "/LUP3Vavirozu.config", FilterConfigurationPath(dir / "real/b.plugin"));
  EXPECT_EQ("", FilterConfigurationPath(dir / "missing.plugin"));
}

TEST(FilterConfiguration, ThePluginsLanguages) {
  EXPECT_EQ((std::vector<std::string>{"en", "de", "es", "fr", "ja", "ko", "it"}), PluginLanguages());
}

struct PreferencesCase {
  const char* what;
  std::string system, user;
  std::optional<std::string> language;
};

// The language the plug-in runs in, from its preferences as it reads them (the user's copy over the
// system's, a fixed entry of the system's over the user's), matched against its locale table; and
// where the host is not sure how the plug-in reads them, no answer.
TEST(FilterConfiguration, TheLanguageThePreferencesGive) {
  const std::vector<PreferencesCase> kCases = {
      {"none", "", "", "en"},
      {"the user's", "", "language=de\n", "de"},
      {"blanks and another case", "", "  LANGUAGE  =  fr\n", "fr"},
      {"the system's", "language=ja\n", "", "ja"},
      {"the user's over the system's", "language=ja\n", "language=it\n", "it"},
      {"the system's fixed one", "!language=ja\n", "language=it\n", "ja"},
      {"the last of two", "", "language=de\nlanguage=es\n", "es"},
      {"one not in the table", "", "language=pt\n", "en"},
      {"letter case counts in the value", "", "language=DE\n", "en"},
      {"empty", "", "language=\n", "en"},
      {"the region picks nothing else", "", "language=en\nregion=gb\n", "en"},
      {"Korean", "", "region=kr\nlanguage=ko\r\n", "ko"},
      {"a lone CR ends a line", "", "x=1\rlanguage=de", "de"},
      {"CR LF ends a line", "", "x=1\r\nlanguage=de\n", "de"},
      {"comments and other keys", "", "; language=de\n# language=fr\nDialogX=40\nlanguage=es\n", "es"},
      {"in a group", "", "language=de\n[Group]\nlanguage=fr\n", "de"},
      {"a UTF-8 mark", "", "\xEF\xBB\xBFlanguage=de\n", "de"},
      {"Latin-1 elsewhere", "", "Name=\xe9\nlanguage=de\n", "de"},
      {"a NUL: not read", "", std::string("language=de\n\0", 13), "en"},
      // Where the host cannot be sure.
      {"an escape", "", "language=d\\e\n", std::nullopt},
      {"a quote", "", "language=\"de\"\n", std::nullopt},
      {"a variable", "", "language=$LANG\n", std::nullopt},
      {"a blank after the value", "", "language=de \n", std::nullopt},
      {"an escape in a name", "", "lang\\uage=de\n", std::nullopt},
      {"the top again", "", "[a]\n[/]\nlanguage=de\n", std::nullopt},
      {"the top by dots", "", "[..]\nlanguage=de\n", std::nullopt},
      {"a path of groups", "", "[a/b]\nlanguage=fr\n", "en"},
      {"a path back to the top", "", "[a/b/../..]\nlanguage=de\n", std::nullopt},
      {"an empty group", "", "[]\nlanguage=de\n", std::nullopt},
      {"an open header", "", "[a\nlanguage=de\n", std::nullopt},
      {"a fixed entry of the user's", "", "!language=de\n", std::nullopt},
      {"fixed and not in the system's", "language=de\n!language=fr\n", "", std::nullopt},
      // Marks of UTF-16 and UTF-32, before text the plug-in could read as this language.
      {"UTF-16", "", std::string("\xFF\xFEl\0a\0n\0g\0u\0a\0g\0e\0=\0d\0e\0", 24), std::nullopt},
      {"UTF-16 big-endian", "", std::string("\xFE\xFF\0l\0a\0n\0g\0u\0a\0g\0e\0=\0d\0e", 24), std::nullopt},
      {"UTF-32 big-endian", "", std::string("\0\0\xFE\xFF\0\0\0l", 8), std::nullopt},
      {"a name after a character outside ASCII", "", "\xe3\x80\x80language=de\n", std::nullopt},
  };
  TestDir dir;
  for (const PreferencesCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir / "system.prefs", std::ios::binary | std::ios::trunc) << c.system;
    std::ofstream(dir / "user.prefs", std::ios::binary | std::ios::trunc) << c.user;
    EXPECT_EQ(c.language, PreferencesLanguage(dir / "system.prefs", dir / "user.prefs"));
  }
  // Copies that are not there, or not regular files, are read as empty.
  EXPECT_EQ("en", PreferencesLanguage(dir / "none", dir / "none"));
  std::filesystem::create_directory(dir / "folder");
  std::ofstream(dir / "user.prefs", std::ios::trunc) << "language=de\n";
  EXPECT_EQ("de", PreferencesLanguage(dir / "folder", dir / "user.prefs"));
}

}  // namespace
}  // namespace standin
