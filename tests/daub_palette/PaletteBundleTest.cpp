// The built palette bundle in the stand-in's automation host, with the toolkit running: the
// messages of a whole life, a failed toolkit start, and `tavhost palette` from the command line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <wx/app.h>
#include <wx/filename.h>

#include "standin/automation/automation_host.h"
#include "standin/automation/filter_server.h"
#include "standin/engine/loader.h"

namespace {

using pl::FourCC;
using standin::AutomationHost;

std::string PluginsDir() { return std::getenv("TAV_PLUGINS_DIR"); }

class FailingApp : public wxApp {
 public:
  bool OnInit() override { return false; }
};
wxAppConsole* CreateFailingApp() { return new FailingApp; }

class PaletteBundleTest : public ::testing::Test {
 protected:
  PaletteBundleTest() : host(&recorder) {
    char pattern[] = "/tmp/daub_bundle_XXXXXX";
    dir = ::mkdtemp(pattern);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir + "/etc").c_str(), 1);
  }
  ~PaletteBundleTest() override { wxFileName::Rmdir(wxString::FromUTF8(dir), wxPATH_RMDIR_RECURSIVE); }

  std::string dir;
  standin::Recorder recorder;
  AutomationHost host;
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
  EXPECT_EQ(0, host.About());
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

}  // namespace
