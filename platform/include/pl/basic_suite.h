// The basic suite: acquiring and releasing the host's suites by name and version.
#ifndef PL_BASIC_SUITE_H
#define PL_BASIC_SUITE_H

#include "pl/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int16_t (*PlAcquireSuiteProc)(const char* name, int32_t version, const void** suite);
typedef int16_t (*PlReleaseSuiteProc)(const char* name, int32_t version);
typedef bool (*PlIsEqualProc)(const char* a, const char* b);

typedef struct BasicSuite {
  // Fills *suite and answers 0, or answers a negative host code and leaves *suite null.
  PlAcquireSuiteProc AcquireSuite;
  // Every successful acquire is matched by one release of the same name and version.
  PlReleaseSuiteProc ReleaseSuite;
  // Byte-wise string comparison done by the host.
  PlIsEqualProc IsEqual;
} BasicSuite;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PL_BASIC_SUITE_H
