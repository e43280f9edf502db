/*
 * Gives the store typed reads and writes and rebuilds parameter objects from handle records.
 * Getters and setters lock mutex_, look the name up and compare the stored type before touching
 * the value. A setter stores first and calls the listener afterwards, so a listener that calls
 * back finds the new value. Text setters share SetFromText and tell no listener, while PushInt
 * lets the control decide what is stored. The base class calls CreateParamFromRecord during a
 * load.
 */
#include "DynamicParametersCommon.h"

#include "TextForms.h"

using namespace tav_params;

wxIMPLEMENT_DYNAMIC_CLASS(DynamicParametersCommon, DynamicParameters);

using Lock = std::lock_guard<std::recursive_mutex>;

// AttachHandle runs in this body and not in a base constructor, because the load calls the virtual
// CreateParamFromRecord. During base construction that call would reach the base version, which
// returns null and skips the record.
DynamicParametersCommon::DynamicParametersCommon(Handle* handle, HandleProcs* procs, long newSize) {
  AttachHandle(handle, procs, newSize);
}

DynamicParametersCommon::DynamicParametersCommon(Handle* handle, ParamHandleAccess* procs, long newSize) {
  AttachHandle(handle, procs, newSize);
}

// LoadFlat calls this for names the store lacks, after checking the name and the value against the
// record's type, and its map then owns the result. A type without a case gives null: that record
// is skipped and the load goes on.
ParamObject* DynamicParametersCommon::CreateParamFromRecord(const FlatParamRecord* record) {
  switch (RecordType(record)) {
    case kParamInt: return new IntParam(record);
    case kParamBool: return new BoolParam(record);
    case kParamDouble: return new DoubleParam(record);
    case kParamPoint: return new PointParam(record);
    case kParamSize: return new SizeParam(record);
    case kParamRect: return new RectParam(record);
    case kParamColor: return new ColorParam(record);
    case kParamString: return new StringParam(record);
    case kParamColorExt: return new ColorExtParam(record);
    default: return nullptr;
  }
}

// ------------------------------------------------------------------------------------ getters

bool DynamicParametersCommon::GetInt(const wxString& name, long* out) const {
  Lock lock(mutex_);
  const IntParam* p = Typed<IntParam>(name, kParamInt);
  // On failure *out is left as it was, so a caller may preset a default.
  if (!p || !out) return false;
  *out = static_cast<long>(p->GetValue());
  return true;
}

bool DynamicParametersCommon::GetBool(const wxString& name, bool* out) const {
  Lock lock(mutex_);
  const BoolParam* p = Typed<BoolParam>(name, kParamBool);
  if (!p || !out) return false;
  *out = p->GetBool();
  return true;
}

bool DynamicParametersCommon::GetDouble(const wxString& name, double* out) const {
  Lock lock(mutex_);
  const DoubleParam* p = Typed<DoubleParam>(name, kParamDouble);
  if (!p || !out) return false;
  *out = p->GetValue();
  return true;
}

bool DynamicParametersCommon::GetPoint(const wxString& name, wxPoint* out) const {
  Lock lock(mutex_);
  const PointParam* p = Typed<PointParam>(name, kParamPoint);
  if (!p || !out) return false;
  *out = p->GetValue();
  return true;
}

bool DynamicParametersCommon::GetColour(const wxString& name, wxColour* out) const {
  Lock lock(mutex_);
  const ColorParam* p = Typed<ColorParam>(name, kParamColor);
  if (!p || !out) return false;
  *out = p->GetValue();
  return true;
}

bool DynamicParametersCommon::GetString(const wxString& name, wxString* out) const {
  Lock lock(mutex_);
  const StringParam* p = Typed<StringParam>(name, kParamString);
  if (!p || !out) return false;
  *out = p->GetValue();
  return true;
}

long DynamicParametersCommon::GetIntValue(const wxString& name) const {
  // A stored 0, a missing name and another type all give 0 here; the result of GetInt separates
  // the first from the others.
  long v = 0;
  return GetInt(name, &v) ? v : 0;
}

double DynamicParametersCommon::GetDoubleValue(const wxString& name) const {
  double v = 0.0;
  return GetDouble(name, &v) ? v : 0.0;
}

wxPoint DynamicParametersCommon::GetPointValue(const wxString& name) const {
  wxPoint v(0, 0);
  return GetPoint(name, &v) ? v : wxPoint(0, 0);
}

wxString DynamicParametersCommon::GetStringValue(const wxString& name) const {
  wxString v;
  return GetString(name, &v) ? v : wxString();
}

// ------------------------------------------------------------------------------------ setters

namespace {

// Registration and a listener are separate conditions, and both must hold before a setter here
// calls the parameter's own listener.
bool Listening(const ParamObject* p) { return p->IsRegistered() && p->GetListener() != nullptr; }

}  // namespace

void DynamicParametersCommon::SetInt(const wxString& name, int value, bool notify) {
  Lock lock(mutex_);
  ParamObject* stored = GetParam(name);
  // A new parameter has no listener yet, so notify plays no part on this path.
  if (!stored) return Store(name, new IntParam(value));
  if (stored->GetType() != kParamInt) return;
  IntParam* p = static_cast<IntParam*>(stored);
  p->SetValue(value);
  // The listener gets only an address and a type code, so the code fixes the width behind it:
  // int64_t for Int, one byte for Bool, a double for Double. The value is read back from the
  // parameter, so the listener is told what was stored.
  const int64_t told = p->GetValue();
  if (notify && Listening(p)) p->GetListener()->SetValue(name, kParamInt, &told);
}

