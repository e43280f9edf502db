// GoogleTest main of the main dialog's suites (the dialog, its control points): a private home
// folder (preferences, favourites and slot files go there), the toolkit with its GUI (under Xvfb
// in CI), the English texts, the preferences the entry would open, one active event loop.
#include <cstdlib>
#include <string>

#include <wx/config.h>
#include <wx/fileconf.h>

#include "FilterThreadManager.h"
#include "ToolkitTestRun.h"

int main(int argc, char** argv) {
  char home[] = "/tmp/dialog_test_home_XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("HOME", home, 1);
  setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (std::string(home) + "/.local/share").c_str(), 1);
  const int result = tavtest::RunToolkitTests(
      argc, argv, "the dialog tests", {"VUROziz", "CommonCtrl"},
      [&] {
        wxConfigBase::Set(new wxFileConfig("test", "Tav Software", std::string(home) + "/prefs", wxString(),
                                           wxCONFIG_USE_LOCAL_FILE));
      },
      [] {
        PreviewBufferFilterThread::WaitUntilNoneLive(10000);
        delete wxConfigBase::Set(nullptr);
      });
  std::system((std::string("rm -rf ") + home).c_str());
  return result;
}
