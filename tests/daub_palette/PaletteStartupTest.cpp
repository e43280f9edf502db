// The palette's entry and start-up against the stand-in's automation host, without the toolkit:
// the messages reach the dispatcher directly. Preferences and install files live in a temporary
// tree that HOME and the XDG folders point at.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <wx/config.h>
#include <wx/filename.h>

#include "Localizer/Localizer.h"
#include "PaletteEntry.h"
#include "PaletteHostState.h"
#include "PaletteStartup.h"
#include "PaletteTexts.h"
#include "HostEvents.h"
#include "standin/automation/automation_host.h"

namespace daub {
namespace {

using pl::FourCC;
using standin::AutomationHost;
using standin::HostLimits;

// Counts show and destroy requests and ignores the rest. DestroyNow frees nothing, so a test can
// keep the window on its stack and still read the counters after shut-down.
class FakeWindow : public PaletteWindow {
 public:
  void ShowPalette() override { ++shown; }
  void DestroyNow() override { ++destroyed; }
  bool IsPainting() const override { return false; }
  void SetState(int32_t) override {}
  void ShowWarning(const wxString&) override {}
  void RecordRun(int32_t, int32_t, int32_t) override {}
  void RebuildSectionButtons(int32_t) override {}
  void ShowAndSelectFilterButton(int32_t, int32_t, int32_t) override {}
  int shown = 0, destroyed = 0;
};

// <tmp>/home is HOME and the user's folders; <tmp>/etc the system folder; <tmp>/plugins/DaubKit
// the palette folder.
class PaletteStartupTest : public ::testing::Test {
 protected:
  // The folders, environment and bundle path have to be in place before a test calls Startup,
  // because start-up finds its preferences and install file through them.
  PaletteStartupTest() : host(&recorder) {
    char pattern[] = "/tmp/daub_startup_XXXXXX";
    // mkdtemp fills in the X characters in place, which is why the pattern is a local array and
    // not a string literal.
    dir = ::mkdtemp(pattern);
    // wxPATH_MKDIR_FULL also makes the missing parents, so this one call creates plugins and
    // plugins/DaubKit too.
    wxFileName::Mkdir(wxString::FromUTF8(dir + "/plugins/DaubKit/DaubPalette.plugin"), 0755, wxPATH_MKDIR_FULL);
    wxFileName::Mkdir(wxString::FromUTF8(dir + "/home/.config"), 0755, wxPATH_MKDIR_FULL);
    wxFileName::Mkdir(wxString::FromUTF8(dir + "/etc"), 0755, wxPATH_MKDIR_FULL);
    // The last argument 1 replaces a value that is already set. Without it a later test would
    // still point at the tree of an earlier one, which is removed by then.
    setenv("HOME", (dir + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/home/.config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir + "/etc").c_str(), 1);
    SetPaletteBundlePath(wxString::FromUTF8(dir + "/plugins/DaubKit/DaubPalette.plugin"));
    SetPaletteMessageSink(nullptr);
    // The state is shared by the whole process, so it is reset here as well as in the destructor
    // to keep one test's sections and flags out of the next.
    HostState() = PaletteHostState();
    host.SetPlugin(&DispatchPaletteMessage);
  }
  // Several tests end with the palette still started, and a failed ASSERT can leave it so.
  // Shut-down has to run before the state is reset, since the started flag and the registration it
  // undoes are held there. The tree goes last.
  ~PaletteStartupTest() override {
    if (HostState().started) host.Shutdown();
    HostState() = PaletteHostState();
    SetPaletteBundlePath(wxString());
    wxFileName::Rmdir(wxString::FromUTF8(dir), wxPATH_RMDIR_RECURSIVE);
  }
  // The path is relative to the temporary tree. An existing file is replaced, and the unnamed
  // stream closes at the end of its statement, so the text is on disk before the next Startup.
  void Write(const std::string& rel, const std::string& text) {
    const std::string path = dir + "/" + rel;
    wxFileName::Mkdir(wxFileName(wxString::FromUTF8(path)).GetPath(), 0755, wxPATH_MKDIR_FULL);
    std::ofstream(path) << text;
  }
  void Preferences(const std::string& text) { Write("home/.config/com.tavsoftware.DaubPalette.prefs", text); }
  // Tells whether start-up asked the host for its limits: it counts the recorded "get" lines that
  // mention 'capp' since the recorder was last cleared.
  int CappGets() const {
    int n = 0;
    for (const std::string& line : recorder.Lines("get"))
      if (line.find("'capp'") != std::string::npos) ++n;
    return n;
  }

