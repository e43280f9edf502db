// One value text through the readers a host checks a script's values with, against the plug-in's
// parameters of each compound type and against a plain reading of whole numbers: shared by the
// value-text fuzz target and the unit test that replays its corpus.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "ColorParams.h"
#include "ControlPointParam.h"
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

// Empty when every reading agrees; else what differs.
inline std::string Mismatch(const std::string& text) {
  int64_t strict = 0, plain = 0;
  const bool strictReads = tav_params::ParseStrictInt64(text, &strict);
  if (strictReads != PlainInt64(text, &plain) || (strictReads && strict != plain))
    return "a whole number read otherwise: \"" + text + "\"";
  for (const std::string& piece : tav_params::SplitNumberPieces(text))
    if (piece.empty() || piece.find_first_of("(,)") != std::string::npos) return "a piece \"" + piece + "\"";
  const wxString wide = wxString::FromUTF8(text.data(), text.size());
  // Text that is not UTF-8 reaches the plug-in's parameters as other text.
  const wxScopedCharBuffer back = wide.utf8_str();
  if (std::string(back.data(), back.length()) != text) return "";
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
