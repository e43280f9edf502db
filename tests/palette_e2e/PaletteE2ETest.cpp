// The palette end to end through `tavhost palette`, with its real window on a display of the run's
// own: Foliage and Vignette run from their buttons with the real filter plug-in (its dialog ends
// with Brush), painted on part of the photo, the first applied and the second discarded; a
// favourite added in the palette is kept by the filter dialog's browser, which adds one of its
// own that the palette then shows; a restart finds the window's geometry and the favourites.
// Pictures of the window in each state go to build/palette-screenshots/.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "standin/image_io.h"
#include "BrowserRow.h"
#include "NearlyFullFolder.h"
#include "TestProcess.h"
#include "ToolkitComplaints.h"

namespace {

namespace fs = std::filesystem;
using namespace standin;

using tavtest::Env;
using tavtest::ReadText;

// A filter of the section file: the filter plug-in's event 'lup3' with the filter's id.
std::string FilterXml(const std::string& name) {
  return "<filter><id>lup3zurovivu</id><psid>1819635763</psid><name>" + name +
         "</name><param name=\"SelectedFilter\"><string>lup3::" + name + "</string></param></filter>";
}

class PaletteEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char d[] = "/tmp/palette_e2e_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(d));
    dir = d;
    shots = Env("TAV_BINARY_DIR") + "/palette-screenshots";
    fs::create_directories(shots);
    fs::create_directories(dir + "/config");
    // The built plug-ins with a section file of the product beside the palette's folder (a copy:
    // the palette finds its sections from where its bundle really lies). The product's id names
    // the favourites file the filter plug-in keeps.
    const fs::path plugins = fs::path(dir) / "plugins";
    fs::create_directories(plugins);
    for (const auto& e : fs::directory_iterator(Env("TAV_PLUGINS_DIR"))) {
      if (e.path().extension() == ".config") continue;  // only this test's own section
    if (e.path().filename() == "DaubKit") fs::copy(e.path(), plugins / "DaubKit", fs::copy_options::recursive);
      else fs::create_symlink(e.path(), plugins / e.path().filename());
    }
    std::ofstream(plugins / "lumen.config")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><localization><language>en</language><twirler>"
           "<caption>Lumen</caption><layerPrefix>LU </layerPrefix><sysidstring>com.tavsoftware.lup3zurovivu"
           "</sysidstring><tab><tabcaption>Effects</tabcaption>"
        << FilterXml("Foliage") << FilterXml("Vignette") << FilterXml("Fog")
        << "</tab><tab><tabcaption>Favorites</tabcaption></tab></twirler></localization>"
           "<arch><m64>yes</m64></arch></root>\n";
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }

  std::string P(const std::string& name) const { return dir + "/" + name; }

  // tavhost with the test's home and without a display, so that it starts one of its own: nothing
  // else draws there, and its pictures show only the palette.
  int Host(const std::vector<std::string>& args, const std::string& log) {
    const std::string config = dir + "/config", etc = dir + "/etc", data = dir + "/data";
    const tavtest::ProcessResult r =
        tavtest::RunHost(args, log, log,
                         {{"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_CONFIG_DIRS", etc.c_str()},
                          {"XDG_DATA_HOME", data.c_str()}, {"DISPLAY", nullptr}});
    EXPECT_TRUE(tavtest::NoToolkitComplaint(r.err));
    return r.code;
  }

  std::string dir, shots;
  const std::string photo = Env("TAV_SOURCE_DIR") + "/resources/samples/astronaut.png";
};

// Samples of a and b that differ inside (or outside) the rectangle.
size_t Differences(const Image& a, const Image& b, int x0, int y0, int x1, int y1, bool inside) {
  size_t n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if ((x >= x0 && x < x1 && y >= y0 && y < y1) != inside) continue;
      for (int p = 0; p < 3; ++p) n += a.planes[size_t(p)].At(x, y) != b.planes[size_t(p)].At(x, y);
    }
  return n;
}

std::vector<std::string> Lines(const std::string& text, const std::string& start) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, start.size(), start) == 0) out.push_back(line);
  return out;
}

