// Splitting rows over a pool of threads: the filter frame, the blur passes and the mask build
// hand out independent bands of rows, the calling thread takes bands too, and the call returns
// when every band is done.
//
// The pool holds as many threads as the machine has cores, or TAV_THREADS when that is set to a
// positive count (1: everything runs on the calling thread). A split asked for while the pool
// serves another caller, or from inside a band, runs on the calling thread alone, so splits never
// wait for each other and never deadlock.
//
// Only the calling thread may call back into the host: a band learns whether it runs there.
#ifndef TAV_THREADS_H
#define TAV_THREADS_H

#include <atomic>
#include <cstdint>
#include <functional>

namespace tav {

// The number of threads a split may use now (at least 1).
int32_t ThreadCount();

// Replaces TAV_THREADS for this process; 0 goes back to the environment's setting. For tests and
// benchmarks that compare thread counts.
void SetThreadCount(int32_t count);

// work(begin, end, onCaller) for consecutive bands covering [0, count) once each, bands of at
// least `grain` items (the last may be shorter). Bands may run in any order on any thread; no
// band is started after `stop` (if given) reads true. Exceptions must not leave `work`.
using BandWork = std::function<void(int32_t begin, int32_t end, bool onCaller)>;
void ForEachBand(int32_t count, int32_t grain, const BandWork& work, const std::atomic<bool>* stop = nullptr);

}  // namespace tav

#endif  // TAV_THREADS_H
