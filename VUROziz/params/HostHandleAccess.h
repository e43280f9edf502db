#pragma once
// The store's handle services over the host's HandleProcs. The store keeps its handle in a
// variable of its own; this adapter mirrors every new or disposed handle into the host's
// variable (the filter record's parameters field), so both always name the same handle.

#include "ParamHandleAccess.h"
#include "pl/filter_abi.h"

class HostHandleAccess : public ParamHandleAccess {
 public:
  HostHandleAccess() = default;
  // hostVariable: where the host keeps the handle; procs: the host's handle procedures.
  void Set(::Handle* hostVariable, HandleProcs* procs);
  // The store's own variable, holding the host variable's handle.
  ParamHandleAccess::Handle* StoreVariable() { return hostVariable_ ? &mirror_ : nullptr; }

  Handle NewHandle(int32_t size) override;
  void DisposeHandle(Handle handle) override;
  int32_t GetHandleSize(Handle handle) override;
  void* LockHandle(Handle handle, bool moveHigh) override;
  void UnlockHandle(Handle handle) override;

 private:
  static ::Handle ToHost(Handle h) { return static_cast<::Handle>(h); }

  ::Handle* hostVariable_ = nullptr;
  HandleProcs* procs_ = nullptr;
  ParamHandleAccess::Handle mirror_ = nullptr;
};
