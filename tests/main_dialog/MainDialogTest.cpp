// The main dialog over a photograph in the stand-in host, with the module's filters: its end
// codes, the end held while a preview job runs, its minimum size, its destruction with a job
// running, filter selection and the preview hand-over, the filter browser and name panel, and the
// histogram views refreshed after a job.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "DialogButtonPanel.h"
#include "DialogMessages.h"
#include "DynamicParametersHostIPM.h"
#include "FilterBrowser.h"
#include "FilterGeometry.h"
#include "FilterPanel.h"
#include "FoldPanel.h"
#include "ComboBox.h"
#include "PreviewControlPanel.h"
#include "FilterThreadManager.h"
#include "HistogramDisplay.h"
#include "IPMFilterRegistry.h"
#include "IconicButton.h"
#include "Navigator.h"
#include "Notebook.h"
#include "Preview.h"
#include "PreviewBufferFiltered.h"
#include "PreviewBufferPS.h"
#include "PreviewImageSource.h"
#include "QuickSaveSlotPanel.h"
#include "ControlPointOverlay.h"
#include "ControlPointParams.h"
#include "ParamValueTypes.h"
#include "RoundEdgeControl.h"
#include "ShadowLabel.h"
#include "EditText.h"
#include "KitFocus.h"
#include "Slider.h"
#include "TabItem.h"
#include "VUROzizApp.h"
#include "VUROzizDialog.h"
#include "DialogStart.h"
#include "LongDoubleClickTime.h"
#include "ToolkitTestRun.h"
#include "standin/engine/host.h"
#include "standin/handles.h"

namespace {

using namespace standin;

Document Sample() { return dialogtest::SampleDocument(); }

bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  return dialogtest::PumpUntil(done, milliseconds);
}

// Inside a Start call of the stand-in host: the store, the module's registry and the record.
class MainDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    if (wxConfigBase* c = wxConfigBase::Get(false)) c->DeleteAll();
    VUROzizDialog::SetSmartObjectTarget(false);
    dialogmsg::SetBoxFunction([this](wxWindow*, const wxString&, const wxString& message, int) {
      boxes.push_back(message);
      return int(dialogmsg::kOK);
    });
  }
  void TearDown() override { dialogmsg::SetBoxFunction(nullptr); }

  void InStart(const dialogtest::StartBody& body, const HostKnobs& knobs = HostKnobs(), FilterHost** seen = nullptr,
               const Document* document = nullptr) {
    dialogtest::InStart(document ? *document : Sample(), body, knobs, seen);
  }

  static int RunModal(VUROzizDialog& dialog, const std::function<void()>& act) {
    return dialogtest::RunModal(dialog, act);
  }

  static void Click(VUROzizDialog& dialog, int id) {
    wxCommandEvent e(wxEVT_COMMAND_BUTTON_CLICKED, id);
    dialog.GetEventHandler()->ProcessEvent(e);
  }

  std::vector<wxString> boxes;
};

TEST_F(MainDialog, ButtonsEndWithTheirCodes) {
  struct Case {
    const char* what;
    int button;
    long layer;
    bool disableBrush;
    int code;
  } cases[] = {{"OK, new layer on", 5100, 1, false, 5103}, {"OK, new layer off", 5100, 0, false, 5100},
               {"OK, brush disabled", 5100, 1, true, 5100}, {"Cancel", 5101, 1, false, 5101},
               {"Brush", 5102, 1, false, 5102}};
  for (const Case& c : cases) {
    InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
      wxConfigBase::Get()->Write("Layer", c.layer);
      store.SetBool("disable_brush", c.disableBrush, false);
      VUROzizDialog dialog(nullptr, &store, record, &registry);
      EXPECT_EQ(!c.disableBrush, wxWindow::FindWindowById(5102, &dialog) != nullptr) << c.what;
      const int code = RunModal(dialog, [&] { Click(dialog, c.button); });
      EXPECT_EQ(c.code, code) << c.what;
    });
  }
}

TEST_F(MainDialog, ASmartObjectTargetHidesTheBrushAndWarnsUntilToldNotTo) {
  HostKnobs smart;
  smart.smartObject = true;
  FilterHost* host = nullptr;
  int answer = dialogmsg::kYesNotAgain;
  dialogmsg::SetBoxFunction([&](wxWindow*, const wxString&, const wxString& message, int style) {
    boxes.push_back(message);
    EXPECT_EQ(1, style);
    return answer;
  });
  for (int run = 0; run < 2; ++run)
    InStart(
        [&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
          VUROzizDialog dialog(nullptr, &store, record, &registry);
          EXPECT_TRUE(VUROzizDialog::IsSmartObjectTarget());
          EXPECT_EQ(nullptr, wxWindow::FindWindowById(5102, &dialog));
          EXPECT_EQ(5100, RunModal(dialog, [&] { Click(dialog, 5100); }));  // "Layer" is 1
        },
        smart, &host);
  EXPECT_EQ(1u, boxes.size());  // the second dialog does not warn again
  EXPECT_FALSE(wxConfigBase::Get()->ReadBool("showWarningSmartObject", true));
  // A plain layer: the check answers no.
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    EXPECT_FALSE(VUROzizDialog::IsSmartObjectTarget());
  });
}

TEST_F(MainDialog, KeysPickToolsStartPlacementAndEscapeEndsTheToolBeforeTheDialog) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    auto menu = [&](int id) {
      wxCommandEvent e(wxEVT_COMMAND_MENU_SELECTED, id);
      dialog.GetEventHandler()->ProcessEvent(e);
    };
    bool toolEnded = false, openAfterFirst = false;
    const int code = RunModal(dialog, [&] {
      menu(1011);  // 'h': the hand
      EXPECT_EQ(2, dialog.GetControlPanel()->GetTool());
      menu(1010);  // 'a' without Command: the arrow
      EXPECT_EQ(0, dialog.GetControlPanel()->GetTool());
      menu(1021);  // Command+Shift+A: placing a control point
      EXPECT_EQ(dialog.GetSelectedFilter() + ".BtnAddSelectionCP100", dialog.GetActivePlacementButton());
      EXPECT_TRUE(dialog.GetPreview()->IsCustomToolActive());
      menu(5110);  // Escape ends the tool only
      toolEnded = !dialog.GetPreview()->IsCustomToolActive();
      openAfterFirst = dialog.IsModal() && dialog.GetPendingEndCode() == 0;
      menu(5110);  // a second Escape cancels
    });
    EXPECT_TRUE(toolEnded);
    EXPECT_TRUE(openAfterFirst);
    EXPECT_EQ(5101, code);
  });
}

// Keys typed on the display reach the dialog with the filter list hidden, from the start by the
// preference or by a double-click on a filter's name: the hidden list must not keep the focus.
TEST_F(MainDialog, KeysWorkWithTheFilterListHiddenFromTheStartOrByADoubleClick) {
  struct Case {
    bool hiddenAtStart;
    int endKey, code;
  } cases[] = {{true, WXK_ESCAPE, 5101}, {true, WXK_RETURN, 5103}, {false, WXK_ESCAPE, 5101},
               {false, WXK_RETURN, 5103}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hiddenAtStart ? "hidden at the start" : "hidden by a double-click") + ", ends with " +
                 (c.endKey == WXK_ESCAPE ? "Escape" : "Return"));
    if (wxConfigBase* prefs = wxConfigBase::Get(false)) {
      prefs->DeleteAll();
      if (c.hiddenAtStart) prefs->Write("ShowFilterbrowser", 0L);
    }
    InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
      VUROzizDialog dialog(nullptr, &store, record, &registry);
      wxUIActionSimulator sim;
      // The two clicks make a double click however late a loaded machine delivers the second.
      const tavtest::LongDoubleClickTime longDoubleClick;
      ASSERT_TRUE(longDoubleClick.Active());
      // Until the display reports the pointer there; the move is sent again every second.
      auto pointTo = [&](wxWindow* w, const wxPoint& client) {
        const wxPoint screen = w->ClientToScreen(client);
        auto resend = std::chrono::steady_clock::now();
        return PumpUntil([&] {
          if (wxGetMousePosition() == screen) return true;
          if (std::chrono::steady_clock::now() >= resend) {
            sim.MouseMove(screen);
            resend = std::chrono::steady_clock::now() + std::chrono::seconds(1);
          }
          return false;
        }, 30000);
      };
      std::vector<std::string> missed;
      bool hidden = false, fittedAtFirst = false;
      const int code = RunModal(dialog, [&] {
        if (!c.hiddenAtStart) {
          VUROzizFilterbrowser* browser = dialog.GetBrowser();
          ASSERT_TRUE(PumpUntil([&] { return browser->GetTextRects().size() > 2; }));
          ASSERT_TRUE(pointTo(browser, browser->GetTextRects()[2].GetPosition() + wxPoint(4, 4)));
          sim.MouseDblClick();
          PumpUntil([&] { return !dialog.GetBrowserPanel()->IsShown(); }, 30000);
        }
        hidden = !dialog.GetBrowserPanel()->IsShown() && !dialog.GetCategoryTabs()->IsShown();
        fittedAtFirst = dialog.GetPreview()->GetZoomMode() == 1 && dialog.GetControlPanel()->GetTool() == 0;
        // The pointer rests on the control bar; nothing is clicked.
        ASSERT_TRUE(pointTo(&dialog, wxPoint(4, 4)));
        struct Key {
          int code, modifiers;
          const char* name;
          std::function<bool()> done;
        } keys[] = {
            {'h', wxMOD_NONE, "h", [&] { return dialog.GetControlPanel()->GetTool() == 2; }},
            {'z', wxMOD_NONE, "z", [&] { return dialog.GetControlPanel()->GetTool() == 1; }},
            {'a', wxMOD_NONE, "a", [&] { return dialog.GetControlPanel()->GetTool() == 0; }},
            {'=', wxMOD_CONTROL, "Ctrl+=", [&] { return dialog.GetPreview()->GetZoomMode() == 0; }},
            {'0', wxMOD_CONTROL, "Ctrl+0", [&] { return dialog.GetPreview()->GetZoomMode() == 1; }},
        };
        for (const Key& k : keys) {
          sim.Char(k.code, k.modifiers);
          if (!PumpUntil(k.done, 30000)) missed.push_back(k.name);
        }
        sim.Char(c.endKey);
        PumpUntil([&] { return !dialog.IsModal() || dialog.GetPendingEndCode() != 0; }, 30000);
      });
      EXPECT_TRUE(hidden);
      EXPECT_TRUE(fittedAtFirst);  // so that each key below has something to change
      EXPECT_TRUE(missed.empty()) << ::testing::PrintToString(missed);
      EXPECT_EQ(c.code, code);
    });
  }
}

