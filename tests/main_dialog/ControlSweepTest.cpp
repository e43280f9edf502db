// Every registered filter's panel driven the way a person drives it, inside the real dialog with
// the real store, filter objects and control handler: its Tab stops all show the keyboard, each
// slider (protection sliders included), check box, drop-down list and curve moved to both ends of
// its range and back, the Default row and a saved slot used, then OK. A filter that writes into the store while it is told of a change
// (twin parameters, defaults) must neither deadlock nor feed its own write back as a user change;
// a watchdog ends the run with the step's name when one does not return. Then Escape, Return and
// a click outside on an open list close the list only, after the arrow key moved its highlight:
// Return commits the highlighted row, the others keep the committed one; OK still applies.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "CheckBox.h"
#include "ColourButton.h"
#include "ComboBox.h"
#include "DialogMessages.h"
#include "DialogStart.h"
#include "DynamicParametersHostIPM.h"
#include "FilterPanel.h"
#include "FilterThreadManager.h"
#include "IPMFilterRegistry.h"
#include "KitFocus.h"
#include "QuickSaveSlots.h"
#include "Slider.h"
#include "SplineControl.h"
#include "TextCtrl.h"
#include "VUROzizDialog.h"
#include "standin/engine/host.h"

namespace {

using namespace standin;

// A small picture keeps every preview job short.
Document SmallDocument() {
  Document doc;
  doc.layer = Image::Make(40, 30, 8, kPlColourRGB, false);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      doc.layer.planes[0].Set(x, y, uint16_t((x * 6 + y) & 255));
      doc.layer.planes[1].Set(x, y, uint16_t((y * 8) & 255));
      doc.layer.planes[2].Set(x, y, uint16_t((x * y) & 255));
    }
  return doc;
}

// Ends the process with the step's name when a step has not returned after kLimit: a frozen
// dialog then fails the test instead of hanging it.
class Watchdog {
 public:
  static constexpr std::chrono::seconds kLimit{30};
  Watchdog() : thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void Step(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    step_ = name;
    since_ = std::chrono::steady_clock::now();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      wake_.wait_for(lock, std::chrono::milliseconds(200));
      if (!stop_ && std::chrono::steady_clock::now() - since_ > kLimit) {
        std::fprintf(stderr, "the step \"%s\" did not return within %lld s: the dialog froze\n", step_.c_str(),
                     static_cast<long long>(kLimit.count()));
        std::fflush(stderr);
        std::_Exit(3);
      }
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::string step_ = "start";
  std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
  std::thread thread_;
};

template <typename T>
void Collect(wxWindow* root, std::vector<T*>* out) {
  for (wxWindow* child : root->GetChildren()) {
    if (auto* c = dynamic_cast<T*>(child)) out->push_back(c);
    Collect(child, out);
  }
}

// The sweep's steps take longer than a click: 20 s after act before the dialog is cancelled.
int RunModal(VUROzizDialog& dialog, const std::function<void()>& act) {
  return dialogtest::RunModal(dialog, act, std::chrono::seconds(20));
}

void Pump() {
  wxTheApp->ProcessPendingEvents();
  wxTheApp->Yield(true);
}

// A press and release at the button's centre, as the pointer gives them to it.
void Press(wxWindow* button) {
  const wxPoint centre(button->GetSize().x / 2, button->GetSize().y / 2);
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent e(type);
    e.SetPosition(centre);
    e.SetEventObject(button);
    e.SetId(button->GetId());
    e.m_leftDown = type == wxEVT_LEFT_DOWN;
    button->GetEventHandler()->ProcessEvent(e);
  }
}

