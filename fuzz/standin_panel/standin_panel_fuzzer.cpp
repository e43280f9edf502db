// Any bytes into the reader of a plug-in's panel descriptions (the ranges --set is checked against).
//   scripts/fuzz 180 standin_panel_fuzzer    (seeds: <source>/tests/standin_engine/corpus/panel)
// Keep what is worth keeping under tests/standin_engine/corpus/panel/: the unit tests replay that folder.
#include <cstddef>
#include <cstdint>

#include "FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  standin_fuzz::PanelInput(data, size);
  return 0;
}
