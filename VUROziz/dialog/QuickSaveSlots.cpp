#include "QuickSaveSlots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include "ConfigText.h"
#include "DialogMessages.h"
#include "FoldPanel.h"
#include "DynamicParametersHostIPM.h"
#include "IPMFilterRegistry.h"
#include "Localizer/Localizer.h"
#include "MessageDialog.h"
#include "PanelRanges.h"
#include "QuickSaveSlotPanel.h"
#include "pl/folders.h"

namespace quicksave {

int ClampSlotCount(long stored) {
  if (stored > 100) return 100;
  if (stored <= 0) return 1;
  return int(stored);
}

int ReadSlotCount(wxConfigBase* preferences) {
  long stored = 4;
  if (preferences) preferences->Read("QuickSaveSlotCount", &stored, 4L);
  return ClampSlotCount(stored);
}

wxString ShortName(const wxString& classId) {
  const int colon = classId.Find(':', true);
  return colon == wxNOT_FOUND ? classId : classId.Mid(size_t(colon) + 1);
}

wxString DefaultDataFolder() { return wxString::FromUTF8(pl::UserDataDir()) + "/Tav Software/LUP3"; }

int FilterPanelMinWidth(const wxString& language) {
  return language == "ja" || language == "fr" || language == "it" ? 275 : 225;
}

QuickSaveSlotPanel* CreateSlotRow(wxWindow* dialog, wxConfigBase* preferences) {
  return new QuickSaveSlotPanel(dialog, wxNewId(), ReadSlotCount(preferences), true, wxDefaultPosition,
                                wxDefaultSize, 0, "QuickSaveSlotPanel", true,
                                Localizer::Translate("@VUROziz.Toolbar.QuickSaveSlotsCtrl.DefaultText.Label"),
                                Localizer::Translate("@VUROziz.Toolbar.QuickSaveSlotsCtrl.availableText.Label"),
                                Localizer::Translate("@VUROziz.Toolbar.QuickSaveSlotsCtrl.setButton.Label"));
}

void AddSlotSection(FoldPanel* column, QuickSaveSlotPanel* row, wxConfigBase* preferences) {
  if (!column || !row) return;
  column->AddSection(Localizer::Translate("@VUROziz.Toolbar.QuickSaveSlotsCtrl.Title.Label"), row, true, 7);
  long show = 0;
  if (preferences) preferences->Read("ShowQSS", &show, 0L);
  column->ExpandSection(row, show != 0);
}

namespace {

// Slot files are a few kilobytes; anything far larger is not one and is neither read nor replaced.
constexpr size_t kMaxSlotFileBytes = 16 << 20;

// Puts a copy of the seed file at file, where nothing is. The copy is written whole to a temporary
// file beside it and only then given the file's name, so a full disk or a size limit leaves no file
// at all (the slots then have no entries, and the next opening seeds again), never one cut short.
void Seed(const wxString& seed, const wxString& file) {
  std::string bytes;
  // The plug-in's own file, never written in place: read whatever lock another program holds on it.
  if (configtext::ReadRegularFile(seed, kMaxSlotFileBytes, true, &bytes, false) != configtext::FileRead::kOk) return;
  const std::string name(file.fn_str());
  static std::atomic<unsigned> count{0};
  const std::string temporary = name + ".seed-" + std::to_string(getpid()) + "-" + std::to_string(count++);
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return;
  const bool written = configtext::WriteAll(fd, bytes) && fsync(fd) == 0;
  if (close(fd) == 0 && written) {
    // A link makes the name only where nothing took it meanwhile; a file system without links
    // takes a rename, after a last look.
    struct stat st;
    if (link(temporary.c_str(), name.c_str()) != 0 && errno != EEXIST && lstat(name.c_str(), &st) != 0 &&
        errno == ENOENT)
      rename(temporary.c_str(), name.c_str());
  }
  unlink(temporary.c_str());
}

}  // namespace

std::unique_ptr<wxFileConfig> OpenSlotFile(const wxString& classId, const wxString& dataFolder,
                                           const wxString& pluginFolder) {
  wxLogNull quiet;  // a damaged or unreadable file loads what it can, without the toolkit's alerts
  // The id comes from stored settings: its short name must name a file inside the folder.
  const wxString shortName = ShortName(classId);
  if (shortName.empty() || shortName == "." || shortName == ".." || shortName.Contains("/") ||
      shortName.Contains(wxString(wxUniChar(0))))
    return nullptr;
  const wxString folder = dataFolder + "/";
  if (!wxDirExists(folder) && !wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL)) return nullptr;
  const wxString file = folder + shortName + ".qss";
  // Seed only where nothing is: not over a file, and not through a link that points elsewhere.
  if (!wxFileName::Exists(file, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW))
    Seed(pluginFolder + "/config/" + shortName + ".qss", file);

