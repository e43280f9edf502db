#pragma once
// Feeds arbitrary bytes to the store as a host parameter handle, uses what it loaded and writes
// it back. Shared by the fuzz target and the replay of its regression inputs.

#include <cstddef>
#include <cstdint>

#include "DynamicParametersCommon.h"
#include "MemoryHandleHost.h"

class DiscardingWriter : public DescriptorWriter {
 protected:
  void PutItem(uint32_t, const unsigned char* item) override { last_ = item[0]; }

 private:
  unsigned char last_ = 0;
};

inline size_t ReplayHandleBytes(const uint8_t* data, size_t size) {
  if (size > 1u << 20) return 0;
  MemoryHandleHost host;
  ParamHandleAccess::Handle handle = host.FromBytes(data, size);
  size_t loaded = 0;
  {
    DynamicParametersCommon store(&handle, &host, 2048);
    DiscardingWriter writer;
    store.WriteDescriptor(&writer, true);
    for (auto it = store.Begin(); it != store.End(); ++it) {
      it.GetParam()->GetFlatSize(it.GetName());
      ++loaded;
    }
    store.SaveAll();
    store.RestoreAll();
  }  // writes back into the handle, or into a new one
  // What was written back must load again as the same number of parameters.
  {
    DynamicParametersCommon again(&handle, &host, 2048);
    if (again.GetCount() != loaded) __builtin_trap();
    again.AttachHandle(nullptr, nullptr, 0);
  }
  return loaded;
}
