// The dialog's preferences as plain functions: the favourites file and its text, the category
// tabs' digits, OK's end code.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

#include <wx/filename.h>

#include "DialogPreferences.h"

namespace {

using namespace vuroziz;

std::vector<std::string> Strings(const wxArrayString& a) {
  std::vector<std::string> out;
  for (const wxString& s : a) out.push_back(s.ToStdString());
  return out;
}

wxArrayString Ids(std::initializer_list<const char*> ids) {
  wxArrayString out;
  for (const char* id : ids) out.Add(id);
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(Favourites, TextParsesEachIdFollowedByACommaAndALastIdWithout) {
  struct Case {
    const char* text;
    std::vector<std::string> ids;
  } cases[] = {
      {"", {}},
      {"lup3::Fog,lup3::Vignette,", {"lup3::Fog", "lup3::Vignette"}},
      {"lup3::Fog", {"lup3::Fog"}},
      {"A,,B,", {"A", "", "B"}},
      {",", {""}},
      {"A,B", {"A", "B"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.ids, Strings(ParseFavourites(c.text))) << c.text;
  EXPECT_EQ("A,B,", FormatFavourites(ParseFavourites("A,,B,")));
  EXPECT_EQ("lup3::Fog,", FormatFavourites(ParseFavourites("lup3::Fog")));
  EXPECT_EQ("", FormatFavourites(wxArrayString()));
}

class FavouritesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/favs_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    folder = dir;
    path = folder + "/com.tavsoftware.lup3zurovivu.favs";
  }
  void TearDown() override { std::system(("rm -rf " + folder).c_str()); }
  std::string folder, path;
};

TEST_F(FavouritesFile, RoundTripsAndIsRewrittenWhole) {
  EXPECT_TRUE(Strings(ReadFavouritesFile(path)).empty());  // missing
  ASSERT_TRUE(WriteFavouritesFile(path, Ids({"lup3::Fog", "", "lup3::Vignette"})));
  EXPECT_EQ("FavoriteFilters=lup3::Fog,lup3::Vignette,\n", ReadAll(path));
  EXPECT_EQ((std::vector<std::string>{"lup3::Fog", "lup3::Vignette"}), Strings(ReadFavouritesFile(path)));
  // Whatever else the file held is gone after the next write.
  WriteAll(path, "Other=1\nFavoriteFilters=A,,B,\n[Group]\nKey=2\n");
  EXPECT_EQ((std::vector<std::string>{"A", "", "B"}), Strings(ReadFavouritesFile(path)));
  ASSERT_TRUE(WriteFavouritesFile(path, ReadFavouritesFile(path)));
  EXPECT_EQ("FavoriteFilters=A,B,\n", ReadAll(path));
}

TEST_F(FavouritesFile, DamagedOrStrangeFilesGiveAnEmptyListAndAreReplacedNotFollowed) {
  static const char kDamaged[] = "FavoriteFilters=lup3::Fog,\xFF\xFE\0,";
  WriteAll(path, std::string(kDamaged, sizeof kDamaged - 1));
  EXPECT_TRUE(Strings(ReadFavouritesFile(path)).empty());
  WriteAll(path, "FavoriteFilters=" + std::string(2 << 20, 'A'));
  EXPECT_TRUE(Strings(ReadFavouritesFile(path)).empty());
  std::remove(path.c_str());
  ASSERT_EQ(0, mkdir(path.c_str(), 0700));
  EXPECT_TRUE(Strings(ReadFavouritesFile(path)).empty());
  rmdir(path.c_str());
  // A link planted in its place is replaced by the file, the link's target is untouched.
  const std::string target = folder + "/target";
  WriteAll(target, "FavoriteFilters=X,\n");
  ASSERT_EQ(0, symlink(target.c_str(), path.c_str()));
  EXPECT_TRUE(Strings(ReadFavouritesFile(path)).empty());
  ASSERT_TRUE(WriteFavouritesFile(path, Ids({"lup3::Fog"})));
  EXPECT_EQ("FavoriteFilters=X,\n", ReadAll(target));
  EXPECT_EQ("FavoriteFilters=lup3::Fog,\n", ReadAll(path));
}

TEST(CategoryTabs, DigitsChooseTheBrowsersListsAndTheSettingsOrder) {
  const wxArrayInt reversed = CategoryDigits("6543210");
  const int expected[] = {0, 7, 6, 5, 4, 0, 8, 0};
  for (int tab = 0; tab < 8; ++tab) EXPECT_EQ(expected[tab], BrowserListForTab(tab, reversed)) << tab;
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
  EXPECT_EQ((std::vector<int>{3, 1, 0, 2, 4, 5, 6}), order("3102456"));
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6}), order("0123456"));
  EXPECT_EQ((std::vector<int>{5, 0, 1, 2, 3, 4, 6}), order("5"));
}

TEST(EndCodes, OkAppliesOnANewLayerOnlyWhenTheBrushIsAvailableAndLayerIsOn) {
  struct Case {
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
  EXPECT_FALSE(SplitControlName("LUP_3_0.Ctrl.View.Pin", &id, &path));
  EXPECT_FALSE(SplitControlName("lup3::Vignette", &id, &path));
  EXPECT_EQ("x.BtnAddSelectionCP100", TwinButtonName("x.BtnAddSelectionCP100Small"));
  EXPECT_EQ("x.BtnAddSelectionCP0Small", TwinButtonName("x.BtnAddSelectionCP0"));
  EXPECT_EQ(1, ColourModelOfMode(13));
  EXPECT_EQ(2, ColourModelOfMode(1));
  EXPECT_EQ(3, ColourModelOfMode(9));
  EXPECT_EQ(0, ColourModelOfMode(14));
}

}  // namespace
