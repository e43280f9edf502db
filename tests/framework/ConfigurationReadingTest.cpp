// The stand-in host reads the product's configuration and the plug-in's language with readers of
// its own, without the toolkit: here both readings meet the plug-in's on the same files.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/fileconf.h>

#include "ConfigText.h"
#include "ConfigurationReadings.h"
#include "CorpusFiles.h"
#include "FilterListReading.h"
#include "Localizer/Localizer.h"
#include "standin/filter_config.h"

namespace {

// Both readings of one configuration agree in every language.
void ExpectOneReading(const std::string& bytes) { EXPECT_EQ("", configuration_readings::Mismatch(bytes)) << bytes; }

// Wraps the text in the twirler/tab/f path that holds a filter list, in a branch that names no
// language.
std::string Block(const std::string& inside) {
  return "<root><b><twirler><tab><f>" + inside + "</f></tab></twirler></b></root>";
}

// The code argument is inserted as raw markup, not as a bare language code, so a case can put
// comments, CDATA or another element where the language normally stands.
std::string Language(const std::string& code, const std::string& filter) {
  return "<localization>" + code + "<twirler><tab><f><param name=\"" + filter + "\"/></f></tab></twirler></localization>";
}

// No row states the list it should give. ExpectOneReading passes when Mismatch returns an empty
// text, which covers equal lists, no list on either side, and a file the host declares itself
// unsure of.
TEST(ConfigurationReading, TheHostReadsTheListAsThePluginDoes) {
  // The rows vary one thing at a time: what may stand before the string element, blanks and
  // character references around an id, several lists in one file, where and how a language is
  // named, entities and document types, encodings, and finally documents that are empty, cut off
  // or not XML.
  std::vector<std::string> bodies = {
      Block("<param name=\"lup3::Vignette\"><string>lup3::Foliage</string></param>"),
      Block("<param name=\"lup3::Vignette\"><!--c--><string>lup3::Foliage</string></param>"),
      Block("<param name=\"lup3::Vignette\"><?pi x?><string>lup3::Foliage</string></param>"),
      Block("<param name=\"lup3::Vignette\"><![CDATA[]]><string>lup3::Foliage</string></param>"),
      Block("<param name=\"lup3::Vignette\"><![CDATA[ ]]><string>lup3::Foliage</string></param>"),
      Block("<param name=\"lup3::Vignette\">x<string>lup3::Foliage</string></param>"),
      Block("<param name=\"lup3::Vignette\">\n\t <string>lup3::Foliage</string></param>"),
      Block("<param name=\"lup3::Vignette\">&#32;&#10;<string>lup3::Foliage</string></param>"),
      Block("<param name=\"lup3::Vignette\">&#160;<string>lup3::Foliage</string></param>"),
      Block("<param name=\"lup3::Vignette\"><x/><string>lup3::Foliage</string></param>"),
      Block("<param name=\"lup3::Vignette\"><String>lup3::Foliage</String></param>"),
      Block("<param><string>  <![CDATA[lup3::Fog]]>x</string></param>"),
      Block("<param><string>\nlup3::Fog</string></param>"),
      Block("<param><string> \n lup3::Fog\n</string></param>"),
      Block("<param><string>&#10;lup3::Fog</string></param>"),
      Block("<param><string>lup3::F&amp;og &lt;x&gt;</string></param>"),
      Block("<param><string><!--c-->lup3::Fog<!--d-->x</string></param>"),
      Block("<param><string><y>lup3::Foliage</y>lup3::Fog</string></param>"),
      Block("<param><string>  </string></param><param><string></string></param><param/>"),
      Block("<param name=\"a\"/><nope name=\"n\"/><param name=\"b\"/></f><g><param name=\"c\"/>"),
      "<root><b><twirler><tab><f><param name=\"lup3::Fog\"/></f></tab></twirler>"
      "<twirler><tab><f><param name=\"lup3::Foliage\"/></f></tab></twirler></b></root>",
      "<root>" + Language("<language>en</language>", "lup3::Fog") + Language("<language>de</language>", "lup3::Foliage") +
          "</root>",
      "<root>" + Language("<language>de</language>", "lup3::Foliage") + Language("<language>ja</language>", "lup3::Fog") +
          "</root>",
      "<root>" + Language("<language>en</language>", "lup3::Fog") + Language("<code>de</code>", "lup3::Foliage") +
          "<arch><language>ja</language><twirler><tab><f><param name=\"lup3::Blur\"/></f></tab></twirler></arch></root>",
      "<root>" + Language("<language>en</language>", "lup3::Fog") + "<!--c--><?pi?>" +
          Language("<!--c--><language>de</language>", "lup3::Foliage") + "<localization>ja</localization></root>",
      "<root>" + Language("<language>en</language>", "lup3::Fog") +
          Language("<language>d<!--c-->e</language>", "lup3::Foliage") +
          Language("<language><![CDATA[ja]]></language>", "lup3::Blur") + "</root>",
      "<root>" + Language("<language>\nde</language>", "lup3::Foliage") + Language("<language> ja</language>", "lup3::Fog") +
          "</root>",
      Language("<language>fr</language>", "lup3::Fog") + "<!-- after the root -->",
      "<localization><?language de?><twirler><tab><f><param name=\"lup3::Fog\"/></f></tab></twirler></localization>",
      "<root><localization><code>de</code><twirler><tab><f><param name=\"lup3::Fog\"/></f></tab></twirler>"
      "</localization>" + Language("<language>de</language>", "lup3::Foliage") + "</root>",
      "<!DOCTYPE r [<!ENTITY e \"lup3::Fog\">]>" + Block("<param name=\"&e;\"/><param name=\"x\"><string>&e;</string></param>"),
      "<!DOCTYPE r [<!ENTITY e \"<string>lup3::Fog</string>\">]>" + Block("<param name=\"x\">&e;<string>y</string></param>"),
      "<!DOCTYPE r SYSTEM \"nowhere.dtd\">" + Block("<param name=\"x\">&undeclared;<string>y</string></param>"),
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + Block("<param name=\"\xe9\"/>"),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Block("<param name=\"\xc3\xa9\"/>"),
      std::string("\xEF\xBB\xBF") + Block("<param name=\"lup3::Fog\"/>"),
      "<root><localization><language>en</language><twirler><tab/></twirler></localization></root>",
      "<root><b><tab><f><param name=\"lup3::Fog\"/></f></tab></b></root>",
      "<root><twirler><tab><f><param name=\"lup3::Fog\"/></f></tab></twirler></root>",
      "<root>text</root>",
      "<root/>",
      "<root><b><twirler><tab><f><param name=\"lup3::Fog\"/></f></tab>",
      "lup3::Fog",
      "",
  };
  // Text runs across the pieces the toolkit parses at a time.
  const std::string head = "<root><b><twirler><tab><f><param><string>";
  // The head is 41 characters long, so for 1024 the padding is 983 blanks and the id begins
  // exactly at offset 1024. With 1022 and 1023 the nine-character id straddles that offset, with
  // 1025 it starts just behind it, and 2047 and 2048 do the same one piece later.
  for (const size_t end : {size_t(1022), size_t(1023), size_t(1024), size_t(1025), size_t(2047), size_t(2048)}) {
    bodies.push_back(head + std::string(end - head.size(), ' ') + "lup3::Fog</string></param></f></tab></twirler></b></root>");
    // The line break takes the place of one blank, so the id starts at the same offset as in the
    // row above.
    bodies.push_back(head + std::string(end - head.size() - 1, ' ') + "\nlup3::Fog</string></param></f></tab></twirler></b></root>");
  }
  for (const std::string& body : bodies) ExpectOneReading(body);
}

// The configuration reader's fuzzing seeds and findings, read both ways.
TEST(ConfigurationReading, EveryCorpusInputIsReadAsThePluginReadsIt) {
  const auto files = tavtest::CorpusFiles("tests/standin_data/corpus/filter_config");
  // Without this check a wrong directory would let the test pass, since the loop would run over
  // nothing.
  EXPECT_FALSE(files.empty());
  for (const auto& [name, bytes] : files) {
    // Names the corpus file in a failure, which would otherwise show only its raw bytes.
    SCOPED_TRACE(name);
    ExpectOneReading(bytes);
  }
}

// The language the plug-in takes from its preferences, as Start sets it up: the copies read by the
// configuration files' reader, "language" and "region" matched against its locale table.
std::string PluginLanguage(const std::string& system, const std::string& user) {
  // OpenPreferences takes the user's copy before the system's, the reverse of this function's own
  // parameters. Both are strings, so a swap would compile unnoticed.
  std::unique_ptr<wxFileConfig> config(
      configtext::OpenPreferences("App", "Vendor", wxString::FromUTF8(user), wxString::FromUTF8(system)));
  wxString language, region, tag;
  // The defaults en and us serve files that lack the keys. All three results are filled in, but
  // only the language is compared with the host's.
  Localizer::MatchLocale(config->Read("language", "en"), config->Read("region", "us"), tav_filter_list::kLocaleTable,
                         &language, &region, &tag);
  return std::string(language.utf8_str());
}

// Writes each pair of preference files and asks both sides for the language. The table says only
// whether the host commits itself; where it does, its answer must equal the plug-in's, so no row
// needs to spell out the expected language.
TEST(ConfigurationReading, TheHostTakesThePluginsLanguageAsThePluginDoes) {
  struct Copies {
    std::string system, user;
    bool sure;  // whether the host is to be sure of it
  };
  // A leading exclamation mark makes an entry immutable in wxFileConfig, hence the rows that lock
  // a key in the system copy and set another value in the user's. Rows with zero bytes pass their
  // length, because a plain literal would end at the first zero: 13 is the 12 characters of the
  // line plus one zero, and 24 is a two-byte mark plus 11 characters of two bytes each. The rows
  // marked false hold escapes, quotes, variables, trailing blanks or unusual group headers, where
  // the host must decline rather than guess.
  const Copies kCases[] = {
      {"", "", true},
      {"", "language=de\n", true},
      {"", "  LANGUAGE  =  fr\n", true},
      {"", "Language=fr\nlanguage=ja", true},
      {"language=ja\n", "", true},
      {"language=ja\n", "language=it\n", true},
      {"!language=ja\n", "language=it\n", true},
      {"!language=ja\nregion=jp\n", "language=it\nregion=it\n", true},
      {"", "language=de\nlanguage=es\n", true},
      {"", "language=pt\n", true},
      {"", "language=DE\n", true},
      {"", "language=\n", true},
      {"", "language=en\nregion=gb\n", true},
      {"", "region=kr\nlanguage=ko\r\n", true},
      {"", "x=1\rlanguage=de", true},
      {"", "; language=de\n# language=fr\nDialogX=40\nlanguage=es\n", true},
      {"", "language=de\n[Group]\nlanguage=fr\n[Other/Sub]\nregion=x\n", true},
      {"", "\xEF\xBB\xBFlanguage=de\n", true},
      {"", "Name=\xe9\nlanguage=de\n", true},
      {"", std::string("language=de\n\0", 13), true},
      {"", "=keyless\n  =x\nlanguage=fr\n", true},
      {"", "language\n", true},
      {"", "\v\flanguage=fr\n", true},
      {"", "language=d\\e\n", false},
      {"", "language=\"de\"\n", false},
      {"", "language=$LANG\n", false},
      {"", "language=de \n", false},
      {"", "lang\\uage=de\n", false},
      {"", "[a]\n[/]\nlanguage=de\n", false},
      {"", "[..]\nlanguage=de\n", false},
      {"", "[]\nlanguage=de\n", false},
      {"", "[a\nlanguage=de\n", false},
      {"", "!language=de\n", false},
      {"language=de\n!language=fr\n", "", false},
      {"", std::string("\xFF\xFEl\0a\0n\0g\0u\0a\0g\0e\0=\0d\0e\0", 24), false},
      {"", "x=1\r\nlanguage=de\n", true},
      {"", "\xe3\x80\x80language=de\n", false},
  };
  // mkdtemp replaces the six X characters in place, so it needs a writable string, and the final
  // name is taken from that string afterwards.
  std::string pattern = testing::TempDir() + "/configuration-reading-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern.data()));
  const std::string dir = pattern;
  for (const Copies& c : kCases) {
    SCOPED_TRACE("system: " + c.system + "\nuser: " + c.user);
    const std::string system = dir + "/system.prefs", user = dir + "/user.prefs";
    // The stream is a temporary that is closed at the end of the statement, so the bytes are on
    // file before either reader opens it. Truncating removes the previous case, and binary mode
    // keeps carriage returns and zero bytes as written.
    std::ofstream(system, std::ios::binary | std::ios::trunc) << c.system;
    std::ofstream(user, std::ios::binary | std::ios::trunc) << c.user;
    const std::optional<std::string> host = standin::PreferencesLanguage(system, user);
    // An EXPECT rather than an ASSERT, so that one bad row does not hide the rest. The test below
    // it then keeps an empty optional from being dereferenced.
    EXPECT_EQ(c.sure, host.has_value());
    if (host) {
      // The plug-in's side reads the same two files, not the strings of the table, so both start
      // from identical bytes.
      EXPECT_EQ(PluginLanguage(system, user), *host);
    }
  }
  // Reached even when rows have failed, since nothing inside the loop ends the test early.
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
