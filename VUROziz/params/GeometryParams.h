/*
 * Defines one parameter template for three geometric types. A traits struct supplies the type
 * code, the component count, the descriptor tag and the conversion to and from an int32 array, and
 * the template builds storage, comparison and serialization on it. A new type therefore needs a
 * traits specialization, an alias and a matching pair of instantiation lines.
 */
#pragma once
// Point, size and rectangle parameters: 2, 2 and 4 int32 components, no range limits.

#include <wx/gdicmn.h>

#include "ParamObject.h"
#include "ValueTexts.h"

// What differs between the three geometric types.
template <class V>
struct GeometryTraits;

// Get and Make must use the same component order, because that order is also the one in records
// and texts.
template <>
struct GeometryTraits<wxPoint> {
  static constexpr int kType = kParamPoint;
  static constexpr int kCount = int(tav_params::kPointNumbers);
  static constexpr const char* kTag = "pt:";
  static void Get(const wxPoint& v, int32_t* c) { c[0] = v.x, c[1] = v.y; }
  static wxPoint Make(const int32_t* c) { return wxPoint(c[0], c[1]); }
};
template <>
struct GeometryTraits<wxSize> {
  static constexpr int kType = kParamSize;
  static constexpr int kCount = int(tav_params::kSizeNumbers);
  static constexpr const char* kTag = "sz:";
  // In a wxSize, x is the width and y the height.
  static void Get(const wxSize& v, int32_t* c) { c[0] = v.x, c[1] = v.y; }
  static wxSize Make(const int32_t* c) { return wxSize(c[0], c[1]); }
};
template <>
struct GeometryTraits<wxRect> {
  static constexpr int kType = kParamRect;
  static constexpr int kCount = int(tav_params::kRectNumbers);
  static constexpr const char* kTag = "rect:";
  // The last two components are width and height, not the opposite corner.
  static void Get(const wxRect& v, int32_t* c) { c[0] = v.x, c[1] = v.y, c[2] = v.width, c[3] = v.height; }
  static wxRect Make(const int32_t* c) { return wxRect(c[0], c[1], c[2], c[3]); }
};

template <class V>
class GeometryParam : public ValueParamBase<V> {
  using Traits = GeometryTraits<V>;
  using Base = ValueParamBase<V>;

 public:
  GeometryParam() : Base(V()) {}
  explicit GeometryParam(const V& value) : Base(value) {}
  // The record must have been checked beforehand, since Unflatten reads the components without
  // testing the size. Called from a constructor, it is this class's own version that runs.
  explicit GeometryParam(const FlatParamRecord* record) : Base(V()) { Unflatten(record); }
  // An unparsable text leaves the zero value.
  explicit GeometryParam(const wxString& text) : Base(V()) { FromString(text, false); }

  int SetValue(const V& value) {  // no notification
    this->value_ = value;
    return 0;
  }

  int GetType() const override { return Traits::kType; }
  long GetFlatSize(const wxString& name) const override {
    // The 25 is the 24-byte header plus the registered flag. A point named "12.Pos" has N = 7 and
    // takes 7 + 25 + 8 = 40 bytes.
    return this->GetFlatNameLength(name) + 25 + 4 * Traits::kCount;
  }
  int Flatten(FlatParamRecord* record, const wxString& name) const override;
  int WriteDescriptor(DescriptorWriter* writer, const wxString& name) const override;
  int Unflatten(const FlatParamRecord* record) override;
  int FromString(const wxString& text, bool notify) override;
  // Passes the whole value under the given name, unlike FromString, which announces one component
  // at a time.
  void NotifyListener(const wxString& name, DynamicControlInterface* listener) const override {
    if (listener) listener->SetValue(name, Traits::kType, &this->value_);
  }
  // The copy carries the value alone: it starts unregistered, without a listener or a saved value.
  ParamObject* Clone() const override { return new GeometryParam(this->value_); }
  bool IsEqual(const ParamObject* other) const override {
    // The type is compared before the cast, so a null or differently typed parameter is simply
    // unequal.
    return other && other->GetType() == Traits::kType &&
           static_cast<const GeometryParam*>(other)->value_ == this->value_;
  }
  void WriteConfig(wxConfigBase* config, const wxString& key) const override;
  void ReadConfig(wxConfigBase* config, const wxString& key) override;

  // "(a,b)" or "(a,b,c,d)".
  std::string ValueText() const;
};

using PointParam = GeometryParam<wxPoint>;
using SizeParam = GeometryParam<wxSize>;
using RectParam = GeometryParam<wxRect>;

// Keeps including files from instantiating the template themselves; the definitions are linked
// from the matching source file.
extern template class GeometryParam<wxPoint>;
extern template class GeometryParam<wxSize>;
extern template class GeometryParam<wxRect>;
