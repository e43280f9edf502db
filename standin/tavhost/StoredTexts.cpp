#include "StoredTexts.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "ValueTexts.h"
#include "standin/engine/param_handle.h"
#include "standin/error.h"

namespace tavhost {
namespace {

using namespace standin;

// The plug-in reads a str value up to its first NUL: one with bytes after a NUL would lose them
// without a word (NULs that only end it lose nothing).
bool CutShortByNul(const std::string& value) {
  const size_t nul = value.find('\0');
  return nul != std::string::npos && value.find_first_not_of('\0', nul) != std::string::npos;
}

// A str value the plug-in would not keep as stored: it would empty (or drop) one that is not UTF-8
// text, and cut one at a NUL, and run on. Refused before the run, naming the file and the parameter.
void CheckValue(const std::string& file, const std::string& name, const std::string& value) {
  if (CutShortByNul(value)) {
    // Its NULs shown as the messages show other control bytes: a message is a C string.
    std::string shown;
    for (const char c : value) shown += c == '\0' ? std::string("\\x00") : std::string(1, c);
    throw DataError(file + ": the parameter " + name + " holds the str value \"" + shown +
                    "\", which holds a NUL byte, so the plug-in would keep only \"" +
                    value.substr(0, value.find('\0')) + "\" of it; nothing was run");
  }
  if (!tav_params::IsUtf8Text(value))
    throw DataError(file + ": the parameter " + name + " holds the str value \"" + value +
                    "\", which is not UTF-8 text, so the plug-in would not keep it as given; nothing was run");
}

}  // namespace

void CheckStoredTexts(const HostState& state, const std::string& file) {
  if (!state.parameters) return;
  std::vector<ParameterRecord> records;
  try {
    records = ReadParameterRecords(*state.parameters);
  } catch (const DataError&) {
    return;  // a handle that does not read is the plug-in's to refuse, as it always was
  }
  for (const ParameterRecord& r : records) {
    if (std::string(ParameterTypeName(r.type)) != "str") continue;
    // Stored with its closing NUL, which is no part of the text.
    std::string value(r.value.begin(), r.value.end());
    if (!value.empty() && value.back() == '\0') value.pop_back();
    CheckValue(file, r.name, value);
  }
}

void CheckDescriptorTexts(const Descriptor& descriptor, const std::string& file) {
  for (const DescriptorItem& item : descriptor.Items()) {
    const Text* text = std::get_if<Text>(&item.value);
    if (!text || text->bytes.compare(0, 4, "str:") != 0) continue;
    const size_t eq = text->bytes.find('=');
    if (eq == std::string::npos) continue;
    CheckValue(file, text->bytes.substr(4, eq - 4), text->bytes.substr(eq + 1));
  }
}

}  // namespace tavhost
