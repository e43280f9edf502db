// The filter plug-in's entry end to end: tavhost loads the bundles, runs About, and runs, repeats
// and plays a filter on the sample photograph through the real entry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "standin/image_io.h"
#include "NearlyFullFolder.h"
#include "TestProcess.h"
#include "ToolkitComplaints.h"

// Last: Xlib's macros (None, Status, Bool) must not meet the other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "ShownWindowOf.h"

namespace {

using namespace standin;

using tavtest::Env;
using tavtest::ReadText;
using Result = tavtest::ProcessResult;

class PluginEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/entry-e2eXXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string P(const std::string& name) const { return dir + "/" + name; }

  // Runs tavhost with HOME in the test folder; `display` replaces DISPLAY when given.
  Result Host(const std::vector<std::string>& args, const char* display = nullptr) {
    std::vector<tavtest::EnvChange> env{{"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", nullptr}};
    if (display) env.emplace_back("DISPLAY", display);
    const Result r = tavtest::RunHost(args, P("stdout.txt"), P("stderr.txt"), env);
    tavtest::ExpectNoToolkitComplaintWhereShown(args, r.err);
    return r;
  }
  // Runs tavhost as Host does, but without DISPLAY and with no Xvfb (nothing at all) on the PATH;
  // a GUI library call that wants a display (a critical warning) ends the run.
  Result Headless(const std::vector<std::string>& args) {
    const std::string emptyPath = P("bin");
    mkdir(emptyPath.c_str(), 0755);
    return tavtest::RunHost(args, P("stdout.txt"), P("stderr.txt"),
                            {{"HOME", dir.c_str()},
                             {"XDG_CONFIG_HOME", nullptr},
                             {"DISPLAY", nullptr},
                             {"WAYLAND_DISPLAY", nullptr},
                             {"PATH", emptyPath.c_str()},
                             {"G_DEBUG", "fatal-criticals"}});
  }

  // A run whose --set is refused before the plug-in runs: exit 4, the message, nothing written and
  // the state file as it was ("" for none).
  void ExpectSetRefused(const std::string& filter, const std::string& set, const std::string& message,
                        const std::string& stateBefore) {
    const Result r = Host({"run", coffee, P("out.png"), "--plugin", product, "--filter", filter, "--state", P("state"),
                           "--set", set, "--record", P("record.txt")});
    EXPECT_EQ(4, r.code) << set << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(message)) << set << ": " << r.err;
    EXPECT_EQ(stateBefore, ReadText(P("state"))) << set;
    EXPECT_NE(0, access(P("out.png").c_str(), F_OK)) << set;
    EXPECT_NE(0, access(P("record.txt").c_str(), F_OK)) << set;
  }

  std::string dir;
  const std::string product = Env("TAV_PLUGINS_DIR") + "/lup3zurovivu.plugin";
  const std::string testBundle = Env("TAV_TEST_PLUGINS_DIR") + "/lup3entrytest.plugin";
  const std::string coffee = Env("TAV_SOURCE_DIR") + "/resources/samples/coffee.png";
};

size_t CountNotInverted(const Image& in, const Image& out) {
  if (in.width != out.width || in.height != out.height || in.planes.size() != out.planes.size()) return size_t(-1);
  size_t n = 0;
  for (size_t p = 0; p < in.planes.size(); ++p)
    for (int32_t y = 0; y < in.height; ++y)
      for (int32_t x = 0; x < in.width; ++x) n += out.planes[p].At(x, y) != in.MaxValue() - in.planes[p].At(x, y);
  return n;
}

TEST_F(PluginEndToEnd, AboutRunsThroughTheProductBundle) {
  // Answered by script: on the suite's display a person would be waited for.
  const Result r = Host({"about", "--plugin", product, "--record", P("about.txt"), "--answer", "default"});
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_NE(std::string::npos, ReadText(P("about.txt")).find("result 0 0"));
}

// The about window shows, is pictured, and its Close button (also its default answer) ends it.
TEST_F(PluginEndToEnd, AboutWindowIsPicturedAndClosedByItsButton) {
  for (const char* answer : {"button:TxtBtn", "default"}) {
    const Result r = Host({"about", "--plugin", product, "--screenshot", P("about.png"), "--answer", answer});
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("did not end the dialog")) << answer << ": " << r.err;
    const standin::Image picture = standin::ReadImageFile(P("about.png")).layer;
    EXPECT_EQ(449, picture.width) << answer;
    EXPECT_EQ(164, picture.planes[0].At(0, 0)) << "the window's frame";
    std::remove(P("about.png").c_str());
  }
}

// On a display a person may be looking at (one tavhost did not start), the About window stays until
// the person closes it, as the filter's dialog does with --show-dialog. The person's display is a
// server of the test's own: the suite's display belongs to the tests that send input there.
TEST_F(PluginEndToEnd, AboutOnAPersonsDisplayStaysUntilThePersonClosesIt) {
  const tavtest::PrivateXServer screen;
  ASSERT_FALSE(screen.Name().empty()) << "no X server could be started (is Xvfb installed?)";
  Display* x = XOpenDisplay(screen.Name().c_str());
  ASSERT_NE(nullptr, x);
  const std::string out = P("stdout.txt");
  const std::string tavhost = Env("TAVHOST");
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, STDOUT_FILENO);
    dup2(o, STDERR_FILENO);
    setenv("HOME", dir.c_str(), 1);
    setenv("DISPLAY", screen.Name().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    execl(tavhost.c_str(), tavhost.c_str(), "about", "--plugin", product.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  // The window of that process shown on the display (toolkit windows carry their process id), or
  // the process's end: whichever comes first, within a generous bound.
  Window shown = 0;
  int status = 0;
  bool ended = false;
  for (int tick = 0; tick < 1200 && !shown && !ended; ++tick) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) shown = tavtest::ShownWindowOf(x, pid);
    if (!shown && !ended) usleep(50000);
  }
  if (!shown && !ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_NE(0u, shown) << "no About window was shown: " << ReadText(out);
  // Shown, it stays: a scripted run would have pressed its default button at once. (Only a run
  // that wrongly ends by itself can fail here, so a loaded machine makes this no less steady.)
  for (int tick = 0; tick < 60 && !ended; ++tick) {
    usleep(50000);
    ended = waitpid(pid, &status, WNOHANG) == pid;
  }
  ASSERT_FALSE(ended) << "the About window ended by itself: " << ReadText(out);
  // The person closes it with the window's close command.
  tavtest::AskToClose(x, shown);
  for (int tick = 0; tick < 1200 && !ended; ++tick) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) usleep(50000);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  XCloseDisplay(x);
  ASSERT_TRUE(ended) << "closing the About window did not end the run";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(out);
  EXPECT_NE(std::string::npos, ReadText(out).find("about: com.tavsoftware.lup3zurovivu\n")) << ReadText(out);
}

