// Starts the toolkit's base library for the tests and turns its assertions into test failures.
#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion " << cond.utf8_str() << " in " << func.utf8_str() << " ("
                << file.utf8_str() << ":" << line << "): " << msg.utf8_str();
}

class ToolkitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    wxInitialize();
    wxSetAssertHandler(FailOnAssert);
  }
  void TearDown() override { wxUninitialize(); }
};

const ::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace
