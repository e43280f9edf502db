/*
 * Plays the host's side of an automation plug-in's interface: it hands out tables of C functions,
 * keeps the descriptors and references behind the handles the plug-in holds, runs plays and tells
 * notifiers about them. A call from the plug-in enters through a table entry, passes Guard, and
 * lands in the active AutomationHost, which answers with a status code. ControlPlay turns handles
 * into objects and calls Play, which runs Execute on a copy, logs the outcome and passes it to
 * Deliver. The tables carry no host argument, so they all work on the one host in g_active, and a
 * host has to be active before the plug-in calls it. Handles created for the plug-in stay in the
 * host's maps until they are freed or the host goes.
 */
#include "standin/automation/automation_host.h"

#include <algorithm>
#include <cstring>

#include "pl/types.h"

namespace standin {
namespace {

using pl::FourCC;

// The suite entries are plain function pointers without a context argument, so this is how they
// find their host. It is not owned here: constructing a host or calling MakeActive sets it, and
// the destructor of the active host clears it.
AutomationHost* g_active = nullptr;

AutomationHost* H() { return g_active; }

// Every trampoline guards the host: no exception crosses into the plug-in.
template <class Body>
int16_t Guard(Body&& body) noexcept {
  // The function is noexcept, so an exception that got past this handler would end the process;
  // here it becomes a status instead.
  try {
    // Checked before each body runs, which is why the helpers below use H() without a test of
    // their own. Call them only from inside Guard.
    if (!H()) return kAutoErrBadObject;
    return body(*H());
  } catch (...) {
    return kAutoErrBadObject;
  }
}

// ---- descriptor suite ----

template <class T>
int16_t GetAs(PlActionDescriptor d, uint32_t key, T** out) {
  // The three failures are told apart in order: unknown handle, key not there, key there with
  // another type. No conversion is made, so a value put as a double and asked for as an int32_t
  // answers kAutoErrWrongType.
  Descriptor* desc = H()->Desc(d);
  if (!desc) return kAutoErrBadObject;
  const DescriptorItem* item = desc->Find(key);
  if (!item) return kAutoErrMissingKey;
  // The result points into the stored item rather than to a copy, so callers copy the value out at
  // once, before anything can change or free the descriptor.
  auto* value = std::get_if<T>(const_cast<DescriptorValue*>(&item->value));
  if (!value) return kAutoErrWrongType;
  *out = value;
  return 0;
}

// Shared end of the put entries. The C++ type of the argument picks the variant's alternative, and
// so the type that GetAs will later accept; changing a parameter type in an entry changes what
// plug-ins can read back.
int16_t PutValue(PlActionDescriptor d, uint32_t key, DescriptorValue value) {
  Descriptor* desc = H()->Desc(d);
  if (!desc) return kAutoErrBadObject;
  desc->Put(key, std::move(value));
  return 0;
}

// Filled by position, so the order of the lambdas has to match the order of the members in
// ActionDescriptorSuite. Two entries with the same signature could be swapped without the compiler
// noticing.
const ActionDescriptorSuite kDescriptorSuite = {
    [](PlActionDescriptor* out) {
      return Guard([&](AutomationHost& h) -> int16_t {
        if (!out) return kAutoErrBadObject;
        *out = h.NewDescriptor();
        return 0;
      });
    },
    [](PlActionDescriptor d) { return Guard([&](AutomationHost& h) { return h.FreeDescriptor(d); }); },
    [](PlActionDescriptor d, uint32_t key, uint32_t* type) {
      return Guard([&](AutomationHost& h) -> int16_t {
        Descriptor* desc = h.Desc(d);
        if (!desc || !type) return kAutoErrBadObject;
        const DescriptorItem* item = desc->Find(key);
        if (!item) return kAutoErrMissingKey;
        // Objects report 'Objc', whatever their class.
        *type = item->type();
        return 0;
      });
    },
    [](PlActionDescriptor d, uint32_t index, uint32_t* key) {
      return Guard([&](AutomationHost& h) -> int16_t {
        Descriptor* desc = h.Desc(d);
        if (!desc || !key) return kAutoErrBadObject;
        // Valid indexes run from 0 to Count() - 1: with three items, index 2 answers a key and
        // index 3 answers kAutoErrMissingKey.
        if (index >= desc->Count()) return kAutoErrMissingKey;
        *key = desc->Items()[index].key;
        return 0;
      });
    },
    [](PlActionDescriptor d, uint32_t key, bool* has) {
      return Guard([&](AutomationHost& h) -> int16_t {
        Descriptor* desc = h.Desc(d);
        if (!desc || !has) return kAutoErrBadObject;
        *has = desc->Has(key);
        return 0;
      });
    },
    [](PlActionDescriptor d, uint32_t* count) {
      return Guard([&](AutomationHost& h) -> int16_t {
        Descriptor* desc = h.Desc(d);
        if (!desc || !count) return kAutoErrBadObject;
        *count = uint32_t(desc->Count());
        return 0;
      });
    },
    [](PlActionDescriptor d, uint32_t key, int32_t v) {
      return Guard([&](AutomationHost&) { return PutValue(d, key, v); });
    },
    [](PlActionDescriptor d, uint32_t key, double v) {
      return Guard([&](AutomationHost&) { return PutValue(d, key, v); });
    },
    [](PlActionDescriptor d, uint32_t key, uint32_t unit, double v) {
      return Guard([&](AutomationHost&) { return PutValue(d, key, UnitFloat{unit, v}); });
    },
    [](PlActionDescriptor d, uint32_t key, const char* s) {
      return Guard([&](AutomationHost&) -> int16_t {
        if (!s) return kAutoErrBadObject;
        return PutValue(d, key, Text{s});
      });
    },
    [](PlActionDescriptor d, uint32_t key, bool v) {
      return Guard([&](AutomationHost&) { return PutValue(d, key, v); });
    },
    [](PlActionDescriptor d, uint32_t key, uint32_t cls, PlActionDescriptor v) {
      return Guard([&](AutomationHost& h) -> int16_t {
        // The nested descriptor's own handle stays in the host's table after the put, so the
        // plug-in still has to free it.
        Descriptor* value = h.Desc(v);
        if (!value) return kAutoErrBadObject;
        return PutValue(d, key, ObjectValue(cls, *value));
      });
    },
    [](PlActionDescriptor d, uint32_t key, uint32_t type, uint32_t v) {
      return Guard([&](AutomationHost&) { return PutValue(d, key, Enumerated{type, v}); });
    },
    [](PlActionDescriptor d, uint32_t key, PlActionReference r) {
      return Guard([&](AutomationHost& h) -> int16_t {
        Reference* ref = h.Ref(r);
        if (!ref) return kAutoErrBadObject;
        // The reference is copied into the value, so elements added to r afterwards do not show up
        // in the descriptor.
        return PutValue(d, key, *ref);
      });
    },
    [](PlActionDescriptor d, uint32_t key, uint32_t cls) {
      return Guard([&](AutomationHost&) { return PutValue(d, key, ClassValue{cls}); });
    },
    [](PlActionDescriptor d, uint32_t key, int32_t* v) {
      return Guard([&](AutomationHost&) -> int16_t {
        int32_t* p = nullptr;
        const int16_t s = GetAs(d, key, &p);
        // A null output pointer is not an error: the status still tells whether the key is there
        // with this type. The other scalar getters do the same.
        if (s == 0 && v) *v = *p;
        return s;
      });
    },
    [](PlActionDescriptor d, uint32_t key, double* v) {
      return Guard([&](AutomationHost&) -> int16_t {
        double* p = nullptr;
        const int16_t s = GetAs(d, key, &p);
        if (s == 0 && v) *v = *p;
        return s;
      });
    },
    [](PlActionDescriptor d, uint32_t key, uint32_t* unit, double* v) {
      return Guard([&](AutomationHost&) -> int16_t {
        UnitFloat* p = nullptr;
        const int16_t s = GetAs(d, key, &p);
        if (s == 0) {
          if (unit) *unit = p->unit;
          if (v) *v = p->value;
        }
        return s;
      });
    },
    [](PlActionDescriptor d, uint32_t key, char* out, uint32_t maxLength) {
      return Guard([&](AutomationHost&) -> int16_t {
        Text* p = nullptr;
        const int16_t s = GetAs(d, key, &p);
        if (s != 0) return s;
        // Tested after the lookup, so a missing key or a wrong type is reported even when the
        // buffer is unusable. A zero length is refused because maxLength - 1 would wrap round to a
        // huge count.
        if (!out || maxLength == 0) return kAutoErrBadObject;
        // One byte is kept for the terminator and longer text is cut without an error: five bytes
        // read with maxLength 4 give the first three and a zero. The cut counts bytes, so it can
        // fall inside a multi-byte character.
        const size_t n = std::min<size_t>(p->bytes.size(), maxLength - 1);
        std::memcpy(out, p->bytes.data(), n);
        out[n] = '\0';
        return 0;
      });
    },
    [](PlActionDescriptor d, uint32_t key, bool* v) {
      return Guard([&](AutomationHost&) -> int16_t {
        bool* p = nullptr;
        const int16_t s = GetAs(d, key, &p);
        if (s == 0 && v) *v = *p;
        return s;
      });
    },
    [](PlActionDescriptor d, uint32_t key, uint32_t* cls, PlActionDescriptor* v) {
      return Guard([&](AutomationHost& h) -> int16_t {
        ObjectValue* p = nullptr;
        const int16_t s = GetAs(d, key, &p);
        if (s != 0) return s;
        if (cls) *cls = p->classId;
        // The caller gets a new handle on a copy and has to free it; keys put into that copy do
        // not reach the parent descriptor.
        if (v) *v = h.NewDescriptor(*p->descriptor);
        return 0;
      });
    },
    [](PlActionDescriptor d, uint32_t key, uint32_t* type, uint32_t* v) {
      return Guard([&](AutomationHost&) -> int16_t {
        Enumerated* p = nullptr;
        const int16_t s = GetAs(d, key, &p);
        if (s == 0) {
          if (type) *type = p->type;
          if (v) *v = p->value;
        }
        return s;
      });
    },
    [](PlActionDescriptor d, uint32_t key, PlActionReference* v) {
      return Guard([&](AutomationHost& h) -> int16_t {
        Reference* p = nullptr;
        const int16_t s = GetAs(d, key, &p);
        // As with nested objects, the new handle is a separate copy that the caller frees.
        if (s == 0 && v) *v = h.NewReference(*p);
        return s;
      });
    },
    [](PlActionDescriptor d, uint32_t key, uint32_t* cls) {
      return Guard([&](AutomationHost&) -> int16_t {
        ClassValue* p = nullptr;
        const int16_t s = GetAs(d, key, &p);
        if (s == 0 && cls) *cls = p->classId;
        return s;
      });
    },
};

// ---- reference suite ----

int16_t PutElement(PlActionReference r, ReferenceElement e) {
  // Elements are appended in call order. The getters below and Get read only the front one, so the
  // first element put decides what the reference means to them.
  Reference* ref = H()->Ref(r);
  if (!ref) return kAutoErrBadObject;
  ref->elements.push_back(std::move(e));
  return 0;
}

// Also filled by position, in the member order of ActionReferenceSuite. Each put entry sets the
// form and just the fields that belong to it, leaving the rest of the element at its defaults.
const ActionReferenceSuite kReferenceSuite = {
    [](PlActionReference* out) {
      return Guard([&](AutomationHost& h) -> int16_t {
        if (!out) return kAutoErrBadObject;
        *out = h.NewReference();
        return 0;
      });
    },
    [](PlActionReference r) { return Guard([&](AutomationHost& h) { return h.FreeReference(r); }); },
    [](PlActionReference r, uint32_t cls) {
      return Guard([&](AutomationHost&) {
        ReferenceElement e;
        e.form = ReferenceElement::kClass;
        e.desiredClass = cls;
        return PutElement(r, e);
      });
    },
    [](PlActionReference r, uint32_t cls, const char* name) {
      return Guard([&](AutomationHost&) -> int16_t {
        // Has to come before the assignment to e.name, since building a std::string from a null
        // pointer is undefined behaviour and Guard could not catch it.
        if (!name) return kAutoErrBadObject;
        ReferenceElement e;
        e.form = ReferenceElement::kName;
        e.desiredClass = cls;
        e.name = name;
        return PutElement(r, e);
      });
    },
    [](PlActionReference r, uint32_t cls, int32_t offset) {
      return Guard([&](AutomationHost&) {
        ReferenceElement e;
        e.form = ReferenceElement::kOffset;
        e.desiredClass = cls;
        e.offset = offset;
        return PutElement(r, e);
      });
    },
    [](PlActionReference r, uint32_t cls, uint32_t type, uint32_t value) {
      return Guard([&](AutomationHost&) {
        ReferenceElement e;
        e.form = ReferenceElement::kEnumerated;
        e.desiredClass = cls;
        e.enumType = type;
        e.enumValue = value;
        return PutElement(r, e);
      });
    },
    [](PlActionReference r, uint32_t cls, uint32_t key) {
      return Guard([&](AutomationHost&) {
        ReferenceElement e;
        e.form = ReferenceElement::kProperty;
        e.desiredClass = cls;
        e.property = key;
        return PutElement(r, e);
      });
    },
    [](PlActionReference r, uint32_t* cls) {
      return Guard([&](AutomationHost& h) -> int16_t {
        Reference* ref = h.Ref(r);
        if (!ref || !cls) return kAutoErrBadObject;
        // An empty reference is valid but has no class to report, and front() on an empty vector
        // would be undefined.
        if (ref->elements.empty()) return kAutoErrMissingKey;
        *cls = ref->elements.front().desiredClass;
        return 0;
      });
    },
    [](PlActionReference r, int32_t* offset) {
      return Guard([&](AutomationHost& h) -> int16_t {
        Reference* ref = h.Ref(r);
        if (!ref || !offset) return kAutoErrBadObject;
        // An empty reference answers kAutoErrWrongType here, where the class getter above answers
        // kAutoErrMissingKey. The empty test has to stay first so that front() is not reached.
        if (ref->elements.empty() || ref->elements.front().form != ReferenceElement::kOffset) return kAutoErrWrongType;
        *offset = ref->elements.front().offset;
        return 0;
      });
    },
};

// ---- control suite ----

const ActionControlSuite kControlSuite = {
    [](PlActionDescriptor* result, uint32_t event, PlActionDescriptor d, int32_t option) {
      return Guard([&](AutomationHost& h) { return h.ControlPlay(result, event, d, option); });
    },
    [](PlActionDescriptor* result, PlActionReference r) {
      return Guard([&](AutomationHost& h) { return h.ControlGet(result, r); });
    },
    [](const char* id, uint32_t* type) { return Guard([&](AutomationHost& h) { return h.StringIDToTypeID(id, type); }); },
    [](uint32_t type, char* id, uint32_t maxLength) {
      return Guard([&](AutomationHost& h) { return h.TypeIDToStringID(type, id, maxLength); });
    },
    [](void* ref, uint32_t cls, PlNotifierProc proc, void* data) {
      return Guard([&](AutomationHost& h) { return h.AddNotify(ref, cls, proc, data); });
    },
    [](void* ref, uint32_t cls) { return Guard([&](AutomationHost& h) { return h.RemoveNotify(ref, cls); }); },
};

// AcquireSuite hands this out only when the knob offerHandleSuite is set, so a run can also show
// how the plug-in copes without it.
const PlHandleSuite kHandleSuite = {0};

// String identifiers the palette asks for, with the host's codes for them.
const struct {
  // These pairs are searched before the codes given out at run time, in both directions, so their
  // codes do not depend on the order in which identifiers are asked for.
  const char* id;
  uint32_t code;
} kKnownStringIds[] = {
    {"smartObject", FourCC("smOb")},
    {"filterFX", FourCC("fiFX")},
    {"below", FourCC("belw")},
    {"limited", FourCC("lmtd")},
};

}  // namespace

// Joins the indented lines of DumpDescriptor into one for the log. Indentation and blank lines are
// dropped, and "; " goes between entries but not after an opening brace or before a closing one:
// the lines "x {", "  y", "}" become "{x {y}}", and "a", "b" become "{a; b}".
std::string OneLineDump(const Descriptor* d) {
  if (!d) return "null";
  std::string text = DumpDescriptor(*d);
  std::string out = "{";
  bool first = true;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may have no newline; taking the text's end then makes start pass the size
    // below and ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const size_t lead = line.find_first_not_of(' ');
    line = lead == std::string::npos ? std::string() : line.substr(lead);
    if (!line.empty()) {
      if (!first && line != "}" && out.back() != '{') out += "; ";
      out += line;
      first = false;
    }
    start = end + 1;
  }
  return out + "}";
}

