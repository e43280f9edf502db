// Running a configured filter by playing the filter plug-in's own event with a dRes request and
// the filter's parameter texts, and taking over a configured filter the user ran from the host's
// own menu. The palette window is reached only through FilterRunView, so the protocol runs
// without windows.
#pragma once

#include <cstdint>

#include "FilterRunProtocol.h"
#include "LayerSequences.h"
#include "PaletteHostState.h"

namespace daub {

struct FilterRunContext {
  PaletteHostState& state;
  ActionSuites suites;
  FilterRunView* view = nullptr;  // null while the palette has no window
  int32_t stampVisible = 0;       // the "StampVisible" preference
  // A line for every step skipped to keep the user's layers safe.
  std::function<void(const std::string&)> report;
};

// The base name of the current working layers: the override, else the current filter's name with
// its section's prefix.
std::string CurrentLayerBase(const PaletteHostState& state);

// Position of a filter's own button: the buttons of every earlier section (filters and
// favourites), then the filter's index.
int32_t ButtonPosition(const PaletteHostState& state, int32_t section, int32_t filter);

// Plays the filter's event with its dialog and handles the reply; `paintFlag` receives whether
// paint mode was entered. The host status of the first play.
int RunFilter(FilterRunContext& ctx, int32_t sectionIndex, int32_t filterIndex, bool separateOnOtherReply,
              bool* paintFlag);

// A configured filter's event that the host notified; the descriptor is changed in place when the
// run is replayed.
void HandleFilterEvent(FilterRunContext& ctx, uint32_t eventId, PlActionDescriptor descriptor);

}  // namespace daub
