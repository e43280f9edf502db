// The palette's suites start each test as a fresh English user: folders of the test's own and
// preferences nobody has written yet.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/fileconf.h>

#include "Localizer/Localizer.h"
#include "PaletteTexts.h"

namespace daubtest {

// Loads the palette's English texts, makes <temp>/<name><pid>/config the user's configuration
// folder (emptied first; no system copy) and sets fresh in-memory preferences. Returns the folder
// root; *prefs, when given, gets the preferences.
inline std::filesystem::path FreshEnglishUser(const std::string& name, wxFileConfig** prefs = nullptr) {
  namespace fs = std::filesystem;
  Localizer::CreateWithTag("en", "us", "us", true);
  Localizer::LoadText(daub::BuiltInDaubKitTable(), "@DaubKit");
  const fs::path root = fs::temp_directory_path() / (name + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "config");
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (root / "system").c_str(), 1);
  auto* fresh = new wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
  delete wxConfigBase::Set(fresh);
  if (prefs) *prefs = fresh;
  return root;
}

}  // namespace daubtest