// On a nearly full disk, or a read-only one (refused before the work), the about window's picture is
// an error (exit 4, one line with the reason), and nothing is left of it: neither a cut picture nor
// a temporary.
TEST_F(PluginEndToEnd, AWindowPictureThatCannotBeWrittenEndsTheRunWithOneLineAndLeavesNothing) {
  const std::string full = P("full");
  ASSERT_EQ(0, mkdir(full.c_str(), 0755));
  tavtest::NearlyFullFolder disk(full, 4096);
  if (!disk.Ready()) GTEST_SKIP() << "no file system can be mounted here (CI runs as root)";
  for (const char* why : {"No space left on device", "Read-only file system"}) {
    SCOPED_TRACE(why);
    if (std::string(why) == "Read-only file system") {
      ASSERT_TRUE(disk.MakeReadOnly());
    }
    const Result r = Host({"about", "--plugin", product, "--screenshot", full + "/about.png", "--answer", "default",
                           "--record", P("record.txt")});
    EXPECT_EQ(4, r.code) << r.err;
    // A folder the picture cannot be made in is refused before the window opens.
    const std::string line = std::string(why) == "Read-only file system"
                                 ? "tavhost: cannot write " + full + "/about.png: " + why + "\n"
                                 : "tavhost: cannot write the dialog's picture to " + full + "/about.png: " + why +
                                       "; nothing was written\n";
    const size_t at = r.err.find(line);
    EXPECT_NE(std::string::npos, at) << r.err;
    EXPECT_EQ(r.err.find("cannot write"), r.err.rfind("cannot write")) << "one line for one picture:\n" << r.err;
    EXPECT_NE(0, access(P("record.txt").c_str(), F_OK)) << "a run that failed writes none of its outputs";
    EXPECT_EQ("filler\n", tavtest::FolderNames(full));
  }
}

// A mistyped filter is refused whether or not the dialog is to be shown (the dialog would open on
// another filter): exit 3, the line that names the filters, nothing written.
TEST_F(PluginEndToEnd, AFilterThePlugInDoesNotHaveIsRefusedAlsoBeforeItsDialog) {
  for (const bool dialog : {false, true}) {
    SCOPED_TRACE(dialog ? "with the dialog" : "without the dialog");
    std::vector<std::string> args = {"run", coffee, P("out.png"), "--plugin", product, "--filter", "lup3::FilmEffects"};
    if (dialog) args.insert(args.end(), {"--show-dialog", "--answer", "button:OK", "--screenshot", P("dialog.png")});
    const Result r = Host(args);
    EXPECT_EQ(3, r.code) << r.err;
    // One line: the plug-in's code adds nothing to it.
    EXPECT_EQ("tavhost: the plug-in has no filter \"lup3::FilmEffects\"; did you mean lup3::FilmEffectsFT?\n", r.err);
    EXPECT_NE(0, access(P("out.png").c_str(), F_OK));
    EXPECT_NE(0, access(P("dialog.png").c_str(), F_OK)) << "no dialog was shown";
  }
}

// A dialog that ends with the palette's work writes none of the run's outputs; the line that says so
// names the dialog's picture, written as the dialog showed, and that picture is there.
TEST_F(PluginEndToEnd, TheLineOfARunThatWritesNothingNamesThePicturesItWrote) {
  const Result r = Host({"run", coffee, P("out.png"), "--plugin", product, "--filter", "lup3::Foliage", "--show-dialog",
                         "--answer", "button:OK", "--screenshot", P("dialog.png"), "--state", P("state"), "--record",
                         P("record.txt")});
  EXPECT_EQ(5, r.code) << r.err;  // OK's default is a separate layer, the palette's work
  EXPECT_NE(std::string::npos, r.err.find("tavhost: the dialog ended with 5103 (apply the effect to a separate layer), "
                                          "which only the palette carries out, so nothing was applied and no file "
                                          "was written but the dialog's picture " + P("dialog.png") + "; choose "))
      << r.err;
  EXPECT_EQ("dialog.png\nstderr.txt\nstdout.txt\n", tavtest::FolderNames(dir));
}

// `tavhost filters` lists every filter the bundle has, one a line: its ID, its name and its
// categories in the plug-in's language, needing no display; each ID runs.
TEST_F(PluginEndToEnd, FiltersListsEveryFilterWithItsNameAndCategories) {
  const Result r = Headless({"filters", "--plugin", product});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_EQ("", r.err);
  std::vector<std::string> ids, panels;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t'), second = line.find('\t', tab + 1);
    ASSERT_TRUE(tab != std::string::npos && second != std::string::npos && second > tab + 1 && second + 1 < line.size() &&
                line.find('\t', second + 1) == std::string::npos)
        << line;
    ids.push_back(line.substr(0, tab));
  }
  EXPECT_EQ(52u, ids.size()) << r.out;
  for (const auto& e : std::filesystem::directory_iterator(product + "/Resources/panels")) {
    std::string name = e.path().stem().string();
    panels.push_back(name.replace(name.find('.'), 1, "::"));
  }
  std::sort(ids.begin(), ids.end());
  std::sort(panels.begin(), panels.end());
  EXPECT_EQ(panels, ids);
  EXPECT_NE(std::string::npos, r.out.find("lup3::BWConversion\tB/W Conversion\tTraditional, Landscape, Portrait, Wedding\n"))
      << r.out;
  mkdir(P(".config").c_str(), 0755);
  std::ofstream(P(".config/com.tavsoftware.lup3zurovivu.prefs")) << "language=de\n";
  const Result german = Headless({"filters", "--plugin", product});
  ASSERT_EQ(0, german.code) << german.err;
  EXPECT_NE(std::string::npos, german.out.find("lup3::Foliage\tLaubwerk\tStilisierung, Landschaft\n")) << german.out;
  // Skylight Filter keeps its English name in every Latin-script language; Japanese and Korean have
  // their own.
  const struct {
    const char* language;
    const char* name;
  } kSkylight[] = {{"de", "Skylight Filter"}, {"fr", "Skylight Filter"}, {"es", "Skylight Filter"},
                   {"it", "Skylight Filter"}, {"ja", "スカイライト フィルター"}, {"ko", "스카이라이트 필터"}};
  for (const auto& c : kSkylight) {
    std::ofstream(P(".config/com.tavsoftware.lup3zurovivu.prefs")) << "language=" << c.language << "\n";
    const Result listed = Headless({"filters", "--plugin", product});
    ASSERT_EQ(0, listed.code) << c.language << ": " << listed.err;
    EXPECT_NE(std::string::npos, listed.out.find(std::string("lup3::SkylightFilter\t") + c.name + "\t"))
        << c.language << ": " << listed.out;
  }
  // A bundle that does not list its filters says so.
  const Result unlisted = Headless({"filters", "--plugin", testBundle});
  EXPECT_EQ(4, unlisted.code);
  EXPECT_EQ("tavhost: " + testBundle + " does not list its filters (its plug-in exports no lup3_DiagListFilters, or it failed)\n",
            unlisted.err);
}

