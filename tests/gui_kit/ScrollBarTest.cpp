// The scroll bar and its two skins: geometry, the position the thumb gives, hit zones, the mouse,
// arrow auto-repeat driven tick by tick, painting, and queued versus immediate notifications.
#include <memory>
#include <vector>

#include "KitTestSupport.h"
#include "ScrollBar.h"

namespace {

using kittest::At;
using kittest::Rgb;

struct Scrolled {
  wxEventType type;
  int position, orientation, id;
};

class ScrollBarFixture : public kittest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    auto record = [this](wxScrollWinEvent& e) {
      seen.push_back({e.GetEventType(), e.GetPosition(), e.GetOrientation(), e.GetId()});
    };
    panel()->Bind(wxEVT_SCROLLWIN_THUMBTRACK, record);
    panel()->Bind(wxEVT_SCROLLWIN_THUMBRELEASE, record);
  }
  ScrollBar* Make(bool palette, int height, int range, int thumb) {
    ScrollBar* bar = palette ? static_cast<ScrollBar*>(new ScrollBarDP(panel(), wxID_ANY, range, thumb))
                             : new ScrollBarDark(panel(), wxID_ANY, range, thumb);
    Show();
    bar->SetSize(10, 10, -1, height);
    kittest::Pump();
    seen.clear();
    return bar;
  }
  std::vector<Scrolled> seen;
};

TEST_F(ScrollBarFixture, SkinMetricsAndSizeHints) {
  EXPECT_EQ(18, ScrollBarDark::GetBarWidth());
  EXPECT_EQ(30, ScrollBarDark::GetMinLength());
  EXPECT_EQ(14, ScrollBarDP::GetBarWidth());
  EXPECT_EQ(38, ScrollBarDP::GetMinLength());
  ScrollBar* dark = Make(false, 100, 100, 10);
  ScrollBar* pal = Make(true, 100, 100, 10);
  EXPECT_EQ(wxSize(18, 29), dark->GetMinSize());
  EXPECT_EQ(wxSize(14, 37), pal->GetMinSize());
  EXPECT_EQ(18, dark->GetMaxSize().x);
  EXPECT_EQ(-1, dark->GetMaxSize().y);
  EXPECT_EQ(18, dark->GetSize().x);
  EXPECT_EQ(wxColour(41, 41, 41), dark->GetBackgroundColour());
  EXPECT_EQ(wxColour(229, 229, 226), pal->GetBackgroundColour());
  EXPECT_FALSE(dark->AcceptsFocusFromKeyboard());
}

TEST_F(ScrollBarFixture, GeometryFollowsRangeAndHeight) {
  struct Case {
    bool palette;
    int height, range, thumb, position;
    double unitsPerPixel;
    int length, minTop, maxTop, top;
  };
  const Case cases[] = {
      // dark: travel = H - 29
      {false, 100, 100, 10, 0, 90.0 / 71.0, 20, 4, 75, 4},
      {false, 229, 100, 10, 30, 1.0, 130, 4, 94, 34},   // travel 200 >= 90: thumb 20 + 110
      {false, 74, 100, 10, 30, 2.0, 20, 4, 49, 19},     // travel 45: 2 units per pixel
      {false, 60, 5, 10, 0, 1.0, 56, 4, -1, 4},         // nothing to scroll: thumb fills more than the travel
      {false, 29, 100, 10, 50, 1.0, 20, 4, 4, 4},       // no travel at all: held at the top
      // palette: travel = H - 37
      {true, 200, 100, 10, 0, 1.0, 86, 12, 102, 12},
      {true, 200, 100, 10, 90, 1.0, 86, 12, 102, 102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.palette ? "palette" : "dark") << " H " << c.height << " range " << c.range);
    ScrollBar* bar = Make(c.palette, c.height, c.range, c.thumb);
    bar->SetThumbPosition(c.position, true);
    EXPECT_DOUBLE_EQ(c.unitsPerPixel, bar->GetUnitsPerPixel());
    EXPECT_EQ(c.length, bar->GetThumbLength());
    EXPECT_EQ(c.minTop, bar->GetThumbMinTop());
    EXPECT_EQ(c.maxTop, bar->GetThumbMaxTop());
    EXPECT_EQ(c.top, bar->GetThumbTop());
    bar->Destroy();
  }
}

