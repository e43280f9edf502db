// Start-up of the palette: the host's suites, the preferences, the install file, the host's
// limits, the language and its texts, the section files and the notifier's registration.
#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

namespace daub {

// The locale table of the palette: preferred language, preferred region, then the language,
// region and tag chosen for them.
extern const char kPaletteLocaleTable[];

// Runs once per start-up message. 0; -30900 when a suite is missing; or the host's code from
// registering the notifier.
int32_t PaletteStartup();

// Asks the host whether it is a limited host; sets `limitedHost`. Answers the host's status.
int32_t QueryHostLimits();

// The palette's bundle folder, without a trailing '/'. Tests may set it; empty goes back to
// finding the loaded bundle by its identifier.
wxString PaletteBundlePath();
void SetPaletteBundlePath(const wxString& path);

// The folder that holds the bundle (install file, "loc"), and the folder above it (section root).
wxString ParentFolder(const wxString& path);

// The preferences files: user's folder and system folder + the bundle identifier + ".prefs".
wxString PalettePreferencesLocalFile();
wxString PalettePreferencesGlobalFile();

// Where start-up's messages go (a section file skipped, ...): the standard error stream unless
// a test sets its own sink.
void PaletteMessage(const std::string& text);
void SetPaletteMessageSink(void (*sink)(const std::string&));

}  // namespace daub
