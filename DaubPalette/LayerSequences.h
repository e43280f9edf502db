// The working layers of a palette run: building them before the filter runs, turning them into a
// paintable state after it, painting the effect in or out, applying or discarding it, and
// repairing them when the user interferes while painting. Each sequence is a fixed series of host
// actions; a normal host keeps the effect on one layer with a mask, a limited host on four copies
// that the eraser works through.
//
// The user's own layers are never acted on blindly: where a sequence selects one of its working
// layers and the selection fails, the rename, deletion, duplication or merge that would have acted
// on whatever layer is the target is skipped and reported.
#pragma once

#include <functional>
#include <string>

#include "HostActions.h"

namespace daub {

class LayerSequences {
 public:
  // `report` receives a line for every step skipped because its selection failed.
  LayerSequences(const ActionSuites& suites, bool limitedHost, std::function<void(const std::string&)> report = {});

  // Builds the working layers named after `base` and leaves the layer the filter runs on as the
  // target; composite stamps everything visible onto a new top layer, else the target is copied.
  int PrepareLayers(const std::string& base, bool composite);
  int EnterPaintMode(const std::string& base);
  // Paint (true, false), Erase (false, false), Fill (false, true), Clear (true, true).
  int SetMaskPaintMode(const std::string& base, bool paintIn, bool fill);
  int DiscardEffect(const std::string& base, bool fromButton);
  int ApplyEffect(const std::string& base, bool fromButton, bool separateLayer);
  int RestoreLayersAfterDelete(const std::string& base);
  // A select the user played while painting: documents are switched back, layers and channels
  // brought back to the working layer (after `warn`); anything else is left alone.
  int HandleSelectWhilePainting(const std::string& base, PlActionReference reference, const std::function<void()>& warn);

  // The target layer's name, "" when it cannot be read.
  std::string TargetLayerName() const;

 private:
  int Select(const std::string& name);
  // Selects `name`, then runs `step` only when the selection succeeded.
  int SelectThen(const std::string& name, const char* what, const std::function<int()>& step);
  void Skipped(const char* what, const std::string& name);

  ActionSuites s_;
  bool limited_;
  std::function<void(const std::string&)> report_;
};

}  // namespace daub
