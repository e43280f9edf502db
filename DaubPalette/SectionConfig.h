// The section configuration files: every "*.config" file below the folder that holds the
// palette's folder names one palette section, its tabs, and per tab the filters with the host
// event that runs each of them and the parameter texts that select it in the filter plug-in.
//
// The files are outside input: folder links are not followed and the depth of the search is
// bounded, so a link loop or a link out of the plug-ins' tree is never searched.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

#include "PaletteHostState.h"

namespace daub {

// Folders below the section root deeper than this are not searched.
constexpr int kMaxSectionSearchDepth = 16;

// Most filters and most tabs one section file may declare; a file with more is skipped. A page's
// buttons are all children of the page, and the toolkit adds, finds and removes a child by walking
// the list of its siblings, so a page costs time with the square of its buttons (8,000 took
// minutes to open and close). These are many times a product's section and open in about a second.
constexpr size_t kMaxSectionFilters = 1024;
constexpr size_t kMaxSectionTabs = 256;
// Most sections, and most filters in all of them, the palette takes; the files read after either is
// reached are skipped. Each section lays out the sections before it once more when it is added.
constexpr size_t kMaxSections = 128;
constexpr size_t kMaxPaletteFilters = 4096;

// Every file below `root` whose name ends in ".config" (case-sensitive), as full paths: in each
// folder its subfolders first, then its own files, each in the order the file system lists them.
// Hidden files and folders are included; links to folders are not followed.
std::vector<wxString> FindSectionFiles(const wxString& root);

// Reads one section file into a record. `own` is whether the file lies in the palette's own
// folder (its `folder` element is then checked against `sectionRoot`). Null when the file is
// skipped or the section dropped; `why` then says why (damaged, or more filters or tabs than the
// caps above), or stays empty for a section that does not apply (no 64-bit architecture, missing
// folder).
std::unique_ptr<SectionRecord> ReadSectionFile(const wxString& path, bool own, const wxString& sectionRoot,
                                               const wxString& languagePreference, const ActionControlSuite* control,
                                               std::string* why);

// Reads every section file below `sectionRoot` into `state` (sections, counts), sorted by their
// keys. Each damaged file, and each file beyond the palette's caps, is skipped with one message in
// `messages`.
void ReadSectionConfigs(const wxString& sectionRoot, const wxString& paletteFolder, const wxString& languagePreference,
                        PaletteHostState& state, std::vector<std::string>* messages);

// Inserts a record before the first one whose key is greater (byte-wise on UTF-8; a prefix is
// smaller), so equal keys keep their reading order.
void StoreSection(PaletteHostState& state, std::unique_ptr<SectionRecord> record);

// psid: a decimal number within a long integer (leading blanks allowed), cut to 32 bits; 0 for
// anything else.
int32_t ParsePsid(const std::string& text);

}  // namespace daub
