// Any bytes as the product's configuration beside the plug-in: the stand-in host's reader must take
// the same list as the plug-in's, in every language, or say it is unsure.
//   scripts/fuzz 60 fuzz_filter_config    (seeds: <source>/tests/standin_data/corpus/filter_config)
// Keep every finding under tests/standin_data/corpus/filter_config/: the unit tests replay it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../FuzzAssert.h"
#include "ConfigurationReadings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzassert::StartQuietToolkit() ? 0 : 1; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string mismatch = configuration_readings::Mismatch(std::string(reinterpret_cast<const char*>(data), size));
  if (!mismatch.empty()) {
    std::fprintf(stderr, "%s\n", mismatch.c_str());
    std::abort();
  }
  return 0;
}
