// The tone-curve editor under the toolkit: mouse operations on the curve, the queued change
// events, grid, curve and marks, and the value exchange with the parameter store (names parsed
// with bounds).
#include <cstdint>
#include <vector>

#include "SplineControl.h"
#include "Widgets3Test.h"

namespace {

using kittest::At;
using kittest::Rgb;

class SplineFixture : public Widgets3Test {
 protected:
  // The builder's editor: a 160 x 160 plot with margins of 10, four channels, the diagonal.
  SplineControl* Make(bool diagonal = true) {
    auto* s = new SplineControl(panel(), 42, wxPoint(0, 0), wxSize(160, 160), 0, wxDefaultValidator, 10, 10);
    s->SetTypeName("splinecurve");
    for (const char* n : {"luminance", "red", "green", "blue"}) s->AddChannel(n);
    if (diagonal) {
      s->GetChannel(0)->AddPoint(1, true, false, 0, 160);
      s->GetChannel(0)->AddPoint(1, true, false, 160, 0);
      s->Recompute();
    }
    Show();
    panel()->Bind(wxEVT_COMMAND_ENTER, [this](wxCommandEvent& e) {
      events.push_back({e.GetId(), e.GetInt(), e.GetString(), e.GetEventObject()});
    });
    return s;
  }
  // Mouse events at a plot position (the margins added).
  void Send(SplineControl* s, wxEventType type, wxPoint plot, bool alt = false, bool leftDown = true) {
    wxMouseEvent ev(type);
    ev.SetPosition(plot + wxPoint(10, 10));
    ev.m_leftDown = leftDown;
    ev.m_altDown = alt;
    s->GetEventHandler()->ProcessEvent(ev);
  }
  void Press(SplineControl* s, wxPoint plot, bool alt = false) { Send(s, wxEVT_LEFT_DOWN, plot, alt); }
  void Drag(SplineControl* s, wxPoint plot) { Send(s, wxEVT_MOTION, plot); }
  std::vector<wxPoint> Points(SplineControl* s, int channel = 0) {
    std::vector<wxPoint> out;
    SplineCurve* c = s->GetChannel(channel);
    for (size_t i = 0; i < c->GetPointCount(); ++i) out.emplace_back(int(c->GetPoint(i)->x), int(c->GetPoint(i)->y));
    return out;
  }
  // Events that arrived since the last call (pumping the queue first).
  size_t Delivered() {
    kittest::Pump();
    const size_t n = events.size();
    events.clear();
    return n;
  }
  struct Event {
    int id, channel;
    wxString text;
    wxObject* object;
  };
  std::vector<Event> events;
};

using Pts = std::vector<wxPoint>;

}  // namespace

TEST_F(SplineFixture, SizeChannelsAndSampling) {
  SplineControl* s = Make();
  EXPECT_EQ(wxSize(180, 180), s->GetSize());
  EXPECT_EQ("SplineControl", s->GetName());
  EXPECT_EQ(4u, s->GetChannelCount());
  EXPECT_EQ(s->GetChannel(0), s->GetCurrentChannel());
  double out[5], lo = -1, hi = -1;
  s->SampleChannel(0, 5, out, &lo, &hi);
  const double expected[5] = {0.0, 0.25, 0.5, 0.75, 1.0};
  for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(expected[k], out[k]) << k;
  EXPECT_DOUBLE_EQ(0.0, lo);
  EXPECT_DOUBLE_EQ(1.0, hi);
  s->SetCurrentChannel(9);  // beyond the channels: unchanged
  EXPECT_EQ(0, s->GetCurrentChannelIndex());
  s->SetCurrentChannel(2);
  EXPECT_EQ(s->GetChannel(2), s->GetCurrentChannel());
  EXPECT_EQ("luminance (2/2) (0/160) (160/0)\nred (0/0)\ngreen (0/0)\nblue (0/0)\n", s->Describe("", -1));
  EXPECT_EQ("curves: red (0/0)\n", s->Describe("curves: ", 1));
  // EvaluateChannel maps x over the given range onto the plot: the diagonal at the middle is 0.5.
  EXPECT_DOUBLE_EQ(50.0, s->EvaluateChannel(0, 0.5, 0.0, 1.0, 0.0, 100.0));
}

