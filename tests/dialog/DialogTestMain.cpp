// GoogleTest main of the dialog parts' suites (also the control points'): starts the toolkit
// with its GUI (under Xvfb in CI) and the English texts of the built-in tables, keeps one event
// loop active, runs the tests.
#include <gtest/gtest.h>

#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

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
    fprintf(stderr, "these tests need a display (run them under xvfb-run -a)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  wxSetAssertHandler(FailOnAssert);
  // Messages go to the test's output, never to a box that waits for a person.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  Localizer::Create("en", "us", true);
  for (const char* table : {"VUROziz", "CommonCtrl"})
    Localizer::LoadText(std::string(tav::BuiltInLocalizationText(table)), std::string("@") + table);
  int result;
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    result = RUN_ALL_TESTS();
  }
  Localizer::Destroy();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
