// The filter dialog end to end, driven like a person through tavhost: the dialog opens on the
// sample photo, a point filter is picked in the filter browser, its slider dragged, OK pressed
// (the pointer moves through the display). The image written equals a scripted run with the same
// parameter values, the descriptor holds the bound parameters and its replay gives the same
// image. Cancel leaves the image and the stored parameters as they were.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "standin/image_io.h"
#include "BrowserRow.h"
#include "TestProcess.h"
#include "DialogEndToEnd.h"

namespace {

using namespace standin;

using tavtest::Env;
using tavtest::ReadText;
using Result = tavtest::ProcessResult;


bool SameImages(const std::string& a, const std::string& b, std::string* why) {
  const Document x = ReadImageFile(a, ReadOptions()), y = ReadImageFile(b, ReadOptions());
  if (x.layer.width != y.layer.width || x.layer.height != y.layer.height ||
      x.layer.planes.size() != y.layer.planes.size()) {
    *why = "different sizes";
    return false;
  }
  for (size_t p = 0; p < x.layer.planes.size(); ++p)
    for (int32_t yy = 0; yy < x.layer.height; ++yy)
      for (int32_t xx = 0; xx < x.layer.width; ++xx)
        if (x.layer.planes[p].At(xx, yy) != y.layer.planes[p].At(xx, yy)) {
          *why = "differs at " + std::to_string(xx) + "," + std::to_string(yy);
          return false;
        }
  return true;
}

// How many pixels of the picture are pure magenta, the frame pieces' mask colour.
int MaskColouredPixels(const Document& d) {
  if (d.layer.planes.size() < 3) return -1;
  const uint16_t top = uint16_t(d.layer.MaxValue());
  int n = 0;
  for (int32_t y = 0; y < d.layer.height; ++y)
    for (int32_t x = 0; x < d.layer.width; ++x)
      if (d.layer.planes[0].At(x, y) == top && d.layer.planes[1].At(x, y) == 0 && d.layer.planes[2].At(x, y) == top)
        ++n;
  return n;
}

TEST_F(DialogEndToEnd, PickingAFilterDraggingItsSliderAndOkWritesWhatAScriptedRunWrites) {
  const wxPoint row = tavtest::MeasureBrowserRow("lup3::Foliage").text;
  ASSERT_GE(row.y, 0);
  // The dialog opens on another filter; the browser's row picks Foliage, its slider is dragged
  // from a quarter to 85 % of its width, then OK is pressed with the pointer.
  const std::string answer = "click:filterbrowser@" + std::to_string(row.x) + "x" + std::to_string(row.y) +
                             ",drag:slider1val@25%x50%-85%x50%,click:OK@50%x50%";
  const Result shown = Host({"run", photo, P("dialog.png"), "--filter", "lup3::Vignette", "--show-dialog", "--answer",
                             answer, "--save-descriptor", P("dialog.desc"), "--state", P("state")});
  ASSERT_EQ(0, shown.code) << shown.err;
  EXPECT_EQ(std::string::npos, shown.err.find("did not end the dialog")) << shown.err;

  // The descriptor names Foliage and holds its slider, moved away from its default of 50.
  const std::string desc = ReadText(P("dialog.desc"));
  EXPECT_NE(std::string::npos, desc.find("SelectedFilter=lup3::Foliage")) << desc;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(desc, m, std::regex("int:lup3::Foliage\\.slider1val=(-?[0-9]+)"))) << desc;
  const int value = std::stoi(m[1].str());
  EXPECT_GT(value, 50);

  const Result scripted = Host({"run", photo, P("scripted.png"), "--filter", "lup3::Foliage", "--set",
                                "slider1val=" + std::to_string(value)});
  ASSERT_EQ(0, scripted.code) << scripted.err;
  std::string why;
  EXPECT_TRUE(SameImages(P("dialog.png"), P("scripted.png"), &why)) << why;
  EXPECT_FALSE(SameImages(P("dialog.png"), photo, &why));

  const Result replay = Host({"play", photo, P("replay.png"), "--descriptor", P("dialog.desc")});
  ASSERT_EQ(0, replay.code) << replay.err;
  EXPECT_TRUE(SameImages(P("dialog.png"), P("replay.png"), &why)) << why;
}