// A filter the plug-in does not have is said in one line, without the plug-in's error code: the IDs
// meant, else where the list of its filters is.
TEST_F(PluginEndToEnd, ProductBundleRunsNothingItDoesNotHave) {
  // A name that means none of them, or no name at all but the prefix, is pointed to the listing (of
  // the usual bundle: no --plugin needed).
  for (const std::string none : {"lup3::NoSuchFilter", "lup3::", "::"}) {
    const Result r = Host({"run", coffee, P("out.png"), "--plugin", product, "--filter", none});
    EXPECT_EQ(3, r.code) << r.err;
    EXPECT_EQ("tavhost: the plug-in has no filter \"" + none + "\"; tavhost filters lists the filters it offers\n",
              r.err);
  }
  // A filter's name without its prefix, or in its display name's words, or the beginning of one, or
  // with a letter amiss, is pointed to the IDs meant.
  const struct {
    const char* filter;
    const char* meant;
  } kMistyped[] = {
      {"foliage", "lup3::Foliage"},
      {"lup3::FilmEffects", "lup3::FilmEffectsFT"},
      {"Film Grain", "lup3::FilmGrain"},
      {"B/W Conversion", "lup3::BWConversion"},
      {"lup3::Vignete", "lup3::Vignette"},
      {"lup3::Graduated",
       "lup3::GraduatedFilters, lup3::GraduatedFog, lup3::GraduatedNeutralDensity or lup3::GraduatedUserDefined"},
  };
  for (const auto& c : kMistyped) {
    const Result bare = Host({"run", coffee, P("out.png"), "--plugin", product, "--filter", c.filter});
    EXPECT_EQ(3, bare.code) << bare.err;
    EXPECT_EQ("tavhost: the plug-in has no filter \"" + std::string(c.filter) + "\"; did you mean " + c.meant + "?\n",
              bare.err);
  }
  // Nor is a --set checked against the parameters of a filter it does not have: the one line says it.
  const Result set = Host({"run", coffee, P("out.png"), "--plugin", product, "--filter", "lup3::Vignete", "--set",
                           "Amount=1"});
  EXPECT_EQ(4, set.code) << set.err;
  EXPECT_EQ("tavhost: the plug-in has no filter \"lup3::Vignete\"; did you mean lup3::Vignette?\n", set.err);
  // A filter it has gets no such line, whatever else went wrong.
  const Result known = Host({"run", coffee, P("out.png"), "--plugin", product, "--filter", "lup3::Foliage"});
  EXPECT_EQ(std::string::npos, known.err.find("has no filter")) << known.err;
}

// The product bundle linked (or copied) into the test's folder with a configuration beside it, as
// the plug-in finds the configuration beside its own file.
class ConfiguredProduct : public PluginEndToEnd {
 protected:
  void SetUp() override {
    PluginEndToEnd::SetUp();
    const std::string plugins = P("plugins");
    ASSERT_EQ(0, mkdir(plugins.c_str(), 0755));
    ASSERT_EQ(0, std::system(("cp -al '" + product + "' '" + plugins + "/' 2>/dev/null || cp -a '" + product + "' '" +
                              plugins + "/'")
                                 .c_str()));
    bundle = plugins + "/lup3zurovivu.plugin";
    config = plugins + "/LUP3Vavirozu.config";
  }
  // A language block of the product's form, offering one filter; `code` comes first in it.
  static std::string CodedBlock(const std::string& code, const std::string& param) {
    return "<localization>" + code +
           "<twirler><caption>Lumen</caption><tab><tabcaption>T</tabcaption><filter><id>lup3zurovivu</id>" + param +
           "</filter></tab></twirler></localization>";
  }
  static std::string Block(const char* language, const char* filter) {
    return CodedBlock(std::string("<language>") + language + "</language>",
                 std::string("<param name=\"SelectedFilter\"><string>") + filter + "</string></param>");
  }
  void Configure(const std::string& blocks) {
    std::ofstream(config, std::ios::trunc) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>" << blocks
                                           << "<arch><m64>yes</m64></arch></root>\n";
  }
  // The plug-in's preferences of the user the runs are made for.
  void Prefer(const std::string& text) {
    mkdir(P(".config").c_str(), 0755);
    std::ofstream(P(".config/com.tavsoftware.lup3zurovivu.prefs"), std::ios::trunc) << text;
  }
  Result RunFilter(const std::string& filter) {
    return Host({"run", coffee, P("out.png"), "--plugin", bundle, "--filter", filter});
  }
  std::string LeavesOut(const std::string& filter) const {
    return "tavhost: the product's configuration " + config + " leaves out " + filter +
           ", so the plug-in does not offer it\n";
  }

  std::string bundle, config;
};

// A product configuration beside the bundle that does not list a filter the bundle has: the run
// says which configuration left which filter out, in one line besides the plug-in's answer.
TEST_F(ConfiguredProduct, AFilterTheConfigurationLeavesOutIsNamedWithTheConfiguration) {
  Configure(Block("en", "lup3::Vignette"));
  const Result r = RunFilter("lup3::Foliage");
  EXPECT_EQ(3, r.code) << r.err;
  EXPECT_EQ(LeavesOut("lup3::Foliage") + "tavhost: the plug-in answered error -30100; the image was not written\n", r.err);
  EXPECT_NE(0, access(P("out.png").c_str(), F_OK));
  // The same with values to check: they cannot be, and the line says why.
  const Result set = Host({"run", coffee, P("out.png"), "--plugin", bundle, "--filter", "lup3::Foliage", "--set",
                           "slider1val=3"});
  EXPECT_EQ(4, set.code) << set.err;
  EXPECT_NE(std::string::npos, set.err.find("leaves out lup3::Foliage, so the plug-in does not offer it\n")) << set.err;
  // The filter it lists runs.
  EXPECT_EQ(0, RunFilter("lup3::Vignette").code);
  // Only a block's first twirler lists filters.
  const std::string second = "<twirler><tab><filter><param name=\"lup3::Foliage\"/></filter></tab></twirler>";
  const std::string first = Block("en", "lup3::Vignette");
  Configure(first.substr(0, first.size() - std::string("</localization>").size()) + second + "</localization>");
  const Result twirlers = RunFilter("lup3::Foliage");
  EXPECT_EQ(3, twirlers.code) << twirlers.err;
  EXPECT_EQ(0u, twirlers.err.find(LeavesOut("lup3::Foliage"))) << twirlers.err;
}

