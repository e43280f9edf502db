// Starts the toolkit with its GUI for the widget tests (run under a display: xvfb-run -a).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

namespace {

// Runs the wx toolkit around the whole test program: static initialisation registers one global
// environment, whose SetUp starts wx before the first test and whose TearDown ends it. A failed wx
// assertion becomes a failure of the running test.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion " << cond.utf8_str() << " in " << func.utf8_str() << " ("
                << file.utf8_str() << ":" << line << "): " << msg.utf8_str();
}

class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // wx keeps using argc and argv after wxEntryStart returns, so they must outlive SetUp.
    static int argc = 1;
    static char name[] = "widgets2_gui_tests";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp());
    ASSERT_TRUE(wxEntryStart(argc, argv)) << "the toolkit needs a display";
    wxTheApp->CallOnInit();
    wxInitAllImageHandlers();
    wxSetAssertHandler(FailOnAssert);
  }
  void TearDown() override {
    wxTheApp->OnExit();
    wxEntryCleanup();
  }
};

const ::testing::Environment* const kGui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
