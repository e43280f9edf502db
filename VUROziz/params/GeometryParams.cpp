/*
 * Converts points, sizes and rectangles to and from flat records, descriptor texts and
 * configuration texts. The conversions go through an array of int32 components that the traits
 * fill or read, so one template body serves the three types. Descriptor and configuration share
 * the text from ValueText(), and FromString() is the way back.
 */
#include "GeometryParams.h"

#include <wx/config.h>

#include "TextForms.h"

using namespace tav_params;

template <class V>
int GeometryParam<V>::Flatten(FlatParamRecord* record, const wxString& name) const {
  if (!record) return -50;
  int32_t c[4];
  Traits::Get(this->value_, c);
  // The value takes 4 bytes per component: 8 for a point or size, 16 for a rectangle, the sizes
  // FlatValueFits() demands.
  unsigned char* value = this->FlattenHeader(record, name, 4 * Traits::kCount);
  for (int i = 0; i < Traits::kCount; ++i) PutLE32(value + 4 * i, c[i]);
  return 0;
}

template <class V>
std::string GeometryParam<V>::ValueText() const {
  int32_t c[4];
  Traits::Get(this->value_, c);
  std::string text = "(";
  for (int i = 0; i < Traits::kCount; ++i) text += FormatC(i ? ",%d" : "%d", c[i]);
  return text + ")";
}

template <class V>
int GeometryParam<V>::WriteDescriptor(DescriptorWriter* writer, const wxString& name) const {
  // A point named "12.Pos" at 3, 4 is written as "pt:12.Pos=(3,4)".
  if (!writer) return 0;
  // A composed text longer than one item is refused as a whole, never cut.
  return writer->PutText(Traits::kTag + ToUtf8(name) + "=" + ValueText()) ? 0 : -50;
}

template <class V>
int GeometryParam<V>::Unflatten(const FlatParamRecord* record) {
  this->ReadRegistered(record);
  const unsigned char* value = RecordValue(record);
  int32_t c[4];
  for (int i = 0; i < Traits::kCount; ++i) c[i] = GetLE32(value + 4 * i);
  this->value_ = Traits::Make(c);
  return 0;
}

template <class V>
int GeometryParam<V>::FromString(const wxString& text, bool notify) {
  int64_t n[4];
  // The whole tuple must parse before anything is stored, so on -1 the old value stays and nobody
  // is told.
  if (!ReadNumberTuple(ToUtf8(text), size_t(Traits::kCount), n)) return -1;
  int32_t c[4];
  for (int i = 0; i < Traits::kCount; ++i) c[i] = static_cast<int32_t>(LowInt32(n[i]));
  this->value_ = Traits::Make(c);
  // Width and height of a size are announced as "x" and "y".
  static const char* const kNames[4] = {"x", "y", "w", "h"};
  for (int i = 0; i < Traits::kCount; ++i) {
    if (!this->ShouldNotify(notify)) break;  // the listener is looked at before each call
    const int64_t component = c[i];
    // The component comes from the local array, so a listener that changes this parameter does not
    // alter the numbers still to be sent.
    this->listener_->SetValue(kNames[i], kParamInt, &component);
  }
  return 0;
}

template <class V>
void GeometryParam<V>::WriteConfig(wxConfigBase* config, const wxString& key) const {
  if (config) config->Write(key, wxString::FromUTF8(ValueText()));
}

template <class V>
void GeometryParam<V>::ReadConfig(wxConfigBase* config, const wxString& key) {
  wxString text;
  if (config) config->Read(key, &text);
  FromString(text, true);
}

// The member bodies are visible in this file alone, so a further geometric type needs its
// instantiation here.
template class GeometryParam<wxPoint>;
template class GeometryParam<wxSize>;
template class GeometryParam<wxRect>;
