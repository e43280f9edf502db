// What the palette does with the events the host notifies: it creates the palette window at the
// host's first "Ntfy", takes over a configured filter the user ran from the host's own menu,
// replays a configured smart filter whose settings the user opened, and, while the user paints an
// effect in or out, keeps the document in the shape the working layers need.
//
// The palette window reaches the host sequences only through the PaletteHostCallbacks table that
// it is given when the notifier creates it.
#pragma once

#include <cstdint>
#include <vector>

#include "FilterRun.h"
#include "PaletteHostState.h"

namespace daub {

// The host sequences the palette window calls, in this order of entries. Each works on the
// process's PaletteHostState and its current working layers.
struct PaletteHostCallbacks {
  int (*prepareLayers)(const char* base, bool composite);
  int (*runFilter)(int32_t section, int32_t filter, bool separateOnOtherReply, bool* paintEntered);
  int (*enterPaintMode)();
  int (*discardEffect)(bool fromButton);
  int (*applyEffect)(bool fromButton, bool separateLayer);
  int (*setMaskPaintMode)(bool paintIn, bool fill);
};
const PaletteHostCallbacks* HostCallbacks();

// Makes the palette window (hidden) with no parent. The window keeps its own copies of the section
// pointers and counts; the records stay owned by PaletteHostState.
using PaletteWindowFactory = PaletteWindow* (*)(const BasicSuite* basic, const PaletteHostCallbacks* callbacks,
                                                const std::vector<SectionRecord*>& sections,
                                                const std::vector<int32_t>& sectionFilterCounts);
// Installed by the window's module; without one, "Ntfy" makes no window.
void SetPaletteWindowFactory(PaletteWindowFactory factory);

// The host events that may happen while the user paints; every other one is undone.
bool AllowedWhilePainting(uint32_t event);

// A run context over the process's state: its suites, its window and the "StampVisible"
// preference; skipped steps go to the palette's messages.
FilterRunContext PaletteRunContext();

// The notifier's work for one event; start-up installs it with SetNotifierBody.
void HandleHostEvent(uint32_t event, PlActionDescriptor descriptor, int32_t dialogOption);

}  // namespace daub
