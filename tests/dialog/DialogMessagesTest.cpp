// The dialog's message boxes, the image-information line and the help page.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/ffile.h>
#include <wx/utils.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/sstream.h>

#include "DialogMessages.h"
#include "KitTestSupport.h"

namespace {

using namespace dialogmsg;

// Records each box and answers from a list (the last answer repeats).
class Boxes : public ::testing::Test {
 protected:
  struct Shown {
    std::string title, message;
    int style;
  };
  void SetUp() override {
    SetBoxFunction([this](wxWindow*, const wxString& title, const wxString& message, int style) {
      shown.push_back({title.utf8_string(), message.utf8_string(), style});
      const size_t i = std::min(shown.size() - 1, answers.size() - 1);
      return answers.empty() ? kCancel : answers[i];
    });
  }
  void TearDown() override { SetBoxFunction(nullptr); }

  std::vector<int> answers;
  std::vector<Shown> shown;
  wxStringInputStream empty{wxString()};
  wxFileConfig prefs{empty};  // in memory only
};

TEST_F(Boxes, ErrorIsAnOkOnlyBoxTitledError) {
  answers = {kOK};
  ShowError(nullptr, "'x' is not a valid name.");
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ("Error", shown[0].title);
  EXPECT_EQ("'x' is not a valid name.", shown[0].message);
  EXPECT_EQ(0, shown[0].style);
}

TEST_F(Boxes, QuestionWithoutKeyIsAlwaysAskedAndNeverWritten) {
  answers = {kNo, kYes};
  EXPECT_EQ(kNo, AskQuestion(nullptr, "Sure?", "", true, &prefs));
  EXPECT_EQ(kYes, AskQuestion(nullptr, "Sure?", "", true, &prefs));
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ("Warning", shown[0].title);
  EXPECT_EQ(4, shown[0].style);
  EXPECT_EQ(0u, prefs.GetNumberOfEntries());
  EXPECT_EQ(kYes, AskQuestion(nullptr, "Sure?", "", false, &prefs));  // not asked: Yes
  EXPECT_EQ(2u, shown.size());
}

TEST_F(Boxes, QuestionSwitchedOffAnswersYesWithoutAskingEvenAfterNo) {
  // Not stored yet: shown with the not-again choice.
  answers = {kNoNotAgain};
  EXPECT_EQ(kNo, AskQuestion(nullptr, "Delete?", "ShowWarningDelCP", true, &prefs));
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(5, shown[0].style);
  EXPECT_FALSE(prefs.ReadBool("ShowWarningDelCP", true));
  EXPECT_EQ(kYes, AskQuestion(nullptr, "Delete?", "ShowWarningDelCP", true, &prefs));
  EXPECT_EQ(1u, shown.size());

  // Yes with the choice ticked answers Yes and switches the other key off.
  answers = {kYesNotAgain};
  EXPECT_EQ(kYes, AskQuestion(nullptr, "Reset?", "ShowWarningResetCP", true, &prefs));
  EXPECT_FALSE(prefs.ReadBool("ShowWarningResetCP", true));

  // A stored true shows it; an answer without the choice writes nothing.
  prefs.Write("ShowWarningResetCP", true);
  answers = {kNo};
  EXPECT_EQ(kNo, AskQuestion(nullptr, "Reset?", "ShowWarningResetCP", true, &prefs));
  EXPECT_TRUE(prefs.ReadBool("ShowWarningResetCP", false));
  // One point: not asked at all.
  EXPECT_EQ(kYes, AskQuestion(nullptr, "Delete?", "ShowWarningResetCP", false, &prefs));
}

TEST(ImageInfo, FormatsSizeOrMegapixelsWithTheExifTexts) {
  struct Case {
    const char *iso, *camera;
    int w, h;
    const char* want;
  } cases[] = {
      {"400", "Camera", 4000, 3000, "(12.0MP, ISO 400, Camera)"},
      {"", "", 4000, 3000, "(4000 x 3000)"},
      {"100", "", 640, 480, "(0.3MP, ISO 100)"},
      {"", "Camera", 640, 480, "(0.3MP, Camera)"},
      {"", "", 1, 1, "(1 x 1)"},
      {"50", "", 2000, 749, "(1.5MP, ISO 50)"},  // 1.498 rounds to one decimal
      {"64", "", 46341, 46341, "(2147.5MP, ISO 64)"},  // a product past 32 bits is still right
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, FormatImageInfo(c.iso, c.camera, c.w, c.h).utf8_string()) << c.want;
}

TEST(ImageInfo, MegapixelsUseAPointWhateverTheLocale) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  const std::string info = FormatImageInfo("400", "Camera", 4000, 3000).utf8_string();
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ("(12.0MP, ISO 400, Camera)", info);
}

