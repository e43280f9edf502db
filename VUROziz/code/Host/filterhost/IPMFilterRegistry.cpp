/*
 * Builds a catalogue of the filters a module registers and makes the costly parts of a filter the
 * first time they are asked for. Load walks the module's linked list into map entries and drops
 * ids the kept filter list lacks, so LoadFilterList and SetLocalizationPrefix have to come before
 * Load to have an effect on it. GetFilterObject goes through FilterObjectOf, InstanceOf and
 * HostOf, and each of these stores its result in the entry and answers later calls from there.
 * Pointers handed out point into the entries and die with Clear, which Load also calls before
 * anything else.
 */
#include "IPMFilterRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include "FilterListReading.h"
#include "Localizer/Localizer.h"

namespace {

// The toolkit's document as the configuration's reading walks it.
struct ToolkitTree {
  using Node = wxXmlNode;
  static const wxXmlNode* FirstChild(const wxXmlNode* n) { return n->GetChildren(); }
  static const wxXmlNode* Next(const wxXmlNode* n) { return n->GetNext(); }
  static bool IsElement(const wxXmlNode* n) { return n->GetType() == wxXML_ELEMENT_NODE; }
  static std::string Name(const wxXmlNode* n) { return std::string(n->GetName().utf8_str()); }
  static std::string NameAttribute(const wxXmlNode* n) {
    return std::string(n->GetAttribute("name", wxString()).utf8_str());
  }
  static std::string Content(const wxXmlNode* n) { return std::string(n->GetNodeContent().utf8_str()); }
};

// The shared second half of both readers. Ids are gathered in a local vector first, so a reading
// that fails halfway has added nothing to the caller's array; on success they go after the ids
// already there.
bool ReadConfigurationDocument(wxXmlDocument& doc, bool loaded, const wxString& language, wxArrayString* ids) {
  if (!loaded) return false;
  std::vector<std::string> read;
  if (!tav_filter_list::ReadFilterList<ToolkitTree>(doc.GetRoot(), std::string(language.utf8_str()), &read))
    return false;
  for (const std::string& id : read) ids->Add(wxString::FromUTF8(id));
  return true;
}

}  // namespace

bool ReadProductConfiguration(const wxString& path, const wxString& language, wxArrayString* ids) {
  if (path.empty() || !wxFileName::FileExists(path)) return false;
  wxXmlDocument doc;
  wxLogNull quiet;  // an unreadable file is answered with false, not a message box
  const bool loaded = doc.Load(path, "UTF-8");
  return ReadConfigurationDocument(doc, loaded, language, ids);
}

bool ReadProductConfigurationText(const std::string& bytes, const wxString& language, wxArrayString* ids) {
  // The stream reads the caller's bytes in place without copying them, so bytes has to stay alive
  // and unchanged until the document is loaded.
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  wxXmlDocument doc;
  wxLogNull quiet;
  const bool loaded = doc.Load(stream, "UTF-8");
  return ReadConfigurationDocument(doc, loaded, language, ids);
}

// The size and the rectangle are copied, with zeros for a null pointer, so the caller's own may go
// away. The filter record and the store are kept as plain pointers and have to stay valid as long
// as filters made here are in use.
IPMFilterRegistry::IPMFilterRegistry(FilterRecord* filterRecord, DynamicParametersHostIPM* store,
                                     const tavSize* imageSize, const tavRect* filterRect, int hostImageMode)
    : store(store),
      imageSize(imageSize != nullptr ? *imageSize : tavSize{0, 0}),
      filterRect(filterRect != nullptr ? *filterRect : tavRect{0, 0, 0, 0}),
      hostImageMode(hostImageMode),
      filterRecord(filterRecord),
      entries(100) {}

// Several entries' maps can point at the one "selection" type. Clear therefore leaves it alone,
// and it is deleted a single time here, once those maps are gone.
IPMFilterRegistry::~IPMFilterRegistry() {
  Clear();
  ControlPointType::DeleteSelectionType();
}

// The language is the Localizer's at the moment of the call, so it has to be set up first. A
// second call adds to the list of the first.
bool IPMFilterRegistry::LoadFilterList(const wxString& path) {
  return ReadProductConfiguration(path, Localizer::GetLanguage(), &filterList);
}