TEST_F(ScrollBarFixture, ScrollToEndTruncatesAndScrollToStartGivesZero) {
  // 229 units over 11 px of travel: 229 / 11 x 11 is just below 229, so the end gives 228.
  ScrollBar* bar = Make(false, 40, 239, 10);
  EXPECT_EQ(15, bar->GetThumbMaxTop());
  bar->ScrollToEnd();
  EXPECT_TRUE(seen.empty());  // the dark skin queues its events
  kittest::Pump();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(wxEVT_SCROLLWIN_THUMBTRACK, seen[0].type);
  EXPECT_EQ(228, seen[0].position);
  EXPECT_EQ(wxVERTICAL, seen[0].orientation);
  EXPECT_EQ(0, seen[0].id);
  EXPECT_EQ(228, bar->GetThumbPosition());
  bar->ScrollToEnd();  // already there: nothing sent
  kittest::Pump();
  EXPECT_EQ(1u, seen.size());
  bar->ScrollToStart();
  kittest::Pump();
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(0, seen[1].position);
  // A setter never notifies.
  bar->SetScrollbar(5, 10, 239, true);
  bar->SetThumbPosition(7, true);
  kittest::Pump();
  EXPECT_EQ(2u, seen.size());
  EXPECT_EQ(7, bar->GetThumbPosition());
}

TEST_F(ScrollBarFixture, FullThumbNeverReportsANegativePosition) {
  ScrollBar* bar = Make(false, 60, 5, 10);  // thumb top 4 sits past its lowest place (-1)
  bar->ScrollToEnd();
  kittest::Pump();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(0, seen[0].position);
}

