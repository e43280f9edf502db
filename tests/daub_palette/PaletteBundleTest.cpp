// The built palette bundle in the stand-in's automation host, with the toolkit running: the
// messages of a whole life, a failed toolkit start, and `tavhost palette` from the command line.
#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/colour.h>
#include <wx/image.h>

#include "TestProcess.h"
#include "pl/dialog_script.h"
#include "standin/automation/automation_host.h"
#include "standin/automation/filter_server.h"
#include "standin/colour.h"
#include "standin/engine/loader.h"
#include "standin/image_io.h"

namespace {

using pl::FourCC;
using standin::AutomationHost;

std::string PluginsDir() { return std::getenv("TAV_PLUGINS_DIR"); }

class FailingApp : public wxApp {
 public:
  bool OnInit() override { return false; }
};
wxAppConsole* CreateFailingApp() { return new FailingApp; }

// A user folder of the test's own (HOME and the configuration folders point into it) for as long
// as it lives; then the variables go back to what they were and the folder is removed, so a later
// test's runs make nothing in it, nor in the real user's folders.
class OwnUserFolder {
 public:
  OwnUserFolder() {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved.emplace_back(value != nullptr, value ? value : "");
    }
    char pattern[] = "/tmp/daub_bundle_XXXXXX";
    dir = ::mkdtemp(pattern);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir + "/etc").c_str(), 1);
  }
  ~OwnUserFolder() {
    for (size_t i = 0; i < saved.size(); ++i) {
      if (saved[i].first)
        setenv(kVariables[i], saved[i].second.c_str(), 1);
      else
        unsetenv(kVariables[i]);
    }
    // Not the toolkit's Rmdir: the toolkit may already be down.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  OwnUserFolder(const OwnUserFolder&) = delete;
  OwnUserFolder& operator=(const OwnUserFolder&) = delete;

  std::string dir;

 private:
  static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"};
  std::vector<std::pair<bool, std::string>> saved;
};

class PaletteBundleTest : public ::testing::Test {
 protected:
  PaletteBundleTest() : host(&recorder), dir(user.dir) {}

  OwnUserFolder user;
  standin::Recorder recorder;
  AutomationHost host;
  const std::string& dir;
};

