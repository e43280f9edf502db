// Any bytes as the value of a script's --set: the host's value-text readers must take exactly what
// the plug-in's parameter of each compound type takes, and read whole numbers as written.
//   scripts/fuzz 60 fuzz_value_texts    (seeds: <source>/tests/params_host/value_corpus)
// Keep every finding under tests/params_host/value_corpus/: the unit tests replay that folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/init.h>

#include "../FuzzAssert.h"
#include "ValueTextCheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wxInitialize();
  fuzzassert::AbortOnToolkitAssertion();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string mismatch = value_text_check::Mismatch(std::string(reinterpret_cast<const char*>(data), size));
  if (!mismatch.empty()) {
    std::fprintf(stderr, "%s\n", mismatch.c_str());
    std::abort();
  }
  return 0;
}
