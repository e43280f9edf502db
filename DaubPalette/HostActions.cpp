/*
 * Turns the palette's layer, mask, colour and document steps into host events. A typical function
 * builds a reference and a descriptor, plays the event silently and returns the host status, 0
 * meaning success. Ref and Desc free their handles on every way out, while Steps and STEP stop at
 * the first failure. Many events act on the host's current target, so callers must select the
 * right layer or channel first and check that this worked.
 */
#include "HostActions.h"

namespace daub {

namespace {

using pl::FourCC;

constexpr int32_t kSilent = kPlDialogSilent;

// A reference, freed when it goes.
class Ref {
 public:
  explicit Ref(const ActionSuites& s) : s_(s) {}
  ~Ref() {
    if (r_) s_.reference->Free(r_);
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  // Call this once per object: a second call would overwrite the handle, and the destructor frees
  // only the one held last.
  int Make() { return s_.reference->Make(&r_); }
  PlActionReference get() const { return r_; }

 private:
  // Kept by reference, so the suites must outlive this object.
  const ActionSuites& s_;
  PlActionReference r_ = nullptr;
};

// A descriptor, freed when it goes (also the host's result of a play).
class Desc {
 public:
  explicit Desc(const ActionSuites& s) : s_(s) {}
  ~Desc() { Reset(); }
  Desc(const Desc&) = delete;
  Desc& operator=(const Desc&) = delete;
  int Make() { return s_.descriptor->Make(&d_); }
  void Reset() {
    if (d_) s_.descriptor->Free(d_);
    // Cleared so that the destructor does not free the same handle again after a Reset.
    d_ = nullptr;
  }
  PlActionDescriptor get() const { return d_; }
  // The host writes its handle straight into the member, so the object must be empty at that time
  // or the old handle is lost.
  PlActionDescriptor* out() { return &d_; }

 private:
  const ActionSuites& s_;
  PlActionDescriptor d_ = nullptr;
};

// Runs steps while they succeed: the status of the first that failed, else 0.
class Steps {
 public:
  Steps& operator<<(int status) {
    // Later statuses never replace the first failure.
    if (status_ == 0) status_ = status;
    return *this;
  }
  bool ok() const { return status_ == 0; }
  int status() const { return status_; }