TEST_F(SplineFixture, ClicksSelectMoveAddAndReplace) {
  SplineControl* s = Make();
  Delivered();
  // Within 10 pixels of (0, 160): selected and moved onto the pointer.
  Press(s, {4, 152});
  EXPECT_EQ(0, s->GetSelectedPoint());
  EXPECT_EQ((Pts{{4, 152}, {160, 0}}), Points(s));
  EXPECT_EQ(2u, Delivered());  // moved (changed), then refresh and one more
  // Far from every point: a new free point, selected; two events.
  Press(s, {80, 40});
  EXPECT_EQ((Pts{{4, 152}, {80, 40}, {160, 0}}), Points(s));
  EXPECT_EQ(1, s->GetSelectedPoint());
  EXPECT_EQ(2u, Delivered());
  // Farther than 10 pixels but within 3 in x of (80, 40): replaces it.
  Press(s, {82, 120});
  EXPECT_EQ((Pts{{4, 152}, {82, 120}, {160, 0}}), Points(s));
  // Exactly the x of a point more than 10 pixels away: nothing.
  Press(s, {82, 20});
  EXPECT_EQ((Pts{{4, 152}, {82, 120}, {160, 0}}), Points(s));
  Delivered();
  // Outside the plot: clamped to its edge (x 160), which finds the last point and moves it.
  Send(s, wxEVT_LEFT_DOWN, {300, 10});
  EXPECT_EQ((Pts{{4, 152}, {82, 120}, {160, 10}}), Points(s));
}

TEST_F(SplineFixture, EmptyCurveShowsTheMessageAndTakesAFirstPoint) {
  SplineControl* s = Make(false);
  const wxImage empty = kittest::Paint(s);
  bool text = false;
  for (int y = 80; y < 100 && !text; ++y)
    for (int x = 20; x < 160 && !text; ++x) text = At(empty, x, y) == (Rgb{240, 232, 232});
  EXPECT_TRUE(text);
  Press(s, {50, 60});
  EXPECT_EQ((Pts{{50, 60}}), Points(s));
  EXPECT_EQ(0, s->GetSelectedPoint());
}

TEST_F(SplineFixture, PointLimitAltRemovalAndDragging) {
  SplineControl* s = Make();
  s->SetMaxPoints(3);
  Press(s, {80, 80});
  Delivered();
  Press(s, {40, 20});  // the limit is reached: nothing added, point 0 selected, two events
  EXPECT_EQ(3u, Points(s).size());
  EXPECT_EQ(0, s->GetSelectedPoint());
  EXPECT_EQ(2u, Delivered());

  // Alt-click on the free middle point removes it and selects the previous one.
  Press(s, {80, 80}, true);
  EXPECT_EQ((Pts{{0, 160}, {160, 0}}), Points(s));
  EXPECT_EQ(0, s->GetSelectedPoint());
  EXPECT_EQ(1u, Delivered());
  // At the minimum point count nothing is removed.
  s->SetMinPoints(2);
  Press(s, {0, 160}, true);
  EXPECT_EQ(2u, Points(s).size());
  s->SetMinPoints(0);

  // Dragging a free point to a neighbour's x removes it at once and clears the selection.
  Press(s, {80, 80});
  Drag(s, {100, 70});
  EXPECT_EQ((Pts{{0, 160}, {100, 70}, {160, 0}}), Points(s));
  Delivered();
  Drag(s, {160, 70});
  EXPECT_EQ((Pts{{0, 160}, {160, 0}}), Points(s));
  EXPECT_EQ(-1, s->GetSelectedPoint());
  EXPECT_EQ(1u, Delivered());
}

