// Any bytes as a filter's XML UI description: loaded, built into a panel against a parameter
// store, laid out, its control-point types collected, then torn down. Needs a display.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/mstream.h>
#include <wx/panel.h>

#include "../FuzzAssert.h"
#include "BuiltInLocalization.h"
#include "DynamicParametersHostIPM.h"
#include "Localizer/Localizer.h"
#include "XMLUIBuilder.h"

namespace {
wxFrame* g_frame = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The fuzzer's own options are not the toolkit's: it gets the program name only.
  int toolkitArgc = *argc > 0 ? 1 : 0;
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(toolkitArgc, *argv)) return 1;
  wxTheApp->CallOnInit();
  fuzzassert::AbortOnToolkitAssertion();
  Localizer::Create("en", "us", true);
  Localizer::LoadText(std::string(tav::BuiltInLocalizationText("VUROziz")), "@VUROziz");
  g_frame = new wxFrame(nullptr, wxID_ANY, "fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DynamicParametersHostIPM store;
  ParameterIdMap ids;
  VUROzizXMLBuilder builder(nullptr, nullptr, &ids, &store, nullptr);
  wxMemoryInputStream in(data, size);
  builder.LoadDescription(in, "lup3::Fuzz");
  if (wxPanel* panel = builder.Build(g_frame, 0, "lup3::Fuzz")) {
    panel->SetSize(300, 400);
    panel->Layout();
    delete panel;
  }
  ControlPointTypeMap types;
  builder.StoreControlPointTypes(&types);
  for (auto& t : types)
    if (t.second != ControlPointType::GetSelectionType()) delete t.second;
  builder.UnloadDescription();
  return 0;
}