TEST(Help, UrlPointsAtTheHelpFolderWithSpacesEscaped) {
  EXPECT_EQ("file:///opt/tav/plugins/Help/index.html", HelpPageUrl("/opt/tav/plugins"));
  EXPECT_EQ("file:///home/a%20b/My%20Plug-ins/Help/index.html", HelpPageUrl("/home/a b/My Plug-ins"));
  // Only spaces are escaped: every other character of the folder stands as it is.
  EXPECT_EQ("file:///home/a/100%/x%2541#?/Help/index.html", HelpPageUrl("/home/a/100%/x%2541#?"));
  EXPECT_EQ("file:///a%20100%25%20b/Help/index.html", HelpPageUrl("/a 100%25 b"));
  std::vector<wxString> opened;
  SetBrowserFunction([&](const wxString& url) { opened.push_back(url); });
  OpenHelp("/x y");
  SetBrowserFunction(nullptr);
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ("file:///x%20y/Help/index.html", opened[0]);
}

// The desktop's opener gets the URL itself as one argument, not a path split at its spaces.
TEST(Help, OpenerGetsTheFileUrlAsOneArgument) {
  const wxString dir = wxFileName::CreateTempFileName("help-opener");
  wxRemoveFile(dir);
  ASSERT_TRUE(wxFileName::Mkdir(dir));
  const wxString got = dir + "/args";
  {
    wxFFile script(dir + "/xdg-open", "w");
    ASSERT_TRUE(script.IsOpened());
    script.Write("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + got + ".part\" && mv \"" + got + ".part\" \"" +
                 got + "\"\n");
  }
  ASSERT_EQ(0, chmod((dir + "/xdg-open").fn_str(), 0755));
  wxString savedPath;
  wxGetEnv("PATH", &savedPath);
  wxSetEnv("PATH", dir + ":" + savedPath);
  OpenHelp("/x y/plug ins");
  wxSetEnv("PATH", savedPath);
  ASSERT_TRUE(kittest::WaitFor([&] { return wxFileExists(got); }));
  wxString args;
  wxFFile(got).ReadAll(&args);
  EXPECT_EQ("1|file:///x%20y/plug%20ins/Help/index.html|", args);
  wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}

// Counts what reaches the log (an error there becomes a box in a real program).
class CountingLog : public wxLog {
 public:
  int count = 0;

 protected:
  void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++count; }
};

TEST(Help, NoBrowserToStartReportsNothing) {
  // No program on the path, no browser named: the page cannot be opened.
  const char* path = std::getenv("PATH");
  const std::string savedPath = path ? path : "";
  const char* browser = std::getenv("BROWSER");
  const std::string savedBrowser = browser ? browser : "";
  setenv("PATH", "/nonexistent", 1);
  unsetenv("BROWSER");
  auto* counting = new CountingLog;
  wxLog* previous = wxLog::SetActiveTarget(counting);
  OpenHelp("/nonexistent/plugins");
  wxLog::FlushActive();
  wxLog::SetActiveTarget(previous);
  setenv("PATH", savedPath.c_str(), 1);
  if (browser) setenv("BROWSER", savedBrowser.c_str(), 1);
  EXPECT_EQ(0, counting->count);
  delete counting;
}

TEST(EnterKey, ActsAsTheOkButtonOfTheDialog) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "dialog");
  std::vector<int> clicks;
  frame->Bind(wxEVT_COMMAND_BUTTON_CLICKED, [&](wxCommandEvent& e) { clicks.push_back(e.GetId()); });
  ActAsOkButton(frame);
  ActAsOkButton(nullptr);
  ASSERT_EQ(1u, clicks.size());
  EXPECT_EQ(5100, clicks[0]);
  frame->Destroy();
}

}  // namespace