TEST_F(PaletteBundleTest, TheBundleLivesFromStartupToShutdownAndSurvivesAFailedToolkitStart) {
  standin::LoadedPlugin plugin;
  std::string error;
  ASSERT_TRUE(standin::LoadFilterPlugin(PluginsDir() + "/DaubKit/DaubPalette.plugin", &plugin, &error)) << error;
  EXPECT_EQ("automation", plugin.info.kind);
  host.SetPlugin(reinterpret_cast<PlAutomationEntry>(reinterpret_cast<void*>(plugin.entry)));

  // The application object cannot start: -128, and start-up is never reached.
  const wxAppInitializerFunction palettes = wxApp::GetInitializerFunction();
  ASSERT_NE(nullptr, palettes);
  wxApp::SetInitializerFunction(CreateFailingApp);
  EXPECT_EQ(-128, host.Startup());
  EXPECT_TRUE(recorder.Lines("suite").empty());
  EXPECT_EQ(0, host.Shutdown());
  EXPECT_EQ(3, host.UnacquiredReleases());
  EXPECT_EQ(nullptr, wxTheApp);
  wxApp::SetInitializerFunction(palettes);

  recorder.Clear();
  ASSERT_EQ(0, host.Startup());
  ASSERT_NE(nullptr, wxTheApp);
  EXPECT_EQ("Daub Palette", wxTheApp->GetAppName());
  EXPECT_EQ("Tav Software", wxTheApp->GetVendorName());
  host.Notify(FourCC("Ntfy"));
  EXPECT_EQ(0, host.DoIt(1));
  // The host's About request shows the about box, answered here by its Close button.
  pl::test::DialogScript::Reset();
  pl::test::DialogScript::SetScreenshotPath(dir + "/about.png");
  pl::test::DialogScript::SetAnswers({"button:TxtBtn"});
  EXPECT_EQ(0, host.About());
  EXPECT_EQ((std::vector<std::string>{dir + "/about.png"}), pl::test::DialogScript::Written());
  pl::test::DialogScript::Reset();
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const wxImage about(wxString::FromUTF8(dir + "/about.png"), wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(about.IsOk());
  EXPECT_EQ(447 + 2, about.GetWidth());  // the banner inside the one-pixel frame
  EXPECT_EQ(wxColour(164, 164, 164), wxColour(about.GetRed(0, 0), about.GetGreen(0, 0), about.GetBlue(0, 0)));
  const wxString shots = wxString::FromUTF8(std::getenv("TAV_BINARY_DIR")) + "/palette-screenshots";
  wxFileName::Mkdir(shots, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  about.SaveFile(shots + "/about_from_host.png", wxBITMAP_TYPE_PNG);
  EXPECT_EQ(0, host.Shutdown());
  EXPECT_EQ(nullptr, wxTheApp);
  EXPECT_EQ(0, host.NotifierCount());
  EXPECT_EQ((std::vector<std::string>{"SP Interface/Startup -> 0", "PS Photoshop/Do It -> 0",
                                      "SP Interface/About -> 0", "SP Interface/Shutdown -> 0"}),
            recorder.Lines("message"));
  for (const auto& h : host.HeldSuites())
    EXPECT_EQ(h.first.find("Handle") != std::string::npos ? 1 : 0, h.second) << h.first;
  // The user's preferences file was made under the user's folder.
  EXPECT_TRUE(wxFileName::DirExists(wxString::FromUTF8(dir + "/config")));
}

int RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A tavhost child of the script tests: under a cap on its address space (its malloc arenas
// bounded, so that the cap measures what it uses) and a short time limit, so that a script read
// without bound or a wait without end fails the test at once instead of taking the machine's
// memory or blocking the suite for minutes. Sanitizer builds reserve terabytes of address space
// for their shadow memory: only the time limit holds there.
int RunCapped(const std::string& command) {
  constexpr rlim_t kAddressSpace = rlim_t(2) << 30;  // a run takes about 270 MB
  constexpr int kSeconds = 60;
  const std::string limited = "MALLOC_ARENA_MAX=4 exec timeout -k 5 " + std::to_string(kSeconds) + " " + command;
  const pid_t pid = fork();
  if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const rlimit cap{kAddressSpace, kAddressSpace};
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(125);
#endif
    execl("/bin/sh", "sh", "-c", limited.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(PaletteBundleTest, TavhostPaletteStartsAndShutsThePaletteDownWithAFakeFilter) {
  const std::string tavhost = std::string(std::getenv("TAV_BINARY_DIR")) + "/standin/tavhost/tavhost";
  const std::string image = std::string(std::getenv("TAV_SOURCE_DIR")) + "/resources/samples/coffee.png";
  std::ofstream(dir + "/filter.txt") << "'dRes' intg 1\n'P001' TEXT \"str:SelectedFilter=lup3::Vignette\"\n";
  std::ofstream(dir + "/events.txt") << "# a user at work\nplay 'Dplc'\nplay lup3 " << dir << "/filter.txt 2\n"
                                     << "play 'GsnB'\nplay undo\nwait 20\n";
  const std::string record = dir + "/record.txt";
  ASSERT_EQ(0, RunCommand(tavhost + " palette " + image + " --show --fake-filter 5104 --events " + dir +
                   "/events.txt --plugins " + PluginsDir() + " --record " + record + " --filter-event lup3 > " + dir +
                   "/out.txt 2>&1"))
      << ReadFile(dir + "/out.txt");
  const std::string text = ReadFile(record);
  EXPECT_NE(std::string::npos, text.find("message SP Interface/Startup -> 0\n")) << text;
  EXPECT_NE(std::string::npos, text.find("notify 'Ntfy' null option 0\n")) << text;
  EXPECT_NE(std::string::npos, text.find("message PS Photoshop/Do It -> 0\n")) << text;
  EXPECT_NE(std::string::npos,
            text.find("play depth 0 'lup3' {'dRes' intg 1; 'P001' TEXT \"str:SelectedFilter=lup3::Vignette\"} "
                      "option 2 -> 0 result {'dRes' intg 5104; 'P001' TEXT \"str:SelectedFilter=lup3::Vignette\"}\n"))
      << text;
  EXPECT_NE(std::string::npos, text.find("notify 'GsnB' null option 0\n")) << text;
  EXPECT_NE(std::string::npos, text.find("message SP Interface/Shutdown -> 0\n")) << text;
}

// A script's file names are the rest of their lines, spaces and all: the image opened, the
// descriptor played and notified (before play's option), and the document saved.
TEST_F(PaletteBundleTest, AScriptsFileNamesMayHoldSpaces) {
  const std::string tavhost = std::string(std::getenv("TAV_BINARY_DIR")) + "/standin/tavhost/tavhost";
  const std::string image = std::string(std::getenv("TAV_SOURCE_DIR")) + "/resources/samples/coffee.png";
  std::filesystem::copy_file(image, dir + "/my photo.png");
  std::ofstream(dir + "/my filter.txt") << "'dRes' intg 1\n'P001' TEXT \"str:SelectedFilter=lup3::Vignette\"\n";
  std::ofstream(dir + "/events.txt") << "open " << dir << "/my photo.png\n"
                                     << "play lup3 " << dir << "/my filter.txt 2\n"
                                     << "notify 'GsnB'   " << dir << "/my filter.txt  \n"
                                     << "save " << dir << "/my picture.png\n"
                                     << "save  " << dir << "/two  spaces.png\n";
  const std::string record = dir + "/record.txt";
  ASSERT_EQ(0, RunCapped(tavhost + " palette " + image + " --headless --fake-filter 5104 --events " + dir +
                         "/events.txt --plugins " + PluginsDir() + " --record " + record + " --filter-event lup3 > " +
                         dir + "/out.txt 2>&1"))
      << ReadFile(dir + "/out.txt");
  const std::string text = ReadFile(record);
  EXPECT_NE(std::string::npos,
            text.find("play depth 0 'lup3' {'dRes' intg 1; 'P001' TEXT \"str:SelectedFilter=lup3::Vignette\"} "
                      "option 2 -> 0"))
      << text;
  EXPECT_NE(std::string::npos,
            text.find("notify 'GsnB' {'dRes' intg 1; 'P001' TEXT \"str:SelectedFilter=lup3::Vignette\"}"))
      << text;
  for (const char* saved : {"/my picture.png", "/two  spaces.png"}) {
    SCOPED_TRACE(saved);
    EXPECT_EQ(600, standin::ReadImageFile(dir + saved).layer.width);
  }
}

// `play CODE [DESCRIPTOR-FILE|-] [OPTION]`: "-" stands for no descriptor, and the option is the last
// word when it is a whole number (a sign too) after something else; the rest is the file's name, a
// lone number too. Each line plays what it says (the record shows the descriptor and the option
// the event was played with), or ends the run naming the line and what it could not read.
TEST_F(PaletteBundleTest, APlayLineTakesADescriptorFileOrADashAndAnOption) {
  const std::string tavhost = std::string(std::getenv("TAV_BINARY_DIR")) + "/standin/tavhost/tavhost";
  const std::string image = std::string(std::getenv("TAV_SOURCE_DIR")) + "/resources/samples/coffee.png";
  const std::string filter = dir + "/filter.txt";
  std::ofstream(filter) << "'dRes' intg 1\n'P001' TEXT \"str:SelectedFilter=lup3::Vignette\"\n";
  const std::string played = "{'dRes' intg 1; 'P001' TEXT \"str:SelectedFilter=lup3::Vignette\"}";
  const struct {
    std::string line;
    std::string said;  // the record's line of the play; where the run fails, its message
  } kCases[] = {
      {"play 'GsnB'", "play depth 0 'GsnB' null option 0 -> 0"},
      {"play 'GsnB' -", "play depth 0 'GsnB' null option 0 -> 0"},
      {"play 'GsnB' - 5", "play depth 0 'GsnB' null option 5 -> 0"},
      {"play 'GsnB' - -3", "play depth 0 'GsnB' null option -3 -> 0"},
      {"play 'GsnB' - +4", "play depth 0 'GsnB' null option 4 -> 0"},
      {"play lup3 " + filter, "play depth 0 'lup3' " + played + " option 0 -> 0"},
      {"play lup3 " + filter + " -2", "play depth 0 'lup3' " + played + " option -2 -> 0"},
      {"play 'GsnB' 7", "events.txt:1: cannot open 7: No such file or directory"},
      {"play 'GsnB' - 5x", "events.txt:1: cannot open - 5x: No such file or directory"},
      {"play", "events.txt:1: unknown event line \"play\""},
  };
  const std::string record = dir + "/record.txt";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    std::ofstream(dir + "/events.txt") << c.line << "\n";
    std::remove(record.c_str());
    const bool fails = c.said.compare(0, 11, "events.txt:") == 0;
    EXPECT_EQ(fails ? 4 : 0, RunCapped(tavhost + " palette " + image + " --headless --fake-filter 5104 --events " +
                                       dir + "/events.txt --plugins " + PluginsDir() + " --record " + record +
                                       " --filter-event lup3 > " + dir + "/out.txt 2>&1"))
        << ReadFile(dir + "/out.txt");
    if (fails) {
      EXPECT_NE(std::string::npos, ReadFile(dir + "/out.txt").find("tavhost: " + dir + "/" + c.said + "\n"))
          << ReadFile(dir + "/out.txt");
    } else {
      EXPECT_NE(std::string::npos, ReadFile(record).find("\n" + c.said)) << ReadFile(record);
    }
  }
}

// The built plug-ins' tree with a section file of its own beside the palette's folder: the
// palette offers Foliage, run by the event 'lup3'. The palette's folder is a copy (the palette
// finds its sections from where its bundle really lies), the rest links.
std::string PluginsWithFoliageSection(const std::string& dir) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(dir) / "plugins";
  fs::create_directories(root);
  for (const auto& e : fs::directory_iterator(PluginsDir())) {
    if (e.path().extension() == ".config") continue;  // only this test's own section
    if (e.path().filename() == "DaubKit") fs::copy(e.path(), root / "DaubKit", fs::copy_options::recursive);
    else fs::create_symlink(e.path(), root / e.path().filename());
  }
  std::ofstream(root / "foliage.config")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><localization><language>en</language><twirler>"
         "<caption>Nature</caption><tab><tabcaption>Nature</tabcaption><filter><id>lup3zurovivu</id>"
         "<psid>1819635763</psid><name>Foliage</name><param name=\"SelectedFilter\"><string>lup3::Foliage</string>"
         "</param></filter></tab></twirler></localization><arch><m64>yes</m64></arch></root>\n";
  return root.string();
}

// Samples of `a` and `b` that differ inside (or outside) the rectangle.
size_t Differences(const standin::Image& a, const standin::Image& b, int x0, int y0, int x1, int y1, bool inside) {
  size_t n = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if ((x >= x0 && x < x1 && y >= y0 && y < y1) != inside) continue;
      for (int p = 0; p < 3; ++p) n += a.planes[size_t(p)].At(x, y) != b.planes[size_t(p)].At(x, y);
    }
  }
  return n;
}

// Foliage run through the palette out of process on the sample photo: from a button of the
// palette, applied whole; and from the host's own menu ended with Brush, painted in on part of
// the image and applied. The result is the filter's own inside what was painted and the original
// photo outside.
TEST_F(PaletteBundleTest, TavhostPaletteRunsFoliageAndKeepsItWherePaintedIn) {
  const std::string tavhost = std::string(std::getenv("TAV_BINARY_DIR")) + "/standin/tavhost/tavhost";
  const std::string photo = std::string(std::getenv("TAV_SOURCE_DIR")) + "/resources/samples/astronaut.png";
  const std::string plugins = PluginsWithFoliageSection(dir);
  ASSERT_EQ(0, RunCommand(tavhost + " run " + photo + " " + dir + "/reference.png --filter lup3::Foliage --plugins " +
                          PluginsDir() + " > " + dir + "/run.txt 2>&1"))
      << ReadFile(dir + "/run.txt");
  const standin::Image original = standin::ReadImageFile(photo).layer;
  const standin::Image reference = standin::ReadImageFile(dir + "/reference.png").layer;
  const int x0 = 96, y0 = 160, x1 = 352, y1 = 384;
  ASSERT_GT(Differences(original, reference, x0, y0, x1, y1, true), 1000u);  // Foliage shows there
  ASSERT_GT(Differences(original, reference, x0, y0, x1, y1, false), 1000u);

  std::ofstream(dir + "/brush.txt") << "'dRes' intg 5102\n'P001' TEXT \"str:SelectedFilter=lup3::Foliage\"\n";
  std::ofstream(dir + "/events.txt") << "palette run 0 0\nsave " << dir << "/whole.png\nopen " << photo << "\n"
                                     << "notify lup3 " << dir << "/brush.txt\npalette state\n"
                                     << "paint " << x0 << " " << y0 << " " << x1 - x0 << " " << y1 - y0 << "\n"
                                     << "palette apply\nsave " << dir << "/painted.png\n";
  const std::string record = dir + "/record.txt";
  ASSERT_EQ(0, RunCommand(tavhost + " palette " + photo + " --headless --events " + dir + "/events.txt --plugins " +
                          plugins + " --filter-event lup3 --record " + record + " > " + dir + "/out.txt 2>&1"))
      << ReadFile(dir + "/out.txt");
  const std::string out = ReadFile(dir + "/out.txt");
  EXPECT_NE(std::string::npos, out.find("palette run 0 0 -> status 0 state 0\n")) << out;
  EXPECT_NE(std::string::npos, out.find("palette state -> state 2 section 0 filter 0\n")) << out;
  EXPECT_NE(std::string::npos, out.find("palette apply -> status 0\n")) << out;

  const standin::Image whole = standin::ReadImageFile(dir + "/whole.png").layer;
  EXPECT_EQ(0u, Differences(whole, reference, 0, 0, 0, 0, false));
  const standin::Image painted = standin::ReadImageFile(dir + "/painted.png").layer;
  EXPECT_EQ(0u, Differences(painted, reference, x0, y0, x1, y1, true));
  EXPECT_EQ(0u, Differences(painted, original, x0, y0, x1, y1, false));

  // The palette's own plays were nested and none came back to it.
  const std::string text = ReadFile(record);
  EXPECT_EQ(std::string::npos, text.find("notify 'lup3' {'dRes' intg 1")) << text;
  EXPECT_NE(std::string::npos, text.find("play depth 1 'lup3' {'dRes' intg 1; 'P001'")) << text;
}

// A section file another program holds (an flock, as a writer takes) all the while: the palette,
// which never writes it, reads it all the same, and its filter runs from the palette.
TEST_F(PaletteBundleTest, ASectionFileAnotherProgramHoldsIsReadAndItsFilterRuns) {
  const std::string tavhost = std::string(std::getenv("TAV_BINARY_DIR")) + "/standin/tavhost/tavhost";
  const std::string image = std::string(std::getenv("TAV_SOURCE_DIR")) + "/resources/samples/coffee.png";
  const std::string plugins = PluginsWithFoliageSection(dir);
  const int held = open((plugins + "/foliage.config").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(0, flock(held, LOCK_EX));
  std::ofstream(dir + "/events.txt") << "palette run 0 0\n";
  const int code = RunCommand(tavhost + " palette " + image + " --headless --fake-filter 5104 --events " + dir +
                              "/events.txt --plugins " + plugins + " --filter-event lup3 > " + dir + "/out.txt 2>&1");
  close(held);
  const std::string out = ReadFile(dir + "/out.txt");
  EXPECT_EQ(0, code) << out;
  EXPECT_NE(std::string::npos, out.find("palette run 0 0 -> status 0")) << out;
  EXPECT_EQ(std::string::npos, out.find("foliage.config")) << out;
}

// A small piece of the sample photo, as the palette's fixtures are cut from it.
standin::Image SamplePiece(int width, int height) {
  const standin::Image photo =
      standin::ReadImageFile(std::string(std::getenv("TAV_SOURCE_DIR")) + "/resources/samples/astronaut.png").layer;
  standin::Image piece = standin::Image::Make(width, height, 8, kPlColourRGB, false);
  for (size_t p = 0; p < 3; ++p)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) piece.planes[p].Set(x, y, photo.planes[p].At(200 + 3 * x, 100 + 3 * y));
  return piece;
}

// Pictures of every depth and mode saved by the palette with nothing done, by a script's `save` and
// by --save: the same depth and mode, pixel for pixel, and no alpha where the picture had none. A
// CMYK or Lab document saved as a PNG goes into it as RGB, said in one line.
TEST_F(PaletteBundleTest, APictureSavedWithNothingDoneKeepsItsDepthAndMode) {
  const std::string tavhost = std::string(std::getenv("TAV_BINARY_DIR")) + "/standin/tavhost/tavhost";
  const standin::Image rgb = SamplePiece(24, 16);
  standin::Image withAlpha = standin::ConvertDepth(standin::ConvertImage(rgb, kPlColourGrey), 16);
  withAlpha.alpha = standin::Plane(24, 16, 16, 32768);
  withAlpha.alpha->Set(3, 4, 1000);
  const struct {
    const char* name;
    standin::Image image;
  } cases[] = {
      {"rgb16.tif", standin::ConvertDepth(rgb, 16)},
      {"grey8.png", standin::ConvertImage(rgb, kPlColourGrey)},
      {"cmyk8.tif", standin::ConvertImage(rgb, kPlColourCMYK)},
      {"rgb8.png", rgb},
      {"greyalpha16.png", withAlpha},
      {"lab16.tif", standin::ConvertImage(standin::ConvertDepth(rgb, 16), kPlColourLab)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = dir + "/" + c.name, ext = in.substr(in.rfind('.'));
    standin::WriteOptions keepMode;  // a Lab TIFF stays Lab
    keepMode.keepMode = true;
    standin::WriteImageFile(in, c.image, keepMode);
    std::ofstream(dir + "/events.txt") << "save " << dir << "/scripted" << ext << "\nsave " << dir << "/as.png\nsave "
                                       << dir << "/AS.PNG\n";
    ASSERT_EQ(0, RunCommand(tavhost + " palette " + in + " --headless --fake-filter 5104 --filter-event lup3 --events " +
                            dir + "/events.txt --plugins " + PluginsDir() + " --save " + dir + "/saved" + ext + " > " +
                            dir + "/out.txt 2> " + dir + "/err.txt"))
        << ReadFile(dir + "/out.txt") << ReadFile(dir + "/err.txt");
    const standin::Image read = standin::ReadImageFile(in).layer;
    ASSERT_EQ(c.image.colour, read.colour);
    for (const char* saved : {"/scripted", "/saved"}) {
      const standin::Image out = standin::ReadImageFile(dir + saved + ext).layer;
      EXPECT_EQ(read.bits, out.bits) << saved;
      EXPECT_EQ(read.colour, out.colour) << saved;
      EXPECT_EQ(read.alpha.has_value(), out.alpha.has_value()) << saved;
      EXPECT_TRUE(out == read) << saved;
    }
    const std::string err = ReadFile(dir + "/err.txt");
    if (c.image.colour == kPlColourCMYK || c.image.colour == kPlColourLab) {
      const std::string mode = c.image.colour == kPlColourLab ? "Lab" : "CMYK";
      for (const char* png : {"/as.png", "/AS.PNG"}) {
        EXPECT_NE(std::string::npos,
                  err.find("tavhost: " + dir + png + ": a PNG holds no " + mode +
                           "; the document is saved in RGB (a .tif name keeps it)\n"))
            << err;
        EXPECT_EQ(kPlColourRGB, standin::ReadImageFile(dir + png).layer.colour);
      }
    } else {
      EXPECT_EQ(std::string::npos, err.find("tavhost:")) << err;
    }
  }
}

// A picture without alpha that the user erases in part is saved with alpha, said in one line
// before it is written; its depth stays.
TEST_F(PaletteBundleTest, APictureMadeTransparentIsSavedWithAlphaAndSaidSo) {
  const std::string tavhost = std::string(std::getenv("TAV_BINARY_DIR")) + "/standin/tavhost/tavhost";
  const std::string in = dir + "/photo16.tif";
  standin::WriteImageFile(in, standin::ConvertDepth(SamplePiece(8, 6), 16));
  std::ofstream(dir + "/eraser.txt") << "'null' refr [class 'ErTl']\n";
  std::ofstream(dir + "/events.txt") << "play slct " << dir << "/eraser.txt\npaint 0 0 2 3\nsave " << dir
                                     << "/erased.tif\n";
  ASSERT_EQ(0, RunCommand(tavhost + " palette " + in + " --headless --fake-filter 5104 --filter-event lup3 --events " +
                          dir + "/events.txt --plugins " + PluginsDir() + " > " + dir + "/out.txt 2> " + dir +
                          "/err.txt"))
      << ReadFile(dir + "/out.txt") << ReadFile(dir + "/err.txt");
  EXPECT_NE(std::string::npos, ReadFile(dir + "/err.txt").find("tavhost: " + dir + "/erased.tif: the document is "
                                                              "transparent in places; it is saved with an alpha "
                                                              "channel, which the picture it opened had not\n"))
      << ReadFile(dir + "/err.txt");
  const standin::Image erased = standin::ReadImageFile(dir + "/erased.tif").layer;
  EXPECT_EQ(16, erased.bits);
  ASSERT_TRUE(erased.alpha);
  EXPECT_EQ(0, erased.alpha->At(1, 2));
  EXPECT_EQ(32768, erased.alpha->At(2, 2));
}

// The line that says a mode is not kept comes before the file is written: saved into a FIFO that
// nobody reads yet, the palette says so and only then waits for a reader.
TEST_F(PaletteBundleTest, TheLineThatSaysAModeIsNotKeptComesBeforeTheWrite) {
  const std::string tavhost = std::string(std::getenv("TAV_BINARY_DIR")) + "/standin/tavhost/tavhost";
  const std::string in = dir + "/cmyk.tif", fifo = dir + "/as.png";
  standin::WriteImageFile(in, standin::ConvertImage(SamplePiece(8, 6), kPlColourCMYK));
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::ofstream(dir + "/events.txt") << "save " << fifo << "\n";
  FILE* err = popen((tavhost + " palette " + in + " --headless --events " + dir + "/events.txt --plugins " +
                     PluginsDir() + " 2>&1 >/dev/null").c_str(),
                    "r");
  ASSERT_TRUE(err);
  std::string line;
  struct pollfd p {fileno(err), POLLIN, 0};
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, 60000) > 0) {
    char c = 0;
    if (::read(p.fd, &c, 1) != 1) break;
    line += c;
  }
  EXPECT_EQ("tavhost: " + fifo + ": a PNG holds no CMYK; the document is saved in RGB (a .tif name keeps it)\n", line);
  std::ifstream reader(fifo, std::ios::binary);  // lets the write go on
  const std::string png((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  const int status = pclose(err);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ("\x89PNG", png.substr(0, 4));
}

// Foliage run from the palette's button on a 16-bit picture: the filter gets the layer as a run of
// the file gives it, and the palette saves the 16-bit picture that run writes.
TEST_F(PaletteBundleTest, FoliageFromThePaletteOnASixteenBitPictureIsWhatARunWrites) {
  const std::string tavhost = std::string(std::getenv("TAV_BINARY_DIR")) + "/standin/tavhost/tavhost";
  const std::string in = dir + "/photo16.tif";
  standin::WriteImageFile(in, standin::ConvertDepth(SamplePiece(48, 32), 16));
  ASSERT_EQ(0, RunCommand(tavhost + " run " + in + " " + dir + "/reference.tif --filter lup3::Foliage --plugins " +
                          PluginsDir() + " > " + dir + "/run.txt 2>&1"))
      << ReadFile(dir + "/run.txt");
  std::ofstream(dir + "/events.txt") << "palette run 0 8\nsave " << dir << "/whole.tif\n";
  ASSERT_EQ(0, RunCommand(tavhost + " palette " + in + " --headless --events " + dir + "/events.txt --plugins " +
                          PluginsDir() + " > " + dir + "/out.txt 2>&1"))
      << ReadFile(dir + "/out.txt");
  EXPECT_NE(std::string::npos, ReadFile(dir + "/out.txt").find("palette run 0 8 -> status 0 state 0\n"))
      << ReadFile(dir + "/out.txt");
  const standin::Image reference = standin::ReadImageFile(dir + "/reference.tif").layer;
  const standin::Image whole = standin::ReadImageFile(dir + "/whole.tif").layer;
  ASSERT_EQ(16, reference.bits);
  EXPECT_EQ(16, whole.bits);
  EXPECT_FALSE(whole.alpha);
  EXPECT_TRUE(whole == reference);
  EXPECT_FALSE(reference == standin::ReadImageFile(in).layer) << "Foliage changes the picture";
}

// On a limited host the effect lies under a copy of the photo; erasing that copy on part of the
// image and applying keeps Foliage there and the photo elsewhere, all copies merged away.
TEST_F(PaletteBundleTest, TavhostPaletteOnALimitedHostKeepsFoliageWhereErased) {
  const std::string tavhost = std::string(std::getenv("TAV_BINARY_DIR")) + "/standin/tavhost/tavhost";
  const std::string photo = std::string(std::getenv("TAV_SOURCE_DIR")) + "/resources/samples/astronaut.png";
  const std::string plugins = PluginsWithFoliageSection(dir);
  ASSERT_EQ(0, RunCommand(tavhost + " run " + photo + " " + dir + "/reference.png --filter lup3::Foliage --plugins " +
                          PluginsDir() + " > " + dir + "/run.txt 2>&1"))
      << ReadFile(dir + "/run.txt");
  const int x0 = 40, y0 = 20, x1 = 300, y1 = 200;
  std::ofstream(dir + "/brush.txt") << "'dRes' intg 5102\n'P001' TEXT \"str:SelectedFilter=lup3::Foliage\"\n";
  std::ofstream(dir + "/events.txt") << "notify lup3 " << dir << "/brush.txt\npalette state\n"
                                     << "paint " << x0 << " " << y0 << " " << x1 - x0 << " " << y1 - y0 << "\n"
                                     << "palette apply\nsave " << dir << "/erased.png\n";
  const std::string record = dir + "/record.txt";
  ASSERT_EQ(0, RunCommand(tavhost + " palette " + photo + " --headless --host-limits limited --events " + dir +
                          "/events.txt --plugins " + plugins + " --filter-event lup3 --record " + record + " > " +
                          dir + "/out.txt 2>&1"))
      << ReadFile(dir + "/out.txt");
  const std::string out = ReadFile(dir + "/out.txt");
  EXPECT_NE(std::string::npos, out.find("palette state -> state 2 section 0 filter 0\n")) << out;
  EXPECT_NE(std::string::npos, out.find("palette apply -> status 0\n")) << out;

  const standin::Image original = standin::ReadImageFile(photo).layer;
  const standin::Image reference = standin::ReadImageFile(dir + "/reference.png").layer;
  const standin::Image erased = standin::ReadImageFile(dir + "/erased.png").layer;
  ASSERT_GT(Differences(original, reference, x0, y0, x1, y1, true), 1000u);
  EXPECT_EQ(0u, Differences(erased, reference, x0, y0, x1, y1, true));
  EXPECT_EQ(0u, Differences(erased, original, x0, y0, x1, y1, false));
  const std::vector<std::string> docs = [&] {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(record));
    for (std::string line; std::getline(in, line);)
      if (line.compare(0, 4, "doc ") == 0) lines.push_back(line.substr(4, line.find(" | ") - 4));
    return lines;
  }();
  ASSERT_FALSE(docs.empty());
  EXPECT_EQ("Background*", docs.back());
}

}  // namespace

