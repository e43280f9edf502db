// Any bytes into the state-file parser and the parameter handle inside.
//   scripts/fuzz 180 standin_state_fuzzer    (seeds: <source>/tests/standin_engine/corpus/state)
// Keep what is worth keeping under tests/standin_engine/corpus/state/: the unit tests replay that folder.
#include <cstddef>
#include <cstdint>

#include "FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  standin_fuzz::StateInput(data, size);
  return 0;
}