 private:
  int status_ = 0;
};

// A plain `steps << call()` would still make the call after a failure; the test here skips it, so
// no event is played with a half-built descriptor. The macro expects a local named `steps`, and
// the do/while form keeps it a single statement after an `if`.
#define STEP(expr)          \
  do {                      \
    if (steps.ok()) steps << (expr); \
  } while (0)

// The target layer: class "Lyr " by enumeration "Ordn" = "Trgt".
int TargetLayer(const ActionSuites& s, Ref& ref) {
  // Makes the reference itself, so pass a Ref that has not been made yet. Blanks are part of a
  // code such as "Lyr ", which must have four characters.
  int st = ref.Make();
  if (st == 0) st = s.reference->PutEnumerated(ref.get(), FourCC("Lyr "), FourCC("Ordn"), FourCC("Trgt"));
  return st;
}

// Plays an event silently; the result is freed before the descriptors and references.
int Play(const ActionSuites& s, uint32_t event, PlActionDescriptor descriptor) {
  Desc result(s);
  return s.control->Play(result.out(), event, descriptor, kSilent);
}

// An event whose descriptor holds only "null" = the reference built by `fill`.
template <typename Fill>
int PlayOnReference(const ActionSuites& s, uint32_t event, Fill fill) {
  Ref ref(s);
  Desc desc(s);
  Steps steps;
  STEP(ref.Make());
  // The status of `fill` counts as a step: if it cannot name its object, nothing is played.
  STEP(fill(ref.get()));
  STEP(desc.Make());
  STEP(s.descriptor->PutReference(desc.get(), FourCC("null"), ref.get()));
  STEP(Play(s, event, desc.get()));
  return steps.status();
}

int PlayOnTarget(const ActionSuites& s, uint32_t event) {
  return PlayOnReference(s, event, [&](PlActionReference r) {
    return s.reference->PutEnumerated(r, FourCC("Lyr "), FourCC("Ordn"), FourCC("Trgt"));
  });
}

int PlaySelectClass(const ActionSuites& s, uint32_t classId) {
  return PlayOnReference(s, FourCC("slct"), [&](PlActionReference r) { return s.reference->PutClass(r, classId); });
}

// "move" of the target layer to the position named by an "Ordn" value.
int MoveTarget(const ActionSuites& s, uint32_t where) {
  // Two references are needed: `target` names the layer to move and `to` the place it goes to,
  // such as "Nxt " or "Frnt".
  Ref target(s), to(s);
  Desc desc(s);
  Steps steps;
  STEP(TargetLayer(s, target));
  STEP(to.Make());
  STEP(s.reference->PutEnumerated(to.get(), FourCC("Lyr "), FourCC("Ordn"), where));
  STEP(desc.Make());
  STEP(s.descriptor->PutReference(desc.get(), FourCC("null"), target.get()));
  STEP(s.descriptor->PutReference(desc.get(), FourCC("T   "), to.get()));
  STEP(Play(s, FourCC("move"), desc.get()));
  return steps.status();
}

// An event with a descriptor of booleans only (none for an empty descriptor).
int PlayWithFlag(const ActionSuites& s, uint32_t event, uint32_t key, bool withFlag) {
  Desc desc(s);
  Steps steps;
  STEP(desc.Make());
  // A flag that is not wanted is left out altogether, not stored as false, and `key` is then
  // unused; this is why callers can pass 0.
  if (withFlag) STEP(s.descriptor->PutBoolean(desc.get(), key, true));
  STEP(Play(s, event, desc.get()));
  return steps.status();
}

}  // namespace

// Undo takes no parameters, so it is played without a descriptor.
int PlayUndo(const ActionSuites& s) { return Play(s, FourCC("undo"), nullptr); }

// Adds the mask to the target layer. As it hides everything, the layer shows nothing until white
// is put into the mask.
int AddHideAllMask(const ActionSuites& s) {
  Ref ref(s);
  Desc desc(s);
  Steps steps;
  STEP(ref.Make());
  STEP(s.reference->PutEnumerated(ref.get(), FourCC("Chnl"), FourCC("Chnl"), FourCC("Msk ")));
  STEP(desc.Make());
  STEP(s.descriptor->PutClass(desc.get(), FourCC("Nw  "), FourCC("Chnl")));
  STEP(s.descriptor->PutReference(desc.get(), FourCC("At  "), ref.get()));
  STEP(s.descriptor->PutEnumerated(desc.get(), FourCC("Usng"), FourCC("UsrM"), FourCC("HdAl")));
  STEP(Play(s, FourCC("Mk  "), desc.get()));
  return steps.status();
}

int SelectChannel(const ActionSuites& s, bool mask) {
  Ref ref(s);
  Desc desc(s);
  Steps steps;
  STEP(ref.Make());
  // The same event selects either the mask or the colour channels, which decides where later
  // painting and filling goes.
  STEP(s.reference->PutEnumerated(ref.get(), FourCC("Chnl"), FourCC("Chnl"), mask ? FourCC("Msk ") : FourCC("RGB ")));
  STEP(desc.Make());
  STEP(s.descriptor->PutReference(desc.get(), FourCC("null"), ref.get()));
  STEP(s.descriptor->PutBoolean(desc.get(), FourCC("MkVs"), false));
  STEP(Play(s, FourCC("slct"), desc.get()));
  return steps.status();
}

// A nonzero status means that the target may still be some other layer. Callers must check it
// before they rename, delete or merge.
int SelectLayerByName(const ActionSuites& s, const char* name) {
  return PlayOnReference(s, FourCC("slct"),
                         [&](PlActionReference r) { return s.reference->PutName(r, FourCC("Lyr "), name); });
}

int DuplicateTargetLayer(const ActionSuites& s) { return PlayOnTarget(s, FourCC("Dplc")); }

int RenameTargetLayer(const ActionSuites& s, const char* name) {
  Ref ref(s);
  Desc desc(s), layer(s);
  Steps steps;
  STEP(TargetLayer(s, ref));
  STEP(desc.Make());
  STEP(s.descriptor->PutReference(desc.get(), FourCC("null"), ref.get()));
  // The new name travels in a layer object of its own, which holds nothing else, so the request
  // mentions no other property of the layer.
  STEP(layer.Make());
  STEP(s.descriptor->PutString(layer.get(), FourCC("Nm  "), name));
  STEP(s.descriptor->PutObject(desc.get(), FourCC("T   "), FourCC("Lyr "), layer.get()));
  STEP(Play(s, FourCC("setd"), desc.get()));
  return steps.status();
}

int MakeLayerAbove(const ActionSuites& s) {
  Ref ref(s);
  Desc desc(s);
  Steps steps;
  uint32_t below = 0;
  STEP(ref.Make());
  STEP(s.reference->PutClass(ref.get(), FourCC("Lyr ")));
  STEP(desc.Make());
  STEP(s.descriptor->PutReference(desc.get(), FourCC("null"), ref.get()));
  // The key for "below" is looked up by its string at run time. The lookup must come before
  // PutBoolean, which is skipped if it fails, so the initial 0 is never used as a key.
  STEP(s.control->StringIDToTypeID("below", &below));
  STEP(s.descriptor->PutBoolean(desc.get(), below, false));
  STEP(Play(s, FourCC("Mk  "), desc.get()));
  return steps.status();
}

int MoveTargetLayerUp(const ActionSuites& s) { return MoveTarget(s, FourCC("Nxt ")); }
int MoveTargetLayerToFront(const ActionSuites& s) { return MoveTarget(s, FourCC("Frnt")); }

// The flag makes the merge go into a copy; without it the visible layers themselves would be
// merged.
int StampVisibleLayers(const ActionSuites& s) { return PlayWithFlag(s, FourCC("MrgV"), FourCC("Dplc"), true); }

int DeleteTargetLayer(const ActionSuites& s) { return PlayOnTarget(s, FourCC("Dlt ")); }

int MergeDown(const ActionSuites& s) { return PlayWithFlag(s, FourCC("Mrg2"), 0, false); }

int ApplyLayerMask(const ActionSuites& s) {
  Ref ref(s);
  Desc desc(s);
  Steps steps;
  STEP(ref.Make());
  // This names the target channel, not the mask as such, so the mask must already be selected, as
  // with SelectChannel(s, true). "Aply" makes the delete event apply the mask to the layer instead
  // of dropping it.
  STEP(s.reference->PutEnumerated(ref.get(), FourCC("Chnl"), FourCC("Ordn"), FourCC("Trgt")));
  STEP(desc.Make());
  STEP(s.descriptor->PutReference(desc.get(), FourCC("null"), ref.get()));
  STEP(s.descriptor->PutBoolean(desc.get(), FourCC("Aply"), true));
  STEP(Play(s, FourCC("Dlt "), desc.get()));
  return steps.status();
}

int MergeDownApplyingMask(const ActionSuites& s) {
  Desc desc(s);
  Steps steps;
  STEP(desc.Make());
  STEP(s.descriptor->PutBoolean(desc.get(), FourCC("Aply"), true));
  // STEP is not used for the plays below because one particular failure has to lead to a second
  // try.
  if (!steps.ok()) return steps.status();
  const int first = Play(s, FourCC("Mrg2"), desc.get());
  // Only kMergeRefused leads on to "MrgL", with the same descriptor. Success and other errors are
  // returned as they are, so a merge that worked is not followed by another.
  if (first != kMergeRefused) return first;
  return Play(s, FourCC("MrgL"), desc.get());
}

int FillLayer(const ActionSuites& s, bool white) {
  Desc desc(s);
  Steps steps;
  // The descriptor names no layer or channel, so the fill goes into whatever is active. At 100
  // percent and normal mode it replaces what was there.
  STEP(desc.Make());
  STEP(s.descriptor->PutEnumerated(desc.get(), FourCC("Usng"), FourCC("FlCn"), white ? FourCC("Wht ") : FourCC("Blck")));
  STEP(s.descriptor->PutUnitFloat(desc.get(), FourCC("Opct"), FourCC("#Prc"), 100.0));
  STEP(s.descriptor->PutEnumerated(desc.get(), FourCC("Md  "), FourCC("BlnM"), FourCC("Nrml")));
  STEP(Play(s, FourCC("Fl  "), desc.get()));
  return steps.status();
}

int SelectEraserTool(const ActionSuites& s) { return PlaySelectClass(s, FourCC("ErTl")); }
int SelectBrushTool(const ActionSuites& s) { return PlaySelectClass(s, FourCC("PbTl")); }

int SetToolColour(const ActionSuites& s, bool white, bool foreground) {
  // The three components share one value, so only pure white (255) or pure black (0) can be set.
  const double v = white ? 255.0 : 0.0;
  Ref ref(s);
  Desc desc(s), colour(s);
  Steps steps;
  STEP(ref.Make());
  STEP(s.reference->PutProperty(ref.get(), FourCC("Clr "), foreground ? FourCC("FrgC") : FourCC("BckC")));
  STEP(desc.Make());
  STEP(s.descriptor->PutReference(desc.get(), FourCC("null"), ref.get()));
  STEP(colour.Make());
  STEP(s.descriptor->PutFloat(colour.get(), FourCC("Rd  "), v));
  STEP(s.descriptor->PutFloat(colour.get(), FourCC("Grn "), v));
  STEP(s.descriptor->PutFloat(colour.get(), FourCC("Bl  "), v));
  STEP(s.descriptor->PutObject(desc.get(), FourCC("T   "), FourCC("RGBC"), colour.get()));
  STEP(Play(s, FourCC("setd"), desc.get()));
  return steps.status();
}

int SetPaintColours(const ActionSuites& s, bool white) {
  // The two colours are always opposites: white = true gives foreground 255 and background 0. If
  // the foreground fails, the background is left as it was.
  const int first = SetToolColour(s, white, true);
  if (first != 0) return first;
  return SetToolColour(s, !white, false);
}

// The offset counts from the active document, so the same value can reach another document after a
// switch.
int SelectDocumentByOffset(const ActionSuites& s, int32_t offset) {
  return PlayOnReference(s, FourCC("slct"),
                         [&](PlActionReference r) { return s.reference->PutOffset(r, FourCC("Dcmn"), offset); });
}

// The event names no document, so it closes the active one; select another first if that is the
// one meant.
int CloseDocument(const ActionSuites& s) { return PlayWithFlag(s, FourCC("Cls "), 0, false); }

// False also covers every failed query, so it means "not known to be a smart object". RunFilter
// then goes on to prepare working layers.
bool IsTargetSmartObject(const ActionSuites& s) {
  Ref ref(s);
  Desc layer(s);
  if (TargetLayer(s, ref) != 0) return false;
  // The handle is tested as well as the status, so that HasKey is not called on a null descriptor.
  if (s.control->Get(layer.out(), ref.get()) != 0 || !layer.get()) return false;
  uint32_t key = 0;
  if (s.control->StringIDToTypeID("smartObject", &key) != 0) return false;
  bool has = false;
  if (s.descriptor->HasKey(layer.get(), key, &has) != 0) return false;
  return has;
}

}  // namespace daub