TEST_F(ScrollBarFixture, HitZonesOfBothSkins) {
  ScrollBar* pal = Make(true, 200, 100, 10);   // thumb 12..97, column x 2..12
  ScrollBar* dark = Make(false, 200, 100, 10);  // thumb 4..104, column x 3..14
  const struct {
    wxPoint p;
    int palette, darkPart;
  } cases[] = {
      {{1, 5}, ScrollBar::kTopArrow, ScrollBar::kNoPart},  // the palette's arrow; the dark track's end
      {{1, 195}, ScrollBar::kBottomArrow, ScrollBar::kNoPart},
      {{5, 50}, ScrollBar::kThumb, ScrollBar::kThumb},
      {{5, 97}, ScrollBar::kThumb, ScrollBar::kThumb},
      {{5, 98}, ScrollBar::kTrack, ScrollBar::kThumb},
      {{5, 105}, ScrollBar::kTrack, ScrollBar::kTrack},
      {{5, 187}, ScrollBar::kTrack, ScrollBar::kTrack},
      {{5, 188}, ScrollBar::kNoPart, ScrollBar::kTrack},  // the palette's bottom margin
      {{5, 189}, ScrollBar::kBottomArrow, ScrollBar::kTrack},
      {{5, 195}, ScrollBar::kBottomArrow, ScrollBar::kNoPart},  // the dark track's lower end
      {{5, 11}, ScrollBar::kNoPart, ScrollBar::kThumb},
      {{5, 3}, ScrollBar::kTopArrow, ScrollBar::kNoPart},
      {{20, 50}, ScrollBar::kOutside, ScrollBar::kOutside},
      {{5, -1}, ScrollBar::kOutside, ScrollBar::kOutside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
    EXPECT_EQ(c.palette, pal->HitTest(c.p));
    EXPECT_EQ(c.darkPart, dark->HitTest(c.p));
  }
}

TEST_F(ScrollBarFixture, TrackClickCentresTheThumbAndSendsOneRelease) {
  ScrollBar* bar = Make(false, 229, 1000, 100);  // 900 units over 200 px: 4.5 per pixel, thumb 4..23
  kittest::Mouse(bar, wxEVT_LEFT_DOWN, wxPoint(8, 54));  // 30 px below the thumb
  kittest::Mouse(bar, wxEVT_LEFT_UP, wxPoint(8, 54));
  EXPECT_EQ(44, bar->GetThumbTop());
  kittest::Pump();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(wxEVT_SCROLLWIN_THUMBRELEASE, seen[0].type);
  EXPECT_EQ(180, seen[0].position);  // trunc(40 x 4.5)
  // Near the end the centre is clamped to the travel.
  kittest::Mouse(bar, wxEVT_LEFT_DOWN, wxPoint(8, 220));
  kittest::Mouse(bar, wxEVT_LEFT_UP, wxPoint(8, 220));
  EXPECT_EQ(204, bar->GetThumbTop());
  kittest::Pump();
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(900, seen[1].position);
}

TEST_F(ScrollBarFixture, HoverPressAndLeaveStates) {
  ScrollBar* bar = Make(true, 200, 100, 10);
  kittest::Mouse(bar, wxEVT_MOTION, wxPoint(5, 50));
  EXPECT_EQ(1, bar->GetThumbState());
  kittest::Mouse(bar, wxEVT_MOTION, wxPoint(5, 5));
  EXPECT_EQ(0, bar->GetThumbState());
  EXPECT_EQ(1, bar->GetTopArrowState());
  kittest::Mouse(bar, wxEVT_MOTION, wxPoint(5, 195));
  EXPECT_EQ(0, bar->GetTopArrowState());
  EXPECT_EQ(1, bar->GetBottomArrowState());
  kittest::Mouse(bar, wxEVT_LEFT_DOWN, wxPoint(5, 50));
  EXPECT_EQ(2, bar->GetThumbState());
  EXPECT_EQ(3, bar->GetTopArrowState());
  EXPECT_EQ(3, bar->GetBottomArrowState());
  kittest::Mouse(bar, wxEVT_LEAVE_WINDOW, wxPoint(30, 50));  // pressed: ignored
  EXPECT_EQ(2, bar->GetThumbState());
  kittest::Mouse(bar, wxEVT_LEFT_UP, wxPoint(5, 50));
  EXPECT_EQ(1, bar->GetThumbState());
  EXPECT_EQ(0, bar->GetTopArrowState());
  kittest::Mouse(bar, wxEVT_LEAVE_WINDOW, wxPoint(30, 50));
  EXPECT_EQ(0, bar->GetThumbState());
}

// A thumb drag: the palette skin's parent handles each event inside the bar's mouse handler, the
// dark skin's after it has returned.
TEST_F(ScrollBarFixture, DragNotifiesImmediatelyOrQueuedBySkin) {
  for (bool palette : {true, false}) {
    SCOPED_TRACE(palette ? "palette" : "dark");
    ScrollBar* bar = Make(palette, 200, 100, 10);
    const int top = bar->GetThumbTop();
    kittest::Mouse(bar, wxEVT_LEFT_DOWN, wxPoint(6, top + 5));
    kittest::Mouse(bar, wxEVT_MOTION, wxPoint(6, top + 25));
    EXPECT_EQ(top + 20, bar->GetThumbTop());
    EXPECT_EQ(palette ? 1u : 0u, seen.size());
    kittest::Mouse(bar, wxEVT_MOTION, wxPoint(6, top + 25));  // no move, nothing sent
    kittest::Mouse(bar, wxEVT_LEFT_UP, wxPoint(6, top + 25));
    EXPECT_EQ(palette ? 2u : 0u, seen.size());
    kittest::Pump();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(wxEVT_SCROLLWIN_THUMBTRACK, seen[0].type);
    EXPECT_EQ(wxEVT_SCROLLWIN_THUMBRELEASE, seen[1].type);
    EXPECT_EQ(20, seen[0].position);  // one unit per pixel on both
    EXPECT_EQ(seen[0].position, seen[1].position);
    bar->Destroy();
    kittest::Pump();
    seen.clear();
  }
}

TEST_F(ScrollBarFixture, HeldBottomArrowStepsTenThenWaitsSixTicksThenFiveAtATime) {
  ScrollBar* bar = Make(true, 200, 100, 10);  // thumb 12 .. 102, one unit per pixel
  kittest::Mouse(bar, wxEVT_LEFT_DOWN, wxPoint(5, 195));
  EXPECT_EQ(22, bar->GetThumbTop());
  EXPECT_EQ(2, bar->GetBottomArrowState());
  ASSERT_EQ(1u, seen.size());  // the palette skin: delivered at once
  EXPECT_EQ(10, seen[0].position);
  EXPECT_TRUE(bar->IsRepeating());
  for (int i = 0; i < 5; ++i) bar->RepeatTick();
  EXPECT_EQ(22, bar->GetThumbTop());
  std::vector<int> tops;
  while (bar->IsRepeating() && tops.size() < 40) {
    bar->RepeatTick();
    tops.push_back(bar->GetThumbTop());
  }
  // 27, 32, ... 102, then the tick that would pass 102 stops the timer.
  ASSERT_EQ(17u, tops.size());
  EXPECT_EQ(27, tops.front());
  EXPECT_EQ(102, tops[15]);
  EXPECT_EQ(102, tops[16]);
  EXPECT_EQ(17u, seen.size());
  EXPECT_EQ(90, seen.back().position);
  kittest::Mouse(bar, wxEVT_LEFT_UP, wxPoint(5, 195));
  EXPECT_EQ(17u, seen.size());
}

TEST_F(ScrollBarFixture, HeldTopArrowStopsOnTheTickThatReachesTheTop) {
  ScrollBar* bar = Make(true, 200, 100, 10);
  bar->SetThumbPosition(50, true);
  EXPECT_EQ(62, bar->GetThumbTop());
  kittest::Mouse(bar, wxEVT_LEFT_DOWN, wxPoint(5, 3));
  EXPECT_EQ(52, bar->GetThumbTop());
  for (int i = 0; i < 5; ++i) bar->RepeatTick();
  int ticks = 0;
  while (bar->IsRepeating() && ticks < 40) {
    bar->RepeatTick();
    ++ticks;
  }
  EXPECT_EQ(8, ticks);  // 47, 42, ... 17, then 12 exactly
  EXPECT_EQ(12, bar->GetThumbTop());
  EXPECT_EQ(9u, seen.size());
  EXPECT_EQ(0, seen.back().position);
  kittest::Mouse(bar, wxEVT_LEFT_UP, wxPoint(5, 3));
  // An arrow press at the end of the travel does not start the repeat.
  kittest::Mouse(bar, wxEVT_LEFT_DOWN, wxPoint(5, 3));
  EXPECT_FALSE(bar->IsRepeating());
  EXPECT_EQ(9u, seen.size());
  kittest::Mouse(bar, wxEVT_LEFT_UP, wxPoint(5, 3));
}

TEST_F(ScrollBarFixture, ReleasingAnArrowStopsTheRepeat) {
  ScrollBar* pal = Make(true, 200, 100, 10);
  kittest::Mouse(pal, wxEVT_LEFT_DOWN, wxPoint(5, 195));
  EXPECT_TRUE(pal->IsRepeating());
  kittest::Mouse(pal, wxEVT_LEFT_UP, wxPoint(5, 195));
  EXPECT_FALSE(pal->IsRepeating());
  // Destroying a bar in the middle of a press releases the pointer.
  kittest::Mouse(pal, wxEVT_LEFT_DOWN, wxPoint(5, 195));
  pal->Destroy();
  kittest::Pump();
  EXPECT_EQ(nullptr, wxWindow::GetCapture());
}

TEST_F(ScrollBarFixture, PaintsTrackThumbAndArrowStates) {
  ScrollBar* dark = Make(false, 229, 100, 10);  // thumb 4 .. 133, body rows 10 .. 64 above the grip
  wxImage img = kittest::Paint(dark);
  EXPECT_EQ((Rgb{26, 26, 26}), At(img, 0, 150));
  EXPECT_EQ((Rgb{43, 43, 43}), At(img, 1, 150));
  EXPECT_EQ((Rgb{41, 41, 41}), At(img, 9, 150));
  EXPECT_EQ((Rgb{70, 70, 70}), At(img, 16, 150));
  EXPECT_EQ((Rgb{148, 148, 148}), At(img, 3, 30));
  EXPECT_EQ((Rgb{106, 106, 106}), At(img, 14, 30));
  EXPECT_EQ((Rgb{41, 41, 41}), At(img, 9, 140));  // below the thumb

  ScrollBar* pal = Make(true, 200, 100, 10);
  EXPECT_EQ((Rgb{237, 237, 235}), At(kittest::Paint(pal), 2, 1));
  kittest::Mouse(pal, wxEVT_MOTION, wxPoint(5, 5));
  EXPECT_EQ((Rgb{254, 254, 254}), At(kittest::Paint(pal), 2, 1));
  kittest::Mouse(pal, wxEVT_MOTION, wxPoint(5, 50));
  EXPECT_EQ((Rgb{255, 255, 255}), At(kittest::Paint(pal), 5, 30));  // thumb body, hover
  kittest::Mouse(pal, wxEVT_LEFT_DOWN, wxPoint(5, 50));
  wxImage pressed = kittest::Paint(pal);
  EXPECT_EQ((Rgb{229, 229, 229}), At(pressed, 5, 30));
  EXPECT_EQ((Rgb{190, 190, 189}), At(pressed, 2, 30));
  EXPECT_EQ((Rgb{229, 229, 226}), At(pressed, 8, 150));  // track body
  kittest::Mouse(pal, wxEVT_LEFT_UP, wxPoint(5, 50));
}

}  // namespace
