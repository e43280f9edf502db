#pragma once
// Parameters that live only as long as their store: histogram, lookup table and embedded image.
// None of them has a record, a descriptor text or a configuration entry.

#include <wx/bitmap.h>

#include "ParamObject.h"
#include "ParamValueTypes.h"

// Copies src into dst, reusing dst's elements when the shapes agree. A null or malformed src
// (negative count or element size, or a byte count that does not fit memory) leaves dst empty:
// count 0, element size 8.
void CopyLUT(tavLUT* dst, const tavLUT* src);

// Base of the three: no record, no texts.
class TransientParam : public ParamObject {
 public:
  long GetFlatSize(const wxString&) const override { return 0; }
  int Flatten(FlatParamRecord* record, const wxString& name) const override;
  int WriteDescriptor(DescriptorWriter*, const wxString&) const override { return 0; }
  int FromString(const wxString&, bool) override { return 0; }
  void WriteConfig(wxConfigBase*, const wxString&) const override {}
};

class HistogramParam : public TransientParam {
 public:
  // A deep copy of h; a null h gives 4 channels of 256 zero bins.
  explicit HistogramParam(const HistogramRecord* h);
  ~HistogramParam() override;

  // Takes h's shape and bins; null releases everything. Tells a registered listener.
  // A shape outside 0..4 channels or with negative bins is refused with -50, nothing changed.
  int SetValue(const HistogramRecord* h);
  const HistogramRecord& GetValue() const { return value_; }

  int GetType() const override { return kParamHistogram; }
  int Unflatten(const FlatParamRecord* record) override;
  void NotifyListener(const wxString& name, DynamicControlInterface* listener) const override;
  // Only the flag: a histogram keeps no saved copy.
  void SaveValue() override { saved_ = 1; }
  void RestoreValue() override { saved_ = 0; }
  ParamObject* Clone() const override;
  bool IsEqual(const ParamObject* other) const override;

 private:
  void Release();
  HistogramRecord value_{};
  uint8_t saved_ = 0;
};

class LUTParam : public TransientParam {
 public:
  explicit LUTParam(const tavLUT* lut);
  explicit LUTParam(const FlatParamRecord* record);
  ~LUTParam() override;

  int SetValue(const tavLUT* lut);  // no notification
  // Copies the table into out; out->elements must be null or from malloc (it may be replaced).
  void GetValue(tavLUT* out) const;
  const tavLUT& Value() const { return value_; }

  int GetType() const override { return kParamLUT; }
  int Unflatten(const FlatParamRecord* record) override;
  void NotifyListener(const wxString& name, DynamicControlInterface* listener) const override;
  void SaveValue() override;
  void RestoreValue() override;
  ParamObject* Clone() const override;
  bool IsEqual(const ParamObject* other) const override;

 private:
  tavLUT value_{};
  tavLUT saved_value_{};
  uint8_t saved_ = 0;
};

class BmpHandleParam : public TransientParam {
 public:
  BmpHandleParam() = default;
  explicit BmpHandleParam(const _tavBitmapHandle* handle) : value_(handle) {}
  explicit BmpHandleParam(const FlatParamRecord* record);

  const _tavBitmapHandle* GetValue() const { return value_; }
  // The image decoded as a bitmap of the screen's depth; null handle: the null bitmap.
  wxBitmap GetBitmap() const;

  int GetType() const override { return kParamBmpHandle; }
  int Unflatten(const FlatParamRecord* record) override;
  void NotifyListener(const wxString&, DynamicControlInterface*) const override {}
  void SaveValue() override;
  void RestoreValue() override;
  ParamObject* Clone() const override { return new BmpHandleParam(value_); }
  bool IsEqual(const ParamObject* other) const override;

 private:
  const _tavBitmapHandle* value_ = nullptr;
  const _tavBitmapHandle* saved_value_ = nullptr;
  uint8_t saved_ = 0;
};