// The host reads the configuration as the plug-in does: a param is named by a "string" only when
// nothing comes before it (a comment, an instruction, a CDATA section: the attribute names it), and
// the block of the plug-in's language is taken whatever its first element is called.
TEST_F(ConfiguredProduct, TheConfigurationIsReadAsThePluginReadsIt) {
  for (const char* before : {"<!--c-->", "<?pi x?>", "<![CDATA[]]>"}) {
    SCOPED_TRACE(before);
    Configure(CodedBlock("<language>en</language>",
                    std::string("<param name=\"lup3::Vignette\">") + before + "<string>lup3::Foliage</string></param>"));
    const Result foliage = RunFilter("lup3::Foliage");
    EXPECT_EQ(3, foliage.code) << foliage.err;
    EXPECT_EQ(0u, foliage.err.find(LeavesOut("lup3::Foliage"))) << foliage.err;
    EXPECT_EQ(0, RunFilter("lup3::Vignette").code);
  }
  Prefer("language=de\n");
  Configure(Block("en", "lup3::Vignette") +
            CodedBlock("<code>de</code>", "<param name=\"SelectedFilter\"><string>lup3::Foliage</string></param>"));
  EXPECT_EQ(0, RunFilter("lup3::Foliage").code);
  const Result vignette = RunFilter("lup3::Vignette");
  EXPECT_EQ(3, vignette.code) << vignette.err;
  EXPECT_EQ(0u, vignette.err.find(LeavesOut("lup3::Vignette"))) << vignette.err;
}

struct LanguageCase {
  const char* preferences;  // the user's
  const char* runs;         // the filter the plug-in offers
  const char* refused;      // one it leaves out
  bool said;                // whether the host can tell
};

// A filter left out only in the language the plug-in runs in (its preferences' "language") is named
// with the configuration; where the host cannot tell how the plug-in reads its preferences, only
// the plug-in's answer is given.
TEST_F(ConfiguredProduct, AFilterLeftOutInThePluginsLanguageIsNamed) {
  Configure(Block("en", "lup3::Vignette") + Block("de", "lup3::Foliage"));
  const LanguageCase kCases[] = {
      {"", "lup3::Vignette", "lup3::Foliage", true},
      {"language=de\n", "lup3::Foliage", "lup3::Vignette", true},
      {"language=fr\n", "lup3::Vignette", "lup3::Foliage", true},
      {"language=de\nregion=at\n", "lup3::Foliage", "lup3::Vignette", true},
      // The plug-in's own reading of its preferences: quotes taken off, a trailing blank or a
      // comment kept in the value (no language of its: English), a group left again for the top.
      {"language=\"de\"\n", "lup3::Foliage", "lup3::Vignette", true},
      {"language=de \n", "lup3::Vignette", "lup3::Foliage", true},
      {"language=de # x\n", "lup3::Vignette", "lup3::Foliage", true},
      {"[Group]\nlanguage=de\n", "lup3::Vignette", "lup3::Foliage", true},
      {"[Group]\n[/]\nlanguage=de\n", "lup3::Foliage", "lup3::Vignette", true},
  };
  for (const LanguageCase& c : kCases) {
    SCOPED_TRACE(c.preferences);
    Prefer(c.preferences);
    EXPECT_EQ(0, RunFilter(c.runs).code);
    const Result r = RunFilter(c.refused);
    EXPECT_EQ(3, r.code) << r.err;
    EXPECT_EQ((c.said ? LeavesOut(c.refused) : "") + "tavhost: the plug-in answered error -30100; the image was not written\n",
              r.err);
    // The list of filters is the one the plug-in runs.
    const Result listed = Host({"filters", "--plugin", bundle});
    EXPECT_EQ(0, listed.code) << listed.err;
    EXPECT_EQ(std::string(c.runs) + "\t", listed.out.substr(0, std::string(c.runs).size() + 1)) << listed.out;
    EXPECT_EQ(1, std::count(listed.out.begin(), listed.out.end(), '\n')) << listed.out;
  }
}

// The filters an unknown name is answered with are those the plug-in offers in its language.
TEST_F(ConfiguredProduct, TheFiltersNamedForAnUnknownOneAreThoseOffered) {
  Configure(Block("en", "lup3::Vignette") + Block("en", "lup3::Fog") + Block("de", "lup3::Foliage"));
  const Result english = RunFilter("lup3::Nope");
  EXPECT_EQ(3, english.code) << english.err;
  // Another bundle than the usual one is named for its listing.
  EXPECT_EQ("tavhost: the plug-in has no filter \"lup3::Nope\"; tavhost filters --plugin " + bundle +
                " lists the filters it offers\n",
            english.err);
  // A name near one the configuration offers is pointed to it.
  EXPECT_NE(std::string::npos, RunFilter("lup3::Fogg").err.find("did you mean lup3::Fog?"));
  // Its last English block: the first's filter is not offered, nor named.
  const Result vignette = RunFilter("vignette");
  EXPECT_EQ(std::string::npos, vignette.err.find("did you mean")) << vignette.err;
  Prefer("language=de\n");
  EXPECT_EQ(std::string::npos, RunFilter("lup3::Fogg").err.find("did you mean")) << "Fog is offered in English only";
  EXPECT_NE(std::string::npos, RunFilter("foliage").err.find("did you mean lup3::Foliage?"));
}

// The configuration's line belongs to the plug-in's answer that the filter is not there: a run of
// a filter the configuration leaves out that ends otherwise (here the plug-in applies its stored
// filter, and the host stops it) gets no such line.
TEST_F(ConfiguredProduct, TheConfigurationIsNamedOnlyWhenThePluginSaysTheFilterIsNotThere) {
  Configure(Block("en", "lup3::Vignette"));
  ASSERT_EQ(0, Host({"run", coffee, P("out.png"), "--plugin", bundle, "--filter", "lup3::Vignette", "--state", P("state")})
                   .code);
  const Result r = Host({"run", coffee, P("stopped.png"), "--plugin", bundle, "--filter", "lup3::Foliage",
                         "--no-scripting", "--state", P("state"), "--abort-after", "1"});
  EXPECT_EQ(2, r.code) << r.err;
  EXPECT_EQ(std::string::npos, r.err.find("leaves out")) << r.err;
}

