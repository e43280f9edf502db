#pragma once
// Base of every parameter object: a typed value that the store keeps under its full name.
//
// Status codes: 0 success, -1 a text that does not parse, -50 no record given, or a descriptor
// text that would not fit one item.
// Notification: after a successful FromString with notify, a parameter that is registered and
// has a listener tells it SetValue("", type, pointer to the value) (components: see each type).

#include <cstdint>

#include <wx/string.h>

#include "DescriptorWriter.h"
#include "DynamicControlInterface.h"
#include "FlatRecord.h"

class wxConfigBase;

enum ParamTypeCode {
  kParamInt = 1,
  kParamBool = 2,
  kParamDouble = 3,
  kParamPoint = 4,
  kParamSize = 5,
  kParamRect = 6,
  kParamColor = 7,
  kParamString = 8,
  kParamHistogram = 12,
  kParamLUT = 13,
  kParamBmpHandle = 14,
  kParamControlPoint = 15,
  kParamColorExt = 20,
};

class ParamObject {
 public:
  virtual ~ParamObject() = default;

  virtual int GetType() const = 0;
  // Bytes of this parameter's record under name: 25 + N + value size (0: no record).
  virtual long GetFlatSize(const wxString& name) const = 0;
  // Writes the record; the caller supplies at least GetFlatSize(name) bytes.
  virtual int Flatten(FlatParamRecord* record, const wxString& name) const = 0;
  virtual int WriteDescriptor(DescriptorWriter* writer, const wxString& name) const = 0;
  // Reads registered flag and value of a record whose name, type and size were already checked.
  virtual int Unflatten(const FlatParamRecord* record) = 0;
  virtual int FromString(const wxString& text, bool notify) = 0;
  virtual void NotifyListener(const wxString& name, DynamicControlInterface* listener) const = 0;
  virtual void SaveValue() = 0;
  virtual void RestoreValue() = 0;
  virtual ParamObject* Clone() const = 0;
  virtual bool IsEqual(const ParamObject* other) const = 0;
  virtual void WriteConfig(wxConfigBase* config, const wxString& key) const = 0;
  virtual void ReadConfig(wxConfigBase* config, const wxString& key);

  // Stores the listener, marks the parameter registered and saves the current value.
  void Bind(DynamicControlInterface* listener, bool autoUnregister);
  // Drops the listener; restores the saved value when asked; unregisters when bound so.
  void Unbind(bool restore);

  // UTF-8 bytes of name + 1.
  static long GetFlatNameLength(const wxString& name);

  DynamicControlInterface* GetListener() const { return listener_; }
  bool IsRegistered() const { return registered_ != 0; }
  void SetRegistered(bool registered) { registered_ = registered ? 1 : 0; }

 protected:
  ParamObject() = default;
  ParamObject(const ParamObject&) = delete;
  ParamObject& operator=(const ParamObject&) = delete;

  // Writes the record header, the name and the registered flag; returns where the value goes.
  unsigned char* FlattenHeader(FlatParamRecord* record, const wxString& name, long valueBytes) const;
  // Takes the registered flag from a record.
  void ReadRegistered(const FlatParamRecord* record) { registered_ = tav_params::RecordRegistered(record) ? 1 : 0; }
  // Whether FromString with notify should tell the listener.
  bool ShouldNotify(bool notify) const { return notify && registered_ && listener_ != nullptr; }

  DynamicControlInterface* listener_ = nullptr;
  uint8_t registered_ = 0;
  uint8_t autoUnregister_ = 0;
};

// A parameter holding one value of type T with a saved copy.
template <class T>
class ValueParamBase : public ParamObject {
 public:
  void SaveValue() override {
    saved_value_ = value_;
    saved_ = 1;
  }
  void RestoreValue() override {
    if (!saved_) return;
    value_ = saved_value_;
    saved_ = 0;
  }
  const T& GetValue() const { return value_; }
  bool IsSaved() const { return saved_ != 0; }

 protected:
  ValueParamBase() : value_(), saved_value_() {}
  explicit ValueParamBase(const T& v) : value_(v), saved_value_() {}

  T value_;
  T saved_value_;
  uint8_t saved_ = 0;
};
