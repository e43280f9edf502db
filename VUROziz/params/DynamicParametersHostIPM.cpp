/*
 * Moves parameter values between a typed store and three outside forms: the host's parameter
 * handle, the text items of its scripting descriptor, and quick-save slots in a configuration. The
 * typed getters and setters look a name up, check its type code and then read, replace or create
 * the value. The descriptor and slot readers turn stored texts into calls of such setters. Work on
 * the parameters runs under one recursive mutex, so a reader that already holds it can call a
 * setter that takes it again.
 */
#include "DynamicParametersHostIPM.h"

#include <cmath>
#include <cstdint>

#include <wx/config.h>

#include "DescriptorText.h"
#include "TextForms.h"

using namespace tav_params;

wxIMPLEMENT_DYNAMIC_CLASS(DynamicParametersHostIPM, DynamicParametersCommon);

using Lock = std::lock_guard<std::recursive_mutex>;

DynamicParametersHostIPM::DynamicParametersHostIPM() = default;

DynamicParametersHostIPM::DynamicParametersHostIPM(::Handle* handle, HandleProcs* procs, long newSize) {
  AttachHandle(handle, procs, newSize);
}

DynamicParametersHostIPM::~DynamicParametersHostIPM() = default;

void DynamicParametersHostIPM::AttachHandle(::Handle* handle, HandleProcs* procs, long newSize) {
  Lock lock(mutex_);
  if (!handle || !procs) {
    // The store is detached while the adapter still has its procedures, and the adapter is emptied
    // afterwards.
    DynamicParameters::AttachHandle(nullptr, nullptr, newSize);
    hostAccess_.Set(nullptr, nullptr);
    return;
  }
  // The adapter must be filled first: StoreVariable() is null until a host variable is set, and
  // the store needs a variable that already holds the host's current handle.
  hostAccess_.Set(handle, procs);
  DynamicParameters::AttachHandle(hostAccess_.StoreVariable(), &hostAccess_, newSize);
}

// Byte 16 of the record picks the class. The three codes handled here give a newly allocated
// object, and other codes are left to the common class.
ParamObject* DynamicParametersHostIPM::CreateParamFromRecord(const FlatParamRecord* record) {
  switch (RecordType(record)) {
    case kParamLUT: return new LUTParam(record);
    case kParamBmpHandle: return new BmpHandleParam(record);  // no image travels in a record
    case kParamControlPoint: return new ControlPointParam(record);
    default: return DynamicParametersCommon::CreateParamFromRecord(record);
  }
}

// ------------------------------------------------------------------------- host-side types

bool DynamicParametersHostIPM::GetLUT(const wxString& name, tavLUT* out) const {
  Lock lock(mutex_);
  const ParamObject* p = GetParam(name);
  // This check is what makes the static_cast below valid, so it has to stay ahead of it. On false,
  // out is untouched.
  if (!p || p->GetType() != kParamLUT || !out) return false;
  static_cast<const LUTParam*>(p)->GetValue(out);
  return true;
}

bool DynamicParametersHostIPM::GetBmpHandle(const wxString& name, const _tavBitmapHandle** out) const {
  Lock lock(mutex_);
  const ParamObject* p = GetParam(name);
  if (!p || p->GetType() != kParamBmpHandle || !out) return false;
  *out = static_cast<const BmpHandleParam*>(p)->GetValue();
  return true;
}

wxBitmap DynamicParametersHostIPM::GetBitmap(const wxString& name) const {
  Lock lock(mutex_);
  const ParamObject* p = GetParam(name);
  // A missing name and a parameter of another type both give the null bitmap, so a caller cannot
  // tell them apart.
  if (!p || p->GetType() != kParamBmpHandle) return wxNullBitmap;
  return static_cast<const BmpHandleParam*>(p)->GetBitmap();
}

void DynamicParametersHostIPM::SetLUT(const wxString& name, const tavLUT& lut) {
  Lock lock(mutex_);
  ParamObject* p = GetParam(name);
  if (!p) return Store(name, new LUTParam(&lut));
  if (p->GetType() == kParamLUT) static_cast<LUTParam*>(p)->SetValue(&lut);
}

void DynamicParametersHostIPM::SetHistogram(const wxString& name, const HistogramRecord* histogram) {
  Lock lock(mutex_);
  ParamObject* p = GetParam(name);
  if (!p) return Store(name, new HistogramParam(histogram));
  if (p->GetType() != kParamHistogram || !histogram) return;
  // The histogram's own setter tells a registered listener; this path tells nobody.
  const bool registered = p->IsRegistered();
  p->SetRegistered(false);
  static_cast<HistogramParam*>(p)->SetValue(histogram);
  // The former flag goes back, so this call neither registers an unregistered histogram nor leaves
  // a registered one silent. The lock spans the whole change, which hides the cleared flag from
  // other users of the mutex.
  p->SetRegistered(registered);
}

