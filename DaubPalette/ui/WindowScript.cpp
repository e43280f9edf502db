// The palette window driven by a host's test script (pl::test::PluginCommands): a script line
// presses one of the window's buttons as a person's pointer would, picks a tab, moves the window,
// writes its picture or reports its state. Nothing calls it unless a test host sends commands.
#include <chrono>
#include <sstream>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/utils.h>

#include "BaseButton.h"
#include "DaubTool.h"
#include "NotebookDP.h"
#include "PaletteButtons.h"
#include "ScriptedDialogs.h"
#include "ToolkitEmbedding.h"
#include "WindowPicture.h"
#include "pl/plugin_commands.h"

namespace daub {

namespace {

// Whether a button reads that label: its whole label, or the shortened text a filter button
// shows when the whole one does not fit.
bool Reads(BaseButton* button, const wxString& label) {
  if (button->GetLabel() == label) return true;
  auto* filter = dynamic_cast<DPFilterButton*>(button);
  return filter && !label.empty() && filter->GetDisplayText() == label;
}

// The first shown button under root with that label.
BaseButton* FindButton(wxWindow* root, const wxString& label) {
  for (wxWindow* child : root->GetChildren()) {
    auto* button = dynamic_cast<BaseButton*>(child);
    if (button && button->IsShownOnScreen() && Reads(button, label)) return button;
    if (BaseButton* found = FindButton(child, label)) return found;
  }
  return nullptr;
}

// The first shown button under root with that identifier.
BaseButton* FindButtonById(wxWindow* root, int id) {
  for (wxWindow* child : root->GetChildren()) {
    auto* button = dynamic_cast<BaseButton*>(child);
    if (button && button->IsShownOnScreen() && button->GetId() == id) return button;
    if (BaseButton* found = FindButtonById(child, id)) return found;
  }
  return nullptr;
}

// A press and release at the button's centre, as the pointer gives them to the control.
void Press(BaseButton* button, bool right) {
  const wxPoint centre(button->GetSize().x / 2, button->GetSize().y / 2);
  const wxWeakRef<BaseButton> alive(button);
  for (wxEventType type : {right ? wxEVT_RIGHT_DOWN : wxEVT_LEFT_DOWN, right ? wxEVT_RIGHT_UP : wxEVT_LEFT_UP}) {
    if (!alive) return;
    wxMouseEvent e(type);
    e.SetPosition(centre);
    e.SetEventObject(button);
    e.SetId(button->GetId());
    e.m_leftDown = type == wxEVT_LEFT_DOWN;
    e.m_rightDown = type == wxEVT_RIGHT_DOWN;
    button->GetEventHandler()->ProcessEvent(e);
  }
  // Then the pointer moves on (to the document, to paint), and the button loses its hover look.
  if (alive) {
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    leave.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(leave);
  }
}

// One pass of the toolkit's work: native events, then what they queued.
void PumpToolkit() {
  if (!wxTheApp) return;
  PumpEmbeddedEvents(wxTheApp);
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
  wxTheApp->ProcessPendingEvents();
}

// A line that acts on the window waits, as a person's hand would, until the window is on the
// screen and painted and the toolkit has nothing left to do: a press on a window that is not
// mapped yet cannot take the pointer. False when that does not happen within 20 s. A window that
// is not meant to be shown is not waited for (the line then finds nothing shown to act on).
bool SettleBeforeActing(wxWindow* window) {
  PumpToolkit();
  if (!window->IsShownOnScreen()) return true;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(20);
  bool painted = false;
  const wxWeakRef<wxWindow> alive(window);
  auto onPaint = [&painted](wxPaintEvent& e) {
    painted = true;
    e.Skip();
  };
  window->Bind(wxEVT_PAINT, onPaint);
  // Asks for a paint; it arrives only once the window is mapped.
  window->Refresh();
  while (alive && Clock::now() < end) {
    PumpToolkit();
    if (painted && !wxTheApp->HasPendingEvents()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (alive) window->Unbind(wxEVT_PAINT, onPaint);
  if (!painted) return false;
  PumpToolkit();
  return true;
}

std::string Handler(const std::string& line, void* context) {
  try {
    return static_cast<DaubTool*>(context)->ScriptCommand(line);
  } catch (...) {
    return "error: the command failed";
  }
}

}  // namespace

// A filter button of that label on a tab that is not shown: a person picks its tab first, as here.
BaseButton* DaubTool::ShowFilterButton(const wxString& label) {
  for (DPFilterButton* button : filterButtons) {
    if (!button || !Reads(button, label)) continue;
    const auto ref = buttonRefs.find(button->GetId());
    if (ref == buttonRefs.end() || ref->second.section < 0 || size_t(ref->second.section) >= sections.size()) continue;
    const SectionRecord* section = sections[size_t(ref->second.section)];
    auto* strip = dynamic_cast<NotebookPanelDP*>(section->tabStrip);
    if (!strip) continue;
    int32_t f = ref->second.filter;
    size_t t = 0;
    while (t < section->tabFilterCounts.size() && f >= section->tabFilterCounts[t]) f -= section->tabFilterCounts[t++];
    if (t >= section->tabCaptions.size()) continue;
    strip->SetSelection(int(t));
    Layout();
    // The page was hidden until now: its buttons get their display windows (which a press needs to
    // hold the pointer) when the toolkit next runs.
    for (int i = 0; i < 100 && button->IsShownOnScreen() && !button->GTKGetDrawingWindow(); ++i) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
    if (button->IsShownOnScreen() && button->GTKGetDrawingWindow()) return button;
  }
  return nullptr;
}

void DaubTool::RegisterScriptCommands(bool on) {
  if (on)
    pl::test::PluginCommands::SetHandler(Handler, this);
  else
    pl::test::PluginCommands::SetHandler(nullptr, nullptr);
}

std::string DaubTool::ScriptCommand(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  std::string rest;
  std::getline(in, rest);
  rest.erase(0, rest.find_first_not_of(' '));
  const wxString arg = wxString::FromUTF8(rest);

  if ((verb == "click" || verb == "right-click" || verb == "tab") && !SettleBeforeActing(this))
    return "error: the palette was not shown and painted within 20 s";
  if (verb == "click" || verb == "right-click") {
    BaseButton* button = FindButton(this, arg);
    if (!button) button = ShowFilterButton(arg);
    if (!button) return "error: no button \"" + rest + "\" is shown";
    if (!button->IsEnabled()) return "error: the button \"" + rest + "\" is disabled";
    Press(button, verb == "right-click");
    // What the press started (a filter run, a question) has run; let the window settle.
    wxTheApp->ProcessPendingEvents();
    return "state " + std::to_string(state);
  }
  if (verb == "close" && rest.empty()) {
    // The close box of the window's title bar, as a person's pointer presses it.
    if (!SettleBeforeActing(this)) return "error: the palette was not shown and painted within 20 s";
    BaseButton* box = FindButtonById(this, wxID_CANCEL);
    if (!box) return "error: the palette shows no close box";
    Press(box, false);
    wxTheApp->ProcessPendingEvents();
    return IsShown() ? "shown" : "closed";
  }
  if (verb == "shown" && rest.empty()) return IsShown() ? "shown" : "closed";
  if (verb == "tab") {
    for (SectionRecord* section : sections) {
      auto* strip = dynamic_cast<NotebookPanelDP*>(section->tabStrip);
      if (!strip) continue;
      for (size_t t = 0; t < section->tabCaptions.size(); ++t)
        if (section->tabCaptions[t] == arg) {
          strip->SetSelection(int(t));
          Layout();
          return "tab " + rest;
        }
    }
    return "error: no tab \"" + rest + "\"";
  }
  if (verb == "geometry") {
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(rest.c_str(), "%d %d %d %d", &x, &y, &w, &h) != 4) return "error: geometry takes X Y WIDTH HEIGHT";
    SetSize(x, y, w, h, wxSIZE_USE_EXISTING);
    return "geometry done";
  }
  if (verb == "picture") {
    if (rest.empty()) return "error: picture takes a file name";
    if (!IsShownOnScreen()) return "error: the palette is not shown";
    Layout();
    const wxBitmap picture = PaintWindowPicture(this);
    // Whole or not at all, as the host writes its images: a full disk is an error, never a
    // truncated picture.
    std::string error;
    if (!picture.IsOk() || !WritePicture(picture.ConvertToImage(), rest, &error))
      return "error: " + (error.empty() ? "cannot write " + rest : error);
    return "picture " + rest;
  }
  if (verb == "state" && rest.empty()) {
    std::ostringstream out;
    out << "state " << state << " section " << currentSection << " filter " << currentFilter << " favourites ";
    bool first = true;
    for (size_t s = 0; s < sections.size(); ++s) {
      const int32_t from = FirstPosition(int32_t(s)) + sectionFilterCounts[s];
      for (int32_t k = 0; k < sections[s]->favoriteCount; ++k) {
        if (size_t(from + k) >= filterButtons.size()) break;
        out << (first ? "" : ",") << filterButtons[size_t(from + k)]->GetFullLabel().utf8_string();
        first = false;
      }
    }
    const wxRect r = GetRect();
    out << " geometry " << r.x << "," << r.y << "," << r.width << "," << r.height;
    // The page the current section's strip shows, by its caption.
    if (currentSection >= 0 && size_t(currentSection) < sections.size()) {
      const SectionRecord* section = sections[size_t(currentSection)];
      if (auto* strip = dynamic_cast<NotebookPanelDP*>(section->tabStrip)) {
        const int shown = strip->GetSelection();
        if (shown >= 0 && size_t(shown) < section->tabCaptions.size())
          out << " tab " << section->tabCaptions[size_t(shown)].utf8_string();
      }
    }
    return out.str();
  }
  return "error: unknown command \"" + line + "\"";
}

}  // namespace daub
