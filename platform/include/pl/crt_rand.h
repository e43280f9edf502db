// The process-wide pseudo-random generator behind every noise table.
//
// All noise tables of the filters are built from pl_srand/pl_rand rather than the C library's
// rand/srand, so that the tables (and so the grain, texture and dither) are the same on every
// machine and every C library.
//
// Algorithm (fixed; golden images depend on it):
//   state: one 64-bit unsigned integer. pl_srand(seed) sets state = seed (seed 0 is valid).
//   Before any pl_srand the state is 1, as the C library's generator starts as if seeded with 1.
//   Each pl_rand() is one splitmix64 step:
//       state += 0x9E3779B97F4A7C15
//       z = state
//       z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9
//       z = (z ^ (z >> 27)) * 0x94D049BB133111EB
//       z =  z ^ (z >> 31)
//       return (int)(z >> 33)            // 0 .. PL_RAND_MAX
//   From seed 0 the first draws are 1896895516, 926699317, 56766092, 2084953172.
//
// The generator is shared by the whole process (host and plug-ins alike) and guarded by a mutex,
// so pl_srand followed by a run of pl_rand from one thread sees its own sequence only when no
// other thread draws in between; callers that build tables serialise themselves.
//
// Configuring with -DPL_USE_LIBC_RAND=ON routes both calls to the C library's srand/rand instead,
// for comparison; PL_USE_LIBC_RAND is then defined for every user of this header.
#pragma once

#include "pl/api.h"

#define PL_RAND_MAX 0x7FFFFFFF

#ifdef __cplusplus
extern "C" {
#endif

// Resets the process-wide generator to `seed`.
PL_API void pl_srand(unsigned seed);

// Next value of the process-wide generator, in 0 .. PL_RAND_MAX.
PL_API int pl_rand(void);

#ifdef __cplusplus
}
#endif