TEST_F(DialogEndToEnd, CancelLeavesTheImageAndTheStoredParametersUntouched) {
  const Result first = Host({"run", photo, P("first.png"), "--filter", "lup3::Foliage", "--set", "slider1val=70",
                             "--state", P("state")});
  ASSERT_EQ(0, first.code) << first.err;
  const Result before = Host({"dump-state", P("state")});
  ASSERT_EQ(0, before.code) << before.err;
  EXPECT_NE(std::string::npos, before.out.find("lup3::Foliage.slider1val")) << before.out;

  // The dialog on the stored settings: the slider is dragged, then Cancel is pressed.
  const Result cancel = Host({"run", photo, P("cancel.png"), "--filter", "lup3::Foliage", "--show-dialog", "--state",
                              P("state"), "--answer", "drag:slider1val@25%x50%-90%x50%,click:Cancel@50%x50%"});
  EXPECT_EQ(2, cancel.code) << cancel.err;
  struct stat st;
  EXPECT_NE(0, stat(P("cancel.png").c_str(), &st));  // no image written
  const Result after = Host({"dump-state", P("state")});
  ASSERT_EQ(0, after.code) << after.err;
  // The run block records the last run's code; the parameters are those stored before.
  auto parameters = [](const std::string& dump) { return dump.substr(dump.find("parameters:")); };
  EXPECT_EQ(parameters(before.out), parameters(after.out));
}

// With the filter list switched off in the preferences the dialog's keys still work: Escape
// cancels at once, Return acts as OK; the toolkit has no complaint about a hidden window's keys.
TEST_F(DialogEndToEnd, WithTheFilterListSwitchedOffEscapeCancelsAndReturnActsAsOk) {
  std::ofstream(dir + "/config/com.tavsoftware.lup3zurovivu.prefs") << "Layer=0\nShowFilterbrowser=0\n";
  const struct {
    const char* key;
    int code;
  } cases[] = {{"key:Escape", 2}, {"key:Return", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    std::remove(P("out.png").c_str());
    const Result r = Host({"run", photo, P("out.png"), "--filter", "lup3::Fog", "--show-dialog", "--answer", c.key});
    ASSERT_FALSE(r.hung) << "the dialog froze";
    EXPECT_EQ(c.code, r.code) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("did not end the dialog")) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("CRITICAL")) << r.err;
    struct stat st;
    EXPECT_EQ(c.code == 0, stat(P("out.png").c_str(), &st) == 0);
  }
}

// A stored list index past the list's last entry gives way, inside the dialog, to what the list
// shows (nothing: -1); OK writes that into the descriptor, and the run still writes its picture.
TEST_F(DialogEndToEnd, AListIndexPastTheLastEntryIsReplacedByTheListsSelection) {
  const Result r = Host({"run", photo, P("out.png"), "--filter", "lup3::Vignette", "--param",
                         "int:lup3::Vignette.popup=9", "--show-dialog", "--answer", "button:OK", "--save-descriptor",
                         P("out.desc")});
  ASSERT_EQ(0, r.code) << r.err;
  const std::string desc = ReadText(P("out.desc"));
  EXPECT_NE(std::string::npos, desc.find("int:lup3::Vignette.popup=-1\"")) << desc;
  // A negative index is the filter's to interpret and is left as stored.
  const Result negative = Host({"run", photo, P("neg.png"), "--filter", "lup3::Vignette", "--param",
                                "int:lup3::Vignette.popup=-3", "--show-dialog", "--answer", "button:OK",
                                "--save-descriptor", P("neg.desc")});
  ASSERT_EQ(0, negative.code) << negative.err;
  EXPECT_NE(std::string::npos, ReadText(P("neg.desc")).find("int:lup3::Vignette.popup=-3\""));
}

// A fresh user has no preferences: OK ends the dialog with 5103 (a separate layer) and Brush with
// 5102, which only the palette carries out. The run says so, fails and writes no file at all.
class FreshUserDialog : public DialogEndToEnd {
 protected:
  bool FreshUser() const override { return true; }
};

TEST_F(FreshUserDialog, OkOrBrushWithoutThePaletteFailsAndWritesNothing) {
  const struct {
    const char* answer;
    const char* code;
  } cases[] = {{"click:OK@50%x50%", "5103"}, {"click:Brush@50%x50%", "5102"}};
  for (const auto& c : cases) {
    const Result r = Host({"run", photo, P("out.png"), "--filter", "lup3::Foliage", "--show-dialog", "--answer", c.answer,
                           "--save-descriptor", P("out.desc"), "--state", P("state"), "--record", P("record.txt")});
    EXPECT_EQ(5, r.code) << c.answer << "\n" << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("did not end the dialog")) << r.err;
    // One line: what happened, the Settings choice and the palette.
    const size_t line = r.err.find(std::string("the dialog ended with ") + c.code);
    ASSERT_NE(std::string::npos, line) << r.err;
    const std::string said = r.err.substr(line, r.err.find('\n', line) - line);
    for (const char* part : {"nothing was applied", "apply the filtered effect to the current layer", "tavhost palette"})
      EXPECT_NE(std::string::npos, said.find(part)) << part << "\n" << said;
    struct stat st;
    for (const char* file : {"out.png", "out.desc", "state", "record.txt"})
      EXPECT_NE(0, stat(P(file).c_str(), &st)) << file << " was written for " << c.answer;
  }
}

