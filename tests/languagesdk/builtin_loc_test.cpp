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
        EXPECT_NE(Localizer::Translate(key), key) << key;
    }
    EXPECT_EQ(Localizer::Translate("@VUROziz.DialogButtons.OK.Label"), "OK");
    EXPECT_TRUE(tav::BuiltInLocalizationText("Other").empty());
}

TEST_F(BuiltInLocalization, FilterDisplayNames) {
    struct Case {
        const char* key;
        const char* name;
    };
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
