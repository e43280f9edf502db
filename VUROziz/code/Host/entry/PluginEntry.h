// The plug-in's entry: selector dispatch, the run block in the host's data slot, and the work of
// the Parameters, Prepare, Continue and Finish selectors. Start and About have their own files.
//
// State that outlives a call lives in the host: the parameter handle, which the parameter store
// persists, and the 8-byte run block whose handle the host keeps in the data slot. Everything else
// is made for one call and released before the entry returns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pl/filter_abi.h"

class DynamicParametersHostIPM;

// The run block, 8 bytes in a host handle; the plug-in never disposes of it.
struct PluginRunBlock {
  uint8_t callerMode;    // 1: the last Prepare found a caller's dRes 1..4
  uint8_t dialogWanted;  // 1: the next Start shows the dialog
  uint8_t unused[2];
  int32_t runCode;
};
static_assert(sizeof(PluginRunBlock) == 8, "the run block is 8 bytes");
static_assert(offsetof(PluginRunBlock, runCode) == 4, "the run code follows four bytes");

// The current call, one per process.
struct HostCallContext {
  FilterRecord* record = nullptr;
  intptr_t* data = nullptr;
  int16_t* result = nullptr;
  DynamicParametersHostIPM* store = nullptr;
  PluginRunBlock* block = nullptr;  // while locked

  int16_t Result() const { return result ? *result : 0; }
  void SetResult(int16_t code) {
    if (result) *result = code;
  }
};

HostCallContext& CallContext();

// The entry as the host calls it; always answers 0 (the outcome goes through *result). The bundle
// exports it under the symbol "main".
int FilterEntryMain(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result);

void DispatchSelector(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result);

// Selector work on the call context.
void DoParameters();
void DoPrepare();
void DoStart();
void DoContinue();
void DoFinish();
void DoAbout();

void ReadCallerDescriptor(bool newBlock, bool fromParameters);
void ResetTransientParameters();
void WriteResultDescriptor();

// The store and run-block steps shared by the selectors. CreateCallStore makes the store over the
// record's parameter handle; LockRunBlock locks the block (result -108 when it cannot, -30100 when
// the record, its handle or the data slot is missing) and answers whether it did.
void CreateCallStore();
bool LockRunBlock();
// Unlocks the block if this call locked it and deletes the store, which writes it back.
void ReleaseCallState();

// Whether Start may show a window (the main dialog, or a warning box someone sees, pictures or
// answers): it then starts the whole toolkit; otherwise the toolkit without windows.
bool StartMayShowWindow(const FilterRecord* record);

// Makes the run block in an empty data slot; result -108 when the host gives no handle.
// Answers whether a block was made.
bool CreateRunBlockIfMissing();

// Toolkit start and clean-up around About and Start. Without windows only the toolkit's base
// services start: no display is needed or opened, and warnings go to standard error.
bool StartToolkit(bool windows = true);
void StopToolkit();
