/*
 * Reads and writes tables, histograms and bitmap handles by name in a shared parameter store. Each
 * function locks the store's mutex, looks the name up and checks the parameter's type before
 * casting, and holds the lock until it returns because it works on the pointer the lookup gave.
 * The setters differ in how they treat an existing parameter: tables and histograms are changed in
 * place, while a bitmap handle's parameter is replaced.
 */
#include "HostStore.h"

#include <mutex>

#include "DataParams.h"

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
}

bool HostStoreGetLUT(DynamicParametersCommon& store, const wxString& name, tavLUT* out) {
  Lock lock(store.GetMutex());
  ParamObject* p = store.GetParam(name);
  if (p == nullptr || p->GetType() != kParamLUT || out == nullptr) return false;
  static_cast<LUTParam*>(p)->GetValue(out);
  return true;
}

void HostStoreSetLUT(DynamicParametersCommon& store, const wxString& name, const tavLUT& lut) {
  Lock lock(store.GetMutex());
  ParamObject* p = store.GetParam(name);
  if (p == nullptr) {
    const LUTParam made(&lut);
    store.SetParam(name, &made);
  } else if (p->GetType() == kParamLUT) {
    static_cast<LUTParam*>(p)->SetValue(&lut);
  }
}

void HostStoreSetHistogram(DynamicParametersCommon& store, const wxString& name, const HistogramRecord* histogram) {
  Lock lock(store.GetMutex());
  ParamObject* p = store.GetParam(name);
  if (p == nullptr) {
    const HistogramParam made(histogram);
    store.SetParam(name, &made);
    return;
  }
  // A null histogram is turned away only here, so for a missing name it still creates a parameter.
  if (p->GetType() != kParamHistogram || histogram == nullptr) return;
  // The histogram's own setter tells a registered listener; a filter's histogram tells nobody.
  const bool registered = p->IsRegistered();
  // Cleared just for the SetValue call and then put back, all under the lock.
  p->SetRegistered(false);
  static_cast<HistogramParam*>(p)->SetValue(histogram);
  p->SetRegistered(registered);
}

// The lock covers fetching the pointer, not later use of the bitmap behind it.
bool HostStoreGetBmpHandle(DynamicParametersCommon& store, const wxString& name, const _tavBitmapHandle** out) {
  Lock lock(store.GetMutex());
  ParamObject* p = store.GetParam(name);
  if (p == nullptr || p->GetType() != kParamBmpHandle || out == nullptr) return false;
  *out = static_cast<BmpHandleParam*>(p)->GetValue();
  return true;
}

void HostStoreSetBmpHandle(DynamicParametersCommon& store, const wxString& name, const _tavBitmapHandle* handle) {
  Lock lock(store.GetMutex());
  ParamObject* p = store.GetParam(name);
  if (p != nullptr && p->GetType() != kParamBmpHandle) return;
  // The parameter holds only the pointer: a new one under the same name replaces it, and keeps
  // its registration.
  const bool registered = p != nullptr && p->IsRegistered();
  const BmpHandleParam made(handle);
  store.SetParam(name, &made);
  if (registered) store.GetParam(name)->SetRegistered(true);
}