// The kept filter list survives the Clear, so a reload is held to the same ids. With useModule
// false the registry ends up empty and the answer is still 0.
int IPMFilterRegistry::Load(const wxString& modulePath, bool useModule) {
  Clear();
  if (!useModule) return 0;
  moduleTable = ipmGetEntryTable();
  if (moduleTable == nullptr) return 2;
  // The texts have to be in place before the loop below, because each entry stores its translated
  // name once and does not look it up again.
  LoadModuleLocalization(modulePath);
  const ipmModuleInfo* info = moduleTable->getModuleInfo();
  for (const ipmFilterNode* node = info != nullptr ? info->filters : nullptr; node != nullptr; node = node->next) {
    const wxString id = wxString::FromUTF8(node->classId);
    // The true makes the comparison case-sensitive. An empty list limits nothing.
    if (!filterList.empty() && filterList.Index(id, true) == wxNOT_FOUND) continue;
    if (entries.count(id) != 0) continue;  // ids are unique; a duplicate would leak the first entry
    auto entry = std::make_unique<IPMFilterEntry>();
    entry->id = id;
    // strdup allocates with malloc, which is why Clear gives this copy to free and not to delete.
    entry->id8 = strdup(node->classId);
    // The number of entries made so far, so skipped filters use up no index: if the module
    // registers A, B, C and the list holds only A and C, A gets 0 and C gets 1.
    entry->index = static_cast<long>(entries.size());
    entry->displayName = Localizer::Translate(node->localisationKey);
    entries[id] = entry.release();
  }
  return 0;
}

void IPMFilterRegistry::LoadModuleLocalization(const wxString& modulePath) {
  if (!modulePath.empty() && !localizationPrefix.empty()) {
    const int slash = modulePath.Find('/', true);
    wxString file = slash == wxNOT_FOUND ? modulePath : modulePath.Mid(slash + 1);
    file.Replace(".ipm", ".loc");
    const wxString folder = slash == wxNOT_FOUND ? wxString() : modulePath.Left(slash);
    // For "/x/A.ipm" this gives "/x/loc/A.loc".
    const wxString locFile = folder + "/loc/" + file;
    if (wxFileName::FileExists(locFile)) Localizer::LoadFile(locFile, localizationPrefix);
  }
  size_t length = 0;
  // Asked twice: the null buffer fetches only the length, then the second call fills a buffer of
  // that size. A length of 0 means the module carries no text of its own.
  ipmGetLocalization(nullptr, &length, nullptr);
  if (length == 0) return;
  std::vector<char> buffer(length);
  const char* prefix = nullptr;
  ipmGetLocalization(buffer.data(), &length, &prefix);
  // Anything before the first '<' is dropped. The search and the string made from it both run to a
  // zero byte, so the module's text has to end with one inside the length it gave.
  const char* start = std::strchr(buffer.data(), '<');
  if (start != nullptr && prefix != nullptr) Localizer::LoadText(std::string(start), prefix);
}

void IPMFilterRegistry::Clear() {
  for (auto& item : entries) {
    IPMFilterEntry* entry = item.second;
    std::free(entry->id8);
    entry->id8 = nullptr;
    // The filter object calls the instance and the instance uses its host's record to the end:
    // filter object, instance, host.
    delete entry->filterObject;
    entry->filterObject = nullptr;
    if (entry->instance != nullptr) entry->instance->releaseInstance(entry->instance);
    entry->instance = nullptr;
    delete entry->host;
    entry->host = nullptr;
    for (auto& type : entry->controlPointTypes) {
      if (type.first != "selection") delete type.second;
    }
    entry->controlPointTypes.clear();
    delete entry;
  }
  entries.clear();
  moduleTable = nullptr;
}

IPMFilterEntry* IPMFilterRegistry::Find(const wxString& id) const {
  // find and not operator[], which would insert a null entry for an unknown id that Clear would
  // later dereference.
  const IPMFilterEntryMap::const_iterator found = entries.find(id);
  return found == entries.end() ? nullptr : found->second;
}

bool IPMFilterRegistry::HasFilter(const wxString& id) const { return Find(id) != nullptr; }

long IPMFilterRegistry::GetFilterIndex(const wxString& id) const {
  const IPMFilterEntry* entry = Find(id);
  return entry != nullptr ? entry->index : -1;
}

wxString IPMFilterRegistry::GetDisplayName(const wxString& id) const {
  const IPMFilterEntry* entry = Find(id);
  return entry != nullptr ? entry->displayName : wxString();
}

bool IPMFilterRegistry::SupportsControlPoints(const wxString& id) const {
  const IPMFilterEntry* entry = Find(id);
  return entry != nullptr && entry->supportsControlPoints;
}

