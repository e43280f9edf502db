// A test bundle: its entry answers, for "path", the bundle path found for its own identifier, and
// for any other text the localised string of that key.
#include <cstdio>
#include <cstring>
#include <string>

#include "pl/bundle.h"
#include "pl/entry.h"

PL_DECLARE_MAIN_ENTRY(int, PlTestBundleEntry, const char* what, char* out, int outSize);

extern "C" int PlTestBundleEntry(const char* what, char* out, int outSize) {
  const pl::BundleStandardPaths paths(PL_TEST_BUNDLE_ID);
  const std::string answer =
      std::strcmp(what, "path") == 0 ? paths.GetBundlePath() : paths.LocalizedString(what);
  std::snprintf(out, static_cast<size_t>(outSize), "%s", answer.c_str());
  return static_cast<int>(answer.size());
}
