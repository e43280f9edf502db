/*
 * Carries one host call from its selector to its result code. FilterEntryMain brings the toolkit
 * up for About and Start, and DispatchSelector fills the shared call context that the selector
 * functions read instead of taking arguments. Parameters and Prepare leave in the run block what
 * the next Start is to do, and Finish turns the resulting run code into a descriptor. The lock and
 * the store last for one call, so each path that takes them ends in ReleaseCallState, including
 * the exception handlers.
 */
#include "PluginEntry.h"

#include <clocale>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <wx/init.h>
#include <wx/log.h>

#include "DynamicParametersHostIPM.h"
#include "FilterGeometry.h"
#include "HostDescriptorWriter.h"
#include "ToolkitEmbedding.h"
#include "EntryServices.h"
#include "VUROzizApp.h"
#include "pl/dialog_script.h"

namespace {

HostCallContext s_context;
// Pairs the unlock in ReleaseCallState with a lock that was really taken in this call.
bool s_lockedThisCall = false;

// The data slot holds the block's handle as an integer; a missing slot and a zero slot both read
// as no handle.
Handle SlotHandle() {
  HostCallContext& c = CallContext();
  return (c.data && *c.data) ? reinterpret_cast<Handle>(*c.data) : nullptr;
}

// Applies one caller's dRes value to the block.
void ApplyCallerCode(PluginRunBlock* block, DynamicParametersHostIPM* store, int32_t v) {
  // Values 1 to 4 mark a caller and are translated to run codes. Value 3 is value 2 plus the flag
  // that makes Start warn and apply directly instead. Other values become the run code unchanged,
  // outside caller mode.
  switch (v) {
    case 1: block->callerMode = 1; block->runCode = kRunBrush; break;
    case 2: block->callerMode = 1; block->runCode = kRunSeparateLayer; break;
    case 3:
      block->callerMode = 1;
      block->runCode = kRunSeparateLayer;
      if (store) store->SetBool("daubkit_error", true, false);
      break;
    case 4: block->callerMode = 1; block->runCode = kRunApplied; break;
    default: block->callerMode = 0; block->runCode = v; break;
  }
}

std::string s_savedLocale;
bool s_toolkitUp = false;

}  // namespace

HostCallContext& CallContext() { return s_context; }

// ---- store and run block ----

void CreateCallStore() {
  HostCallContext& c = CallContext();
  if (c.store || !c.record) return;
  c.store = new DynamicParametersHostIPM(&c.record->parameters, c.record->handleProcs, 2048);
}

// May be called again within a call: a block already locked answers true without a second lock. On
// failure the result is already set, so callers just release and leave.
bool LockRunBlock() {
  HostCallContext& c = CallContext();
  if (c.block) return true;
  Handle h = SlotHandle();
  if (!c.record || !c.record->parameters || !h || !c.record->handleProcs) {
    c.SetResult(kPlErrBadParameters);
    return false;
  }
  void* p = c.record->handleProcs->lockProc(h, true);
  if (!p) {
    c.SetResult(kPlErrOutOfMemory);
    return false;
  }
  c.block = static_cast<PluginRunBlock*>(p);
  s_lockedThisCall = true;
  return true;
}

// Clears what it releases, so a second call, as from an exception handler after a selector has
// already cleaned up, does nothing. The block is unlocked through the record, which must therefore
// still be in the context.
void ReleaseCallState() {
  HostCallContext& c = CallContext();
  if (s_lockedThisCall && c.block) c.record->handleProcs->unlockProc(SlotHandle());
  s_lockedThisCall = false;
  c.block = nullptr;
  delete c.store;
  c.store = nullptr;
}

// False means either that a block was already there or that making one failed; callers tell the
// two apart by the result code.
bool CreateRunBlockIfMissing() {
  HostCallContext& c = CallContext();
  if (!c.data || *c.data) return false;
  if (!c.record || !c.record->handleProcs) {
    c.SetResult(kPlErrBadParameters);
    return false;
  }
  Handle h = c.record->handleProcs->newProc(sizeof(PluginRunBlock));
  if (!h) {
    c.SetResult(kPlErrOutOfMemory);
    return false;
  }
  // A new block starts cleared; the host's new handle holds no promise about its bytes.
  if (void* p = c.record->handleProcs->lockProc(h, true)) {
    std::memset(p, 0, sizeof(PluginRunBlock));
    c.record->handleProcs->unlockProc(h);
  }
  *c.data = reinterpret_cast<intptr_t>(h);
  return true;
}

// ---- selectors ----