void DynamicParametersHostIPM::SetBmpHandle(const wxString& name, const _tavBitmapHandle* handle) {
  Lock lock(mutex_);
  ParamObject* p = GetParam(name);
  if (!p) return Store(name, new BmpHandleParam(handle));
  if (p->GetType() == kParamBmpHandle) static_cast<BmpHandleParam*>(p)->SetValue(handle);
}

// --------------------------------------------------------------------------- control points

void DynamicParametersHostIPM::SetControlPointFromString(const wxString& name, const wxString& text) {
  Lock lock(mutex_);
  ParamObject* p = GetParam(name);
  if (!p) return Store(name, new ControlPointParam(text));
  // The status of FromString is dropped, so a caller does not learn here that a text was rejected.
  if (p->GetType() == kParamControlPoint) p->FromString(text, false);
}

bool DynamicParametersHostIPM::GetControlPoint(const wxString& name, ControlPoint* out) const {
  Lock lock(mutex_);
  const ParamObject* p = GetParam(name);
  if (!p || p->GetType() != kParamControlPoint || !out) return false;
  const ControlPoint* point = static_cast<const ControlPointParam*>(p)->GetControlPoint();
  // A stored control point parameter may hold no point, for example after a text that did not
  // parse, and that counts as a failure too.
  if (!point) return false;
  *out = *point;
  return true;
}

// ------------------------------------------------------------------------ scripting descriptor

void DynamicParametersHostIPM::ReadDescriptor(const PIDescriptorParameters* parameters) {
  if (!parameters || !parameters->descriptor || !parameters->readDescriptorProcs) return;
  ReadDescriptorProcs* procs = parameters->readDescriptorProcs;
  // All three procedures are required before anything is opened, so a token that was obtained can
  // also be closed. The string procedure is checked for each item instead.
  if (!procs->openReadDescriptorProc || !procs->getKeyProc || !procs->closeReadDescriptorProc) return;
  Lock lock(mutex_);
  PlReadDescriptorRef token = procs->openReadDescriptorProc(parameters->descriptor, nullptr);
  if (!token) return;
  uint32_t key = 0, type = 0;
  int32_t flags = 0;
  while (procs->getKeyProc(token, &key, &type, &flags)) ReadDescriptorItem(procs, token, key, type, flags);
  procs->closeReadDescriptorProc(token);
}

void DynamicParametersHostIPM::ReadDescriptorItem(ReadDescriptorProcs* procs, PlReadDescriptorRef token,
                                                  uint32_t key, uint32_t type, int32_t) {
  // The key packs four characters with the first in the top byte: 0x70303031 is 'p001', and
  // shifting it right by 24 leaves 0x70, 'p'.
  const char first = static_cast<char>(key >> 24);
  if (type != PL_TYPE_TEXT || (first != 'p' && first != 'P') || !procs->getStringProc) return;
  // A Pascal string: one length byte and up to 255 characters, 256 bytes in all.
  unsigned char str255[256] = {0};
  if (procs->getStringProc(token, str255) != 0) return;
  DescriptorText item;
  if (!ParseDescriptorText(str255, &item)) return;
  const wxString& name = item.name;
  const wxString& value = item.value;
  switch (item.type) {
    case kParamInt: {
      int32_t n = 0;
      // A text without a readable number leaves the stored value alone. The final false keeps
      // listeners from being told.
      if (ScanLeadingInt(value, &n)) SetInt(name, n, false);
      break;
    }
    case kParamDouble: {
      double d = 0.0;
      // Only finite numbers, as a script's --set takes: NaN or infinity would reach every sum.
      if (ScanLeadingDouble(value, &d) && std::isfinite(d)) SetDouble(name, d, false);
      break;
    }
    case kParamString: SetString(name, value, false); break;
    case kParamColor: SetColourFromString(name, value); break;
    case kParamColorExt: SetColorExtFromString(name, value); break;
    case kParamRect: SetRectFromString(name, value); break;
    case kParamBool: SetBoolFromString(name, value); break;
    case kParamPoint: SetPointFromString(name, value); break;
    case kParamSize: SetSizeFromString(name, value); break;
    case kParamControlPoint: SetControlPointFromString(name, value); break;
    // Histogram, lookup table and bitmap codes end here, as do unknown ones, and change nothing.
    default: break;
  }
}

// ----------------------------------------------------------------------------- quick-save slots

