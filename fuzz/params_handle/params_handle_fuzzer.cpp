// Feeds arbitrary bytes to the parameter store as a host parameter handle.
//   build-fuzz/fuzz/params_handle/params_handle_fuzzer -max_total_time=60 CORPUS_DIR tests/params/corpus
// Keep every finding under tests/params/corpus/: the unit tests replay that folder.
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
