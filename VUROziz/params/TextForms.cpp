#include "TextForms.h"

#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace tav_params {
namespace {

locale_t CLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

bool ParseStrictInt64(const std::string& text, int64_t* out) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == n) return false;
  // Accumulate the magnitude as unsigned; the negative range has one more value.
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1u : uint64_t(INT64_MAX);
  uint64_t magnitude = 0;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    const unsigned digit = unsigned(c - '0');
    if (magnitude > (limit - digit) / 10u) return false;
    magnitude = magnitude * 10u + digit;
  }
  if (negative)
    *out = magnitude == uint64_t(INT64_MAX) + 1u ? INT64_MIN : -static_cast<int64_t>(magnitude);
  else
    *out = static_cast<int64_t>(magnitude);
  return true;
}

bool ParseStrictDouble(const std::string& text, double* out) {
  if (text.empty() || text.find('\0') != std::string::npos) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = strtod_l(begin, &end, CLocale());
  if (end == begin || *end != '\0' || errno == ERANGE) return false;
  *out = v;
  return true;
}

std::vector<std::string> SplitNumberPieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::string current;
  for (char c : text) {
    if (c == '(' || c == ',' || c == ')') {
      if (!current.empty()) pieces.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) pieces.push_back(current);
  return pieces;
}

std::string FormatC(const char* format, ...) {
  const locale_t previous = uselocale(CLocale());
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string result;
  if (length > 0) {
    result.resize(size_t(length) + 1);
    vsnprintf(&result[0], result.size(), format, args);
    result.resize(size_t(length));
  }
  va_end(args);
  uselocale(previous);
  return result;
}

std::string ToUtf8(const wxString& text) {
  const wxScopedCharBuffer buffer = text.utf8_str();
  return std::string(buffer.data(), buffer.length());
}

}  // namespace tav_params
