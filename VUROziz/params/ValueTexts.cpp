/*
 * Parses value texts into numbers and refuses a bad text as a whole. Tuples, extended colours and
 * control points are split by SplitNumberPieces, and their numeric pieces then pass through
 * ParseStrictInt64. These readers build their results in locals, so the caller's output changes
 * only on success. CompoundValueReads picks a reader by tag and discards the numbers, and a
 * separate scan checks UTF-8.
 */
#include "ValueTexts.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <utility>

namespace tav_params {
namespace {

locale_t CLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// count pieces from first on, each under the strict integer rules; false on any bad or missing piece.
bool ParsePieces(const std::vector<std::string>& pieces, size_t first, size_t count, int64_t* out) {
  // Checked first so that the indexing below stays in range.
  if (first + count > pieces.size()) return false;
  for (size_t i = 0; i < count; ++i)
    if (!ParseStrictInt64(pieces[first + i], &out[i])) return false;
  return true;
}

// Each row holds the word in the text, the number stored in ExtColor::model and how many component
// pieces must follow the word.
constexpr ColourModelWord kModels[] = {{"RGB", 0, 3}, {"CMYK", 1, 4}, {"Gray", 2, 1}, {"LAB", 3, 3}};

}  // namespace

bool ParseStrictInt64(const std::string& text, int64_t* out) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Rejects empty text, blank text and a sign without digits.
  if (i == n) return false;
  // Accumulate the magnitude as unsigned; the negative range has one more value.
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1u : uint64_t(INT64_MAX);
  uint64_t magnitude = 0;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    const unsigned digit = unsigned(c - '0');
    // Tests before multiplying, so magnitude cannot pass the limit. For 9223372036854775808, the
    // last digit 8 gives (limit - 8) / 10 = 922337203685477579, which is less than the magnitude
    // 922337203685477580, so it is refused; a last digit 7 is accepted.
    if (magnitude > (limit - digit) / 10u) return false;
    magnitude = magnitude * 10u + digit;
  }
  // The magnitude of INT64_MIN does not fit in int64_t, so it cannot be cast and then negated like
  // the others.
  if (negative)
    *out = magnitude == uint64_t(INT64_MAX) + 1u ? INT64_MIN : -static_cast<int64_t>(magnitude);
  else
    *out = static_cast<int64_t>(magnitude);
  return true;
}