// Makes a runner that shows no dialog and leaves the image alone: it answers the scripted replies
// in turn under 'dRes' and repeats the last one. With replies 1 and 2, three plays answer 1, 2 and
// 2.
FilterRunner FakeFilter(std::vector<int32_t> replies) {
  // Keeps the list non-empty, since replies.size() - 1 below would wrap round for an empty one.
  if (replies.empty()) replies.push_back(0);
  // The counter is shared because a FilterRunner can be copied; all copies then move through the
  // same script instead of each starting again.
  auto next = std::make_shared<size_t>(0);
  return [replies, next](const Descriptor* played, int32_t, Image*, std::optional<Descriptor>* result) -> int16_t {
    Descriptor out;
    const int32_t reply = replies[std::min(*next, replies.size() - 1)];
    ++*next;
    out.Put(FourCC("dRes"), reply);
    if (played) {
      for (const DescriptorItem& item : played->Items()) {
        // The top byte of the key is its first character. Text under keys starting with p or P is
        // copied from the played descriptor into the result; values of other types are left out
        // even under such a key.
        const char first = char(item.key >> 24);
        if ((first == 'p' || first == 'P') && std::holds_alternative<Text>(item.value)) out.Put(item.key, item.value);
      }
    }
    *result = std::move(out);
    // The status is 0 whatever the reply is; the scripted number travels in the result descriptor,
    // not in the return value.
    return 0;
  };
}

