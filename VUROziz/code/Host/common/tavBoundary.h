// Nothing thrown may cross a C boundary (suites of the host record, the filter entry block, the
// kernels' entries): the boundary runs its body and turns an escaping exception into a status.
#ifndef TAV_BOUNDARY_H
#define TAV_BOUNDARY_H

#include <new>
#include <utility>

// body's result; outOfMemory for an allocation failure; otherFailure for anything else.
template <class Body>
auto tavGuardBoundary(int outOfMemory, int otherFailure, Body&& body) noexcept -> decltype(body()) {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    return outOfMemory;
  } catch (...) {
    return otherFailure;
  }
}

#endif  // TAV_BOUNDARY_H