TEST_F(SplineFixture, VerticalAndFixedPoints) {
  SplineControl* s = Make(false);
  SplineCurve* c = s->GetCurrentChannel();
  c->AddPoint(3, true, false, 0, 160);   // fixed
  c->AddPoint(2, true, false, 80, 80);   // vertical
  c->AddPoint(1, true, false, 160, 0);
  s->Recompute();
  Delivered();
  // A vertical point moves only in y.
  Press(s, {84, 72});
  EXPECT_EQ((Pts{{0, 160}, {80, 72}, {160, 0}}), Points(s));
  EXPECT_EQ(2, s->GetSelectedPointKind());
  // Dragged to a neighbour's x it stays.
  Drag(s, {160, 60});
  EXPECT_EQ(3u, Points(s).size());
  EXPECT_EQ(1, s->GetSelectedPoint());
  Delivered();
  // Alt-click on a vertical point: nothing removed, one event.
  Press(s, {80, 72}, true);
  EXPECT_EQ(3u, Points(s).size());
  EXPECT_EQ(1u, Delivered());
  // A fixed point never moves; the no-entry cursor while the button is held on it.
  Press(s, {3, 155});
  EXPECT_EQ((Pts{{0, 160}, {80, 72}, {160, 0}}), Points(s));
  EXPECT_EQ(3, s->GetSelectedPointKind());
  EXPECT_TRUE(s->GetCursor().IsOk());
  Send(s, wxEVT_LEFT_UP, {3, 155}, false, false);
}

TEST_F(SplineFixture, ChangeEventsAreQueuedToTheParent) {
  SplineControl* s = Make();
  s->SetCurrentChannel(0);
  Delivered();
  Press(s, {80, 40});
  EXPECT_TRUE(events.empty());  // never processed inside the mouse handler
  kittest::Pump();
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(42, events[0].id);
  EXPECT_EQ(0, events[0].channel);
  EXPECT_EQ("splinecurve", events[0].text);
  EXPECT_EQ(s, events[0].object);
}

TEST_F(SplineFixture, GridCurveAndMarks) {
  SplineControl* bare = new SplineControl(panel(), wxID_ANY, wxPoint(200, 0), wxSize(160, 160));
  const wxImage full = kittest::Paint(bare);
  EXPECT_EQ((Rgb{36, 36, 36}), At(full, 20, 55));   // a sixteenth
  EXPECT_EQ((Rgb{40, 40, 40}), At(full, 30, 55));   // an eighth
  EXPECT_EQ((Rgb{43, 43, 43}), At(full, 50, 55));   // a quarter
  EXPECT_EQ((Rgb{48, 48, 48}), At(full, 90, 55));   // the half
  EXPECT_EQ((Rgb{56, 56, 56}), At(full, 10, 55));   // frame
  EXPECT_EQ((Rgb{56, 56, 56}), At(full, 170, 170));
  EXPECT_EQ((Rgb{32, 32, 32}), At(full, 5, 5));     // margin
  bare->SetGrid(0, 0, wxColour(48, 48, 48), wxColour(43, 43, 43), wxColour(40, 40, 40), wxColour(36, 36, 36));
  const wxImage none = kittest::Paint(bare);
  EXPECT_EQ((Rgb{32, 32, 32}), At(none, 20, 55));
  EXPECT_EQ((Rgb{32, 32, 32}), At(none, 90, 55));
  EXPECT_EQ((Rgb{56, 56, 56}), At(none, 10, 55));
  bare->SetGrid(1, 1, wxColour(48, 48, 48), wxColour(43, 43, 43), wxColour(40, 40, 40), wxColour(36, 36, 36));
  const wxImage half = kittest::Paint(bare);
  EXPECT_EQ((Rgb{48, 48, 48}), At(half, 90, 55));
  EXPECT_EQ((Rgb{48, 48, 48}), At(half, 50, 90));
  EXPECT_EQ((Rgb{32, 32, 32}), At(half, 50, 55));

  SplineControl* s = Make();
  s->GetCurrentChannel()->AddPoint(1, true, false, 80, 80);
  s->Recompute();
  const wxImage img = kittest::Paint(s);
  // The diagonal: y(i) = 160 - i, segments from column i - 1.
  EXPECT_EQ((Rgb{240, 232, 232}), At(img, 10 + 40, 10 + 120));
  EXPECT_EQ((Rgb{240, 232, 232}), At(img, 10 + 120, 10 + 40));
  // The unselected middle point's mark: 10 x 10 with its dark rim from (85, 85).
  EXPECT_EQ((Rgb{0x33, 0x33, 0x33}), At(img, 85, 89));
  s->SelectPoint(1);
  EXPECT_EQ((Rgb{0xDD, 0x33, 0x33}), At(kittest::Paint(s), 85, 89));
}

