// Shared pieces of the soft-glow tests: a filter over a GlowHost with its defaults and chosen
// parameters, each loop member run directly, and one call of Filter.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "GlowHost.h"
#include "LoopMembers.h"
#include "MondayMorning.h"
#include "OldPhoto.h"
#include "Pastel.h"

namespace glowtest {

using Params = std::map<std::string, int>;

// A filter of class F over its own host: defaults written, then params over them, then PreFilter.
template <class F>
struct Made {
  explicit Made(const Params& params = {}, Blur blur = Blur::Copy) {
    host.blur = blur;
    filter.GetDefaultParameters();
    for (const auto& [name, value] : params) host.ints[name] = value;
    Prefilter();
  }
  int Prefilter(int32_t skip = 0) {
    IPM_CALL_PREFILTER call{nullptr, 1.0, 1, skip, 1, 0, 0};
    return filter.PreFilter(&call);
  }
  // Filter through the dispatcher.
  int Filter(_tavImage* in, _tavImage* out, const tavRect& rect, double scale = 1.0) {
    IPM_CALL_FILTER call{in, out, rect, scale, 4, 0};
    return filter.Filter(&call);
  }
  // One member directly.
  int Run(int32_t level, _tavImage* in, _tavImage* out, const tavRect& rect, double scale = 1.0) {
    IPM_CALL_FILTER call{in, out, rect, scale, 4, 0};
    return LoopMemberAccess::Run(&filter, level, &call);
  }
  GlowHost host;
  F filter{host.get()};
};

}  // namespace glowtest
