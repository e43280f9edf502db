// The ranges a filter's panel description gives its int parameters, read from the description a
// plug-in bundle keeps among its resources, so that scripted values can be checked before a run.
//
// Only what bounds a value is read: a slider's <minvalue> and <maxvalue> for the parameter its
// first named item gives; the item indices 0..n-1 of a list's n items of one name; the page
// indices 0..n-1 of a tab's n pages. A name that several controls carry gets the union of their
// ranges. Descriptions are outside input: the text is bounded, entity declarations are refused
// and malformed numbers are errors.
#ifndef STANDIN_PANEL_RANGES_H
#define STANDIN_PANEL_RANGES_H

#include <cstdint>
#include <map>
#include <string>

namespace standin {

struct PanelRange {
  int64_t min = 0;
  int64_t max = 0;
};

// Larger descriptions are refused: the largest real one is a few kilobytes.
constexpr uint64_t kMaxPanelDescriptionBytes = uint64_t(1) << 20;

// The ranges by parameter name. Throws DataError for text that is not a well-formed description.
std::map<std::string, PanelRange> ReadPanelRanges(const std::string& xml);

// The resource file of a filter's description inside a bundle
// ("<bundle>/Resources/panels/<id with :: as .>.xml"); empty when the id is not made of letters,
// digits and underscores joined by "::", so that no id can reach outside the folder.
std::string PanelDescriptionPath(const std::string& bundle, const std::string& filterId);

}  // namespace standin

#endif  // STANDIN_PANEL_RANGES_H
