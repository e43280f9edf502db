// The filters the plug-in offers, found as Start finds them (its preferences' language, the
// product's configuration beside its bundle, its texts) but without a host record or a window, for
// a host that lists them: the bundle exports this as pl::kListFiltersSymbol.
#pragma once

#include "pl/filter_listing.h"

int ListOfferedFilters(PlFilterListingVisit visit, void* context);
