// Calls one of a filter class's six loop members (8 and 16 bits at the portable, SSE and SSE2
// levels) directly, whatever the family names them. A class lets the tests in with
//   friend struct LoopMemberAccess;
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "ipmFilter.h"
#include "tavImage.h"
#include "tavImageKernels.h"

// Run makes two choices: at compile time, which naming scheme the filter class F uses, and at run
// time, which of its six loops matches the level and the sample width. The three traits make the
// first by asking whether one representative member can be called; since that is unevaluated,
// nothing runs on the null pointer. A private member that F has not opened to this struct counts
// as absent, so such a class falls through to the FilterPixels branch and fails to compile there.
struct LoopMemberAccess {
  template <class F, class = void>
  struct NamedRows : std::false_type {};
  template <class F>
  struct NamedRows<F, std::void_t<decltype(std::declval<F&>().FilterRows8(nullptr))>> : std::true_type {};

  // Classes whose members carry the RGB names.
  template <class F, class = void>
  struct NamedRGB : std::false_type {};
  template <class F>
  struct NamedRGB<F, std::void_t<decltype(std::declval<F&>().FilterRGB8(nullptr))>> : std::true_type {};

  // The positional filters keep one member template, Loop<Level, Sample>.
  template <class F, class = void>
  struct TemplateLoop : std::false_type {};
  template <class F>
  struct TemplateLoop<F, std::void_t<decltype(std::declval<F&>().template Loop<kTavLevelPortable, uint8_t>(nullptr))>>
      : std::true_type {};

  template <class F>
  static int Run(F* f, int32_t level, IPM_CALL_FILTER* call) {
    // The source image alone decides the width: 2 bytes per sample take the 16-bit loop, any other
    // count the 8-bit one.
    const bool wide = tavImageBytesPerSample(call->src) == 2;
    // The branches must be if constexpr, because the discarded ones name members that F does not
    // have.
    if constexpr (TemplateLoop<F>::value) {
      switch (level) {
        case kTavLevelSSE2:
          return wide ? f->template Loop<kTavLevelSSE2, uint16_t>(call) : f->template Loop<kTavLevelSSE2, uint8_t>(call);
        case kTavLevelSSE:
          return wide ? f->template Loop<kTavLevelSSE, uint16_t>(call) : f->template Loop<kTavLevelSSE, uint8_t>(call);
        // A level other than SSE2 or SSE runs the portable loop.
        default:
          return wide ? f->template Loop<kTavLevelPortable, uint16_t>(call)
                      : f->template Loop<kTavLevelPortable, uint8_t>(call);
      }
    } else if constexpr (NamedRGB<F>::value) {
      switch (level) {
        case kTavLevelSSE2: return wide ? f->FilterRGB16SSE2(call) : f->FilterRGB8SSE2(call);
        case kTavLevelSSE: return wide ? f->FilterRGB16SSE(call) : f->FilterRGB8SSE(call);
        default: return wide ? f->FilterRGB16(call) : f->FilterRGB8(call);
      }
    } else if constexpr (NamedRows<F>::value) {
      switch (level) {
        case kTavLevelSSE2: return wide ? f->FilterRows16SSE2(call) : f->FilterRows8SSE2(call);
        case kTavLevelSSE: return wide ? f->FilterRows16SSE(call) : f->FilterRows8SSE(call);
        default: return wide ? f->FilterRows16(call) : f->FilterRows8(call);
      }
    } else {
      switch (level) {
        case kTavLevelSSE2: return wide ? f->FilterPixels16SSE2(call) : f->FilterPixels8SSE2(call);
        case kTavLevelSSE: return wide ? f->FilterPixels16SSE(call) : f->FilterPixels8SSE(call);
        default: return wide ? f->FilterPixels16(call) : f->FilterPixels8(call);
      }
    }
  }
};
