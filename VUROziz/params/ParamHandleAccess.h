#pragma once
// The host's handle services as the parameter store uses them: the host's HandleProcs through
// HandleProcsAccess, or an in-memory host in tests.

#include <cstdint>

#include "pl/filter_abi.h"

class ParamHandleAccess {
 public:
  using Handle = ::Handle;

  virtual ~ParamHandleAccess() = default;
  // A new handle of size bytes (contents as the host gives them), or null.
  virtual Handle NewHandle(int32_t size) = 0;
  virtual void DisposeHandle(Handle handle) = 0;
  // The handle's size in bytes.
  virtual int32_t GetHandleSize(Handle handle) = 0;
  // The handle's bytes, or null when the host has no memory to lock it.
  virtual void* LockHandle(Handle handle, bool moveHigh) = 0;
  virtual void UnlockHandle(Handle handle) = 0;
};

// The host's handle procedures. A procedure the host left out counts as a failure: no new
// handle, no memory to lock, size 0.
class HandleProcsAccess : public ParamHandleAccess {
 public:
  explicit HandleProcsAccess(const HandleProcs* procs = nullptr) : procs_(procs) {}

  Handle NewHandle(int32_t size) override {
    return procs_ && procs_->newProc ? procs_->newProc(size) : nullptr;
  }
  void DisposeHandle(Handle handle) override {
    if (procs_ && procs_->disposeProc) procs_->disposeProc(handle);
  }
  int32_t GetHandleSize(Handle handle) override {
    return procs_ && procs_->getSizeProc ? procs_->getSizeProc(handle) : 0;
  }
  void* LockHandle(Handle handle, bool moveHigh) override {
    return procs_ && procs_->lockProc ? procs_->lockProc(handle, moveHigh) : nullptr;
  }
  void UnlockHandle(Handle handle) override {
    if (procs_ && procs_->unlockProc) procs_->unlockProc(handle);
  }

 private:
  const HandleProcs* procs_;
};