// The descriptor's parameter texts, in order (the selected filter's text left out).
std::vector<std::string> ParameterTexts(const std::string& desc) {
  std::vector<std::string> texts;
  const std::regex text("TEXT \"([^\"]*)\"");
  for (std::sregex_iterator i(desc.begin(), desc.end(), text), end; i != end; ++i)
    if ((*i)[1].str().rfind("str:SelectedFilter=", 0) != 0) texts.push_back((*i)[1].str());
  return texts;
}

// A fresh user's dialog on a photo whose file name is wider than its fitted picture: the caption's
// backdrop repeats the frame's bottom-left corner, whose mask colour must not reach the window.
TEST_F(FreshUserDialog, ACaptionWiderThanThePictureLeavesNoMaskColour) {
  const std::string photo = P("an astronaut photographed for a caption wider than the picture.png");
  {
    std::ifstream from(Env("TAV_SOURCE_DIR") + "/resources/samples/astronaut.png", std::ios::binary);
    std::ofstream to(photo, std::ios::binary);
    to << from.rdbuf();
  }
  const Result r = Host({"run", photo, P("out.png"), "--filter", "lup3::Polarization", "--show-dialog", "--answer",
                         "button:Cancel", "--screenshot", P("shot.png")});
  EXPECT_EQ(2, r.code) << r.err;  // cancelled
  const Document shot = ReadImageFile(P("shot.png"), ReadOptions());
  ASSERT_GT(shot.layer.width, 0);
  EXPECT_EQ(0, MaskColouredPixels(shot));
}

TEST_F(DialogEndToEnd, AControlPointPlacedAndMovedLikeAPersonRendersWhatAScriptedRunOfTheDescriptorRenders) {
  // The control-point section's add button, a press on the middle of the preview places the point,
  // a press beside the image (so that the next press is no double click), then the point's knob
  // is dragged a sixth of the preview to the right, and OK.
  const std::string answer =
      "click:BtnAddSelectionCP100Small@50%x50%,click:preview@50%x50%,click:preview@3%x3%,"
      "drag:preview@50%x50%-66%x50%,click:OK@50%x50%";
  const Result shown = Host({"run", photo, P("dialog.png"), "--filter", "lup3::Vignette", "--show-dialog", "--answer",
                             answer, "--save-descriptor", P("dialog.desc")});
  ASSERT_EQ(0, shown.code) << shown.err;
  EXPECT_EQ(std::string::npos, shown.err.find("did not end the dialog")) << shown.err;
  EXPECT_EQ(std::string::npos, shown.err.find("has no window")) << shown.err;

  // One point, placed near the image's middle (451 x 300) and moved to the right of it.
  const std::string desc = ReadText(P("dialog.desc"));
  EXPECT_NE(std::string::npos, desc.find("int:lup3::Vignette.ControlPointCount=1")) << desc;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(desc, m, std::regex("pt:lup3::Vignette\\.ControlPoint\\[0\\]\\.pos=\\((-?[0-9]+),(-?[0-9]+)\\)")))
      << desc;
  const int x = std::stoi(m[1].str()), y = std::stoi(m[2].str());
  EXPECT_GT(x, 225 + 40) << desc;
  EXPECT_LT(x, 451) << desc;
  EXPECT_NEAR(150, y, 15) << desc;

  // The entry's own render after OK equals the stand-in editor's scripted run with the descriptor's
  // texts, and its play of the descriptor; the point changed the image.
  std::vector<std::string> run = {"run", photo, P("scripted.png"), "--filter", "lup3::Vignette"};
  for (const std::string& t : ParameterTexts(desc)) {
    run.push_back("--param");
    run.push_back(t);
  }
  const Result scripted = Host(run);
  ASSERT_EQ(0, scripted.code) << scripted.err;
  const Result played = Host({"play", photo, P("played.png"), "--descriptor", P("dialog.desc")});
  ASSERT_EQ(0, played.code) << played.err;
  const Result plain = Host({"run", photo, P("plain.png"), "--filter", "lup3::Vignette"});
  ASSERT_EQ(0, plain.code) << plain.err;
  std::string why;
  EXPECT_TRUE(SameImages(P("dialog.png"), P("scripted.png"), &why)) << why;
  EXPECT_TRUE(SameImages(P("dialog.png"), P("played.png"), &why)) << why;
  EXPECT_FALSE(SameImages(P("dialog.png"), P("plain.png"), &why));
}

