// GoogleTest main of the widget kit's suites: starts the toolkit with its GUI (under Xvfb in CI),
// keeps one event loop active so pending events and yields work, runs the tests, cleans up.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "KitArt.h"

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
    fprintf(stderr, "the widget kit's tests need a display (run them under xvfb-run -a)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  wxSetAssertHandler(FailOnAssert);
  int result;
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    result = RUN_ALL_TESTS();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  // The kit's pictures go with the toolkit's clean-up.
  if (KitArt::CachedCount() != 0) {
    fprintf(stderr, "kit pictures outlived the toolkit\n");
    return 1;
  }
  return result;
}