TEST_F(PaletteEndToEnd, TwoFiltersFromTheirButtonsPaintedAppliedAndDiscardedAndKeptOverARestart) {
  // What Foliage makes of the whole photo with its stored settings (the dialog's Brush leaves them).
  ASSERT_EQ(0, Host({"run", photo, P("foliage.png"), "--filter", "lup3::Foliage", "--plugins", Env("TAV_PLUGINS_DIR")},
                    P("reference.txt")))
      << ReadText(P("reference.txt"));
  const wxPoint star = tavtest::MeasureBrowserRow("lup3::Foliage").star;
  ASSERT_GE(star.y, 0);

  const std::string s = shots + "/e2e_";
  const int fx0 = 96, fy0 = 160, fx1 = 352, fy1 = 384;  // Foliage painted in here
  const int vx0 = 0, vy0 = 0, vx1 = 200, vy1 = 150;     // Vignette painted in here, then discarded
  std::ofstream(P("first.txt"))
      << "palette picture " << s << "idle.png\n"
      // A favourite added by a right-click; the question is answered Yes.
      << "answer button:Yes\npalette right-click Vignette\npalette state\n"
      << "palette tab Favorites\npalette picture " << s << "favourites.png\npalette tab Effects\n"
      // Foliage from its button: in its dialog the browser's star adds it to the favourites, and
      // Brush returns to the palette, which paints.
      << "palette click Foliage\npalette picture " << s << "painting.png\npalette state\n"
      << "paint " << fx0 << " " << fy0 << " " << fx1 - fx0 << " " << fy1 - fy0 << "\n"
      << "palette click Apply\npalette picture " << s << "applied.png\nsave " << P("applied.png") << "\n"
      << "palette click Vignette\n"
      << "paint " << vx0 << " " << vy0 << " " << vx1 - vx0 << " " << vy1 - vy0 << "\n"
      << "save " << P("vignette-painted.png") << "\n"
      << "palette click Discard\npalette picture " << s << "discarded.png\nsave " << P("discarded.png") << "\n"
      << "palette geometry 300 200 260 520\npalette state\n";
  const std::string starClick = "click:filterbrowser@" + std::to_string(star.x) + "x" + std::to_string(star.y);
  ASSERT_EQ(0, Host({"palette", photo, "--show", "--events", P("first.txt"), "--plugins", P("plugins"),
                     "--filter-event", "lup3", "--answer", starClick + ",button:Brush", "--answer", "button:Brush"},
                    P("first.log")))
      << ReadText(P("first.log"));
  const std::string first = ReadText(P("first.log"));
  const std::vector<std::string> states = Lines(first, "palette state -> ");
  ASSERT_EQ(3u, states.size()) << first;
  EXPECT_EQ(0u, states[0].find("palette state -> state 0 section 0 filter 0 favourites Vignette ")) << states[0];
  // Painting Foliage; the file now holds the palette's favourite and then the dialog's.
  EXPECT_EQ(0u, states[1].find("palette state -> state 2 section 0 filter 0 favourites Vignette,Foliage ")) << states[1];
  EXPECT_EQ("palette state -> state 0 section 0 filter 1 favourites Vignette,Foliage geometry 300,200,260,520 tab Effects",
            states[2]);
  EXPECT_NE(std::string::npos, first.find("palette click Foliage -> state 2\n")) << first;
  EXPECT_NE(std::string::npos, first.find("palette click Apply -> state 0\n")) << first;
  EXPECT_NE(std::string::npos, first.find("palette click Vignette -> state 2\n")) << first;
  EXPECT_NE(std::string::npos, first.find("palette click Discard -> state 0\n")) << first;
  EXPECT_EQ(std::string::npos, first.find("Gtk-CRITICAL")) << first;
  EXPECT_EQ("FavoriteFilters=lup3::Vignette,lup3::Foliage,\n",
            ReadText(P("config/com.tavsoftware.lup3zurovivu.favs")));

  // Applied: Foliage where it was painted, the photo elsewhere. Discarded: as before Vignette ran,
  // although Vignette was painted in meanwhile.
  const Image original = ReadImageFile(photo).layer;
  const Image foliage = ReadImageFile(P("foliage.png")).layer;
  const Image applied = ReadImageFile(P("applied.png")).layer;
  ASSERT_GT(Differences(original, foliage, fx0, fy0, fx1, fy1, true), 1000u);
  EXPECT_EQ(0u, Differences(applied, foliage, fx0, fy0, fx1, fy1, true));
  EXPECT_EQ(0u, Differences(applied, original, fx0, fy0, fx1, fy1, false));
  const Image painted = ReadImageFile(P("vignette-painted.png")).layer;
  EXPECT_GT(Differences(painted, applied, vx0, vy0, vx1, vy1, true), 1000u);
  EXPECT_EQ(0u, Differences(painted, applied, vx0, vy0, vx1, vy1, false));
  const Image discarded = ReadImageFile(P("discarded.png")).layer;
  EXPECT_EQ(0u, Differences(discarded, applied, 0, 0, 0, 0, false));

  // A restart: the window where it was left, the favourites on their page.
  std::ofstream(P("second.txt")) << "palette state\npalette tab Favorites\npalette picture " << s
                                 << "restarted.png\n";
  ASSERT_EQ(0, Host({"palette", photo, "--show", "--events", P("second.txt"), "--plugins", P("plugins"),
                     "--filter-event", "lup3"},
                    P("second.log")))
      << ReadText(P("second.log"));
  const std::string second = ReadText(P("second.log"));
  EXPECT_NE(std::string::npos,
            second.find("palette state -> state 0 section 0 filter 0 favourites Vignette,Foliage geometry "
                        "300,200,260,520 tab Favorites\n"))
      << second;
}

// The build's own plug-ins folder as a newcomer finds it: the section file the build wrote shows the
// product's filters, so Foliage runs from its button (on a tab not shown at first; its dialog ends
// with Brush), is painted in and applied. The folder also holds the help page the dialog's Help button opens.
TEST_F(PaletteEndToEnd, TheBuiltSectionFileOffersEveryFilterAndFoliageRunsFromItsButton) {
  const std::string plugins = Env("TAV_PLUGINS_DIR");
  const std::string section = ReadText(plugins + "/lup3zurovivu.config");
  std::set<std::string> ids;
  const std::regex selected("<string>(lup3::[A-Za-z]+)</string>");
  for (std::sregex_iterator i(section.begin(), section.end(), selected), end; i != end; ++i) ids.insert((*i)[1].str());
  EXPECT_EQ(52u, ids.size()) << section;  // every filter of the product
  EXPECT_NE(std::string::npos, section.find("<tabcaption>Favorites</tabcaption>\n      </tab>\n    </twirler>"))
      << "the favourites tab comes last";
  const std::string help = ReadText(plugins + "/Help/index.html");
  for (const char* text : {"<h3>Landscape</h3>", "<li>Foliage</li>", "<li>Film Grain</li>", "Settings"})
    EXPECT_NE(std::string::npos, help.find(text)) << text;

  const std::string coffee = Env("TAV_SOURCE_DIR") + "/resources/samples/coffee.png";
  ASSERT_EQ(0, Host({"run", coffee, P("foliage.png"), "--filter", "lup3::Foliage", "--plugins", plugins},
                    P("reference.txt")))
      << ReadText(P("reference.txt"));
  const int x0 = 100, y0 = 80, x1 = 300, y1 = 240;
  std::ofstream(P("events.txt")) << "palette click Foliage\npaint " << x0 << " " << y0 << " " << x1 - x0 << " "
                                 << y1 - y0 << "\npalette click Apply\nsave " << P("applied.png") << "\n";
  ASSERT_EQ(0, Host({"palette", coffee, "--show", "--events", P("events.txt"), "--plugins", plugins, "--answer",
                     "button:Brush"},
                    P("run.log")))
      << ReadText(P("run.log"));
  const std::string log = ReadText(P("run.log"));
  EXPECT_NE(std::string::npos, log.find("palette click Foliage -> state 2\n")) << log;
  EXPECT_NE(std::string::npos, log.find("palette click Apply -> state 0\n")) << log;
  // Apply folds the tools away and scrolls the palette back over sections that are hidden: the
  // toolkit has nothing to complain about.
  EXPECT_EQ(std::string::npos, log.find("Gtk-CRITICAL")) << log;
  const Image original = ReadImageFile(coffee).layer;
  const Image foliage = ReadImageFile(P("foliage.png")).layer;
  const Image applied = ReadImageFile(P("applied.png")).layer;
  ASSERT_GT(Differences(original, foliage, x0, y0, x1, y1, true), 1000u);
  EXPECT_EQ(0u, Differences(applied, foliage, x0, y0, x1, y1, true));
  EXPECT_EQ(0u, Differences(applied, original, x0, y0, x1, y1, false));
}

