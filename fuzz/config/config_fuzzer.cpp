// Any bytes as one of the files a person or another program may leave where the product reads:
// favourites, preferences, a quick-save slot file, a palette section file, the installer's hosts
// file. Which one is fixed at build time (CONFIG_FUZZ_INPUT). A toolkit assertion is a finding.
//   scripts/fuzz 120 fuzz_favorites    (seeds: <source>/tests/config_files/corpus/favorites)
// Keep what is worth keeping under tests/config_files/corpus/<reader>/: the unit tests replay it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../FuzzAssert.h"
#include "ConfigFuzzInputs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzassert::StartQuietToolkit() ? 0 : 1; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  config_fuzz::CONFIG_FUZZ_INPUT(data, size);
  return 0;
}
