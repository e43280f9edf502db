#pragma once
// Parsing one parameter text of the scripting descriptor: a length byte L, then L counted bytes
// holding "tag:name=value" up to the first NUL. Texts come from scripts and from the palette,
// so anything that does not follow the form is refused, never guessed at.

#include <cstdint>

#include <wx/string.h>

struct DescriptorText {
  int type = 0;    // the tag's parameter type code
  wxString name;   // the full parameter name, from the end of the tag to the first "="
  wxString value;  // everything after that "="
};

namespace tav_params {

// Tags in the order they are tried, with their type codes.
struct DescriptorTag {
  const char* tag;
  int type;
};
extern const DescriptorTag kDescriptorTags[10];

// Parses a length-prefixed text (the 256 bytes a descriptor string read fills). False for a
// text without "=", with an unknown tag, or whose name or value is not valid UTF-8.
bool ParseDescriptorText(const unsigned char* str255, DescriptorText* out);

// The leading number of an "int:" value: optional white space and sign, then digits; the rest
// is ignored. Beyond the int32 range the nearest end. False when no digit leads.
bool ScanLeadingInt(const wxString& text, int32_t* out);
// The leading number of a "dbl:" value in the C locale's form; the rest is ignored. False when
// no number leads.
bool ScanLeadingDouble(const wxString& text, double* out);

}  // namespace tav_params