// The palette's session lasts until its window is closed: a script that closes it with its close
// box ends the run there (its later lines are not played), and --save writes the document as it
// is then. Without a script, on a display of tavhost's own that nobody sees, the run never waits.
TEST_F(PaletteEndToEnd, ClosingTheWindowEndsTheRunAndSaveWritesTheDocumentAsItIsThen) {
  ASSERT_EQ(0, Host({"run", photo, P("foliage.png"), "--filter", "lup3::Foliage", "--plugins", Env("TAV_PLUGINS_DIR")},
                    P("reference.txt")))
      << ReadText(P("reference.txt"));
  const int x0 = 96, y0 = 160, x1 = 352, y1 = 384;
  std::ofstream(P("events.txt")) << "palette click Foliage\npaint " << x0 << " " << y0 << " " << x1 - x0 << " "
                                 << y1 - y0 << "\npalette click Apply\npalette close\nsave " << P("late.png") << "\n";
  ASSERT_EQ(0, Host({"palette", photo, "--show", "--events", P("events.txt"), "--plugins", P("plugins"),
                     "--filter-event", "lup3", "--answer", "button:Brush", "--save", P("saved.png")},
                    P("run.log")))
      << ReadText(P("run.log"));
  const std::string log = ReadText(P("run.log"));
  EXPECT_NE(std::string::npos, log.find("palette close -> closed\n")) << log;
  EXPECT_NE(std::string::npos, log.find("palette: the window was closed at " + P("events.txt") + ":4; the run ends\n"))
      << log;
  EXPECT_FALSE(fs::exists(P("late.png"))) << "a line after the close was played";
  const Image original = ReadImageFile(photo).layer;
  const Image foliage = ReadImageFile(P("foliage.png")).layer;
  const Image saved = ReadImageFile(P("saved.png")).layer;
  ASSERT_GT(Differences(original, foliage, x0, y0, x1, y1, true), 1000u);
  EXPECT_EQ(0u, Differences(saved, foliage, x0, y0, x1, y1, true));
  EXPECT_EQ(0u, Differences(saved, original, x0, y0, x1, y1, false));

  // No script and no person: the palette opens and the run ends, the document saved unchanged.
  ASSERT_EQ(0, Host({"palette", photo, "--show", "--plugins", P("plugins"), "--save", P("untouched.png")},
                    P("alone.log")))
      << ReadText(P("alone.log"));
  EXPECT_EQ(0u, Differences(ReadImageFile(P("untouched.png")).layer, original, 0, 0, 0, 0, false));
}

// A script on a display a person may be looking at (one this run did not start) never waits for
// the person: the warning box that closing while painting brings takes its default answer (OK), or
// the script's answer lines, real keys through the display (Escape, Return); the filter's dialog
// takes its default button (OK) too. The runs end by themselves.
TEST_F(PaletteEndToEnd, AScriptOnAPersonsDisplayNeverWaitsForThePerson) {
  const tavtest::PrivateXServer screen;
  ASSERT_FALSE(screen.Name().empty()) << "no X server could be started (is Xvfb installed?)";
  const std::string config = dir + "/config", etc = dir + "/etc", data = dir + "/data";
  auto run = [&](const std::vector<std::string>& args, const std::string& log) {
    // The bound only ends a run that waits: a run that works takes seconds.
    const tavtest::ProcessResult r = tavtest::RunHost(args, log, log,
                                                      {{"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", config.c_str()},
                                                       {"XDG_CONFIG_DIRS", etc.c_str()}, {"XDG_DATA_HOME", data.c_str()},
                                                       {"DISPLAY", screen.Name().c_str()}},
                                                      240);
    EXPECT_TRUE(tavtest::NoToolkitComplaint(r.err));
    return r;
  };
  std::ofstream(P("painting.txt")) << "palette click Foliage\npaint 10 10 50 50\npalette close\npalette state\n"
                                   << "answer key:Escape\npalette close\nanswer key:Return\npalette close\n"
                                   << "palette click Discard\npalette close\n";
  const tavtest::ProcessResult painting =
      run({"palette", photo, "--show", "--events", P("painting.txt"), "--plugins", P("plugins"), "--filter-event",
           "lup3", "--fake-filter", "5102"},
          P("painting.log"));
  ASSERT_FALSE(painting.hung) << "the run waited for a person:\n" << painting.out;
  EXPECT_EQ(0, painting.code) << painting.out;
  EXPECT_EQ(3u, Lines(painting.out, "palette close -> shown").size()) << painting.out;
  EXPECT_EQ(1u, Lines(painting.out, "palette state -> state 2 ").size()) << painting.out;
  EXPECT_EQ(std::string::npos, painting.out.find("did not end the dialog")) << painting.out;
  EXPECT_NE(std::string::npos, painting.out.find("palette close -> closed\n")) << painting.out;

  std::ofstream(P("filter.txt")) << "palette click Foliage\npalette state\n";
  const tavtest::ProcessResult filter =
      run({"palette", photo, "--show", "--events", P("filter.txt"), "--plugins", P("plugins"), "--filter-event",
           "lup3"},
          P("filter.log"));
  ASSERT_FALSE(filter.hung) << "the run waited for a person:\n" << filter.out;
  EXPECT_EQ(0, filter.code) << filter.out;
  EXPECT_NE(std::string::npos, filter.out.find("palette click Foliage -> state 0\n")) << filter.out;
}

