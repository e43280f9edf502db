/*
 * Turns each palette command into host actions on layers that are found again purely by name. No
 * object keeps track of the layers between calls: the base name plus a suffix is the only link, so
 * a sequence relies on the names an earlier one left. PrepareLayers comes first, then the filter
 * runs on the target, then EnterPaintMode, and SetMaskPaintMode as often as the user switches;
 * ApplyEffect or DiscardEffect ends the run. Most steps on a limited host go through SelectThen,
 * which ties an action to a successful selection.
 */
#include "LayerSequences.h"

#include <vector>

namespace daub {

using pl::FourCC;

namespace {

// For base "Blur" the names are "Blur *" here and "Blur 0" to "Blur 3" from Copy. GuardPainting in
// HostEvents.cpp spells the " *" and " 3" suffixes itself, so they must change together.
std::string Star(const std::string& base) { return base + " *"; }
std::string Copy(const std::string& base, int k) { return base + " " + std::to_string(k); }

}  // namespace

LayerSequences::LayerSequences(const ActionSuites& suites, bool limitedHost,
                               std::function<void(const std::string&)> report)
    : s_(suites), limited_(limitedHost), report_(std::move(report)) {}

void LayerSequences::Skipped(const char* what, const std::string& name) {
  if (report_) report_(std::string(what) + " skipped: \"" + name + "\" could not be selected");
}

int LayerSequences::Select(const std::string& name) { return SelectLayerByName(s_, name.c_str()); }

// Answers the selection's status when the step is skipped, otherwise the step's own, so a caller
// can't tell the two apart by the value alone.
int LayerSequences::SelectThen(const std::string& name, const char* what, const std::function<int()>& step) {
  const int st = Select(name);
  if (st != 0) {
    Skipped(what, name);
    return st;
  }
  return step();
}

// Asks the host for the target layer's descriptor and reads its name. Any failed step leaves the
// name empty, which matches no working layer because those names carry a suffix; callers then
// treat the target as not theirs.
std::string LayerSequences::TargetLayerName() const {
  PlActionReference ref = nullptr;
  PlActionDescriptor layer = nullptr;
  std::string name;
  if (s_.reference->Make(&ref) == 0 &&
      s_.reference->PutEnumerated(ref, FourCC("Lyr "), FourCC("Ordn"), FourCC("Trgt")) == 0 &&
      s_.control->Get(&layer, ref) == 0 && layer) {
    char buffer[256] = {};
    if (s_.descriptor->GetString(layer, FourCC("Nm  "), buffer, sizeof buffer) == 0) name = buffer;
  }
  if (layer) s_.descriptor->Free(layer);
  if (ref) s_.reference->Free(ref);
  return name;
}

int LayerSequences::PrepareLayers(const std::string& base, bool composite) {
  int st;
  if (composite) {
    // The stamp goes into the target, so the empty layer has to exist and be at the front first.
    if ((st = MakeLayerAbove(s_)) != 0) return st;
    if ((st = MoveTargetLayerToFront(s_)) != 0) return st;
    if ((st = StampVisibleLayers(s_)) != 0) return st;
  } else if ((st = DuplicateTargetLayer(s_)) != 0) {
    return st;
  }
  if (!limited_) {
    if ((st = RenameTargetLayer(s_, Star(base).c_str())) != 0) return st;
    if (composite) {
      if ((st = AddHideAllMask(s_)) != 0) return st;
    } else if (SelectChannel(s_, true) != 0) {
      // The copy brought no mask of its own; one it brought stays as it is.
      if ((st = AddHideAllMask(s_)) != 0) return st;
    }
    // Leaves the layer's pixels selected instead of its mask, so that the filter works on the
    // image.
    return SelectChannel(s_, false);
  }
  if ((st = RenameTargetLayer(s_, Copy(base, 1).c_str())) != 0) return st;
  if ((st = Select(Copy(base, 1))) != 0) {
    // The layer just made is still the target: removing it leaves the user's stack as it was.
    DeleteTargetLayer(s_);
    return st;
  }
  // A duplicate becomes the target, so each rename reaches the newest copy. Copies 1 and 3 keep
  // the unfiltered image; ending on copy 2 makes it the one the filter changes.
  if ((st = DuplicateTargetLayer(s_)) != 0) return st;
  if ((st = RenameTargetLayer(s_, Copy(base, 2).c_str())) != 0) return st;
  if ((st = DuplicateTargetLayer(s_)) != 0) return st;
  if ((st = RenameTargetLayer(s_, Copy(base, 3).c_str())) != 0) return st;
  return Select(Copy(base, 2));
}

int LayerSequences::EnterPaintMode(const std::string& base) {
  int st;
  if (!limited_) {
    if ((st = SelectChannel(s_, true)) != 0) return st;
    // A black mask hides the whole effect at first; painting with white then brings it in.
    if ((st = FillLayer(s_, false)) != 0) return st;
    if ((st = SelectBrushTool(s_)) != 0) return st;
    return SetPaintColours(s_, true);
  }
  // The target is the filtered copy 2; its copy is a new layer, so renaming it touches nothing else.
  if (DuplicateTargetLayer(s_) == 0) RenameTargetLayer(s_, Copy(base, 0).c_str());
  // With duplicates landing just above their source, the stack from the bottom is 1, 2, 0, 3.
  // Moving 2 up gives 1, 0, 2, 3, and moving 1 up gives 0, 1, 2, 3. Erasing the unfiltered copy 3
  // then uncovers the filtered copy 2, while 0 and 1 stay below as clean sources for later copies.
  SelectThen(Copy(base, 2), "moving up", [&] { return MoveTargetLayerUp(s_); });
  SelectThen(Copy(base, 1), "moving up", [&] { return MoveTargetLayerUp(s_); });
  Select(Copy(base, 3));
  return SelectEraserTool(s_);
}

int LayerSequences::SetMaskPaintMode(const std::string& base, bool paintIn, bool fill) {
  if (!limited_) {
    SelectChannel(s_, true);
    // Clear (paintIn true) fills the mask black and leaves white paint; Fill does the reverse, so
    // the brush can undo what the fill did.
    if (fill) FillLayer(s_, !paintIn);
    SelectBrushTool(s_);
    SetPaintColours(s_, paintIn);
    return 0;
  }
  // A copy of `from`, renamed `to`, optionally moved one step up.
  auto copyAs = [&](int from, int to, bool up) {
    SelectThen(Copy(base, from), "copying", [&] {
      int st = DuplicateTargetLayer(s_);
      if (st == 0) st = RenameTargetLayer(s_, Copy(base, to).c_str());
      if (st == 0 && up) st = MoveTargetLayerUp(s_);
      return st;
    });
  };
  if (fill) {
    // Copies 0 and 1 survive as the filtered and unfiltered sources. Clear rebuilds with 3
    // unfiltered over 2 filtered, Fill with 3 filtered over 2 unfiltered. A copy of 0 lands below
    // 1 and needs the move up; a copy of 1 is already above it.
    SelectThen(Copy(base, 3), "deleting", [&] { return DeleteTargetLayer(s_); });
    SelectThen(Copy(base, 2), "deleting", [&] { return DeleteTargetLayer(s_); });
    if (paintIn) {  // Clear
      copyAs(1, 3, false);
      copyAs(0, 2, true);
    } else {  // Fill
      copyAs(0, 3, true);
      copyAs(1, 2, false);
    }
  } else {
    // Fixes what the user painted so far: the painted copy 3 into copy 2.
    SelectThen(Copy(base, 3), "merging the painted layer", [&] {
      const int st = MergeDown(s_);
      // The merged layer must be called 3 before a new copy 2 is made, since the final selection
      // and the next switch look for it by that name.
      if (st == 0) RenameTargetLayer(s_, Copy(base, 3).c_str());
      return st;
    });
    if (paintIn) {  // Paint
      copyAs(0, 2, true);
    } else {  // Erase
      copyAs(1, 2, false);
    }
  }
  Select(Copy(base, 3));
  return SelectEraserTool(s_);
}

int LayerSequences::DiscardEffect(const std::string& base, bool fromButton) {
  if (!limited_) {
    // The working layer is the target while painting; anything else is not the palette's to delete.
    if (TargetLayerName() != Star(base)) {
      return SelectThen(Star(base), "deleting the working layer", [&] { return DeleteTargetLayer(s_); });
    }
    return DeleteTargetLayer(s_);
  }
  int st = 0;
  // Copy 0 exists only once EnterPaintMode has made it, so it is deleted only for a discard from
  // the button.
  if (fromButton) st = SelectThen(Copy(base, 0), "deleting", [&] { return DeleteTargetLayer(s_); });
  for (int k = 1; k <= 3; ++k) st = SelectThen(Copy(base, k), "deleting", [&] { return DeleteTargetLayer(s_); });
  return st;
}

int LayerSequences::ApplyEffect(const std::string& base, bool fromButton, bool separateLayer) {
  if (!limited_) {
    if (!fromButton) {
      // Without the button the effect is taken whole: a white mask shows all of it, and applying
      // the mask makes that permanent.
      SelectChannel(s_, true);
      FillLayer(s_, true);
      ApplyLayerMask(s_);
    }
    SelectChannel(s_, false);
    if (separateLayer) {
      return SelectThen(Star(base), "renaming the result", [&] { return RenameTargetLayer(s_, base.c_str()); });
    }
    if (TargetLayerName() != Star(base)) {
      return SelectThen(Star(base), "merging the result", [&] { return MergeDownApplyingMask(s_); });
    }
    return MergeDownApplyingMask(s_);
  }
  if (fromButton) {
    SelectThen(Copy(base, 0), "deleting", [&] { return DeleteTargetLayer(s_); });
    // With copy 0 gone, two merges fold 3 into 2 and the result into 1. A third merges it into the
    // layer beneath, unless the result is to stay separate under the plain base name.
    return SelectThen(Copy(base, 3), "merging the copies", [&] {
      // Copies 3, 2 and 1 become one layer showing what the user saw.
      MergeDown(s_);
      MergeDown(s_);
      return separateLayer ? RenameTargetLayer(s_, base.c_str()) : MergeDown(s_);
    });
  }
  // Before painting only copies 1 to 3 exist, and 2 alone holds the filtered image, so the other
  // two go.
  SelectThen(Copy(base, 3), "deleting", [&] { return DeleteTargetLayer(s_); });
  SelectThen(Copy(base, 1), "deleting", [&] { return DeleteTargetLayer(s_); });
  return SelectThen(Copy(base, 2), "committing the effect", [&] {
    return separateLayer ? RenameTargetLayer(s_, base.c_str()) : MergeDown(s_);
  });
}

int LayerSequences::RestoreLayersAfterDelete(const std::string& base) {
  // The host's target after the user's deletion is renamed only when it is one of the working
  // copies; a layer of the user's keeps its name.
  const std::string target = TargetLayerName();
  bool ours = false;
  for (int k = 0; k <= 3; ++k) ours = ours || target == Copy(base, k);
  if (ours) {
    RenameTargetLayer(s_, Copy(base, 3).c_str());
  } else if (report_) {
    report_("renaming skipped: the target \"" + target + "\" is not a working layer");
  }
  // Copy 0 is the filtered source; its duplicate lands below copy 1, and the move up puts the new
  // copy 2 between 1 and 3.
  SelectThen(Copy(base, 0), "copying the effect", [&] {
    int st = DuplicateTargetLayer(s_);
    if (st == 0) st = RenameTargetLayer(s_, Copy(base, 2).c_str());
    if (st == 0) st = MoveTargetLayerUp(s_);
    return st;
  });
  Select(Copy(base, 3));
  return SelectEraserTool(s_);
}

int LayerSequences::HandleSelectWhilePainting(const std::string& base, PlActionReference reference,
                                              const std::function<void()>& warn) {
  uint32_t desiredClass = 0;
  int st = s_.reference->GetDesiredClass(reference, &desiredClass);
  if (st != 0) return st;
  if (desiredClass == FourCC("Dcmn")) {
    int32_t offset = 0;
    if ((st = s_.reference->GetOffset(reference, &offset)) != 0) return st;
    // The opposite offset leads back: a switch of +1 document is answered with -1.
    return SelectDocumentByOffset(s_, -offset);
  }
  if (desiredClass != FourCC("Lyr ") && desiredClass != FourCC("Chnl")) return 0;
  if (warn) warn();
  st = Select(limited_ ? Copy(base, 3) : Star(base));
  if (limited_ || st != 0) return st;
  st = SelectChannel(s_, true);
  // The refusal status here is taken to mean that the layer has no mask to select, so one is added
  // and the selection tried once more. Any other failure is answered as it is.
  if (st == kMergeRefused) {
    st = AddHideAllMask(s_);
    if (st == 0) st = SelectChannel(s_, true);
  }
  return st;
}

}  // namespace daub
