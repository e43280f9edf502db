// Feeds arbitrary bytes to the parameter store as a host parameter handle.
// The store loads them, is used, writes them back, and what it wrote must load again.
#include <cstddef>
#include <cstdint>

#include <wx/init.h>

#include "HandleReplay.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wxInitialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReplayHandleBytes(data, size);
  return 0;
}
