// The embedding layer: the kick-off timer's states and modes, the modal hook around real toolkit
// dialogs, and the one-pass pump.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>

#include "PluginEntry.h"
#include "ToolkitEmbedding.h"
#include "pl/runloop.h"

namespace {

bool Registered(const std::shared_ptr<pl::Timer>& t, pl::RunLoopMode mode) {
  for (const auto& each : pl::RunLoop::Current().Timers(mode))
    if (each == t) return true;
  return false;
}

TEST(KickOffHelper, StartStopRestartAndTearDown) {
  KickOffEventProcessingHelper h;
  EXPECT_FALSE(h.isRunning());
  EXPECT_EQ(0.0, h.intervalInSec());
  h.start(-1);
  EXPECT_FALSE(h.isRunning());
  h.start(0.5);
  ASSERT_TRUE(h.isRunning());
  const auto first = h.timer();
  EXPECT_EQ(0.5, first->Interval());
  EXPECT_TRUE(first->Repeats());
  EXPECT_TRUE(Registered(first, pl::RunLoopMode::EventTracking));
  EXPECT_TRUE(Registered(first, pl::RunLoopMode::ModalPanel));
  EXPECT_FALSE(Registered(first, pl::RunLoopMode::Default));
  h.start(0.2);  // running: nothing changes
  EXPECT_EQ(first, h.timer());
  EXPECT_EQ(0.5, h.intervalInSec());
  h.stop();
  EXPECT_FALSE(h.isRunning());
  EXPECT_FALSE(first->IsValid());
  h.restart();
  ASSERT_TRUE(h.isRunning());
  EXPECT_EQ(0.5, h.timer()->Interval());
  h.dealloc();
  EXPECT_FALSE(h.isRunning());
  EXPECT_EQ(-1.0, h.intervalInSec());
  h.restart();
  EXPECT_FALSE(h.isRunning());
}

TEST(Pump, NothingWithoutAnApplication) {
  EXPECT_EQ(-1, RunOnePass(nullptr));
  PumpEmbeddedEvents(nullptr);
  KickOffEventProcessingHelper::kickOffCallback();  // a timer firing after clean-up does nothing
}

class Toolkit : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartToolkit()); }
  void TearDown() override {
    StopKickOffTimer();
    StopToolkit();
    SetToolkitEmbedded(true);
  }
};

TEST_F(Toolkit, PumpMakesTheMainLoopAndRunsPendingWork) {
  ASSERT_NE(nullptr, wxTheApp);
  int ran = 0;
  wxTheApp->CallAfter([&] { ++ran; });
  PumpEmbeddedEvents(wxTheApp);
  EXPECT_EQ(1, ran);
  ASSERT_NE(nullptr, wxTheApp->GetMainLoop());
  EXPECT_EQ(wxTheApp->GetMainLoop(), wxEventLoopBase::GetActive());
  // The kick-off timer pumps when it fires in a mode of the host's own loops.
  KickOffHelper().start(0);
  wxTheApp->CallAfter([&] { ++ran; });
  for (int i = 0; i < 100 && ran < 2; ++i) pl::RunLoop::Current().RunOnce(pl::RunLoopMode::ModalPanel, 0.01);
  EXPECT_EQ(2, ran);
}

// Embedded, the toolkit's exit request leaves no event loop active and the process running.
TEST_F(Toolkit, EmbeddedExitLeavesNoLoopActive) {
  ASSERT_NE(nullptr, wxTheApp);
  PumpEmbeddedEvents(wxTheApp);
  ASSERT_NE(nullptr, wxTheApp->GetMainLoop());
  ASSERT_EQ(wxTheApp->GetMainLoop(), wxEventLoopBase::GetActive());
  wxTheApp->Exit();
  EXPECT_EQ(nullptr, wxEventLoopBase::GetActive());
  EXPECT_NE(nullptr, wxTheApp->GetMainLoop());
}

// Without a main loop the exit request ends the process with -1, as the toolkit's own does.
TEST(ToolkitDeathTest, ExitWithoutAMainLoopEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!StartToolkit() || wxTheApp->GetMainLoop() != nullptr) std::_Exit(3);
        wxTheApp->Exit();
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(255), "");
}

// Shows a dialog that ends itself; `during` runs inside its modal loop.
int ShowSelfEndingDialog(const std::function<void()>& during) {
  wxDialog dialog(nullptr, wxID_ANY, "test");
  dialog.CallAfter([&] {
    if (during) during();
    dialog.EndModal(wxID_OK);
  });
  return dialog.ShowModal();
}

TEST_F(Toolkit, ModalDialogsStopTheTimerAndRestartItAfterwards) {
  StopKickOffTimer();
  EXPECT_EQ(wxID_OK, ShowSelfEndingDialog(nullptr));
  EXPECT_TRUE(KickOffHelper().isRunning());  // the first dialog's end starts it
  bool runningInside = true;
  EXPECT_EQ(wxID_OK, ShowSelfEndingDialog([&] { runningInside = KickOffHelper().isRunning(); }));
  EXPECT_FALSE(runningInside);
  EXPECT_TRUE(KickOffHelper().isRunning());
}

TEST_F(Toolkit, NotEmbeddedLeavesTheTimerAlone) {
  SetToolkitEmbedded(false);
  StopKickOffTimer();
  EXPECT_EQ(wxID_OK, ShowSelfEndingDialog(nullptr));
  EXPECT_FALSE(KickOffHelper().isRunning());
  KickOffHelper().start(0);
  bool runningInside = false;
  EXPECT_EQ(wxID_OK, ShowSelfEndingDialog([&] { runningInside = KickOffHelper().isRunning(); }));
  EXPECT_TRUE(runningInside);
}

}  // namespace
