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
//
// Families whose members carry other names (FilterPixels8 .., PixelPass8 ..) use the _NAMED forms
// with their prefix and their own member template.
#ifndef TAV_POINT_LOOP_MEMBERS_H
// The six members under another name (Prefix8 .. Prefix16SSE2), each one call of the class's
// member template Rows<Level, Sample>, and their dispatch: for the filter families whose members
// carry their own names.
#define TAV_LOOP_MEMBERS_NAMED(Prefix)            \
  int DispatchLoopMembers(IPM_CALL_FILTER* call); \
  int Prefix##8(IPM_CALL_FILTER* call);           \
  int Prefix##16(IPM_CALL_FILTER* call);          \
  int Prefix##8SSE(IPM_CALL_FILTER* call);        \
  int Prefix##16SSE(IPM_CALL_FILTER* call);       \
  int Prefix##8SSE2(IPM_CALL_FILTER* call);       \
  int Prefix##16SSE2(IPM_CALL_FILTER* call);

#define TAV_LOOP_DEFINITIONS_NAMED(Class, Prefix, Rows)                                                    \
  int Class::Prefix##8(IPM_CALL_FILTER* call) { return Rows<kTavLevelPortable, uint8_t>(call); }          \
  int Class::Prefix##16(IPM_CALL_FILTER* call) { return Rows<kTavLevelPortable, uint16_t>(call); }        \
  int Class::Prefix##8SSE(IPM_CALL_FILTER* call) { return Rows<kTavLevelSSE, uint8_t>(call); }            \
  int Class::Prefix##16SSE(IPM_CALL_FILTER* call) { return Rows<kTavLevelSSE, uint16_t>(call); }          \
  int Class::Prefix##8SSE2(IPM_CALL_FILTER* call) { return Rows<kTavLevelSSE2, uint8_t>(call); }          \
  int Class::Prefix##16SSE2(IPM_CALL_FILTER* call) { return Rows<kTavLevelSSE2, uint16_t>(call); }        \
  int Class::DispatchLoopMembers(IPM_CALL_FILTER* call) {                                                  \
    return tav::point::DispatchRows<Class, IPM_CALL_FILTER>(                                               \
        this, call,                                                                                        \
        {&Class::Prefix##8, &Class::Prefix##16, &Class::Prefix##8SSE, &Class::Prefix##16SSE,               \
         &Class::Prefix##8SSE2, &Class::Prefix##16SSE2});                                                  \
  }

#define TAV_POINT_LOOP_MEMBERS              \
  template <int32_t Level, typename Sample> \
  int RowsOf(IPM_CALL_FILTER* call);        \
  TAV_LOOP_MEMBERS_NAMED(FilterRows)

#define TAV_POINT_LOOP_DEFINITIONS(Class) TAV_LOOP_DEFINITIONS_NAMED(Class, FilterRows, RowsOf)

// RowsOf for a class whose rows all run its Pixel() under its Cancel().
#define TAV_POINT_PIXEL_ROWS(Class)                                       \
  template <int32_t Level, typename Sample>                               \
  int Class::RowsOf(IPM_CALL_FILTER* call) {                              \
    return tav::point::Rows<Level, Sample>(call, Cancel(), Pixel());      \
  }                                                                       \
  TAV_POINT_LOOP_DEFINITIONS(Class)

#endif  // TAV_POINT_LOOP_MEMBERS_H
