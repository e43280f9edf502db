#include "PaletteNotifier.h"

namespace daub {
namespace {
NotifierBody g_body = nullptr;
}  // namespace

void SetNotifierBody(NotifierBody body) { g_body = body; }

void HostEventNotifier(uint32_t event, PlActionDescriptor descriptor, int32_t dialogOption, void*) {
  try {
    if (g_body) g_body(event, descriptor, dialogOption);
  } catch (...) {
    // The host is told nothing; a failed reaction to one event leaves the next one unaffected.
  }
}

}  // namespace daub
