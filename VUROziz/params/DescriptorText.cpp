/*
 * Splits a counted descriptor text into type, name and value, and reads leading numbers from such
 * values. ParseDescriptorText finds the first "=", matches the tag and decodes both sides as
 * UTF-8; the two scanners then work on a value separately. Neither scanner depends on the
 * program's current locale.
 */
#include "DescriptorText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "ParamObject.h"
#include "TextForms.h"

namespace tav_params {

// No tag is a prefix of another ("col:" and "colx:" part at the fourth character), so at most one
// matches. The header fixes the size at ten; change both together.
const DescriptorTag kDescriptorTags[10] = {
    {"int:", kParamInt},   {"dbl:", kParamDouble},  {"str:", kParamString}, {"col:", kParamColor},
    {"colx:", kParamColorExt}, {"rect:", kParamRect}, {"bool:", kParamBool},  {"pt:", kParamPoint},
    {"sz:", kParamSize},   {"cp:", kParamControlPoint},
};

namespace {

// Decodes UTF-8 bytes; false when they are not UTF-8 text that reads back as written (the toolkit
// would take a code point past U+10FFFF, say, and could not write it again).
bool DecodeUtf8(const char* bytes, size_t length, wxString* out) {
  if (!IsUtf8Text(bytes, length)) return false;
  *out = wxString::FromUTF8(bytes, length);
  // FromUTF8 gives an empty string on failure, so an empty result counts as valid only for empty
  // input.
  return length == 0 || !out->empty();
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

locale_t CLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

// "int:size=12" has its "=" at 8 and a tag of 4 bytes, giving the name "size" and the value "12".
// After false, ignore out: its name may already be overwritten.
bool ParseDescriptorText(const unsigned char* str255, DescriptorText* out) {
  if (!str255 || !out) return false;
  const size_t counted = str255[0];
  const char* bytes = reinterpret_cast<const char*>(str255 + 1);
  const void* nul = std::memchr(bytes, 0, counted);
  const size_t length = nul ? size_t(static_cast<const char*>(nul) - bytes) : counted;
  const std::string text(bytes, length);

  const size_t equals = text.find('=');
  if (equals == std::string::npos) return false;
  for (const DescriptorTag& t : kDescriptorTags) {
    const size_t tagLength = std::strlen(t.tag);
    // An "=" right after the tag is accepted and gives an empty name.
    if (equals < tagLength || text.compare(0, tagLength, t.tag) != 0) continue;
    if (!DecodeUtf8(text.data() + tagLength, equals - tagLength, &out->name)) return false;
    if (!DecodeUtf8(text.data() + equals + 1, text.size() - equals - 1, &out->value)) return false;
    out->type = t.type;
    return true;
  }
  return false;
}

bool ScanLeadingInt(const wxString& text, int32_t* out) {
  const std::string s = ToUtf8(text);
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  int64_t magnitude = 0;
  // Growth stops once the magnitude passes 2^31, so any number of digits fits in 64 bits.
  // "99999999999" stops at 9999999999 and is clamped to 2147483647.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    if (magnitude <= int64_t(INT32_MAX) + 1) magnitude = magnitude * 10 + (s[i] - '0');
  const int64_t v = negative ? -magnitude : magnitude;
  *out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
  return true;
}

bool ScanLeadingDouble(const wxString& text, double* out) {
  const std::string s = ToUtf8(text);
  const char* begin = s.c_str();
  char* end = nullptr;
  errno = 0;
  // The C locale fixes "." as the decimal point, so "2,5" reads as 2. A number too large for a
  // double gives infinity and is accepted.
  const double v = strtod_l(begin, &end, CLocale());
  if (end == begin) return false;
  *out = v;
  return true;
}

}  // namespace tav_params
