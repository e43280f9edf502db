// GoogleTest main of the preview window's suite: starts the toolkit with its GUI, keeps one event
// loop active, and sends the toolkit's log to stderr, so a message never waits in a dialog.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include <string>

#include "BuiltInLocalization.h"
#include "Localizer/Localizer.h"

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion " << cond.utf8_str() << " in " << func.utf8_str() << " (" << file.utf8_str()
                << ":" << line << "): " << msg.utf8_str();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    fprintf(stderr, "the preview window's tests need a display (run them under xvfb-run -a)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  delete wxLog::SetActiveTarget(new wxLogStderr());
  wxSetAssertHandler(FailOnAssert);
  // The controls' texts (the loupe's tooltips, the working indicator's label).
  Localizer::Create("en", "us", true);
  Localizer::LoadText(std::string(tav::BuiltInLocalizationText("CommonCtrl")), "@CommonCtrl");
  int result;
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    result = RUN_ALL_TESTS();
  }
  Localizer::Destroy();
  wxTheApp->OnExit();
  delete wxLog::SetActiveTarget(nullptr);
  wxEntryCleanup();
  return result;
}
