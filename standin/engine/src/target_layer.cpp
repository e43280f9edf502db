// The action suites a filter plug-in may acquire through the record's basic suite to look at the
// target layer: descriptors and references that hold only what that look needs, and the basic
// action control suite answering the target layer's descriptor (with the "smartObject" key when
// the host is told the layer is a smart object).
#include "target_layer.h"

#include <cstring>
#include <set>

namespace standin {

namespace {

constexpr int16_t kErrBadParameter = -30010;
constexpr int16_t kErrNotImplemented = -30013;
constexpr uint32_t kSmartObjectKey = 0x70000001;  // the stable id this host gives "smartObject"

// Only the presence of a key is kept, no value: DescHasKey is the one query the descriptor suite
// answers.
struct Descriptor {
  std::set<uint32_t> keys;
};
struct Reference {
  uint32_t desiredClass = 0, type = 0, value = 0;
  bool enumerated = false;
};

// Shared by all three suites, since their functions get no context argument. It is borrowed, so
// the state must outlive the calls made through the suites; when null, objects are still made but
// not counted.
TargetLayerState* g_state = nullptr;

int16_t DescMake(PlActionDescriptor* out) {
  if (!out) return kErrBadParameter;
  *out = reinterpret_cast<PlActionDescriptor>(new Descriptor);
  if (g_state) ++g_state->liveObjects;
  return 0;
}
int16_t DescFree(PlActionDescriptor d) {
  if (!d) return kErrBadParameter;
  delete reinterpret_cast<Descriptor*>(d);
  if (g_state) --g_state->liveObjects;
  return 0;
}
int16_t DescHasKey(PlActionDescriptor d, uint32_t key, bool* has) {
  if (!d || !has) return kErrBadParameter;
  *has = reinterpret_cast<Descriptor*>(d)->keys.count(key) != 0;
  return 0;
}
// Fills any slot of a suite table: the argument types are deduced from the slot's function pointer
// type, so one template fits all signatures.
template <typename... A>
int16_t NotHere(A...) {
  return kErrNotImplemented;
}

// The position in the table decides which function the plug-in reaches, so the order must match
// the struct's declaration.
const ActionDescriptorSuite kDescriptorSuite = {
    DescMake,  DescFree,  NotHere,   NotHere, DescHasKey, NotHere, NotHere, NotHere, NotHere, NotHere, NotHere,
    NotHere,   NotHere,   NotHere,   NotHere, NotHere,    NotHere, NotHere, NotHere, NotHere, NotHere, NotHere,
    NotHere,   NotHere};

int16_t RefMake(PlActionReference* out) {
  if (!out) return kErrBadParameter;
  *out = reinterpret_cast<PlActionReference>(new Reference);
  if (g_state) ++g_state->liveObjects;
  return 0;
}
int16_t RefFree(PlActionReference r) {
  if (!r) return kErrBadParameter;
  delete reinterpret_cast<Reference*>(r);
  if (g_state) --g_state->liveObjects;
  return 0;
}
// A reference holds one entry; a second put replaces the first.
int16_t RefPutEnumerated(PlActionReference r, uint32_t desiredClass, uint32_t type, uint32_t value) {
  if (!r) return kErrBadParameter;
  auto* ref = reinterpret_cast<Reference*>(r);
  ref->desiredClass = desiredClass;
  ref->type = type;
  ref->value = value;
  ref->enumerated = true;
  return 0;
}

const ActionReferenceSuite kReferenceSuite = {RefMake, RefFree, NotHere, NotHere, NotHere,
                                              RefPutEnumerated, NotHere, NotHere, NotHere};

// The plug-in owns the descriptor it gets here and gives it back through DescFree. With a
// reference made first, liveObjects goes 0, 1, 2, and returns to 0 once both are freed.
int16_t ControlGet(PlActionDescriptor* result, PlActionReference r) {
  if (!result || !r) return kErrBadParameter;
  *result = nullptr;
  const auto* ref = reinterpret_cast<Reference*>(r);
  // Class, type and value must all match, and the flag tells a filled reference from one fresh out
  // of RefMake.
  if (!ref->enumerated || ref->desiredClass != PL_FOURCC('L', 'y', 'r', ' ') ||
      ref->type != PL_FOURCC('O', 'r', 'd', 'n') || ref->value != PL_FOURCC('T', 'r', 'g', 't'))
    return -30012;  // no such layer
  auto* layer = new Descriptor;
  layer->keys.insert(PL_FOURCC('N', 'm', ' ', ' '));
  // The smart object answer lies in whether this key is there; the key is the same one
  // ControlStringIDToTypeID hands out, so a plug-in can look it up with DescHasKey.
  if (g_state && g_state->smartObject) layer->keys.insert(kSmartObjectKey);
  if (g_state) ++g_state->liveObjects;
  *result = reinterpret_cast<PlActionDescriptor>(layer);
  return 0;
}
int16_t ControlStringIDToTypeID(const char* id, uint32_t* type) {
  if (!id || !type) return kErrBadParameter;
  // Any other string is refused and leaves *type as it was.
  if (std::strcmp(id, "smartObject") != 0) return kErrBadParameter;
  *type = kSmartObjectKey;
  return 0;
}

const BasicActionControlSuite kControlSuite = {ControlGet, ControlStringIDToTypeID};

}  // namespace

const void* TargetLayerSuite(const char* name, int32_t version, TargetLayerState* state) {
  if (!name) return nullptr;
  // Set before the name is compared, so even a request that ends in null switches the state the
  // suites already handed out use.
  g_state = state;
  // The version must be equal; a newer or older one gets null.
  if (std::strcmp(name, kActionDescriptorSuiteName) == 0 && version == kActionSuitesVersion) return &kDescriptorSuite;
  if (std::strcmp(name, kActionReferenceSuiteName) == 0 && version == kActionSuitesVersion) return &kReferenceSuite;
  if (std::strcmp(name, kBasicActionControlSuiteName) == 0 && version == kBasicActionControlSuiteVersion)
    return &kControlSuite;
  return nullptr;
}

}  // namespace standin
