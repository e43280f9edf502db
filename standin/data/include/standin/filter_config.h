// The product's configuration of the filter plug-in: a file beside the plug-in's bundle that can
// limit the filters the plug-in offers to the ones it lists, in a block per language. The host
// reads it only to tell a user why a filter the bundle has was not run, and which ones are offered.
#ifndef STANDIN_FILTER_CONFIG_H
#define STANDIN_FILTER_CONFIG_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// The configuration file the plug-in in the bundle reads: "LUP3Vavirozu.config" in the folder that
// holds the bundle, links resolved as the plug-in resolves its own path. Empty when the bundle does
// not exist.
std::string FilterConfigurationPath(const std::string& bundle);

// A configuration file read as the plug-in reads it, through the plug-in's own steps.
class FilterConfiguration {
 public:
  // Reads the file at path: a missing one, one that is not a regular file or that cannot be read
  // lists nothing, as for the plug-in.
  explicit FilterConfiguration(const std::string& path);
  // Reads the file's bytes.
  static FilterConfiguration FromText(const std::string& bytes);

  // Whether the host reads the file as the plug-in does. It cannot for a file over 1 MiB or in a
  // text encoding that only the plug-in's toolkit knows (windows-1252, say): nothing is then said
  // about it.
  bool Sure() const { return sure_; }
  // The filter ids the plug-in takes from the file when it runs in the language, in the file's
  // order; nullopt when it takes no list (no file, not XML, no twirler) or an empty one: it then
  // offers every filter it has. Nullopt when the host is not sure.
  std::optional<std::vector<std::string>> ListFor(const std::string& language) const;
  // Whether the plug-in, running in any of the languages, is sure to leave the filter out.
  bool LeavesOut(const std::string& filterId, const std::vector<std::string>& languages) const;
  // Whether the plug-in, running in any of the languages, offers the filter (when it has it); true
  // when the host is not sure.
  bool Offers(const std::string& filterId, const std::vector<std::string>& languages) const;

  FilterConfiguration(FilterConfiguration&&) noexcept;
  FilterConfiguration& operator=(FilterConfiguration&&) noexcept;
  ~FilterConfiguration();

  struct Tree;  // the document as the plug-in's toolkit keeps it

 private:
  FilterConfiguration();
  std::unique_ptr<Tree> tree_;
  bool sure_ = true;
};

// Every language the plug-in can run in (the languages of its locale table).
std::vector<std::string> PluginLanguages();

// The language the plug-in runs in, as it takes it from its preferences: the copy of the system at
// systemFile and the user's at userFile ("language" and "region"; English without them). Nullopt
// when the host cannot be sure how the plug-in reads them (an escape, a quote or a variable in a
// value, a text in UTF-16, a group that names the top again, ...).
std::optional<std::string> PreferencesLanguage(const std::string& systemFile, const std::string& userFile);

}  // namespace standin

#endif  // STANDIN_FILTER_CONFIG_H
