/*
 * Keeps a colour value and moves it between a binary record, a descriptor item, a config entry and
 * a text. ValueText supplies the text for both the descriptor and the config entry, and FromString
 * takes back what ReadConfig fetched. Flatten and Unflatten bypass the text and use raw bytes, so
 * their sizes and offsets have to agree with each other and with GetFlatSize. A text that does not
 * parse returns -1 and leaves the held value alone. SetValue is silent, while FromString can
 * inform listener_ and NotifyListener informs the listener it is given.
 */
#include "ColorParams.h"

#include <cstring>

#include <wx/config.h>

#include "TextForms.h"

using namespace tav_params;

namespace {

// A null config or a missing key gives an empty text, because Read leaves its target unchanged
// when it finds no entry.
wxString ReadConfigText(wxConfigBase* config, const wxString& key) {
  wxString text;
  if (config) config->Read(key, &text);
  return text;
}

// Red, green, blue of a colour; an invalid toolkit colour has none, so it counts as black.
void Channels(const wxColour& c, unsigned char rgb[3]) {
  if (c.IsOk()) {
    rgb[0] = c.Red();
    rgb[1] = c.Green();
    rgb[2] = c.Blue();
  } else {
    rgb[0] = rgb[1] = rgb[2] = 0;
  }
}

}  // namespace

// --------------------------------------------------------------------------------------- Color

ColorParam::ColorParam(const wxColour& colour) : ValueParamBase<wxColour>(colour) {}

ColorParam::ColorParam(const wxString& text) : ValueParamBase<wxColour>(wxColour(0, 0, 0)) {
  FromString(text, false);
}

ColorParam::ColorParam(const FlatParamRecord* record) { Unflatten(record); }

int ColorParam::SetValue(const wxColour& colour) {
  value_ = colour;
  return 0;
}

// 28 is 25 plus the three channel bytes Flatten writes; the extended colour adds 20 to the same
// 25. Change it together with the size passed to FlattenHeader.
long ColorParam::GetFlatSize(const wxString& name) const { return GetFlatNameLength(name) + 28; }

int ColorParam::Flatten(FlatParamRecord* record, const wxString& name) const {
  if (!record) return -50;
  unsigned char rgb[3];
  Channels(value_, rgb);
  std::memcpy(FlattenHeader(record, name, 3), rgb, 3);
  return 0;
}

std::string ColorParam::ValueText() const {
  unsigned char rgb[3];
  Channels(value_, rgb);
  return FormatC("(%d,%d,%d)", rgb[0], rgb[1], rgb[2]);
}

// A null writer counts as success with nothing written; an item the writer refuses gives -50.
int ColorParam::WriteDescriptor(DescriptorWriter* writer, const wxString& name) const {
  if (!writer) return 0;
  return writer->PutText("col:" + ToUtf8(name) + "=" + ValueText()) ? 0 : -50;
}

int ColorParam::Unflatten(const FlatParamRecord* record) {
  ReadRegistered(record);
  const unsigned char* v = RecordValue(record);
  // The record holds three channels and no alpha, so the colour comes back opaque.
  value_ = wxColour(v[0], v[1], v[2], 255);
  return 0;
}

int ColorParam::FromString(const wxString& text, bool notify) {
  int64_t n[kColourNumbers];
  if (!ReadNumberTuple(ToUtf8(text), kColourNumbers, n)) return -1;
  // Each number keeps its low 8 bits and is not clamped: 300 & 0xFF gives 44.
  value_ = wxColour(static_cast<unsigned char>(n[0] & 0xFF), static_cast<unsigned char>(n[1] & 0xFF),
                    static_cast<unsigned char>(n[2] & 0xFF), 255);
  static const char* const kNames[3] = {"r", "g", "b"};
  // value_ is already complete here, so a listener that reads the parameter back sees the new
  // colour. The channels go out as three integers, not one colour, and the pointer is to a loop
  // local, so it must not be kept after the call.
  for (int i = 0; i < 3; ++i) {
    if (!ShouldNotify(notify)) break;  // the listener is looked at before each call
    const int64_t channel = n[i] & 0xFF;
    listener_->SetValue(kNames[i], kParamInt, &channel);
  }
  return 0;
}

// Unlike FromString, this sends the whole colour in one call under the caller's name, and to the
// listener passed in rather than listener_. The pointer leads straight to the member and is valid
// no longer than this object.
void ColorParam::NotifyListener(const wxString& name, DynamicControlInterface* listener) const {
  if (listener) listener->SetValue(name, kParamColor, &value_);
}

ParamObject* ColorParam::Clone() const { return new ColorParam(value_); }

// The type test has to come first, since the static_cast checks nothing.
bool ColorParam::IsEqual(const ParamObject* other) const {
  return other && other->GetType() == kParamColor &&
         static_cast<const ColorParam*>(other)->value_ == value_;
}

void ColorParam::WriteConfig(wxConfigBase* config, const wxString& key) const {
  if (config) config->Write(key, wxString::FromUTF8(ValueText()));
}