void DynamicParametersCommon::SetBool(const wxString& name, bool value, bool notify) {
  Lock lock(mutex_);
  ParamObject* stored = GetParam(name);
  if (!stored) return Store(name, new BoolParam(value));
  if (stored->GetType() != kParamBool) return;
  BoolParam* p = static_cast<BoolParam*>(stored);
  p->SetValue(value);
  const uint8_t told = value ? 1 : 0;
  if (notify && Listening(p)) p->GetListener()->SetValue(name, kParamBool, &told);
}

void DynamicParametersCommon::SetDouble(const wxString& name, double value, bool notify) {
  Lock lock(mutex_);
  ParamObject* stored = GetParam(name);
  if (!stored) return Store(name, new DoubleParam(value));
  if (stored->GetType() != kParamDouble) return;
  DoubleParam* p = static_cast<DoubleParam*>(stored);
  p->SetValue(value);
  if (notify && Listening(p)) p->GetListener()->SetValue(name, kParamDouble, &value);
}

void DynamicParametersCommon::SetPoint(const wxString& name, const wxPoint& value, bool notify) {
  Lock lock(mutex_);
  ParamObject* stored = GetParam(name);
  if (!stored) return Store(name, new PointParam(value));
  if (stored->GetType() != kParamPoint) return;
  PointParam* p = static_cast<PointParam*>(stored);
  p->SetValue(value);
  if (!notify) return;
  // A registered point without a listener tells nobody; only an unregistered one looks upward.
  // With "win.pos" unregistered and "win" listening, the listener of "win" is told about
  // "win.pos". includeDotless is true so that such a top-level name counts.
  if (p->IsRegistered()) {
    if (p->GetListener()) p->GetListener()->SetValue(name, kParamPoint, &value);
  } else if (ParamObject* ancestor = FindListeningAncestor(name, false, true)) {
    p->NotifyListener(name, ancestor->GetListener());
  }
}

void DynamicParametersCommon::SetColour(const wxString& name, const wxColour& value, bool notify) {
  Lock lock(mutex_);
  ParamObject* stored = GetParam(name);
  if (!stored) return Store(name, new ColorParam(value));
  if (stored->GetType() != kParamColor) return;
  ColorParam* p = static_cast<ColorParam*>(stored);
  p->SetValue(value);
  if (notify && Listening(p)) p->GetListener()->SetValue(name, kParamColor, &p->GetValue());
}

void DynamicParametersCommon::SetString(const wxString& name, const wxString& value, bool notify) {
  Lock lock(mutex_);
  ParamObject* stored = GetParam(name);
  if (!stored) return Store(name, new StringParam(value));
  if (stored->GetType() != kParamString) return;
  // The false keeps FromString from notifying, so the listener is told once, below, with UTF-8
  // text.
  stored->FromString(value, false);
  if (notify && Listening(stored)) {
    const std::string utf8 = ToUtf8(value);  // lives for the length of the call
    stored->GetListener()->SetValue(name, kParamString, utf8.c_str());
  }
}

// type must be the code P reports, because later calls compare it with GetType() and a mismatch
// would make them drop their text. An existing parameter is parsed in place, so the object and its
// address stay the same.
template <class P>
void DynamicParametersCommon::SetFromText(const wxString& name, const wxString& text, int type) {
  Lock lock(mutex_);
  ParamObject* stored = GetParam(name);
  if (!stored) return Store(name, new P(text));
  if (stored->GetType() == type) stored->FromString(text, false);
}

void DynamicParametersCommon::SetIntFromString(const wxString& name, const wxString& text) {
  SetFromText<IntParam>(name, text, kParamInt);
}
void DynamicParametersCommon::SetBoolFromString(const wxString& name, const wxString& text) {
  SetFromText<BoolParam>(name, text, kParamBool);
}
void DynamicParametersCommon::SetPointFromString(const wxString& name, const wxString& text) {
  SetFromText<PointParam>(name, text, kParamPoint);
}
void DynamicParametersCommon::SetSizeFromString(const wxString& name, const wxString& text) {
  SetFromText<SizeParam>(name, text, kParamSize);
}
void DynamicParametersCommon::SetRectFromString(const wxString& name, const wxString& text) {
  SetFromText<RectParam>(name, text, kParamRect);
}
void DynamicParametersCommon::SetColourFromString(const wxString& name, const wxString& text) {
  SetFromText<ColorParam>(name, text, kParamColor);
}
void DynamicParametersCommon::SetColorExtFromString(const wxString& name, const wxString& text) {
  SetFromText<ColorExtParam>(name, text, kParamColorExt);
}

long DynamicParametersCommon::PushInt(const wxString& name, long value) {
  Lock lock(mutex_);
  IntParam* p = Typed<IntParam>(name, kParamInt);
  if (!p) return 0;
  // Without a listening control the offered value is not stored, and the current one is returned.
  if (Listening(p)) {
    const int64_t offered = LowInt32(value);
    int64_t answer = 0;
    DynamicControlInterface* control = p->GetListener();
    control->SetValue(name, kParamInt, &offered);
    // If a control turns 300 into 255, answer is 255, and that is what gets stored and returned.
    // If it gives no answer, the offered 300 is not stored here.
    const bool answered = control->GetValue(name, kParamInt, &answer);
    p = Typed<IntParam>(name, kParamInt);  // the control may have changed the store
    if (!p) return 0;
    if (answered) p->SetValue(answer);
  }
  return static_cast<long>(p->GetValue());
}
