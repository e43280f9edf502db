// Any bytes into the TIFF reader (the input follows "II*\0").
//   scripts/fuzz 180 standin_tiff_fuzzer    (seeds: <source>/tests/standin_engine/corpus/tiff)
// Keep what is worth keeping under tests/standin_engine/corpus/tiff/: the unit tests replay that folder.
#include <cstddef>
#include <cstdint>

#include "FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  standin_fuzz::TiffInput(data, size);
  return 0;
}
