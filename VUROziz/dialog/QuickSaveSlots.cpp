#include "QuickSaveSlots.h"

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include "DialogMessages.h"
#include "FoldPanel.h"
#include "DynamicParametersHostIPM.h"
#include "IPMFilterRegistry.h"
#include "Localizer/Localizer.h"
#include "MessageDialog.h"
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
constexpr wxFileOffset kMaxSlotFileBytes = 16 << 20;

// The file's text as UTF-8 with every byte that is not part of a valid sequence (and every NUL)
// replaced by U+FFFD, so that one damaged byte costs one character, not the file.
std::string SanitisedUtf8(const std::string& in) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(in.size());
  size_t i = in.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (i < in.size()) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    size_t len = 0;
    if (c >= 0x01 && c < 0x80) len = 1;
    else if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) len = 3;
    else if (c >= 0xF0 && c <= 0xF4) len = 4;
    bool ok = len > 0 && i + len <= in.size();
    for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
    if (ok && len >= 3) {
      const unsigned char d = static_cast<unsigned char>(in[i + 1]);
      ok = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0) && !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
    }
    if (ok) {
      out.append(in, i, len);
      i += len;
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

// A line whose key is empty (nothing but blanks and backslashes before its '=') is kept as a
// comment: the toolkit's parser cannot hold an entry without a name.
std::string WithoutKeylessEntries(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    const size_t first = line.find_first_not_of(" \t\\");
    if (first != std::string::npos && line[first] == '=') out += ';';
    out += line;
    start = end;
  }
  return out;
}

// The configuration over one slot file. It reads the file itself (see SanitisedUtf8) and writes it
// back whole through a temporary file beside it when something was written: at Flush, or when it
// is deleted.
class SlotFileConfig : public wxFileConfig {
 public:
  SlotFileConfig(wxInputStream& text, const wxString& path_) : wxFileConfig(text, wxConvUTF8), path(path_) {}
  ~SlotFileConfig() override {
    wxLogNull quiet;
    Flush();
  }

  bool Flush(bool = false) override {
    if (!dirty) return true;
    wxLogNull quiet;
    wxTempFileOutputStream out(path);
    if (!out.IsOk() || !Save(out, wxConvUTF8) || !out.Commit()) {
      out.Discard();
      return false;
    }
    dirty = false;
    return true;
  }

 protected:
  bool DoWriteString(const wxString& key, const wxString& value) override {
    dirty = true;
    return wxFileConfig::DoWriteString(key, value);
  }

 private:
  wxString path;
  bool dirty = false;
};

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
    wxCopyFile(pluginFolder + "/config/" + shortName + ".qss", file, true);

  std::string bytes;
  if (wxFileName::Exists(file, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW)) {
    wxFFile in;
    if (wxFileName::FileExists(file) && in.Open(file, "rb")) {
      const wxFileOffset length = in.Length();
      if (length < 0 || length > kMaxSlotFileBytes) return nullptr;
      bytes.resize(size_t(length));
      if (length > 0 && in.Read(&bytes[0], size_t(length)) != size_t(length)) return nullptr;
    } else if (!wxFileName::Exists(file, wxFILE_EXISTS_SYMLINK | wxFILE_EXISTS_NO_FOLLOW)) {
      return nullptr;  // something that is not a file (a folder, a device) or cannot be read
    }
  }
  const std::string text = WithoutKeylessEntries(SanitisedUtf8(bytes));
  wxMemoryInputStream stream(text.data(), text.size());
  auto config = std::make_unique<SlotFileConfig>(stream, file);
  // Names and values come back exactly as written: "$HOME" in a name is not a variable.
  config->SetExpandEnvVars(false);
  return config;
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
    if (config && c.store) c.store->ReadSlotFromConfig(id, SlotText(slot), config.get());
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