TEST_F(PluginEndToEnd, RunRepeatAndPlayGiveTheFilteredPhoto) {
  const Image in = ReadImageFile(coffee).layer;
  const Result run = Host({"run", coffee, P("run.png"), "--plugin", testBundle, "--filter", "test::Invert", "--state",
                           P("state"), "--save-descriptor", P("run.descriptor"), "--record", P("run.txt")});
  ASSERT_EQ(0, run.code) << run.err;
  EXPECT_EQ(0u, CountNotInverted(in, ReadImageFile(P("run.png")).layer));
  const std::string descriptor = ReadText(P("run.descriptor"));
  EXPECT_NE(std::string::npos, descriptor.find("'dRes' intg 5104")) << descriptor;
  EXPECT_NE(std::string::npos, descriptor.find("'p000' TEXT \"str:SelectedFilter=test::Invert\"")) << descriptor;
  // 600 x 400 is one tile: progress 0 of 1, then 1 of 1.
  const std::string record = ReadText(P("run.txt"));
  const size_t first = record.find("progress 0 of 1\n"), last = record.find("progress 1 of 1\n");
  EXPECT_TRUE(first != std::string::npos && last != std::string::npos && first < last) << record;
  EXPECT_EQ(std::string::npos, record.find("of 2")) << record;

  const Result repeat = Host({"repeat", coffee, P("repeat.png"), "--plugin", testBundle, "--state", P("state")});
  ASSERT_EQ(0, repeat.code) << repeat.err;
  EXPECT_EQ(0u, CountNotInverted(in, ReadImageFile(P("repeat.png")).layer));

  const Result play = Host({"play", coffee, P("play.png"), "--plugin", testBundle, "--descriptor", P("run.descriptor"),
                            "--save-descriptor", P("play.descriptor")});
  ASSERT_EQ(0, play.code) << play.err;
  EXPECT_EQ(0u, CountNotInverted(in, ReadImageFile(P("play.png")).layer));
  EXPECT_EQ(descriptor, ReadText(P("play.descriptor")));
}

// The product's own registry and filter objects: Foliage runs, repeats and plays alike.
TEST_F(PluginEndToEnd, FoliageThroughTheProductBundle) {
  const Image in = ReadImageFile(coffee).layer;
  const Result run = Host({"run", coffee, P("run.png"), "--plugin", product, "--filter", "lup3::Foliage", "--state",
                           P("state"), "--save-descriptor", P("run.descriptor")});
  ASSERT_EQ(0, run.code) << run.err;
  const Image out = ReadImageFile(P("run.png")).layer;
  ASSERT_EQ(in.width, out.width);
  EXPECT_FALSE(in == out);
  const std::string descriptor = ReadText(P("run.descriptor"));
  EXPECT_EQ(0u, descriptor.find("'dRes' intg 5104\n'p000' TEXT \"str:SelectedFilter=lup3::Foliage\"")) << descriptor;
  const Result repeat = Host({"repeat", coffee, P("repeat.png"), "--plugin", product, "--state", P("state")});
  ASSERT_EQ(0, repeat.code) << repeat.err;
  EXPECT_TRUE(out == ReadImageFile(P("repeat.png")).layer);
  const Result play = Host({"play", coffee, P("play.png"), "--plugin", product, "--descriptor", P("run.descriptor")});
  ASSERT_EQ(0, play.code) << play.err;
  EXPECT_TRUE(out == ReadImageFile(P("play.png")).layer);
}

// Scripted values are checked against the filter's own parameters and its panel's ranges before
// the run: the message names the parameter, its type and range, the state file stays byte for
// byte as it was and nothing is written.
TEST_F(PluginEndToEnd, SetValuesThatDoNotFitTheirParameterAreRefusedBeforeTheRun) {
  ASSERT_EQ(0, Host({"run", coffee, P("first.png"), "--plugin", product, "--filter", "lup3::Foliage", "--state", P("state")})
                   .code);
  const std::string before = ReadText(P("state"));
  const struct {
    const char* set;
    const char* message;
  } kCases[] = {
      {"slider1val=abc", "lup3::Foliage.slider1val takes int (a whole number from 0 to 100), not \"abc\""},
      {"slider1val=", "takes int (a whole number from 0 to 100), not \"\""},
      {"slider1val=nan", "not \"nan\""},
      {"slider1val=2.5", "not \"2.5\""},
      {"slider1val=2147483648", "not \"2147483648\""},
      {"slider1val=-5", "lup3::Foliage.slider1val takes int (a whole number from 0 to 100), not \"-5\""},
      {"slider1val=101", "lup3::Foliage.slider1val takes int (a whole number from 0 to 100), not \"101\""},
      {"slider1val=2147483647", "not \"2147483647\""},
      {"slider1val=-2147483648", "not \"-2147483648\""},
      {"popup=3", "lup3::Foliage.popup takes int (a whole number from 0 to 2), not \"3\""},
      {"popup=-1", "lup3::Foliage.popup takes int (a whole number from 0 to 2), not \"-1\""},
      {"popup=-2147483649", "not \"-2147483649\""},
      {"popup= 1", "not \" 1\""},
      {"dbl:popup=1", "lup3::Foliage.popup is of type int (a whole number from 0 to 2), not dbl"},
      {"num:popup=1", "unknown type tag \"num\""},
      {"slider9val=3", "lup3::Foliage has no parameter \"slider9val\"; its parameters are popup, slider1val"},
      {"Slider1val=3", "has no parameter \"Slider1val\""},
  };
  for (const auto& c : kCases) ExpectSetRefused("lup3::Foliage", c.set, c.message, before);
  // Values that fit are taken, with or without their tag, the ends of the ranges included.
  const Result ends = Host({"run", coffee, P("out.png"), "--plugin", product, "--filter", "lup3::Foliage", "--state",
                            P("state"), "--set", "slider1val=100", "--set", "popup=0"});
  ASSERT_EQ(0, ends.code) << ends.err;
  const Result ok = Host({"run", coffee, P("out.png"), "--plugin", product, "--filter", "lup3::Foliage", "--state",
                          P("state"), "--set", "slider1val=80", "--set", "int:popup=2"});
  ASSERT_EQ(0, ok.code) << ok.err;
  const Result dump = Host({"dump-state", P("state")});
  EXPECT_NE(std::string::npos, dump.out.find("\"lup3::Foliage.popup\" int 2\n\"lup3::Foliage.slider1val\" int 80\n"))
      << dump.out;
}