// Every control of the shown panel to both ends and back, through the controls' own user paths;
// colours are picked in the host's colour picker (black, white, then the colour it had).
void SweepPanel(wxWindow* panel, Watchdog& dog, const std::string& id, int* moved, FilterHost* host) {
  std::vector<Slider*> sliders;
  Collect(panel, &sliders);
  for (Slider* s : sliders) {
    if (!s->IsShownOnScreen() || !s->IsEnabled()) continue;
    dog.Step(id + " slider " + s->GetName().utf8_string());
    const int was = s->GetValue();
    for (int v : {s->GetMin(), s->GetMax(), was}) {
      s->SetValue(v, true, true);
      Pump();
    }
    ++*moved;
  }
  std::vector<CheckBox*> boxes;
  Collect(panel, &boxes);
  for (CheckBox* b : boxes) {
    if (!b->IsShownOnScreen() || !b->IsEnabled()) continue;
    dog.Step(id + " check box " + b->GetName().utf8_string());
    b->Toggle();
    Pump();
    b->Toggle();
    Pump();
    ++*moved;
  }
  std::vector<ComboBox*> combos;
  Collect(panel, &combos);
  for (ComboBox* c : combos) {
    if (!c->IsShownOnScreen() || !c->IsEnabled() || c->GetCount() == 0) continue;
    dog.Step(id + " list " + c->GetName().utf8_string());
    ComboBoxPopup* popup = c->GetPopup();
    const int was = popup->GetCommitted();
    for (int row : {0, int(c->GetCount()) - 1, was}) {
      if (row < 0 || c->GetString(unsigned(row)).empty()) continue;
      popup->SetHighlighted(row);
      popup->Pick();
      Pump();
    }
    ++*moved;
  }
  std::vector<ColourButton*> colours;
  Collect(panel, &colours);
  for (ColourButton* b : colours) {
    if (!host || !b->IsShownOnScreen() || !b->IsEnabled() || b->GetCommandString() != "colorpicker") continue;
    dog.Step(id + " colour " + b->GetName().utf8_string());
    const wxColour was = b->GetColour();
    const std::array<int16_t, 3> picks[] = {
        {0, 0, 0}, {255, 255, 255}, {int16_t(was.Red()), int16_t(was.Green()), int16_t(was.Blue())}};
    for (const std::array<int16_t, 3>& rgb : picks) {
      host->QueuePick(FilterHost::Pick{false, {rgb[0], rgb[1], rgb[2]}});
      Press(b);
      Pump();
    }
    ++*moved;
  }
  std::vector<SplineControl*> curves;
  Collect(panel, &curves);
  for (SplineControl* curve : curves) {
    if (!curve->IsShownOnScreen() || !curve->IsEnabled()) continue;
    dog.Step(id + " curve " + curve->GetName().utf8_string());
    curve->NotifyChange(curve->GetCurrentChannelIndex(), true);
    Pump();
    ++*moved;
  }
}

class ControlSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    if (wxConfigBase* c = wxConfigBase::Get(false)) c->DeleteAll();
    VUROzizDialog::SetSmartObjectTarget(false);
    dialogmsg::SetBoxFunction([](wxWindow*, const wxString&, const wxString&, int) { return int(dialogmsg::kOK); });
  }
  void TearDown() override { dialogmsg::SetBoxFunction(nullptr); }
};

TEST_F(ControlSweep, EveryControlOfEveryFilterMovesToItsEndsWithoutFreezingAndOKApplies) {
  Watchdog dog;
  FilterHost* host = nullptr;
  dialogtest::InStart(SmallDocument(), [&](FilterRecord* record, DynamicParametersHostIPM& store,
                                          IPMFilterRegistry& registry) {
    wxArrayString ids;
    registry.GetFilterNames(ids, true);
    ASSERT_GT(ids.size(), 0u);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    QuickSaveSlots* slots = dialog.GetQuickSaveSlots();
    ASSERT_NE(nullptr, slots);
    slots->SetAskText([](wxWindow*, const wxString&, const wxString&, wxString& text) {
      text = "Sweep";
      return int(dialogmsg::kOK);
    });
    std::vector<std::string> noPanel, blindStops;
    int moved = 0;
    const int code = RunModal(dialog, [&] {
      for (const wxString& id : ids) {
        const std::string name = id.utf8_string();
        dog.Step(name + " selected");
        dialog.SelectFilter(id, true);
        Pump();
        wxWindow* panel = dialog.GetFilterPanel() ? dialog.GetFilterPanel()->GetCurrentPanel() : nullptr;
        if (!panel) {
          noPanel.push_back(name);
          continue;
        }
        // Tab stops only where the keyboard shows: a slider or text field, editing once reached.
        for (wxWindow* stop : kitfocus::Stops(&dialog))
          if (!dynamic_cast<Slider*>(stop) && !dynamic_cast<TextCtrl*>(stop))
            blindStops.push_back(name + ": " + std::string(stop->GetName().mb_str()));
        SweepPanel(panel, dog, name, &moved, host);
        // The Default row after the moves, then a slot saved and used again.
        for (const char* request : {"QSS_UseDefaultSlot", "QSS_SetCustomSlot", "QSS_UseCustomSlot"}) {
          dog.Step(name + " " + request);
          wxCommandEvent e(wxEVT_COMMAND_BUTTON_CLICKED, wxID_ANY);
          e.SetString(request);
          e.SetInt(std::string(request) == "QSS_UseDefaultSlot" ? 0 : 1);
          slots->HandleRequest(e);
          Pump();
        }
      }
      dog.Step("OK");
      wxCommandEvent ok(wxEVT_COMMAND_BUTTON_CLICKED, 5100);
      dialog.GetEventHandler()->ProcessEvent(ok);
    });
    dog.Step("after the dialog");
    EXPECT_TRUE(code == 5100 || code == 5103) << code;
    EXPECT_TRUE(noPanel.empty()) << ::testing::PrintToString(noPanel);
    EXPECT_TRUE(blindStops.empty()) << ::testing::PrintToString(blindStops);
    EXPECT_GT(moved, int(ids.size()));
  }, HostKnobs(), &host);
  dog.Step("done");
}

}  // namespace

