// An optional export of a filter plug-in: the filters it offers, as its own start-up finds them
// (its preferences' language, the product's configuration beside its bundle, its texts), so that a
// host can list them and tell which ones a user may ask for. A host that finds no such export
// knows only the ids the bundle's files name.
#pragma once

extern "C" {

// Called once for each filter offered, in the order the plug-in's browser lists them: its id
// ("lup3::Foliage"), its display name and the names of the browser's categories that hold it,
// joined by ", ", all in UTF-8 and in the plug-in's language.
typedef void (*PlFilterListingVisit)(void* context, const char* id, const char* name, const char* categories);
// Lists the filters offered. Returns 0, or nonzero when the plug-in could not start what it reads
// them with (nothing was listed then). It needs no display.
typedef int (*PlListFiltersFn)(PlFilterListingVisit visit, void* context);
}

namespace pl {
constexpr const char* kListFiltersSymbol = "lup3_DiagListFilters";
}  // namespace pl
