// The body of a GoogleTest main for suites that need the toolkit with its GUI (under Xvfb in CI):
// starts it, turns its assertions into test failures and its messages into stderr lines, loads
// the English texts of the built-in tables named, keeps one event loop active while the tests
// run, then cleans up. Needs the built-in localisation library.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "BuiltInLocalization.h"
#include "Localizer/Localizer.h"

namespace tavtest {

inline void FailOnToolkitAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                                const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion " << cond.utf8_str() << " in " << func.utf8_str() << " (" << file.utf8_str()
                << ":" << line << "): " << msg.utf8_str();
}

// The region codes of the languages the product carries.
inline const char* const kRegionCodes[] = {"de:de", "en:us", "es:es", "fr:fr", "it:it", "ja:jp", "ko:kr"};

// Replaces the localiser by one for the region code ("de:de") with the built-in tables named.
inline void UseLanguage(const std::string& code, std::initializer_list<const char*> tables) {
  Localizer::Destroy();
  Localizer::Create(code.substr(0, 2), code.substr(3, 2), true);
  for (const char* table : tables)
    Localizer::LoadText(std::string(tav::BuiltInLocalizationText(table)), std::string("@") + table);
}

// `suite` names the tests in the message when there is no display; setUp runs once the toolkit
// and the texts are ready, tearDown after the tests, before the toolkit ends. makeApp gives the
// application object (the toolkit's plain one without it).
inline int RunToolkitTests(int argc, char** argv, const char* suite, std::initializer_list<const char*> tables,
                           const std::function<void()>& setUp = {}, const std::function<void()>& tearDown = {},
                           const std::function<wxApp*()>& makeApp = {}) {
  ::testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(makeApp ? makeApp() : new wxApp());
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "%s need a display (run them under xvfb-run -a)\n", suite);
    return 1;
  }
  wxTheApp->CallOnInit();
  wxSetAssertHandler(FailOnToolkitAssert);
  // Messages go to the test's output, never to a box that waits for a person.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  Localizer::Create("en", "us", true);
  for (const char* table : tables)
    Localizer::LoadText(std::string(tav::BuiltInLocalizationText(table)), std::string("@") + table);
  if (setUp) setUp();
  int result;
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    result = RUN_ALL_TESTS();
  }
  if (tearDown) tearDown();
  Localizer::Destroy();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}

}  // namespace tavtest
