// The bundle's one exported entry, under the symbol the host looks up.
#include "PluginEntry.h"
#include "pl/entry.h"

PL_DECLARE_MAIN_ENTRY(int, LupPluginEntry, int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result);

extern "C" int LupPluginEntry(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result) {
  return FilterEntryMain(selector, record, data, result);
}
