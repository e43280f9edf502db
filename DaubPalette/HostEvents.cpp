#include "HostEvents.h"

#include <wx/config.h>

#include "HeadlessPalette.h"
#include "PaletteStartup.h"
#include "pl/activation.h"
#include "pl/plugin_commands.h"

namespace daub {

using pl::FourCC;

namespace {

PaletteWindowFactory g_factory = nullptr;

constexpr const char kErrorHandlingWarning[] = "@DaubKit.WarningsErrors.ErrorHandling";

const uint32_t kAllowed[] = {FourCC("BlrM"), FourCC("Blr "), FourCC("GsnB"), FourCC("Lvls"),
                             FourCC("Invr"), FourCC("setd"), FourCC("slct"), FourCC("Shw "),
                             FourCC("Hd  "), FourCC("Exch"), FourCC("Rset"), FourCC("Grdn")};

ActionSuites SuitesOf(const PaletteHostState& st) { return {st.descriptorSuite, st.referenceSuite, st.controlSuite}; }

LayerSequences Sequences(const PaletteHostState& st) {
  return LayerSequences(SuitesOf(st), st.limitedHost, [](const std::string& m) { PaletteMessage(m); });
}

long ReadPreference(const char* key, long fallback) {
  long value = fallback;
  if (wxConfigBase* config = wxConfigBase::Get(false)) config->Read(key, &value, fallback);
  return value;
}

// The first configured filter with this event: sections in list order, in each its first
// sectionFilterCounts filters.
bool FindConfigured(const PaletteHostState& st, uint32_t event, int32_t* section, int32_t* filter) {
  if (st.sectionCount < 1) return false;
  for (size_t i = 0; i < st.sections.size(); ++i) {
    const auto& filters = st.sections[i]->filters;
    const int32_t count = i < st.sectionFilterCounts.size() ? st.sectionFilterCounts[i] : 0;
    for (int32_t j = 0; j < count && j < int32_t(filters.size()); ++j) {
      if (uint32_t(filters[size_t(j)]->eventId) == event) {
        *section = int32_t(i);
        *filter = j;
        return true;
      }
    }
  }
  return false;
}

void Warn(PaletteHostState& st) {
  if (st.palette) st.palette->ShowWarning(wxString::FromUTF8(kErrorHandlingWarning));
}

// The first "Ntfy" makes the palette window; later ones find it made.
void CreatePaletteWindow(PaletteHostState& st) {
  // A host that drives the palette from a script gets the palette without its window.
  const PaletteWindowFactory factory = pl::test::PluginCommands::Headless() ? HeadlessPalette::Create : g_factory;
  if (st.palette || st.dialogDisabled || !factory) return;
  std::vector<SectionRecord*> sections;
  for (const auto& s : st.sections) sections.push_back(s.get());
  st.palette = factory(st.basicSuite, HostCallbacks(), sections, st.sectionFilterCounts);
  if (st.palette && ReadPreference("PSLaunch", 1) != 0) {
    pl::ActivateCurrentProcess();
    st.palette->ShowPalette();
  }
}

// A configured filter's smart-filter settings were opened: the filter is replayed with a request
// that does no work. False when the event is no such edit.
bool ReplaySmartFilter(PaletteHostState& st, PlActionDescriptor descriptor) {
  const ActionSuites s = SuitesOf(st);
  uint32_t key = 0, type = 0, cls = 0, filterClass = 0;
  bool has = false;
  if (s.control->StringIDToTypeID("filterFX", &key) != 0) return false;
  if (s.descriptor->HasKey(descriptor, key, &has) != 0 || !has) return false;
  if (s.descriptor->GetType(descriptor, key, &type) != 0 || type != FourCC("Objc")) return false;
  PlActionDescriptor object = nullptr, filter = nullptr;
  bool replayed = false;
  if (s.descriptor->GetObject(descriptor, key, &cls, &object) == 0 && object && cls == key &&
      s.descriptor->HasKey(object, FourCC("Fltr"), &has) == 0 && has &&
      s.descriptor->GetType(object, FourCC("Fltr"), &type) == 0 && type == FourCC("Objc") &&
      s.descriptor->GetObject(object, FourCC("Fltr"), &filterClass, &filter) == 0) {
    char name[256] = {};
    int32_t section = -1, index = -1;
    if (s.control->TypeIDToStringID(filterClass, name, sizeof name) == 0 &&
        FindConfigured(st, filterClass, &section, &index)) {
      PlActionDescriptor request = nullptr;
      if (s.descriptor->Make(&request) == 0 && request) {
        s.descriptor->PutInteger(request, FourCC("dRes"), kReplayNoWork);
        PlActionDescriptor result = nullptr;
        s.control->Play(&result, filterClass, request, kPlDialogSilent);
        if (result) s.descriptor->Free(result);
        s.descriptor->Free(request);
        replayed = true;
      }
    }
  }
  // Both objects are the palette's to free, whichever step ended the test.
  if (filter) s.descriptor->Free(filter);
  if (object) s.descriptor->Free(object);
  return replayed;
}

// While painting: selections are turned back to the working layer, a closed document ends the
// painting, an opened one is closed again, and anything else that is not harmless is undone.
void GuardPainting(PaletteHostState& st, uint32_t event, PlActionDescriptor descriptor) {
  const ActionSuites s = SuitesOf(st);
  const std::string base = CurrentLayerBase(st);
  if (event == FourCC("slct")) {
    uint32_t key = 0;
    PlActionReference reference = nullptr;
    if (s.descriptor->GetKey(descriptor, 0, &key) == 0 &&
        s.descriptor->GetReference(descriptor, key, &reference) == 0 && reference) {
      Sequences(st).HandleSelectWhilePainting(base, reference, [&] { Warn(st); });
    }
    if (reference) s.reference->Free(reference);
    return;
  }
  if (event == FourCC("Cls ")) {
    st.palette->SetState(0);
    return;
  }
  if (event == FourCC("Opn ")) {
    // The host makes the document it opened the current one, so this closes that document. A
    // current document whose target is still the working layer is the one being painted: it is
    // never closed.
    Warn(st);
    const std::string working = base + (st.limitedHost ? " 3" : " *");
    if (Sequences(st).TargetLayerName() != working) CloseDocument(s);
    return;
  }
  if (event == FourCC("Dlt ") && st.limitedHost) {
    Warn(st);
    Sequences(st).RestoreLayersAfterDelete(base);
    return;
  }
  if (AllowedWhilePainting(event)) return;
  Warn(st);
  PlayUndo(s);
  SelectBrushTool(s);
}

// ---- the callbacks' bodies, over the process's state ----

int CallPrepareLayers(const char* base, bool composite) {
  return Sequences(HostState()).PrepareLayers(base ? base : "", composite);
}

int CallRunFilter(int32_t section, int32_t filter, bool separateOnOtherReply, bool* paintEntered) {
  FilterRunContext ctx = PaletteRunContext();
  return RunFilter(ctx, section, filter, separateOnOtherReply, paintEntered);
}

int CallEnterPaintMode() {
  PaletteHostState& st = HostState();
  return Sequences(st).EnterPaintMode(CurrentLayerBase(st));
}

int CallDiscardEffect(bool fromButton) {
  PaletteHostState& st = HostState();
  const int status = Sequences(st).DiscardEffect(CurrentLayerBase(st), fromButton);
  st.layerBaseOverride.reset();
  return status;
}

int CallApplyEffect(bool fromButton, bool separateLayer) {
  PaletteHostState& st = HostState();
  const std::string base = CurrentLayerBase(st);
  st.layerBaseOverride.reset();
  return Sequences(st).ApplyEffect(base, fromButton, separateLayer);
}

int CallSetMaskPaintMode(bool paintIn, bool fill) {
  PaletteHostState& st = HostState();
  return Sequences(st).SetMaskPaintMode(CurrentLayerBase(st), paintIn, fill);
}

const PaletteHostCallbacks kCallbacks = {CallPrepareLayers, CallRunFilter,   CallEnterPaintMode,
                                         CallDiscardEffect, CallApplyEffect, CallSetMaskPaintMode};

}  // namespace

const PaletteHostCallbacks* HostCallbacks() { return &kCallbacks; }

void SetPaletteWindowFactory(PaletteWindowFactory factory) { g_factory = factory; }

bool AllowedWhilePainting(uint32_t event) {
  for (uint32_t code : kAllowed)
    if (code == event) return true;
  return false;
}

FilterRunContext PaletteRunContext() {
  PaletteHostState& st = HostState();
  return FilterRunContext{st, SuitesOf(st), st.palette,
                          int32_t(ReadPreference("StampVisible", 0)),
                          [](const std::string& m) { PaletteMessage(m); }};
}

void HandleHostEvent(uint32_t event, PlActionDescriptor descriptor, int32_t) {
  PaletteHostState& st = HostState();
  if (!st.descriptorSuite || !st.referenceSuite || !st.controlSuite) return;
  if (event == FourCC("Ntfy")) {
    CreatePaletteWindow(st);
    return;
  }
  const bool open = st.palette ? !st.palette->IsPainting() : st.dialogDisabled;
  int32_t section = -1, filter = -1;
  if (open && FindConfigured(st, event, &section, &filter)) {
    FilterRunContext ctx = PaletteRunContext();
    HandleFilterEvent(ctx, event, descriptor);
    return;
  }
  if (event == FourCC("setd") && ReplaySmartFilter(st, descriptor)) return;
  if (st.palette && st.palette->IsPainting()) GuardPainting(st, event, descriptor);
}

}  // namespace daub