AutomationHost::AutomationHost(Recorder* recorder, const AutomationKnobs& knobs)
    : m_recorder(recorder), m_knobs(knobs) {
  // These lambdas capture nothing, as they must to become function pointers, so they reach the
  // active host and not necessarily the one whose m_basic was handed out.
  m_basic.AcquireSuite = [](const char* name, int32_t version, const void** suite) -> int16_t {
    return Guard([&](AutomationHost& h) { return h.AcquireSuite(name, version, suite); });
  };
  m_basic.ReleaseSuite = [](const char* name, int32_t version) -> int16_t {
    return Guard([&](AutomationHost& h) { return h.ReleaseSuite(name, version); });
  };
  m_basic.IsEqual = [](const char* a, const char* b) -> bool { return a && b && std::strcmp(a, b) == 0; };
  // The newest host takes over from any other one. Code that keeps several has to call MakeActive
  // before using an older one again.
  MakeActive();
}

AutomationHost::~AutomationHost() {
  // A host that is no longer active must not clear the pointer of the one that replaced it. An
  // earlier host is not made active again; until some host is, Guard answers kAutoErrBadObject.
  if (g_active == this) g_active = nullptr;
}

void AutomationHost::MakeActive() { g_active = this; }
AutomationHost* AutomationHost::Active() { return g_active; }

