// Any bytes into the descriptor parsers, flat form and text dump.
//   build-fuzz/fuzz/standin_descriptor/standin_descriptor_fuzzer -max_total_time=180
//     -dict=fuzz/standin_descriptor/descriptor.dict NEW_DIR tests/standin_engine/corpus/descriptor
// Keep what is worth keeping under tests/standin_engine/corpus/descriptor/: the unit tests replay that folder.
#include <cstddef>
#include <cstdint>

#include "FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  standin_fuzz::DescriptorInput(data, size);
  return 0;
}