TEST_F(MainDialog, ZoomKeysStepThroughThePreviewsZoomTableAndTheControlBarFollows) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    struct Step {
      int command;
      int mode, num, denom;  // the preview's zoom mode and scale afterwards
    };
    // The table is fit, 1:1, 3:1; steps stop at its ends.
    const Step steps[] = {{1006, 0, 1, 1}, {5111, 0, 3, 1}, {5115, 0, 3, 1}, {5113, 0, 1, 1}, {5114, 1, 0, 0},
                          {5113, 1, 0, 0}, {1006, 0, 1, 1}, {5112, 0, 3, 1}, {1005, 1, 0, 0}};
    std::vector<std::string> wrong;
    RunModal(dialog, [&] {
      for (const Step& s : steps) {
        wxCommandEvent e(wxEVT_COMMAND_MENU_SELECTED, s.command);
        dialog.GetEventHandler()->ProcessEvent(e);
        Preview* p = dialog.GetPreview();
        int num = -1, denom = -1;
        p->GetScale(&num, &denom);
        const int mode = p->GetZoomMode();
        const bool scaleOk = mode == 1 || (num == s.num && denom == s.denom);
        if (mode != s.mode || !scaleOk || dialog.GetControlPanel()->GetZoom() != s.mode)
          wrong.push_back(std::to_string(s.command) + ": mode " + std::to_string(mode) + " scale " +
                          std::to_string(num) + "/" + std::to_string(denom));
      }
      Click(dialog, 5101);
    });
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
  });
}

TEST_F(MainDialog, TheWorkingIndicatorShowsWhileAJobRunsAndModifierKeysReachThePreview) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    bool idleShown = true, busyShown = false, spaceHeld = false, spaceReleased = false;
    const int code = RunModal(dialog, [&] {
      idleShown = dialog.GetPreview()->IsWorkingIndicatorShown();
      dialog.UpdatePreview(true);
      busyShown = dialog.GetThreadManager()->IsBusy() && dialog.GetPreview()->IsWorkingIndicatorShown();
      // What the application's key filter sends.
      SendPreviewModifierKeys(dialog.GetPreview(), kModifierSpace);
      spaceHeld = dialog.GetPreview()->IsSpaceHeld();
      SendPreviewModifierKeys(dialog.GetPreview(), 0);
      spaceReleased = !dialog.GetPreview()->IsSpaceHeld();
      Click(dialog, 5101);  // held until the job is done
    });
    EXPECT_FALSE(idleShown);
    EXPECT_TRUE(busyShown);
    EXPECT_TRUE(spaceHeld);
    EXPECT_TRUE(spaceReleased);
    EXPECT_EQ(5101, code);
    EXPECT_FALSE(dialog.GetPreview()->IsWorkingIndicatorShown());
  });
}

TEST_F(MainDialog, AnEndIsHeldUntilTheRunningJobFinishesAndASecondEndIsIgnored) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    bool wasBusy = false, stillOpen = false;
    int pending = 0;
    const int code = RunModal(dialog, [&] {
      // A parameter change queues the visible tiles: a worker runs one, and its completion waits
      // in the event queue until this handler returns.
      dialog.UpdatePreview(true);
      wasBusy = dialog.GetThreadManager()->IsBusy();
      Click(dialog, 5101);
      Click(dialog, 5100);
      Click(dialog, 5102);
      stillOpen = dialog.IsModal();
      pending = dialog.GetPendingEndCode();
    });
    ASSERT_TRUE(wasBusy);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(5101, pending);
    EXPECT_EQ(5101, code);
    // The job was not counted as a success: the manager starts nothing more.
    EXPECT_TRUE(dialog.GetThreadManager()->IsPaused());
  });
}

// A host buffer read at once, and a tile over it whose fill always fails; while hold is set the
// worker waits in the fill.
class ReadHost : public PreviewBufferPS {
 public:
  ReadHost() : PreviewBufferPS(wxRect(0, 0, 16, 16), 1, 0, 3, nullptr, false) {}
  bool Fill() override {
    if (!HasStorage()) AllocateStorage();
    return HasStorage();
  }
};

class FailingTile : public PreviewBufferFiltered {
 public:
  explicit FailingTile(PreviewBuffer* source)
      : PreviewBufferFiltered(wxRect(0, 0, 16, 16), 1, 0, 3, wxRect(0, 0, 16, 16), source, nullptr, nullptr,
                              wxSize(16, 16)) {}
  bool Fill() override {
    const auto start = std::chrono::steady_clock::now();
    while (hold && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) std::this_thread::yield();
    return false;
  }
  void UpdateCost() override { SetCost(0); }
  std::atomic<bool> hold{false};
};

// A part of the preview that could not be computed is said once per dialog, in the user's words;
// a failed job an end was held for closes the dialog without a word.
TEST_F(MainDialog, APreviewFillThatFailsIsSaidOnceAndNotWhenTheDialogEndsAfterIt) {
  const wxString said = "A part of the preview could not be computed; there it does not show the current settings.";
  for (const bool ending : {false, true}) {
    SCOPED_TRACE(ending ? "an end held for the failed job" : "the dialog open");
    boxes.clear();
    InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
      ReadHost host;
      host.StartUpdate();
      host.Recompute();
      FailingTile first(&host), second(&host);
      VUROzizDialog dialog(nullptr, &store, record, &registry);
      FilterThreadManager* jobs = dialog.GetThreadManager();
      auto idle = [&] { return !jobs->IsBusy() && jobs->GetQueueLength() == 0; };
      std::vector<wxString> beforeFailure;
      const int code = RunModal(dialog, [&] {
        ASSERT_TRUE(PumpUntil(idle, 120000));
        wxTheApp->ProcessPendingEvents();
        beforeFailure = boxes;  // the dialog's own jobs all filled
        if (ending) {
          first.hold = true;
          jobs->Enqueue(&first);
          jobs->StartNextJob();
          ASSERT_EQ(&first, jobs->GetRunningJob());
          Click(dialog, 5101);  // held until the job is done
          first.hold = false;
          return;
        }
        // Once per dialog, not once per change: a parameter change comes between the two.
        for (FailingTile* tile : {&first, &second}) {
          jobs->Enqueue(tile);
          jobs->StartNextJob();
          ASSERT_TRUE(PumpUntil(idle, 120000));
          wxTheApp->ProcessPendingEvents();  // what the dialog called after its handler
          dialog.UpdatePreview(true);
          ASSERT_TRUE(PumpUntil(idle, 120000));
        }
        Click(dialog, 5101);
      });
      wxTheApp->ProcessPendingEvents();
      EXPECT_EQ(5101, code);
      EXPECT_TRUE(beforeFailure.empty()) << beforeFailure.front();
      EXPECT_FALSE(first.IsValid());
      if (ending) {
        EXPECT_TRUE(boxes.empty()) << boxes.front();
      } else {
        EXPECT_EQ(std::vector<wxString>{said}, boxes);
      }
    });
  }
}

TEST_F(MainDialog, IsNeverSmallerThanItsMinimumAndSurvivesDestructionWithAJobRunning) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    auto* dialog = new VUROzizDialog(nullptr, &store, record, &registry);
    dialog->Show();
    const wxSize minimum = dialog->GetSizer()->GetMinSize() + (dialog->GetSize() - dialog->GetClientSize());
    EXPECT_GE(minimum.x, 640);
    EXPECT_GE(minimum.y, 480);
    dialog->SetSize(10, 10, 100, 100);
    EXPECT_EQ(minimum, dialog->GetSize());
    dialog->SetSize(10, 10, 2000, -1, 0);
    EXPECT_EQ(minimum.y, dialog->GetSize().y);
    EXPECT_EQ(2000, dialog->GetSize().x);
    // A -1 asks for the minimum, from any size.
    const struct {
      int w, h;
      wxSize expected;
    } requests[] = {{-1, -1, minimum}, {-1, 900, wxSize(minimum.x, 900)}, {1100, -1, wxSize(1100, minimum.y)}};
    for (const auto& r : requests) {
      dialog->SetSize(1000, 700);
      dialog->SetSize(10, 10, r.w, r.h);
      EXPECT_EQ(r.expected, dialog->GetSize()) << r.w << " x " << r.h;
    }
    // Both -1 with minus one allowed changes nothing; a move keeps the size.
    dialog->SetSize(1000, 700);
    dialog->SetSize(30, 30, -1, -1, wxSIZE_ALLOW_MINUS_ONE);
    EXPECT_EQ(wxSize(1000, 700), dialog->GetSize());
    dialog->Move(20, 20);
    EXPECT_EQ(wxSize(1000, 700), dialog->GetSize());
    dialog->SetSize(900, 700);
    PumpUntil([&] { return !dialog->GetThreadManager()->IsBusy(); });
    dialog->UpdatePreview(true);
    ASSERT_TRUE(dialog->GetThreadManager()->IsBusy());
    delete dialog;  // waits for the worker before the buffers go
    EXPECT_TRUE(PreviewBufferFilterThread::WaitUntilNoneLive(5000));
    PumpUntil([] { return false; }, 100);
  });
}

TEST_F(MainDialog, SelectingAThenBThenABuildsTwoPanelsAndHandsThePipelineOver) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    store.SetString("SelectedFilter", "lup3::NoSuchFilter", false);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    wxArrayString ordered;
    registry.GetFilterNames(ordered, true);
    // An unknown stored selection gives the first filter, written back.
    EXPECT_EQ(ordered[0], dialog.GetSelectedFilter());
    wxString stored;
    ASSERT_TRUE(store.GetString("SelectedFilter", &stored));
    EXPECT_EQ(ordered[0], stored);
    VUROzizFilterDialog* panels = dialog.GetFilterPanel();
    const int before = panels->GetBuildCount();

    const wxString a = "lup3::Foliage", b = "lup3::Vignette";
    dialog.SelectFilter(a, false);
    wxWindow* panelA = panels->GetCurrentPanel();
    dialog.SelectFilter(b, false);
    EXPECT_NE(panelA, panels->GetCurrentPanel());
    EXPECT_FALSE(panelA->IsShown());
    dialog.SelectFilter(a, false);
    EXPECT_EQ(before + 2, panels->GetBuildCount());
    EXPECT_EQ(panelA, panels->GetCurrentPanel());
    EXPECT_TRUE(panelA->IsShown());
    ASSERT_TRUE(store.GetString("SelectedFilter", &stored));
    EXPECT_EQ(a, stored);
    EXPECT_EQ(a, dialog.GetBrowser()->GetSelectedFilter());
    EXPECT_EQ(registry.GetDisplayName(a), dialog.GetNamePanel()->GetTitleLabel()->GetLabel());
    // A double click (integer 1) hides the browser and the tabs.
    wxCommandEvent chosen(wxEVT_COMMAND_BUTTON_CLICKED, VUROzizDialog::kBrowserId);
    chosen.SetString(b);
    chosen.SetInt(1);
    dialog.GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(b, dialog.GetSelectedFilter());
    EXPECT_FALSE(dialog.GetBrowserPanel()->IsShown());
    EXPECT_FALSE(dialog.GetCategoryTabs()->IsShown());
    wxCommandEvent alt2(wxEVT_COMMAND_MENU_SELECTED, 1016);
    dialog.GetEventHandler()->ProcessEvent(alt2);
    EXPECT_TRUE(dialog.GetBrowserPanel()->IsShown());
  });
}