void DynamicParametersHostIPM::WriteSlotToConfig(const wxString& prefix, const wxString& slot, wxConfigBase* config) {
  if (!config) return;
  Lock lock(mutex_);
  // The closing dot keeps a filter id apart from a longer one that starts alike: "12." does not
  // begin "123.Amount".
  const wxString own = prefix + ".";
  const wxString points = own + "ControlPoint";
  const wxString keyStart = prefix + "[" + slot + "].";
  for (ParamIterator it = BeginWithPrefix(own); it != End(); ++it) {
    const wxString name = it.GetName();
    if (name.StartsWith(points) || name.Contains("SliderBaseEffect")) continue;
    // With prefix "12", slot "3" and name "12.Amount" the key is "12[3].12.Amount".
    it.GetParam()->WriteConfig(config, keyStart + name);
  }
}

void DynamicParametersHostIPM::ReadSlotFromConfig(const wxString& prefix, const wxString& slot,
                                                  wxConfigBase* config) {
  if (!config) return;
  Lock lock(mutex_);
  const wxString keyStart = prefix + "[" + slot + "].";
  // Control points never come from a slot. Entries carry the full name after the slot, so their
  // keys begin with the prefix twice; the shorter form is skipped as well.
  const wxString points = keyStart + prefix + ".ControlPoint";
  const wxString shortPoints = keyStart + "ControlPoint";
  // Collect first: reading an entry may bind and tell controls, which may touch the config.
  std::vector<wxString> keys;
  wxString key;
  long cookie = 0;
  // Entries of the current group are listed without descending into subgroups, so the caller must
  // have set the same path as for writing.
  for (bool more = config->GetFirstEntry(key, cookie); more; more = config->GetNextEntry(key, cookie)) {
    if (!key.StartsWith(keyStart) || key.Contains(".fixmode") || key.Contains(".values") || key.StartsWith(points) ||
        key.StartsWith(shortPoints) || key.Contains("SliderBaseEffect"))
      continue;
    keys.push_back(key);
  }
  // Values come back exactly as written: a "$" in a text is not an environment variable.
  const bool expanding = config->IsExpandingEnvVars();
  // This is a setting of the shared config object, so it is saved above and put back after the
  // loop. A return added in between would have to restore it as well.
  config->SetExpandEnvVars(false);
  for (const wxString& k : keys) {
    // Cuts the slot part off: "12[3].12.Amount" becomes "12.Amount". This needs a prefix and slot
    // without a dot, since the first dot is taken as the end of the slot.
    const wxString name = k.AfterFirst('.');
    wxString text;
    config->Read(k, &text);
    double number = 0;
    const ParamObject* held = GetParam(name);
    if (held && held->GetType() == kParamDouble && ParseStrictDouble(ToUtf8(text), &number) && !std::isfinite(number))
      continue;  // NaN or infinity is not a setting: the value stays
    int64_t wide = 0;
    // Names not stored yet are included because CreateUnderAncestor may make them integers. For
    // example, 3000000000 becomes 2147483647, whereas its low 32 bits would read as -1294967296.
    if ((!held || held->GetType() == kParamInt) && ParseStrictInt64(ToUtf8(text), &wide) &&
        (wide > INT32_MAX || wide < INT32_MIN))
      // A number beyond 32 bits stands for the nearest 32-bit one, so the range hold that follows
      // ends it at the end of the range it passed, not wherever its low 32 bits happen to fall.
      text = wxString::Format("%d", wide > 0 ? INT32_MAX : INT32_MIN);
    // A text the store does not take under this name gets a second chance: the parameter may be
    // created below one that exists.
    if (SetFromString(name, text, true, true)) continue;
    CreateUnderAncestor(name, text);
  }
  config->SetExpandEnvVars(expanding);
}

void DynamicParametersHostIPM::CreateUnderAncestor(const wxString& name, const wxString& text) {
  // A rough test for the three characters, in whatever order. "(3,4)" goes to the point setter and
  // "7" to the integer setter, which do the real parsing.
  const bool isPoint = text.Contains("(") && text.Contains(",") && text.Contains(")");
  wxString ancestor = name;
  for (;;) {
    // Walks up one level per round: "12.Curve.Pos" tries "12.Curve", then "12". With no dot left
    // the search ends, and if no ancestor was stored, nothing has been created.
    const size_t dot = ancestor.rfind('.');
    if (dot == wxString::npos) return;
    ancestor = ancestor.substr(0, dot);
    ParamObject* stored = GetParam(ancestor);
    if (!stored) continue;
    // The loop can pass here again for a higher ancestor when the nearer one has no listener, so
    // the parameter is created just once.
    if (!GetParam(name)) {
      if (isPoint)
        SetPointFromString(name, text);
      else
        SetIntFromString(name, text);
    }
    DynamicControlInterface* listener = stored->GetListener();
    // Without a listener the search goes on upwards. If none is found, the new parameter stays in
    // the store unbound.
    if (!listener) continue;
    Bind(name, listener, false);
    // The value was set before the listener was bound, so it is announced now, under the full
    // name.
    if (ParamObject* created = GetParam(name)) created->NotifyListener(name, listener);
    return;
  }
}