// Every type tag a parameter text may carry is known as one (a wrong one is named as the type the
// parameter is not), and an int its panel gives no range takes every 32-bit value, the ends too.
TEST_F(PluginEndToEnd, SetKnowsEveryTagAndTheWholeRangeOfAnIntWithoutARange) {
  for (const std::string tag : {"bool", "dbl", "str", "pt", "sz", "rect", "col", "cp", "colx"})
    ExpectSetRefused("lup3::Foliage", tag + ":popup=1",
                     "--set " + tag + ":popup=1: lup3::Foliage.popup is of type int (a whole number from 0 to 2), not " + tag,
                     "");
  const std::string unbounded = "lup3::ClassicalSoftFocus.popup2 takes int (a whole number from -2147483648 to 2147483647)";
  ExpectSetRefused("lup3::ClassicalSoftFocus", "popup2=-2147483649", unbounded + ", not \"-2147483649\"", "");
  ExpectSetRefused("lup3::ClassicalSoftFocus", "popup2=2147483648", unbounded + ", not \"2147483648\"", "");
  for (const char* end : {"-2147483648", "2147483647"}) {
    const Result r = Host({"run", coffee, P("out.png"), "--plugin", product, "--filter", "lup3::ClassicalSoftFocus",
                           "--set", std::string("popup2=") + end, "--state", P("state")});
    ASSERT_EQ(0, r.code) << end << ": " << r.err;
    EXPECT_NE(std::string::npos,
              Host({"dump-state", P("state")}).out.find(std::string("\"lup3::ClassicalSoftFocus.popup2\" int ") + end + "\n"))
        << end;
    std::remove(P("state").c_str());
  }
}

// A str value the plug-in would not keep as given (bytes that are not UTF-8 text) is refused before
// the run, naming the parameter; UTF-8 text, past the first 64K code points too, arrives as given.
TEST_F(PluginEndToEnd, AStrSetValueThatIsNotUtf8TextIsRefusedBeforeTheRun) {
  for (const char* value : {"a\xc0\x80" "b", "\xff", "\xf7\xbf\xbf\xbf", "a\xf4\x90\x80\x80" "b", "\xed\xa0\x80"}) {
    const std::string set = std::string("RedIntegral=") + value;
    ExpectSetRefused("lup3::BWConversion", set, "lup3::BWConversion.RedIntegral takes str (any UTF-8 text)", "");
  }
  const Result ok = Host({"run", coffee, P("out.png"), "--plugin", product, "--filter", "lup3::BWConversion", "--set",
                          "RedIntegral=caf\xc3\xa9 \xf0\x9f\x93\xb7", "--state", P("state")});
  ASSERT_EQ(0, ok.code) << ok.err;
  // The dump shows each byte past ASCII as \xHH.
  const Result dump = Host({"dump-state", P("state")});
  EXPECT_NE(std::string::npos,
            dump.out.find("\"lup3::BWConversion.RedIntegral\" str \"caf\\xC3\\xA9 \\xF0\\x9F\\x93\\xB7\"\n"))
      << dump.out;
}

// A point or colour the plug-in could not read would be dropped for the stored one: it is refused
// before the run, naming the parameter and the form it takes, and a value that reads arrives.
TEST_F(PluginEndToEnd, CompoundSetValuesThatDoNotReadAreRefusedBeforeTheRun) {
  const struct {
    const char* set;
    const char* message;
  } kCases[] = {
      {"pt:positionPicker=80,50,3",
       "--set pt:positionPicker=80,50,3: lup3::Vignette.positionPicker takes pt (two whole numbers x,y such as "
       "250,160), not \"80,50,3\""},
      {"pt:positionPicker=abc", "lup3::Vignette.positionPicker takes pt (two whole numbers x,y"},
      {"positionPicker=250", "lup3::Vignette.positionPicker takes pt"},
      {"positionPicker=250.5,160", "not \"250.5,160\""},
      {"positionPicker=", "not \"\""},
      {"advancedColor1=255,0", "lup3::Vignette.advancedColor1 takes col (three whole numbers red,green,blue"},
      {"col:advancedColor1=white", "not \"white\""},
  };
  for (const auto& c : kCases) {
    ExpectSetRefused("lup3::Vignette", c.set, c.message, "");
    EXPECT_NE(0, access(P("state").c_str(), F_OK)) << c.set;
  }
  const Result ok = Host({"run", coffee, P("out.png"), "--plugin", product, "--filter", "lup3::Vignette", "--set",
                          "pt:positionPicker=250,160", "--set", "advancedColor1=(255,0,0)", "--state", P("state")});
  ASSERT_EQ(0, ok.code) << ok.err;
  const Result dump = Host({"dump-state", P("state")});
  EXPECT_NE(std::string::npos, dump.out.find("\"lup3::Vignette.advancedColor1\" col (255,0,0)\n")) << dump.out;
  EXPECT_NE(std::string::npos, dump.out.find("\"lup3::Vignette.positionPicker\" pt (250,160)\n")) << dump.out;
}