TEST_F(MainDialog, APanelThatCannotBeBuiltLeavesTheDialogUsableWithAMessage) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    VUROzizFilterDialog* panels = dialog.GetFilterPanel();
    panels->ShowFilter("lup3::NotRegistered");  // no description at all
    wxWindow* failed = panels->GetCurrentPanel();
    ASSERT_NE(nullptr, failed);
    EXPECT_TRUE(failed->IsShown());
    bool hasText = false;
    for (wxWindow* w : failed->GetChildren()) hasText = hasText || !w->GetLabel().empty();
    EXPECT_TRUE(hasText);
    dialog.SelectFilter("lup3::Foliage", false);
    EXPECT_NE(failed, panels->GetCurrentPanel());
    EXPECT_FALSE(failed->IsShown());
    EXPECT_EQ("lup3::Foliage", dialog.GetSelectedFilter());
  });
}

TEST_F(MainDialog, TheHistogramShowsTheFiltersNewHistogramAfterAJob) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    dialog.SetSize(1100, 800);
    dialog.Show();
    dialog.SelectFilter("lup3::ProContrast", false);
    HistogramDisplay* view = nullptr;
    std::function<void(wxWindow*)> find = [&](wxWindow* w) {
      for (wxWindow* c : w->GetChildren()) {
        if (!view) view = dynamic_cast<HistogramDisplay*>(c);
        find(c);
      }
    };
    find(dialog.GetFilterPanel()->GetCurrentPanel());
    ASSERT_NE(nullptr, view);
    const ParamObject* histogram = store.GetParam("lup3::ProContrast.AdvancedHistogram");
    ASSERT_NE(nullptr, histogram);
    // The filter published its histogram when the pipeline was made; the store told nobody.
    EXPECT_EQ(0u, view->GetTotal());
    PumpUntil([&] { return !dialog.GetThreadManager()->IsBusy(); });
    dialog.UpdatePreview(true);
    EXPECT_TRUE(PumpUntil([&] { return view->GetTotal() > 0; }));
    dialog.Hide();
  });
}

TEST_F(MainDialog, TheBrowserListsCategoriesAndKeepsFavourites) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    wxConfigBase::Get()->Write("CategoryTabs", "6543210");
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    RoundEdgeControl* tabs = dialog.GetCategoryTabs();
    ASSERT_EQ(7u, tabs->GetCount());
    EXPECT_EQ("Artistic", tabs->GetTab(1)->GetLabel());
    EXPECT_EQ("Portrait", tabs->GetTab(4)->GetLabel());
    VUROzizFilterbrowser* browser = dialog.GetBrowser();
    tabs->SelectAndNotify(1);
    EXPECT_EQ(7, browser->GetCategory());
    const wxArrayString artistic = browser->GetCategoryIds();
    EXPECT_EQ(16u, artistic.GetCount());
    // The selection moved to the first filter of the list, which the name panel steps through.
    EXPECT_EQ(artistic[0], dialog.GetSelectedFilter());
    EXPECT_EQ(artistic.Last(), dialog.GetNamePanel()->GetPrevButton()->GetCommandString());
    EXPECT_EQ(artistic[1], dialog.GetNamePanel()->GetNextButton()->GetCommandString());
    wxCommandEvent prev(wxEVT_COMMAND_BUTTON_CLICKED, VUROzizFilterNamePanel::kPrevId);
    prev.SetString(artistic.Last());
    dialog.GetNamePanel()->GetEventHandler()->ProcessEvent(prev);
    EXPECT_EQ(artistic.Last(), dialog.GetSelectedFilter());

    // Favourites: the favourites tab with none keeps the selection; with one selects it.
    tabs->SelectAndNotify(6);
    EXPECT_EQ(8, browser->GetCategory());
    EXPECT_EQ(artistic.Last(), dialog.GetSelectedFilter());
    browser->ToggleFavorite("lup3::Fog");
    ASSERT_EQ(1u, dialog.GetFavourites().GetCount());
    tabs->SelectAndNotify(0);
    tabs->SelectAndNotify(6);
    EXPECT_EQ("lup3::Fog", dialog.GetSelectedFilter());
    for (int i = 0; i < 15; ++i) dialog.Favourites().Add(wxString::Format("lup3::Other%d", i));
    browser->ToggleFavorite("lup3::Vignette");
    EXPECT_EQ(16u, dialog.GetFavourites().GetCount());
    EXPECT_EQ(1u, boxes.size());  // the seventeenth is refused with a warning
  });
}

TEST_F(MainDialog, CancelKeepsOnlyTheGeometryAndOkWritesFavouritesAndSections) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    wxConfigBase* prefs = wxConfigBase::Get();
    {
      VUROzizDialog dialog(nullptr, &store, record, &registry);
      dialog.GetBrowser()->ToggleFavorite("lup3::Fog");
      const int code = RunModal(dialog, [&] { Click(dialog, 5101); });
      EXPECT_EQ(5101, code);
    }
    EXPECT_FALSE(prefs->HasEntry("ShowQSS"));
    EXPECT_FALSE(prefs->HasEntry("ShowLoupe"));
    {
      VUROzizDialog dialog(nullptr, &store, record, &registry);
      EXPECT_EQ(0u, dialog.GetFavourites().GetCount());  // the favourite added before Cancel is lost
      dialog.GetBrowser()->ToggleFavorite("lup3::Fog");
      const int code = RunModal(dialog, [&] { Click(dialog, 5100); });
      EXPECT_EQ(5103, code);
    }
    EXPECT_TRUE(prefs->HasEntry("ShowQSS"));
    EXPECT_TRUE(prefs->HasEntry("ShowLoupe"));
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    ASSERT_EQ(1u, dialog.GetFavourites().GetCount());
    EXPECT_EQ("lup3::Fog", dialog.GetFavourites()[0]);
  });
}

// A document of one colour, so that every point of the preview samples the same pixel.
Document Uniform(PlColourKind colour, int bits, const std::vector<uint16_t>& samples) {
  Document doc;
  doc.layer = Image::Make(120, 80, bits, colour, false);
  for (size_t p = 0; p < samples.size(); ++p)
    for (int32_t y = 0; y < doc.layer.height; ++y)
      for (int32_t x = 0; x < doc.layer.width; ++x) doc.layer.planes[p].Set(x, y, samples[p]);
  return doc;
}

// A host whose colour services fail: it answers an error and leaves junk in the components.
int16_t FailingColourServices(ColorServicesInfo* info) {
  for (int16_t& c : info->colorComponents) c = 999;
  return -1;
}

TEST_F(MainDialog, TheColourUnderAPointIsShownInRGBForCMYKGreyAndLabImages) {
  struct Case {
    const char* what;
    PlColourKind colour;
    int bits;
    std::vector<uint16_t> samples;  // host values
    int model;
    std::array<int, 4> components;  // the preview's samples, 0..255
    std::array<int, 3> rgb;         // through the stand-in's colour services (CMYK: C x K / 255)
    bool withoutHost;               // CMYK and grey convert without the host; Lab cannot
  };
  const Case cases[] = {
      {"CMYK 8", kPlColourCMYK, 8, {200, 100, 50, 220}, 1, {200, 100, 50, 220}, {172, 86, 43}, true},
      {"CMYK 16", kPlColourCMYK, 16, {32768, 16384, 0, 24576}, 1, {255, 127, 0, 191}, {191, 95, 0}, true},
      {"grey 8", kPlColourGrey, 8, {90}, 2, {90, 0, 0, 0}, {90, 90, 90}, true},
      {"grey 16", kPlColourGrey, 16, {20000}, 2, {155, 0, 0, 0}, {155, 155, 155}, true},
      // sRGB of L* 58.82, a* 32, b* -28 (D65): 173.9, 122.7, 191.0.
      {"Lab 8", kPlColourLab, 8, {150, 160, 100}, 3, {150, 160, 100, 0}, {174, 123, 191}, false},
      {"Lab 16", kPlColourLab, 16, {19276, 20561, 12851}, 3, {150, 160, 100, 0}, {174, 123, 191}, false},
  };
  enum Host { kServices, kNoServices, kFailing };
  for (const Case& c : cases) {
    const Document doc = Uniform(c.colour, c.bits, c.samples);
    for (Host host : {kServices, kNoServices, kFailing}) {
      const std::string what = std::string(c.what) + (host == kServices     ? ""
                                                      : host == kNoServices ? ", no colour services"
                                                                            : ", failing colour services");
      HostKnobs knobs;
      knobs.colourServices = host != kNoServices;
      InStart(
          [&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
            if (host == kFailing) record->colorServices = FailingColourServices;
            const wxString f = "lup3::Vignette";
            store.SetString("SelectedFilter", f, false);
            VUROzizDialog dialog(nullptr, &store, record, &registry);
            EXPECT_EQ(c.model, dialog.GetColourModel()) << what;
            const bool converts = host == kServices || c.withoutHost;
            const wxPoint at(60, 40);
            ExtColor sampled{};
            bool picked = false, pointColoured = false;
            ExtColor pointColour{};
            RunModal(dialog, [&] {
              picked = dialog.SampleColourAt(at, &sampled);
              // The colour eyedropper of a colour parameter, pressed on the image.
              wxCommandEvent tool(wxEVT_COMMAND_BUTTON_CLICKED, 1001);
              tool.SetString(f + ".tint.viewColor");
              tool.SetInt(4);
              tool.SetExtraLong(1);
              wxPoint where = at;
              tool.SetClientData(&where);
              dialog.HandleControlEvent(tool, tool.GetString());
              // A control point without a colour takes the one under it when its drag is applied.
              dialog.GetControlPoints()->AddSelectionControlPoint(f, at, 100);
              PreviewChildObjectList* list = dialog.GetControlPoints()->GetList(f);
              auto* point = list && !list->IsEmpty() ? dynamic_cast<PreviewChildGenericControlPoint*>(*list->begin())
                                                     : nullptr;
              if (point) {
                point->SetSelected(true);
                point->NotifyUpdate(point->GetRect(), true, false, 0);
                PumpUntil([] { return false; }, 100);
                pointColoured = point->HasColour();
                pointColour = point->GetColorExtValue();
              }
              Click(dialog, 5101);
            });
            EXPECT_EQ(converts, picked) << what;
            EXPECT_EQ(c.model, sampled.model) << what;
            wxColour stored;
            const bool storedColour = store.GetColour(f + ".tint", &stored);
            EXPECT_EQ(converts, pointColoured) << what;
            if (converts) {
              for (int k = 0; k < 4; ++k) EXPECT_EQ(c.components[size_t(k)], sampled.components[k]) << what << " " << k;
              for (int k = 0; k < 3; ++k) EXPECT_EQ(c.rgb[size_t(k)], sampled.preview[k]) << what << " " << k;
              EXPECT_TRUE(storedColour) << what;
              EXPECT_EQ(wxColour(c.rgb[0], c.rgb[1], c.rgb[2]), stored) << what;
              EXPECT_EQ(0, std::memcmp(&sampled, &pointColour, sizeof sampled)) << what;
            } else {
              // Nothing that is not a colour is shown or stored.
              for (int k = 0; k < 4; ++k) EXPECT_EQ(0, sampled.components[k] | sampled.preview[k]) << what;
              EXPECT_FALSE(storedColour) << what;
            }
          },
          knobs, nullptr, &doc);
    }
  }
}

