// The filter module: the registration list of the built-in filter classes, creating a filter by
// its id, the module's built-in localisation text and its product code.
//
// The registry reaches the filters only through ipmGetEntryTable, as it would reach a separate
// module. The list is filled once, before the first use of the module, from the one explicit
// list in FilterList.cpp; a class registered later goes to the head of the list.
#ifndef IPM_MODULE_H
#define IPM_MODULE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ipmFilter.h"

using ipmFilterFactory = ipmFilter* (*)(_tavHost* host);

// One static record per filter class.
struct ipmFilterDescriptor {
  void* link;                   // null
  const char* classId;          // the filter's id, such as "lup3::Vignette"
  const char* localisationKey;  // of its display name, such as "@tavLU.filtername.Vignette"
  const char* productName;      // "Lumen Utility Pro 3.0"
  int32_t kind;                 // 2
};

struct ipmFilterNode {
  ipmFilterNode* next;
  const char* classId;
  const char* localisationKey;
  const char* productName;
  int32_t kind;
  ipmFilterFactory factory;  // a new object of the class over the host record
};

struct ipmModuleInfo {
  int64_t version;  // 2
  const char* vendor;
  ipmFilterNode* filters;  // head of the registration list
  const char* aboutMenuKey;
};

struct ipmModuleEntryTable {
  int64_t version;  // 2
  ipmModuleInfo* (*getModuleInfo)();
  _ipmEntryInstance* (*createFilter)(_tavHost* host, const char* id);
};

// Holds one registration; its destructor takes the node out of the list and frees it.
struct ipmFilterRegistrar {
  ipmFilterNode* node = nullptr;
  ipmFilterRegistrar() = default;
  ipmFilterRegistrar(const ipmFilterRegistrar&) = delete;
  ipmFilterRegistrar& operator=(const ipmFilterRegistrar&) = delete;
  ~ipmFilterRegistrar();
};

const ipmModuleEntryTable* ipmGetEntryTable();
ipmModuleInfo* ipmGetModuleInfo();
// The filter whose class id equals id (exactly), with its defaults written into the host's
// store; null when no class has that id or the filter could not be made.
_ipmEntryInstance* ipmCreateFilter(_tavHost* host, const char* id);
// Puts a new node for descriptor and factory at the head of the list.
void ipmRegisterFilter(ipmFilterRegistrar* registrar, const ipmFilterDescriptor* descriptor,
                       ipmFilterFactory factory);
const char* ipmGetProductCode();  // "8263"
// With a null buffer, *length = the text's length + 1. Otherwise copies as much of the text as
// *length bytes hold, always NUL-terminated. *prefix = "@tavLU". Always 0.
int ipmGetLocalization(char* buffer, size_t* length, const char** prefix);

// ---- the built-in list --------------------------------------------------------------------------

struct ipmBuiltInFilter {
  const char* classId;
  const char* localisationKey;
  ipmFilterFactory factory;
};

// Every built-in filter class in registration order (FilterList.cpp).
const std::vector<ipmBuiltInFilter>& ipmBuiltInFilters();

#endif  // IPM_MODULE_H
