// Any bytes into the PNG reader (the input follows a PNG signature).
//   scripts/fuzz 180 standin_png_fuzzer    (seeds: <source>/tests/standin_engine/corpus/png)
// Keep what is worth keeping under tests/standin_engine/corpus/png/: the unit tests replay that folder.
#include <cstddef>
#include <cstdint>

#include "FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  standin_fuzz::PngInput(data, size);
  return 0;
}