TEST_F(MainDialog, CommandASelectsEveryControlPointAndHelpOpensTheHelpPageWithTheDialogStillOpen) {
  std::vector<wxString> opened;
  dialogmsg::SetBrowserFunction([&](const wxString& url) { opened.push_back(url); });
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    const wxString f = "lup3::Vignette";
    store.SetString("SelectedFilter", f, false);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    auto menu = [&](int id) {
      wxCommandEvent e(wxEVT_COMMAND_MENU_SELECTED, id);
      dialog.GetEventHandler()->ProcessEvent(e);
    };
    std::vector<bool> afterA, afterCommandA;
    bool openAfterHelp = false;
    const int code = RunModal(dialog, [&] {
      ControlPointParams* points = dialog.GetControlPoints();
      for (const wxPoint& at : {wxPoint(100, 80), wxPoint(200, 120), wxPoint(300, 200)})
        points->AddSelectionControlPoint(f, at, 100);
      PreviewChildObjectList* list = points->GetList(f);
      for (PreviewChildObject* o : *list) o->Deselect();
      menu(1010);  // 'a' alone picks the arrow and selects nothing
      for (PreviewChildObject* o : *list) afterA.push_back(o->IsSelected());
      menu(1020);  // Command+A
      for (PreviewChildObject* o : *list) afterCommandA.push_back(o->IsSelected());
      Click(dialog, VUROzizDialog::kHelpId);
      openAfterHelp = dialog.IsModal() && dialog.GetPendingEndCode() == 0;
      Click(dialog, 5101);
    });
    EXPECT_EQ(std::vector<bool>(3, false), afterA);
    EXPECT_EQ(std::vector<bool>(3, true), afterCommandA);
    EXPECT_TRUE(openAfterHelp);
    EXPECT_EQ(5101, code);
  });
  dialogmsg::SetBrowserFunction(nullptr);
  // The help page beside the plug-in's bundle, once.
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ("file://" + VUROzizDialog::GetPluginFolder() + "/Help/index.html", opened[0]);
}

}  // namespace

namespace {

// Stores n selection control points of a filter, the last one of type lastType.
void StorePoints(DynamicParametersHostIPM& store, const wxString& f, int n, const wxString& lastType) {
  store.SetInt(f + ".ControlPointCount", n, false);
  for (int k = 0; k < n; ++k) {
    const wxString p = wxString::Format("%s.ControlPoint[%d].", f, k);
    store.SetString(p + "type", k == n - 1 ? lastType : wxString("selection"), false);
    store.SetPoint(p + "pos", wxPoint(20 + 15 * k, 30), false);
    store.SetDouble(p + "size", 0.3, false);
    store.SetInt(p + "opacity", 100, false);
  }
}

class ValueEvents : public PreviewUpdateListener {
 public:
  std::vector<PreviewChildObject*> objects;
  void Update(PreviewChildObjectList*, PreviewChildEvent* e, PreviewChildObject* o, wxRect) override {
    if (e && e->GetCode() == kChildValue) objects.push_back(o);
  }
};

// An overlay notice that counts its live copies.
class CountedNotice : public PreviewChildEvent {
 public:
  static int live;
  CountedNotice() : PreviewChildEvent(kChildValue, 0) { ++live; }
  CountedNotice(const CountedNotice& other) : PreviewChildEvent(other) { ++live; }
  ~CountedNotice() override { --live; }
  PreviewChildEvent* Clone() const override { return new CountedNotice(*this); }
};
int CountedNotice::live = 0;

PlColorServicesProc g_hostColourServices = nullptr;

// A host whose picker is confirmed with the colour it was opened on.
int16_t PickerKeepsTheColour(ColorServicesInfo* info) {
  if (info->selector == kPlColourServicesChoose) return 0;
  return g_hostColourServices ? g_hostColourServices(info) : -1;
}

}  // namespace

TEST_F(MainDialog, TheColourEyedropperTakesTheLoupeWithTheOriginalImageButLeavesTheNavigatorAlone) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    const wxString f = "lup3::Vignette", tool = f + ".tint.viewColor";
    store.SetString("SelectedFilter", f, false);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    struct Case {
      int zoomCommand;  // 1006 1:1 gives the navigator, 1005 fit the loupe
      bool loupe;
      int layoutBefore, layoutWithTool;
      bool innerTool;
    };
    const Case cases[] = {{1006, false, 0, 0, false}, {1005, true, 7, 0, true}, {1006, false, 0, 0, false}};
    std::vector<std::string> wrong;
    RunModal(dialog, [&] {
      for (const Case& c : cases) {
        const std::string what = c.loupe ? "loupe: " : "navigator: ";
        wxCommandEvent zoom(wxEVT_COMMAND_MENU_SELECTED, c.zoomCommand);
        dialog.GetEventHandler()->ProcessEvent(zoom);
        Navigator* nav = dialog.GetNavigator();
        PumpUntil([&] { return nav->IsLoupeMode() == c.loupe; }, 5000);
        Preview* inner = nav->GetInnerPreview();
        if (nav->IsLoupeMode() != c.loupe) wrong.push_back(what + "mode");
        if (inner->GetViewLayout() != c.layoutBefore) wrong.push_back(what + "layout before the tool");
        wxCommandEvent button(wxEVT_COMMAND_BUTTON_CLICKED, wxID_ANY);
        button.SetString("eyedropper.viewColor");
        dialog.HandleControlEvent(button, f + ".tint.eyedropper");
        if (!dialog.GetPreview()->IsCustomToolActive()) wrong.push_back(what + "main preview without the tool");
        if (inner->GetViewLayout() != c.layoutWithTool) wrong.push_back(what + "layout with the tool");
        if (inner->IsCustomToolActive() != c.innerTool) wrong.push_back(what + "inner tool");
        if (c.innerTool && inner->GetCustomToolName() != tool) wrong.push_back(what + "inner tool name");
        // The release on the main preview ends the tool and gives the inner view back.
        wxCommandEvent release(wxEVT_COMMAND_ENTER, 1001);
        release.SetString(tool);
        release.SetInt(6);
        release.SetExtraLong(0);
        dialog.HandleControlEvent(release, tool);
        if (inner->GetViewLayout() != c.layoutBefore) wrong.push_back(what + "layout after the release");
        if (inner->GetTool() != 0) wrong.push_back(what + "inner tool after the release");
        if (dialog.GetPreview()->IsCustomToolActive()) wrong.push_back(what + "main tool after the release");
      }
      Click(dialog, 5101);
    });
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
  });
}

TEST_F(MainDialog, AColourConfirmedInTheHostsPickerIsStoredEvenWhenUnchanged) {
  struct Case {
    const char* what;
    PlColourKind colour;
    std::vector<uint16_t> samples;
    bool stored;  // a colour in the store before
    wxColour before, after;
  };
  const Case cases[] = {
      {"RGB, nothing stored: mid grey", kPlColourRGB, {10, 20, 30}, false, wxColour(), wxColour(128, 128, 128)},
      {"grey image", kPlColourGrey, {90}, true, wxColour(200, 100, 0), wxColour(100, 100, 100)},
  };
  for (const Case& c : cases) {
    const Document doc = Uniform(c.colour, 8, c.samples);
    InStart(
        [&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
          g_hostColourServices = record->colorServices;
          record->colorServices = PickerKeepsTheColour;
          const wxString f = "lup3::Vignette";
          store.SetString("SelectedFilter", f, false);
          if (c.stored) store.SetColour(f + ".tint", c.before, false);
          VUROzizDialog dialog(nullptr, &store, record, &registry);
          RunModal(dialog, [&] {
            wxCommandEvent button(wxEVT_COMMAND_BUTTON_CLICKED, wxID_ANY);
            button.SetString("colorpicker");
            dialog.HandleControlEvent(button, f + ".tint");
            Click(dialog, 5101);
          });
          wxColour now;
          EXPECT_TRUE(store.GetColour(f + ".tint", &now)) << c.what;
          EXPECT_EQ(c.after, now) << c.what;
        },
        HostKnobs(), nullptr, &doc);
  }
  g_hostColourServices = nullptr;
}

