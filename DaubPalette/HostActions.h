// The palette's host actions: each routine asks the host to play one of its own action events
// (make, copy, rename, move, merge and delete layers, masks, fills, tools, colours, documents,
// undo), exactly as a recorded host action would. The palette never touches pixels itself.
//
// Every routine frees what it makes (references, descriptors and the host's result) on every
// path, and answers the host's status widened with its sign: 0 success, the status of the first
// step that failed otherwise.
#pragma once

#include <cstdint>

#include "pl/action_abi.h"
#include "pl/types.h"

namespace daub {

// The three action suites acquired at start-up.
struct ActionSuites {
  const ActionDescriptorSuite* descriptor = nullptr;
  const ActionReferenceSuite* reference = nullptr;
  const ActionControlSuite* control = nullptr;
};

// The merge refusal that makes MergeDownApplyingMask try the other merge.
constexpr int kMergeRefused = -25920;

int PlayUndo(const ActionSuites& s);
int AddHideAllMask(const ActionSuites& s);
int SelectChannel(const ActionSuites& s, bool mask);
int SelectLayerByName(const ActionSuites& s, const char* name);
int DuplicateTargetLayer(const ActionSuites& s);
int RenameTargetLayer(const ActionSuites& s, const char* name);
int MakeLayerAbove(const ActionSuites& s);
int MoveTargetLayerUp(const ActionSuites& s);
int MoveTargetLayerToFront(const ActionSuites& s);
int StampVisibleLayers(const ActionSuites& s);
int DeleteTargetLayer(const ActionSuites& s);
int MergeDown(const ActionSuites& s);
int ApplyLayerMask(const ActionSuites& s);
int MergeDownApplyingMask(const ActionSuites& s);
int FillLayer(const ActionSuites& s, bool white);
int SelectEraserTool(const ActionSuites& s);
int SelectBrushTool(const ActionSuites& s);
int SetToolColour(const ActionSuites& s, bool white, bool foreground);
int SetPaintColours(const ActionSuites& s, bool white);
int SelectDocumentByOffset(const ActionSuites& s, int32_t offset);
int CloseDocument(const ActionSuites& s);
// Whether the target layer's descriptor has the "smartObject" key; false when any step fails.
bool IsTargetSmartObject(const ActionSuites& s);

}  // namespace daub
