// The slot row: its fixed size, name rules, hit kinds, the requests its clicks send and how it
// draws names, numbers and the Set button.
#include <gtest/gtest.h>

#include <wx/dcmemory.h>

#include "DialogTestSupport.h"
#include "KitTestSupport.h"
#include "QuickSaveSlotPanel.h"

namespace {

using kittest::Mouse;
using kittest::Recorder;

// Builds slot rows at a known size, paints them into memory and sends them made-up mouse events,
// then checks sizes, hits, requests and pixels. The tests share one geometry: rows are 200 pixels
// wide and 15 high, so y / 15 gives the row, with the default row as 0 when there is one. The Set
// button exists once the row has been painted, so a test that needs its width or its mouse
// handling calls Painted first.
class SlotPanel : public kittest::KitTest {
 protected:
  // The row is a child of the test's panel, which destroys it, so tests hold plain pointers and
  // delete nothing.
  QuickSaveSlotPanel* Make(int count, bool defaultRow = true, const wxString& label = "Set") {
    auto* p = new QuickSaveSlotPanel(panel(), wxID_ANY, count, true, wxDefaultPosition, wxDefaultSize, 0,
                                     "QuickSaveSlotPanel", defaultRow, "Default", "Available", label);
    p->SetSize(p->GetBestSize());
    return p;
  }
  // The first paint builds the Set button's pictures.
  wxImage Painted(QuickSaveSlotPanel* p) {
    // Calls PaintTo directly on a canvas of the client size, so no expose event or visible screen
    // is needed. Some tests drop the picture and call this just for the button it builds.
    return dialogtest::PaintInto(p->GetClientSize(), [&](wxDC& dc) { p->PaintTo(dc); });
  }
};

TEST_F(SlotPanel, SizeIsFixedAtFifteenPixelsPerRow) {
  QuickSaveSlotPanel* p = Make(4);
  // Four slots and the default row make 5 * 15 = 75; without the default row it is 4 * 15 = 60.
  EXPECT_EQ(wxSize(200, 75), p->GetBestSize());
  EXPECT_EQ(wxSize(200, 75), p->GetMinSize());
  EXPECT_EQ(wxSize(200, 75), p->GetMaxSize());
  EXPECT_FALSE(p->AcceptsFocusFromKeyboard());
  QuickSaveSlotPanel* bare = Make(4, false);
  EXPECT_EQ(wxSize(200, 60), bare->GetBestSize());
  p->SetSlotCount(6);
  EXPECT_EQ(6, p->GetSlotCount());
  // A new count must change the best size too: (6 + 1) * 15 = 105.
  EXPECT_EQ(wxSize(200, 105), p->GetBestSize());
  p->SetSlotCount(2);
  EXPECT_EQ(2, p->GetSlotCount());
}

TEST_F(SlotPanel, NamesMustDifferFromTheRowTextsAndFromOtherSlots) {
  QuickSaveSlotPanel* p = Make(3);
  p->SetSlotName(1, "Soft");
  p->SetSlotName(2, "Strong");
  struct Case {
    const char* name;
    int slot;
    bool valid;
  } cases[] = {
      {"Default", 1, false},   {"Available", 3, false}, {"Soft", 2, false},  // another slot's name
      {"Soft", 1, true},                                                     // its own name again
      {"soft", 2, true},                                                     // case counts
      {"", 1, false},                                                        // slot 3 is still empty
      {"Warm", 3, true},
  };
  // The cases run while slot 3 has no name; the refusal of the empty name for slot 1 depends on
  // that, and naming slot 3 below turns the same question into a yes.
  for (const Case& c : cases) EXPECT_EQ(c.valid, p->IsValidName(c.name, c.slot)) << c.name << " " << c.slot;
  p->SetSlotName(3, "Warm");
  EXPECT_TRUE(p->IsValidName("", 1)) << "every other slot has a name";
  // Numbers outside the row read nothing and store nothing.
  p->SetSlotName(0, "x");
  // With three slots, 0 and 4 are the numbers just outside either end.
  p->SetSlotName(4, "x");
  EXPECT_EQ("", p->GetSlotName(0));
  EXPECT_EQ("", p->GetSlotName(4));
}

TEST_F(SlotPanel, HitKindsFollowRowsAndTheSetButton) {
  QuickSaveSlotPanel* p = Make(4);
  int row = 0;
  EXPECT_EQ(QuickSaveSlotPanel::kHitSlot, p->HitTest({190, 20}, &row)) << "no button before the first paint";
  Painted(p);
  // Stops here if painting built no picture, since the next line reads its width.
  ASSERT_TRUE(p->GetButtonPicture());
  const int b = p->GetButtonPicture()->GetWidth();
  EXPECT_EQ(QuickSaveSlotPanel::kHitDefaultRow, p->HitTest({5, 0}, &row));
  EXPECT_EQ(0, row);
  EXPECT_EQ(QuickSaveSlotPanel::kHitDefaultRow, p->HitTest({195, 14}, &row)) << "the default row has no button";
  EXPECT_EQ(QuickSaveSlotPanel::kHitSlot, p->HitTest({5, 15}, &row));
  EXPECT_EQ(1, row);
  // The button covers x from 200 - b - 12 up to, but not including, 188. With b = 32 that is 156
  // to 187, so 156 hits it and 155 is still the slot.
  EXPECT_EQ(QuickSaveSlotPanel::kHitSetButton, p->HitTest({200 - b - 12, 16}, &row));
  EXPECT_EQ(1, row);
  EXPECT_EQ(QuickSaveSlotPanel::kHitSlot, p->HitTest({200 - b - 13, 16}, &row));
  EXPECT_EQ(QuickSaveSlotPanel::kHitSlot, p->HitTest({200 - 13, 15}, &row)) << "the button starts one pixel down";
  // Slot 4 covers y = 60 to 74, so this is the last pixel column and line of its button.
  EXPECT_EQ(QuickSaveSlotPanel::kHitSetButton, p->HitTest({200 - 13, 74}, &row));
  EXPECT_EQ(4, row);
  EXPECT_EQ(QuickSaveSlotPanel::kHitNone, p->HitTest({5, 75}, &row));
  EXPECT_EQ(-1, row);
  QuickSaveSlotPanel* bare = Make(2, false);
  Painted(bare);
  // Without a default row, the top line already belongs to slot 1, not to row 0.
  EXPECT_EQ(QuickSaveSlotPanel::kHitSlot, bare->HitTest({5, 0}, &row));
  EXPECT_EQ(1, row);
}

TEST_F(SlotPanel, ButtonIsThirtyTwoPixelsUnlessTheLabelNeedsMore) {
  QuickSaveSlotPanel* p = Make(1);
  Painted(p);
  wxMemoryDC dc;
  wxBitmap any(1, 1);
  // A memory DC needs a bitmap selected before it can measure text; its size does not matter here.
  dc.SelectObject(any);
  dc.SetFont(wxFont(wxFontInfo(wxSize(0, 11)).FaceName("Arial")));
  // The label gets 12 pixels added, with 32 as the least: a text of 15 gives 27 and so 32, one of
  // 30 gives 42.
  EXPECT_EQ(std::max(32, dc.GetTextExtent("Set").x + 12), p->GetButtonPicture()->GetWidth());
  EXPECT_EQ(14, p->GetButtonPicture()->GetHeight());
  QuickSaveSlotPanel* wide = Make(1, true, "Store these settings");
  Painted(wide);
  EXPECT_EQ(dc.GetTextExtent("Store these settings").x + 12, wide->GetButtonPicture()->GetWidth());
}

TEST_F(SlotPanel, ReleasesSendTheirRequestsToTheParent) {
  QuickSaveSlotPanel* p = Make(4);
  Recorder seen(panel(), {wxEVT_COMMAND_ENTER});
  Mouse(p, wxEVT_LEFT_DOWN, {5, 20});
  Mouse(p, wxEVT_LEFT_UP, {5, 20});
  EXPECT_TRUE(seen.events.empty()) << "mouse events before the first paint are ignored";
  EXPECT_EQ(-1, p->GetHoverRow());

  Painted(p);
  const int b = p->GetButtonPicture()->GetWidth();
  Mouse(p, wxEVT_LEFT_DOWN, {5, 20});
  Mouse(p, wxEVT_LEFT_UP, {5, 20});                   // slot 1, name area
  Mouse(p, wxEVT_LEFT_DOWN, {200 - 12 - b / 2, 35});
  Mouse(p, wxEVT_LEFT_UP, {200 - 12 - b / 2, 35});    // slot 2, Set button
  Mouse(p, wxEVT_LEFT_DOWN, {5, 50});
  // The row under the release decides: 50 / 15 is slot 3, 65 / 15 is slot 4, and the request names
  // 4.
  Mouse(p, wxEVT_LEFT_UP, {5, 65});                   // pressed on slot 3, released on slot 4
  // No press comes before this release, yet it still sends a request.
  Mouse(p, wxEVT_LEFT_UP, {5, 3});                    // the default row
  // The loop below indexes four events, so a different count has to end the test here.
  ASSERT_EQ(4u, seen.events.size());
  const std::pair<const char*, int> want[] = {
      {"QSS_UseCustomSlot", 1}, {"QSS_SetCustomSlot", 2}, {"QSS_UseCustomSlot", 4}, {"QSS_UseDefaultSlot", 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(want[i].first, seen.events[i].text);
    EXPECT_EQ(want[i].second, seen.events[i].integer);
    EXPECT_EQ(p->GetId(), seen.events[i].id);
    EXPECT_EQ(p, seen.events[i].object);
  }
  EXPECT_EQ(0, p->GetCurrentSlot());
}

TEST_F(SlotPanel, CurrentSlotFollowsUseButNotSet) {
  QuickSaveSlotPanel* p = Make(4);
  Painted(p);
  const int b = p->GetButtonPicture()->GetWidth();
  EXPECT_EQ(-1, p->GetCurrentSlot());
  Mouse(p, wxEVT_LEFT_UP, {5, 50});
  EXPECT_EQ(3, p->GetCurrentSlot());
  // y = 20 lies in slot 1, so a Set release that changed the current slot would show as 1 instead
  // of 3.
  Mouse(p, wxEVT_LEFT_UP, {200 - 12 - b / 2, 20});
  EXPECT_EQ(3, p->GetCurrentSlot()) << "the Set button leaves the current slot to the dialog";
  p->ClearCurrentSlot();
  EXPECT_EQ(-1, p->GetCurrentSlot());
}

TEST_F(SlotPanel, HoverFollowsThePointerUntilItLeaves) {
  QuickSaveSlotPanel* p = Make(4);
  Painted(p);
  const int b = p->GetButtonPicture()->GetWidth();
  Mouse(p, wxEVT_MOTION, {200 - 12 - b / 2, 35});
  EXPECT_EQ(2, p->GetHoverRow());
  EXPECT_TRUE(p->IsHoverOnButton());
  Mouse(p, wxEVT_MOTION, {5, 200});  // nothing hit: the hover stays
  EXPECT_EQ(2, p->GetHoverRow());
  Mouse(p, wxEVT_LEAVE_WINDOW, {5, 200});
  EXPECT_EQ(-1, p->GetHoverRow());
  Mouse(p, wxEVT_MOTION, {5, 50});
  EXPECT_EQ(3, p->GetHoverRow());
  EXPECT_FALSE(p->IsHoverOnButton());
  wxMouseCaptureLostEvent lost(p->GetId());
  // Losing the mouse capture must clear the hover just as leaving the window does, or a row would
  // stay highlighted.
  p->GetEventHandler()->ProcessEvent(lost);
  EXPECT_EQ(-1, p->GetHoverRow());
}

TEST_F(SlotPanel, RowsShowLooksNamesNumbersAndTheCutText) {
  QuickSaveSlotPanel* p = Make(10);
  p->SetSize(p->GetBestSize());
  p->SetSlotName(1, "Soft");
  p->SetSlotName(2, wxString('W', 200));
  const wxImage img = Painted(p);
  // Row lines and fill of the normal look.
  EXPECT_EQ(41, dialogtest::Grey(img, 100, 15));
  EXPECT_EQ(41, dialogtest::Grey(img, 100, 20));
  EXPECT_EQ(34, dialogtest::Grey(img, 100, 29));

  wxMemoryDC dc;
  wxBitmap any(1, 1);
  dc.SelectObject(any);
  dc.SetFont(p->GetNameFont());
  const int b = p->GetButtonPicture()->GetWidth();
  // The width left for a name; a button of 32 leaves 200 - 32 - 12 - 26 = 130.
  const int room = 200 - b - 12 - 26;
  const wxString cut = p->FitText(dc, wxString('W', 200), room);
  EXPECT_TRUE(cut.EndsWith("...")) << cut;
  EXPECT_LE(dc.GetTextExtent(cut).x, room);
  // Takes off the three dots, adds one more W and puts the dots back: that text must no longer
  // fit, so the cut kept as many letters as possible.
  EXPECT_GT(dc.GetTextExtent(cut.Left(cut.length() - 3) + "W...").x, room) << "cut no more than needed";
  EXPECT_EQ("Soft", p->FitText(dc, "Soft", room));
  EXPECT_EQ("W", p->FitText(dc, "W", 1)) << "a single character is never cut";
  EXPECT_TRUE(p->GetAvailableFont().GetStyle() == wxFONTSTYLE_ITALIC);
  EXPECT_TRUE(p->GetNameFont().GetStyle() == wxFONTSTYLE_NORMAL);

  // Numbers end before x = 15 whatever their width: slot 10 reaches further left than slot 1.
  auto lightColumns = [&](int top, int* first, int* last) {
    *first = 100, *last = -1;
    for (int y = top; y < top + 15; ++y)
      for (int x = 0; x < 20; ++x)
        if (img.GetRed(x, y) > 90) *first = std::min(*first, x), *last = std::max(*last, x);
  };
  int first1, last1, first10, last10;
  // Slot n starts at y = 15 * n, so 15 is slot 1 and 150 is slot 10.
  lightColumns(15, &first1, &last1);
  lightColumns(150, &first10, &last10);
  EXPECT_GE(last1, 11);
  EXPECT_LE(last1, 15);
  EXPECT_GE(last10, 11);
  EXPECT_LE(last10, 15);
  EXPECT_LT(first10, first1);
}

}  // namespace