TEST_F(MainDialog, RestoredControlPointsAnnounceTheLastPointMadeOrNothing) {
  struct Case {
    const char* lastType;
    size_t objects;
    bool announced;
  };
  const Case cases[] = {{"selection", 3, true}, {"nosuch", 2, false}};
  for (const Case& c : cases) {
    InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
      const wxString f = "lup3::Vignette";
      store.SetString("SelectedFilter", "lup3::Foliage", false);
      StorePoints(store, f, 3, c.lastType);
      VUROzizDialog dialog(nullptr, &store, record, &registry);
      PreviewChildObjectList* list = dialog.GetControlPoints()->GetList(f);
      ASSERT_NE(nullptr, list);
      ASSERT_TRUE(list->IsEmpty());
      ValueEvents events;
      list->AddListener(&events);
      dialog.SelectFilter(f, false);
      list->RemoveListener(&events);
      ASSERT_EQ(c.objects, list->GetCount()) << c.lastType;
      std::vector<PreviewChildObject*> expected;
      if (c.announced) expected.push_back(*std::prev(list->end()));
      EXPECT_EQ(expected, events.objects) << c.lastType;
    });
  }
}

// A notice from the shown filter's overlay is handled later, from a copy: the copy goes once it is
// handled, and also when the dialog is destroyed before that.
TEST_F(MainDialog, DeferredOverlayNoticesLeaveNoCopyBehind) {
  for (const bool handled : {true, false}) {
    InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
      const wxString f = "lup3::Vignette";
      store.SetString("SelectedFilter", f, false);
      {
        VUROzizDialog dialog(nullptr, &store, record, &registry);
        PreviewChildObjectList* list = dialog.GetControlPoints()->GetList(f);
        ASSERT_NE(nullptr, list);
        {
          CountedNotice notice;
          dialog.Update(list, &notice, nullptr, wxRect());
        }
        EXPECT_EQ(1, CountedNotice::live) << "the copy waits for its turn";
        if (handled) {
          EXPECT_TRUE(PumpUntil([] { return CountedNotice::live == 0; }));
        }
      }
      EXPECT_EQ(0, CountedNotice::live) << (handled ? "handled" : "dialog destroyed first");
    });
    CountedNotice::live = 0;
  }
}

// In every language the dialog fits a 1280 x 1024 screen with its buttons inside it, and OK works.
TEST_F(MainDialog, FitsTheScreenInEveryLanguageAndOkEndsIt) {
  const wxRect screen(0, 0, 1280, 1024);
  for (const char* code : tavtest::kRegionCodes) {
    tavtest::UseLanguage(code, {"VUROziz", "CommonCtrl"});
    InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
      wxConfigBase::Get()->Write("Layer", 0L);
      VUROzizDialog dialog(nullptr, &store, record, &registry);
      const int end = RunModal(dialog, [&] {
        const wxSize minimum = dialog.GetSizer()->GetMinSize() + (dialog.GetSize() - dialog.GetClientSize());
        EXPECT_LE(minimum.x, screen.width) << code;
        EXPECT_LE(minimum.y, screen.height) << code;
        EXPECT_TRUE(screen.Contains(dialog.GetRect())) << code << " " << dialog.GetSize().x << " x "
                                                       << dialog.GetSize().y;
        const wxRect client(dialog.ClientToScreen(wxPoint(0, 0)), dialog.GetClientSize());
        for (int id : {5100, 5101, 5102}) {
          wxWindow* button = wxWindow::FindWindowById(id, &dialog);
          ASSERT_NE(nullptr, button) << code << " " << id;
          EXPECT_TRUE(client.Contains(wxRect(button->GetScreenPosition(), button->GetSize()))) << code << " button "
                                                                                               << id;
        }
        Click(dialog, 5100);
      });
      EXPECT_EQ(5100, end) << code;
    });
  }
  tavtest::UseLanguage("en:us", {"VUROziz", "CommonCtrl"});
}

namespace {

// A person at the dialog: the real pointer and keyboard through the display's input extension.
// Every wait returns as soon as its condition holds; the bound only ends a run that went wrong.
class Typist {
 public:
  bool MoveTo(wxWindow* w, const wxPoint& client) {
    const wxPoint screen = w->ClientToScreen(client);
    auto resend = std::chrono::steady_clock::now();
    return PumpUntil([&] {
      if (wxGetMousePosition() == screen) return true;
      if (std::chrono::steady_clock::now() >= resend) {
        sim_.MouseMove(screen);
        resend = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      }
      return false;
    }, 30000);
  }
  // A press and release on a slider's thumb: the slider takes the focus, and the value stays.
  bool ClickThumb(Slider* s) {
    const wxRect thumb = s->GetThumbRect();
    return Click(s, thumb.GetPosition() + thumb.GetSize() / 2,
                 [&] { return wxWindow::FindFocus() == s && !s->IsEditing(); });
  }
  bool Click(wxWindow* w, const wxPoint& client, const std::function<bool()>& done) {
    if (!MoveTo(w, client)) return false;
    sim_.MouseClick();
    return PumpUntil(done, 30000);
  }
  // A key, then a wait until its effect holds.
  bool Key(int key, int modifiers, const std::function<bool()>& done) {
    sim_.Char(key, modifiers);
    return PumpUntil(done, 30000);
  }

 private:
  wxUIActionSimulator sim_;
};

Slider* SliderNamed(VUROzizDialog& dialog, const wxString& name) {
  for (const auto& control : dialog.GetControlNames())
    if (control.second == name) return dynamic_cast<Slider*>(dialog.FindWindow(control.first));
  return nullptr;
}

// Runs the steps inside the shown dialog and ends it with Cancel unless they ended it: a failed
// assertion that cuts the steps short still closes the dialog at once.
int RunSteps(VUROzizDialog& dialog, const std::function<void()>& steps) {
  return dialogtest::RunModal(dialog, [&] {
    steps();
    if (dialog.IsModal() && dialog.GetPendingEndCode() == 0) dialog.EndModal(5101);
  }, std::chrono::seconds(600));
}

const wxString kVignette = "lup3::Vignette";
const wxString kAdaptEdges = kVignette + ".slider4val", kTransition = kVignette + ".slider3val";

}  // namespace

// Tab from a slider gives the next slider the keyboard, its value box editing with everything
// selected; the arrows then no longer step the slider that was left. Shift+Tab comes back, and Tab
// goes round the window's controls to the first slider again.
TEST_F(MainDialog, TabAndShiftTabMoveTheKeyboardBetweenTheSliders) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    store.SetString("SelectedFilter", kVignette, false);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    Typist person;
    RunSteps(dialog, [&] {
      Slider* adapt = SliderNamed(dialog, kAdaptEdges);
      Slider* transition = SliderNamed(dialog, kTransition);
      ASSERT_TRUE(adapt && transition);
      ASSERT_TRUE(person.ClickThumb(adapt)) << "the click gave Adapt Edges no keyboard focus";
      EXPECT_TRUE(person.Key(WXK_RIGHT, wxMOD_NONE, [&] { return store.GetIntValue(kAdaptEdges) == 21; }))
          << store.GetIntValue(kAdaptEdges);
      EXPECT_TRUE(person.Key(WXK_TAB, wxMOD_NONE, [&] { return wxWindow::FindFocus() == transition; }))
          << "Tab left the focus on " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : "nothing");
      EXPECT_TRUE(transition->IsEditing());
      EXPECT_FALSE(adapt->IsEditing());
      // Right ends the selection in the value box; the 7 typed after it shows that both keys are in.
      EXPECT_TRUE(person.Key(WXK_RIGHT, wxMOD_NONE, [] { return true; }));
      EXPECT_TRUE(person.Key('7', wxMOD_NONE, [&] { return store.GetIntValue(kTransition) == 100; }))
          << "10, then 7 after it: 107, held at 100; got " << store.GetIntValue(kTransition);
      EXPECT_EQ(21, store.GetIntValue(kAdaptEdges)) << "a key after Tab still stepped Adapt Edges";
      EXPECT_TRUE(person.Key(WXK_TAB, wxMOD_SHIFT, [&] { return wxWindow::FindFocus() == adapt; }))
          << "Shift+Tab left the focus on "
          << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : "nothing");
      EXPECT_TRUE(adapt->IsEditing());
      EXPECT_EQ("21", adapt->GetValueBox()->GetValue());
      // Round the window and back to the first slider: every press moves the focus on.
      std::vector<wxWindow*> visited;
      for (int i = 0; i < 10 && (visited.empty() || visited.back() != adapt); ++i) {
        wxWindow* before = wxWindow::FindFocus();
        ASSERT_TRUE(person.Key(WXK_TAB, wxMOD_NONE, [&] { return wxWindow::FindFocus() != before; }))
            << "Tab from " << (before ? before->GetName() : "nothing") << " moved nothing";
        visited.push_back(wxWindow::FindFocus());
      }
      EXPECT_EQ(adapt, visited.back()) << "Tab did not come round to Adapt Edges";
    });
  });
}

// Backspace, Delete and keypad Delete are the dialog's keys for deleting control points; in a value
// box that edits they edit the number, and no control point goes.
TEST_F(MainDialog, BackspaceAndDeleteEditAValueBoxAndDeleteTheSelectedPointsElsewhere) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    store.SetString("SelectedFilter", kVignette, false);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    Typist person;
    struct Row {
      const char* name;
      int caretKey, key;
      const char* text;  // in the box afterwards, from "21"
    } rows[] = {{"Backspace at the end", WXK_END, WXK_BACK, "2"},
                {"Delete at the start", WXK_HOME, WXK_DELETE, "1"},
                {"keypad Delete at the start", WXK_HOME, WXK_NUMPAD_DELETE, "1"}};
    size_t pointsLeft = 1;
    RunSteps(dialog, [&] {
      Slider* adapt = SliderNamed(dialog, kAdaptEdges);
      ASSERT_TRUE(adapt);
      PreviewChildObjectList* points = dialog.GetControlPoints()->GetList(kVignette);
      dialog.GetControlPoints()->AddSelectionControlPoint(kVignette, wxPoint(100, 80), 100);
      ASSERT_EQ(1u, points->GetCount());
      (*points->begin())->SetSelected(true);
      ASSERT_TRUE(person.ClickThumb(adapt));
      for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        adapt->SetValue(21, true, true);
        adapt->SetFocusFromKbd();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == adapt && adapt->IsEditing(); }));
        EXPECT_TRUE(person.Key(r.caretKey, wxMOD_NONE, [&] { return !adapt->GetValueBox()->HasSelection(); }));
        EXPECT_TRUE(person.Key(r.key, wxMOD_NONE, [&] { return adapt->GetValueBox()->GetValue() == r.text; }))
            << "the box shows " << adapt->GetValueBox()->GetValue();
        EXPECT_EQ(wxAtoi(r.text), store.GetIntValue(kAdaptEdges));
        EXPECT_EQ(1u, points->GetCount()) << "a key meant for the value box deleted the control point";
      }
      // The thumb clicked: the slider keeps the keyboard, nothing edits, and Delete is the dialog's.
      ASSERT_TRUE(person.ClickThumb(adapt));
      EXPECT_TRUE(person.Key(WXK_DELETE, wxMOD_NONE, [&] { return points->GetCount() == 0; }));
      pointsLeft = points->GetCount();
    });
    EXPECT_EQ(0u, pointsLeft);
  });
}

