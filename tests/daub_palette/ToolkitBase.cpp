// Starts the toolkit's base library (no display) for the headless palette tests, with a plain
// console application in place of the palette's own, and turns toolkit assertions into failures.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion " << cond.utf8_str() << " in " << func.utf8_str() << " (" << file.utf8_str()
                << ":" << line << "): " << msg.utf8_str();
}

class ToolkitBase : public ::testing::Environment {
 public:
  void SetUp() override {
    wxApp::SetInitializerFunction(nullptr);
    wxInitialize();
    wxSetAssertHandler(FailOnAssert);
  }
  void TearDown() override { wxUninitialize(); }
};

const ::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(new ToolkitBase);

}  // namespace