  std::string dir;
  // Has to stay above host: the host is given its address on construction, and reverse destruction
  // lets the recorder outlive it.
  standin::Recorder recorder;
  AutomationHost host;
};

// The region follows from the language chosen, not from the region asked for: de with at gives
// de/de/de, and an unknown language such as pt gives en/us/us. With en, gb changes the tag to "en"
// while the region stays us, whereas au leaves the tag at us.
TEST_F(PaletteStartupTest, TheLocaleTableChoosesLanguageRegionAndTag) {
  struct Case {
    const char* prefs;
    const char* language;
    const char* region;
    const char* tag;
  } cases[] = {
      {"language=fr\nregion=ca\n", "fr", "fr", "fr"}, {"language=en\nregion=au\n", "en", "us", "us"},
      {"language=pt\n", "en", "us", "us"},            {"", "en", "us", "us"},
      {"language=en\nregion=gb\n", "en", "us", "en"}, {"language=ja\nregion=jp\n", "ja", "jp", "jp"},
      {"language=de\nregion=at\n", "de", "de", "de"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefs);
    Preferences(c.prefs);
    ASSERT_EQ(0, host.Startup());
    EXPECT_EQ(c.language, Localizer::GetLanguage());
    EXPECT_EQ(c.region, Localizer::GetRegion());
    EXPECT_EQ(c.tag, Localizer::GetLocaleTag());
    // A start-up while already started loads nothing again, so without this shut-down the next row
    // would be checked against the language of this one.
    ASSERT_EQ(0, host.Shutdown());
  }
}

// HostType 1 means not limited and 2 means limited, both without asking the host. A missing value
// or 3 leaves the answer to the host: there version 2 is limited and 10 is not, a failed request
// counts as limited, and a limited key overrides the version both ways (true with 10 is limited,
// false with 2 is not). DisableDialog takes effect at 1, not at 0 or 2.
TEST_F(PaletteStartupTest, TheInstallFileAndTheHostDecideTheHostsLimits) {
  struct Case {
    const char* install;  // null: no install file
    HostLimits limits;
    bool limited;
    bool asked;
    bool dialogDisabled;
  } cases[] = {
      {nullptr, {HostLimits::kVersion, false, 2}, true, true, false},
      {nullptr, {HostLimits::kVersion, false, 10}, false, true, false},
      {nullptr, {HostLimits::kVersion, false, 1}, true, true, false},
      {nullptr, {HostLimits::kFail, false, 0}, true, true, false},
      {nullptr, {HostLimits::kLimitedKey, true, 10}, true, true, false},
      {nullptr, {HostLimits::kLimitedKey, false, 2}, false, true, false},
      {"HostType=2\n", {HostLimits::kVersion, false, 10}, true, false, false},
      {"HostType=1\nDisableDialog=1\n", {HostLimits::kVersion, false, 2}, false, false, true},
      {"HostType=3\nDisableDialog=2\n", {HostLimits::kVersion, false, 2}, true, true, false},
      {"DisableDialog=0\n", {HostLimits::kVersion, false, 10}, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.install ? c.install : "no install file");
    ::unlink((dir + "/plugins/DaubKit/DaubKitInst.cfg").c_str());
    // The rows share one tree, so a row without an install file depends on the unlink above to
    // remove the file of the row before.
    if (c.install) Write("plugins/DaubKit/DaubKitInst.cfg", c.install);
    host.Knobs().hostLimits = c.limits;
    // Without this CappGets would add up the requests of the earlier rows.
    recorder.Clear();
    ASSERT_EQ(0, host.Startup());
    EXPECT_EQ(c.limited, HostState().limitedHost);
    EXPECT_EQ(c.dialogDisabled, HostState().dialogDisabled);
    EXPECT_EQ(c.asked ? 1 : 0, CappGets());
    // Checked before shut-down, so that start-up itself has to free what it used for the question,
    // also in the row where the host's answer fails.
    EXPECT_EQ(0, host.LiveDescriptors());
    EXPECT_EQ(0, host.LiveReferences());
    ASSERT_EQ(0, host.Shutdown());
  }
}

// The installer's file, which the palette never writes, is read though another program holds a
// lock on it all the while (as a writer takes one): its host type and dialog setting are used.
TEST_F(PaletteStartupTest, TheInstallFileIsReadWhateverLockAnotherProgramHolds) {
  Write("plugins/DaubKit/DaubKitInst.cfg", "HostType=1\nDisableDialog=1\n");
  // A flock belongs to the open file description, so a lock taken through this separate open
  // conflicts with one the palette might request, even within the same process.
  const int held = ::open((dir + "/plugins/DaubKit/DaubKitInst.cfg").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(0, ::flock(held, LOCK_EX));
  // Version 2 alone would make the host limited. The false expected below can therefore come only
  // from HostType=1 in the locked file.
  host.Knobs().hostLimits = {HostLimits::kVersion, false, 2};
  ASSERT_EQ(0, host.Startup());
  ::close(held);
  EXPECT_FALSE(HostState().limitedHost);
  EXPECT_TRUE(HostState().dialogDisabled);
  EXPECT_EQ(0, CappGets());
  ASSERT_EQ(0, host.Shutdown());
}

TEST_F(PaletteStartupTest, FileTextsWinAndTheBuiltInTablesFillTheGaps) {
  // The file supplies a single text. Hints.Fill sits under the same parent key and still has to
  // come from the built-in table, which shows that gaps are filled key by key and not file by
  // file.
  Write("plugins/DaubKit/loc/DaubKit.loc",
        "<localization><key name=\"Hints\"><key name=\"Title\"><language regioncode=\"en:us\">From the file"
        "</language></key></key></localization>");
  ASSERT_EQ(0, host.Startup());
  EXPECT_EQ("From the file", Localizer::Translate("@DaubKit.Hints.Title"));
  EXPECT_EQ("Paint", Localizer::Translate("@DaubKit.Buttons.Paint.Label"));
  EXPECT_EQ("By clicking Fill, you have applied the effect to the entire image.\nHINT: Use the Erase function to "
            "selectively remove the effect from any part of the image.",
            Localizer::Translate("@DaubKit.Hints.Fill"));
  EXPECT_EQ("You are in the daub editing mode. Click \"Discard\" or \"Apply\" to return to Photoshop's normal "
            "functionality.",
            Localizer::Translate("@DaubKit.WarningsErrors.ErrorHandling"));
  EXPECT_EQ("OK", Localizer::Translate("@CommonCtrl.DialogButtons.OK.Label"));
  ASSERT_EQ(0, host.Shutdown());

  ::unlink((dir + "/plugins/DaubKit/loc/DaubKit.loc").c_str());
  // With the file gone and another language set, the second start-up has to load its texts afresh:
  // neither "From the file" nor an English text may remain.
  Preferences("language=de\nregion=de\n");
  ASSERT_EQ(0, host.Startup());
  EXPECT_EQ("Hinweis:", Localizer::Translate("@DaubKit.Hints.Title"));
}

TEST_F(PaletteStartupTest, EveryBuiltInKeyHasSevenLanguages) {
  const char* const regions[][3] = {{"de", "de", "de"}, {"en", "us", "us"}, {"es", "es", "es"}, {"fr", "fr", "fr"},
                                    {"it", "it", "it"}, {"ja", "jp", "jp"}, {"ko", "kr", "kr"}};
  const std::string table = BuiltInDaubKitTable();
  ASSERT_EQ('<', table.front());
  // A sample of keys is looked up in each language; the count at the end of the test covers the
  // size of the whole table.
  const char* const keys[] = {"@DaubKit.AboutBox.Title", "@DaubKit.Hints.FilterSelected",
                              "@DaubKit.SettingsDialog.DaubKit.Apply.Label", "@DaubKit.WarningsErrors.TitleWarning",
                              "@DaubKit.WarningsErrors.WarningTooManyFavsMAC"};
  for (const auto& r : regions) {
    Localizer::CreateWithTag(r[0], r[1], r[2], true);
    Localizer::LoadText(table, "@DaubKit");
    // A result equal to the key is taken as the sign that no text was found for the language.
    for (const char* key : keys) EXPECT_NE(key, Localizer::Translate(key)) << r[0] << " " << key;
    Localizer::Destroy();
  }
  // 48 keys, seven texts each.
  size_t count = 0;
  // Searching on from at + 1 steps past the hit just counted. The expected total is 48 * 7 = 336.
  for (size_t at = table.find("regioncode="); at != std::string::npos; at = table.find("regioncode=", at + 1)) ++count;
  EXPECT_EQ(48u * 7u, count);
}

// The settings dialog's OK reads as every other OK of the product in the same language.
TEST_F(PaletteStartupTest, TheSettingsOkReadsAsTheProductsOkInEachLanguage) {
  const char* const languages[][2] = {{"de", "de"}, {"en", "us"}, {"es", "es"}, {"fr", "fr"},
                                      {"it", "it"}, {"ja", "jp"}, {"ko", "kr"}};
  for (const auto& l : languages) {
    const std::string language = l[0];
    Preferences("language=" + language + "\nregion=" + l[1] + "\n");
    ASSERT_EQ(0, host.Startup()) << language;
    // The two keys belong to separate groups of texts, @CommonCtrl and @DaubKit, so a change to
    // one has to be matched in the other.
    EXPECT_EQ(Localizer::Translate("@CommonCtrl.DialogButtons.OK.Label"),
              Localizer::Translate("@DaubKit.SettingsDialog.DialogButtons.OK.Label"))
        << language;
    if (language == "ko") {
      // Equality alone would also hold if both texts were wrong in the same way, so one is pinned.
      // Comparing UTF-8 bytes keeps the check independent of how the current locale converts
      // narrow strings.
      EXPECT_EQ("확인", Localizer::Translate("@DaubKit.SettingsDialog.DialogButtons.OK.Label").utf8_string());
    }
    ASSERT_EQ(0, host.Shutdown()) << language;
  }
}

// Each %s is replaced in one pass that goes on behind the inserted value: "50%s" put into "100% %d
// %n of %s" keeps its own %s. A text without a placeholder comes back unchanged and the value is
// dropped.
TEST(PaletteTexts, PlaceholdersAreFilledByPlainSubstitution) {
  EXPECT_EQ("Vignette selected", FillText("%s selected", "Vignette"));
  // A text from a file is never a format: other conversions stay, and the value is not read again.
  EXPECT_EQ("100% %d %n of 50%s", FillText("100% %d %n of %s", "50%s"));
  EXPECT_EQ("a-b-", FillText("a%sb%s", "-"));
  EXPECT_EQ("no placeholder", FillText("no placeholder", "x"));
}

TEST_F(PaletteStartupTest, ASecondStartupLoadsNothingTwice) {
  Write("plugins/lup3/LUP3Vavirozu.config",
        "<root><localization><language>en</language><twirler><caption>Lumen</caption><tab><tabcaption>T</tabcaption>"
        "<filter><id>lup3zurovivu</id><name>Vignette</name></filter></tab></twirler></localization>"
        "<arch><m64>yes</m64></arch></root>");
  ASSERT_EQ(0, host.Startup());
  // The record's address is kept because a count of 1 alone would also fit a list that was emptied
  // and read again.
  const SectionRecord* first = HostState().sections.at(0).get();
  ASSERT_EQ(0, host.Startup());
  EXPECT_EQ(1, HostState().sectionCount);
  EXPECT_EQ(first, HostState().sections.at(0).get());
  EXPECT_EQ(1, host.NotifierCount());
  // The recorder is not cleared in this test, so one notifier line here and one 'capp' request
  // below cover both start-ups together.
  EXPECT_EQ(1u, recorder.Lines("notifier").size());
  EXPECT_EQ(1, CappGets());
}

TEST_F(PaletteStartupTest, AStartupRetriedAfterAFailedRegistrationBeginsAfresh) {
  Write("plugins/lup3/LUP3Vavirozu.config",
        "<root><localization><language>en</language><twirler><caption>Lumen</caption></twirler></localization>"
        "<arch><m64>yes</m64></arch></root>");
  // Makes the host refuse the notifier. Start-up has to hand this code back unchanged and leave
  // started false, so that the next call runs in full and does not return early as a repeated
  // start-up would.
  host.Knobs().addNotifyStatus = -30555;
  EXPECT_EQ(-30555, host.Startup());
  EXPECT_FALSE(HostState().started);
  EXPECT_EQ(1, HostState().sectionCount);  // what was loaded stays in place
  host.Knobs().addNotifyStatus = 0;
  EXPECT_EQ(0, host.Startup());
  EXPECT_TRUE(HostState().started);
  // The failed attempt left its section in the list. A retry that appended to it would give 2
  // here, and the filter counts have to stay in step with the sections.
  EXPECT_EQ(1, HostState().sectionCount);
  EXPECT_EQ(1u, HostState().sectionFilterCounts.size());
}

TEST_F(PaletteStartupTest, AMissingHandleSuiteFailsStartupAndShutdownStillReleasesTheActionSuites) {
  host.Knobs().offerHandleSuite = false;
  EXPECT_EQ(-30900, host.Startup());
  EXPECT_FALSE(HostState().started);
  // Adds up the holds on all suites. The three action suites were acquired before the handle suite
  // was found missing, and the failed start-up leaves them for shut-down to release.
  EXPECT_EQ(3, [&] {
    int held = 0;
    for (const auto& h : host.HeldSuites()) held += h.second;
    return held;
  }());
  EXPECT_EQ(0, host.Shutdown());
  EXPECT_TRUE(recorder.Lines("notifier").empty());
  for (const auto& h : host.HeldSuites()) EXPECT_EQ(0, h.second) << h.first;
  // Together with the zero holds above, this shows that each suite was released as often as it was
  // acquired, neither less nor more.
  EXPECT_EQ(0, host.UnacquiredReleases());
  EXPECT_EQ(nullptr, HostState().controlSuite);
}

TEST_F(PaletteStartupTest, MessagesFollowTheDispatchTable) {
  FakeWindow window;
  // The entry point itself answers a null message with -50. The rest of the test goes back to the
  // dispatcher, which the fixture normally installs.
  EXPECT_EQ(-50, PaletteMain(kSPInterfaceCaller, kSPStartupSelector, nullptr));
  host.SetPlugin(&PaletteMain);
  EXPECT_EQ(-50, host.SendMessage(kSPInterfaceCaller, kSPStartupSelector, 0, false));
  host.SetPlugin(&DispatchPaletteMessage);

  // Shut-down without a start-up: nothing to remove, the three suites released all the same.
  EXPECT_EQ(0, host.Shutdown());
  EXPECT_TRUE(recorder.Lines("notifier").empty());
  EXPECT_EQ(3, host.UnacquiredReleases());

  ASSERT_EQ(0, host.Startup());
  EXPECT_EQ(0, host.DoIt(1));  // no window yet
  // Set by hand because no notifier event has made a window in this test.
  HostState().palette = &window;
  // Of the values 0, 1 and 2 only 1 shows the window. The others still answer 0, so the host sees
  // no error.
  EXPECT_EQ(0, host.DoIt(0));
  EXPECT_EQ(0, host.DoIt(2));
  EXPECT_EQ(0, window.shown);
  EXPECT_EQ(0, host.DoIt(1));
  EXPECT_EQ(1, window.shown);
  // An unknown selector, and below it a known selector from another caller, are answered with 0
  // and change nothing; the shown count stays at 1.
  EXPECT_EQ(0, host.SendMessage(kSPInterfaceCaller, "Reload"));
  EXPECT_EQ(0, host.SendMessage("Another Host", kEditorDoItSelector, 1));
  EXPECT_EQ(1, window.shown);

  HostState().layerBaseOverride = "Vignette";
  EXPECT_EQ(0, host.Shutdown());
  EXPECT_EQ(1, window.destroyed);
  EXPECT_EQ(nullptr, HostState().palette);
  EXPECT_FALSE(HostState().layerBaseOverride);
  EXPECT_EQ(0, HostState().sectionCount);
  // The argument false keeps wxWidgets from creating a configuration on demand, so null really
  // means that shut-down removed the one in use.
  EXPECT_EQ(nullptr, wxConfigBase::Get(false));
  EXPECT_EQ(nullptr, Localizer::Get());
  // The list spans the whole test, so it also shows that the shut-down at the start, without a
  // start-up, added no line.
  EXPECT_EQ((std::vector<std::string>{"add 'All ' -> 0", "remove 'All ' -> 0"}), recorder.Lines("notifier"));
  // The handle suite is kept; the action suites are balanced.
  EXPECT_EQ(1, host.HeldSuites()[std::string(kHandleSuiteName) + " v1"]);
  EXPECT_EQ(0, host.HeldSuites()[std::string(kActionControlSuiteName) + " v2"]);
}

TEST_F(PaletteStartupTest, ShutdownAnswersTheRemoveNotifierStatus) {
  ASSERT_EQ(0, host.Startup());
  // The registration is gone already (as if the host dropped it): the host's code comes back.
  host.ControlSuite()->RemoveNotify(HostState().pluginRef, FourCC("All "));
  EXPECT_EQ(standin::kAutoErrNoSuchObject, host.Shutdown());
  // The failed removal does not cut the shut-down short. A flag left true would make the fixture's
  // destructor shut down a second time.
  EXPECT_FALSE(HostState().started);
}

// WiredWindow is a plain function and cannot capture a test's local window, so the window reaches
// it through this pointer.
PaletteWindow* g_wiredWindow = nullptr;
// Ignores its arguments and returns the prepared window instead of making one, so the test keeps
// ownership.
PaletteWindow* WiredWindow(const BasicSuite*, const PaletteHostCallbacks*, const std::vector<SectionRecord*>&,
                           const std::vector<int32_t>&) {
  return g_wiredWindow;
}

// Start-up registers the notifier with its work installed: the host's "Ntfy" makes the window,
// a configured filter the user ran reaches the run protocol, and shut-down destroys the window.
TEST_F(PaletteStartupTest, TheRegisteredNotifierMakesTheWindowAndTakesOverConfiguredFilters) {
  Write("plugins/lup3/LUP3Vavirozu.config",
        "<root><localization><language>en</language><twirler><caption>Lumen</caption><tab><tabcaption>T</tabcaption>"
        "<filter><id>lup3zurovivu</id><name>Vignette</name><param name=\"SelectedFilter\"><string>lup3::Vignette"
        "</string></param></filter></tab></twirler></localization><arch><m64>yes</m64></arch></root>");
  FakeWindow window;
  g_wiredWindow = &window;
  SetPaletteWindowFactory(WiredWindow);
  host.OpenDocument(standin::Image::Make(4, 2, 8, kPlColourRGB, false), "photo");
  // The filter in the section file has no psid, so its event id comes from its string id. Taking
  // the same id from the host makes the event played below match the configured filter.
  const uint32_t event = host.StringID("lup3zurovivu");
  host.SetFilter(event, standin::FakeFilter({5104}));
  ASSERT_EQ(0, host.Startup());
  host.Notify(FourCC("Ntfy"));
  EXPECT_EQ(&window, HostState().palette);
  EXPECT_EQ(1, window.shown);

  standin::Descriptor played;
  // The text has the form in which the section reader stores a parameter, "str:" + name + "=" +
  // value, and so equals what the file above declares for the filter.
  played.Put(FourCC("P001"), standin::Text{"str:SelectedFilter=lup3::Vignette"});
  recorder.Clear();
  host.Play(event, &played, kPlDialogDisplay);
  const std::vector<std::string> plays = recorder.Lines("play");
  // The first play is the user's own, the second the one the palette starts in response, nested
  // inside it and hence at depth 1.
  ASSERT_EQ(2u, plays.size());
  // A result of 0 from find means the line begins with this text. The escaped question marks stand
  // for plain ones; unescaped, two of them before the quote would form a trigraph.
  EXPECT_EQ(0u, plays[1].find("depth 1 'p?\?\?' {'dRes' intg 4; 'P001'")) << plays[1];

  EXPECT_EQ(0, host.Shutdown());
  EXPECT_EQ(1, window.destroyed);
  EXPECT_EQ(nullptr, HostState().palette);
  // The factory and the pointer outlive the test but the window does not, so both are cleared
  // before it goes out of scope.
  SetPaletteWindowFactory(nullptr);
  g_wiredWindow = nullptr;
}

TEST_F(PaletteStartupTest, AnExceptionInAMessageAnswersParm) {
  BasicSuite throwing{};
  // Start-up fails inside the host's own callback. The dispatcher has to turn the exception into a
  // status code, since it must not travel on into the host that sent the message.
  throwing.AcquireSuite = [](const char*, int32_t, const void**) -> int16_t { throw std::runtime_error("host"); };
  throwing.ReleaseSuite = [](const char*, int32_t) -> int16_t { return 0; };
  throwing.IsEqual = [](const char* a, const char* b) { return std::string(a) == b; };
  PlAutomationMessage message{kPlAutomationCheckWord, nullptr, nullptr, &throwing};
  EXPECT_EQ(0x5061726D, DispatchPaletteMessage(kSPInterfaceCaller, kSPStartupSelector, &message));
}

}  // namespace
}  // namespace daub
