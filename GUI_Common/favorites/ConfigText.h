// Reading the toolkit's configuration files that a person or another program may have left
// behind: preferences, favourites, quick-save slots, install settings. The toolkit's parser
// asserts on an entry without a name, and its file reading opens whatever the path names; these
// helpers read only regular files of a bounded size and hand the parser only text it accepts.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <wx/fileconf.h>
#include <wx/string.h>

namespace configtext {

enum class FileRead {
  kMissing,  // nothing at the path
  kRefused,  // not a regular file (a folder, a FIFO, a device, a refused link), unreadable or too large
  kOk,
};

// Reads the regular file at path, at most maxBytes of it. Nothing is opened in a way that can
// block: a FIFO or a device is refused without being read. A link is followed only when
// followLinks is set.
FileRead ReadRegularFile(const wxString& path, size_t maxBytes, bool followLinks, std::string* bytes);

// The text as UTF-8 with every byte that is not part of a valid sequence (and every NUL) replaced
// by U+FFFD, and a leading byte-order mark dropped.
std::string SanitisedUtf8(const std::string& in);

// The two cleaners below read lines as the toolkit's reader splits them (at "\n", "\r\n" and a
// lone "\r") and take as blank every character its parser skips in any locale (the ASCII blanks
// and the Unicode spaces the C library's UTF-8 locales add).
// Every line whose key is empty (nothing but blanks and backslashes before its '=') turned into a
// comment: the toolkit's parser cannot hold an entry without a name. Linear in the text's size.
std::string WithoutKeylessEntries(const std::string& text);

// Every group header that repeats an earlier one (as the toolkit resolves its path and compares
// group names: escapes undone, letter case folded in the current locale) removed, its lines moved
// to the end of the group's first section: the toolkit's parser asserts on a group opened twice.
// The text unchanged when no group repeats. Linear in the text's size.
std::string WithoutRepeatedGroups(const std::string& text);
// Both of the above.
std::string Cleaned(const std::string& text);

// A configuration over the cleaned UTF-8 text; values are taken as written (nothing expanded).
std::unique_ptr<wxFileConfig> FromText(const std::string& bytes);

// The preferences at local (the user's, written back) over global (the system's, read only, its
// keys the defaults), as the toolkit would open them with wxCONFIG_USE_GLOBAL_FILE. Each copy is
// read here, capped, and the toolkit parses only its cleaned text: a copy that needed cleaning is
// read cleaned and left as it is until something is written. A copy that is not a regular file or
// is larger than any preferences file can be is not read (one line on standard error), and the
// user's copy is then never replaced.
wxFileConfig* OpenPreferences(const wxString& appName, const wxString& vendorName, const wxString& local,
                              const wxString& global);

}  // namespace configtext
