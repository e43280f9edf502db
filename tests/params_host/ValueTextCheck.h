// One value text through the readers a host checks a script's values with, against the plug-in's
// keeping of a text, its parameters of each compound type and a plain reading of whole numbers:
// shared by the value-text fuzz target and the unit test that replays its corpus. Nothing here
// has the toolkit write a text it cannot (its assertion would stop the fuzzer).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "ColorParams.h"
#include "ControlPointParam.h"
#include "DescriptorText.h"
#include "GeometryParams.h"
#include "ValueTexts.h"

namespace value_text_check {

inline std::unique_ptr<ParamObject> ParameterOf(const std::string& tag) {
  if (tag == "pt") return std::make_unique<PointParam>(wxPoint(7, 7));
  if (tag == "sz") return std::make_unique<SizeParam>(wxSize(7, 7));
  if (tag == "rect") return std::make_unique<RectParam>(wxRect(7, 7, 7, 7));
  if (tag == "col") return std::make_unique<ColorParam>(wxColour(7, 7, 7));
  if (tag == "colx") return std::make_unique<ColorExtParam>(ExtColor{});
  return std::make_unique<ControlPointParam>();
}

// A whole number as the strict rules read it, told digit by digit in 128 bits: optional blanks,
// an optional sign, at least one digit and nothing else, within 64 bits.
inline bool PlainInt64(const std::string& text, int64_t* out) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  __int128 v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > (__int128(1) << 63)) return false;
  }
  if (negative) v = -v;
  if (v > INT64_MAX || v < INT64_MIN) return false;
  *out = int64_t(v);
  return true;
}

// A toolkit string's characters written as UTF-8 without the toolkit, which asserts on a character
// it cannot write (a code point past U+10FFFF, a surrogate half): "\xFF" in their place, which no
// UTF-8 text holds.
inline std::string WrittenBack(const wxString& text) {
  std::string out;
  for (const wxUniChar c : text) {
    const uint32_t v = c.GetValue();
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
      out += '\xFF';
    } else if (v < 0x80) {
      out += char(v);
    } else if (v < 0x800) {
      out += char(0xC0 | (v >> 6));
      out += char(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
      out += char(0xE0 | (v >> 12));
      out += char(0x80 | ((v >> 6) & 0x3F));
      out += char(0x80 | (v & 0x3F));
    } else {
      out += char(0xF0 | (v >> 18));
      out += char(0x80 | ((v >> 12) & 0x3F));
      out += char(0x80 | ((v >> 6) & 0x3F));
      out += char(0x80 | (v & 0x3F));
    }
  }
  return out;
}

// Empty when every reading agrees; else what differs.
inline std::string Mismatch(const std::string& text) {
  int64_t strict = 0, plain = 0;
  const bool strictReads = tav_params::ParseStrictInt64(text, &strict);
  if (strictReads != PlainInt64(text, &plain) || (strictReads && strict != plain))
    return "a whole number read otherwise: \"" + text + "\"";
  for (const std::string& piece : tav_params::SplitNumberPieces(text))
    if (piece.empty() || piece.find_first_of("(,)") != std::string::npos) return "a piece \"" + piece + "\"";
  const wxString wide = wxString::FromUTF8(text.data(), text.size());
  // A str value: the host takes exactly the texts the plug-in keeps as given, both as the
  // toolkit reads them and through the plug-in's reading of a descriptor text.
  const bool kept = (text.empty() || !wide.empty()) && WrittenBack(wide) == text;
  if (kept != tav_params::IsUtf8Text(text))
    return std::string("str: the host ") + (kept ? "refuses" : "takes") + " what the plug-in " +
           (kept ? "keeps" : "cannot keep as given") + ": \"" + text + "\"";
  if (text.size() <= 240 && text.find('\0') == std::string::npos) {
    const std::string whole = "str:n=" + text;
    unsigned char str255[256] = {static_cast<unsigned char>(whole.size())};
    std::copy(whole.begin(), whole.end(), str255 + 1);
    DescriptorText read;
    const bool parsed = tav_params::ParseDescriptorText(str255, &read);
    if (parsed != kept || (parsed && WrittenBack(read.value) != text))
      return std::string("str: the plug-in's descriptor reading ") + (parsed ? "keeps" : "drops") + " what the toolkit " +
             (kept ? "keeps" : "cannot keep as given") + ": \"" + text + "\"";
  }
  // Text that is not UTF-8 reaches the plug-in's parameters as other text, or not at all.
  if (!kept) return "";
  for (const char* tag : {"pt", "sz", "rect", "col", "colx", "cp"}) {
    const bool host = tav_params::CompoundValueReads(tag, text);
    const bool plugin = ParameterOf(tag)->FromString(wide, false) == 0;
    if (host != plugin)
      return std::string(tag) + ": the host " + (host ? "takes" : "refuses") + " what the plug-in " +
             (plugin ? "takes" : "drops") + ": \"" + text + "\"";
  }
  return "";
}

}  // namespace value_text_check
