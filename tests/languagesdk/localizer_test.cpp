/*
 * Exercises the Localizer: loading tables, looking up keys with English as the fallback, compound
 * keys with placeholders, locale matching and lengths in millimetres or inches. Create, LoadText,
 * Translate and Destroy work on one process-wide object, so the fixture destroys it after each
 * test and a test that wants another language destroys it first. The matching functions are static
 * and need no localiser, and the length tests build their own objects. Lookups that fail return
 * the key instead of reporting an error.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <string>

#include "Localizer/Localizer.h"

namespace {

// Each key sets up one rule for the tests below. Hidden and Visible hold the same children in
// opposite order, Lines has its region code in capitals and a typed backslash-n, Typed has a real
// line break, and the nameless key and <other> must be passed over.
const char kDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<localization xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:noNamespaceSchemaLocation="loc.xsd">
  <key name="DialogButtons">
    <key name="OK">
      <key name="Label">
        <language regioncode="de:de">OK-de</language>
        <language regioncode="en:us">OK</language>
      </key>
    </key>
  </key>
  <key name="Lines"><language regioncode="EN:US">one\ntwo</language></key>
  <key name="Typed"><language regioncode="en:us">one
two</language></key>
  <key name="Blanks"><language regioncode="en:us">  padded  </language></key>
  <key name="Hidden">
    <language regioncode="en:us">outer</language>
    <key name="Inner"><language regioncode="en:us">inner</language></key>
  </key>
  <key name="Visible">
    <key name="Inner"><language regioncode="en:us">inner</language></key>
    <language regioncode="en:us">outer</language>
  </key>
  <key><key name="Nameless"><language regioncode="en:us">skipped</language></key></key>
  <other name="Other"><language regioncode="en:us">skipped</language></other>
  <key name="NoKorean">
    <language regioncode="en:us">English</language>
    <language regioncode="de:de">Deutsch</language>
  </key>
  <key name="Empty"><language regioncode="en:us"></language></key>
  <key name="Format"><language regioncode="en:us">Press %s %d times</language></key>
</localization>
)";

class LocalizerTest : public testing::Test {
protected:
    // Also runs after tests that have already destroyed the localiser, where it does nothing.
    void TearDown() override { Localizer::Destroy(); }

    // Loads kDocument as the table "@VUROziz", the first component of the keys looked up below.
    static void CreateAndLoad(const char* language, const char* region, bool metric = true) {
        Localizer::Create(language, region, metric);
        Localizer::LoadText(std::string(kDocument), std::string("@VUROziz"));
    }
};

// Returns UTF-8, so results can be compared with the literals whatever the C locale is.
std::string T(const std::string& key) { return Localizer::Translate(key).utf8_string(); }

}  // namespace

TEST_F(LocalizerTest, LookupTable) {
    CreateAndLoad("en", "us");
    struct Case {
        const char* key;
        const char* text;
    };
    // Keys are found in any mix of cases. Loading goes through the children of a key in order and
    // stops at the text of the chosen language, so Hidden.Inner, which follows that text, is never
    // stored, while Visible.Inner, which precedes it, is. Strings that name no entry, such as
    // "1.5", come back unchanged.
    const Case cases[] = {
        {"@VUROziz.DialogButtons.OK.Label", "OK"},
        {"@vuroziz.dialogbuttons.ok.label", "OK"},
        {"@VUROZIZ.DIALOGBUTTONS.OK.LABEL", "OK"},
        {"@VUROziz.Lines", "one\ntwo"},     // backslash-n becomes a line break
        {"@VUROziz.Typed", "onetwo"},       // a typed line break disappears
        {"@VUROziz.Blanks", "  padded  "},  // blanks stay
        {"@VUROziz.Hidden", "outer"},
        {"@VUROziz.Hidden.Inner", "@VUROziz.Hidden.Inner"},  // after the matching language child
        {"@VUROziz.Visible", "outer"},
        {"@VUROziz.Visible.Inner", "inner"},
        {"@VUROziz.Nameless", "@VUROziz.Nameless"},
        {"@VUROziz..Nameless", "@VUROziz..Nameless"},
        {"@VUROziz.Other", "@VUROziz.Other"},
        {"@VUROziz.Empty", "@VUROziz.Empty"},  // an empty text shows the key
        {"@VUROziz.Missing", "@VUROziz.Missing"},
        {"1.5", "1.5"},
        {"plain.text", "plain.text"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(T(c.key), c.text) << c.key;
    }
    // TranslateString is the same lookup with a std::string as its result.
    EXPECT_EQ(Localizer::TranslateString("@VUROziz.DialogButtons.ok.Label"), "OK");
}

TEST_F(LocalizerTest, OtherLanguagesFallBackToEnglish) {
    // Language and region are put into lower case, so this behaves as "de", "de".
    CreateAndLoad("DE", "De");
    EXPECT_EQ(Localizer::GetLanguage(), "de");
    EXPECT_EQ(Localizer::GetRegion(), "de");
    EXPECT_EQ(T("@VUROziz.DialogButtons.OK.Label"), "OK-de");
    EXPECT_EQ(T("@VUROziz.Lines"), "one\ntwo");  // no German text: the English one, line break made
    EXPECT_EQ(T("@VUROziz.NoKorean"), "Deutsch");
    EXPECT_EQ(T("@VUROziz.Hidden.Inner"), "inner");  // only a German text of Hidden would hide it
    EXPECT_EQ(T("@VUROziz.Empty"), "@VUROziz.Empty");                // no text anywhere
    EXPECT_EQ(T("@VUROziz.Missing"), "@VUROziz.Missing");
    Localizer::Destroy();

    // A new language needs the localiser destroyed and the document loaded again, since the texts
    // are chosen while loading.
    CreateAndLoad("ko", "kr");
    EXPECT_EQ(T("@VUROziz.NoKorean"), "English");
}

// For each key a text in the chosen language beats an English one, whatever the load order;
// between texts of equal rank the one loaded first stays. Key A shows the first rule: its English
// text comes from the file, yet the Japanese text loaded later replaces it.
TEST_F(LocalizerTest, PartialAndDamagedTablesFallBackKeyByKey) {
    Localizer::Create("ja", "jp", true);
    // A file beside the bundle comes first: an English-only key in it, an empty Japanese text, and a
    // key whose Japanese text is given before its English one.
    Localizer::LoadText(std::string(R"(<localization>
      <key name="A"><language regioncode="en:us">file A</language></key>
      <key name="B"><language regioncode="ja:jp"></language><language regioncode="en:us">file B</language></key>
      <key name="C"><language regioncode="ja:jp">ファイルC</language><language regioncode="en:us">file C</language></key>
    </localization>)"),
                        std::string("@T"));
    // A damaged (truncated) file adds nothing at all.
    testing::internal::CaptureStderr();
    // The document breaks off inside D, after a Japanese text has begun. That text must not be
    // stored, or D would not fall back to the English one below.
    Localizer::LoadText(std::string("<localization><key name=\"D\"><language regioncode=\"ja:jp\">壊"), std::string("@T"));
    testing::internal::GetCapturedStderr();
    // The built-in document then fills what is missing.
    Localizer::LoadText(std::string(R"(<localization>
      <key name="A"><language regioncode="en:us">built-in A</language><language regioncode="ja:jp">内蔵A</language></key>
      <key name="D"><language regioncode="en:us">built-in D</language></key>
      <key name="E"><language regioncode="ja:jp">内蔵E</language></key>
    </localization>)"),
                        std::string("@T"));
    struct Case {
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"@T.A", "内蔵A"},      // a Japanese text wins over an English one loaded earlier
        {"@T.B", "file B"},     // an empty Japanese text counts as none
        {"@T.C", "ファイルC"},
        {"@T.D", "built-in D"},  // nothing from the damaged file; English from the built-in one
        {"@T.E", "内蔵E"},
        {"@T.F", "@T.F"},       // a key that no table has stays visible as itself
    };
    for (const Case& c : cases) {
        EXPECT_EQ(T(c.key), c.text) << c.key;
    }
}

// With no localiser, Translate returns what follows the last dot, so a label stays readable. The
// rule holds for any string, which turns "1.5" into "5". Language and region read as "en" and
// "us", and loading or destroying does nothing.
TEST_F(LocalizerTest, WithoutALocaliserTheLastComponentComesBack) {
    EXPECT_EQ(Localizer::Get(), nullptr);
    EXPECT_EQ(T("@VUROziz.DialogButtons.OK.Label"), "Label");
    EXPECT_EQ(T("1.5"), "5");
    EXPECT_EQ(T("nodots"), "nodots");
    EXPECT_EQ(Localizer::GetLanguage(), "en");
    EXPECT_EQ(Localizer::GetRegion(), "us");
    Localizer::LoadText(std::string(kDocument), std::string("@VUROziz"));  // nothing to load into
    Localizer::Destroy();                                                 // nothing to destroy
}

// A key that is already filled is not overwritten by a later load, so earlier tables take
// precedence. With English chosen, even an empty English text fills its key. Keys not yet known
// are still added.
TEST_F(LocalizerTest, FirstLoadedTextWins) {
    CreateAndLoad("en", "us");
    const std::string later = R"(<localization>
      <key name="DialogButtons"><key name="OK"><key name="Label">
        <language regioncode="en:us">Later</language></key></key></key>
      <key name="Empty"><language regioncode="en:us">Later</language></key>
      <key name="New"><language regioncode="en:us">Added</language></key>
    </localization>)";
    Localizer::LoadText(later, std::string("@VUROziz"));
    Localizer::LoadText(std::string(kDocument), std::string("@VUROziz"));
    EXPECT_EQ(T("@VUROziz.DialogButtons.OK.Label"), "OK");
    EXPECT_EQ(T("@VUROziz.Empty"), "@VUROziz.Empty");  // the empty text blocks the later one
    EXPECT_EQ(T("@VUROziz.New"), "Added");
    // The table name comes from the caller.
    Localizer::LoadText(later, wxString("@CommonCtrl"));
    EXPECT_EQ(T("@CommonCtrl.DialogButtons.OK.Label"), "Later");
    Localizer::LoadText(later, "@Third");
    EXPECT_EQ(T("@Third.New"), "Added");
}

TEST_F(LocalizerTest, BadDocumentsLoadNothing) {
    Localizer::Create("en", "us", true);
    testing::internal::CaptureStderr();
    Localizer::LoadText(std::string("<localization><key name=\"A\">"), std::string("@T"));
    std::string err = testing::internal::GetCapturedStderr();
    // The second line, which gives the position, is left out of the comparison.
    EXPECT_EQ(err.substr(0, err.find('\n')), "parseData - parser error   :no element found");
    // This document is well formed, but only a root named localization is read.
    Localizer::LoadText(std::string("<other><key name=\"A\"><language regioncode=\"en:us\">a</language></key></other>"),
                        std::string("@T"));
    EXPECT_EQ(T("@T.A"), "@T.A");

    std::string deep;
    // None of these keys is closed, so the input is both very deep and cut short. It must be
    // refused without exhausting the stack.
    for (int i = 0; i < 20000; ++i) deep += "<key name=\"k\">";
    testing::internal::CaptureStderr();
    Localizer::LoadText("<localization>" + deep, std::string("@T"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(T("@T.k"), "@T.k");
}

// A byte order mark or other text before the markup would make the parser fail, so LoadFile skips
// to the first '<'. Without any '<' it loads nothing.
TEST_F(LocalizerTest, LoadFileStartsAtTheFirstAngleBracket) {
    Localizer::Create("en", "us", true);
    const std::string path = testing::TempDir() + "localizer_test.loc";
    {
        // The inner scope closes the stream, so the content is on disk before LoadFile opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out << "\xEF\xBB\xBFjunk " << kDocument;
    }
    Localizer::LoadFile(path, "@VUROziz");
    EXPECT_EQ(T("@VUROziz.DialogButtons.OK.Label"), "OK");
    {
        // Opening the same path again empties it, so nothing of the first document remains.
        std::ofstream out(path, std::ios::binary);
        out << "no markup here";
    }
    Localizer::LoadFile(path, "@Other");  // nothing, no error
    std::remove(path.c_str());
}

// The first localiser stays until Destroy; a second create changes none of its values, not even
// the unit. An empty tag is replaced by "en" here.
TEST_F(LocalizerTest, CreateKeepsTheFirstLocaliserAndItsTag) {
    Localizer::CreateWithTag("en", "us", "", true);
    EXPECT_EQ(Localizer::GetLocaleTag(), "en");
    Localizer::CreateWithTag("de", "de", "xx", false);  // one exists: nothing at all
    EXPECT_EQ(Localizer::GetLanguage(), "en");
    EXPECT_EQ(Localizer::GetLocaleTag(), "en");
    EXPECT_TRUE(Localizer::Get()->IsMetric());
    Localizer::Destroy();
    // Language and region are cut to two letters and put into lower case, so "german" and "DEU"
    // become "ge" and "de". They are not checked against known codes.
    Localizer::CreateWithTag("german", "DEU", "gb", false);
    EXPECT_EQ(Localizer::GetLanguage(), "ge");
    EXPECT_EQ(Localizer::GetRegion(), "de");
    EXPECT_EQ(Localizer::GetLocaleTag(), "gb");
    EXPECT_FALSE(Localizer::Get()->IsMetric());
}

// The keys appear in lower case, the form they are stored in, and sorted, although the document
// gives B before A.
TEST_F(LocalizerTest, DumpWritesOneLinePerEntryInKeyOrder) {
    Localizer::Create("en", "us", true);
    Localizer::LoadText(std::string("<localization><key name=\"B\"><language regioncode=\"en:us\">2</language></key>"
                                    "<key name=\"A\"><language regioncode=\"en:us\">1</language></key></localization>"),
                        std::string("@T"));
    testing::internal::CaptureStderr();
    Localizer::Get()->Dump();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "key:@t.a value:1\nkey:@t.b value:2\n");
}

TEST(LocalizerMatch, MatchLocaleWithThePluginTable) {
    // Entries are separated by semicolons and have five fields: the language and region to match,
    // then the language, region and tag to use.
    const wxString table =
        "en:uk:en:us:en;en:gb:en:us:en;en:en:en:us:en;en:us:en:us:us;de:de:de:de:de;es:es:es:es:es;"
        "fr:fr:fr:fr:fr;ja:jp:ja:jp:jp;ko:kr:ko:kr:kr;it:it:it:it:it";
    struct Case {
        const char* language;
        const char* region;
        const char* table;  // null: the plug-in's table
        const char* out;    // language:region:tag
        bool matched;
    };
    // An exact match gives the last three fields, so en:gb gives en, us and tag en. Without one,
    // the last entry for the language gives its own first two fields and its tag: de:ch ends at
    // "de:at:e1:e2:e3" and gives de:at:e3, not e1:e2. An unknown language gives en:us:us and
    // false.
    const Case cases[] = {
        {"en", "au", nullptr, "en:us:us", false},
        {"en", "gb", nullptr, "en:us:en", true},
        {"en", "us", nullptr, "en:us:us", true},
        {"ja", "jp", nullptr, "ja:jp:jp", true},
        {"de", "at", nullptr, "de:de:de", false},
        {"EN", "gb", nullptr, "en:us:us", false},  // exact, case-sensitive
        {"xx", "yy", nullptr, "en:us:us", false},
        {"en", "us", "", "en:us:us", true},
        {"fr", "ca", "", "en:us:us", false},
        {"en", "gb", "en:gb:x:y;en:gb:a:b:c", "a:b:c", true},         // short entries never match
        {"en", "gb", "en::gb::a:b::c;;", "a:b:c", true},         // empty fields collapse
        {"de", "ch", "de:de:d1:d2:d3;de:at:e1:e2:e3", "de:at:e3", false},  // last entry of the language
    };
    for (const Case& c : cases) {
        // The question marks show up in the comparison if an output is left unwritten.
        wxString language = "?", region = "?", tag = "?";
        bool matched = Localizer::MatchLocale(c.language, c.region, c.table ? wxString(c.table) : table, &language,
                                              &region, &tag);
        EXPECT_EQ(matched, c.matched) << c.language << ":" << c.region;
        EXPECT_EQ(language + ":" + region + ":" + tag, c.out) << c.language << ":" << c.region;
    }
}

TEST(LocalizerMatch, MatchRegionAndLanguageIds) {
    struct RegionCase {
        const char* language;
        const char* region;
        const char* table;
        const char* out;
        bool matched;
    };
    // Entries have two fields here. If the region is missing, the last entry of the language is
    // taken, so de:at becomes de:ch. Without any entry for the language the result is en:us. In
    // both cases false is returned.
    const RegionCase regionCases[] = {
        {"en", "us", "", "en:us", true},
        {"de", "at", "", "en:us", false},
        {"de", "at", "de:de;de:ch;en:us", "de:ch", false},
        {"de", "ch", "de:de;de:ch", "de:ch", true},
    };
    for (const RegionCase& c : regionCases) {
        // Language and region are input and output at once, so each case works on fresh copies.
        wxString language = c.language, region = c.region;
        EXPECT_EQ(Localizer::MatchRegion(language, region, c.table), c.matched) << c.table;
        EXPECT_EQ(language + ":" + region, c.out) << c.table;
    }

    struct IdCase {
        const char* text;
        const char* locale;
    };
    // The whole text must be a known number: "1031x" is not read as 1031. Anything unknown, empty
    // or not a number gives en:us.
    const IdCase idCases[] = {{"1031", "de:de"}, {"1034", "es:es"}, {"1036", "fr:fr"}, {"1040", "it:it"},
                              {"1041", "ja:jp"}, {"1033", "en:us"}, {"2057", "en:us"}, {"abc", "en:us"},
                              {"", "en:us"},     {"1031x", "en:us"}};
    for (const IdCase& c : idCases) {
        wxString language, region;
        Localizer::LocaleFromLanguageIdText(c.text, &language, &region);
        EXPECT_EQ(language + ":" + region, c.locale) << c.text;
        // The two single getters must agree with the function that fills both.
        EXPECT_EQ(Localizer::LanguageFromLanguageIdText(c.text) + ":" + Localizer::RegionFromLanguageIdText(c.text),
                  c.locale)
            << c.text;
    }
    EXPECT_EQ(Localizer::LanguageFromLanguageId(1041), "ja");
    EXPECT_EQ(Localizer::RegionFromLanguageId(1041), "jp");
}

// A compound key is '@', a format in single quotes and arguments separated by commas. Arguments
// that are keys are translated first and then put in place of the placeholders from left to right.
TEST_F(LocalizerTest, CompoundKeys) {
    CreateAndLoad("en", "us", false);
    struct Case {
        const char* key;
        const char* text;
    };
    // The number of arguments must equal the number of placeholders, otherwise the format is
    // returned unfilled. The localiser uses inches here: %m and %M take millimetres, so 10 / 25.4
    // gives 0.39 inch, while %i takes inches, so 2 stays 2. In "%%s" the first '%' is plain text
    // and "%s" is the placeholder, which gives "%x". Anything between the closing quote and the
    // first comma is dropped.
    const Case cases[] = {
        {"@'Press %s %d times',@VUROziz.DialogButtons.OK.Label,3", "Press OK 3 times"},
        {"@'Press %s %d times',@VUROziz.DialogButtons.OK.Label", "Press %s %d times"},      // one too few
        {"@'Press %s %d times',@VUROziz.DialogButtons.OK.Label,3,4", "Press %s %d times"},  // one too many
        {"@'Width %m',10", "Width 0.39 inch"},
        {"@'Width %M',2.54", "Width 0.10 inch"},
        {"@'Width %i',2", "Width 2 inch"},
        {"@'Width %m',wide", "Width %m"},  // not a number: the placeholder stays
        {"@'%s and %S', @VUROziz.Lines,  x", "one\ntwo and x"},
        {"@'%d|%d',,a,,b", "a|b"},  // empty middle arguments are skipped
        {"@'%d|%d',a,", "a|"},      // the last argument is kept even when empty
        {"@'[%d]',   ", "[   ]"},   // blanks only stay
        {"@'[%d]',a ", "[a ]"},     // trailing blanks stay
        {"@'%%s',x", "%x"},
        {"@'%q%s'ignored,x", "%qx"},
        {"@'no placeholders'", "no placeholders"},
        {"@'no placeholders',x", "no placeholders"},
        {"@'it''s %d',1", "it''s 1"},
        {"@'%s',@VUROziz.Missing", "@VUROziz.Missing"},
        {"@'unclosed", "@'unclosed"},
        {"@''", "@''"},  // empty result: the key
    };
    for (const Case& c : cases) {
        EXPECT_EQ(T(c.key), c.text) << c.key;
    }
    const Localizer* localizer = Localizer::Get();
    // TranslateFormat takes a key for the format and the arguments as a list, and keeps the same
    // rule about their number.
    EXPECT_EQ(localizer->TranslateFormat("@VUROziz.Format", {"@VUROziz.DialogButtons.OK.Label", "2"}),
              "Press OK 2 times");
    EXPECT_EQ(localizer->TranslateFormat("@VUROziz.Format", {"x"}), "Press %s %d times");
}

TEST(LocalizerPlaceholders, FindPlaceholders) {
    using P = std::vector<std::pair<size_t, int>>;
    // Each pair is the offset of the '%' and a number for the kind: 1 for %s, 2 for %M, 3 for %i
    // and 4 for %D. %x and a lone '%' at the end are left out.
    EXPECT_EQ(Localizer::FindPlaceholders("%s %M %i %D %x %"), (P{{0, 1}, {3, 2}, {6, 3}, {9, 4}}));
    // The match starts at the second '%', hence offset 1.
    EXPECT_EQ(Localizer::FindPlaceholders("%%s"), (P{{1, 1}}));
    EXPECT_EQ(Localizer::FindPlaceholders("none"), P{});
}

TEST(LocalizerLength, FormatLength) {
    // These are separate objects that do not touch the process-wide localiser, so both units can
    // be tested side by side. The last argument chooses millimetres with 1 and inches with 0.
    const Localizer metric("en", "us", 1);
    const Localizer inches("en", "us", 0);
    struct Case {
        const Localizer* localizer;
        const char* number;
        bool givenInMillimetres;
        const char* text;
    };
    // The flag gives the unit of the number, the localiser the unit of the result: 1 inch becomes
    // 25.40 mm. Whole results are written without decimals, others with two, so 25.4 mm reads "1
    // inch" and 0.126 rounds to 0.13. Blanks around the number are allowed. A decimal comma, an
    // exponent, "inf" or no number at all gives an empty text.
    const Case cases[] = {
        {&inches, "10", true, "0.39 inch"},  {&metric, "1", false, "25.40 mm"}, {&metric, "2", true, "2 mm"},
        {&metric, "2.5", true, "2.50 mm"},   {&inches, "25.4", true, "1 inch"}, {&metric, "-3", true, "-3 mm"},
        {&inches, "0.126", false, "0.13 inch"}, {&metric, " 7 ", true, "7 mm"}, {&metric, "abc", true, ""},
        {&metric, "1,5", true, ""},          {&metric, "", true, ""},           {&metric, "1e3", true, ""},
        {&metric, "inf", true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.localizer->FormatLength(c.number, c.givenInMillimetres), c.text) << c.number;
    }
    // The suffix begins with the blank that separates it from the number.
    EXPECT_EQ(metric.GetUnitSuffix(), " mm");
    EXPECT_EQ(inches.GetUnitSuffix(), " inch");
    EXPECT_DOUBLE_EQ(inches.MillimetresToUnits(25.4), 1.0);
    EXPECT_DOUBLE_EQ(metric.MillimetresToUnits(3.0), 3.0);
    EXPECT_DOUBLE_EQ(metric.InchesToUnits(2.0), 50.8);
    EXPECT_DOUBLE_EQ(inches.InchesToUnits(2.0), 2.0);
}

// Numbers must be read and written with a point even when the C locale uses a comma; otherwise
// "2.5" could be cut at the point or come out as "2,50".
TEST(LocalizerLength, FormatLengthIgnoresADecimalCommaLocale) {
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"};
    // Copied into a string, because later setlocale calls may overwrite the buffer that the
    // returned pointer refers to.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* found = nullptr;
    for (const char* name : names) {
        // setlocale returns null for a locale that is not installed. The decimal point is checked
        // as well, since the name alone does not prove that a comma is in use.
        if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
            found = name;
            break;
        }
    }
    if (!found) {
        // The loop may have switched to a locale without a decimal comma, so the old one is
        // restored before skipping too.
        std::setlocale(LC_ALL, previous.c_str());
        GTEST_SKIP() << "no decimal-comma locale installed";
    }
    const Localizer metric("en", "us", 1);
    const Localizer inches("en", "us", 0);
    EXPECT_EQ(inches.FormatLength("10", true), "0.39 inch");
    EXPECT_EQ(metric.FormatLength("1", false), "25.40 mm");
    EXPECT_EQ(metric.FormatLength("2.5", true), "2.50 mm");
    // The comma is refused even where the C locale would accept it.
    EXPECT_EQ(metric.FormatLength("2,5", true), "");
    // The C locale belongs to the whole process and would affect later tests. The checks above are
    // EXPECT and not ASSERT, so a failure still reaches this line.
    std::setlocale(LC_ALL, previous.c_str());
}
