#include "ipmModule.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

#include "BuiltInLocalization.h"

namespace {

constexpr const char kProductName[] = "Lumen Utility Pro 3.0";
constexpr const char kLocalizationPrefix[] = "@tavLU";

ipmModuleInfo s_moduleInfo = {2, "Tav Software Inc.", nullptr, "@tavLU.aboutMenu"};

// Guards the list while classes are registered; after that it is only read. Never destroyed:
// registrars unlink their nodes from static destructors that may run after it would be.
std::mutex& ListMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

void AddNode(ipmFilterRegistrar* registrar, const ipmFilterDescriptor* descriptor, ipmFilterFactory factory) {
  auto* node = new ipmFilterNode{nullptr, descriptor->classId, descriptor->localisationKey,
                                 descriptor->productName, descriptor->kind, factory};
  std::lock_guard<std::mutex> lock(ListMutex());
  node->next = s_moduleInfo.filters;
  s_moduleInfo.filters = node;
  registrar->node = node;
}

struct BuiltInRegistration {
  ipmFilterDescriptor descriptor;
  ipmFilterRegistrar registrar;
};

// The built-in classes, registered once before the module is first used.
void RegisterBuiltIns() {
  static std::once_flag once;
  std::call_once(once, [] {
    static std::vector<std::unique_ptr<BuiltInRegistration>> registrations;
    for (const ipmBuiltInFilter& f : ipmBuiltInFilters()) {
      auto r = std::make_unique<BuiltInRegistration>();
      r->descriptor = {nullptr, f.classId, f.localisationKey, kProductName, 2};
      AddNode(&r->registrar, &r->descriptor, f.factory);
      registrations.push_back(std::move(r));
    }
  });
}

// Registration at load time; the calls below repeat it harmlessly for code that runs earlier.
const bool s_registeredAtLoad = (RegisterBuiltIns(), true);

ipmModuleEntryTable s_entryTable = {2, &ipmGetModuleInfo, &ipmCreateFilter};

}  // namespace

ipmFilterRegistrar::~ipmFilterRegistrar() {
  if (node == nullptr) return;
  std::lock_guard<std::mutex> lock(ListMutex());
  for (ipmFilterNode** link = &s_moduleInfo.filters; *link != nullptr; link = &(*link)->next) {
    if (*link == node) {
      *link = node->next;
      break;
    }
  }
  delete node;
  node = nullptr;
}

const ipmModuleEntryTable* ipmGetEntryTable() { return &s_entryTable; }

ipmModuleInfo* ipmGetModuleInfo() {
  RegisterBuiltIns();
  return &s_moduleInfo;
}

void ipmRegisterFilter(ipmFilterRegistrar* registrar, const ipmFilterDescriptor* descriptor,
                       ipmFilterFactory factory) {
  RegisterBuiltIns();
  AddNode(registrar, descriptor, factory);
}

_ipmEntryInstance* ipmCreateFilter(_tavHost* host, const char* id) {
  if (id == nullptr) return nullptr;
  try {
    for (ipmFilterNode* n = ipmGetModuleInfo()->filters; n != nullptr; n = n->next) {
      if (std::strcmp(n->classId, id) != 0) continue;
      std::unique_ptr<ipmFilter> filter(n->factory(host));
      if (!filter) return nullptr;
      filter->GetDefaultParameters();
      return filter.release()->GetEntryInstance();
    }
  } catch (...) {
    // A factory that fails makes no filter; nothing may leave the module.
  }
  return nullptr;
}

const char* ipmGetProductCode() { return "8263"; }

int ipmGetLocalization(char* buffer, size_t* length, const char** prefix) {
  const std::string_view text = tav::BuiltInLocalizationText("tavLU");
  if (buffer == nullptr) {
    if (length != nullptr) *length = text.size() + 1;
  } else if (length != nullptr && *length != 0) {
    // Always terminated, so a short buffer is never read past its end as a string.
    const size_t n = std::min(text.size(), *length - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  if (prefix != nullptr) *prefix = kLocalizationPrefix;
  return 0;
}