const ActionDescriptorSuite* AutomationHost::DescriptorSuite() const { return &kDescriptorSuite; }
const ActionReferenceSuite* AutomationHost::ReferenceSuite() const { return &kReferenceSuite; }
const ActionControlSuite* AutomationHost::ControlSuite() const { return &kControlSuite; }

// ---- suites ----

int16_t AutomationHost::AcquireSuite(const char* name, int32_t version, const void** suite) {
  // A suite is found only when both name and version match exactly. The output is cleared first,
  // so a caller that ignores the status sees a null pointer rather than an old one.
  if (!name || !suite) return kAutoErrBadObject;
  *suite = nullptr;
  const std::string n = name;
  if (version == kActionSuitesVersion && n == kActionDescriptorSuiteName) *suite = &kDescriptorSuite;
  else if (version == kActionSuitesVersion && n == kActionReferenceSuiteName) *suite = &kReferenceSuite;
  else if (version == kActionSuitesVersion && n == kActionControlSuiteName) *suite = &kControlSuite;
  else if (version == kHandleSuiteVersion && n == kHandleSuiteName && m_knobs.offerHandleSuite) *suite = &kHandleSuite;
  const int16_t status = *suite ? 0 : kPlErrSuiteMissing;
  // Acquisitions are counted per name and version under a key such as "name v1". ReleaseSuite
  // builds the same key, so the two formats have to stay alike.
  if (status == 0) ++m_held[n + " v" + std::to_string(version)];
  if (m_recorder) m_recorder->Log("suite", Format("acquire %s v%d -> %d", name, int(version), status));
  return status;
}

