// The kit's pictures across toolkit cycles: the plug-in starts and cleans up the toolkit on every
// call, so the pictures are built after each start and gone after each clean-up.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "CheckBox.h"
#include "DialogButton.h"
#include "KitArt.h"

namespace {

TEST(ToolkitCycles, PicturesAreBuiltAfterEachStartAndReleasedAtEachCleanUp) {
  for (int cycle = 0; cycle < 2; ++cycle) {
    SCOPED_TRACE(cycle);
    int argc = 1;
    char name[] = "gui_kit_cycles_test";
    char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp());
    ASSERT_TRUE(wxEntryStart(argc, argv)) << "needs a display";
    wxTheApp->CallOnInit();
    EXPECT_EQ(0u, KitArt::CachedCount());
    auto* frame = new wxFrame(nullptr, wxID_ANY, "cycle");
    auto* box = new CheckBox(frame, wxID_ANY, "x", false);
    auto* ok = new DialogButton(frame, wxID_OK, "OK", "", 0);
    EXPECT_TRUE(ok->GetLeftCap(5).IsOk());
    EXPECT_EQ(wxSize(11, 12), (new CheckBox(frame, wxID_ANY, wxString(), false))->GetBestSize());
    EXPECT_GT(KitArt::CachedCount(), 0u);
    (void)box;
    delete frame;
    wxTheApp->OnExit();
    wxEntryCleanup();
    EXPECT_EQ(0u, KitArt::CachedCount());
  }
}

}  // namespace