// HELP where no browser can be started (no program on the path, none named): nothing is reported,
// no box opens (a box would be pictured as shot-2.png), and the dialog goes on to its Cancel.
TEST_F(DialogEndToEnd, HelpWithNoBrowserToStartShowsNoBoxAndTheDialogGoesOn) {
  const std::string config = dir + "/config", data = dir + "/data";
  const Result r = tavtest::RunHost(
      {"run", photo, P("out.png"), "--filter", "lup3::Foliage", "--show-dialog", "--screenshot", P("shot.png"),
       "--answer", "button:Help,button:Cancel", "--answer", "button:OK"},
      P("stdout.txt"), P("stderr.txt"),
      {{"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_DATA_HOME", data.c_str()},
       {"PATH", "/nonexistent"}, {"BROWSER", nullptr}});
  EXPECT_EQ(2, r.code) << r.err;  // cancelled
  EXPECT_TRUE(tavtest::NoToolkitComplaint(r.err));
  EXPECT_EQ(std::string::npos, r.err.find("did not end the dialog")) << r.err;
  EXPECT_EQ(std::string::npos, r.err.find("URL")) << r.err;
  struct stat st;
  EXPECT_EQ(0, stat(P("shot.png").c_str(), &st));
  EXPECT_NE(0, stat(P("shot-2.png").c_str(), &st));
}

TEST_F(DialogEndToEnd, SettingsOpensThePreferencesDialogWhoseOkWritesThePreferencesAndTheDialogGoesOn) {
  // The first answer is the filter dialog's, the second the settings dialog's; both are clicks
  // through the display, so the settings dialog is on the screen above the filter dialog.
  const Result shown =
      Host({"run", photo, P("dialog.png"), "--filter", "lup3::Foliage", "--show-dialog", "--screenshot", P("shot.png"),
            "--answer", "click:Prefs@50%x50%,click:OK@50%x50%", "--answer", "click:OK@50%x50%"});
  ASSERT_EQ(0, shown.code) << shown.err;
  EXPECT_EQ(std::string::npos, shown.err.find("did not end the dialog")) << shown.err;
  struct stat st;
  EXPECT_EQ(0, stat(P("shot.png").c_str(), &st));    // the filter dialog
  EXPECT_EQ(0, stat(P("shot-2.png").c_str(), &st));  // the settings dialog, opened from it
  // Its OK wrote the defaults it shows, which a fresh user's preferences did not hold.
  const std::string prefs = ReadText(dir + "/config/com.tavsoftware.lup3zurovivu.prefs");
  for (const char* key : {"ZoomDefault=", "PreviewModeDefault=", "AppearanceDefault="})
    EXPECT_NE(std::string::npos, prefs.find(key)) << key << "\n" << prefs;
  EXPECT_NE(std::string::npos, prefs.find("Layer=0")) << prefs;
  // The filter dialog went on to its own OK: the image was written.
  EXPECT_EQ(0, stat(P("dialog.png").c_str(), &st));
}

}  // namespace

namespace {

// What froze or threw the work away before: a protection slider whose filter writes its twin into
// the store while it is told of the move, and Escape on an open list. Each run must end by itself
// (the watchdog kills a frozen one), apply on OK, and write what a replay of its descriptor writes.
TEST_F(DialogEndToEnd, ProtectionSlidersAndEscapeOnAnOpenListEndInOKAndReplayAlike) {
  struct Case {
    const char* filter;
    const char* answer;
  } cases[] = {
      {"lup3::Polarization", "drag:slider1adv@30%x50%-80%x50%,click:OK@50%x50%"},
      {"lup3::Foliage", "click:toppanel@480x11,key:Escape,click:OK@50%x50%"},
  };
  const std::string config = dir + "/config", data = dir + "/data";
  const std::vector<tavtest::EnvChange> env = {
      {"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_DATA_HOME", data.c_str()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    const std::string shown = P("shown.png"), replayed = P("replayed.png"), desc = P("shown.desc");
    std::remove(shown.c_str());
    const Result r = tavtest::RunHost({"run", photo, shown, "--filter", c.filter, "--show-dialog", "--answer", c.answer,
                                       "--save-descriptor", desc},
                                      P("stdout.txt"), P("stderr.txt"), env, 120);
    ASSERT_FALSE(r.hung) << "the dialog froze";
    EXPECT_TRUE(tavtest::NoToolkitComplaint(r.err));
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("assertion")) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("did not end the dialog")) << r.err;
    const Result replay = Host({"play", photo, replayed, "--descriptor", desc});
    ASSERT_EQ(0, replay.code) << replay.err;
    std::string why;
    EXPECT_TRUE(SameImages(shown, replayed, &why)) << why;
  }
}

}  // namespace