int16_t AutomationHost::ReleaseSuite(const char* name, int32_t version) {
  if (!name) return kAutoErrBadObject;
  const std::string key = std::string(name) + " v" + std::to_string(version);
  auto it = m_held.find(key);
  // A release of a suite never acquired is tolerated and counted apart: the palette releases
  // its three action suites at shut-down whether or not start-up got them.
  const bool held = it != m_held.end() && it->second > 0;
  // The count stops at zero: after one acquire and two releases it is 0, and the second release
  // has gone into m_unacquiredReleases.
  if (held) --it->second;
  else ++m_unacquiredReleases;
  if (m_recorder) m_recorder->Log("suite", Format("release %s v%d -> 0%s", name, int(version), held ? "" : " unacquired"));
  return 0;
}

// The handle is used as a map key and is not dereferenced, so null or a value that is not in the
// table gives nullptr. The pointer returned belongs to the map and ends with FreeDescriptor.
Descriptor* AutomationHost::Desc(PlActionDescriptor d) {
  auto it = m_descriptors.find(d);
  return it == m_descriptors.end() ? nullptr : it->second.get();
}

Reference* AutomationHost::Ref(PlActionReference r) {
  auto it = m_references.find(r);
  return it == m_references.end() ? nullptr : it->second.get();
}