// The built section file carries the palette's section in each language the product speaks, its
// captions and names taken from the product's texts, English first.
TEST_F(PaletteEndToEnd, TheBuiltSectionFileHasTheSectionInEachLanguage) {
  const std::string section = ReadText(Env("TAV_PLUGINS_DIR") + "/lup3zurovivu.config");
  struct Row {
    const char *language, *landscape, *traditional, *stylizing, *foliage, *favourites;
  };
  const Row rows[] = {
      {"en", "Landscape", "Traditional", "Stylizing", "Foliage", "Favorites"},
      {"de", "Landschaft", "Klassisch", "Stilisierung", "Laubwerk", "Favoriten"},
      {"es", "Paisaje", "Tradicional", "Estilizar", "Follaje", "Favoritos"},
      {"fr", "Paysage", "Traditionnel", "Stylisation", "Feuillage", "Favoris"},
      {"it", "Paesaggio", "Tradizionale", "Stilizzazione", "Fogliame", "Preferiti"},
      {"ja", "風景", "クラシック", "スタイライズ", "フォリッジ", "お気に入り"},
      {"ko", "풍경", "전통", "스타일", "나뭇잎", "즐겨찾기"},
  };
  size_t previous = 0;
  for (const Row& r : rows) {
    const size_t at = section.find("<localization>\n    <language>" + std::string(r.language) + "</language>");
    ASSERT_NE(std::string::npos, at) << r.language;
    EXPECT_TRUE(at >= previous) << r.language << " is out of order";
    previous = at;
    const size_t end = section.find("</localization>", at);
    const std::string version = section.substr(at, end - at);
    for (const std::string& text : {"<tabcaption>" + std::string(r.traditional) + "</tabcaption>",
                                   "<name>" + std::string(r.foliage) + "</name>",
                                   "<tabcaption>" + std::string(r.favourites) + "</tabcaption>\n      </tab>\n    </twirler>"})
      EXPECT_NE(std::string::npos, version.find(text)) << r.language << ": " << text;
    // Every filter in every language, once, run by its id.
    std::set<std::string> ids;
    size_t entries = 0;
    const std::regex selected("<string>(lup3::[A-Za-z]+)</string>");
    for (std::sregex_iterator i(version.begin(), version.end(), selected), e; i != e; ++i, ++entries)
      ids.insert((*i)[1].str());
    EXPECT_EQ(52u, ids.size()) << r.language;
    EXPECT_EQ(52u, entries) << r.language;
    // Pages of 16 (the palette finds a filter's page as its index / 16): four filter tabs, every
    // one but the last full, then the favourites tab. A caption names the categories of the
    // filters on its page, joined by " · ", and no two are the same.
    std::vector<size_t> counts;
    std::vector<std::string> captions;
    for (size_t tab = version.find("<tab>"); tab != std::string::npos; tab = version.find("<tab>", tab + 1)) {
      const std::string body = version.substr(tab, version.find("</tab>", tab) - tab);
      size_t n = 0;
      for (size_t f = body.find("<filter>"); f != std::string::npos; f = body.find("<filter>", f + 1)) ++n;
      counts.push_back(n);
      const size_t c = body.find("<tabcaption>") + 12;
      captions.push_back(body.substr(c, body.find("</tabcaption>") - c));
    }
    EXPECT_EQ((std::vector<size_t>{16, 16, 16, 4, 0}), counts) << r.language;
    const std::string both = std::string(r.traditional) + " \xC2\xB7 " + r.stylizing;
    EXPECT_EQ((std::vector<std::string>{r.landscape, r.traditional, both, r.stylizing, r.favourites}), captions)
        << r.language;
    // Working layers are named "LU - " and the filter's name.
    EXPECT_NE(std::string::npos, version.find("<layerPrefix>LU</layerPrefix>")) << r.language;
  }
}