void IPMFilterRegistry::SetSupportsControlPoints(const wxString& id, bool supports) {
  if (IPMFilterEntry* entry = Find(id)) entry->supportsControlPoints = supports;
}

VUROziz* IPMFilterRegistry::HostOf(IPMFilterEntry* entry) {
  // The entry's id becomes the prefix of the host's parameter names, which keeps filters with
  // equally named parameters apart in the one store.
  if (entry->host == nullptr) entry->host = new VUROziz(filterRecord, entry->id, store);
  return entry->host;
}

// The filter writes its defaults while it is made; saving and restoring the store around that
// keeps every value the store already had, so only missing parameters take a default.
_ipmEntryInstance* IPMFilterRegistry::InstanceOf(IPMFilterEntry* entry) {
  // Without a module table nothing can be made. A creation that gave null is not remembered as
  // failed: the next request tries again.
  if (entry->instance != nullptr || moduleTable == nullptr) return entry->instance;
  VUROziz* host = HostOf(entry);
  if (store != nullptr) store->SaveAll();
  entry->instance = moduleTable->createFilter(host->GetHostRecord(), entry->id8);
  if (store != nullptr) store->RestoreAll();
  return entry->instance;
}

_ipmEntryInstance* IPMFilterRegistry::GetFilterInstance(const wxString& id) {
  IPMFilterEntry* entry = Find(id);
  return entry != nullptr ? InstanceOf(entry) : nullptr;
}

IPMFilterObject* IPMFilterRegistry::FilterObjectOf(IPMFilterEntry* entry) {
  if (entry->filterObject != nullptr) return entry->filterObject;
  _ipmEntryInstance* instance = InstanceOf(entry);
  if (instance == nullptr) return nullptr;
  // The object gets the addresses of the registry's own size and rectangle. They outlast it, since
  // Clear deletes it before the registry's members go.
  entry->filterObject = new IPMFilterObject(instance, store, &imageSize, &filterRect,
                                            IPMFilterObject::WorkingModeFor(hostImageMode), entry->id);
  return entry->filterObject;
}

IPMFilterObject* IPMFilterRegistry::GetFilterObject(const wxString& id) {
  IPMFilterEntry* entry = Find(id);
  return entry != nullptr ? FilterObjectOf(entry) : nullptr;
}

ControlPointTypeMap* IPMFilterRegistry::GetControlPointTypes(const wxString& id) {
  IPMFilterEntry* entry = Find(id);
  return entry != nullptr ? &entry->controlPointTypes : nullptr;
}

wxString IPMFilterRegistry::GetUIDescription(const wxString& id) {
  IPMFilterEntry* entry = Find(id);
  if (entry == nullptr) return wxString();
  // An empty text stands for "not fetched yet", so a filter that describes nothing is asked again
  // at each call.
  if (entry->uiDescription.empty()) {
    _ipmEntryInstance* instance = InstanceOf(entry);
    if (instance == nullptr) return wxString();
    IPM_CALL_GETUIDESCRIPTION call{nullptr};
    instance->getUIDescription(instance, &call);
    entry->uiDescription = call.text != nullptr ? wxString::FromUTF8(call.text) : wxString();
  }
  return entry->uiDescription;
}

void IPMFilterRegistry::GetFilterNames(wxArrayString& out, bool ordered) {
  out.Clear();
  if (!ordered) {
    for (const auto& item : entries) out.Add(item.first);
    return;
  }
  if (!filterList.empty()) {
    for (const wxString& id : filterList) {
      // Listed ids the module does not register are left out of the answer but stay in the kept
      // list.
      if (Find(id) != nullptr) out.Add(id);
    }
    return;
  }
  std::vector<std::pair<wxString, wxString>> byName;  // display name, id
  for (const auto& item : entries) byName.emplace_back(item.second->displayName, item.first);
  std::sort(byName.begin(), byName.end());  // by character code; equal names by id
  for (const auto& named : byName) out.Add(named.second);
  // Later ordered calls follow this order without sorting again, and the next Load admits only
  // these ids. Sorting by character code puts "Zoom" before "blur", as 'Z' is 90 and 'b' is 98.
  filterList = out;
}

wxString IPMFilterRegistry::GetProductCode() const {
  const char* code = ipmGetProductCode();
  return code != nullptr ? wxString::FromUTF8(code) : wxString();
}