PlActionDescriptor AutomationHost::NewDescriptor(Descriptor d) {
  auto owned = std::make_unique<Descriptor>(std::move(d));
  // The handle is the address of the heap object, taken before the move. Moving the unique_ptr
  // into the map does not move the object, so the address stays right.
  auto token = reinterpret_cast<PlActionDescriptor>(owned.get());
  m_descriptors[token] = std::move(owned);
  return token;
}

PlActionReference AutomationHost::NewReference(Reference r) {
  auto owned = std::make_unique<Reference>(std::move(r));
  auto token = reinterpret_cast<PlActionReference>(owned.get());
  m_references[token] = std::move(owned);
  return token;
}

int16_t AutomationHost::FreeDescriptor(PlActionDescriptor d) {
  // Erasing destroys the descriptor. A handle that is not in the table, such as null, removes
  // nothing and answers kAutoErrBadObject.
  return m_descriptors.erase(d) ? 0 : kAutoErrBadObject;
}

int16_t AutomationHost::FreeReference(PlActionReference r) { return m_references.erase(r) ? 0 : kAutoErrBadObject; }

// Gives the same code for the same identifier for as long as the host lives: first from the fixed
// list, then from earlier requests, and otherwise the next free number. Both maps are filled
// together so that TypeIDToStringID can go back from a code.
uint32_t AutomationHost::StringID(const std::string& id) {
  for (const auto& k : kKnownStringIds)
    if (id == k.id) return k.code;
  auto it = m_stringIds.find(id);
  if (it != m_stringIds.end()) return it->second;
  const uint32_t code = m_nextTypeId++;
  m_stringIds[id] = code;
  m_typeIds[code] = id;
  return code;
}

int16_t AutomationHost::StringIDToTypeID(const char* id, uint32_t* type) {
  if (!id || !type) return kAutoErrBadObject;
  *type = StringID(id);
  if (m_recorder) m_recorder->Log("strid", Format("\"%s\" -> 0x%08X", id, unsigned(*type)));
  return 0;
}

int16_t AutomationHost::TypeIDToStringID(uint32_t type, char* id, uint32_t maxLength) {
  if (!id || maxLength == 0) return kAutoErrBadObject;
  std::string text;
  for (const auto& k : kKnownStringIds)
    if (type == k.code) text = k.id;
  // Empty text means the fixed list had no match. An unknown code is reported and not registered,
  // unlike an unknown identifier in StringID.
  if (text.empty()) {
    auto it = m_typeIds.find(type);
    if (it == m_typeIds.end()) return kAutoErrMissingKey;
    text = it->second;
  }
  // Cuts as the text getter does: maxLength counts the terminator, so a 7-byte identifier with
  // maxLength 6 comes back as its first 5 bytes.
  const size_t n = std::min<size_t>(text.size(), maxLength - 1);
  std::memcpy(id, text.data(), n);
  id[n] = '\0';
  return 0;
}

int16_t AutomationHost::AddNotify(void* pluginRef, uint32_t eventClass, PlNotifierProc proc, void* data) {
  // The knob lets a run make registration fail; a non-zero value wins over the check for a null
  // procedure and nothing is stored. Duplicates are not filtered, so a procedure added twice for
  // one class is called twice.
  int16_t status = m_knobs.addNotifyStatus;
  if (status == 0 && !proc) status = kAutoErrBadObject;
  if (status == 0) m_notifiers.push_back({pluginRef, eventClass, proc, data});
  if (m_recorder) m_recorder->Log("notifier", Format("add '%s' -> %d", FourCCText(eventClass).c_str(), status));
  return status;
}

int16_t AutomationHost::RemoveNotify(void* pluginRef, uint32_t eventClass) {
  const size_t before = m_notifiers.size();
  // Takes out every registration with this reference and event class, whichever procedure it
  // names. The size before and after tells whether there was one.
  m_notifiers.erase(std::remove_if(m_notifiers.begin(), m_notifiers.end(),
                                   [&](const Notifier& n) { return n.pluginRef == pluginRef && n.eventClass == eventClass; }),
                    m_notifiers.end());
  const int16_t status = m_notifiers.size() < before ? 0 : kAutoErrNoSuchObject;
  if (m_recorder) m_recorder->Log("notifier", Format("remove '%s' -> %d", FourCCText(eventClass).c_str(), status));
  return status;
}

