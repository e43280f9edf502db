/*
 * Turns a panel description's XML into value ranges by parameter name and brings stored numbers
 * back inside them. Read parses the text and gives the root to Walk, which passes sliders to
 * ReadSlider and comboboxes to ReadList and counts a tab's pages itself. Their results meet in
 * Add, which merges ranges of the same name. Hold then applies the finished map to a store.
 */
#include "PanelRanges.h"

#include <algorithm>
#include <vector>

#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include "DynamicParametersCommon.h"

namespace panelranges {
namespace {

// Merging widens: 0..50 and 20..100 under one name give 0..100. Dropping reversed bounds here
// keeps min <= max in the map, which std::clamp in Hold requires.
void Add(std::map<wxString, Range>* ranges, const wxString& name, long lo, long hi, bool list) {
  if (name.empty() || lo > hi) return;
  const auto it = ranges->find(name);
  if (it == ranges->end()) {
    (*ranges)[name] = Range{lo, hi, list};
  } else {
    it->second.min = std::min(it->second.min, lo);
    it->second.max = std::max(it->second.max, hi);
    it->second.list = it->second.list && list;
  }
}

// The whole text has to be a number: " 12 " is accepted after trimming, "12px" and "1.5" are
// refused.
bool Whole(const wxString& text, long* out) {
  wxString t = text;
  t.Trim(true).Trim(false);
  return !t.empty() && t.ToCLong(out);
}

// The first name an element below the slider (not a bound) carries.
wxString SliderName(const wxXmlNode* slider) {
  std::vector<const wxXmlNode*> pending;
  for (const wxXmlNode* c = slider->GetChildren(); c; c = c->GetNext()) pending.push_back(c);
  // Document order: a depth-first walk.
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    const wxXmlNode* n = pending.back();
    pending.pop_back();
    // A slider nested in this one is skipped with everything below it, so its name is not taken
    // for the outer one's.
    if (n->GetType() != wxXML_ELEMENT_NODE || n->GetName() == "slider") continue;
    wxString name;
    if (n->GetName() != "minvalue" && n->GetName() != "maxvalue" && n->GetAttribute("name", &name)) return name;
    std::vector<const wxXmlNode*> children;
    for (const wxXmlNode* c = n->GetChildren(); c; c = c->GetNext()) children.push_back(c);
    // Pushed last child first, so the first child is on top of the stack and is searched with its
    // descendants before its siblings.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return wxString();
}

void ReadSlider(const wxXmlNode* slider, std::map<wxString, Range>* ranges) {
  long bound[2] = {0, 0};
  bool have[2] = {false, false};
  for (const wxXmlNode* c = slider->GetChildren(); c; c = c->GetNext()) {
    if (c->GetType() != wxXML_ELEMENT_NODE) continue;
    const int which = c->GetName() == "minvalue" ? 0 : c->GetName() == "maxvalue" ? 1 : -1;
    if (which >= 0) have[which] = Whole(c->GetNodeContent(), &bound[which]);
  }
  // A slider lacking a readable bound on either side gives no range, so its value is left as
  // stored.
  if (have[0] && have[1]) Add(ranges, SliderName(slider), bound[0], bound[1], false);
}

void ReadList(const wxXmlNode* list, std::map<wxString, Range>* ranges) {
  std::map<wxString, long> items;
  bool grouped = true, anyItem = false;
  long headers = 0;
  wxString group;
  for (const wxXmlNode* c = list->GetChildren(); c; c = c->GetNext()) {
    if (c->GetType() != wxXML_ELEMENT_NODE) continue;
    wxString name;
    if (c->GetAttribute("name", &name)) ++items[name];
    if (c->GetName() == "textitem" || c->GetName() == "imageitem") {
      wxString g;
      if (!c->GetAttribute("groupname", &g)) {
        grouped = false;
      } else if (!anyItem || g != group) {
        // Counted whenever the group differs from the previous item's, so a group that comes back
        // counts again. The first item counts even when its group name is empty.
        ++headers;
        group = g;
      }
      anyItem = true;
    } else if (c->GetName() == "dynamic") {
      grouped = false;
    }
  }
  // Five items of one name in groups X, X, Y, Y, X have three headers, so the range is 0 to 5 + 3
  // - 1 = 7; without groups it is 0 to 4.
  for (const auto& [name, count] : items) Add(ranges, name, 0, count + (grouped && anyItem ? headers : 0) - 1, true);
}

void Walk(const wxXmlNode* root, std::map<wxString, Range>* ranges) {
  // The order of the visits does not matter, as Add's merging gives the same result in any order.
  std::vector<const wxXmlNode*> pending = {root};
  while (!pending.empty()) {
    const wxXmlNode* n = pending.back();
    pending.pop_back();
    if (n->GetType() != wxXML_ELEMENT_NODE) continue;
    if (n->GetName() == "slider") {
      ReadSlider(n, ranges);
    } else if (n->GetName() == "combobox") {
      ReadList(n, ranges);
    } else if (n->GetName() == "tab") {
      long pages = 0;
      for (const wxXmlNode* c = n->GetChildren(); c; c = c->GetNext())
        if (c->GetType() == wxXML_ELEMENT_NODE && c->GetName() == "tabpage") ++pages;
      if (pages > 0) Add(ranges, n->GetAttribute("name", wxString()), 0, pages - 1, true);
    }
    for (const wxXmlNode* c = n->GetChildren(); c; c = c->GetNext()) pending.push_back(c);
  }
}

}  // namespace

std::map<wxString, Range> Read(const wxString& description) {
  std::map<wxString, Range> ranges;
  if (description.empty()) return ranges;
  wxLogNull quiet;
  wxStringInputStream in(description);
  wxXmlDocument doc;
  // Unreadable text or a root other than "ipm" gives an empty map, with which Hold changes
  // nothing.
  if (!doc.Load(in, "UTF-8", 0) || !doc.GetRoot() || doc.GetRoot()->GetName() != "ipm") return ranges;
  Walk(doc.GetRoot(), &ranges);
  return ranges;
}

int Hold(DynamicParametersCommon* store, const wxString& filterId, const std::map<wxString, Range>& ranges,
         bool notify) {
  if (!store) return 0;
  int changed = 0;
  for (const auto& [name, range] : ranges) {
    const wxString full = filterId + "." + name;
    long v = 0;
    if (range.list || !store->GetInt(full, &v) || (v >= range.min && v <= range.max)) continue;
    // With a range of 0..100 a stored 250 becomes 100 and -5 becomes 0.
    store->SetInt(full, int(std::clamp(v, range.min, range.max)), notify);
    ++changed;
  }
  return changed;
}

}  // namespace panelranges