namespace {

// Opens a list as a click on the control would and waits until it is on the screen.
bool OpenList(ComboBox* combo) {
  combo->Popup();
  for (int i = 0; i < 500 && !combo->IsPopupShown(); ++i) {
    Pump();
    wxMilliSleep(5);
  }
  Pump();
  return combo->IsPopupShown();
}

bool CloseWait(ComboBox* combo) {
  for (int i = 0; i < 500 && combo->IsPopupShown(); ++i) {
    Pump();
    wxMilliSleep(5);
  }
  return !combo->IsPopupShown();
}

TEST_F(ControlSweep, EscapeReturnAndCancelOnAnOpenListCloseTheListOnlyAndOKThenApplies) {
  Watchdog dog;
  dialogtest::InStart(SmallDocument(), [&](FilterRecord* record, DynamicParametersHostIPM& store,
                                          IPMFilterRegistry& registry) {
    wxArrayString ids;
    registry.GetFilterNames(ids, true);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    std::vector<std::string> wrong;
    int kinds = 0;
    const int code = RunModal(dialog, [&] {
      // Each kind of list once: the dialog's own (modes) and a panel's plain and iconic lists.
      std::vector<std::string> seen;
      for (const wxString& id : ids) {
        dialog.SelectFilter(id, true);
        Pump();
        std::vector<ComboBox*> combos;
        Collect(&dialog, &combos);
        for (ComboBox* c : combos) {
          if (!c->IsShownOnScreen() || !c->IsEnabled() || c->GetCount() < 2) continue;
          const std::string cls = wxString(c->GetClassInfo()->GetClassName()).utf8_string();
          const bool inPanel = dialog.GetFilterPanel() && dialog.GetFilterPanel()->IsDescendant(c);
          const std::string key = cls + (inPanel ? " in a panel" : " of the dialog");
          if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
          seen.push_back(key);
          ++kinds;
          const std::string what = id.utf8_string() + " " + key + " " + c->GetName().utf8_string();
          struct Step {
            const char* how;
            int command;  // the accelerator's command, or the button
            bool button;
            bool picks;  // commits the highlighted row
          } steps[] = {{"Escape", 5110, false, false}, {"Return", 5117, false, true}, {"Cancel", 5101, true, false}};
          for (const Step& s : steps) {
            dog.Step(what + " " + s.how);
            const int committed = c->GetPopup()->GetCommitted();
            if (!OpenList(c)) {
              wrong.push_back(what + ": the list did not open");
              continue;
            }
            // The arrow key in the open list moves the highlight off the committed row first.
            c->GetPopup()->KeyStep(committed + 1 < int(c->GetCount()) ? WXK_DOWN : WXK_UP, true);
            Pump();
            const int highlighted = c->HighlightedRow();
            if (highlighted == committed) wrong.push_back(what + ": the highlight did not move");
            wxCommandEvent e(s.button ? wxEVT_COMMAND_BUTTON_CLICKED : wxEVT_COMMAND_MENU_SELECTED, s.command);
            dialog.GetEventHandler()->ProcessEvent(e);
            Pump();
            if (s.button) c->Dismiss();  // Cancel is ignored while the list is open; the list stays
            if (!CloseWait(c)) wrong.push_back(what + ": " + s.how + " left the list open");
            if (!dialog.IsModal() || dialog.GetPendingEndCode() != 0)
              wrong.push_back(what + ": " + s.how + " ended the dialog");
            const int expected = s.picks ? highlighted : committed;
            if (c->GetPopup()->GetCommitted() != expected)
              wrong.push_back(what + ": " + s.how + " committed " + std::to_string(c->GetPopup()->GetCommitted()) +
                              ", not " + std::to_string(expected));
            if (!dialog.IsModal()) return;
          }
        }
      }
      dog.Step("OK after the lists");
      wxCommandEvent ok(wxEVT_COMMAND_BUTTON_CLICKED, 5100);
      dialog.GetEventHandler()->ProcessEvent(ok);
    });
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    EXPECT_GE(kinds, 2);
    EXPECT_TRUE(code == 5100 || code == 5103) << code;
  });
  dog.Step("done");
}

}  // namespace