bool IsPng(const std::string& path) { return ReadText(path).compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

// A host without alternative layouts makes Start warn that no layer can be made: the kit's message
// box shows, is written to a PNG, and is answered as the command line says.
TEST_F(PluginEndToEnd, WarningShowsTheMessageBoxWhichTheHostPicturesAndAnswers) {
  const std::vector<std::string> run = {"run", coffee, P("out.png"), "--plugin", product, "--filter", "lup3::Foliage",
                                        "--no-alt-layouts"};
  // A key answer goes through the display's keyboard: that run gets a private display (DISPLAY
  // empty), so it neither disturbs nor is disturbed by other tests on the shared one.
  auto with = [&](std::vector<std::string> extra, const char* display = nullptr) {
    std::vector<std::string> args = run;
    args.insert(args.end(), extra.begin(), extra.end());
    return Host(args, display);
  };
  // Answered with its default button; the stand-in that printed the text is gone.
  const Result shown = with({"--screenshot", P("warning.png")});
  ASSERT_EQ(0, shown.code) << shown.err;
  EXPECT_TRUE(IsPng(P("warning.png")));
  EXPECT_EQ(std::string::npos, shown.err.find("Warning:")) << shown.err;
  EXPECT_EQ(std::string::npos, ReadText(P(".config/com.tavsoftware.lup3zurovivu.prefs")).find("ShowErrorCreateLayer")) << "asked again";
  // Escape is never consent: the box asks again next time.
  const Result escaped = with({"--answer", "key:Escape", "--screenshot", P("escaped.png")}, "");
  ASSERT_EQ(0, escaped.code) << escaped.err;
  EXPECT_TRUE(IsPng(P("escaped.png")));
  // Ticking "do not show again" and OK: the next run shows nothing.
  const Result ticked = with({"--answer", "button:checkBox,button:OK"});
  ASSERT_EQ(0, ticked.code) << ticked.err;
  EXPECT_NE(std::string::npos, ReadText(P(".config/com.tavsoftware.lup3zurovivu.prefs")).find("ShowErrorCreateLayer=0"));
  const Result quiet = with({"--screenshot", P("none.png")});
  ASSERT_EQ(0, quiet.code) << quiet.err;
  EXPECT_NE(0, access(P("none.png").c_str(), F_OK));
  EXPECT_EQ("tavhost: the plug-in showed no window, so --screenshot had nothing to picture and " + P("none.png") +
                " was not written\n",
            quiet.err);
  // An answer that is no answer is refused before the run.
  EXPECT_EQ(4, with({"--answer", "click:OK"}).code);
}

// A played descriptor can hold any number: Foliage's slider ends in its panel's range
// (slider1val 0..100), so the play gives the image that --set gives with that end, while its method
// reaches the filter as stored, and a method outside the three items leaves the photo as it was;
// a double that is not finite and a size beyond any int are not taken.
TEST_F(PluginEndToEnd, HostileDescriptorValuesEndInThePanelRanges) {
  const Image in = ReadImageFile(coffee).layer;
  const struct {
    const char* slider;
    const char* popup;
    const char* set[2];  // nullptr: the photo as it was
  } kCases[] = {
      {"2147483647", "-2147483648", {nullptr, nullptr}},
      {"150", "2147483647", {nullptr, nullptr}},
      {"150", "3", {nullptr, nullptr}},
      {"150", "2", {"slider1val=100", "popup=2"}},
      {"37", "1", {"slider1val=37", "popup=1"}},  // inside: as written
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.slider) + ", " + c.popup);
    {
      std::ofstream d(P("hostile.descriptor"));
      d << "'p000' TEXT \"str:SelectedFilter=lup3::Foliage\"\n"
        << "'p001' TEXT \"int:lup3::Foliage.slider1val=" << c.slider << "\"\n"
        << "'p002' TEXT \"int:lup3::Foliage.popup=" << c.popup << "\"\n"
        << "'p003' TEXT \"dbl:lup3::Foliage.strength=nan\"\n"
        << "'p004' TEXT \"sz:lup3::Foliage.extent=(1e308,2)\"\n";
    }
    const Result play =
        Host({"play", coffee, P("play.png"), "--plugin", product, "--descriptor", P("hostile.descriptor")});
    ASSERT_EQ(0, play.code) << play.err;
    const Image played = ReadImageFile(P("play.png")).layer;
    if (!c.set[0]) {
      EXPECT_TRUE(played == in) << "a method outside the list changed the photo";
      continue;
    }
    const Result run = Host({"run", coffee, P("run.png"), "--plugin", product, "--filter", "lup3::Foliage", "--set",
                             c.set[0], "--set", c.set[1]});
    ASSERT_EQ(0, run.code) << run.err;
    EXPECT_FALSE(played == in) << "the filter changed the photo";
    EXPECT_TRUE(played == ReadImageFile(P("run.png")).layer);
  }
}

// Lines with an empty key, as another program may leave them in the user's preferences and
// favourites, stop no run: the toolkit's parser never sees them, so no assertion (exit 70) ends
// the run; the plain run writes its image and the dialog's OK ends as it does without them.
TEST_F(PluginEndToEnd, KeylessLinesInTheUsersFilesStopNoRun) {
  ASSERT_EQ(0, ::mkdir(P(".config").c_str(), 0700));
  const std::string prefs = "=x\n  =indented\n[]\n=after a group\n";
  std::ofstream(P(".config/com.tavsoftware.lup3zurovivu.prefs")) << prefs;
  std::ofstream(P(".config/com.tavsoftware.lup3zurovivu.favs")) << "=x\nFavoriteFilters=lup3::Fog,\n=y\n";
  const Result run = Host({"run", coffee, P("out.png"), "--plugin", product, "--filter", "lup3::Foliage"});
  EXPECT_EQ(0, run.code) << run.err;
  EXPECT_EQ(0, access(P("out.png").c_str(), F_OK));
  // The preferences were read cleaned; the user's copy, which the run did not change, is as it was.
  EXPECT_EQ(prefs, ReadText(P(".config/com.tavsoftware.lup3zurovivu.prefs")));
  const Result dialog = Host({"run", coffee, P("dialog.png"), "--plugin", product, "--filter", "lup3::Foliage",
                              "--show-dialog", "--answer", "button:OK"});
  EXPECT_EQ(5, dialog.code) << dialog.err;  // OK's default is a separate layer, the palette's work
  for (const Result* r : {&run, &dialog}) EXPECT_EQ(std::string::npos, r->err.find("assert")) << r->err;
}

// A user's favourites or preferences copy another program holds (an flock, as a backup or sync
// tool or an editor may take) past the bound when a dialog run starts: the run says so in one line
// naming that cause, and what the copy holds is kept through the dialog's OK, though the copy is
// let go (once that line is said) before the OK.
TEST_F(PluginEndToEnd, ACopyHeldAtADialogRunsStartKeepsWhatItHolds) {
  ASSERT_EQ(0, ::mkdir(P(".config").c_str(), 0700));
  const struct {
    std::string what, path, text;
  } kCopies[] = {
      {"favourites", P(".config/com.tavsoftware.lup3zurovivu.favs"), "FavoriteFilters=lup3::Fog,lup3::Vignette,\n"},
      {"preferences", P(".config/com.tavsoftware.lup3zurovivu.prefs"), "ShowQSS=1\nCategoryTabs=6543210\n"},
  };
  for (const auto& c : kCopies) {
    SCOPED_TRACE(c.what);
    for (const auto& o : kCopies) unlink(o.path.c_str());
    std::ofstream(c.path) << c.text;
    const int held = open(c.path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, flock(held, LOCK_EX));
    const pid_t pid = tavtest::StartProgram(Env("TAVHOST"),
                                            {"run", coffee, P("dialog.png"), "--plugin", product, "--filter",
                                             "lup3::Foliage", "--show-dialog", "--answer", "button:OK"},
                                            P("stdout.txt"), P("stderr.txt"), {{"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", nullptr}});
    ASSERT_GT(pid, 0);
    // Held until the run gives up on it; the bound only keeps a fault from hanging the row.
    const std::string notRead = c.what + " " + c.path + " not read";
    for (int tick = 0; tick < 2400 && ReadText(P("stderr.txt")).find(notRead) == std::string::npos; ++tick) {
      siginfo_t info{};
      if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) break;
      usleep(50000);
    }
    close(held);
    const Result r = tavtest::WaitForProgram(pid, P("stdout.txt"), P("stderr.txt"), 120);
    EXPECT_EQ(5, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(notRead + ": another program held it for 5 seconds; the defaults are used "
                                                      "in its place and never written over it\n"))
        << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("not a regular file")) << r.err;
    const std::string kept = ReadText(c.path);
    if (c.what == "favourites") {
      EXPECT_EQ(c.text, kept);
    } else {
      std::istringstream lines(c.text);
      for (std::string line; std::getline(lines, line);) EXPECT_NE(std::string::npos, kept.find(line + "\n")) << kept;
    }
  }
}