  std::string text;
  // A link to nothing reads as an empty file; anything else that is not a readable regular file of
  // text (a folder, a FIFO, a device, one too large, one with a NUL) is neither read nor replaced.
  const configtext::FileRead read = configtext::ReadConfigText(file, kMaxSlotFileBytes, true, &text);
  if (read == configtext::FileRead::kRefused) {
    configtext::SayNotRead("quick-save", file, kMaxSlotFileBytes);
    return nullptr;
  }
  if (read == configtext::FileRead::kHeld) {
    configtext::SayHeldNotRead("quick-save", file);
    return nullptr;
  }
  // Written back, through a temporary file, only when a slot changed, and never bigger than it is read.
  // Names and values come back exactly as written: "$HOME" in a name is not a variable.
  return configtext::OpenText(text, file, kMaxSlotFileBytes);
}

}  // namespace quicksave

namespace {


wxString SlotText(int slot) { return wxString::Format("%d", slot); }

// Deletes a slot file's configuration object without the toolkit's alerts (deleting writes it).
void Close(std::unique_ptr<wxFileConfig>& config) {
  wxLogNull quiet;
  config.reset();
}

}  // namespace

QuickSaveSlots::QuickSaveSlots(Context context) : c(std::move(context)) {}

std::unique_ptr<wxFileConfig> QuickSaveSlots::Open(const wxString& classId) const {
  return quicksave::OpenSlotFile(classId, c.dataFolder, c.pluginFolder);
}

void QuickSaveSlots::LoadSlotNames() {
  if (!c.panel) return;
  const wxString id = c.selectedFilter ? c.selectedFilter() : wxString();
  std::unique_ptr<wxFileConfig> config = Open(id);
  for (int n = 1; n <= c.panel->GetSlotCount(); ++n) {
    wxString name;
    if (config) config->Read(wxString::Format("__SLOTNAME%d", n), &name, wxString());
    c.panel->SetSlotName(n, name);
  }
  c.panel->ClearCurrentSlot();
  c.panel->Refresh();
  Close(config);
}

void QuickSaveSlots::SaveSlot(int slot) {
  if (!c.panel || slot < 1 || slot > c.panel->GetSlotCount()) return;
  const wxString id = c.selectedFilter ? c.selectedFilter() : wxString();
  wxString name = c.panel->GetSlotName(slot);
  const int remembered = c.panel->GetCurrentSlot();
  c.panel->SetCurrentSlot(slot);

  const wxString title = Localizer::Translate("@VUROziz.Toolbar.QuickSaveSlotsCtrl.SaveDialog.Title");
  const wxString message = Localizer::Translate("@VUROziz.Toolbar.QuickSaveSlotsCtrl.SaveDialog.Message");
  for (;;) {
    wxString text = name;
    const int result = askText ? askText(c.parent, title, message, text)
                               : MessageDialog::AskText(c.parent, title, message, text);
    // Only the box's OK counts as consent; Escape, Cancel and the close box leave everything.
    if (result != dialogmsg::kOK && result != dialogmsg::kYes) {
      c.panel->SetCurrentSlot(remembered);
      return;
    }
    name = text;
    if (c.panel->IsValidName(name, slot)) break;
    wxString refusal = Localizer::Translate("@VUROziz.WarningsErrors.InvalidNameError");
    refusal.Replace("%s", name);  // plain replacement: the translated text is not a format
    dialogmsg::ShowError(c.parent, refusal);
    name = c.panel->GetSlotName(slot);
  }
  if (name.empty()) return;

  const wxString previous = c.panel->GetSlotName(slot);
  c.panel->SetSlotName(slot, name);
  bool written = false;
  {
    wxLogNull quiet;
    std::unique_ptr<wxFileConfig> config = Open(id);
    if (config) {
      config->Write(wxString::Format("__SLOTNAME%d", slot), name);
      if (c.store) c.store->WriteSlotToConfig(id, SlotText(slot), config.get());
      written = config->Flush();
    }
    Close(config);
  }
  if (!written) {
    // Nothing reached the file: the row must not show a slot that is not there.
    c.panel->SetSlotName(slot, previous);
    dialogmsg::ShowError(c.parent, Localizer::Translate("@VUROziz.WarningsErrors.QuickSaveWriteError"));
  }
}

void QuickSaveSlots::UseSlot(int slot) {
  const wxString id = c.selectedFilter ? c.selectedFilter() : wxString();
  if (slot != 0) {
    std::unique_ptr<wxFileConfig> config = Open(id);
    if (config && c.store) {
      c.store->ReadSlotFromConfig(id, SlotText(slot), config.get());
      // A slot file may hold any number: sliders are held to the panel's ranges, as the controls
      // show; a list's index and a check box's value stay as stored, for the filter's own rule.
      if (c.registry) panelranges::Hold(c.store, id, panelranges::Read(c.registry->GetUIDescription(id)), true);
    }
    Close(config);
  } else if (c.registry) {
    if (IPMFilterObject* filter = c.registry->GetFilterObject(id)) {
      IPM_CALL_UPDATEPARAMETER call{"Reset", nullptr, nullptr};
      filter->UpdateParameter(&call);
    }
  }
  if (c.refreshPreviews) c.refreshPreviews();
}

bool QuickSaveSlots::HandleRequest(const wxCommandEvent& event) {
  const wxString request = event.GetString();
  if (request == "QSS_SetCustomSlot") {
    SaveSlot(event.GetInt());
    return true;
  }
  if (request == "QSS_UseCustomSlot" || request == "QSS_UseDefaultSlot") {
    UseSlot(event.GetInt());
    return true;
  }
  return false;
}
