// The dialog's preferences as plain functions: the favourites, the category tabs' digits, OK's end
// code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DialogPreferences.h"

namespace {

using namespace vuroziz;

// Copies into standard strings so that GoogleTest can compare and print the lists; order and empty
// entries are kept.
std::vector<std::string> Strings(const wxArrayString& a) {
  std::vector<std::string> out;
  for (const wxString& s : a) out.push_back(s.ToStdString());
  return out;
}

// The shared fixture that the palette's test reads too: the dialog finds the same favourites.
TEST(Favourites, TheDialogReadsTheProductsFileAsThePaletteDoes) {
  const std::string fixture = std::string(std::getenv("TAV_SOURCE_DIR")) + "/tests/daub_palette_ui/favorites_fixture";
  const char* savedHome = std::getenv("XDG_CONFIG_HOME");
  const char* savedDirs = std::getenv("XDG_CONFIG_DIRS");
  // Copied before the first setenv, which may invalidate what getenv returned. Afterwards the
  // pointers only tell whether a variable was set, so an unset one is unset again, not left empty.
  const std::string home = savedHome ? savedHome : "", dirs = savedDirs ? savedDirs : "";
  setenv("XDG_CONFIG_DIRS", (fixture + "/system").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (fixture + "/user").c_str(), 1);
  // The empty middle entry counts as a favourite's place, and the system copy's Fog is absent: the
  // user's copy replaces the system's, with no merging.
  EXPECT_EQ((std::vector<std::string>{"lup3::Foliage", "", "lup3::Vignette"}), Strings(ReadFavourites()));
  // Without the user's copy the system copy is read.
  setenv("XDG_CONFIG_HOME", (fixture + "/none").c_str(), 1);
  EXPECT_EQ((std::vector<std::string>{"lup3::Fog", "lup3::Vignette"}), Strings(ReadFavourites()));
  // The checks above are EXPECT, not ASSERT, so a failed one still reaches this restore and later
  // tests keep their environment.
  savedHome ? setenv("XDG_CONFIG_HOME", home.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  savedDirs ? setenv("XDG_CONFIG_DIRS", dirs.c_str(), 1) : unsetenv("XDG_CONFIG_DIRS");
}

TEST(CategoryTabs, DigitsChooseTheBrowsersListsAndTheSettingsOrder) {
  const wxArrayInt reversed = CategoryDigits("6543210");
  // Tabs 1 to 4 give the digit at tab - 1, plus one: tab 1 reads 6 and gives 7, tab 4 reads 3 and
  // gives 4. Tabs 5 to 7 do not follow that sum, which would give 3, 2, 1.
  const int expected[] = {0, 7, 6, 5, 4, 0, 8, 0};
  for (int tab = 0; tab < 8; ++tab) EXPECT_EQ(expected[tab], BrowserListForTab(tab, reversed)) << tab;
  // The key follows the digit, not its position: reversed[0] is 6.
  EXPECT_EQ("@VUROziz.Toolbar.FilterbrowserTabCtrl.CategoryName.Artistic", CategoryTitleKey(reversed[0]));
  EXPECT_EQ("@VUROziz.Toolbar.FilterbrowserTabCtrl.CategoryName.Portrait", CategoryTitleKey(reversed[3]));
  EXPECT_EQ("", CategoryTitleKey(7));
  // A character that is not a digit counts as 0; a tab without its digit shows all filters.
  const wxArrayInt odd = CategoryDigits("x3");
  EXPECT_EQ(1, BrowserListForTab(1, odd));
  EXPECT_EQ(4, BrowserListForTab(2, odd));
  EXPECT_EQ(0, BrowserListForTab(3, odd));
  auto order = [](const char* text) {
    std::vector<int> v;
    for (int d : SettingsOrder(CategoryDigits(text))) v.push_back(d);
    return v;
  };
  // The digits themselves in their order, not each digit's position, which would begin 2, 1, 3, 0.
  EXPECT_EQ((std::vector<int>{3, 1, 0, 2, 4, 5, 6}), order("3102456"));
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6}), order("0123456"));
  // Digits the text lacks follow in ascending order.
  EXPECT_EQ((std::vector<int>{5, 0, 1, 2, 3, 4, 6}), order("5"));
}

TEST(EndCodes, OkAppliesOnANewLayerOnlyWhenTheBrushIsAvailableAndLayerIsOn) {
  struct Case {
    // 5103 needs both flags false and a layer other than 0, as the 7 shows; either flag alone
    // gives 5100 even with layer 1.
    bool brushDisabled, smartObject;
    long layer;
    int code;
  } cases[] = {{false, false, 1, 5103}, {false, false, 0, 5100}, {true, false, 1, 5100},
               {false, true, 1, 5100},  {true, true, 0, 5100},   {false, false, 7, 5103}};
  for (const Case& c : cases)
    EXPECT_EQ(c.code, OkEndCode(c.brushDisabled, c.smartObject, c.layer))
        << c.brushDisabled << c.smartObject << c.layer;
}

TEST(ControlNames, SplitAtTheFirstDotAndTwinButtons) {
  wxString id, path;
  ASSERT_TRUE(SplitControlName("lup3::Vignette.slider1val", &id, &path));
  EXPECT_EQ("lup3::Vignette", id);
  EXPECT_EQ("slider1val", path);
  ASSERT_TRUE(SplitControlName("lup3::Foliage.ControlPoint.3.size", &id, &path));
  EXPECT_EQ("ControlPoint.3.size", path);
  // Dots alone are not enough without the "lup3::" start, nor is that start without a dot.
  EXPECT_FALSE(SplitControlName("LUP_3_0.Ctrl.View.Pin", &id, &path));
  EXPECT_FALSE(SplitControlName("lup3::Vignette", &id, &path));
  // The twin goes both ways: a trailing "Small" is removed, or added where there is none.
  EXPECT_EQ("x.BtnAddSelectionCP100", TwinButtonName("x.BtnAddSelectionCP100Small"));
  EXPECT_EQ("x.BtnAddSelectionCP0Small", TwinButtonName("x.BtnAddSelectionCP0"));
  EXPECT_EQ(1, ColourModelOfMode(13));
  EXPECT_EQ(2, ColourModelOfMode(1));
  EXPECT_EQ(3, ColourModelOfMode(9));
  EXPECT_EQ(0, ColourModelOfMode(14));
}

}  // namespace
