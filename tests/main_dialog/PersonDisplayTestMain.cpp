// GoogleTest main of the suite that meets the dialog as a person does: as the main dialog's suites
// (a private home folder, the toolkit with its GUI, the English texts, the preferences), with the
// plug-in's application object, whose key filter tells the preview which keys are held.
#include <cstdlib>
#include <string>

#include <wx/config.h>
#include <wx/fileconf.h>

#include "FilterThreadManager.h"
#include "ToolkitTestRun.h"
#include "VUROzizApp.h"

namespace {

// The key filter as the plug-in has it; the embedding hooks of a plug-in inside a host are not
// wanted in a test program.
class KeyFilterApp : public tavAppPreview {
 public:
  bool OnInit() override { return true; }
};

}  // namespace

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
      },
      [] { return new KeyFilterApp; });
  std::system((std::string("rm -rf ") + home).c_str());
  return result;
}
