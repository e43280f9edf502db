// The catalogue of filters for one host call.
//
// Entries come from the filter module's registration list, optionally limited to the filter ids
// of the product's configuration file. Everything costly is made on the first request for a
// filter, always in the order host record, filter instance, filter object; the registry owns all
// of it and releases it, filter object before instance before host, when cleared or destroyed.
// Used on the host application's thread only.
#ifndef TAV_IPM_FILTER_REGISTRY_H
#define TAV_IPM_FILTER_REGISTRY_H

#include <string>

#include <wx/arrstr.h>
#include <wx/hashmap.h>
#include <wx/string.h>

#include "ControlPointType.h"
#include "DynamicParametersHostIPM.h"
#include "IPMFilterObject.h"
#include "VUROziz.h"
#include "ipmModule.h"
#include "pl/filter_abi.h"
#include "tavImage.h"

// Control-point types of a filter by name, filled by the dialog from the filter's UI description.
#include "ControlPointTypeMap.h"

struct IPMFilterEntry {
  wxString id;
  char* id8 = nullptr;  // owned copy of id handed to the module
  wxString displayName;
  IPMFilterObject* filterObject = nullptr;  // owned
  _ipmEntryInstance* instance = nullptr;    // owned; released through its block
  wxString uiDescription;
  VUROziz* host = nullptr;  // owned
  // Owned, except the shared "selection" type, which outlives every entry.
  ControlPointTypeMap controlPointTypes{100};
  long index = 0;
  bool supportsControlPoints = false;
};

WX_DECLARE_STRING_HASH_MAP(IPMFilterEntry*, IPMFilterEntryMap);

// Appends to ids the filter ids the product configuration file at path lists for the language (the
// block of that language, else English, else the first); false, with ids unchanged, when the file
// is missing, unreadable or has no list.
bool ReadProductConfiguration(const wxString& path, const wxString& language, wxArrayString* ids);
// The same over the file's bytes.
bool ReadProductConfigurationText(const std::string& bytes, const wxString& language, wxArrayString* ids);

class IPMFilterRegistry {
 public:
  IPMFilterRegistry(FilterRecord* filterRecord, DynamicParametersHostIPM* store, const tavSize* imageSize,
                    const tavRect* filterRect, int hostImageMode);
  // Clears, then deletes the shared "selection" control-point type.
  ~IPMFilterRegistry();

  IPMFilterRegistry(const IPMFilterRegistry&) = delete;
  IPMFilterRegistry& operator=(const IPMFilterRegistry&) = delete;

  void SetLocalizationPrefix(const wxString& prefix) { localizationPrefix = prefix; }
  // Appends the filter ids of the product configuration file; false when it is missing,
  // unreadable or lists nothing (the list is then unchanged).
  bool LoadFilterList(const wxString& path);
  // Rebuilds the entries; 0, or 2 when the module offers no entry table.
  int Load(const wxString& modulePath, bool useModule);
  void Clear();

  bool HasFilter(const wxString& id) const;
  long GetFilterIndex(const wxString& id) const;  // -1 when not registered
  wxString GetDisplayName(const wxString& id) const;
  bool SupportsControlPoints(const wxString& id) const;
  void SetSupportsControlPoints(const wxString& id, bool supports);
  // Made on first use; null for an id that is not registered.
  _ipmEntryInstance* GetFilterInstance(const wxString& id);
  // Made on first use, after the instance; null for an id that is not registered.
  IPMFilterObject* GetFilterObject(const wxString& id);
  // The filter's control-point types; null for an id that is not registered.
  ControlPointTypeMap* GetControlPointTypes(const wxString& id);
  // Fetched on first use; "" for an id that is not registered.
  wxString GetUIDescription(const wxString& id);

  long GetCount() const { return static_cast<long>(entries.size()); }
  // Unordered: the map's order. Ordered: the kept filter list, or all ids by display name,
  // which then becomes the kept list.
  void GetFilterNames(wxArrayString& out, bool ordered);
  wxString GetProductCode() const;

 private:
  IPMFilterEntry* Find(const wxString& id) const;
  void LoadModuleLocalization(const wxString& modulePath);
  VUROziz* HostOf(IPMFilterEntry* entry);
  _ipmEntryInstance* InstanceOf(IPMFilterEntry* entry);
  IPMFilterObject* FilterObjectOf(IPMFilterEntry* entry);

  DynamicParametersHostIPM* store;  // not owned; null for an empty registry
  tavSize imageSize;
  tavRect filterRect;
  int32_t hostImageMode;
  FilterRecord* filterRecord;  // not owned
  const ipmModuleEntryTable* moduleTable = nullptr;
  IPMFilterEntryMap entries;
  wxArrayString filterList;
  wxString localizationPrefix;
};

#endif  // TAV_IPM_FILTER_REGISTRY_H
