// The six loop members of a point filter (8 and 16 bits at the portable, SSE and SSE2 levels),
// written once. Each member is one call of the class's member template RowsOf<Level, Sample>,
// which runs the rows of one sample type at one level; the class's Filter returns
// DispatchLoopMembers(call), which picks the member for the images and the level in force.
//
//   in the class body (private):  TAV_POINT_LOOP_MEMBERS
//   in the class's .cpp:          TAV_POINT_LOOP_DEFINITIONS(Class)
//                                 and RowsOf, or TAV_POINT_PIXEL_ROWS(Class) where every row
//                                 runs the class's Pixel() under its Cancel()
//
// The members keep their names, so the tests that call each one directly find them.
#ifndef TAV_POINT_LOOP_MEMBERS_H
#define TAV_POINT_LOOP_MEMBERS_H

#include <cstdint>

#include "PointFrame.h"
#include "ipmFilter.h"

#define TAV_POINT_LOOP_MEMBERS                    \
  template <int32_t Level, typename Sample>       \
  int RowsOf(IPM_CALL_FILTER* call);              \
  int DispatchLoopMembers(IPM_CALL_FILTER* call); \
  int FilterRows8(IPM_CALL_FILTER* call);         \
  int FilterRows16(IPM_CALL_FILTER* call);        \
  int FilterRows8SSE(IPM_CALL_FILTER* call);      \
  int FilterRows16SSE(IPM_CALL_FILTER* call);     \
  int FilterRows8SSE2(IPM_CALL_FILTER* call);     \
  int FilterRows16SSE2(IPM_CALL_FILTER* call);

#define TAV_POINT_LOOP_DEFINITIONS(Class)                                                                            \
  int Class::FilterRows8(IPM_CALL_FILTER* call) { return RowsOf<kTavLevelPortable, uint8_t>(call); }                 \
  int Class::FilterRows16(IPM_CALL_FILTER* call) { return RowsOf<kTavLevelPortable, uint16_t>(call); }               \
  int Class::FilterRows8SSE(IPM_CALL_FILTER* call) { return RowsOf<kTavLevelSSE, uint8_t>(call); }                   \
  int Class::FilterRows16SSE(IPM_CALL_FILTER* call) { return RowsOf<kTavLevelSSE, uint16_t>(call); }                 \
  int Class::FilterRows8SSE2(IPM_CALL_FILTER* call) { return RowsOf<kTavLevelSSE2, uint8_t>(call); }                 \
  int Class::FilterRows16SSE2(IPM_CALL_FILTER* call) { return RowsOf<kTavLevelSSE2, uint16_t>(call); }               \
  int Class::DispatchLoopMembers(IPM_CALL_FILTER* call) {                                                            \
    return tav::point::DispatchRows<Class, IPM_CALL_FILTER>(                                                         \
        this, call,                                                                                                  \
        {&Class::FilterRows8, &Class::FilterRows16, &Class::FilterRows8SSE, &Class::FilterRows16SSE,                 \
         &Class::FilterRows8SSE2, &Class::FilterRows16SSE2});                                                        \
  }

// RowsOf for a class whose rows all run its Pixel() under its Cancel().
#define TAV_POINT_PIXEL_ROWS(Class)                                       \
  template <int32_t Level, typename Sample>                               \
  int Class::RowsOf(IPM_CALL_FILTER* call) {                              \
    return tav::point::Rows<Level, Sample>(call, Cancel(), Pixel());      \
  }                                                                       \
  TAV_POINT_LOOP_DEFINITIONS(Class)

#endif  // TAV_POINT_LOOP_MEMBERS_H
