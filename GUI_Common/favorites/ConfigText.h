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

// Preferences, favourites and install files hold a few dozen keys; anything far larger is not one.
constexpr size_t kMaxConfigBytes = 1 << 20;
// The deepest group path the cleaner lets through: the toolkit recurses once per level of a group
// when it deletes it, and a file of a few hundred kilobytes can nest a hundred thousand levels.
constexpr size_t kMaxGroupDepth = 64;

enum class FileRead {
  kMissing,  // nothing at the path
  kRefused,  // not a regular file (a folder, a FIFO, a device, a refused link), unreadable or too large
  kHeld,     // another program held it to write past the wait (see kLockWaitSeconds): not read
  kOk,
};

// Reads the regular file at path, at most maxBytes of it. Nothing is opened in a way that can
// block: a FIFO or a device is refused without being read. A link is followed only when
// followLinks is set. A copy a person or another program may write in place (shared) is read
// under a shared lock, so it is read once its writer is done; one that another program holds
// longer than kLockWaitSeconds is not read (kHeld: it may be half written). A process waits so once
// in a hold: a later read or write in the same hold takes the file only when it is free then, and
// once it was found free, a later hold is waited for again. The product's own
// files, which it never writes in place, are read without a lock (shared false), whoever holds one.
FileRead ReadRegularFile(const wxString& path, size_t maxBytes, bool followLinks, std::string* bytes,
                         bool shared = true);
// Writes all of text to fd (again after an interrupted write); false when it could not.
bool WriteAll(int fd, const std::string& text);

// The text of a configuration file as the toolkit's automatic conversion reads it: by its
// byte-order mark when it has one (UTF-8, UTF-16 or UTF-32), else as UTF-8 when it is valid UTF-8,
// else as Latin-1 (the toolkit's 8-bit fallback), so every byte keeps its character. Given as
// UTF-8 without the mark. False when the text does not decode under its mark or holds a NUL
// character: such a file is not a configuration text.
bool Decoded(const std::string& bytes, std::string* utf8);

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
// Every group deeper than kMaxGroupDepth (as the toolkit resolves its path) dropped: its header
// and its lines turned into comments, so a rewrite keeps them as text. The text unchanged when no
// group is that deep. Linear in the text's size.
std::string WithoutDeepGroups(const std::string& text);
// All three of the above, on decoded (UTF-8) text.
std::string Cleaned(const std::string& text);

// Reads the regular file at path (ReadRegularFile, under a shared lock) and gives its decoded,
// cleaned text. A file that cannot be decoded (see Decoded) is kRefused like one that cannot be read.
FileRead ReadConfigText(const wxString& path, size_t maxBytes, bool followLinks, std::string* text);

// One line on standard error saying that the file at path (a "preferences", "favourites" or
// "quick-save" file) is there but was not read, so the defaults are used and the file is left as it
// is. Said once per path in the process.
void SayNotRead(const char* what, const wxString& path, size_t maxBytes);
// The same for a file another program held (FileRead::kHeld): it names that cause, and says that
// the defaults used in its place are never written over it (a caller never writes what it did not
// read). Said once per path in the process.
void SayHeldNotRead(const char* what, const wxString& path);
// One line saying that a change was not saved because another program held the file at path (and
// for how long): said at every such change, each being an outcome of its own.
void SayHeldNotWritten(const char* what, const wxString& path);
// One line on standard error saying that a change to the file at path could not be written and why
// (WhyNotWritten: the system's own reason, or a link that leads nowhere), so the file is as it was.
// Said once per file in the process (the path and what lies there).
void SayNotWritten(const char* what, const wxString& path, const std::string& why);
// The error kept for a link that leads nowhere (never written through).
constexpr int kLinkToNothing = -1;
// How long a copy written in place is waited for while another program holds it (a writer), or
// holds it to write (a reader), before it is left as it is; once in each hold.
constexpr int kLockWaitSeconds = 5;
// The error kept for a copy written in place that another program held all that time.
constexpr int kHeldTooLong = -2;
// The reason for a write that failed with error (an errno value, kLinkToNothing or kHeldTooLong), as said.
std::string WhyNotWritten(int error);
// One line on standard error saying that a change to the file at path was not written because the
// file would then be over maxBytes, more than its reader takes, so the file is as it was. Said once
// per file in the process, as SayNotWritten (either line only once).
void SayTooLargeToWrite(const char* what, const wxString& path, size_t maxBytes);