int16_t AutomationHost::ControlGet(PlActionDescriptor* result, PlActionReference reference) {
  if (!result) return kAutoErrBadObject;
  *result = nullptr;
  Reference* ref = Ref(reference);
  if (!ref) return kAutoErrBadObject;
  Descriptor out;
  const int16_t status = Get(*ref, &out);
  if (m_recorder) {
    Descriptor shown;
    // OneLineDump takes a descriptor, so the reference is wrapped in a temporary one just for the
    // log line.
    shown.Put(FourCC("null"), *ref);
    m_recorder->Log("get", Format("%s -> %d", OneLineDump(&shown).c_str(), int(status)));
  }
  // A handle is made only on success, so after a failed get the caller has null and nothing to
  // free.
  if (status == 0) *result = NewDescriptor(std::move(out));
  return status;
}

// Only the class of the first element is looked at, not its form or the elements after it. 'Lyr '
// therefore means the current document's target layer even if the reference gives a name or an
// offset.
int16_t AutomationHost::Get(const Reference& reference, Descriptor* out) {
  if (reference.elements.empty()) return kAutoErrNoSuchObject;
  const ReferenceElement& e = reference.elements.front();
  if (e.desiredClass == FourCC("capp")) {
    // Answers what the host says of itself, which needs no open document, so it comes before the
    // test for one. The knob chooses between failing, the single key "limited", and a version
    // object whose 'VrsM' holds the major number.
    switch (m_knobs.hostLimits.kind) {
      case HostLimits::kFail: return kAutoErrLimitedGet;
      case HostLimits::kLimitedKey: out->Put(StringID("limited"), m_knobs.hostLimits.limited); return 0;
      case HostLimits::kVersion: {
        Descriptor version;
        version.Put(FourCC("VrsM"), m_knobs.hostLimits.major);
        out->Put(FourCC("HstV"), ObjectValue(FourCC("HstV"), version));
        return 0;
      }
    }
  }
  AutoDocument* doc = Current();
  if (!doc) return kAutoErrNoSuchObject;
  if (e.desiredClass == FourCC("Lyr ")) {
    // A negative target means that no layer is targeted; without this test the cast to size_t
    // would make it a huge index.
    if (doc->target < 0) return kAutoErrNoSuchObject;
    const AutoLayer& layer = doc->layers[size_t(doc->target)];
    out->Put(FourCC("Nm  "), Text{layer.name});
    // Only the key's presence tells a smart object.
    if (layer.smartObject) out->Put(StringID("smartObject"), true);
    return 0;
  }
  if (e.desiredClass == FourCC("Dcmn")) {
    out->Put(FourCC("Nm  "), Text{doc->name});
    return 0;
  }
  return kAutoErrNoSuchObject;
}

int16_t AutomationHost::ControlPlay(PlActionDescriptor* result, uint32_t event, PlActionDescriptor descriptor,
                                    int32_t option) {
  if (result) *result = nullptr;
  const Descriptor* played = nullptr;
  if (descriptor) {
    // A null handle is allowed and means a play without parameters; a handle that is not null but
    // unknown is refused before anything is played.
    played = Desc(descriptor);
    if (!played) return kAutoErrBadObject;
  }
  std::optional<Descriptor> out;
  const int16_t status = Play(event, played, option, &out);
  // Depends on whether the play left a result, not on its status. When the caller passed no result
  // pointer no handle is made, as nobody could free it.
  if (out && result) *result = NewDescriptor(std::move(*out));
  return status;
}

// The central path for a play: Execute does the work, then the outcome is logged, then notifiers
// hear of it. Exceptions become kAutoErrBadObject, so callers see a status only.
int16_t AutomationHost::Play(uint32_t event, const Descriptor* descriptor, int32_t option,
                             std::optional<Descriptor>* result) {
  // Read once before the play, so that the log line and the test for notifying use the same depth,
  // that of whoever asked.
  const int depth = m_pluginDepth;
  std::optional<Descriptor> local;
  // Execute gets a real place for its result even if the caller wants none, because the log and
  // the notifiers below still use it. It is emptied first, so a result from an earlier play cannot
  // pass for this one's.
  std::optional<Descriptor>* out = result ? result : &local;
  out->reset();
  // Execute takes a descriptor it may change, so it works on a copy. The log shows the descriptor
  // as the caller passed it, while notifiers get the copy.
  Descriptor copy = descriptor ? *descriptor : Descriptor();
  ++m_playDepth;
  int16_t status;
  try {
    status = Execute(event, descriptor ? &copy : nullptr, option, out);
  } catch (...) {
    status = kAutoErrBadObject;
  }
  // Reached after an exception as well, because the handler above catches everything; the count of
  // running plays stays balanced.
  --m_playDepth;
  if (m_recorder) {
    std::string line = Format("depth %d '%s' %s option %d -> %d", depth, FourCCText(event).c_str(),
                              OneLineDump(descriptor).c_str(), int(option), int(status));
    if (*out) line += " result " + OneLineDump(&**out);
    m_recorder->Log("play", line);
    if (status == 0 && Current()) m_recorder->Log("doc", Describe(*Current()));
  }
  // Only what the user, an action or a script played: never a plug-in's own nested plays.
  if (depth == 0 || m_knobs.notifyNestedPlays) {
    // Notifiers receive the result descriptor when there is one, for example the values a filter
    // settled on, and otherwise the parameters as played.
    if (*out) Deliver(event, &**out, option);
    else Deliver(event, descriptor ? &copy : nullptr, option);
  }
  return status;
}

