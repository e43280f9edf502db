/*
 * Implements parameters that each hold one value in value_ and move it between flat records, text,
 * descriptor writers, configuration and listeners. Text given to a constructor or read by
 * ReadConfig goes through FromString, and records go through Unflatten. Int and Double refuse text
 * that does not parse and keep the old value, while Bool and String take any text. Flatten is told
 * no buffer size, so the caller must provide a record with the room GetFlatSize reports for the
 * same name.
 */
#include "ScalarParams.h"

#include <cstring>

#include <wx/config.h>

#include "TextForms.h"

using namespace tav_params;

namespace {

// Empty text stands for both a null configuration and an absent key. The result then depends on
// the type's FromString: Int and Double keep their value, Bool becomes false and String becomes
// empty.
wxString ReadConfigText(wxConfigBase* config, const wxString& key) {
  wxString text;
  if (config) config->Read(key, &text);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------- Int

IntParam::IntParam(int value) : ValueParamBase<int64_t>(value) {}

// In a constructor the virtual call resolves to this class's own Unflatten, so an override in a
// derived class would not run here.
IntParam::IntParam(const FlatParamRecord* record) { Unflatten(record); }

IntParam::IntParam(const wxString& text) { FromString(text, false); }

// Numbers outside 32 bits wrap instead of failing: 2147483648 is stored as -2147483648, and
// 4294967297 as 1.
int IntParam::SetValue(int64_t value) {
  value_ = LowInt32(value);
  return 0;
}

// 33 is 25 fixed bytes plus the 8 value bytes that Flatten requests from FlattenHeader. Bool and
// String follow the same sum, so a change of a value's width must be made in both methods.
long IntParam::GetFlatSize(const wxString& name) const { return GetFlatNameLength(name) + 33; }

int IntParam::Flatten(FlatParamRecord* record, const wxString& name) const {
  if (!record) return -50;
  PutLE64(FlattenHeader(record, name, 8), value_);
  return 0;
}

int IntParam::WriteDescriptor(DescriptorWriter* writer, const wxString& name) const {
  if (writer) writer->PutIntText(name, static_cast<int>(value_));
  return 0;
}

// The value is stored as eight little-endian bytes, so the first four are its low half. Reading
// only those applies the same cut to 32 bits as SetValue.
int IntParam::Unflatten(const FlatParamRecord* record) {
  ReadRegistered(record);
  value_ = GetLE32(RecordValue(record));
  return 0;
}

// Parsing into a local leaves value_ untouched and the listener uncalled when the text is refused
// with -1. Accepted numbers still wrap: "4294967295" gives -1 as the value.
int IntParam::FromString(const wxString& text, bool notify) {
  int64_t parsed = 0;
  if (!ParseStrictInt64(ToUtf8(text), &parsed)) return -1;
  value_ = LowInt32(parsed);
  // The listener gets the address of value_ itself, an int64_t, so it must read the width that
  // belongs to the type tag.
  if (ShouldNotify(notify)) listener_->SetValue(wxString(), kParamInt, &value_);
  return 0;
}

// Tells the listener passed in, which need not be listener_, and does not ask ShouldNotify.
void IntParam::NotifyListener(const wxString& name, DynamicControlInterface* listener) const {
  if (listener) listener->SetValue(name, kParamInt, &value_);
}

// The cast loses nothing, because value_ stays within 32 bits. Only the value is handed to the new
// object, not the listener.
ParamObject* IntParam::Clone() const { return new IntParam(static_cast<int>(value_)); }

// The type tag is compared before the cast, since the static_cast is valid only for an object of
// this class.
bool IntParam::IsEqual(const ParamObject* other) const {
  return other && other->GetType() == kParamInt &&
         static_cast<const IntParam*>(other)->value_ == value_;
}

// A long has at least 32 bits, so the stored value fits on every platform.
void IntParam::WriteConfig(wxConfigBase* config, const wxString& key) const {
  if (config) config->Write(key, static_cast<long>(value_));
}

void IntParam::ReadConfig(wxConfigBase* config, const wxString& key) {
  FromString(ReadConfigText(config, key), true);
}

// --------------------------------------------------------------------------------------- Bool

BoolParam::BoolParam(bool value) : ValueParamBase<uint8_t>(value ? 1 : 0) {}

BoolParam::BoolParam(const FlatParamRecord* record) { Unflatten(record); }

BoolParam::BoolParam(const wxString& text) { FromString(text, false); }

int BoolParam::SetValue(bool value) {
  value_ = value ? 1 : 0;
  return 0;
}

long BoolParam::GetFlatSize(const wxString& name) const { return GetFlatNameLength(name) + 26; }

int BoolParam::Flatten(FlatParamRecord* record, const wxString& name) const {
  if (!record) return -50;
  *FlattenHeader(record, name, 1) = value_;
  return 0;
}

int BoolParam::WriteDescriptor(DescriptorWriter* writer, const wxString& name) const {
  if (writer) writer->PutBoolText(name, value_ != 0);
  return 0;
}

int BoolParam::Unflatten(const FlatParamRecord* record) {
  ReadRegistered(record);
  // Any non-zero byte becomes 1. IsEqual compares the stored bytes, so two true values must hold
  // the same number.
  value_ = *RecordValue(record) ? 1 : 0;
  return 0;
}

// Only these exact spellings are true; "True" and " 1" give false. No text is an error, so the old
// value is always replaced.
int BoolParam::FromString(const wxString& text, bool notify) {
  value_ = (text == "1" || text == "true" || text == "yes") ? 1 : 0;
  if (ShouldNotify(notify)) listener_->SetValue(wxString(), kParamBool, &value_);
  return 0;
}

void BoolParam::NotifyListener(const wxString& name, DynamicControlInterface* listener) const {
  if (listener) listener->SetValue(name, kParamBool, &value_);
}

ParamObject* BoolParam::Clone() const { return new BoolParam(value_ != 0); }

bool BoolParam::IsEqual(const ParamObject* other) const {
  return other && other->GetType() == kParamBool &&
         static_cast<const BoolParam*>(other)->value_ == value_;
}

// The configuration stores a bool as 0 or 1, and FromString reads "1" back as true.
void BoolParam::WriteConfig(wxConfigBase* config, const wxString& key) const {
  if (config) config->Write(key, value_ != 0);
}

void BoolParam::ReadConfig(wxConfigBase* config, const wxString& key) {
  FromString(ReadConfigText(config, key), true);
}

// ------------------------------------------------------------------------------------- Double

DoubleParam::DoubleParam(double value) : ValueParamBase<double>(value) {}

DoubleParam::DoubleParam(const FlatParamRecord* record) : ValueParamBase<double>(0.0) {
  Unflatten(record);
}

int DoubleParam::SetValue(double value) {
  value_ = value;
  return 0;
}

long DoubleParam::GetFlatSize(const wxString& name) const { return GetFlatNameLength(name) + 33; }

int DoubleParam::Flatten(FlatParamRecord* record, const wxString& name) const {
  if (!record) return -50;
  int64_t bits;
  // Copying the bytes keeps the exact bit pattern, including negative zero and NaN payloads; a
  // numeric conversion would drop the fraction.
  std::memcpy(&bits, &value_, 8);
  PutLE64(FlattenHeader(record, name, 8), bits);
  return 0;
}

int DoubleParam::WriteDescriptor(DescriptorWriter* writer, const wxString& name) const {
  if (writer) writer->PutDoubleText(name, value_);
  return 0;
}

int DoubleParam::Unflatten(const FlatParamRecord* record) {
  ReadRegistered(record);
  const int64_t bits = GetLE64(RecordValue(record));
  std::memcpy(&value_, &bits, 8);
  return 0;
}

// Refused text, including a number that overflows or underflows, returns -1 before value_ or the
// listener is touched.
int DoubleParam::FromString(const wxString& text, bool notify) {
  double parsed = 0.0;
  if (!ParseStrictDouble(ToUtf8(text), &parsed)) return -1;
  value_ = parsed;
  if (ShouldNotify(notify)) listener_->SetValue(wxString(), kParamDouble, &value_);
  return 0;
}

void DoubleParam::NotifyListener(const wxString& name, DynamicControlInterface* listener) const {
  if (listener) listener->SetValue(name, kParamDouble, &value_);
}

ParamObject* DoubleParam::Clone() const { return new DoubleParam(value_); }

// This compares numbers, not bit patterns: 0.0 equals -0.0, and a NaN is unequal even to its own
// clone.
bool DoubleParam::IsEqual(const ParamObject* other) const {
  return other && other->GetType() == kParamDouble &&
         static_cast<const DoubleParam*>(other)->value_ == value_;
}

// A value can come back changed: 0.123456789 is written as 0.123457. Flatten is the form that
// keeps full precision.
void DoubleParam::WriteConfig(wxConfigBase* config, const wxString& key) const {
  // Six significant digits, C decimal point: the configuration file reads the same everywhere.
  if (config) config->Write(key, wxString::FromUTF8(FormatC("%g", value_)));
}

void DoubleParam::ReadConfig(wxConfigBase* config, const wxString& key) {
  FromString(ReadConfigText(config, key), true);
}

// ------------------------------------------------------------------------------------- String

StringParam::StringParam(const FlatParamRecord* record) { Unflatten(record); }

StringParam::StringParam(const wxString& text) { FromString(text, false); }

// Puts the saved text back once; clearing saved_ makes a second call do nothing.
void StringParam::RestoreValue() {
  if (!saved_) return;
  value_ = saved_value_;
  saved_value_.clear();
  saved_ = 0;
}

// The 26 covers the fixed 25 bytes and the closing NUL. Length is counted in UTF-8 bytes, not
// characters, so a lone "é" adds 2.
long StringParam::GetFlatSize(const wxString& name) const {
  return GetFlatNameLength(name) + 26 + long(ToUtf8(value_).size());
}

int StringParam::Flatten(FlatParamRecord* record, const wxString& name) const {
  if (!record) return -50;
  const std::string utf8 = ToUtf8(value_);
  // The requested length includes the NUL, which Unflatten needs to find the end of the text.
  unsigned char* value = FlattenHeader(record, name, long(utf8.size()) + 1);
  std::memcpy(value, utf8.data(), utf8.size());
  value[utf8.size()] = 0;
  return 0;
}

int StringParam::WriteDescriptor(DescriptorWriter* writer, const wxString& name) const {
  if (writer) writer->PutStringText(name, value_);
  return 0;
}

// The text ends at the first NUL byte, so anything stored after one is not read back.
int StringParam::Unflatten(const FlatParamRecord* record) {
  ReadRegistered(record);
  // Bytes that are not UTF-8 text read as no text, as the toolkit reads most of them: kept, a code
  // point it takes but cannot write back would fail every later write.
  const char* value = reinterpret_cast<const char*>(RecordValue(record));
  return FromString(IsUtf8Text(value, std::strlen(value)) ? wxString::FromUTF8(value) : wxString(), false);
}

int StringParam::FromString(const wxString& text, bool notify) {
  value_ = text;
  if (ShouldNotify(notify)) NotifyListener(wxString(), listener_);
  return 0;
}

// With this tag the listener gets a pointer to UTF-8 characters, not the address of value_ as with
// the other types. It must copy any text it wants to keep.
void StringParam::NotifyListener(const wxString&, DynamicControlInterface* listener) const {
  if (!listener) return;
  const std::string utf8 = ToUtf8(value_);  // NUL-terminated copy for the length of the call
  listener->SetValue(wxString(), kParamString, utf8.c_str());
}

ParamObject* StringParam::Clone() const { return new StringParam(value_); }

bool StringParam::IsEqual(const ParamObject* other) const {
  return other && other->GetType() == kParamString &&
         static_cast<const StringParam*>(other)->value_ == value_;
}

void StringParam::WriteConfig(wxConfigBase* config, const wxString& key) const {
  if (config) config->Write(key, value_);
}

// An absent key replaces the current text with empty text.
void StringParam::ReadConfig(wxConfigBase* config, const wxString& key) {
  FromString(ReadConfigText(config, key), true);
}