namespace {

// The filter plug-in's event played out of process: the child runs the real filter on the
// layer's pixels and answers its status, result descriptor and pixels.
TEST(FilterServer, TheFilterRunsInAChildAndAnswersPixelsAndItsDescriptor) {
  const std::string tavhost = std::string(std::getenv("TAV_BINARY_DIR")) + "/standin/tavhost/tavhost";
  standin::FilterRunner runner = standin::OutOfProcessFilter(tavhost, PluginsDir() + "/lup3zurovivu.plugin");
  standin::Image layer = standin::Image::Make(64, 48, 8, kPlColourRGB, true);
  for (standin::Plane& p : layer.planes) p.bytes().assign(p.bytes().size(), 200);
  standin::Descriptor played;
  played.Put(FourCC("P001"), standin::Text{"str:SelectedFilter=lup3::Vignette"});
  std::optional<standin::Descriptor> result;
  for (int run = 0; run < 2; ++run) {  // one child serves every play
    standin::Image pixels = layer;
    result.reset();
    ASSERT_EQ(0, runner(&played, kPlDialogDontDisplay, &pixels, &result));
    ASSERT_TRUE(result);
    EXPECT_EQ(5104, result->GetInteger(FourCC("dRes")).value_or(0));
    EXPECT_EQ("str:SelectedFilter=lup3::Vignette", result->GetText(FourCC("p000")).value_or(""));
    // A vignette changes the corners and leaves the centre.
    EXPECT_NE(200, pixels.planes[0].At(0, 0));
    EXPECT_EQ(200, pixels.planes[0].At(32, 24));
    ASSERT_TRUE(pixels.alpha);
    EXPECT_EQ(255, pixels.alpha->At(0, 0));
  }
}

// A play that shows the filter's dialog: the child answers it as the host was told.
TEST(FilterServer, TheFiltersDialogIsAnsweredAsTheHostWasTold) {
  const std::string tavhost = std::string(std::getenv("TAV_BINARY_DIR")) + "/standin/tavhost/tavhost";
  // The dialog's OK applies to the layer itself only when the user's "Layer" preference is 0 (a
  // fresh user gets a new layer, which a play outside caller mode does not render).
  const OwnUserFolder user;
  std::filesystem::create_directories(user.dir + "/config");
  std::ofstream(user.dir + "/config/com.tavsoftware.lup3zurovivu.prefs") << "Layer=0\n";
  standin::FilterRunner runner =
      standin::OutOfProcessFilter(tavhost, PluginsDir() + "/lup3zurovivu.plugin", {"--answer", "default"});
  standin::Image pixels = standin::Image::Make(64, 48, 8, kPlColourRGB, true);
  for (standin::Plane& p : pixels.planes) p.bytes().assign(p.bytes().size(), 200);
  standin::Descriptor played;
  played.Put(FourCC("P001"), standin::Text{"str:SelectedFilter=lup3::Vignette"});
  std::optional<standin::Descriptor> result;
  ASSERT_EQ(0, runner(&played, kPlDialogDisplay, &pixels, &result));
  ASSERT_TRUE(result);
  EXPECT_EQ("str:SelectedFilter=lup3::Vignette", result->GetText(FourCC("p000")).value_or(""));
  EXPECT_NE(200, pixels.planes[0].At(0, 0));
}

// Each request is a call of its own: the scripted answers its dialogs took are counted afresh,
// so requests that each stay within the bound all run, however many came before. The test filter
// counts the answers its Start is told to, as the toolkit layer counts each one it gives.
TEST(FilterServer, EachRequestCountsItsDialogsAnswersAfresh) {
  const std::string binary = std::getenv("TAV_BINARY_DIR");
  standin::FilterRunner runner =
      standin::OutOfProcessFilter(binary + "/standin/tavhost/tavhost", binary + "/test-plugins/tavtestfilter.plugin");
  const struct {
    int answers;
    int16_t status;  // -1: the test filter's run ended as one with endless answers would
  } kRequests[] = {{60, 0}, {60, 0}, {100, 0}, {101, -1}, {100, 0}};
  for (const auto& r : kRequests) {
    SCOPED_TRACE(r.answers);
    standin::Image pixels = standin::Image::Make(8, 8, 8, kPlColourRGB, false);
    standin::Descriptor played;
    played.Put(FourCC("P001"), standin::Text{"int:answers=" + std::to_string(r.answers)});
    std::optional<standin::Descriptor> result;
    EXPECT_EQ(r.status, runner(&played, kPlDialogDontDisplay, &pixels, &result));
  }
}

// The children of this process whose command line holds `word` as a whole argument, by process id,
// each with its state letter ('Z': ended and not reaped).
std::map<pid_t, char> Children(const std::string& word) { return tavtest::ChildrenWith(word); }

std::map<pid_t, char> FilterServers() { return Children("filter-server"); }

// A filter process that ends while it runs a play (it crashes) or between plays (it is killed) is
// reaped at once, never left a zombie. The play it did not answer fails, said in one line naming
// how it ended; the next play runs in a new process, and one that ended between plays is replaced
// without a word.
TEST(FilterServer, AFilterProcessThatEndsIsReapedAndTheNextPlayStartsANewOne) {
  const std::string binary = std::getenv("TAV_BINARY_DIR");
  std::vector<std::string> said;
  standin::FilterRunner runner =
      standin::OutOfProcessFilter(binary + "/standin/tavhost/tavhost", binary + "/test-plugins/tavtestfilter.plugin",
                                  {}, [&](const std::string& message) { said.push_back(message); });
  auto play = [&](int crash) {
    standin::Image pixels = standin::Image::Make(8, 8, 8, kPlColourRGB, false);
    standin::Descriptor played;
    played.Put(FourCC("P001"), standin::Text{"int:crash=" + std::to_string(crash)});
    std::optional<standin::Descriptor> result;
    return runner(&played, kPlDialogDontDisplay, &pixels, &result);
  };
  ASSERT_EQ(0, play(0));
  const std::map<pid_t, char> first = FilterServers();
  ASSERT_EQ(1u, first.size());

  EXPECT_EQ(standin::kAutoErrFilterFailed, play(SIGKILL));
  EXPECT_EQ(std::vector<std::string>{"the filter's process was killed by signal 9 (Killed) during a filter run; the "
                                     "run failed, and the next one starts a new process"},
            said);
  EXPECT_TRUE(FilterServers().empty()) << "the process that crashed was not reaped";
  ASSERT_EQ(0, play(0));
  const std::map<pid_t, char> second = FilterServers();
  ASSERT_EQ(1u, second.size());
  EXPECT_NE(first.begin()->first, second.begin()->first);

  // Played at once, before its thread can have reaped it: still ended between plays.
  ASSERT_EQ(0, kill(second.begin()->first, SIGKILL));
  const std::string entry = "/proc/" + std::to_string(second.begin()->first);
  // Until it is dead, reaped or not: waitable without being reaped here, or already reaped. Neither
  // an empty command line nor a zombie main thread says so: its other threads may still be
  // ending, with its channel open.
  auto dead = [&] {
    siginfo_t info{};
    const int rc = waitid(P_PID, id_t(second.begin()->first), &info, WEXITED | WNOHANG | WNOWAIT);
    return rc != 0 || info.si_pid == second.begin()->first;
  };
  for (int tick = 0; tick < 600 && !dead(); ++tick) usleep(10000);
  EXPECT_EQ(0, play(0));
  bool reaped = false;
  for (int tick = 0; tick < 600 && !reaped; ++tick) {  // the bound only keeps a fault from hanging the suite
    reaped = !std::filesystem::exists(entry);           // gone from the process table, not a zombie
    if (!reaped) usleep(50000);
  }
  EXPECT_TRUE(reaped) << "the process killed between plays was not reaped";
  EXPECT_EQ(1u, said.size()) << said.back();
  const std::map<pid_t, char> third = FilterServers();
  ASSERT_EQ(1u, third.size());
  EXPECT_NE(second.begin()->first, third.begin()->first);
}

// Stand-ins for a filter process that fails a play: one that answers out of turn (a wrong mark, then
// it sleeps) is ended at once; one that closes its channel and ends a moment later is let end by
// itself, so that the line says how it ended. Either is reaped, and the play fails, said in one line.
TEST(FilterServer, AFilterProcessThatBreaksOffAPlayIsEndedOrLetEndAndSaidSo) {
  const OwnUserFolder folder;
  const struct {
    const char* what;
    const char* script;  // $3 is the channel's descriptor
    const char* said;
  } kCases[] = {
      {"it answers out of turn", "eval \"printf nope >&$3\"\nexec sleep 600\n",
       "the filter's process broke off a filter run (the filter server answered out of turn) and was ended; the run "
       "failed, and the next one starts a new process"},
      {"it closes its channel and ends", "eval \"exec $3>&-\"\nsleep 1\nexit 3\n",
       "the filter's process ended with exit code 3 during a filter run; the run failed, and the next one starts a "
       "new process"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string server = folder.dir + "/server";
    std::ofstream(server) << "#!/bin/sh\n" << c.script;
    ASSERT_EQ(0, chmod(server.c_str(), 0755));
    std::vector<std::string> said;
    standin::FilterRunner runner =
        standin::OutOfProcessFilter(server, "unused", {}, [&](const std::string& message) { said.push_back(message); });
    standin::Image pixels = standin::Image::Make(8, 8, 8, kPlColourRGB, false);
    std::optional<standin::Descriptor> result;
    std::future<int16_t> play =
        std::async(std::launch::async, [&] { return runner(nullptr, kPlDialogDontDisplay, &pixels, &result); });
    // A stand-in that sleeps ten minutes: a play still waiting long after the bound waits for it to
    // end by itself. It is then ended here, so that the suite goes on.
    if (play.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "the play waited for the process to end by itself";
      for (const auto& [pid, state] : Children("sleep")) kill(pid, SIGKILL);
    }
    EXPECT_EQ(standin::kAutoErrFilterFailed, play.get());
    EXPECT_EQ(std::vector<std::string>{c.said}, said);
    EXPECT_TRUE(Children("sleep").empty() && Children(server).empty()) << "the process was not ended and reaped";
  }
}

// A filter process that is stopped (SIGSTOP) answers nothing until somebody lets it go on, and
// nobody will: a play waiting for it gives it up once it stays stopped (it is ended, the play
// fails, said in one line), and a runner that goes while its process is stopped ends it. Neither
// waits for it, and no process is left behind, stopped or not. While it waits, a play serves its
// thread's loop, and refuses a play asked for from there.
TEST(FilterServer, AStoppedFilterProcessEndsThePlayAndDoesNotOutliveTheRunner) {
  const OwnUserFolder folder;
  const std::string server = folder.dir + "/server";
  // It stops itself: during the play once the request is in, or at once after its start.
  std::ofstream(server) << "#!/bin/sh\n[ \"$STOP_AT\" = start ] || eval \"head -c 4 <&$3\" >/dev/null\nkill -STOP $$\nexit 0\n";
  ASSERT_EQ(0, chmod(server.c_str(), 0755));
  auto stopped = [&] {
    for (const auto& [pid, state] : Children(server))
      if (state == 'T') return true;
    return false;
  };
  {
    SCOPED_TRACE("stopped during the play");
    setenv("STOP_AT", "play", 1);
    std::vector<std::string> said;
    standin::FilterRunner runner =
        standin::OutOfProcessFilter(server, "unused", {}, [&](const std::string& message) { said.push_back(message); });
    standin::Image pixels = standin::Image::Make(8, 8, 8, kPlColourRGB, false);
    std::optional<standin::Descriptor> result;
    // The play runs on a thread with a loop of its own, which it serves while it waits: a play asked
    // for from that loop meanwhile is refused (it would break into the exchange).
    int16_t nested = 0;
    std::future<int16_t> play = std::async(std::launch::async, [&] {
      GMainContext* context = g_main_context_new();
      g_main_context_push_thread_default(context);
      std::function<void()> again = [&] {
        standin::Image other = standin::Image::Make(8, 8, 8, kPlColourRGB, false);
        std::optional<standin::Descriptor> otherResult;
        nested = runner(nullptr, kPlDialogDisplay, &other, &otherResult);
      };
      GSource* timeout = g_timeout_source_new(100);
      g_source_set_callback(
          timeout, [](gpointer f) { return (*static_cast<std::function<void()>*>(f))(), gboolean(G_SOURCE_REMOVE); },
          &again, nullptr);
      g_source_attach(timeout, context);
      const int16_t status = runner(nullptr, kPlDialogDisplay, &pixels, &result);
      g_source_destroy(timeout);
      g_source_unref(timeout);
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
      return status;
    });
    if (play.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "the play waited for the stopped process";
      for (const auto& [pid, state] : Children(server)) kill(pid, SIGKILL);
    }
    EXPECT_EQ(standin::kAutoErrFilterFailed, play.get());
    EXPECT_EQ(standin::kAutoErrFilterFailed, nested) << "the play did not serve its thread's loop, or let a play in";
    EXPECT_EQ((std::vector<std::string>{"a filter run was asked for while another one was out; it was refused",
                                        "the filter's process was stopped during a filter run and did not answer; it "
                                        "was ended, the run failed, and the next one starts a new process"}),
              said);
    EXPECT_TRUE(Children(server).empty()) << "the stopped process was not ended and reaped";
  }
  {
    SCOPED_TRACE("stopped when the runner goes");
    setenv("STOP_AT", "start", 1);
    std::future<void> gone = std::async(std::launch::async, [&] {
      standin::FilterRunner runner = standin::OutOfProcessFilter(server, "unused");
      for (int tick = 0; tick < 600 && !stopped(); ++tick) usleep(50000);
      EXPECT_TRUE(stopped()) << "the stand-in never stopped";
    });
    if (gone.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "the runner waited for its stopped process";
      for (const auto& [pid, state] : Children(server)) kill(pid, SIGKILL);
    }
    gone.get();
    EXPECT_TRUE(Children(server).empty()) << "the stopped process outlived its runner";
  }
  unsetenv("STOP_AT");
}

// Each script line is a new action of the user's: the scripted answers the palette's dialogs took
// are counted afresh at each line. The counting plug-in stands in for the palette and counts the
// answers its command names, as the toolkit layer counts each one it gives.
TEST_F(PaletteBundleTest, EachScriptLineCountsItsDialogsAnswersAfresh) {
  const std::string binary = std::getenv("TAV_BINARY_DIR");
  const std::string photo = std::string(std::getenv("TAV_SOURCE_DIR")) + "/resources/samples/coffee.png";
  const struct {
    const char* script;
    int code;
    const char* said;
  } kCases[] = {
      {"palette answers 60\npalette answers 60\npalette answers 100\n", 0, "palette answers 100 -> counted 100\n"},
      {"palette answers 100\npalette answers 101\n", 4,
       "events.txt:2: palette answers 101: error: answer 101 brought the dialog back once too often\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    std::ofstream(dir + "/events.txt") << c.script;
    EXPECT_EQ(c.code, RunCapped(binary + "/standin/tavhost/tavhost palette " + photo +
                                " --headless --fake-filter 5104 --events " + dir + "/events.txt --plugins " + binary +
                                "/test-plugins/counting > " + dir + "/out.txt 2>&1"));
    EXPECT_NE(std::string::npos, ReadFile(dir + "/out.txt").find(c.said)) << ReadFile(dir + "/out.txt");
  }
}

// A script's numbers are 32-bit: a wider one or one with more after its digits ends the run with
// a message naming the line, never cut to its low 32 bits (4294967396 would paint at 100).
TEST_F(PaletteBundleTest, ScriptNumbersBeyond32BitsEndTheRunWithTheLine) {
  const std::string tavhost = std::string(std::getenv("TAV_BINARY_DIR")) + "/standin/tavhost/tavhost";
  const std::string photo = std::string(std::getenv("TAV_SOURCE_DIR")) + "/resources/samples/coffee.png";
  const struct {
    const char* line;
    const char* message;
  } kCases[] = {
      {"paint 4294967396 0 10 10", "number out of range in \"paint 4294967396 0 10 10\""},
      {"paint 0 0 10 -2147483649", "number out of range in \"paint 0 0 10 -2147483649\""},
      {"doit 4294967297", "number out of range in \"doit 4294967297\""},
      {"play 'GsnB' - 4294967296", "number out of range in \"play 'GsnB' - 4294967296\""},
      {"paint 1 2 3 4x", "bad number in \"paint 1 2 3 4x\""},
      // In range, the numbers are taken: no brush is out yet.
      {"paint 0 0 2147483647 -2147483648", "nothing to paint on with a brush or an eraser"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    std::ofstream(dir + "/events.txt") << c.line << "\n";
    EXPECT_EQ(4, RunCapped(tavhost + " palette " + photo + " --headless --events " + dir + "/events.txt --plugins " +
                            PluginsDir() + " > " + dir + "/out.txt 2>&1"));
    EXPECT_NE(std::string::npos, ReadFile(dir + "/out.txt").find(std::string("events.txt:1: ") + c.message))
        << ReadFile(dir + "/out.txt");
  }
}

std::string ZeroWaits(int n) {
  std::string lines;
  for (int i = 0; i < n; ++i) lines += "wait 0\n";
  return lines;
}

// Hostile scripts end the run with bad input (exit 4) and one message naming the file and line,
// their bytes shown escaped, as does a line whose file cannot be read or written or whose answer
// has none of the forms --answer takes; a script that is no regular file, or is too large, is
// refused before the palette starts.
TEST_F(PaletteBundleTest, HostileScriptsEndTheRunWithTheirPlace) {
  const std::string tavhost = std::string(std::getenv("TAV_BINARY_DIR")) + "/standin/tavhost/tavhost";
  const std::string photo = std::string(std::getenv("TAV_SOURCE_DIR")) + "/resources/samples/coffee.png";
  const std::string script = dir + "/events.txt";
  // Played descriptors whose str value the plug-in would not keep as stored.
  std::ofstream(dir + "/nul.txt") << "'P001' TEXT \"str:SelectedFilter=lup3::Fog\"\n"
                                  << "'P002' TEXT \"str:lup3::Fog.RedIntegral=zz\\x00zzz\"\n";
  std::ofstream(dir + "/latin.txt") << "'P001' TEXT \"str:lup3::Fog.RedIntegral=\\xE9t\\xE9\"\n";
  const struct {
    const char* what;
    std::string text;  // the script's text; or "folder", "/dev/zero", "sparse" for what --events names
    int code;
    std::string message;
  } kCases[] = {
      {"a huge wait", "wait 1e300", 4, "events.txt:1: wait takes milliseconds from 0 to 60000, not \"1e300\""},
      {"an endless wait", "wait inf", 4, "events.txt:1: wait takes milliseconds from 0 to 60000, not \"inf\""},
      {"no number", "wait nan", 4, "events.txt:1: wait takes milliseconds from 0 to 60000, not \"nan\""},
      {"a negative wait", "# waits\nwait -1", 4, "events.txt:2: wait takes milliseconds from 0 to 60000, not \"-1\""},
      {"more after the number", "wait 5ms", 4, "events.txt:1: wait takes milliseconds from 0 to 60000, not \"5ms\""},
      {"an unclosed quote", "wait 0\nplay '", 4, "events.txt:2: unclosed quote in \"play '\""},
      {"a NUL byte", std::string("paint 1\0 2 3 4", 14), 4, "events.txt:1: NUL byte in \"paint 1\\x00 2 3 4\""},
      {"an escape sequence", "bogus\x1b[31m", 4, "events.txt:1: unknown event line \"bogus\\x1B[31m\""},
      {"a quote in a comment", "# it's only a comment\nwait 0.5", 0, ""},
      {"a byte-order mark", "\xEF\xBB\xBFwait 0\nplay undo", 0, ""},
      {"CR LF line ends", "wait 0\r\nplay undo\r", 0, ""},
      {"blank lines, one of spaces, counted", "wait 0\n\n   \nwait -1", 4,
       "events.txt:4: wait takes milliseconds from 0 to 60000, not \"-1\""},
      {"a code of three characters", "play abc", 4, "events.txt:1: \"abc\" is not a four-character code"},
      {"a notify without a descriptor", "notify 'GsnB'", 0, ""},
      {"a mark past the start", "wait 0\n\xEF\xBB\xBFwait 0", 4, "events.txt:2: unknown event line \"\xEF\xBB\xBFwait 0\""},
      {"an unknown event", "play 'Dplc'\nplay 'Dplx'", 4, "events.txt:2: unknown event code 'Dplx'"},
      {"an unknown event with a control byte", "play 'Fl\x07 '", 4, "events.txt:1: unknown event code 'Fl\\x07 '"},
      {"a palette command with control bytes", "palette \x1b[2Jstate", 4,
       "events.txt:1: palette \\x1B[2Jstate: error: unknown command \"\\x1B[2Jstate\""},
      // An answer of the form --answer takes, or none.
      {"an answer", "answer default,key:Escape,click:Bar@10x50%", 0, ""},
      {"a drag and a click at one-digit points", "answer drag:Bar@1x2%-3x4,click:Bar@5x6", 0, ""},
      {"every key a dialog takes", "answer key:Return,key:Enter,key:Escape,key:Tab,key:Space,key:x", 0, ""},
      {"an answer of no form", "wait 0\nanswer bogus", 4,
       "events.txt:2: answer takes default, button:NAME, key:NAME, click:NAME@XxY or drag:NAME@XxY-XxY (several "
       "joined by commas), not \"bogus\""},
      {"an answer without its point", "answer click:Bar", 4,
       "events.txt:1: answer takes default, button:NAME, key:NAME, click:NAME@XxY or drag:NAME@XxY-XxY (several "
       "joined by commas), not \"click:Bar\""},
      {"an answer that names no window", "answer click:@1x2", 4,
       "events.txt:1: answer takes default, button:NAME, key:NAME, click:NAME@XxY or drag:NAME@XxY-XxY (several "
       "joined by commas), not \"click:@1x2\""},
      {"an answer of a key there is none of", "answer default,key:Bogus", 4,
       "events.txt:1: answer takes a key named Return, Enter, Escape, Tab or Space, or one character, not \"Bogus\" "
       "(in \"default,key:Bogus\")"},
      // Files a line names that cannot be read or written.
      // A file a line writes is checked before the palette starts.
      {"a save into a folder", "save " + dir, 4, "tavhost: cannot write " + dir + ": it is a folder"},
      {"a save whose name tells no format", "wait 0\nsave " + dir + "/o.jpg", 4,
       "tavhost: cannot tell the format of " + dir + "/o.jpg (use .png, .tif or .tiff)"},
      {"a picture into a folder", "palette picture " + dir, 4, "tavhost: cannot write " + dir + ": it is a folder"},
      {"a picture whose folder does not exist", "wait 0\npalette picture " + dir + "/none/p.png", 4,
       "tavhost: cannot write " + dir + "/none/p.png: its folder " + dir + "/none does not exist"},
      // A save when the document is closed.
      {"a save of no document", "play 'Cls '\nsave " + dir + "/closed.png", 4, "events.txt:2: no document to save"},
      // Each line writes its file on its own: one file may be saved twice.
      {"one file saved twice", "save " + dir + "/twice.png\nsave " + dir + "/twice.png", 0, ""},
      {"an image that is not there", "open " + dir + "/none.png", 4,
       "events.txt:1: cannot open " + dir + "/none.png: No such file or directory"},
      // Only a palette line names a picture: an image to open whose name reads as one is opened.
      {"an image named as a picture line", "open picture " + dir + "/none/p.png", 4,
       "events.txt:1: cannot open picture " + dir + "/none/p.png: No such file or directory"},
      {"a notified descriptor that is not there", "notify 'GsnB' " + dir + "/none.txt", 4,
       "events.txt:1: cannot open " + dir + "/none.txt: No such file or directory"},
      {"a played descriptor that does not read", "play 'GsnB' " + dir + "/events.txt", 4,
       "events.txt:1: " + dir + "/events.txt: not a descriptor: descriptor text line 1: unexpected 'play'"},
      {"a played descriptor whose str holds a NUL", "play 'GsnB' " + dir + "/nul.txt", 4,
       "events.txt:1: " + dir + "/nul.txt: the parameter lup3::Fog.RedIntegral holds the str value \"zz\\x00zzz\", "
       "which holds a NUL byte, so the plug-in would keep only \"zz\" of it; nothing was run"},
      {"a played descriptor whose str is not UTF-8", "play 'GsnB' " + dir + "/latin.txt 2", 4,
       "events.txt:1: " + dir + "/latin.txt: the parameter lup3::Fog.RedIntegral holds the str value \"\\xE9t\\xE9\", "
       "which is not UTF-8 text, so the plug-in would not keep it as given; nothing was run"},
      // Each zero wait is one pass over what is pending, never a wait on the toolkit.
      {"many zero waits", ZeroWaits(30000), 0, ""},
      {"a folder", "folder", 4, "cannot read " + dir + "/events: not a regular file"},
      {"a device", "/dev/zero", 4, "cannot read /dev/zero: not a regular file"},
      {"a 2 GB hole", "sparse", 4, "cannot read " + dir + "/events: larger than 1 MiB"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::system(("rm -rf '" + dir + "/events' '" + script + "'").c_str());
    std::string events = script;
    if (c.text == "/dev/zero") {
      events = c.text;
    } else if (c.text == "folder" || c.text == "sparse") {
      events = dir + "/events";
      if (c.text == "folder") {
        ASSERT_EQ(0, mkdir(events.c_str(), 0700));
      } else {
        std::ofstream(events) << "wait 1\n";
        ASSERT_EQ(0, truncate(events.c_str(), off_t(2) << 30));
      }
    } else {
      std::ofstream(script, std::ios::binary) << c.text << "\n";
    }
    EXPECT_EQ(c.code, RunCapped(tavhost + " palette " + photo + " --headless --events " + events + " --plugins " +
                                PluginsDir() + " > " + dir + "/out.txt 2>&1"));
    const std::string said = ReadFile(dir + "/out.txt");
    EXPECT_EQ(std::string::npos, said.find_first_of(std::string("\x1b\x07\0", 3))) << "a control byte went out raw";
    if (c.code == 0) {
      EXPECT_EQ(std::string::npos, said.find("tavhost:")) << said;
    } else {
      EXPECT_NE(std::string::npos, said.find(c.message + "\n")) << said;
      EXPECT_EQ(std::string::npos, said.find("-> error:")) << "a refusal said twice: " << said;
      EXPECT_EQ(std::string::npos, said.find("palette: started")) << said;
    }
  }
}

TEST_F(PaletteBundleTest, TwoHundredPlaysOnALargePhotoRunInBoundedMemory) {
  // Each play keeps an undo snapshot of the document (a 1600 x 1200 layer is 7.7 MB): kept without
  // bound, 200 of them pass 1.5 GB; the history keeps only the newest.
  const std::string tavhost = std::string(std::getenv("TAV_BINARY_DIR")) + "/standin/tavhost/tavhost";
  const std::string photo = dir + "/large.png";
  standin::Image image = standin::Image::Make(1600, 1200, 8, kPlColourRGB, false);
  for (standin::Plane& p : image.planes) p.bytes().assign(p.bytes().size(), 90);
  standin::WriteImageFile(photo, image);
  std::ofstream events(dir + "/events.txt");
  for (int i = 0; i < 200; ++i) events << "play 'GsnB'\n";
  events << "play undo\n";
  events.close();
  ASSERT_EQ(0, RunCommand(tavhost + " palette " + photo + " --headless --events " + dir + "/events.txt --plugins " +
                          PluginsDir() + " > " + dir + "/out.txt 2>&1"))
      << ReadFile(dir + "/out.txt");
  EXPECT_NE(std::string::npos, ReadFile(dir + "/out.txt").find("play undo -> 0")) << "the newest snapshot is kept";
  // The largest finished child of this process (the runs before this one are far smaller).
  struct rusage usage {};
  ASSERT_EQ(0, getrusage(RUSAGE_CHILDREN, &usage));
  EXPECT_LT(usage.ru_maxrss, 1L << 20) << "peak KiB";
}

}  // namespace
