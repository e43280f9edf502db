// The palette's one process-wide record, the section records read from the section
// configuration files, and the interface through which the entry reaches the palette window.
//
// Everything here lives on the host's main thread; no lock is taken.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "pl/action_abi.h"

class wxWindow;
class wxPanel;
class wxBoxSizer;
class wxGridSizer;

namespace daub {

// The palette's bundle identifier: it finds the bundle and names the preferences file.
constexpr const char kPaletteBundleIdentifier[] = "com.tavsoftware.DaubPalette";

// One configured filter of a section.
struct FilterEntry {
  std::string stringId;  // the host's string identifier of the filter's event
  int32_t eventId = 0;   // psid when present and not 0, else the host's identifier for stringId
  std::string name;      // display name; also names result layers and tells filters apart in replies
  std::vector<wxString> params;  // one parameter text per param, in file order
};

// One palette section, read from one section configuration file.
struct SectionRecord {
  std::vector<std::unique_ptr<FilterEntry>> filters;  // every filter of every tab, in file order
  bool hasFavoritesPage = false;                      // set by the page builder
  wxString caption;
  wxString productId;    // sysidstring
  wxString layerPrefix;
  std::vector<wxString> tabCaptions;      // one translated caption per tab (empty when the tab has none)
  std::vector<int32_t> tabFilterCounts;   // filters of each tab, in tab order
  int32_t favoriteCount = 0;              // set by the page builder and the favourites
  wxString sortKey = "zzz";               // sectionPosition
  wxWindow* tabStrip = nullptr;
  wxGridSizer* favoritesGrid = nullptr;
  wxPanel* favoritesPage = nullptr;
  wxBoxSizer* favoritesBox = nullptr;
};

// What a filter run tells the palette window.
class FilterRunView {
 public:
  virtual ~FilterRunView() = default;
  // The filter whose working layers exist, and the position of its own button.
  virtual void RecordRun(int32_t section, int32_t filter, int32_t position) = 0;
  virtual void RebuildSectionButtons(int32_t section) = 0;
  // Shows the window and puts it into its painting state for that filter's button.
  virtual void ShowAndSelectFilterButton(int32_t section, int32_t filter, int32_t position) = 0;
};

// What the entry, the notifier and a filter run need of the palette window; the window itself
// implements it.
class PaletteWindow : public FilterRunView {
 public:
  // Shows the window (the menu command, and the first "Ntfy" when "PSLaunch" is not 0).
  virtual void ShowPalette() = 0;
  // Destroys and deletes the window at once: the toolkit stops right after shut-down, so no
  // deferred deletion may remain.
  virtual void DestroyNow() = 0;
  // Whether the user is painting an effect in or out (state 2).
  virtual bool IsPainting() const = 0;
  // 0 idle, 1 filter running, 2 painting; any other value changes nothing.
  virtual void SetState(int32_t state) = 0;
  // A modal warning over the palette; a text beginning with "@" is translated first.
  virtual void ShowWarning(const wxString& text) = 0;
};

struct PaletteHostState {
  const BasicSuite* basicSuite = nullptr;
  void* pluginRef = nullptr;
  const ActionDescriptorSuite* descriptorSuite = nullptr;
  const ActionReferenceSuite* referenceSuite = nullptr;
  const ActionControlSuite* controlSuite = nullptr;
  const void* handleSuite = nullptr;
  bool started = false;
  bool dialogDisabled = false;
  bool limitedHost = false;
  std::vector<std::unique_ptr<SectionRecord>> sections;  // sorted by sortKey
  std::vector<int32_t> sectionFilterCounts;              // filters per section, same index
  int32_t sectionCount = 0;
  int32_t currentSectionIndex = -1;
  int32_t currentFilterIndex = -1;
  std::optional<std::string> layerBaseOverride;  // none unless a run's reply matched no configured filter
  PaletteWindow* palette = nullptr;
};

// The one record of the process.
PaletteHostState& HostState();

// Frees every section record and empties the three section fields.
void ClearSections(PaletteHostState& state);

}  // namespace daub
