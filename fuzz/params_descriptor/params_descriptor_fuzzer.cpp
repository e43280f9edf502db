// Feeds arbitrary bytes to the parameter store as the parameter texts of a scripting descriptor.
//   scripts/fuzz 60 params_descriptor_fuzzer    (seeds: <source>/tests/params_host/corpus)
// Keep every finding under tests/params_host/corpus/: the unit tests replay that folder.
#include <cstddef>
#include <cstdint>

#include <wx/init.h>

#include "DescriptorReplay.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wxInitialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  descriptor_replay::ReplayDescriptorBytes(data, size);
  return 0;
}
