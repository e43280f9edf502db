/*
 * Declares parameter classes that share one interface, so code holding a ParamObject pointer can
 * store, parse, compare and copy a value without knowing its type. The base template keeps the
 * value in value_, and GetType supplies the tag that IsEqual checks before casting and that a
 * listener receives with the value's address. The SetValue methods store silently, while
 * FromString and ReadConfig may call the listener.
 */
#pragma once
// The four scalar parameter types: Int, Bool, Double, String.

#include "ParamObject.h"

// A 32-bit signed integer kept in a 64-bit field: every path that sets it keeps the low 32 bits,
// sign-extended.
class IntParam : public ValueParamBase<int64_t> {
 public:
  explicit IntParam(int value);
  explicit IntParam(const FlatParamRecord* record);
  explicit IntParam(const wxString& text);

  int SetValue(int64_t value);  // no notification

  int GetType() const override { return kParamInt; }
  long GetFlatSize(const wxString& name) const override;
  // Returns 0, or -50 for a null record. The record needs room for GetFlatSize bytes, asked with
  // the same name.
  int Flatten(FlatParamRecord* record, const wxString& name) const override;
  int WriteDescriptor(DescriptorWriter* writer, const wxString& name) const override;
  int Unflatten(const FlatParamRecord* record) override;
  // Returns -1 and keeps the old value when the text is not one whole integer.
  int FromString(const wxString& text, bool notify) override;
  void NotifyListener(const wxString& name, DynamicControlInterface* listener) const override;
  // Returns a new heap object that the caller must delete.
  ParamObject* Clone() const override;
  bool IsEqual(const ParamObject* other) const override;
  void WriteConfig(wxConfigBase* config, const wxString& key) const override;
  void ReadConfig(wxConfigBase* config, const wxString& key) override;
};

// A truth value kept as a byte that is 0 or 1 on every path that sets it. Listeners receive the
// address of that uint8_t, not of a bool.
class BoolParam : public ValueParamBase<uint8_t> {
 public:
  explicit BoolParam(bool value);
  explicit BoolParam(const FlatParamRecord* record);
  explicit BoolParam(const wxString& text);

  int SetValue(bool value);  // no notification
  bool GetBool() const { return value_ != 0; }

  int GetType() const override { return kParamBool; }
  long GetFlatSize(const wxString& name) const override;
  int Flatten(FlatParamRecord* record, const wxString& name) const override;
  int WriteDescriptor(DescriptorWriter* writer, const wxString& name) const override;
  int Unflatten(const FlatParamRecord* record) override;
  int FromString(const wxString& text, bool notify) override;
  void NotifyListener(const wxString& name, DynamicControlInterface* listener) const override;
  ParamObject* Clone() const override;
  bool IsEqual(const ParamObject* other) const override;
  void WriteConfig(wxConfigBase* config, const wxString& key) const override;
  void ReadConfig(wxConfigBase* config, const wxString& key) override;
};

// A floating-point value that is exact in flat records but rounded to six significant digits in
// the configuration.
class DoubleParam : public ValueParamBase<double> {
 public:
  explicit DoubleParam(double value);
  explicit DoubleParam(const FlatParamRecord* record);

  int SetValue(double value);  // no notification

  int GetType() const override { return kParamDouble; }
  long GetFlatSize(const wxString& name) const override;
  int Flatten(FlatParamRecord* record, const wxString& name) const override;
  int WriteDescriptor(DescriptorWriter* writer, const wxString& name) const override;
  int Unflatten(const FlatParamRecord* record) override;
  int FromString(const wxString& text, bool notify) override;
  void NotifyListener(const wxString& name, DynamicControlInterface* listener) const override;
  ParamObject* Clone() const override;
  bool IsEqual(const ParamObject* other) const override;
  void WriteConfig(wxConfigBase* config, const wxString& key) const override;
  void ReadConfig(wxConfigBase* config, const wxString& key) override;
};

// Text held as a toolkit string and converted to UTF-8 for flat records and listeners.
class StringParam : public ValueParamBase<wxString> {
 public:
  explicit StringParam(const FlatParamRecord* record);
  explicit StringParam(const wxString& text);

  void RestoreValue() override;

  int GetType() const override { return kParamString; }
  // The size depends on the current text as well as the name, so ask again after the value
  // changes.
  long GetFlatSize(const wxString& name) const override;
  int Flatten(FlatParamRecord* record, const wxString& name) const override;
  int WriteDescriptor(DescriptorWriter* writer, const wxString& name) const override;
  // Bytes that are not valid UTF-8 give empty text, and the result is still 0.
  int Unflatten(const FlatParamRecord* record) override;
  int FromString(const wxString& text, bool notify) override;
  void NotifyListener(const wxString& name, DynamicControlInterface* listener) const override;
  ParamObject* Clone() const override;
  bool IsEqual(const ParamObject* other) const override;
  void WriteConfig(wxConfigBase* config, const wxString& key) const override;
  void ReadConfig(wxConfigBase* config, const wxString& key) override;
};
