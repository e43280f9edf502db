#pragma once
// The host's handle services as the parameter store uses them. An adapter maps them onto the
// host's handle procedures; tests use an in-memory host.

#include <cstdint>

class ParamHandleAccess {
 public:
  using Handle = void*;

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
