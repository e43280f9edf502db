// The product's configuration of the filter plug-in: a file beside the plug-in's bundle that can
// limit the filters the plug-in offers to the ones it lists. The host reads it only to say why a
// filter the bundle has was not run.
#ifndef STANDIN_FILTER_CONFIG_H
#define STANDIN_FILTER_CONFIG_H

#include <string>

namespace standin {

// The configuration file the plug-in in the bundle reads: "LUP3Vavirozu.config" in the folder that
// holds the bundle, links resolved as the plug-in resolves its own path. Empty when the bundle does
// not exist.
std::string FilterConfigurationPath(const std::string& bundle);

// Whether the configuration at path certainly leaves the filter out: the file is well-formed and
// every block the plug-in may read (one per language where it has such blocks) lists filters,
// none of them this one. False for a file the plug-in would not take a list from, or any doubt.
bool ConfigurationLeavesOut(const std::string& path, const std::string& filterId);

}  // namespace standin

#endif  // STANDIN_FILTER_CONFIG_H