// Tells notifiers of an event without playing it, so there is no "play" log line and no depth
// test. The copy is needed because Deliver takes a descriptor that can be changed.
void AutomationHost::Notify(uint32_t event, const Descriptor* descriptor, int32_t option) {
  Descriptor copy = descriptor ? *descriptor : Descriptor();
  Deliver(event, descriptor ? &copy : nullptr, option);
}

void AutomationHost::Deliver(uint32_t event, Descriptor* descriptor, int32_t option) {
  if (m_notifiers.empty()) return;
  // The notifier gets a descriptor of its own that stays valid for the whole call; it may put
  // keys into it and replay it.
  const PlActionDescriptor token = NewDescriptor(descriptor ? *descriptor : Descriptor());
  // A notifier may add or remove registrations during its call, which would invalidate an iterator
  // over m_notifiers. With the snapshot, one added meanwhile first hears the next event, and one
  // removed meanwhile still gets this one.
  const std::vector<Notifier> notifiers = m_notifiers;
  for (const Notifier& n : notifiers) {
    // A registration for 'All ' hears every event; the others need an exact match.
    if (n.eventClass != FourCC("All ") && n.eventClass != event) continue;
    if (m_recorder)
      m_recorder->Log("notify", Format("'%s' %s option %d", FourCCText(event).c_str(),
                                       OneLineDump(descriptor ? descriptor : nullptr).c_str(), int(option)));
    PluginCall call(this);
    n.proc(event, token, option, n.data);
  }
  // All notifiers of one event share this handle, so keys put in by one are seen by the next. It
  // is freed only after the last call; a notifier that wants the content later has to copy it.
  FreeDescriptor(token);
}

void AutomationHost::UserOpens(const Image& image, const std::string& name) {
  // The document is opened before the event goes out, so a notifier that asks about the document
  // finds it there. Notify is given no descriptor, and Deliver turns that into an empty one with a
  // valid handle.
  OpenDocument(image, name);
  Notify(FourCC("Opn "));
}

// ---- the plug-in ----

void AutomationHost::SetPlugin(PlAutomationEntry entry, void* pluginRef) {
  m_entry = entry;
  // A null reference is replaced by the host's own address, which gives the plug-in a non-null
  // value to pass back when it adds or removes notifiers.
  m_pluginRef = pluginRef ? pluginRef : reinterpret_cast<void*>(this);
}

// Sends one message to the plug-in's entry point and answers its result, or kPlErrParam when no
// entry has been set. The message and its parameters live on the stack, so the plug-in may use
// those pointers only during the call.
int32_t AutomationHost::SendMessage(const char* caller, const char* selector, int32_t playInfo, bool withBasicSuite) {
  if (!m_entry) return kPlErrParam;
  PlActionParameters parameters{};
  parameters.playInfo = playInfo;
  PlAutomationDoItMessage message{};
  message.d.checkWord = kPlAutomationCheckWord;
  message.d.pluginRef = m_pluginRef;
  // Without the basic suite the plug-in cannot acquire any other through the message, which lets a
  // caller try that case.
  message.d.basic = withBasicSuite ? &m_basic : nullptr;
  message.actionParameters = &parameters;
  int32_t result;
  {
    // The inner block ends the PluginCall before the result is logged, so it spans the entry call
    // and nothing else.
    PluginCall call(this);
    result = m_entry(caller, selector, &message);
  }
  if (m_recorder) m_recorder->Log("message", Format("%s/%s -> %d", caller, selector, int(result)));
  return result;
}

void AutomationHost::SetFilter(uint32_t eventId, FilterRunner runner) {
  // There is one filter event and one runner at a time; a second call replaces both.
  m_filterEvent = eventId;
  m_filter = std::move(runner);
}

}  // namespace standin
