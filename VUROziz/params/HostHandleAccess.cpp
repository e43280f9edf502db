/*
 * Forwards the store's handle calls to the host's procedures and keeps the host's variable in
 * step. Missing procedures yield null, zero or no action.
 */
#include "HostHandleAccess.h"

void HostHandleAccess::Set(::Handle* hostVariable, HandleProcs* procs) {
  hostVariable_ = hostVariable;
  procs_ = procs;
  mirror_ = hostVariable ? *hostVariable : nullptr;
}

ParamHandleAccess::Handle HostHandleAccess::NewHandle(int32_t size) {
  ::Handle h = procs_ && procs_->newProc ? procs_->newProc(size) : nullptr;
  // A failed allocation is mirrored too, leaving null in the host's variable.
  if (hostVariable_) *hostVariable_ = h;  // the store only ever allocates its parameter handle
  return h;
}

void HostHandleAccess::DisposeHandle(Handle handle) {
  if (procs_ && procs_->disposeProc) procs_->disposeProc(ToHost(handle));
  // Cleared just when it still names this handle, so a replacement allocated before the old one is
  // disposed of survives.
  if (hostVariable_ && *hostVariable_ == ToHost(handle)) *hostVariable_ = nullptr;
}

int32_t HostHandleAccess::GetHandleSize(Handle handle) {
  return procs_ && procs_->getSizeProc ? procs_->getSizeProc(ToHost(handle)) : 0;
}

void* HostHandleAccess::LockHandle(Handle handle, bool moveHigh) {
  return procs_ && procs_->lockProc ? procs_->lockProc(ToHost(handle), moveHigh) : nullptr;
}

void HostHandleAccess::UnlockHandle(Handle handle) {
  if (procs_ && procs_->unlockProc) procs_->unlockProc(ToHost(handle));
}