// Loading asks for notification, so a stored colour that parses can reach listener_ as well.
void ColorParam::ReadConfig(wxConfigBase* config, const wxString& key) {
  FromString(ReadConfigText(config, key), true);
}

// ------------------------------------------------------------------------------------ ColorExt

ColorExtParam::ColorExtParam(const ExtColor& colour) : ValueParamBase<ExtColor>(colour) {}

ColorExtParam::ColorExtParam(const wxString& text) { FromString(text, false); }

ColorExtParam::ColorExtParam(const FlatParamRecord* record) { Unflatten(record); }

int ColorExtParam::SetValue(const ExtColor& colour) {
  value_ = colour;
  return 0;
}

// 45 is 25 plus the 20 value bytes laid out by WriteBytes.
long ColorExtParam::GetFlatSize(const wxString& name) const { return GetFlatNameLength(name) + 45; }

// Little-endian layout: preview channels at bytes 0 to 7, components at 8 to 15, the model at 16
// to 19. ReadBytes mirrors these offsets. The fourth preview channel is kept here although the
// text form drops it.
void ColorExtParam::WriteBytes(const ExtColor& c, unsigned char* out) {
  for (int i = 0; i < 4; ++i) PutLE16(out + 2 * i, c.preview[i]);
  for (int i = 0; i < 4; ++i) PutLE16(out + 8 + 2 * i, c.components[i]);
  PutLE32(out + 16, c.model);
}

ExtColor ColorExtParam::ReadBytes(const unsigned char* in) {
  ExtColor c;
  for (int i = 0; i < 4; ++i) c.preview[i] = GetLE16(in + 2 * i);
  for (int i = 0; i < 4; ++i) c.components[i] = GetLE16(in + 8 + 2 * i);
  c.model = GetLE32(in + 16);
  return c;
}

int ColorExtParam::Flatten(FlatParamRecord* record, const wxString& name) const {
  if (!record) return -50;
  WriteBytes(value_, FlattenHeader(record, name, 20));
  return 0;
}

std::string ColorExtParam::ValueText(const ExtColor& c) {
  std::string text = FormatC("%u,%u,%u", c.preview[0], c.preview[1], c.preview[2]);
  const ColourModelWord* m = FindColourModel(c.model);
  // Without a known model there is no word and no component count, so the text ends after the
  // third preview channel.
  if (!m) return text;
  text += ",";
  text += m->word;
  for (int i = 0; i < m->components; ++i) text += FormatC(",%u", c.components[i]);
  return text;
}

bool ColorExtParam::ParseText(const std::string& text, ExtColor* out) { return ReadExtColorText(text, out); }

int ColorExtParam::WriteDescriptor(DescriptorWriter* writer, const wxString& name) const {
  if (!writer) return 0;
  return writer->PutText("colx:" + ToUtf8(name) + "=" + ValueText(value_)) ? 0 : -50;
}

int ColorExtParam::Unflatten(const FlatParamRecord* record) {
  ReadRegistered(record);
  value_ = ReadBytes(RecordValue(record));
  return 0;
}

int ColorExtParam::FromString(const wxString& text, bool notify) {
  // Parsing into a local keeps a half-read colour out of value_ when the text is bad.
  ExtColor parsed;
  if (!ParseText(ToUtf8(text), &parsed)) return -1;
  value_ = parsed;
  // The extended colour goes out whole in one call with an empty name, where ColorParam sends
  // three named channels.
  if (ShouldNotify(notify)) listener_->SetValue(wxString(), kParamColorExt, &value_);
  return 0;
}

void ColorExtParam::NotifyListener(const wxString& name, DynamicControlInterface* listener) const {
  if (listener) listener->SetValue(name, kParamColorExt, &value_);
}

ParamObject* ColorExtParam::Clone() const { return new ColorExtParam(value_); }

bool ColorExtParam::IsEqual(const ParamObject* other) const {
  if (!other || other->GetType() != kParamColorExt) return false;
  const ExtColor& o = static_cast<const ColorExtParam*>(other)->value_;
  if (o.model != value_.model) return false;
  for (int i = 0; i < 3; ++i)
    if (o.preview[i] != value_.preview[i]) return false;
  // Only the components the model uses are compared: one for model 2, four for model 1, otherwise
  // three. Two model 2 colours with components 50,7 and 50,9 are therefore equal, as leftovers in
  // unused slots do not count.
  const int used = value_.model == 2 ? 1 : value_.model == 1 ? 4 : 3;
  for (int i = 0; i < used; ++i)
    if (o.components[i] != value_.components[i]) return false;
  return true;
}

void ColorExtParam::WriteConfig(wxConfigBase* config, const wxString& key) const {
  // Same text as the descriptor value except that an unknown model keeps the comma after p2.
  std::string text = FormatC("%u,%u,%u,", value_.preview[0], value_.preview[1], value_.preview[2]);
  if (FindColourModel(value_.model)) text = ValueText(value_);
  if (config) config->Write(key, wxString::FromUTF8(text));
}

void ColorExtParam::ReadConfig(wxConfigBase* config, const wxString& key) {
  FromString(ReadConfigText(config, key), true);
}