// Return is the dialog's OK key: a number typed into a value box just before it is the one applied.
TEST_F(MainDialog, ReturnAfterTypingInAValueBoxAppliesTheTypedValue) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    store.SetString("SelectedFilter", kVignette, false);
    wxConfigBase::Get()->Write("Layer", 0L);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    Typist person;
    const int code = RunSteps(dialog, [&] {
      Slider* adapt = SliderNamed(dialog, kAdaptEdges);
      ASSERT_TRUE(adapt);
      // A click on the value box: it edits with its number selected.
      ASSERT_TRUE(person.Click(adapt, adapt->GetValueRect().GetPosition() + adapt->GetValueRect().GetSize() / 2,
                               [&] { return adapt->IsEditing() && adapt->GetValueBox()->HasSelection(); }));
      person.Key('3', wxMOD_NONE, [&] { return adapt->GetValueBox()->GetValue() == "3"; });
      person.Key('5', wxMOD_NONE, [&] { return adapt->GetValueBox()->GetValue() == "35"; });
      person.Key(WXK_RETURN, wxMOD_NONE, [&] { return !dialog.IsModal() || dialog.GetPendingEndCode() != 0; });
    });
    EXPECT_EQ(5100, code);
    EXPECT_EQ(35, store.GetIntValue(kAdaptEdges));
  });
}

namespace {

// The shown modal dialog other than the main one, or null.
wxDialog* OpenPrompt(VUROzizDialog& main) {
  for (wxWindow* w : wxTopLevelWindows) {
    auto* d = dynamic_cast<wxDialog*>(w);
    if (d && d != &main && d->IsModal() && d->IsShownOnScreen()) return d;
  }
  return nullptr;
}

}  // namespace

// The dialog's self-drawn parts with a hover look show none once a modal window over them closes
// with the pointer elsewhere: the quick-save row and its Set button after the slot's naming prompt
// is cancelled, a filter row of the browser and its favourite star, a control point of the preview
// and the preview's compare icon after a window of their own.
TEST_F(MainDialog, HoverLooksArePlainAfterAModalWindowClosesWithThePointerAway) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    store.SetString("SelectedFilter", kVignette, false);
    wxConfigBase::Get()->Write("ShowQSS", 1L);  // the slots' section open
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    Typist person;
    RunSteps(dialog, [&] {
      // The Set button of slot 1, clicked: its prompt is cancelled with a click on its Cancel.
      QuickSaveSlotPanel* slots = dialog.GetSlotPanel();
      ASSERT_TRUE(slots);
      ASSERT_TRUE(PumpUntil([&] { return slots->GetButtonPicture() != nullptr; }, 30000))
          << "the slots were never painted";
      const int b = slots->GetButtonPicture()->GetWidth();
      const wxPoint set(slots->GetClientSize().x - 12 - b / 2, QuickSaveSlotPanel::kRowHeight + 7);
      ASSERT_TRUE(person.MoveTo(slots, set));
      ASSERT_TRUE(PumpUntil([&] { return slots->GetHoverRow() == 1 && slots->IsHoverOnButton(); }, 30000));
      bool cancelled = false;
      wxTimer prompt;
      prompt.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxDialog* p = OpenPrompt(dialog);
        wxWindow* cancel = p ? p->FindWindow(wxID_CANCEL) : nullptr;
        if (!cancel || !cancel->IsShownOnScreen()) return;
        prompt.Stop();
        const wxPoint there(cancel->GetSize().x / 2, cancel->GetSize().y / 2);
        EXPECT_FALSE(slots->GetScreenRect().Contains(cancel->ClientToScreen(there))) << "the prompt lies on the slots";
        if (person.MoveTo(cancel, there)) cancelled = person.Click(cancel, there, [] { return true; });
      });
      prompt.Start(50);
      EXPECT_TRUE(person.Click(slots, set, [&] { return cancelled && !OpenPrompt(dialog); }));
      prompt.Stop();
      PumpUntil([] { return true; });
      EXPECT_EQ(-1, slots->GetHoverRow());
      EXPECT_FALSE(slots->IsHoverOnButton());

      // A window of the test's own over a browser row and over a control point.
      VUROzizFilterbrowser* browser = dialog.GetBrowser();
      ASSERT_TRUE(PumpUntil([&] { return browser->GetTextRects().size() > 2; }));
      Preview* preview = dialog.GetPreview();
      const wxRect area = preview->GetGeometry().GetImageArea();
      const wxPoint centre(area.x + area.width / 2, area.y + area.height / 2);
      dialog.GetControlPoints()->AddSelectionControlPoint(kVignette, preview->WindowToImagePoint(centre), 100);
      ASSERT_GT(browser->GetStarRects().size(), 2u);
      const wxRect star = browser->GetStarRects()[2];
      const struct {
        const char* name;
        wxWindow* window;
        std::function<wxPoint()> spot;  // asked once the preview shows the view layout
        std::function<bool()> lit;
        int layout;  // the preview's view layout the part is shown in, 0 for any
      } parts[] = {
          {"browser row", browser, [&] { return browser->GetTextRects()[2].GetPosition() + wxPoint(4, 4); },
           [&] { return browser->GetRowHover() == 2; }, 0},
          {"browser's favourite star", browser, [&] { return star.GetPosition() + star.GetSize() / 2; },
           [&] { return browser->GetStarHover() == 2; }, 0},
          {"control point", preview, [&] { return centre; }, [&] { return preview->GetHotObject() != nullptr; }, 0},
          // The compare icon between the two images of the separate view.
          {"preview's compare icon", preview,
           [&] {
             const wxRect icon = preview->GetGeometry().GetIconRect();
             return icon.GetPosition() + icon.GetSize() / 2;
           },
           [&] { return preview->IsIconHovered(); }, 4},
      };
      for (const auto& part : parts) {
        SCOPED_TRACE(part.name);
        if (part.layout) preview->SetViewLayout(part.layout);
        const wxPoint spot = part.spot();
        ASSERT_TRUE(person.MoveTo(part.window, spot));
        ASSERT_TRUE(PumpUntil(part.lit, 30000)) << "no hover look to begin with";
        wxDialog over(&dialog, wxID_ANY, "Over", part.window->ClientToScreen(spot) - wxPoint(20, 20),
                      wxSize(160, 90));
        bool moved = false;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
          if (!over.IsModal() || !over.IsShownOnScreen()) return;
          timer.Stop();
          moved = person.MoveTo(&dialog, wxPoint(4, 4));  // on the control bar
          over.EndModal(wxID_OK);
        });
        timer.Start(50);
        over.ShowModal();
        timer.Stop();
        ASSERT_TRUE(moved);
        PumpUntil([] { return true; });
        EXPECT_FALSE(part.lit());
      }
    });
  });
}

namespace {

// The window that shows it has the keyboard: a slider or text field editing with the focus.
bool ShowsTheKeyboard(wxWindow* w) { return w && EditText::EditingIn(w) != nullptr; }

std::string NameOf(wxWindow* w) {
  if (!w) return "nothing";
  return std::string(wxString(w->GetClassInfo()->GetClassName()).mb_str()) + " " + std::string(w->GetName().mb_str());
}

}  // namespace

// Tab goes through the kit's stops from wherever the keyboard is: the browser when the dialog
// opens, the dialog after a click on the preview. Every press lands on a stop whose box edits with
// everything selected, and the stop that was left edits no more; round the window both ways.
TEST_F(MainDialog, EveryTabLandsOnAStopThatShowsItHasTheKeyboard) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    store.SetString("SelectedFilter", kVignette, false);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    Typist person;
    RunSteps(dialog, [&] {
      const std::vector<wxWindow*> stops = kitfocus::Stops(&dialog);
      ASSERT_EQ(4u, stops.size()) << "the four sliders of Vignette";
      for (wxWindow* stop : stops) EXPECT_NE(nullptr, dynamic_cast<Slider*>(stop)) << NameOf(stop);
      EXPECT_EQ(dialog.GetBrowser(), wxWindow::FindFocus()) << NameOf(wxWindow::FindFocus());
      auto* first = static_cast<Slider*>(stops.front());
      ASSERT_TRUE(person.Key(WXK_TAB, wxMOD_NONE, [&] { return wxWindow::FindFocus() == first; }))
          << "the first Tab went to " << NameOf(wxWindow::FindFocus());
      EXPECT_TRUE(first->IsEditing() && first->GetValueBox()->HasSelection());
      const wxString firstName = dialog.GetControlNames().find(first->GetId())->second;
      EXPECT_TRUE(person.Key('5', wxMOD_NONE, [&] { return store.GetIntValue(firstName) == 5; }))
          << "typed 5, the value is " << store.GetIntValue(firstName);
      EXPECT_EQ("5", first->GetValueBox()->GetValue());
      // Round the window and back, each way: every press shows where it landed.
      for (const int modifiers : {wxMOD_NONE, wxMOD_SHIFT}) {
        SCOPED_TRACE(modifiers ? "Shift+Tab" : "Tab");
        for (size_t i = 1; i <= stops.size(); ++i) {
          wxWindow* left = wxWindow::FindFocus();
          const size_t k = modifiers ? (stops.size() - i) % stops.size() : i % stops.size();
          ASSERT_TRUE(person.Key(WXK_TAB, modifiers, [&] { return wxWindow::FindFocus() == stops[k]; }))
              << "from " << NameOf(left) << " to " << NameOf(wxWindow::FindFocus()) << ", not " << NameOf(stops[k]);
          EXPECT_TRUE(ShowsTheKeyboard(stops[k])) << NameOf(stops[k]) << " shows nothing";
          EXPECT_FALSE(static_cast<Slider*>(left)->IsEditing()) << NameOf(left) << " still edits";
        }
      }
      // A click on the preview takes the keyboard from the slider; Shift+Tab then starts at the end.
      Preview* preview = dialog.GetPreview();
      const wxRect area = preview->GetGeometry().GetImageArea();
      ASSERT_TRUE(person.Click(preview, wxPoint(area.x + area.width / 3, area.y + area.height / 3),
                               [&] { return !first->IsEditing(); }));
      // The preview takes no keyboard: the dialog has it, and says so.
      EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == &dialog; })) << NameOf(wxWindow::FindFocus());
      EXPECT_TRUE(person.Key(WXK_TAB, wxMOD_SHIFT, [&] { return wxWindow::FindFocus() == stops.back(); }))
          << NameOf(wxWindow::FindFocus());
      EXPECT_TRUE(ShowsTheKeyboard(stops.back()));
    });
  });
}

