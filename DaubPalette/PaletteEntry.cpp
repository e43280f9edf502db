#include "PaletteEntry.h"

#include <new>

#include <wx/config.h>
#include <wx/init.h>
#include <wx/log.h>

#include "Localizer/Localizer.h"
#include "PaletteHostState.h"
#include "PaletteStartup.h"
#include "ToolkitEmbedding.h"
#include "pl/dialog_script.h"

namespace daub {
namespace {

using pl::FourCC;

bool g_toolkitUp = false;
AboutBoxFunction g_about = nullptr;

bool Is(const BasicSuite* basic, const char* a, const char* b) { return basic->IsEqual && basic->IsEqual(a, b); }

int32_t Shutdown(PaletteHostState& s) {
  int32_t result = 0;
  s.layerBaseOverride.reset();
  if (s.started) {
    if (s.palette) {
      PaletteWindow* window = s.palette;
      s.palette = nullptr;
      window->DestroyNow();
    }
    result = int32_t(s.controlSuite->RemoveNotify(s.pluginRef, FourCC("All ")));
    ClearSections(s);
    {
      wxLogNull quiet;  // an unwritable preferences file is not the host's concern
      delete wxConfigBase::Set(nullptr);
    }
    Localizer::Destroy();
    s.started = false;
  }
  // Released whether or not start-up got them, as the host expects of this plug-in.
  s.basicSuite->ReleaseSuite(kActionDescriptorSuiteName, kActionSuitesVersion);
  s.basicSuite->ReleaseSuite(kActionReferenceSuiteName, kActionSuitesVersion);
  s.basicSuite->ReleaseSuite(kActionControlSuiteName, kActionSuitesVersion);
  s.descriptorSuite = nullptr;
  s.referenceSuite = nullptr;
  s.controlSuite = nullptr;
  return result;
}

}  // namespace

PaletteHostState& HostState() {
  static PaletteHostState state;
  return state;
}

void ClearSections(PaletteHostState& state) {
  state.sections.clear();
  state.sectionFilterCounts.clear();
  state.sectionCount = 0;
}

void SetAboutBoxFunction(AboutBoxFunction show) { g_about = show; }

int32_t StartPaletteToolkit() {
  // A second start-up message finds the toolkit running and leaves it as it is.
  if (g_toolkitUp && wxTheApp) return 0;
  SetToolkitEmbedded(true);
  KeepToolkitFromProbingGl();
  int argc = 0;
  {
    // The toolkit's own words for a display it cannot open would be followed by a cancelled run.
    const wxLogNull quiet;
    g_toolkitUp = wxEntryStart(argc, static_cast<wxChar**>(nullptr));
  }
  // Only the display stops the palette's toolkit from starting (it went away as the palette began,
  // or refused the connection): the run ends saying so, as when it goes away later.
  if (!g_toolkitUp) pl::test::DialogScript::EndForUnopenedDisplay();
  if (g_toolkitUp && wxTheApp && wxTheApp->CallOnInit()) return 0;
  // A toolkit that came up half-way is taken down again at once; the later shut-down message
  // then finds nothing to stop.
  if (g_toolkitUp) wxEntryCleanup();
  g_toolkitUp = false;
  return kPlErrUserCancelled;
}

int32_t StopPaletteToolkit() {
  if (g_toolkitUp) {
    if (wxTheApp) wxTheApp->OnExit();
    wxEntryCleanup();
    g_toolkitUp = false;
  }
  return 0;
}

int32_t ShowPaletteCommand(const PlActionParameters* parameters) {
  if (parameters && parameters->playInfo == 1 && HostState().palette) HostState().palette->ShowPalette();
  return 0;
}

int32_t DispatchPaletteMessage(const char* caller, const char* selector, void* message) {
  PaletteHostState& s = HostState();
  int32_t result = 0;
  const auto* record = static_cast<const PlAutomationMessage*>(message);
  s.basicSuite = record->basic;
  s.pluginRef = record->pluginRef;
  try {
    const BasicSuite* basic = s.basicSuite;
    if (Is(basic, caller, kSPInterfaceCaller)) {
      if (Is(basic, selector, kSPAboutSelector)) {
        if (g_about && wxTheApp) g_about(basic);
      } else if (Is(basic, selector, kSPStartupSelector)) {
        result = PaletteStartup();
      } else if (Is(basic, selector, kSPShutdownSelector)) {
        result = Shutdown(s);
      }
    }
    if (Is(basic, caller, kEditorCaller) && Is(basic, selector, kEditorDoItSelector))
      result = ShowPaletteCommand(static_cast<const PlAutomationDoItMessage*>(message)->actionParameters);
  } catch (...) {
    if (result == 0) result = kPaletteExceptionResult;
  }
  return result;
}

int32_t PaletteMain(const char* caller, const char* selector, void* message) {
  const auto* record = static_cast<const PlAutomationMessage*>(message);
  if (!record || !record->basic) return kPlErrParam;
  const BasicSuite* basic = record->basic;
  try {
    const bool spInterface = Is(basic, caller, kSPInterfaceCaller);
    if (spInterface && Is(basic, selector, kSPStartupSelector)) {
      const int32_t started = StartPaletteToolkit();
      if (started != 0) return started;
    }
    const int32_t result = DispatchPaletteMessage(caller, selector, message);
    // After the dispatcher, so the window and the configuration are gone before the toolkit is.
    if (spInterface && Is(basic, selector, kSPShutdownSelector)) StopPaletteToolkit();
    return result;
  } catch (const std::bad_alloc&) {
    return kPlErrOutOfMemory;
  } catch (...) {
    return kPlErrBadParameters;
  }
}

}  // namespace daub

bool DaubPaletteApp::OnInit() {
  SetAppName("Daub Palette");
  SetVendorName("Tav Software");
  return tavApp::OnInit();
}

wxAppConsole* CreateDaubPaletteApp() {
  wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "DaubPalette");
  return new DaubPaletteApp;
}

namespace {
// The application factory is in place from load on, as the toolkit's application macro would do.
const bool s_initializerAtLoad = (wxApp::SetInitializerFunction(CreateDaubPaletteApp), true);
}  // namespace
