// Loop access by class for filters made through a factory.
#include "PositionalHarness.h"

#include "BiColorFilter.h"
#include "BiColorUserDefined.h"
#include "Graduated.h"
#include "GraduatedFog.h"
#include "GraduatedNeutralDensity.h"
#include "GraduatedUserDefined.h"
#include "InfraredThermalCamera.h"
#include "Reflector.h"
#include "Vignette.h"
#include "VignetteBlur.h"

namespace postest {

// Finds the concrete class of a filter held by its base pointer and hands it to the RunLoop
// template, since Loop is itself a template and so cannot be reached through a virtual call. The
// first cast that succeeds wins, and dynamic_cast also accepts derived classes, so a class derived
// from another in the chain must be tested before its base.
int RunLoopOf(ipmFilter* f, int32_t level, IPM_CALL_FILTER* call) {
  if (auto* p = dynamic_cast<DarkenLightenCenter*>(f)) return RunLoop(p, level, call);
  if (auto* p = dynamic_cast<GraduatedNeutralDensity*>(f)) return RunLoop(p, level, call);
  if (auto* p = dynamic_cast<GraduatedFog*>(f)) return RunLoop(p, level, call);
  if (auto* p = dynamic_cast<GraduatedUserDefined*>(f)) return RunLoop(p, level, call);
  if (auto* p = dynamic_cast<BiColorUserDefined*>(f)) return RunLoop(p, level, call);
  if (auto* p = dynamic_cast<Graduated*>(f)) return RunLoop(p, level, call);
  if (auto* p = dynamic_cast<BiColorFilter*>(f)) return RunLoop(p, level, call);
  if (auto* p = dynamic_cast<InfraredThermalCamera*>(f)) return RunLoop(p, level, call);
  if (auto* p = dynamic_cast<Reflector*>(f)) return RunLoop(p, level, call);
  if (auto* p = dynamic_cast<Vignette*>(f)) return RunLoop(p, level, call);
  if (auto* p = dynamic_cast<VignetteBlur*>(f)) return RunLoop(p, level, call);
  // A null pointer ends here too, as every cast of it gives null.
  ADD_FAILURE() << "not a positional filter";
  return -1;
}

}  // namespace postest
