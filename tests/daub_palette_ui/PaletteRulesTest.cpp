// The palette windows' rules that need no display: where the palette reopens, the drag's top-edge
// correction, what a resize repaints, the window's size limits, the tab strip's layout, the page
// grids, the filter button's label fitting and the favourites file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "AboutBox.h"
#include "DaubTool.h"
#include "FavoritesFile.h"
#include "FilterBtnPanel.h"
#include "NotebookDP.h"
#include "PaletteButtons.h"
#include "PaletteDialogBase.h"
#include "PaletteSettings.h"

namespace fs = std::filesystem;
using dialoggeom::Rect;

namespace {

// One 1280 x 800 display without a menu bar.
dialoggeom::Displays Display(long long w = 1280, long long h = 800) {
  dialoggeom::Displays d;
  d.width = w;
  d.height = h;
  d.client = {0, 0, w, h};
  d.all = {{0, 0, w, h}};
  return d;
}

std::unique_ptr<wxFileConfig> Config(const char* text) {
  wxStringInputStream in(wxString::FromUTF8(text));
  return std::make_unique<wxFileConfig>(in);
}

Rect Restore(const char* stored, const dialoggeom::Displays& d) {
  auto config = Config(stored);
  return daub::RestoreRect(daub::ReadStoredGeometry(config.get(), ""), d, wxSize(150, 50), 200, 350);
}

}  // namespace

TEST(PaletteGeometry, FirstOpeningIsTheDefaultSizeCentred) {
  EXPECT_EQ((Rect{540, 225, 200, 350}), Restore("", Display()));
}

TEST(PaletteGeometry, RescalesToASmallerDisplayThenHoldsTheMinimum) {
  // 2/3 of (100, 100, 200, 400) is (66, 66, 133, 266); the width is then raised to 150.
  const char* saved = "DialogX=100\nDialogY=100\nDialogWidth=200\nDialogHeight=400\nDisplayWidth=1920\n"
                      "DisplayHeight=1200\n";
  EXPECT_EQ((Rect{66, 66, 150, 266}), Restore(saved, Display(1280, 800)));
  // Only one dimension changed: no rescaling.
  const char* wide = "DialogX=100\nDialogY=100\nDialogWidth=200\nDialogHeight=400\nDisplayWidth=1920\n"
                     "DisplayHeight=1200\n";
  EXPECT_EQ((Rect{100, 100, 200, 400}), Restore(wide, Display(2560, 1200)));
}

TEST(PaletteGeometry, ACollapsedWindowComesBackAtItsExpandedSize) {
  const char* collapsed = "DialogX=10\nDialogY=40\nDialogWidth=220\nDialogHeight=22\nDialogState=1\n"
                          "DialogOWidth=240\nDialogOHeight=500\n";
  EXPECT_EQ((Rect{10, 40, 240, 500}), Restore(collapsed, Display()));
  // Collapsed, but the expanded size is missing: the default placement.
  const char* broken = "DialogX=10\nDialogY=40\nDialogWidth=220\nDialogHeight=22\nDialogState=1\n";
  EXPECT_EQ((Rect{540, 225, 200, 350}), Restore(broken, Display()));
  // "DialogState" false keeps the stored size.
  const char* expanded = "DialogX=10\nDialogY=40\nDialogWidth=220\nDialogHeight=300\nDialogState=0\n"
                         "DialogOWidth=240\nDialogOHeight=500\n";
  EXPECT_EQ((Rect{10, 40, 220, 300}), Restore(expanded, Display()));
}