// The built German section as a person uses it: Foliage ("Laubwerk") pressed on the tab
// "Landschaft" with OK, and again with Brush, leaves the palette on that tab; a favourites file
// naming two filters shows two buttons; the working layers are named "LU - Laubwerk".
TEST_F(PaletteEndToEnd, TheBuiltSectionKeepsThePressedButtonsPageAndShowsEachFavouriteOnce) {
  const std::string plugins = P("plugins");
  fs::remove(fs::path(plugins) / "lumen.config");
  fs::copy_file(fs::path(Env("TAV_PLUGINS_DIR")) / "lup3zurovivu.config", fs::path(plugins) / "lup3zurovivu.config");
  for (const char* prefs : {"com.tavsoftware.DaubPalette.prefs", "com.tavsoftware.lup3zurovivu.prefs"})
    std::ofstream(P("config/") + prefs) << "language=de\nregion=de\n";
  std::ofstream(P("config/com.tavsoftware.lup3zurovivu.favs")) << "FavoriteFilters=lup3::Foliage,lup3::Fog,\n";

  // The filter answers OK (5104; its replay's answer is not read), then Brush (5102).
  std::ofstream(P("events.txt")) << "palette state\npalette tab Landschaft\npalette click Laubwerk\npalette state\n"
                                 << "palette click Laubwerk\npalette state\npalette picture " << shots
                                 << "/e2e_german_landscape_brush.png\npalette tab Favoriten\npalette picture " << shots
                                 << "/e2e_german_favourites.png\npalette click Verwerfen\n";
  ASSERT_EQ(0, Host({"palette", photo, "--show", "--events", P("events.txt"), "--plugins", plugins, "--fake-filter",
                     "5104,0,5102", "--record", P("record.txt")},
                    P("run.log")))
      << ReadText(P("run.log"));
  const std::string log = ReadText(P("run.log"));
  const std::vector<std::string> states = Lines(log, "palette state -> ");
  ASSERT_EQ(3u, states.size()) << log;
  const std::regex state("palette state -> state (\\d) section 0 filter (\\d+) favourites ([^ ]*) geometry [-0-9,]+ tab (.*)");
  std::smatch m[3];
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::regex_match(states[size_t(k)], m[k], state)) << states[size_t(k)];
  // Two favourites, two buttons; the section opens on them.
  EXPECT_EQ("Laubwerk,Nebel", m[0][3].str());
  EXPECT_EQ("Favoriten", m[0][4].str());
  // After OK and after Brush the palette shows the page of the button pressed.
  EXPECT_EQ("0", m[1][1].str());
  EXPECT_EQ("Landschaft", m[1][4].str()) << states[1];
  EXPECT_EQ("2", m[2][1].str());
  EXPECT_EQ("Landschaft", m[2][4].str()) << states[2];
  EXPECT_EQ(m[1][2].str(), m[2][2].str());
  EXPECT_LT(std::stoi(m[1][2].str()), 16) << "Laubwerk stands on the first page";
  EXPECT_EQ("Laubwerk,Nebel", m[2][3].str());

  const std::string record = ReadText(P("record.txt"));
  EXPECT_NE(std::string::npos, record.find("LU - Laubwerk *")) << record;
  EXPECT_EQ(std::string::npos, record.find("LU  -")) << record;
}

// A German palette shows its filters by their German names: Foliage's button reads "Laubwerk" and
// runs Foliage, which is painted in and applied with "Anwenden".
// A filter the palette runs asks the host for a colour from its dialog: the host's own chooser opens
// over the dialog in the filter's process and takes the script's next answer there (a click in its
// colour field, Return); the filter's result carries the colour chosen, not the default white.
TEST_F(PaletteEndToEnd, AColourSwatchInAFiltersDialogOpensTheHostsChooser) {
  std::ofstream(P("events.txt")) << "palette click Vignette\n";
  ASSERT_EQ(0, Host({"palette", photo, "--show", "--events", P("events.txt"), "--plugins", P("plugins"),
                     "--filter-event", "lup3", "--answer", "click:advancedColor1@50%x50%,button:Brush", "--answer",
                     "click:GtkHSV@50%x50%,key:Return", "--record", P("record.txt")},
                    P("run.log")))
      << ReadText(P("run.log"));
  const std::string record = ReadText(P("record.txt"));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(record, m, std::regex(R"(col:lup3::Vignette\.advancedColor1=\((\d+,\d+,\d+)\))")))
      << record;
  EXPECT_NE("255,255,255", m[1].str()) << "the colour was not chosen";
  // An answer that names nothing in the chooser ends the filter's process as in a run, in one line
  // of tavhost's; the palette says so and goes on.
  const int code = Host({"palette", photo, "--show", "--events", P("events.txt"), "--plugins", P("plugins"),
                         "--filter-event", "lup3", "--answer", "click:advancedColor1@50%x50%,button:Brush", "--answer",
                         "button:Nope"},
                        P("nope.log"));
  const std::string log = ReadText(P("nope.log"));
  EXPECT_EQ(0, code) << log;
  EXPECT_EQ(1u, Lines(log, "tavhost: the answer \"button:Nope\" names no window of the dialog \"Color Picker\" (").size())
      << log;
}

