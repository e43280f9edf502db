// The palette's notifier, registered with the host for every event at the end of start-up.
#pragma once

#include <cstdint>

#include "pl/action_abi.h"

namespace daub {

// Called by the host after each event it plays. Never lets an exception reach the host.
void HostEventNotifier(uint32_t event, PlActionDescriptor descriptor, int32_t dialogOption, void* data);

// The notifier's work (HandleHostEvent) is installed by start-up just before the registration;
// until then events pass without reaction.
using NotifierBody = void (*)(uint32_t event, PlActionDescriptor descriptor, int32_t dialogOption);
void SetNotifierBody(NotifierBody body);

}  // namespace daub
