/*
 * Formats numbers by switching the calling thread to the C locale for one call, and converts
 * toolkit strings to UTF-8 bytes.
 */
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

}  // namespace

std::string FormatC(const char* format, ...) {
  const locale_t previous = uselocale(CLocale());
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // This pass only measures. It uses up its argument list, so it works on the copy.
  const int length = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string result;
  if (length > 0) {
    // The extra byte takes the NUL that vsnprintf writes.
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
