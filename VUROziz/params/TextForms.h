#pragma once
// Number texts of the parameter model. Every parser and formatter here works in the C locale,
// whatever locale the toolkit or the host has set for the process.

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

namespace tav_params {

// One whole decimal integer: optional leading white space, optional sign, digits, nothing after,
// within the signed 64-bit range.
bool ParseStrictInt64(const std::string& text, int64_t* out);

// One whole floating-point number (C decimal point; hex floats, inf, infinity and nan taken);
// empty text, trailing characters, overflow and underflow are errors.
bool ParseStrictDouble(const std::string& text, double* out);

// Pieces of a text split at every '(', ',' and ')', empty pieces skipped.
std::vector<std::string> SplitNumberPieces(const std::string& text);

// printf in the C locale.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// UTF-8 bytes of a toolkit string.
std::string ToUtf8(const wxString& text);

// The low 32 bits of a number, sign-extended.
inline int64_t LowInt32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace tav_params