// A press on any other part of the dialog ends the editing of a value box: the box shows its
// number again, and Backspace, Delete and keypad Delete go to the selected control points, as the
// box no longer edits.
TEST_F(MainDialog, APressElsewhereEndsTheEditingAndTheDeleteKeysGoToThePoints) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    store.SetString("SelectedFilter", kVignette, false);
    wxConfigBase::Get()->Write("ShowLoupe", 1L);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    Typist person;
    RunSteps(dialog, [&] {
      Slider* transition = SliderNamed(dialog, kTransition);
      ASSERT_TRUE(transition);
      Preview* preview = dialog.GetPreview();
      const wxRect area = preview->GetGeometry().GetImageArea();
      const wxSize client = preview->GetClientSize();
      // Grey around the image: beside it, or above it when it fills the width.
      const wxPoint grey = area.x > 6 ? wxPoint(area.x / 2, client.y / 2) : wxPoint(client.x / 2, area.y / 2);
      ASSERT_TRUE(area.x > 6 || area.y > 6) << "the image fills the preview";
      Navigator* loupe = dialog.GetNavigator();
      ASSERT_TRUE(loupe && loupe->IsShownOnScreen());
      ShadowLabel* label = dialog.GetNamePanel()->GetTitleLabel();
      const struct {
        const char* name;
        wxWindow* window;
        wxPoint at;
        int key;
      } rows[] = {
          {"the preview's image", preview, wxPoint(area.x + area.width / 4, area.y + area.height / 4), WXK_BACK},
          {"the grey around the image", preview, grey, WXK_DELETE},
          {"the loupe", loupe, wxPoint(loupe->GetClientSize().x / 2, loupe->GetClientSize().y / 2), WXK_NUMPAD_DELETE},
          {"the filter's name", label, wxPoint(8, label->GetClientSize().y / 2), WXK_BACK},
      };
      PreviewChildObjectList* points = dialog.GetControlPoints()->GetList(kVignette);
      for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(person.Click(transition, transition->GetValueRect().GetPosition() + transition->GetValueRect().GetSize() / 2,
                                 [&] { return transition->IsEditing(); }));
        person.Key('5', wxMOD_NONE, [&] { return transition->GetValueBox()->GetValue() == "5"; });
        ASSERT_TRUE(person.Key('7', wxMOD_NONE, [&] { return store.GetIntValue(kTransition) == 57; }));
        ASSERT_TRUE(person.Click(r.window, r.at, [&] { return !transition->IsEditing(); }))
            << "the value box still edits after the press";
        ASSERT_TRUE(person.MoveTo(&dialog, wxPoint(4, 4)));
        EXPECT_FALSE(ShowsTheKeyboard(wxWindow::FindFocus())) << NameOf(wxWindow::FindFocus());
        // One point, selected after the press (which may have changed the selection).
        dialog.GetControlPoints()->AddSelectionControlPoint(kVignette, wxPoint(100, 80), 100);
        ASSERT_EQ(1u, points->GetCount());
        (*points->begin())->SetSelected(true);
        EXPECT_TRUE(person.Key(r.key, wxMOD_NONE, [&] { return points->GetCount() == 0; }))
            << "the key removed no control point";
        EXPECT_EQ("57", transition->GetValueBox()->GetValue());
        EXPECT_EQ(57, store.GetIntValue(kTransition));
        dialog.GetControlPoints()->DeleteControlPoints(kVignette, true);
      }
    });
  });
}

// A closed list shows its committed item only: Right and Left there commit the item they reach, so
// the face, the value and what the preview shows always agree (after Escape closed the list as
// after a pick), for a panel's list and for the preview bar's.
TEST_F(MainDialog, KeysOnAClosedListChangeOnlyWhatItsFaceShows) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    store.SetString("SelectedFilter", kVignette, false);
    wxConfigBase::Get()->Write("Layer", 0L);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    Typist person;
    const wxString kShape = kVignette + ".popup";
    const int code = RunSteps(dialog, [&] {
      ComboBox* shape = nullptr;
      for (const auto& control : dialog.GetControlNames())
        if (control.second == kShape) shape = dynamic_cast<ComboBox*>(dialog.FindWindow(control.first));
      ComboBox* modes = dialog.GetControlPanel()->GetChannelList();
      ASSERT_TRUE(shape && modes);
      Preview* preview = dialog.GetPreview();
      const int originalMode = preview->GetDisplayMode();
      const struct {
        const char* name;
        ComboBox* list;
        std::function<bool()> agree;
      } lists[] = {
          {"Shape", shape, [&] { return store.GetIntValue(kShape) == shape->GetSelection(); }},
          {"Modes", modes,
           [&] { return (modes->GetSelection() == 0) == (preview->GetDisplayMode() == originalMode); }},
      };
      for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        for (const bool picked : {false, true}) {
          SCOPED_TRACE(picked ? "after a pick" : "after Escape");
          ComboBox* list = l.list;
          list->AcceptNextClick();
          ASSERT_TRUE(person.Click(list, wxPoint(list->GetClientSize().x / 3, list->GetClientSize().y / 2),
                                   [&] { return list->IsPopupShown(); }));
          if (picked) {
            wxWindow* rows = list->GetPopupControl()->GetControl();
            ASSERT_TRUE(PumpUntil([&] { return rows->IsShownOnScreen(); }));
            ASSERT_TRUE(person.Click(rows, wxPoint(rows->GetClientSize().x / 2, list->OnMeasureItem(0) / 2 + 4),
                                     [&] { return !list->IsPopupShown(); }));
          } else {
            ASSERT_TRUE(person.Key(WXK_ESCAPE, wxMOD_NONE, [&] { return !list->IsPopupShown(); }));
          }
          ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == list; }));
          for (const int key : {WXK_RIGHT, WXK_RIGHT, WXK_LEFT}) {
            const int before = list->GetSelection();
            person.Key(key, wxMOD_NONE, [&] { return list->GetSelection() != before && l.agree(); });
            PumpUntil([] { return false; }, 100);  // a change the face does not show would come now
            EXPECT_FALSE(list->IsPopupShown());
            EXPECT_EQ(list->GetString(unsigned(list->GetSelection())), list->GetValue());
            EXPECT_EQ(list->GetSelection(), list->HighlightedRow());
            EXPECT_TRUE(l.agree()) << "the face shows item " << list->GetSelection();
          }
        }
      }
      EXPECT_GT(shape->GetSelection(), 0) << "Right on the closed list changed nothing";
      person.Key(WXK_RETURN, wxMOD_NONE, [&] { return !dialog.IsModal() || dialog.GetPendingEndCode() != 0; });
    });
    EXPECT_EQ(5100, code);
  });
}

namespace {

// The window of the given kind with the given id below root (a page list and its pages share one).
template <class Kind>
Kind* FindOfKind(wxWindow* root, int id) {
  for (wxWindow* child : root->GetChildren()) {
    if (auto* found = dynamic_cast<Kind*>(child); found && child->GetId() == id) return found;
    if (Kind* found = FindOfKind<Kind>(child, id)) return found;
  }
  return nullptr;
}

// A list of the dialog and what must agree with the item its face shows.
struct ListUnderTest {
  const char* name;
  ComboBox* list;
  std::function<bool()> agree;
  int openLetter, closedLetter;
};

// A letter on the open list, then Down: the highlight moves one row on from the committed item,
// and Escape leaves the committed item, the face and what follows it as they were. The same on the
// closed list that keeps the keyboard, then Right: the next item is committed, and Left goes back.
void TypeLettersOn(Typist& person, const ListUnderTest& l) {
  SCOPED_TRACE(l.name);
  ComboBox* list = l.list;
  const int committed = list->GetSelection();
  int next = committed + 1;
  while (list->GetString(unsigned(next)).empty()) ++next;
  ASSERT_TRUE(l.agree());
  list->AcceptNextClick();
  ASSERT_TRUE(person.Click(list, wxPoint(list->GetClientSize().x / 3, list->GetClientSize().y / 2),
                           [&] { return list->IsPopupShown(); }));
  wxWindow* rows = list->GetPopupControl()->GetControl();
  ASSERT_TRUE(PumpUntil([&] { return rows->IsShownOnScreen(); }));
  person.Key(l.openLetter, wxMOD_NONE, [] { return true; });
  ASSERT_TRUE(person.Key(WXK_DOWN, wxMOD_NONE, [&] { return list->HighlightedRow() != committed; }));
  EXPECT_EQ(next, list->HighlightedRow()) << "the letter moved the highlight";
  EXPECT_EQ(committed, list->GetSelection()) << "the letter picked an item";
  ASSERT_TRUE(person.Key(WXK_ESCAPE, wxMOD_NONE, [&] { return !list->IsPopupShown(); }));
  PumpUntil([] { return false; }, 100);  // what the list queued
  EXPECT_EQ(committed, list->GetSelection());
  EXPECT_TRUE(l.agree()) << "after Escape the face shows item " << list->GetSelection();

  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == list; }));
  person.Key(l.closedLetter, wxMOD_NONE, [] { return true; });
  ASSERT_TRUE(person.Key(WXK_RIGHT, wxMOD_NONE, [&] { return list->GetSelection() != committed && l.agree(); }));
  EXPECT_EQ(next, list->GetSelection()) << "the letter on the closed list picked an item";
  EXPECT_EQ(list->GetString(unsigned(next)), list->GetValue());
  ASSERT_TRUE(person.Key(WXK_LEFT, wxMOD_NONE, [&] { return list->GetSelection() == committed && l.agree(); }));
  EXPECT_FALSE(list->IsPopupShown());
}

}  // namespace

