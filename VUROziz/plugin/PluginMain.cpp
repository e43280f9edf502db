// The bundle's exported entry, under the symbol the host looks up, and its listing of the filters
// it offers, for a host that lists them.
#include "FilterListing.h"
#include "PluginEntry.h"
#include "pl/entry.h"

PL_DECLARE_MAIN_ENTRY(int, LupPluginEntry, int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result);
PL_DECLARE_EXPORT_AS("lup3_DiagListFilters", int, LupListFilters, PlFilterListingVisit visit, void* context);

extern "C" int LupPluginEntry(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result) {
  return FilterEntryMain(selector, record, data, result);
}

extern "C" int LupListFilters(PlFilterListingVisit visit, void* context) { return ListOfferedFilters(visit, context); }
