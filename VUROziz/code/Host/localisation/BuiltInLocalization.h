// The localisation documents built into the filter plug-in, one per table.
#pragma once

#include <string_view>

namespace tav {

// The document of the table ("VUROziz", "CommonCtrl" or "tavLU", without the "@"), from its
// first "<"; empty for any other table.
std::string_view BuiltInLocalizationText(std::string_view table);

}  // namespace tav
