// The ranges a filter's panel description gives its int parameters, and holding the store's
// values to them. Scripts, descriptors and quick-save slot files can carry any number; a slider's
// value that comes in from them is brought into the range the panel (and the stand-in's --set
// check) allows before a filter or a control sees it. A list's index and a check box's value are
// left as they were stored: a filter gives a value outside them a meaning of its own (Tonal
// Contrast's check box is ticked only by exactly 1).
//
// What bounds a value: a slider's <minvalue> and <maxvalue> for the parameter its first named item
// gives; the item indices 0..n-1 of a list's n items of one name (with one
// more per group header when every item names a group); the page indices 0..n-1 of a tab's n
// pages. A name that several controls carry gets the union of their ranges, and is a list's only
// when every control that carries it is a list or a tab.
#pragma once

#include <map>

#include <wx/string.h>

class DynamicParametersCommon;

namespace panelranges {

struct Range {
  long min = 0;
  long max = 0;
  bool list = false;  // an index into a list's items or a tab's pages: never held
};

// The ranges by parameter name (without the filter's prefix); none for text that is not a
// readable description.
std::map<wxString, Range> Read(const wxString& description);

// Brings every int parameter "<filterId>.<name>" of the store that lies outside its range, other
// than a list's index, to the nearest end (telling its control when notify); answers how many were changed.
int Hold(DynamicParametersCommon* store, const wxString& filterId, const std::map<wxString, Range>& ranges,
         bool notify);

}  // namespace panelranges
