/*
 * Loads the localisation tables that tav::BuiltInLocalizationText returns by name into the
 * Localizer, then looks up texts by key. The Localizer is one process-wide object, so the fixture
 * pairs a Create and three loads in SetUp with a Destroy in TearDown. The last test uses no
 * fixture, because it needs a fresh localiser per language and runs its own create, load,
 * translate, destroy cycle.
 */
#include <gtest/gtest.h>

#include <string>

#include "BuiltInLocalization.h"
#include "Localizer/Localizer.h"

namespace {

class BuiltInLocalization : public testing::Test {
protected:
    void SetUp() override {
        Localizer::Create("en", "us", true);
        for (const char* table : {"VUROziz", "CommonCtrl", "tavLU"}) {
            std::string_view text = tav::BuiltInLocalizationText(table);
            ASSERT_FALSE(text.empty()) << table;
            ASSERT_EQ(text.front(), '<') << table;
            // Parse errors are reported on stderr and not through a return value, so an empty
            // capture is the evidence that the table parsed.
            testing::internal::CaptureStderr();
            Localizer::LoadText(text.data(), text.size(), std::string("@") + table);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << table;  // well-formed
        }
    }
    void TearDown() override { Localizer::Destroy(); }
};

}  // namespace

TEST_F(BuiltInLocalization, EveryKeyTheCodeNamesHasAnEnglishText) {
    const char* keys[] = {
        "@VUROziz.DialogButtons.OK.Label",         "@VUROziz.WarningsErrors.ErrorLoadLib",
        "@VUROziz.WarningsErrors.ErrorCreateLayer", "@VUROziz.WarningsErrors.TitleWarning",
        "@VUROziz.SelectionCP.Opacity.Tooltip",    "@CommonCtrl.DialogButtons.NotAgain.Label",
        "@CommonCtrl.ColourPicker.Prompt",         "@tavLU.aboutMenu",
        "@CommonCtrl.DialogButtons.OK.Label",      "@CommonCtrl.DialogButtons.Cancel.Label",
        "@CommonCtrl.DialogButtons.Yes.Label",     "@CommonCtrl.DialogButtons.No.Label",
    };
    for (const char* key : keys) {
        // A key without a text translates to itself, so any result other than the key means that a
        // text was found.
        EXPECT_NE(Localizer::Translate(key), key) << key;
    }
    EXPECT_EQ(Localizer::Translate("@VUROziz.DialogButtons.OK.Label"), "OK");
    // An unknown table name gives an empty view, not an error.
    EXPECT_TRUE(tav::BuiltInLocalizationText("Other").empty());
}

TEST_F(BuiltInLocalization, FilterDisplayNames) {
    struct Case {
        const char* key;
        const char* name;
    };
    // Both spellings of sunshine are listed because lookup ignores case, so they reach one text.
    const Case cases[] = {
        {"@tavLU.filtername.BiColorFilters", "Bi-Color Filters"},
        {"@tavLU.filtername.BrillianceWarmth", "Brilliance/Warmth"},
        {"@tavLU.filtername.BleachBypass", "Bleach Bypass"},
        {"@tavLU.filtername.sunshine", "Sunshine"},
        {"@tavLU.filtername.Sunshine", "Sunshine"},
        {"@tavLU.filtername.WhiteNeutralizer", "White Neutralizer"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Localizer::Translate(c.key), c.name) << c.key;
    }
}

// The "do not show again" box of the message boxes, in each language.
TEST(BuiltInCommonTexts, TheNotAgainBoxReadsDoNotShowAgain) {
    const struct {
        const char* language;
        const char* region;
        const char* text;
    } cases[] = {
        {"en", "us", "Do not show again"},   {"de", "de", "Nicht mehr anzeigen"},
        {"es", "es", "No volver a mostrar"}, {"fr", "fr", "Ne plus afficher"},
        {"it", "it", "Non mostrare più"},    {"ja", "jp", "今後表示しない"},
        {"ko", "kr", "다시 표시하지 않음"},
    };
    const std::string_view table = tav::BuiltInLocalizationText("CommonCtrl");
    for (const auto& c : cases) {
        Localizer::Create(c.language, c.region, true);
        Localizer::LoadText(table.data(), table.size(), "@CommonCtrl");
        EXPECT_EQ(Localizer::Translate("@CommonCtrl.DialogButtons.NotAgain.Label"), wxString::FromUTF8(c.text))
            << c.language;
        // A second Create is ignored while a localiser exists, so without this each later language
        // would still be read as English.
        Localizer::Destroy();
    }
}