// A display that does not answer when the run starts: every run that may show a window says so in
// one line naming the display and what happened, exit 6, before any work (the toolkit's own words
// and a cancelled run before); a run without windows never opens it. The display is one no server
// listens at, and one whose server is stopped (it takes the connection and never answers: the
// toolkit would wait for ever), also where WAYLAND_DISPLAY names a Wayland display that is not there
// (the toolkit then goes to X).
TEST_F(PluginEndToEnd, ADisplayThatDoesNotAnswerEndsTheRunInOneLineNamingIt) {
  const char* kNobody = ":4097";
  ASSERT_NE(0, access("/tmp/.X11-unix/X4097", F_OK)) << "a server listens at " << kNobody;
  const tavtest::PrivateXServer stopped;
  ASSERT_FALSE(stopped.Name().empty()) << "no X server could be started (is Xvfb installed?)";
  ASSERT_EQ(0, kill(stopped.Pid(), SIGSTOP));
  const std::vector<std::vector<std::string>> kRuns = {
      {"run", coffee, P("out.png"), "--plugin", product, "--filter", "lup3::Foliage", "--show-dialog", "--state",
       P("state")},
      {"run", coffee, P("out.png"), "--plugin", testBundle, "--filter", "test::Invert", "--screenshot", P("box.png")},
      {"about", "--plugin", product, "--record", P("record.txt")},
      {"palette", coffee, "--show", "--plugins", Env("TAV_PLUGINS_DIR"), "--save", P("out.png")},
  };
  struct Case {
    std::string display;
    std::vector<std::string> run;
    const char* wayland;  // WAYLAND_DISPLAY, a name in XDG_RUNTIME_DIR
  };
  std::vector<Case> cases;
  for (const std::vector<std::string>& run : kRuns) {
    cases.push_back({kNobody, run, nullptr});
    cases.push_back({stopped.Name(), run, nullptr});
  }
  cases.push_back({stopped.Name(), kRuns[2], "wayland-gone"});
  for (const auto& [display, run, wayland] : cases) {
    SCOPED_TRACE(display + " " + run[0] + " " + run.back() + (wayland ? std::string(" under ") + wayland : ""));
    std::vector<tavtest::EnvChange> env = {
        {"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", nullptr}, {"DISPLAY", display.c_str()}, {"WAYLAND_DISPLAY", wayland}};
    if (wayland) env.push_back({"XDG_RUNTIME_DIR", dir.c_str()});
    const Result r = tavtest::RunHost(run, P("stdout.txt"), P("stderr.txt"), env, 120);
    EXPECT_EQ(6, r.code) << r.err;
    const std::string what = display == kNobody ? "no X server there accepts a connection"
                                                : "a connection to it got no answer within 10 seconds";
    EXPECT_EQ("tavhost: the display " + display + " does not answer (" + what + "); nothing was run\n", r.err);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("stderr.txt\nstdout.txt\n", tavtest::FolderNames(dir)) << "nothing written";
  }
  kill(stopped.Pid(), SIGCONT);
  const Result windowless =
      Host({"run", coffee, P("out.png"), "--plugin", testBundle, "--filter", "test::Invert"}, kNobody);
  EXPECT_EQ(0, windowless.code) << windowless.err;
  EXPECT_EQ(0u, CountNotInverted(ReadImageFile(coffee).layer, ReadImageFile(P("out.png")).layer));
}

// Runs, repeats and plays that show no window need no display at all: without DISPLAY and
// without Xvfb on the PATH they give the bytes of runs under a display with the whole toolkit up
// (a picture path makes the plug-in start it, though no window comes to be pictured).
TEST_F(PluginEndToEnd, RunsWithoutWindowNeedNoDisplay) {
  // A point filter, a film type drawing grain and a texture filter reading its textures.
  for (const char* filter : {"lup3::Foliage", "lup3::FilmEffectsFT", "lup3::PolaroidTransfer"}) {
    SCOPED_TRACE(filter);
    const Result shown = Host({"run", coffee, P("shown.png"), "--plugin", product, "--filter", filter, "--screenshot",
                               P("none.png")});
    ASSERT_EQ(0, shown.code) << shown.err;
    EXPECT_NE(0, access(P("none.png").c_str(), F_OK)) << "no window was shown";
    const Image expected = ReadImageFile(P("shown.png")).layer;

    const Result run = Headless({"run", coffee, P("run.png"), "--plugin", product, "--filter", filter, "--state",
                                     P("state"), "--save-descriptor", P("run.descriptor")});
    ASSERT_EQ(0, run.code) << run.err;
    EXPECT_EQ("", run.err);
    EXPECT_TRUE(expected == ReadImageFile(P("run.png")).layer);
    const Result repeat = Headless({"repeat", coffee, P("repeat.png"), "--plugin", product, "--state", P("state")});
    ASSERT_EQ(0, repeat.code) << repeat.err;
    EXPECT_TRUE(expected == ReadImageFile(P("repeat.png")).layer);
    const Result play =
        Headless({"play", coffee, P("play.png"), "--plugin", product, "--descriptor", P("run.descriptor")});
    ASSERT_EQ(0, play.code) << play.err;
    EXPECT_TRUE(expected == ReadImageFile(P("play.png")).layer);
    std::remove(P("state").c_str());
  }
}

// Without a window, the warning that no layer can be made goes to standard error; the run goes on
// as after the box's default answer (exit 0, the filtered photo, nothing stored that silences it).
TEST_F(PluginEndToEnd, WarningWithoutWindowGoesToStandardError) {
  const Result plain = Host({"run", coffee, P("plain.png"), "--plugin", product, "--filter", "lup3::Foliage"});
  ASSERT_EQ(0, plain.code) << plain.err;
  const Result warned =
      Headless({"run", coffee, P("out.png"), "--plugin", product, "--filter", "lup3::Foliage", "--no-alt-layouts"});
  ASSERT_EQ(0, warned.code) << warned.err;
  EXPECT_NE(std::string::npos, warned.err.find("WARNING: The brush and the separate layer are not available for this "
                                                "document.\nThe filter is applied to the image directly.\n"))
      << warned.err;
  EXPECT_TRUE(ReadImageFile(P("plain.png")).layer == ReadImageFile(P("out.png")).layer);
  EXPECT_EQ(std::string::npos, ReadText(P(".config/com.tavsoftware.lup3zurovivu.prefs")).find("ShowErrorCreateLayer"));
}

}  // namespace