TEST_F(SplineFixture, ValuesFromTheStore) {
  SplineControl* s = Make();
  const int64_t two = 2;
  s->SetValue("lup3::Curves.curve.channel", 1, &two);
  EXPECT_EQ(2, s->GetCurrentChannelIndex());
  int64_t out = -1;
  ASSERT_TRUE(s->GetValue("lup3::Curves.curve.channel", 1, &out));  // 64 bits written
  EXPECT_EQ(2, out);

  // Points by number, 1-based, appended as needed; the count is set separately.
  const int32_t p1[2] = {0, 150}, p2[2] = {90, 40}, p3[2] = {160, 10};
  s->SetValue("lup3::Curves.curve.red.curvePoint[1]", 4, p1);
  s->SetValue("lup3::Curves.curve.red.curvePoint[2]", 4, p2);
  s->SetValue("lup3::Curves.curve.red.curvePoint[3]", 4, p3);
  EXPECT_EQ(0u, s->GetChannel(1)->GetPointCount());
  EXPECT_EQ(3u, Delivered());  // one change event per point, for channel 1
  const int64_t three = 3;
  s->SetValue("lup3::Curves.curve.red.curvePointCount", 1, &three);
  EXPECT_EQ((Pts{{0, 150}, {90, 40}, {160, 10}}), Points(s, 1));
  EXPECT_EQ(0u, Delivered());
  ASSERT_TRUE(s->GetValue("lup3::Curves.curve.red.curvePointCount", 1, &out));
  EXPECT_EQ(3, out);
  int32_t xy[2] = {-1, -1};
  ASSERT_TRUE(s->GetValue("lup3::Curves.curve.RED.curvePoint[2]", 4, xy));
  EXPECT_EQ(90, xy[0]);
  EXPECT_EQ(40, xy[1]);
  EXPECT_FALSE(s->GetValue("lup3::Curves.curve.red.curvePoint[4]", 4, xy));
  EXPECT_FALSE(s->GetValue("lup3::Curves.curve.cyan.curvePoint[1]", 4, xy));
  EXPECT_FALSE(s->GetValue("lup3::Curves.curve.red.curve", 13, xy));

  // Point numbers outside 1..20, or not plain numbers, are ignored.
  for (const char* bad : {"x.red.curvePoint[0]", "x.red.curvePoint[21]", "x.red.curvePoint[-1]",
                          "x.red.curvePoint[]", "x.red.curvePoint[2x]", "x.red.curvePoint[4294967297]",
                          "x.red.curvePoint[3", "x.red.curvePoint"}) {
    s->SetValue(bad, 4, p2);
    EXPECT_EQ(3u, s->GetChannel(1)->GetPointCount(true)) << bad;
  }
  EXPECT_EQ(0u, Delivered());
  // A huge stored count is brought to the limit of 20: spare (0, 0) points, shared x, no view.
  const int64_t huge = 2000000000;
  s->SetValue("x.green.curvePointCount", 1, &huge);
  EXPECT_EQ(20u, s->GetChannel(2)->GetPointCount());
  EXPECT_FALSE(s->GetChannel(2)->IsValid());
  const int64_t negative = -5;
  s->SetValue("x.green.curvePointCount", 1, &negative);
  EXPECT_EQ(0u, s->GetChannel(2)->GetPointCount());
}
