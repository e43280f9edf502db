// The action suites of the filter host (see target_layer.cpp).
#pragma once

#include <cstdint>

#include "pl/action_abi.h"
#include "pl/filter_abi.h"

namespace standin {

struct TargetLayerState {
  bool smartObject = false;
  int liveObjects = 0;  // descriptors and references made and not yet freed
  int acquired = 0, released = 0;
};

// The suite of that name and version, or null when it is not one of the three; the suites read
// and count into state until the next acquisition.
const void* TargetLayerSuite(const char* name, int32_t version, TargetLayerState* state);

}  // namespace standin
