// The bundle's one exported symbol: the automation entry, under the name "main".
#include "AboutBox.h"
#include "DaubTool.h"
#include "HostEvents.h"
#include "PaletteEntry.h"
#include "pl/entry.h"

PL_DECLARE_MAIN_ENTRY(int32_t, DaubPaletteEntry, const char* caller, const char* selector, void* message);

int32_t DaubPaletteEntry(const char* caller, const char* selector, void* message) {
  return daub::PaletteMain(caller, selector, message);
}

namespace {

// The notifier makes the palette window through this factory on the host's first "Ntfy".
const bool kWindowFactoryInstalled = (daub::SetPaletteWindowFactory(daub::CreateDaubTool), true);

// The host's About request shows the about box, without a parent.
void ShowAboutForHost(const BasicSuite* basic) { daub::ShowAboutBox(nullptr, basic); }
const bool kAboutBoxInstalled = (daub::SetAboutBoxFunction(ShowAboutForHost), true);

}  // namespace