TEST_F(PaletteEndToEnd, AGermanPaletteRunsFoliageFromItsButtonLaubwerk) {
  const std::string plugins = P("plugins");
  fs::remove(fs::path(plugins) / "lumen.config");
  fs::copy_file(fs::path(Env("TAV_PLUGINS_DIR")) / "lup3zurovivu.config", fs::path(plugins) / "lup3zurovivu.config");
  for (const char* prefs : {"com.tavsoftware.DaubPalette.prefs", "com.tavsoftware.lup3zurovivu.prefs"})
    std::ofstream(P("config/") + prefs) << "language=de\nregion=de\n";

  const std::string coffee = Env("TAV_SOURCE_DIR") + "/resources/samples/coffee.png";
  ASSERT_EQ(0, Host({"run", coffee, P("foliage.png"), "--filter", "lup3::Foliage", "--plugins", plugins},
                    P("reference.txt")))
      << ReadText(P("reference.txt"));
  const int x0 = 100, y0 = 80, x1 = 300, y1 = 240;
  std::ofstream(P("events.txt")) << "palette click Laubwerk\npalette picture " << shots
                                 << "/e2e_german_painting.png\npaint " << x0 << " " << y0 << " " << x1 - x0 << " "
                                 << y1 - y0 << "\npalette click Anwenden\nsave " << P("applied.png") << "\n";
  ASSERT_EQ(0, Host({"palette", coffee, "--show", "--events", P("events.txt"), "--plugins", plugins, "--answer",
                     "button:Brush"},
                    P("run.log")))
      << ReadText(P("run.log"));
  const std::string log = ReadText(P("run.log"));
  EXPECT_NE(std::string::npos, log.find("palette click Laubwerk -> state 2\n")) << log;
  EXPECT_NE(std::string::npos, log.find("palette click Anwenden -> state 0\n")) << log;
  const Image original = ReadImageFile(coffee).layer;
  const Image foliage = ReadImageFile(P("foliage.png")).layer;
  const Image applied = ReadImageFile(P("applied.png")).layer;
  ASSERT_GT(Differences(original, foliage, x0, y0, x1, y1, true), 1000u);
  EXPECT_EQ(0u, Differences(applied, foliage, x0, y0, x1, y1, true));
  EXPECT_EQ(0u, Differences(applied, original, x0, y0, x1, y1, false));

  // The English name is not what a German palette shows.
  std::ofstream(P("english.txt")) << "palette click Foliage\n";
  EXPECT_EQ(4, Host({"palette", coffee, "--show", "--events", P("english.txt"), "--plugins", plugins}, P("english.log")))
      << ReadText(P("english.log"));
  EXPECT_NE(std::string::npos, ReadText(P("english.log")).find("no button \"Foliage\" is shown"))
      << ReadText(P("english.log"));
}

// On a nearly full disk a picture of the palette is an error, as any output of the host is: the
// run ends with exit 4 and the reason, the file keeps what it held and nothing is left beside it.
TEST_F(PaletteEndToEnd, APictureOnAFullDiskEndsTheRunAndLeavesNothing) {
  const std::string full = P("full");
  fs::create_directories(full);
  const tavtest::NearlyFullFolder disk(full, 8192);
  if (!disk.Ready()) GTEST_SKIP() << "no file system can be mounted here (CI runs as root)";
  std::ofstream(full + "/kept.png") << "the old picture";
  const std::string coffee = Env("TAV_SOURCE_DIR") + "/resources/samples/coffee.png";
  for (const char* target : {"new.png", "kept.png"}) {
    SCOPED_TRACE(target);
    std::ofstream(P("events.txt")) << "palette picture " << full << "/" << target << "\n";
    EXPECT_EQ(4, Host({"palette", coffee, "--show", "--events", P("events.txt"), "--plugins", P("plugins")}, P("run.log")))
        << ReadText(P("run.log"));
    const std::string log = ReadText(P("run.log"));
    EXPECT_NE(std::string::npos,
              log.find("events.txt:1: palette picture " + full + "/" + target + ": error: cannot write " + full + "/" +
                       target + ": No space left on device\n"))
        << log;
    EXPECT_EQ(std::string::npos, log.find("-> picture")) << log;
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(full)) names.insert(e.path().filename().string());
    EXPECT_EQ((std::set<std::string>{"filler", "kept.png"}), names);
    EXPECT_EQ("the old picture", ReadText(full + "/kept.png"));
  }
}

// Copies a person keeps elsewhere and links into place, and a system copy that fixes entries, with
// no temporary folder: the linked favourites show and a new one is written through the link (which
// stays), the system copy's fixed language wins over the user's, and its fixed position is not
// overwritten by the palette's.
TEST_F(PaletteEndToEnd, LinkedFavouritesAndTheSystemsFixedEntriesHoldWithoutATemporaryFolder) {
  const std::string plugins = P("plugins");
  fs::remove(fs::path(plugins) / "lumen.config");
  fs::copy_file(fs::path(Env("TAV_PLUGINS_DIR")) / "lup3zurovivu.config", fs::path(plugins) / "lup3zurovivu.config");
  fs::create_directories(P("etc"));
  fs::create_directories(P("dot"));
  const std::string system = "!language=de\n!DialogX=40\n";
  std::ofstream(P("etc/com.tavsoftware.DaubPalette.prefs")) << system;
  std::ofstream(P("config/com.tavsoftware.DaubPalette.prefs")) << "language=en\n";
  std::ofstream(P("dot/favs")) << "FavoriteFilters=lup3::Fog,\n";
  const std::string link = P("config/com.tavsoftware.lup3zurovivu.favs");
  fs::create_symlink(P("dot/favs"), link);
  std::ofstream(P("events.txt")) << "palette state\nanswer button:Yes\npalette right-click Laubwerk\npalette state\n"
                                 << "palette geometry 300 200 260 520\n";
  const std::string config = dir + "/config", etc = dir + "/etc", data = dir + "/data";
  const int code = tavtest::RunHost({"palette", photo, "--show", "--events", P("events.txt"), "--plugins", plugins},
                                    P("run.log"), P("run.log"),
                                    {{"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", config.c_str()},
                                     {"XDG_CONFIG_DIRS", etc.c_str()}, {"XDG_DATA_HOME", data.c_str()},
                                     {"DISPLAY", nullptr}, {"TMPDIR", "/nonexistent"}})
                       .code;
  const std::string log = ReadText(P("run.log"));
  EXPECT_TRUE(tavtest::NoToolkitComplaint(log));
  ASSERT_EQ(0, code) << log;
  const std::vector<std::string> states = Lines(log, "palette state -> ");
  ASSERT_EQ(2u, states.size()) << log;
  EXPECT_NE(std::string::npos, states[0].find(" favourites Nebel ")) << states[0];
  EXPECT_NE(std::string::npos, states[1].find(" favourites Nebel,Laubwerk ")) << states[1];
  EXPECT_EQ(std::string::npos, log.find("not read")) << log;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ("FavoriteFilters=lup3::Fog,lup3::Foliage,\n", ReadText(P("dot/favs")));
  const std::string prefs = ReadText(P("config/com.tavsoftware.DaubPalette.prefs"));
  EXPECT_NE(std::string::npos, prefs.find("DialogY=200\n")) << prefs;
  EXPECT_EQ(std::string::npos, prefs.find("DialogX")) << prefs;
  EXPECT_EQ(system, ReadText(P("etc/com.tavsoftware.DaubPalette.prefs")));
}

