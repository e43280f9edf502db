#pragma once
// A parameter holding one whole control point (type 15). It enters a store only from persisted
// data (a record of the parameter handle, or a "cp:" text of the scripting descriptor) and is
// written back with the other parameters. It has no configuration entry, never tells a
// listener and keeps no saved copy.
//
// Record value, every field an int32, little-endian, unaligned (60 + 4n bytes):
//   x, y, size, maxSize, n, n slider values, index,
//   preview[0..3], components[0..3] (each 16-bit channel widened without sign), model
// Sizes and slider values are stored as whole numbers, truncated toward zero.
//
// Text form (descriptor value), numbers in decimal, no spaces:
//   index,(x,y),size,maxSize,n(v1,...,vn),model,(p0,p1,p2),(c0,c1,c2,c3)   with values
//   index,(x,y),size,maxSize,0,model,(p0,p1,p2),(c0,c1,c2,c3)              without
// A parameter without a point (a rejected text) is kept in the store but has no persisted form:
// it writes no record and no descriptor text.

#include <memory>
#include <string>

#include "ControlPoint.h"
#include "ParamObject.h"

class ControlPointParam : public ParamObject {
 public:
  static constexpr long kFixedValueBytes = 60;

  ControlPointParam() = default;
  explicit ControlPointParam(const ControlPoint& point);
  explicit ControlPointParam(const FlatParamRecord* record);
  // An unparsable text leaves the parameter without a point.
  explicit ControlPointParam(const wxString& text);

  int SetControlPoint(const ControlPoint& point);
  // The point, or null when the parameter holds none.
  const ControlPoint* GetControlPoint() const { return point_.get(); }

  int GetType() const override { return kParamControlPoint; }
  long GetFlatSize(const wxString& name) const override;
  int Flatten(FlatParamRecord* record, const wxString& name) const override;
  int WriteDescriptor(DescriptorWriter* writer, const wxString& name) const override;
  int Unflatten(const FlatParamRecord* record) override;
  int FromString(const wxString& text, bool notify) override;
  void NotifyListener(const wxString&, DynamicControlInterface*) const override {}
  void SaveValue() override {}
  void RestoreValue() override {}
  ParamObject* Clone() const override;
  // Equal when both hold no point, or both points have the same persisted form.
  bool IsEqual(const ParamObject* other) const override;
  void WriteConfig(wxConfigBase*, const wxString&) const override {}
  void ReadConfig(wxConfigBase*, const wxString&) override {}

  // The text form of a point (see above).
  static std::string ValueText(const ControlPoint& point);
  // Parses the text form; null when the text is rejected.
  static std::unique_ptr<ControlPoint> ParseText(const std::string& text);

 private:
  std::unique_ptr<ControlPoint> point_;
};