// Stored geometry is a file the user can edit: nothing stored may divide by zero or put the
// window where no display shows it.
TEST(PaletteGeometry, DamagedStoredValuesStillGiveAVisibleWindow) {
  const struct {
    const char* stored;
    Rect expected;
  } cases[] = {
      // A stored display size of 0: no rescaling.
      {"DialogX=100\nDialogY=100\nDialogWidth=200\nDialogHeight=400\nDisplayWidth=0\nDisplayHeight=0\n",
       {100, 100, 200, 400}},
      {"DialogX=100\nDialogY=100\nDialogWidth=200\nDialogHeight=400\nDisplayWidth=-5\nDisplayHeight=1200\n",
       {100, 100, 200, 400}},
      // Zero and negative sizes are raised to the minimum.
      {"DialogX=100\nDialogY=100\nDialogWidth=0\nDialogHeight=0\n", {100, 100, 150, 50}},
      {"DialogX=100\nDialogY=100\nDialogWidth=-400\nDialogHeight=-9\n", {100, 100, 150, 50}},
      // Absurd sizes are cut to the display, absurd positions pulled onto it.
      {"DialogX=100\nDialogY=100\nDialogWidth=2000000000\nDialogHeight=2000000000\n", {0, 0, 1280, 800}},
      {"DialogX=-2000000000\nDialogY=2000000000\nDialogWidth=200\nDialogHeight=300\n", {0, 500, 200, 300}},
      // A display size of 1 makes a huge factor; the result still lands on the display.
      {"DialogX=5\nDialogY=5\nDialogWidth=200\nDialogHeight=300\nDisplayWidth=1\nDisplayHeight=1\n",
       {0, 0, 1280, 800}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const Rect r = Restore(c.stored, Display());
    EXPECT_EQ(c.expected, r);
    EXPECT_EQ(0, dialoggeom::OffScreenBounds(r, Display().all).width);
  }
}

TEST(PaletteGeometry, DragTopEdgeCorrection) {
  const wxRect noMenuBar(0, 0, 1280, 800), menuBar(0, 22, 1280, 778);
  const struct {
    wxRect client;
    int y, expected;
  } cases[] = {
      {noMenuBar, 5, 22},   {noMenuBar, 21, 22}, {noMenuBar, -5, 22}, {noMenuBar, 22, 22},
      {noMenuBar, 300, 300}, {menuBar, 5, 22},   {menuBar, 0, 22},    {menuBar, 9, 22},
      {menuBar, 10, 10},    {menuBar, -5, -5},   {menuBar, 400, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "client top " << c.client.y << ", window top " << c.y);
    EXPECT_EQ(wxPoint(37, c.expected), daub::CorrectTopEdge(wxPoint(37, c.y), c.client));
  }
}

TEST(PaletteDialogBase, ResizeRepaintsOnlyTheUncoveredBorders) {
  const daub::BorderMetrics tool{6, 16, 2, 2};  // the tool style's title end, right border and bottom
  using V = std::vector<wxRect>;
  EXPECT_EQ((V{{248, 0, 2, 400}, {0, 398, 250, 2}}), daub::ResizeRefreshRects({300, 400}, {250, 400}, tool));
  EXPECT_EQ((V{{294, 0, 56, 16}, {298, 16, 52, 384}, {0, 398, 350, 2}}),
            daub::ResizeRefreshRects({300, 400}, {350, 400}, tool));
  EXPECT_EQ((V{{0, 398, 300, 52}}), daub::ResizeRefreshRects({300, 400}, {300, 450}, tool));
}

TEST(PaletteWindow, SizeLimits) {
  EXPECT_EQ(wxSize(180, 320), daub::ClampPaletteSize(100, 30, 180, wxSize(170, 300)));
  EXPECT_EQ(wxSize(-1, 30), daub::ClampPaletteSize(-1, 30, 180, wxSize(170, 300)));
  EXPECT_EQ(wxSize(400, 600), daub::ClampPaletteSize(400, 600, 180, wxSize(170, 300)));
  EXPECT_EQ(wxSize(190, 320), daub::ClampPaletteSize(100, 30, 180, wxSize(190, 300)));
}

TEST(PaletteTabStrip, TabsArePackedAgainstTheRightEdge) {
  using V = std::vector<wxRect>;
  // The second tab selected: it reaches the top; the last tab ends at width - 2.
  EXPECT_EQ((V{{112, 2, 38, 18}, {150, 0, 48, 20}}), daub::LayoutTabRects(200, {30, 40}, 1, 20));
  EXPECT_EQ((V{{112, 0, 38, 20}, {150, 2, 48, 18}}), daub::LayoutTabRects(200, {30, 40}, 0, 20));
  // Too narrow: the first tabs run off the left edge.
  EXPECT_EQ((V{{-28, 2, 38, 18}, {10, 2, 48, 18}}), daub::LayoutTabRects(60, {30, 40}, -1, 20));
}

TEST(FilterButtonPanel, GridOrderIsColumnMajor) {
  using V = std::vector<int>;
  EXPECT_EQ((V{0, 3, 1, 4, 2, -1}), daub::ColumnMajorCells(5, 2));
  EXPECT_EQ((V{0, 1, 2}), daub::ColumnMajorCells(3, 1));
  EXPECT_EQ((V{0, 2, 1, 3}), daub::ColumnMajorCells(4, 2));
  EXPECT_EQ((V{}), daub::ColumnMajorCells(0, 2));
  EXPECT_EQ(1, daub::PageColumns(1, 3));
  EXPECT_EQ(2, daub::PageColumns(1, 4));
  EXPECT_EQ(2, daub::PageColumns(3, 1));
}

TEST(FilterButtonPanel, ResizeRepaintsTheMovedEdgeOnly) {
  using V = std::vector<wxRect>;
  EXPECT_EQ((V{{99, 0, 1, 50}}), daub::FilterBtnPanel::EdgeRefreshRects({100, 50}, {120, 50}));
  EXPECT_EQ((V{{79, 0, 1, 50}}), daub::FilterBtnPanel::EdgeRefreshRects({100, 50}, {80, 50}));
  EXPECT_EQ((V{{0, 49, 100, 1}}), daub::FilterBtnPanel::EdgeRefreshRects({100, 50}, {100, 60}));
  EXPECT_EQ((V{}), daub::FilterBtnPanel::EdgeRefreshRects({100, 50}, {100, 50}));
}

TEST(PaletteFilterButton, LabelFitting) {
  // Six pixels a character, so "..." is 18 wide.
  auto measure = [](const wxString& t) { return int(t.length()) * 6; };
  EXPECT_EQ("Vignette", daub::FitFilterLabel("Vignette", 60, measure));   // 60 - 12 = 48 = the label
  EXPECT_EQ("Vign...", daub::FitFilterLabel("Vignette", 59, measure));    // limit 29: 4 characters
  EXPECT_EQ("...", daub::FitFilterLabel("Vignette", 20, measure));        // nothing fits beside "..."
  EXPECT_EQ("...", daub::FitFilterLabel("V", 12, measure));
  EXPECT_EQ("", daub::FitFilterLabel("", 12, measure));
  EXPECT_EQ("...", daub::FitFilterLabel("", 0, measure));  // an empty name on a button too narrow for anything
}

// The favourites file both plug-ins share (its own library, tested here once).
TEST(Favorites, ValueSplittingAndJoining) {
  struct Case {
    const char* value;
    std::vector<std::string> ids;
  } cases[] = {
      {"", {}},
      {"lup3::Vignette,lup3::Foliage,", {"lup3::Vignette", "lup3::Foliage"}},
      {"lup3::Vignette,lup3::Foliage", {"lup3::Vignette", "lup3::Foliage"}},  // a last id without its comma
      {"lup3::Fog", {"lup3::Fog"}},
      {"a,,b,", {"a", "", "b"}},
      {",", {""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const wxString& id : favorites::Parse(c.value)) got.push_back(id.utf8_string());
    EXPECT_EQ(c.ids, got) << c.value;
  }
  EXPECT_EQ("a,b,", favorites::Format(favorites::Parse("a,,b,")));  // empty ids are left out
  EXPECT_EQ("lup3::Fog,", favorites::Format(favorites::Parse("lup3::Fog")));
  EXPECT_EQ("", favorites::Format(wxArrayString()));
}

TEST(Favorites, FileNamesCannotLeaveTheirFolder) {
  EXPECT_EQ("com.tavsoftware.lup3.favs", favorites::FileName("com.tavsoftware.lup3"));
  EXPECT_EQ(".favs", favorites::FileName(""));
  for (const char* bad : {"../x", "a/b", "..", "a\\b", "/etc/passwd", "x/../../y"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ("", favorites::FileName(bad));
  }
  EXPECT_EQ("", favorites::FileName(wxString("a") + wxUniChar(0) + "b"));
}

class FavoritesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("daub_favs_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "system");
    fs::create_directories(root / "user");
    folders = {(root / "system").string(), (root / "user").string()};
  }
  void TearDown() override { fs::remove_all(root); }
  std::vector<std::string> Read(const char* product = "com.p") {
    std::vector<std::string> out;
    for (const wxString& id : favorites::Read(product, folders)) out.push_back(id.utf8_string());
    return out;
  }
  std::string Text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool Write(std::initializer_list<const char*> ids, const char* product = "com.p") {
    wxArrayString list;
    for (const char* id : ids) list.Add(id);
    return favorites::Write(product, list, folders);
  }
  fs::path root;
  favorites::Folders folders;
};

TEST_F(FavoritesFile, UserCopyOverTheSystemCopyAndWritesKeepOtherKeys) {
  using V = std::vector<std::string>;
  EXPECT_EQ(V{}, Read());  // neither copy
  std::ofstream(root / "system" / "com.p.favs") << "FavoriteFilters=lup3::A,lup3::B,\n";
  EXPECT_EQ((V{"lup3::A", "lup3::B"}), Read());
  std::ofstream(root / "user" / "com.p.favs") << "Other=$HOME\nFavoriteFilters=lup3::C,\n[Group]\nKey=2\n";
  EXPECT_EQ((V{"lup3::C"}), Read());
  // Writing goes to the user's copy only, keeps its other keys as written and leaves out empty ids.
  ASSERT_TRUE(Write({"lup3::D", "", "lup3::E"}));
  EXPECT_EQ((V{"lup3::D", "lup3::E"}), Read());
  const std::string text = Text(root / "user" / "com.p.favs");
  EXPECT_NE(std::string::npos, text.find("FavoriteFilters=lup3::D,lup3::E,\n")) << text;
  EXPECT_NE(std::string::npos, text.find("Other=$HOME\n")) << text;
  EXPECT_NE(std::string::npos, text.find("[Group]\nKey=2\n")) << text;
  EXPECT_EQ("FavoriteFilters=lup3::A,lup3::B,\n", Text(root / "system" / "com.p.favs"));
  // An empty list is written as an empty value, which hides the system copy's.
  ASSERT_TRUE(Write({}));
  EXPECT_EQ(V{}, Read());
  // A first write makes the user's folder.
  fs::remove_all(root / "user");
  ASSERT_TRUE(Write({"lup3::F"}));
  EXPECT_EQ("FavoriteFilters=lup3::F,\n", Text(root / "user" / "com.p.favs"));
  // A product id that would leave the folder reads nothing and writes nothing.
  EXPECT_EQ(V{}, Read("../system/com.p"));
  EXPECT_FALSE(Write({"x"}, "../system/com.p"));
  EXPECT_EQ("FavoriteFilters=lup3::A,lup3::B,\n", Text(root / "system" / "com.p.favs"));
}

TEST_F(FavoritesFile, CopiesThatCannotBeReadReadAsNothingAndAreNeverReplaced) {
  using V = std::vector<std::string>;
  const fs::path user = root / "user" / "com.p.favs";
  static const char kDamaged[] = "FavoriteFilters=lup3::Fog,\xFF\xFE\0,";
  std::ofstream(user, std::ios::binary) << std::string(kDamaged, sizeof kDamaged - 1);
  EXPECT_EQ(V{}, Read());
  EXPECT_FALSE(Write({"lup3::A"}));
  EXPECT_EQ(std::string(kDamaged, sizeof kDamaged - 1), Text(user));
  std::ofstream(user, std::ios::binary) << "FavoriteFilters=" << std::string(2 << 20, 'A');
  EXPECT_EQ(V{}, Read());
  fs::remove(user);
  fs::create_directory(user);
  EXPECT_EQ(V{}, Read());
  fs::remove(user);
  // A copy kept elsewhere and linked into place is read and written through the link, which stays.
  const fs::path target = root / "target";
  std::ofstream(target) << "FavoriteFilters=X,\n";
  fs::create_symlink(target, user);
  EXPECT_EQ(V{"X"}, Read());
  EXPECT_TRUE(Write({"lup3::Fog"}));
  EXPECT_EQ("FavoriteFilters=lup3::Fog,\n", Text(target));
  EXPECT_TRUE(fs::is_symlink(user));
  EXPECT_EQ(V{"lup3::Fog"}, Read());
  // A link to nothing reads as no copy and is not written through.
  fs::remove(target);
  EXPECT_EQ(V{}, Read());
  EXPECT_FALSE(Write({"lup3::Fog"}));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(user));
  fs::remove(user);
  // A copy in an 8-bit encoding reads as the toolkit reads it, and a write keeps its other lines
  // (as UTF-8).
  std::ofstream(user, std::ios::binary) << "Other=\xE9t\xE9\nFavoriteFilters=lup3::Fog,\n";
  EXPECT_EQ((V{"lup3::Fog"}), Read());
  ASSERT_TRUE(Write({"lup3::Fog", "lup3::A"}));
  EXPECT_EQ("Other=\xC3\xA9t\xC3\xA9\nFavoriteFilters=lup3::Fog,lup3::A,\n", Text(user));
}

TEST(PaletteSettings, ChoicesShownForStoredValues) {
  using C = daub::PaletteSettingsChoices;
  const struct {
    long launch, apply, stamp;
    C shown;
  } cases[] = {
      {1, 1, 0, {0, 1, 0}},   // the defaults: open by itself, a separate layer, the image composite
      {5, 7, -2, {0, 0, 0}},  // anything but 0 opens by itself; out-of-range choices show choice 0
      {0, 0, 1, {1, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.launch << " " << c.apply << " " << c.stamp);
    EXPECT_EQ(c.shown, daub::ChoicesFromPreferences(c.launch, c.apply, c.stamp));
  }
  wxFileConfig config(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
  daub::WritePreferences(&config, daub::ChoicesFromPreferences(5, 7, 0));
  long launch = -1, apply = -1, stamp = -1;
  config.Read("PSLaunch", &launch);
  config.Read("Apply", &apply);
  config.Read("StampVisible", &stamp);
  EXPECT_EQ(1, launch);
  EXPECT_EQ(0, apply);
  EXPECT_EQ(0, stamp);
}

TEST(PaletteAboutBox, LinkRegions) {
  const struct {
    int x, y, link;
  } cases[] = {{10, 10, 1}, {259, 69, 1}, {260, 10, -1}, {10, 70, -1}, {390, 10, 0}, {444, 69, 0}, {445, 10, -1}};
  for (const auto& c : cases) EXPECT_EQ(c.link, daub::AboutLinkAt(wxPoint(c.x, c.y))) << c.x << "," << c.y;
}

TEST(PaletteAboutBox, LinkAddressesAndVersionText) {
  EXPECT_EQ("https://www.tavsoftware.com/welcome/daubtool.php?lc=en_us&version=2.006&os=mac",
            daub::AboutLinkAddress(1, "en_us", "2.006"));
  EXPECT_EQ("https://www.tavsoftware.com/welcome/daubtool.php?get=home&lc=en_us&version=2.006&os=mac",
            daub::AboutLinkAddress(0, "en_us", "2.006"));
  EXPECT_EQ("https://www.tavsoftware.com/welcome/daubtool.php?lc=de&version=2.006&os=mac",
            daub::AboutLinkAddress(1, "de", "2.006 beta"));
  EXPECT_EQ("Version 2.006 - 8263", daub::AboutVersionText("Version %s", "2.006", "8263"));
  EXPECT_EQ("Version 2.006", daub::AboutVersionText("Version %s", "2.006", ""));
  EXPECT_EQ("No placeholder", daub::AboutVersionText("No placeholder", "2.006", "8263"));
}

TEST(PaletteWindow, HelpPageBesideTheBundleFolder) {
  EXPECT_EQ("file:///A%20B/C/Help/index.html", daub::HelpPageAddress("/A B/C/DaubPalette.plugin"));
  EXPECT_EQ("file:///A/Help/index.html", daub::HelpPageAddress("\\A\\DaubPalette.plugin"));
  EXPECT_EQ("file:///Help/index.html", daub::HelpPageAddress("DaubPalette.plugin"));
  // Only spaces are escaped: every other character of the folder stands as it is.
  EXPECT_EQ("file:///A%20100%/B%2541/Help/index.html", daub::HelpPageAddress("/A 100%/B%2541/DaubPalette.plugin"));
}
