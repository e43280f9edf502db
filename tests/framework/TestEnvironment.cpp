// Starts the toolkit's base library and an English localiser for the tests, and turns the
// toolkit's assertions into test failures.
#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include "Localizer/Localizer.h"

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion " << cond.utf8_str() << " in " << func.utf8_str() << " (" << file.utf8_str()
                << ":" << line << "): " << msg.utf8_str();
}

class ToolkitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    wxInitialize();
    wxSetAssertHandler(FailOnAssert);
    Localizer::Create("en", "us", true);
  }
  void TearDown() override {
    Localizer::Destroy();
    wxUninitialize();
  }
};

const ::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace
