// A filter's int parameters declared once: name, panel text, range, default, unit and proposed
// range in one table, from which the filter builds its panel elements, writes its defaults and
// reads its values held to the range. A changed default or range is then changed in one place.
//
// A table lists its entries in the order the defaults are written (the order the host records
// them); the panel picks its entries by name, in whatever order its rows need.
#ifndef TAV_PARAM_TABLE_H
#define TAV_PARAM_TABLE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tavHostInterface.h"

namespace tav::params {

enum class ParamKind : uint8_t {
  Slider,  // a slider on the panel
  Choice,  // an item index of a list, 0 .. count - 1
  Check,   // a check box, 0 or 1
  Value,   // no control of its own (a twin, a read-out, a page index)
};

struct IntParam {
  const char* name;
  const char* text;  // panel label key, or "" for none
  int32_t minValue, maxValue, defaultValue;
  const char* unit = "";  // "%", "\u00b0" or ""
  int32_t minProposed = 0, maxProposed = 0;  // a proposed range only when max > min
  bool spectrum = false;                     // the shaft shows a hue spectrum
  ParamKind kind = ParamKind::Slider;

  constexpr int32_t Clamp(int64_t v) const {
    return v < minValue ? minValue : v > maxValue ? maxValue : static_cast<int32_t>(v);
  }
};

// A choice of `count` items, default `def`.
constexpr IntParam Choice(const char* name, int32_t count, int32_t def = 0, const char* text = "") {
  return IntParam{name, text, 0, count - 1, def, "", 0, 0, false, ParamKind::Choice};
}
// A check box.
constexpr IntParam Check(const char* name, int32_t def = 0, const char* text = "") {
  return IntParam{name, text, 0, 1, def, "", 0, 0, false, ParamKind::Check};
}
// A value with no control of its own, held to lo..hi.
constexpr IntParam Value(const char* name, int32_t lo, int32_t hi, int32_t def) {
  return IntParam{name, "", lo, hi, def, "", 0, 0, false, ParamKind::Value};
}
// The same entry under another name (the protection sliders' twins, say).
constexpr IntParam Twin(const IntParam& p, const char* name) {
  IntParam t = p;
  t.name = name;
  t.kind = ParamKind::Value;
  return t;
}

// The entry named `name`. A missing name is a programming error: the table and the code that
// names it disagree, so it stops here instead of reading an unrelated entry.
template <size_t N>
const IntParam& Find(const IntParam (&table)[N], const char* name) {
  for (const IntParam& p : table)
    if (std::strcmp(p.name, name) == 0) return p;
  __builtin_trap();
}

// Writes every entry's default in table order; the status of the last write, as the host's
// writes are checked only as a whole.
template <size_t N>
int WriteDefaults(tavHostInterface& host, const IntParam (&table)[N]) {
  int status = 0;
  for (const IntParam& p : table) status = host.setIntParameter(p.name, p.defaultValue);
  return status;
}

// Writes the defaults of entries from .. to - 1 in table order, for a filter whose other writes
// (a colour, say) stand between its int parameters; the status of the last write.
template <size_t N>
int WriteDefaults(tavHostInterface& host, const IntParam (&table)[N], size_t from, size_t to) {
  int status = 0;
  for (size_t i = from; i < to && i < N; ++i) status = host.setIntParameter(table[i].name, table[i].defaultValue);
  return status;
}

// Reads p into field held to p's range; a failed read leaves field as it was. The read's status.
inline int Read(tavHostInterface& host, const IntParam& p, int32_t& field) {
  int v = field;
  const int status = host.getIntParameter(p.name, &v);
  if (status == 0) field = p.Clamp(v);
  return status;
}

// Reads p into field as the host holds it, for values whose out-of-range meaning the filter
// handles itself (a list index outside the list runs the filter's general step, say).
inline int ReadAsIs(tavHostInterface& host, const IntParam& p, int32_t& field) {
  int v = field;
  const int status = host.getIntParameter(p.name, &v);
  if (status == 0) field = v;
  return status;
}

}  // namespace tav::params

#endif  // TAV_PARAM_TABLE_H
