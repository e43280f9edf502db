#pragma once
// A filter's control-point types by name, filled from its UI description. The table's owner
// deletes the types it holds, except the shared "selection" type, which outlives every table.

#include <wx/hashmap.h>

#include "ControlPointType.h"

WX_DECLARE_STRING_HASH_MAP(ControlPointType*, ControlPointTypeMap);