// A favourite added with Yes on a full disk cannot be written: the file stays as it was, and the run
// says so once on standard error.
TEST_F(PaletteEndToEnd, AFavouriteThatCannotBeWrittenIsSaidOnce) {
  const std::string config = P("config");
  const tavtest::NearlyFullFolder disk(config, 4096);  // the page the favourites file takes
  if (!disk.Ready()) GTEST_SKIP() << "no file system can be mounted here (CI runs as root)";
  const std::string favs = config + "/com.tavsoftware.lup3zurovivu.favs";
  std::ofstream(favs) << "FavoriteFilters=lup3::Fog,\n";
  std::ofstream(P("events.txt")) << "answer button:Yes\npalette right-click Vignette\nanswer button:Yes\n"
                                 << "palette right-click Foliage\npalette state\n";
  ASSERT_EQ(0, Host({"palette", photo, "--show", "--events", P("events.txt"), "--plugins", P("plugins")}, P("run.log")))
      << ReadText(P("run.log"));
  const std::string log = ReadText(P("run.log"));
  const std::string said = "favourites " + favs + " not written: ";
  const size_t at = log.find(said);
  EXPECT_NE(std::string::npos, at) << log;
  EXPECT_EQ(std::string::npos, log.find(said, at + 1)) << log;
  EXPECT_EQ("FavoriteFilters=lup3::Fog,\n", ReadText(favs));
}

// The favourites and the preferences one byte under their readers' cap (1 MiB), each a line of its
// own and comments: a favourite added and a window moved would make them larger than they are
// read, so neither is written (one line each on standard error) and the next run finds both as
// they were.
TEST_F(PaletteEndToEnd, AFavouriteOrAMoveThatWouldMakeItsFileUnreadableIsNotWritten) {
  auto padded = [](std::string text) {
    const size_t size = (1 << 20) - 1;
    while (text.size() < size) {
      const size_t rest = size - text.size();
      const size_t line = rest <= 1000 ? rest : rest - 1000 >= 2 ? 1000 : 500;
      text += "#" + std::string(line - 2, '-') + "\n";
    }
    return text;
  };
  const std::string favs = P("config/com.tavsoftware.lup3zurovivu.favs");
  const std::string prefs = P("config/com.tavsoftware.DaubPalette.prefs");
  const std::string favsText = padded("FavoriteFilters=lup3::Fog,\n"), prefsText = padded("language=en\n");
  std::ofstream(favs) << favsText;
  std::ofstream(prefs) << prefsText;
  ASSERT_EQ(size_t(1048575), ReadText(favs).size());
  ASSERT_EQ(size_t(1048575), ReadText(prefs).size());
  std::ofstream(P("first.txt")) << "palette state\nanswer button:Yes\npalette right-click Vignette\npalette state\n"
                                << "palette geometry 300 200 260 520\n";
  std::ofstream(P("second.txt")) << "palette state\n";
  ASSERT_EQ(0, Host({"palette", photo, "--show", "--events", P("first.txt"), "--plugins", P("plugins")}, P("first.log")))
      << ReadText(P("first.log"));
  ASSERT_EQ(0, Host({"palette", photo, "--show", "--events", P("second.txt"), "--plugins", P("plugins")}, P("second.log")))
      << ReadText(P("second.log"));
  const std::string first = ReadText(P("first.log")), second = ReadText(P("second.log"));
  for (const std::string& path : {favs, prefs}) {
    SCOPED_TRACE(path);
    const std::string what = path == favs ? "favourites " : "preferences ";
    const std::string said = what + path + " not written: it would be over 1048576 bytes and could not be read again; "
                                           "the file is left as it was\n";
    const size_t at = first.find(said);
    EXPECT_NE(std::string::npos, at) << first;
    EXPECT_EQ(std::string::npos, first.find(said, at + 1)) << first;
    EXPECT_EQ(path == favs ? favsText : prefsText, ReadText(path));
  }
  EXPECT_EQ((std::set<std::string>{"com.tavsoftware.DaubPalette.prefs", "com.tavsoftware.lup3zurovivu.favs"}),
            [&] {
              std::set<std::string> names;
              for (const auto& e : fs::directory_iterator(P("config"))) names.insert(e.path().filename().string());
              return names;
            }());
  const std::vector<std::string> before = Lines(first, "palette state -> "), after = Lines(second, "palette state -> ");
  ASSERT_EQ(2u, before.size()) << first;
  ASSERT_EQ(1u, after.size()) << second;
  EXPECT_NE(std::string::npos, before[0].find(" favourites Fog ")) << before[0];
  EXPECT_NE(std::string::npos, before[1].find(" favourites Fog ")) << before[1];  // not kept, so not shown
  EXPECT_EQ(before[0], after[0]);   // the favourites and the place the first run found
  EXPECT_EQ(std::string::npos, second.find("not read")) << second;
}

