// A filter plug-in for the host's tests that starts the toolkit as the product plug-ins do and
// then fails a toolkit assertion in Start, so a test can see what a run nobody watches does with
// it: the assertion is written to standard error and the run ends with a failure, at once.
#include <cstdint>

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

#include "ToolkitEmbedding.h"
#include "pl/entry.h"
#include "pl/filter_abi.h"
#include "tavApp.h"

PL_DECLARE_MAIN_ENTRY(int, PlFilterEntry, int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result);

namespace {

wxAppConsole* CreateApp() { return new tavApp; }

int16_t PlantAssertion() {
  SetToolkitEmbedded(true);
  wxApp::SetInitializerFunction(CreateApp);
  int argc = 0;
  if (!wxEntryStart(argc, static_cast<wxChar**>(nullptr))) return kPlErrParam;
  int16_t status = kPlErrParam;
  if (wxTheApp && wxTheApp->CallOnInit()) {
    wxFAIL_MSG("planted by the host's test plug-in");
    status = 0;  // only reached when the assertion let the run go on
    wxTheApp->OnExit();
  }
  wxEntryCleanup();
  return status;
}

}  // namespace

extern "C" int PlFilterEntry(int16_t selector, FilterRecord* r, intptr_t*, int16_t* result) {
  switch (selector) {
    case kFilterSelectorAbout:
    case kFilterSelectorParameters:
    case kFilterSelectorContinue:
    case kFilterSelectorFinish:
      return 0;
    case kFilterSelectorPrepare:
      r->bufferSpace = 0;
      r->maxSpace = 0;
      return 0;
    case kFilterSelectorStart:
      *result = PlantAssertion();
      return 0;
    default:
      *result = kPlErrParam;
      return 0;
  }
}