// A configuration over the cleaned text of the file at path, writing itself back to that file,
// whole, through a temporary file renamed over it (a link keeps pointing at its file, which is the
// one replaced; a file mounted over its name, which no rename replaces, is written in place), at Flush and when it is deleted, and only when its text differs from the one it
// was opened with. Never written when path is empty (a file that was there but not read), nor when
// its text would be over maxBytes (the cap its reader applies), which would leave a file that is
// never read again. A change that cannot be written is said on standard error (SayNotWritten,
// SayTooLargeToWrite) when what names the file; once said, this object never writes again (its
// text holds that change), so the line holds when the run ends. Another object, made from a later
// reading of the file, writes its own change.
class StoredConfig : public wxFileConfig {
 public:
  StoredConfig(wxInputStream& text, const wxString& path, size_t maxBytes, const char* what = nullptr);
  // The toolkit's reading of a user's copy over a system copy (style 2): both read from private
  // files holding their cleaned texts.
  StoredConfig(const wxString& appName, const wxString& vendorName, const wxString& privateLocal,
               const wxString& privateGlobal, const wxString& path, size_t maxBytes, const char* what = nullptr);
  ~StoredConfig() override;

  // False when a changed text could not be written (the file is then as it was).
  bool Flush(bool currentOnly = false) override;

 protected:
  // A write refused by an entry the system copy fixes is not reported in a message box.
  bool DoWriteString(const wxString& key, const wxString& value) override;
  bool DoWriteLong(const wxString& key, long value) override;

 private:
  std::string Text();

  wxString path;
  size_t maxBytes;
  const char* what;
  std::string written;  // the text the file holds as far as this object knows
  bool saidNotWritten = false;  // a change of it was said not written: never written later
};

// A configuration over text (decoded and cleaned, as ReadConfigText gives it) that writes itself
// back to path as StoredConfig does (never when path is empty); values are taken as written
// (nothing expanded). It holds the text's lines as the toolkit's reading of a stream took them
// (empty ones left out), so a favourites or slot file reads and is written back as it always was;
// but the toolkit reads them as it reads the preferences, from a private copy in one piece: its
// reading of a stream grows a buffer a kilobyte at a time, copying a long text over and over. Only
// where no private copy can be made are they handed over as a stream.
std::unique_ptr<StoredConfig> OpenText(const std::string& text, const wxString& path, size_t maxBytes,
                                       const char* what = nullptr);

// A configuration over text (decoded and cleaned, as ReadConfigText gives it) that is only read:
// the toolkit parses it once, from one private copy as OpenText does, and nothing of it is kept to
// be written back. Values are taken as written (nothing expanded).
std::unique_ptr<wxFileConfig> ReadText(const std::string& text);

// A configuration over the decoded, cleaned text of bytes (an empty one for bytes that do not
// decode); values are taken as written (nothing expanded).
std::unique_ptr<wxFileConfig> FromText(const std::string& bytes);

// The preferences at local (the user's, written back) over global (the system's, read only, its
// keys the defaults, its entries marked "!" fixed), as the toolkit opens them with
// wxCONFIG_USE_GLOBAL_FILE: the keys of both are listed. Each copy is read here, capped, and the
// toolkit parses only its cleaned text: a copy that needed cleaning is read cleaned and left as it
// is until a value changes. A copy that cannot be read (not a regular file, unreadable, too large,
// not text, held by another program) is not read (one line on standard error), and the user's copy
// is then never replaced by that configuration.
// The toolkit is handed the two texts without any folder: only where that cannot be done and no
// private folder can be made either is the system copy left out (one line on standard error), and
// the user's copy is then never written while the system copy fixes an entry.
wxFileConfig* OpenPreferences(const wxString& appName, const wxString& vendorName, const wxString& local,
                              const wxString& global);

}  // namespace configtext