// The filters of the built section, by id, in the order it lists them.
std::vector<std::string> BuiltFilterIds() {
  const std::string section = ReadText(Env("TAV_PLUGINS_DIR") + "/lup3zurovivu.config");
  std::vector<std::string> ids;
  const std::regex selected("<string>(lup3::[A-Za-z]+)</string>");
  for (std::sregex_iterator i(section.begin(), section.end(), selected), end; i != end; ++i)
    if (std::find(ids.begin(), ids.end(), (*i)[1].str()) == ids.end()) ids.push_back((*i)[1].str());
  return ids;
}

// The product's favourites written elsewhere, eighteen of them with Vignette and Fog last: the
// built section's Favorites page shows all eighteen (its picture is not the one of sixteen), and a
// right-click on Vignette's and then Fog's button there, answered Yes, removes each from the file,
// the others kept in their order.
TEST_F(PaletteEndToEnd, EighteenFavouritesWrittenElsewhereAreAllShownAndRemovedByTheirRightClick) {
  const std::string plugins = P("plugins");
  fs::remove(fs::path(plugins) / "lumen.config");
  fs::copy_file(fs::path(Env("TAV_PLUGINS_DIR")) / "lup3zurovivu.config", fs::path(plugins) / "lup3zurovivu.config");
  std::string sixteen;
  int n = 0;
  for (const std::string& id : BuiltFilterIds())
    if (id != "lup3::Vignette" && id != "lup3::Fog" && n++ < 16) sixteen += id + ",";
  const std::string favs = P("config/com.tavsoftware.lup3zurovivu.favs");
  std::ofstream(favs) << "FavoriteFilters=" << sixteen << "lup3::Vignette,lup3::Fog,\n";
  const std::string s = shots + "/e2e_favourites_";
  std::ofstream(P("events.txt")) << "palette tab Favorites\npalette state\npalette picture " << s << "18.png\n"
                                 << "answer button:Yes\npalette right-click Vignette\npalette state\n"
                                 << "palette right-click Fog\npalette state\npalette picture " << s << "16.png\n";
  ASSERT_EQ(0, Host({"palette", photo, "--show", "--events", P("events.txt"), "--plugins", plugins}, P("run.log")))
      << ReadText(P("run.log"));
  const std::string log = ReadText(P("run.log"));
  const std::vector<std::string> states = Lines(log, "palette state -> ");
  ASSERT_EQ(3u, states.size()) << log;
  const std::regex state("palette state -> state 0 section 0 filter \\d+ favourites (.*) geometry [-0-9,]+ tab Favorites");
  std::smatch m[3];
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::regex_match(states[size_t(k)], m[k], state)) << states[size_t(k)];
  const auto count = [](const std::string& list) { return std::count(list.begin(), list.end(), ',') + 1; };
  const std::string all = m[0][1].str(), last = ",Vignette,Fog";
  EXPECT_EQ(18, count(all)) << states[0];
  ASSERT_EQ(last, all.substr(all.size() - last.size())) << states[0];
  const std::string others = all.substr(0, all.size() - last.size());
  EXPECT_EQ(others + ",Fog", m[1][1].str());
  EXPECT_EQ(others, m[2][1].str());
  EXPECT_EQ("FavoriteFilters=" + sixteen + "\n", ReadText(favs));
  EXPECT_NE(ReadText(s + "18.png"), ReadText(s + "16.png"));
}

// A favourites file of 20,000 entries (a hostile one): the palette opens with the first 128
// favourites on its page, says once that the file holds more, and closes; the file is left as it
// was. The bound only ends a run that hangs.
TEST_F(PaletteEndToEnd, TwentyThousandFavouritesOpenAndCloseThePalette) {
  const std::string plugins = P("plugins");
  fs::remove(fs::path(plugins) / "lumen.config");
  fs::copy_file(fs::path(Env("TAV_PLUGINS_DIR")) / "lup3zurovivu.config", fs::path(plugins) / "lup3zurovivu.config");
  const std::vector<std::string> ids = BuiltFilterIds();
  ASSERT_FALSE(ids.empty());
  std::string value;
  for (size_t k = 0; k < 20000; ++k) value += ids[k % ids.size()] + ",";
  const std::string favs = P("config/com.tavsoftware.lup3zurovivu.favs");
  std::ofstream(favs) << "FavoriteFilters=" << value << "\n";
  std::ofstream(P("events.txt")) << "palette tab Favorites\npalette state\npalette picture " << shots
                                 << "/e2e_favourites_20000.png\npalette close\n";
  const std::string config = dir + "/config", etc = dir + "/etc", data = dir + "/data";
  const tavtest::ProcessResult r = tavtest::RunHost(
      {"palette", photo, "--show", "--events", P("events.txt"), "--plugins", plugins}, P("run.log"), P("run.log"),
      {{"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_CONFIG_DIRS", etc.c_str()},
       {"XDG_DATA_HOME", data.c_str()}, {"DISPLAY", nullptr}},
      600);
  ASSERT_FALSE(r.hung) << r.out;
  EXPECT_TRUE(tavtest::NoToolkitComplaint(r.err));
  EXPECT_EQ(0, r.code) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("palette close -> closed\n")) << r.out;
  EXPECT_EQ(1u, Lines(r.out, "favourites " + favs + " name more filters than a Favorites page shows (128): the "
                             "first 128 are shown, and the file keeps them all").size())
      << r.out;
  const std::vector<std::string> states = Lines(r.out, "palette state -> ");
  ASSERT_EQ(1u, states.size()) << r.out;
  // Found by hand: std::regex recurses once for each character of a line this long.
  const size_t from = states[0].find(" favourites "), to = states[0].find(" geometry ");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to) << states[0];
  EXPECT_EQ(127, std::count(states[0].begin() + long(from), states[0].begin() + long(to), ',')) << states[0];
  EXPECT_EQ("FavoriteFilters=" + value + "\n", ReadText(favs));
}

}  // namespace