void ResetTransientParameters() {
  // Returns the stored parameters to the state of a fresh run: the brush flags go, control point
  // counts drop to 0 and their base effect sliders return to 100. Other parameters keep their
  // values.
  DynamicParametersHostIPM* store = CallContext().store;
  if (!store) return;
  store->Remove("disable_brush");
  store->Remove("daubkit_error");
  // Names first: setting the sibling adds parameters to the store being walked.
  std::vector<wxString> names;
  for (auto it = store->Begin(); it != store->End(); ++it)
    if (it.GetName().Contains("ControlPointCount")) names.push_back(it.GetName());
  for (const wxString& name : names) {
    store->SetInt(name, 0, false);
    store->Bind(name, nullptr, false);
    wxString sibling = name;
    // The sibling differs in this one part of the name: "AControlPointCount" leads to
    // "ASliderBaseEffect".
    sibling.Replace("ControlPointCount", "SliderBaseEffect");
    store->SetInt(sibling, 100, false);
  }
}

void ReadCallerDescriptor(bool newBlock, bool fromParameters) {
  HostCallContext& c = CallContext();
  PluginRunBlock* block = c.block;
  if (!block) return;
  if (fromParameters) block->dialogWanted = 1;
  // Parameters asks for the dialog. Prepare on a block it has just made asks for none, while
  // Prepare on an existing block keeps the request that Parameters left there.
  if (newBlock) block->dialogWanted = fromParameters ? 1 : 0;
  if (fromParameters) return;
  // Cleared before the descriptor is looked at, so a run without one does not inherit caller mode
  // from an earlier run.
  block->callerMode = 0;
  PIDescriptorParameters* dp = c.record->descriptorParameters;
  if (!dp || !dp->readDescriptorProcs || !dp->descriptor) return;
  ReadDescriptorProcs* rp = dp->readDescriptorProcs;
  if (PlReadDescriptorRef token = rp->openReadDescriptorProc(dp->descriptor, nullptr)) {
    uint32_t key = 0, type = 0;
    int32_t flags = 0;
    while (rp->getKeyProc(token, &key, &type, &flags)) {
      if (key != PL_KEY_DRES) continue;
      int32_t v = 0;
      // A value that cannot be read leaves the block as it was.
      if (rp->getIntegerProc(token, &v) == 0) ApplyCallerCode(block, c.store, v);
    }
    rp->closeReadDescriptorProc(token);
  }
  if (c.store) c.store->ReadDescriptor(dp);
  // The descriptor is used up here. Clearing the pointer keeps WriteResultDescriptor from
  // disposing of the same handle again.
  c.record->handleProcs->disposeProc(dp->descriptor);
  dp->descriptor = nullptr;
}

void WriteResultDescriptor() {
  HostCallContext& c = CallContext();
  PIDescriptorParameters* dp = c.record->descriptorParameters;
  if (!dp || !c.block) return;
  PluginRunBlock* block = c.block;
  // Turns a requested action into its done form before it is written. Brush and separate layer
  // codes change just in caller mode; outside it they are reported as they stand. The block is
  // updated even when the host offers no way to write a descriptor.
  if (block->runCode == kRunApply)
    block->runCode = kRunApplied;
  else if (block->callerMode == 1 && block->runCode == kRunBrush)
    block->runCode = kRunAppliedBrush;
  else if (block->callerMode == 1 && block->runCode == kRunSeparateLayer)
    block->runCode = kRunAppliedSeparateLayer;
  if (!dp->writeDescriptorProcs) return;
  HostDescriptorWriter writer(dp->writeDescriptorProcs, c.record->handleProcs);
  writer.Open();
  writer.PutInteger(PL_KEY_DRES, block->runCode);
  if (c.store) c.store->WriteDescriptor(&writer, false);
  // The old descriptor is given back before its pointer is overwritten.
  if (dp->descriptor) c.record->handleProcs->disposeProc(dp->descriptor);
  dp->descriptor = writer.Close();
}

void DoParameters() {
  HostCallContext& c = CallContext();
  // The block has to exist before LockRunBlock, which treats an empty slot as bad parameters.
  const bool newBlock = CreateRunBlockIfMissing();
  if (c.Result() == 0) {
    CreateCallStore();
    if (LockRunBlock()) {
      ResetTransientParameters();
      c.block->runCode = 0;
      ReadCallerDescriptor(newBlock, true);
    }
  }
  ReleaseCallState();
}

void DoPrepare() {
  HostCallContext& c = CallContext();
  const bool hadHandle = c.record->parameters != nullptr;
  // Has to be read before the next step, which fills an empty slot and would make a first run look
  // like a repeated one.
  const bool hadBlock = SlotHandle() != nullptr;
  const bool newBlock = CreateRunBlockIfMissing();
  // With both parameters and block kept from before, this is a repeat: the stored settings and run
  // code stay unless the descriptor changes them. Otherwise transient parameters and the run code
  // are reset first.
  if (hadHandle && hadBlock) {
    CreateCallStore();
    if (LockRunBlock() && c.Result() == 0) ReadCallerDescriptor(false, false);
  } else if (c.Result() == 0) {
    CreateCallStore();
    if (LockRunBlock()) {
      ResetTransientParameters();
      c.block->runCode = 0;
      if (c.Result() == 0) ReadCallerDescriptor(newBlock, false);
    }
  }
  c.record->bufferSpace = 0;
  c.record->maxSpace = 0;
  ReleaseCallState();
}

