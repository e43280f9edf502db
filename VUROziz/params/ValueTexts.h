#pragma once
// How the parameter model reads the text forms of its values. Nothing here needs the toolkit, so a
// host that checks a script's values before a run reads them exactly as the plug-in will. Every
// parser works in the C locale, whatever locale the toolkit or the host has set for the process.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ParamValueTypes.h"

namespace tav_params {

// One whole decimal integer: optional leading white space, optional sign, digits, nothing after,
// within the signed 64-bit range.
bool ParseStrictInt64(const std::string& text, int64_t* out);

// One whole floating-point number (C decimal point; hex floats, inf, infinity and nan taken);
// empty text, trailing characters, overflow and underflow are errors.
bool ParseStrictDouble(const std::string& text, double* out);

// Pieces of a text split at every '(', ',' and ')', empty pieces skipped.
std::vector<std::string> SplitNumberPieces(const std::string& text);

// The low 32 bits of a number, sign-extended.
inline int64_t LowInt32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// How many whole numbers the text of a point, a size, a rectangle and a colour holds.
constexpr size_t kPointNumbers = 2;
constexpr size_t kSizeNumbers = 2;
constexpr size_t kRectNumbers = 4;   // left, top, width, height
constexpr size_t kColourNumbers = 3;  // red, green, blue

// Exactly count numbers (count <= 4), each under the strict integer rules; false otherwise.
bool ReadNumberTuple(const std::string& text, size_t count, int64_t* out);

// The colour models of an extended colour, by the word its text names them with.
struct ColourModelWord {
  const char* word;
  int32_t model;
  int components;
};
const ColourModelWord* FindColourModel(int32_t model);

// "p0,p1,p2,WORD,components...": the preview's red, green and blue, a model word (RGB, CMYK, Gray
// or LAB) and exactly that model's components; false on any error.
bool ReadExtColorText(const std::string& text, ExtColor* out);

// A control point's numbers in the order of its text (index, x, y, size, maxSize, n, n values,
// model, three preview and four component channels), each cut to 32 bits; false when the text
// does not hold exactly that.
bool ReadControlPointNumbers(const std::string& text, std::vector<int32_t>* out);

// Whether a value reads as the descriptor type of that tag does when the plug-in reads it: "pt",
// "sz", "rect", "col", "colx" or "cp". False for any other tag.
bool CompoundValueReads(const std::string& tag, const std::string& value);

// How many of the bytes, from the first, are UTF-8 text that reads back as written: well formed, in
// the shortest form, without surrogate halves and without code points past U+10FFFF. The
// parameter model keeps a text only whole; the toolkit's reading takes some bytes that are none of
// these (a code point past U+10FFFF, a surrogate half, a long form of U+0000) and then cannot
// write them back.
size_t Utf8TextLength(const char* bytes, size_t length);
bool IsUtf8Text(const char* bytes, size_t length);
inline bool IsUtf8Text(const std::string& text) { return IsUtf8Text(text.data(), text.size()); }

}  // namespace tav_params