// A typed letter picks nothing in any of the dialog's lists, open or closed: B/W Conversion's page
// list (its face, page and parameter), the preview bar's Modes list (the preview's display) and
// Film Effects' film types (the parameter).
TEST_F(MainDialog, ATypedLetterPicksNothingInAList) {
  for (const wxString filter : {"lup3::BWConversion", "lup3::FilmEffectsFT"}) {
    SCOPED_TRACE(filter.ToStdString());
    InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
      store.SetString("SelectedFilter", filter, false);
      VUROzizDialog dialog(nullptr, &store, record, &registry);
      Typist person;
      RunSteps(dialog, [&] {
        std::vector<ListUnderTest> lists;
        ComboBox* modes = dialog.GetControlPanel()->GetChannelList();
        ASSERT_TRUE(modes);
        Preview* preview = dialog.GetPreview();
        const int originalMode = preview->GetDisplayMode();
        lists.push_back({"Modes", modes,
                         [=] { return (modes->GetSelection() == 0) == (preview->GetDisplayMode() == originalMode); },
                         'e', 'e'});
        for (const auto& control : dialog.GetControlNames()) {
          const int id = control.first;
          if (control.second == filter + ".LUPTab") {
            // The page list's id (the protection panel's tab strip has the same name).
            auto* pages = FindOfKind<ComboBox>(&dialog, id);
            auto* notebook = FindOfKind<Notebook>(&dialog, id);
            if (!pages || !notebook) continue;
            const wxString param = control.second;
            lists.push_back({"pages", pages,
                             [=, &store] {
                               const int shown = pages->GetSelection();
                               return notebook->GetSelection() == shown && store.GetIntValue(param) == shown;
                             },
                             't', 't'});
          } else if (control.second == filter + ".filmtypecombobox") {
            auto* films = FindOfKind<ComboBox>(&dialog, id);
            ASSERT_TRUE(films);
            const wxString param = control.second;
            lists.push_back({"film types", films,
                             [=, &store] { return store.GetIntValue(param) == films->GetSelection(); }, 'k', 'f'});
          }
        }
        ASSERT_EQ(2u, lists.size());
        for (const ListUnderTest& l : lists) TypeLettersOn(person, l);
      });
    });
  }
}

// Command with the '+' character zooms in whatever keys type it: Shift with the '=' key on this
// display's keyboard (Ctrl+Shift+=), as well as Ctrl+= and the keypad's '+'. Each from 1:1 to 3:1.
// Without Command, or with Alt too, the '+' zooms nothing.
TEST_F(MainDialog, CommandWithPlusZoomsInHoweverThePlusIsTyped) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    store.SetString("SelectedFilter", kVignette, false);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    Typist person;
    RunSteps(dialog, [&] {
      Preview* preview = dialog.GetPreview();
      auto scale = [preview] {
        int num = -1, denom = -1;
        preview->GetScale(&num, &denom);
        return std::make_pair(num, denom);
      };
      const struct {
        const char* name;
        int key, modifiers;
      } keys[] = {{"Ctrl+Shift+=", '=', wxMOD_CONTROL | wxMOD_SHIFT},
                  {"Ctrl+=", '=', wxMOD_CONTROL},
                  {"Ctrl+keypad +", WXK_NUMPAD_ADD, wxMOD_CONTROL}};
      for (const auto& k : keys) {
        wxCommandEvent oneToOne(wxEVT_COMMAND_MENU_SELECTED, 1006);
        dialog.GetEventHandler()->ProcessEvent(oneToOne);
        ASSERT_EQ(std::make_pair(1, 1), scale()) << k.name;
        EXPECT_TRUE(person.Key(k.key, k.modifiers, [&] { return scale() != std::make_pair(1, 1); }))
            << k.name << " did not zoom in";
        EXPECT_EQ(std::make_pair(3, 1), scale()) << k.name;
      }
      // The '+' character without Command, or with Alt as well, zooms nothing: from 1:1 the
      // Ctrl+- after it reaches fit, where from 3:1 it would stop at 1:1.
      const struct {
        const char* name;
        int modifiers;
      } others[] = {{"Shift+=", wxMOD_SHIFT}, {"Ctrl+Alt+Shift+=", wxMOD_CONTROL | wxMOD_ALT | wxMOD_SHIFT}};
      for (const auto& k : others) {
        wxCommandEvent oneToOne(wxEVT_COMMAND_MENU_SELECTED, 1006);
        dialog.GetEventHandler()->ProcessEvent(oneToOne);
        ASSERT_EQ(std::make_pair(1, 1), scale()) << k.name;
        person.Key('=', k.modifiers, [] { return true; });
        EXPECT_TRUE(person.Key('-', wxMOD_CONTROL, [&] { return preview->GetZoomMode() == 1; }))
            << k.name << " zoomed in";
      }
    });
  });
}

// After a pick with the mouse the keyboard is on the list picked from, whatever had it before: a
// list clicked before it (each list's window made by then, and each list once closed from the
// keys), then the other list picked from. Right then steps that list alone, and the first click on
// a value box after it edits the box.
TEST_F(MainDialog, AfterAPickWithTheMouseTheKeysGoToTheListPickedFrom) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    store.SetString("SelectedFilter", kVignette, false);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    Typist person;
    const wxString kShape = kVignette + ".popup";
    RunSteps(dialog, [&] {
      ComboBox* shape = nullptr;
      for (const auto& control : dialog.GetControlNames())
        if (control.second == kShape) shape = dynamic_cast<ComboBox*>(dialog.FindWindow(control.first));
      ComboBox* modes = dialog.GetControlPanel()->GetChannelList();
      Slider* adapt = SliderNamed(dialog, kAdaptEdges);
      ASSERT_TRUE(shape && modes && adapt);
      ASSERT_EQ(0, shape->GetSelection());
      ASSERT_EQ(0, modes->GetSelection());
      Preview* preview = dialog.GetPreview();
      const int originalMode = preview->GetDisplayMode();
      auto open = [&](ComboBox* list) {
        list->AcceptNextClick();
        return person.Click(list, wxPoint(list->GetClientSize().x / 3, list->GetClientSize().y / 2),
                            [&] { return list->IsPopupShown(); });
      };
      auto key = [&](int k, const std::function<bool()>& done) { return person.Key(k, wxMOD_NONE, done); };
      auto closed = [](ComboBox* list) { return [list] { return !list->IsPopupShown(); }; };
      // Shape: clicked, closed, opened from the keys, closed.
      ASSERT_TRUE(open(shape));
      ASSERT_TRUE(key(WXK_ESCAPE, closed(shape)));
      ASSERT_TRUE(key(WXK_DOWN, [&] { return shape->IsPopupShown(); }));
      ASSERT_TRUE(key(WXK_ESCAPE, closed(shape)));
      // Modes: clicked, closed, stepped there and back.
      ASSERT_TRUE(open(modes));
      ASSERT_TRUE(key(WXK_ESCAPE, closed(modes)));
      ASSERT_TRUE(key(WXK_RIGHT, [&] { return modes->GetSelection() != 0; }));
      ASSERT_TRUE(key(WXK_LEFT, [&] { return modes->GetSelection() == 0; }));
      // Shape: clicked, and its first item picked with the mouse.
      ASSERT_TRUE(open(shape));
      wxWindow* rows = shape->GetPopupControl()->GetControl();
      ASSERT_TRUE(PumpUntil([&] { return rows->IsShownOnScreen(); }));
      ASSERT_TRUE(person.Click(rows, wxPoint(rows->GetClientSize().x / 2, shape->OnMeasureItem(0) / 2 + 4),
                               closed(shape)));
      EXPECT_EQ(0, shape->GetSelection());
      // Right goes to one list or the other: to Shape.
      ASSERT_TRUE(key(WXK_RIGHT, [&] { return shape->GetSelection() != 0 || modes->GetSelection() != 0; }));
      PumpUntil([] { return false; }, 100);  // a key that went to both would show now
      EXPECT_EQ(1, shape->GetSelection()) << "Right did not step the list picked from";
      EXPECT_EQ(1, store.GetIntValue(kShape));
      EXPECT_EQ(0, modes->GetSelection()) << "Right stepped the list clicked before";
      EXPECT_EQ(originalMode, preview->GetDisplayMode());
      // The first click on a value box edits it, and the keys then reach it.
      ASSERT_TRUE(person.Click(adapt, adapt->GetValueRect().GetPosition() + adapt->GetValueRect().GetSize() / 2,
                               [&] { return adapt->IsEditing(); }))
          << "the click on the value box did not edit it";
      EXPECT_TRUE(key('3', [&] { return store.GetIntValue(kAdaptEdges) == 3; })) << store.GetIntValue(kAdaptEdges);
      EXPECT_EQ(1, shape->GetSelection());
    });
  });
}

// With the control column scrolled, Shift+Tab into a slider out of sight scrolls it into view.
TEST_F(MainDialog, TabIntoASliderOutOfSightScrollsItIntoView) {
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    const wxString skin = "lup3::DynamicSkinSoftener";
    store.SetString("SelectedFilter", skin, false);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    Typist person;
    RunSteps(dialog, [&] {
      dialog.SetSize(40, 40, 1000, 440);
      FoldPanel* column = dialog.GetControlColumn();
      ASSERT_TRUE(PumpUntil([&] { return column->IsScrollBarShown(); })) << "the column does not scroll at 440";
      const std::vector<wxWindow*> stops = kitfocus::Stops(&dialog);
      ASSERT_GE(stops.size(), 2u);
      auto shown = [&](wxWindow* w) {
        const wxRect visible(column->GetContent()->ClientToScreen(wxPoint(0, 0)), column->GetScrolledArea().GetSize());
        return visible.Contains(w->GetScreenRect());
      };
      column->ScrollToEnd();
      ASSERT_TRUE(PumpUntil([&] { return !shown(stops[0]); })) << "the first slider shows at the end";
      // The first stop that shows, then Shift+Tab to the one before it, out of sight.
      size_t k = 1;
      while (k < stops.size() && !shown(stops[k])) ++k;
      ASSERT_LT(k, stops.size());
      auto* from = static_cast<Slider*>(stops[k]);
      ASSERT_TRUE(person.Click(from, from->GetValueRect().GetPosition() + from->GetValueRect().GetSize() / 2,
                               [&] { return from->IsEditing(); }));
      auto* hidden = static_cast<Slider*>(stops[k - 1]);
      ASSERT_TRUE(person.Key(WXK_TAB, wxMOD_SHIFT, [&] { return wxWindow::FindFocus() == hidden; }));
      EXPECT_TRUE(PumpUntil([&] { return shown(hidden); })) << "the slider with the keyboard is out of sight";
      const wxString name = dialog.GetControlNames().find(hidden->GetId())->second;
      EXPECT_TRUE(person.Key('3', wxMOD_NONE, [&] { return store.GetIntValue(name) == 3; }));
      EXPECT_TRUE(shown(hidden));
    });
  });
}