// The host repeats Continue while rectangles are left to process; empty ones end that loop.
void DoContinue() { EmptyHostRects(CallContext().record); }

void DoFinish() {
  // The store comes first because the descriptor is written from its parameters as well as from
  // the block.
  CreateCallStore();
  if (LockRunBlock()) WriteResultDescriptor();
  ReleaseCallState();
}

// ---- toolkit ----

bool StartMayShowWindow(const FilterRecord* record) {
  const PIDescriptorParameters* dp = record ? record->descriptorParameters : nullptr;
  // Without scripting, or asked to display it, Start may show the main dialog.
  if (!dp || dp->playInfo == kPlPlayDisplay) return true;
  // Otherwise only a warning box, which a run nobody watches answers with its default button.
  return !pl::test::DialogScript::DialogsGoUnseen();
}

bool StartToolkit(bool windows) {
  const char* current = std::setlocale(LC_ALL, nullptr);
  // Copied at once, since the text setlocale returns may be overwritten by the toolkit's own
  // locale change.
  s_savedLocale = current ? current : "C";
  SetToolkitEmbedded(true);
  KeepToolkitFromProbingGl();
  if (windows)
    InstallVUROzizAppInitializer();
  else
    InstallVUROzizConsoleAppInitializer();
  int argc = 0;
  {
    // The toolkit's own words for a display it cannot open would be followed by a cancelled run.
    const wxLogNull quiet;
    s_toolkitUp = wxEntryStart(argc, static_cast<wxChar**>(nullptr));
  }
  if (!s_toolkitUp && windows) {
    // Only the display stops the toolkit's windows from starting (it went away as the run began,
    // or refused the connection): the run ends saying so, as when it goes away later, and is no
    // cancel.
    std::setlocale(LC_ALL, s_savedLocale.c_str());
    pl::test::DialogScript::EndForUnopenedDisplay();
  }
  if (s_toolkitUp && wxAppConsole::GetInstance() && wxAppConsole::GetInstance()->CallOnInit()) return true;
  // A toolkit that came up half-way is taken down again, and the host gets its locale back.
  StopToolkit();
  return false;
}

void StopToolkit() {
  if (s_toolkitUp) {
    // OnExit runs while the application object still exists; wxEntryCleanup destroys it.
    if (wxAppConsole* app = wxAppConsole::GetInstance()) app->OnExit();
    wxEntryCleanup();
    s_toolkitUp = false;
  }
  // Also reached when the toolkit never came up, so a failed start gives the locale back too.
  std::setlocale(LC_ALL, s_savedLocale.c_str());
}

// ---- entry ----

void DispatchSelector(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result) {
  HostCallContext& c = CallContext();
  c.record = record;
  c.data = data;
  c.result = result;
  switch (selector) {
    case kFilterSelectorAbout: DoAbout(); break;
    case kFilterSelectorParameters: DoParameters(); break;
    case kFilterSelectorPrepare: DoPrepare(); break;
    case kFilterSelectorStart: DoStart(); break;
    case kFilterSelectorContinue: DoContinue(); break;
    case kFilterSelectorFinish: DoFinish(); break;
    default: c.SetResult(kPlErrBadParameters); break;
  }
}

int FilterEntryMain(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result) {
  HostCallContext& c = CallContext();
  const bool withToolkit = selector == kFilterSelectorAbout || selector == kFilterSelectorStart;
  // Every selector but About needs the record.
  if (selector != kFilterSelectorAbout && !record) {
    if (result) *result = kPlErrBadParameters;
    return 0;
  }
  // About gets windows without question; for Start the record decides.
  const bool windows = selector != kFilterSelectorStart || StartMayShowWindow(record);
  if (withToolkit && !StartToolkit(windows)) {
    if (result) *result = kPlErrUserCancelled;
    return 0;
  }
  // No exception crosses into the host.
  try {
    DispatchSelector(selector, record, data, result);
  } catch (const std::bad_alloc&) {
    // The store and the lock hang on the static context, which unwinding does not clean up, so
    // they are released by hand.
    ReleaseCallState();
    if (result) *result = kPlErrOutOfMemory;
  } catch (...) {
    ReleaseCallState();
    if (result) *result = kPlErrBadParameters;
  }
  if (withToolkit) StopToolkit();
  // Cleared last, so no pointer from this call is left for the next one.
  c = HostCallContext();
  return 0;
}
