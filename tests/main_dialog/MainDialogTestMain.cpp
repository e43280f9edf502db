// GoogleTest main of the main dialog's suites (the dialog, its control points): a private home
// folder (preferences, favourites and slot files go there), the toolkit with its GUI (under Xvfb
// in CI), the English texts, the preferences the entry would open, one active event loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/log.h>

#include "BuiltInLocalization.h"
#include "FilterThreadManager.h"
#include "Localizer/Localizer.h"

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion " << cond.utf8_str() << " in " << func.utf8_str() << " (" << file.utf8_str()
                << ":" << line << "): " << msg.utf8_str();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  char home[] = "/tmp/dialog_test_home_XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("HOME", home, 1);
  setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (std::string(home) + "/.local/share").c_str(), 1);
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    fprintf(stderr, "the dialog tests need a display (run them under xvfb-run -a)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  wxSetAssertHandler(FailOnAssert);
  delete wxLog::SetActiveTarget(new wxLogStderr);
  Localizer::Create("en", "us", true);
  for (const char* table : {"VUROziz", "CommonCtrl"})
    Localizer::LoadText(std::string(tav::BuiltInLocalizationText(table)), std::string("@") + table);
  wxConfigBase::Set(new wxFileConfig("test", "Tav Software", std::string(home) + "/prefs", wxString(),
                                     wxCONFIG_USE_LOCAL_FILE));
  int result;
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    result = RUN_ALL_TESTS();
  }
  PreviewBufferFilterThread::WaitUntilNoneLive(10000);
  delete wxConfigBase::Set(nullptr);
  Localizer::Destroy();
  wxTheApp->OnExit();
  wxEntryCleanup();
  std::system((std::string("rm -rf ") + home).c_str());
  return result;
}
