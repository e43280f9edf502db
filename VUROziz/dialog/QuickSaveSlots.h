// The main dialog's side of the quick-save slots: where each filter's slot file lives and how it
// is seeded, loading the slot names into the slot row, storing the current settings in a slot,
// using a slot or the filter's defaults, and routing the slot row's requests.
//
// One file per filter, named after the part of the filter id behind its last ':' with ".qss", in
// the user's data folder ("Tav Software/LUP3" below the XDG data folder); seeded on first use from
// the file of the same name in the "config" folder beside the plug-in bundle. Each operation opens
// the file, works on it and closes it; storing writes it at once (whole, through a temporary file).
#pragma once

#include <functional>
#include <memory>

#include <wx/fileconf.h>
#include <wx/string.h>

class DynamicParametersHostIPM;
class FoldPanel;
class IPMFilterRegistry;
class QuickSaveSlotPanel;
class wxCommandEvent;
class wxConfigBase;
class wxWindow;

namespace quicksave {

// "QuickSaveSlotCount": 4 when missing, at most 100, at least 1.
int ClampSlotCount(long stored);
int ReadSlotCount(wxConfigBase* preferences);
// The part of the id behind its last ':' (the whole id without one).
wxString ShortName(const wxString& classId);
// The user's slot folder: the XDG data folder + "/Tav Software/LUP3".
wxString DefaultDataFolder();

// The control column's parts around the slots (the dialog builds the column):
// the filter panel's minimum width, 275 for the languages "ja", "fr" and "it", else 225;
int FilterPanelMinWidth(const wxString& language);
// the slot row: a new window id, the slot count of the preferences, numbers and the default row
// shown, and the translated texts;
QuickSaveSlotPanel* CreateSlotRow(wxWindow* dialog, wxConfigBase* preferences);
// the row as the column's section titled "QUICK SAVE SLOTS", folded by a click on its header,
// 7 pixels around it, open when the preference "ShowQSS" is not 0.
void AddSlotSection(FoldPanel* column, QuickSaveSlotPanel* row, wxConfigBase* preferences);

// The configuration object over the filter's slot file, made and seeded as above; none when the
// folder cannot be made, the id's short name cannot name a file inside it, or what lies there is
// not a readable file of at most 16 MiB. Bytes that are not UTF-8 read as U+FFFD; deleting the
// object writes the file back when something was written (Flush writes it at once and tells).
std::unique_ptr<wxFileConfig> OpenSlotFile(const wxString& classId, const wxString& dataFolder,
                                           const wxString& pluginFolder);

}  // namespace quicksave

class QuickSaveSlots {
 public:
  struct Context {
    wxWindow* parent = nullptr;  // of the message boxes
    QuickSaveSlotPanel* panel = nullptr;
    DynamicParametersHostIPM* store = nullptr;
    IPMFilterRegistry* registry = nullptr;  // the filters' "Reset"
    wxString dataFolder;    // the user's slot files
    wxString pluginFolder;  // holds "config/" with the seed files
    std::function<wxString()> selectedFilter;
    // Marks the preview pipeline's buffers stale and repaints the dialog.
    std::function<void()> refreshPreviews;
  };
  // The name prompt: title, message and the text to edit; answers the box's result.
  using AskTextFn = std::function<int(wxWindow* parent, const wxString& title, const wxString& message, wxString& text)>;

  explicit QuickSaveSlots(Context context);

  // Tests put their own prompt in place of the kit's text box; null restores it.
  void SetAskText(AskTextFn fn) { askText = std::move(fn); }

  // Reads the selected filter's slot names into the slot row and clears its current slot.
  void LoadSlotNames();
  // Asks for a name and stores the current settings of the selected filter in slot n.
  void SaveSlot(int slot);
  // Puts slot n's settings back, or the filter's defaults for 0; then refreshes the previews.
  void UseSlot(int slot);
  // The slot row's requests: true when the event's string was one of them (and it was handled).
  bool HandleRequest(const wxCommandEvent& event);

 private:
  std::unique_ptr<wxFileConfig> Open(const wxString& classId) const;

  Context c;
  AskTextFn askText;
};
