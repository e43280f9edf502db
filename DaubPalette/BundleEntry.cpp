// The bundle's one exported symbol: the automation entry, under the name "main".
#include "PaletteEntry.h"
#include "pl/entry.h"

PL_DECLARE_MAIN_ENTRY(int32_t, DaubPaletteEntry, const char* caller, const char* selector, void* message);

int32_t DaubPaletteEntry(const char* caller, const char* selector, void* message) {
  return daub::PaletteMain(caller, selector, message);
}