bool ParseStrictDouble(const std::string& text, double* out) {
  // strtod_l stops at a NUL, so one inside the text would hide whatever follows it.
  if (text.empty() || text.find('\0') != std::string::npos) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod_l sets errno only on an error, so a stale ERANGE would reject a good number.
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
    // The three separators are interchangeable: "(10,,20)" and "10,20" give the same pieces.
    // Spaces stay in the pieces, so "(1, 2)" reads as numbers but "(1 ,2)" does not.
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

bool ReadNumberTuple(const std::string& text, size_t count, int64_t* out) {
  // The local array holds four numbers.
  if (count > 4) return false;
  const std::vector<std::string> pieces = SplitNumberPieces(text);
  int64_t n[4];
  if (pieces.size() != count || !ParsePieces(pieces, 0, count, n)) return false;
  for (size_t i = 0; i < count; ++i) out[i] = n[i];
  return true;
}

// Returns a pointer into the static table, which the caller must not free, or null for an unknown
// model number.
const ColourModelWord* FindColourModel(int32_t model) {
  for (const ColourModelWord& m : kModels)
    if (m.model == model) return &m;
  return nullptr;
}

bool ReadExtColorText(const std::string& text, ExtColor* out) {
  const std::vector<std::string> pieces = SplitNumberPieces(text);
  int64_t preview[3];
  if (!ParsePieces(pieces, 0, 3, preview) || pieces.size() < 4) return false;
  const ColourModelWord* model = nullptr;
  // The word must match exactly, including case and spaces: " RGB" matches nothing.
  for (const ColourModelWord& m : kModels)
    if (pieces[3] == m.word) model = &m;
  if (!model) return false;
  int64_t components[4] = {0, 0, 0, 0};
  if (!ParsePieces(pieces, 4, size_t(model->components), components)) return false;
  // Refuses surplus pieces: "255,0,0,Gray,128" has 4 + 1 pieces and passes, but one more number
  // fails.
  if (pieces.size() != 4 + size_t(model->components)) return false;
  ExtColor c;
  // Channels keep their low 16 bits, so 65536 becomes 0 and -1 becomes 65535.
  for (int i = 0; i < 3; ++i) c.preview[i] = static_cast<uint16_t>(preview[i] & 0xFFFF);
  c.preview[3] = 0;
  for (int i = 0; i < 4; ++i) c.components[i] = static_cast<uint16_t>(components[i] & 0xFFFF);
  c.model = model->model;
  *out = c;
  return true;
}

bool ReadControlPointNumbers(const std::string& text, std::vector<int32_t>* out) {
  const std::vector<std::string> pieces = SplitNumberPieces(text);
  // index, x, y, size, maxSize, n, n values, model, 3 preview and 4 component channels.
  if (pieces.size() < 14) return false;
  // Besides the n values there are 5 + 1 + 1 + 3 + 4 = 14 pieces, so n = 2 needs exactly 16.
  int64_t n = 0;
  if (!ParseStrictInt64(pieces[5], &n) || n < 0) return false;
  // The count is checked against the pieces before anything is allocated for it.
  if (uint64_t(n) != pieces.size() - 14) return false;
  std::vector<int32_t> numbers(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    int64_t v = 0;
    if (!ParseStrictInt64(pieces[i], &v)) return false;
    numbers[i] = static_cast<int32_t>(LowInt32(v));
  }
  *out = std::move(numbers);
  return true;
}

bool CompoundValueReads(const std::string& tag, const std::string& value) {
  int64_t numbers[4];
  if (tag == "pt") return ReadNumberTuple(value, kPointNumbers, numbers);
  if (tag == "sz") return ReadNumberTuple(value, kSizeNumbers, numbers);
  if (tag == "rect") return ReadNumberTuple(value, kRectNumbers, numbers);
  if (tag == "col") return ReadNumberTuple(value, kColourNumbers, numbers);
  ExtColor colour;
  if (tag == "colx") return ReadExtColorText(value, &colour);
  std::vector<int32_t> point;
  if (tag == "cp") return ReadControlPointNumbers(value, &point);
  return false;
}

size_t Utf8TextLength(const char* bytes, size_t length) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  size_t i = 0;
  while (i < length) {
    const unsigned char c = b[i];
    // Stays 0 for bytes that cannot start a character: 0x80 to 0xC1, and 0xF5 upwards.
    size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c < 0x80) n = 1;
    else if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) n = 3, low = 0xA0;        // shorter forms are overlong
    else if (c == 0xED) n = 3, high = 0x9F;       // U+D800..U+DFFF are surrogate halves
    else if (c >= 0xE1 && c <= 0xEF) n = 3;
    else if (c == 0xF0) n = 4, low = 0x90;        // overlong
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else if (c == 0xF4) n = 4, high = 0x8F;       // past U+10FFFF
    // Returning i, the start of the failed character, ends the accepted length on a character
    // boundary: "A" followed by a cut-off sequence gives 1. Subtracting from length also avoids
    // overflow in i + n.
    if (n == 0 || n > length - i) return i;
    if (n > 1 && (b[i + 1] < low || b[i + 1] > high)) return i;
    for (size_t k = 2; k < n; ++k)
      if (b[i + k] < 0x80 || b[i + k] > 0xBF) return i;
    i += n;
  }
  return i;
}

bool IsUtf8Text(const char* bytes, size_t length) { return Utf8TextLength(bytes, length) == length; }

}  // namespace tav_params
