// The product's configuration read by the plug-in (through the toolkit's XML document) and by the
// stand-in host (with its own XML reader), in each of a few languages: shared by the configuration
// fuzz target and the unit test that replays its corpus.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "IPMFilterRegistry.h"
#include "standin/filter_config.h"

namespace configuration_readings {

// Empty when both read the same list, or none (no list or an empty one: every filter is offered),
// in every language; else what differs. Nothing is compared where the host says it is unsure.
inline std::string Mismatch(const std::string& bytes) {
  const standin::FilterConfiguration host = standin::FilterConfiguration::FromText(bytes);
  if (!host.Sure()) return "";
  for (const char* language : {"en", "de", "fr", "ja"}) {
    wxArrayString ids;
    std::optional<std::vector<std::string>> plugin;
    if (ReadProductConfigurationText(bytes, language, &ids) && !ids.empty()) {
      plugin.emplace();
      for (const wxString& id : ids) plugin->push_back(std::string(id.utf8_str()));
    }
    const std::optional<std::vector<std::string>> read = host.ListFor(language);
    if (plugin == read) continue;
    auto text = [](const std::optional<std::vector<std::string>>& list) {
      if (!list) return std::string("no list");
      std::string t;
      for (const std::string& id : *list) t += "\"" + id + "\" ";
      return t;
    };
    return std::string("in ") + language + " the plug-in reads " + text(plugin) + "and the host " + text(read);
  }
  return "";
}

}  // namespace configuration_readings
