// Any bytes into the descriptor parsers, flat form and text dump.
//   scripts/fuzz 180 standin_descriptor_fuzzer    (seeds: <source>/tests/standin_engine/corpus/descriptor)
// Keep what is worth keeping under tests/standin_engine/corpus/descriptor/: the unit tests replay that folder.
#include <cstddef>
#include <cstdint>

#include "FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  standin_fuzz::DescriptorInput(data, size);
  return 0;
}
