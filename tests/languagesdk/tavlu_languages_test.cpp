/*
 * Checks the built-in "tavLU" text table in two ways. The first test parses the table into a DOM
 * tree and walks it recursively, counting language entries under each key. The second loads the
 * same text through Localizer and compares two sample translations per language. Localizer is
 * driven by static calls, so each language needs its own Create, LoadText, Translate, Destroy
 * round.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "BuiltInLocalization.h"
#include "DOM/DOMNode.h"
#include "DOM/DOMParser.h"
#include "Localizer/Localizer.h"

namespace {

using GUI_Common::DOMElement;
using GUI_Common::DOMNode;

// Takes a copy to edit in place; the unsigned char parameter matters because std::tolower is
// undefined for negative char values.
std::string LowerRegion(std::string code) {
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
    return code;
}

// Every key that holds texts must hold exactly one for each of the seven languages, none blank:
// the localiser takes the first element of a language, so a duplicate or a gap would go unseen.
void CheckFilterTextKeys(const DOMElement* key, const std::string& path, int& textKeys) {
    if (!key->getChildren()) return;
    std::map<std::string, int> regions;
    for (const DOMNode* node : *key->getChildren()) {
        const auto* child = static_cast<const DOMElement*>(node);
        // The root's own name is never added: from an empty path, "PopArt" and then "slider2" give
        // "PopArt.slider2".
        const std::string name = path.empty() ? child->getAttribute("name") : path + "." + child->getAttribute("name");
        if (child->getName() == "key") {
            CheckFilterTextKeys(child, name, textKeys);
        } else if (child->getName() == "language") {
            ++regions[LowerRegion(child->getAttribute("regioncode"))];
            // An empty text and one of spaces only both yield npos.
            EXPECT_NE(child->getText().find_first_not_of(' '), std::string::npos)
                << path << " " << child->getAttribute("regioncode") << " is blank";
        }
    }
    // A key that only groups other keys has no language entries, so it is neither counted nor
    // compared.
    if (regions.empty()) return;
    ++textKeys;
    const std::map<std::string, int> seven = {{"de:de", 1}, {"en:us", 1}, {"es:es", 1}, {"fr:fr", 1},
                                              {"it:it", 1}, {"ja:jp", 1}, {"ko:kr", 1}};
    // Comparing whole maps catches a missing region, an unexpected one and a count of 2 alike.
    EXPECT_EQ(regions, seven) << path;
}

}  // namespace

TEST(FilterTextTable, EveryKeyHasOneTextInEachOfTheSevenLanguages) {
    const std::string_view text = tav::BuiltInLocalizationText("tavLU");
    GUI_Common::DOMParser parser;
    auto tree = parser.parseData(text.data(), text.size());
    ASSERT_TRUE(tree);
    int textKeys = 0;
    CheckFilterTextKeys(static_cast<const DOMElement*>(tree->get()), "", textKeys);
    // Without this, a walk that found no texts would pass.
    EXPECT_GT(textKeys, 400);  // the walk reached the whole table
}

TEST(FilterTextTable, EachLanguageLoadsItsOwnTexts) {
    struct Case {
        const char* language;
        const char* region;
        const char* brightness;  // "@tavLU.PopArt.slider2"
        const char* firstStyle;  // "@tavLU.DetailStylizer.option1"
    };
    const Case cases[] = {
        {"en", "us", "Brightness", "Pop Art"}, {"de", "de", "Helligkeit", "Pop Art"},
        {"fr", "fr", "Luminosité", "Pop Art"}, {"es", "es", "Brillo", "Pop Art"},
        {"ja", "jp", "輝度", "ポップ アート"},  {"it", "it", "Luminosità", "Pop Art"},
        {"ko", "kr", "밝기", "팝 아트"},
    };
    const std::string_view text = tav::BuiltInLocalizationText("tavLU");
    for (const Case& c : cases) {
        Localizer::Create(c.language, c.region, true);
        Localizer::LoadText(text.data(), text.size(), "@tavLU");
        EXPECT_EQ(Localizer::Translate("@tavLU.PopArt.slider2"), wxString::FromUTF8(c.brightness)) << c.language;
        EXPECT_EQ(Localizer::Translate("@tavLU.DetailStylizer.option1"), wxString::FromUTF8(c.firstStyle)) << c.language;
        Localizer::Destroy();
    }
}
