// The preview window's painting and pointer handling over a photograph served by the stand-in
// host: overlay objects drawn and hit, the split-view divider and its marks, the navigator's
// frame object, the tools (hand, arrow, zoom, custom) with their notifications, the wheel, the
// modifier keys, the working indicator, the zoom label, the loupe cross, the caption and the three
// appearances. Pointer input comes from wxUIActionSimulator where the real path matters and from
// mouse events sent to the window where modifier keys are needed (the bare X server has no window
// manager to keep Alt for the window). Screenshots go to build/preview-screenshots/.
#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "FilterThreadManager.h"
#include "Localizer/Localizer.h"
#include "Navigator.h"
#include "Preview.h"
#include "PreviewChildNavigatorRect.h"
#include "PreviewControlPanel.h"
#include "PreviewImageSource.h"
#include "PreviewSeparator.h"
#include "PreviewWindowSupport.h"

namespace {

using namespace pwtest;

const std::vector<PreviewZoom> kDialogTable = {{0, 0}, {1, 1}, {3, 1}};

// A control point: a green 7 x 7 square around its image point, hit within 4 view pixels. It
// records what the preview asks of it.
class Spot : public PreviewChildObject {
 public:
  Spot(PreviewChildObjectList* list, wxPoint at) : PreviewChildObject(list, wxRect(at, wxSize(1, 1)), wxFont()) {
    AddToList();
  }
  void Draw(wxDC& dc, const wxRect&, const PreviewViewInfo& view, bool, bool hot, bool) override {
    const wxPoint v = ImageToView(rect.GetPosition(), view);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(hot ? wxColour(0, 255, 255) : wxColour(0, 255, 0)));
    dc.DrawRectangle(v.x - 3, v.y - 3, 7, 7);
  }
  bool HitTest(const wxPoint& p, const PreviewViewInfo& view, bool) override {
    const wxPoint v = ImageToView(rect.GetPosition(), view);
    return std::abs(p.x - v.x) <= 4 && std::abs(p.y - v.y) <= 4;
  }
  void OnLeftDown(const wxPoint& p, const PreviewViewInfo&, wxWindow*, bool) override { Log("down", p); }
  void OnRightDown(const wxPoint& p, const PreviewViewInfo&, wxWindow*, bool) override { Log("right", p); }
  void OnLeftUp(const wxPoint& p, const PreviewViewInfo&, wxWindow*, bool) override { Log("up", p); }
  void OnMouseEnter(const wxPoint& p, const PreviewViewInfo&, wxWindow*, bool) override { Log("enter", p); }
  void OnMouseLeave(const wxPoint& p, const PreviewViewInfo&, wxWindow*) override { Log("leave", p); }
  void OnMouseMove(const wxPoint&, const PreviewViewInfo&, wxWindow*, bool) override {}
  void OnDrag(const wxPoint& p, const PreviewViewInfo&, wxWindow*) override { Log("drag", p); }
  bool IsInView(const PreviewViewInfo&) override { return true; }
  wxRect GetRect() override { return rect; }
  wxPoint GetPosition() override { return rect.GetPosition(); }
  void SetPosition(const wxPoint& p) override { rect.SetPosition(p); }
  PreviewChildObject* Clone() override { return new Spot(owner, rect.GetPosition()); }

  std::vector<std::string> calls;
  wxPoint last;

 private:
  void Log(const char* what, const wxPoint& p) {
    calls.push_back(what);
    last = p;
  }
};

// One notification of the Preview as its parent sees it.
struct Note {
  int code = 0;
  long extra = 0;
  int a = 0, b = 0;
  wxRect rect;
  std::string text;
};

class PreviewInput : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = LoadSample("coffee.png");  // 600 x 400
    frame = new wxFrame(nullptr, wxID_ANY, "preview input", wxPoint(0, 0), wxSize(760, 560));
    frame->SetBackgroundColour(wxColour(129, 129, 129));
    frame->Bind(wxEVT_COMMAND_ENTER, [this](wxCommandEvent& e) {
      if (e.GetId() != 1001) return e.Skip();
      Note n;
      n.code = e.GetInt();
      n.extra = e.GetExtraLong();
      n.text = e.GetString().ToStdString();
      if (e.GetInt() == kPreviewSelectRect) n.rect = *static_cast<wxRect*>(e.GetClientData());
      if (e.GetInt() == kPreviewDuplicate) {
        auto** slot = static_cast<PreviewChildObject**>(e.GetClientData());
        if (duplicate) *slot = duplicate(*slot);
      } else if (e.GetClientData() && e.GetInt() != kPreviewSelectRect) {
        const int32_t* v = static_cast<int32_t*>(e.GetClientData());
        n.a = v[0];
        n.b = v[1];
      }
      notes.push_back(n);
    });
    frame->Show();
    Pump();
  }
  void TearDown() override {
    // The real pointer leaves the windows of the next test alone.
    wxUIActionSimulator().MouseMove(1200, 1000);
    frame->Destroy();
    Pump();
  }
  Preview* Make(FilterRecord* record, wxSize size, int num, int denom, int layout, bool framed, int zoomMode,
                PreviewChildObjectList** lists = nullptr, size_t count = 0, const wxString& title = "",
                const wxString& info = "", int appearance = 1,
                const std::vector<PreviewZoom>* table = &kDialogTable) {
    auto* p = new Preview(frame, 1001, num, denom, layout, record, nullptr, nullptr, nullptr, nullptr, lists, count,
                          wxPoint(0, 0), size, framed, zoomMode, true, appearance, table, title, info);
    Settle(p);
    return p;
  }
  static bool Settled(Preview* p) {
    for (const PreviewTile* t : p->GetTiles())
      if (t->IsUnfilteredPassRunning() || t->IsFilteredPassRunning()) return false;
    return true;
  }
  static void Settle(Preview* p) { EXPECT_TRUE(PumpUntil([p] { return Settled(p); })); }
  static wxImage Shot(Preview* p) { return p->RenderToBitmap().ConvertToImage(); }
  // A mouse event sent straight to the window (modifiers: 1 Alt, 2 Shift, 4 Control).
  static void Send(Preview* p, wxEventType type, wxPoint at, int modifiers = 0, int rotation = 0) {
    wxMouseEvent e(type);
    e.SetEventObject(p);
    e.SetId(p->GetId());
    e.SetPosition(at);
    e.SetAltDown(modifiers & 1);
    e.SetShiftDown(modifiers & 2);
    e.SetControlDown(modifiers & 4);
    e.SetLeftDown(type == wxEVT_LEFT_DOWN || (type == wxEVT_MOTION && p->IsLeftButtonHeld()));
    if (type == wxEVT_MOUSEWHEEL) {
      e.m_wheelRotation = rotation;
      e.m_wheelDelta = 120;
      e.m_linesPerAction = 3;
    }
    p->GetEventHandler()->ProcessEvent(e);
  }
  static void Drag(Preview* p, wxPoint from, wxPoint to, int modifiers = 0) {
    Send(p, wxEVT_LEFT_DOWN, from, modifiers);
    Send(p, wxEVT_MOTION, wxPoint((from.x + to.x) / 2, (from.y + to.y) / 2), modifiers);
    Send(p, wxEVT_MOTION, to, modifiers);
    Send(p, wxEVT_LEFT_UP, to, modifiers);
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const Note& n : notes) codes.push_back(n.code);
    return codes;
  }
  // A window point over an image point, in the first image area.
  static wxPoint Over(Preview* p, int x, int y) {
    const wxRect a = p->GetImageArea(), v = p->GetVisibleRect();
    int num = 1, denom = 1;
    p->GetScale(&num, &denom);
    const wxPoint o = p->GetGeometry().GetDisplayOffset();
    return wxPoint(a.x + (x - v.x) / denom * num - o.x, a.y + (y - v.y) / denom * num - o.y);
  }

  Document doc;
  wxFrame* frame = nullptr;
  std::vector<Note> notes;
  std::function<PreviewChildObject*(PreviewChildObject*)> duplicate;
};

// ---- overlays ----

TEST_F(PreviewInput, OverlayObjectsArePaintedHitAndForgottenWhenRemoved) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    PreviewChildObjectList points(1, "points");
    PreviewChildObjectList* lists[2] = {&points, nullptr};
    auto* spot = new Spot(&points, {300, 200});
    Preview* p = Make(record, {700, 500}, 1, 1, 0, false, 0, lists, 2);
    p->SetTool(2);
    const wxPoint at = Over(p, 300, 200);
    // Drawn over the tiles, at its image point.
    wxImage shot = Shot(p);
    EXPECT_EQ((Rgb{0, 255, 0}), At(shot, at.x + 2, at.y - 2));
    EXPECT_EQ(DocAt(doc, 310, 200), At(shot, at.x + 10, at.y));
    // Hover makes it the hot object (entered once), drawn hot; a miss leaves it.
    Send(p, wxEVT_MOTION, at + wxPoint(3, 0));
    EXPECT_EQ(spot, p->GetHotObject());
    ASSERT_FALSE(spot->calls.empty());
    EXPECT_EQ("enter", spot->calls.back());
    EXPECT_EQ(wxPoint(303, 200), spot->last);  // area point: the image at 1:1 from (0, 0)
    EXPECT_EQ((Rgb{0, 255, 255}), At(Shot(p), at.x, at.y));
    Send(p, wxEVT_MOTION, at + wxPoint(20, 0));
    EXPECT_EQ(nullptr, p->GetHotObject());
    EXPECT_EQ("leave", spot->calls.back());
    // A press and drag on it go to the object, then the release.
    spot->calls.clear();
    Drag(p, at, at + wxPoint(15, 5));
    // The release's motion then finds the pointer beside it.
    EXPECT_EQ((std::vector<std::string>{"down", "drag", "drag", "up", "leave"}), spot->calls);
    EXPECT_TRUE(notes.empty());
    // Removing the hot object clears it; the list's deletion leaves the Preview alone.
    Send(p, wxEVT_MOTION, at);
    EXPECT_EQ(spot, p->GetHotObject());
    points.Remove(spot);
    EXPECT_EQ(nullptr, p->GetHotObject());
    delete spot;
    // An object added while the button is held takes over the drag at once.
    Send(p, wxEVT_LEFT_DOWN, Over(p, 100, 100));
    auto* placed = new Spot(&points, {100, 100});
    EXPECT_EQ(placed, p->GetHotObject());
    EXPECT_EQ((std::vector<std::string>{"down"}), placed->calls);
    Send(p, wxEVT_MOTION, Over(p, 110, 100));
    Send(p, wxEVT_LEFT_UP, Over(p, 110, 100));
    EXPECT_EQ((std::vector<std::string>{"down", "drag", "up", "leave"}), placed->calls);
    p->Destroy();
    Pump();
  });
}

TEST_F(PreviewInput, ShiftAndAltDragsAskToMoveOrDuplicateObjects) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    PreviewChildObjectList points(1, "points");
    PreviewChildObjectList* lists[1] = {&points};
    auto* spot = new Spot(&points, {150, 100});
    Preview* p = Make(record, {700, 500}, 3, 1, 0, false, 0, lists, 1);
    p->ScrollToAndRefresh(150, 100, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
    p->SetTool(2);
    // At 3:1 a Shift drag of 30 window pixels is a move of 10 image pixels.
    const wxPoint at = Over(p, 150, 100);
    Drag(p, at, at + wxPoint(30, 0), 2);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(kPreviewSelectRect, notes[0].code);  // the Shift press selects the object
    EXPECT_EQ(2, notes[0].extra);
    EXPECT_EQ(wxRect(150, 100, 1, 1), notes[0].rect);
    EXPECT_EQ(kPreviewMoveObjects, notes.back().code);
    EXPECT_EQ(10, notes.back().a);
    EXPECT_EQ(0, notes.back().b);
    // The object itself is neither pressed nor dragged.
    EXPECT_EQ(0, std::count(spot->calls.begin(), spot->calls.end(), "down"));
    EXPECT_EQ(0, std::count(spot->calls.begin(), spot->calls.end(), "drag"));
    p->Destroy();
    // At 1:4 (a Preview without a zoom table) the same drag is 120 image pixels.
    notes.clear();
    p = Make(record, {700, 500}, 1, 4, 0, false, 0, lists, 1, "", "", 1, nullptr);
    p->SetTool(2);
    const wxPoint far = Over(p, 148, 100);
    Drag(p, far, far + wxPoint(30, 0), 2);
    EXPECT_EQ(kPreviewMoveObjects, notes.back().code);
    EXPECT_EQ(120, notes.back().a);
    // An Alt press and release without motion asks for no copy.
    notes.clear();
    Send(p, wxEVT_LEFT_DOWN, far, 1);
    Send(p, wxEVT_LEFT_UP, far, 1);
    EXPECT_EQ(std::vector<int>(), Codes());
    // An Alt drag asks once; the copy the receiver makes takes over the drag.
    Spot* copy = nullptr;
    duplicate = [&](PreviewChildObject* o) { return copy = static_cast<Spot*>(o->Clone()); };
    Drag(p, far, far + wxPoint(30, 0), 1);
    EXPECT_EQ(std::vector<int>{kPreviewDuplicate}, Codes());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ((std::vector<std::string>{"enter", "down", "drag", "drag", "up", "leave"}), copy->calls);
    p->Destroy();
    Pump();
  });
}

// ---- the split view ----

TEST_F(PreviewInput, TheDividerSplitsTheViewAndIsDrawnToTheWindowBorder) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    InvertObject object({600, 400}, {0, 0, 600, 400});
    wxEvtHandler completions;
    auto* source = new PreviewImageSource(record, nullptr, &object, 8, nullptr, false);
    auto* manager = new FilterThreadManager(1009, &completions, source->GetFilteredBuffer());
    source->SetThreadManager(manager);
    completions.Bind(wxEVT_COMMAND_ENTER, [&](wxCommandEvent& e) {
      if (e.GetId() == 1009) manager->OnJobFinished(static_cast<PreviewBuffer*>(e.GetClientData()), true);
    });
    auto* p = new Preview(frame, 1001, 1, 1, 7, record, nullptr, &object, source, manager, nullptr, 0,
                          wxPoint(0, 0), wxSize(700, 500), true, 0, true, 1, &kDialogTable, "", "");
    auto ready = [&] {
      for (const PreviewBuffer* b : p->GetFilteredBuffers())
        if (!b->IsReady()) return false;
      return Settled(p) && !manager->IsBusy();
    };
    ASSERT_TRUE(PumpUntil(ready, 20000));
    PreviewSeparator* sep = p->GetSeparator();
    ASSERT_NE(nullptr, sep);
    EXPECT_TRUE(p->IsSeparatorShown());
    const wxRect a = p->GetImageArea();
    EXPECT_EQ(wxPoint(a.width / 2, 0), sep->GetLineStart());
    // Layout 7, the line running down: the filtered image right of it, the original left.
    wxImage shot = Shot(p);
    auto inverted = [&](int x, int y) {
      const Rgb d = DocAt(doc, x, y);
      return Rgb{255 - d.r, 255 - d.g, 255 - d.b};
    };
    EXPECT_EQ(DocAt(doc, 10, 10), At(shot, a.x + 10, a.y + 10));
    EXPECT_EQ(inverted(a.width - 10, 30), At(shot, a.x + a.width - 10, a.y + 30));  // below the zoom label
    // The red line crosses the image and goes on through the frame to the window border.
    EXPECT_EQ((Rgb{255, 0, 0}), At(shot, a.x + a.width / 2, a.y + 40));
    EXPECT_EQ((Rgb{255, 0, 0}), At(shot, a.x + a.width / 2, 2));
    EXPECT_EQ((Rgb{255, 0, 0}), At(shot, a.x + a.width / 2, 497));
    Screenshot(shot, "split-vertical");
    // The split view in the light and the dark appearance.
    for (const int k : {0, 2}) {
      p->SetAppearance(k, false);
      Screenshot(Shot(p), k == 0 ? "split-vertical-light" : "split-vertical-dark");
    }
    p->SetAppearance(1, false);
    // Dragging the line 100 pixels left with the hand tool moves the boundary with it.
    const wxPoint on(a.x + a.width / 2, a.y + 100);
    Send(p, wxEVT_MOTION, on);
    EXPECT_EQ(sep, p->GetHotObject());
    Drag(p, on, on - wxPoint(100, 0));
    EXPECT_EQ(wxPoint(a.width / 2 - 100, 0), sep->GetLineStart());
    shot = Shot(p);
    EXPECT_EQ(inverted(a.width / 2 - 90, 50), At(shot, a.x + a.width / 2 - 90, a.y + 50));
    EXPECT_EQ(DocAt(doc, a.width / 2 - 110, 50), At(shot, a.x + a.width / 2 - 110, a.y + 50));
    // Layout 6: a horizontal line running left, the filtered image below it.
    p->SetViewLayout(6);
    ASSERT_TRUE(PumpUntil(ready, 20000));
    EXPECT_EQ(wxPoint(a.width, a.height / 2), sep->GetLineStart());
    shot = Shot(p);
    EXPECT_EQ(DocAt(doc, 300, 20), At(shot, a.x + 300, a.y + 20));
    EXPECT_EQ(inverted(300, a.height - 20), At(shot, a.x + 300, a.y + a.height - 20));
    EXPECT_EQ((Rgb{255, 0, 0}), At(shot, 3, a.y + a.height / 2));
    Screenshot(shot, "split-horizontal");
    // Leaving the split view hides the divider: no line any more.
    p->SetViewLayout(1);
    EXPECT_FALSE(p->IsSeparatorShown());
    ASSERT_TRUE(PumpUntil(ready, 20000));
    EXPECT_FALSE((Rgb{255, 0, 0}) == At(Shot(p), 3, a.y + a.height / 2));
    p->Destroy();
    Pump();
    delete source;
    delete manager;
  });
}

// ---- zoom ----

TEST_F(PreviewInput, ZoomStepsWalkTheTableAndAlwaysNotify) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Preview* p = Make(record, {500, 400}, 0, 0, 0, true, 1);
    const double c[2] = {300, 200};
    struct Step {
      bool in;
      int mode, num, denom;
    };
    // From fit (1:2 here): in to 1:1, in to 3:1, in stays 3:1, out to 1:1, out to fit, out stays fit.
    const Step steps[] = {{true, 0, 1, 1}, {true, 0, 3, 1}, {true, 0, 3, 1},
                          {false, 0, 1, 1}, {false, 1, 1, 2}, {false, 1, 1, 2}};
    for (const Step& s : steps) {
      notes.clear();
      p->ZoomStep(s.in, c);
      ASSERT_EQ(1u, notes.size());
      EXPECT_EQ(kPreviewZoomChanged, notes[0].code);
      EXPECT_EQ(s.mode, notes[0].extra);
      EXPECT_EQ(s.num, notes[0].a);
      EXPECT_EQ(s.denom, notes[0].b);
    }
    // A Preview without a table does not zoom and says nothing.
    notes.clear();
    auto* plain = new Preview(frame, 1001, 1, 1, 0, record, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                              wxPoint(0, 0), wxSize(300, 300), false, 0, false, -1, nullptr, "", "");
    plain->ZoomStep(true, c);
    EXPECT_TRUE(notes.empty());
    plain->Destroy();
    p->Destroy();
    Pump();
  });
}

TEST_F(PreviewInput, TheZoomToolZoomsAroundTheClickAndTheBand) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Preview* p = Make(record, {500, 400}, 0, 0, 0, true, 1);
    p->SetTool(3);
    EXPECT_EQ(3, p->GetEffectiveTool());
    // A real click (through the display) zooms in one step centred on the clicked image point.
    const wxPoint at = Over(p, 330, 200);
    wxUIActionSimulator sim;
    ASSERT_TRUE(MovePointer(sim, p->ClientToScreen(at)));
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return !notes.empty(); }));
    EXPECT_EQ(5, p->GetCursorKind());
    int num = 0, denom = 0;
    p->GetScale(&num, &denom);
    EXPECT_EQ(1, num * denom);
    double cx = 0, cy = 0;
    p->GetViewCentre(&cx, &cy);
    EXPECT_NEAR(330, cx, 1.0);
    EXPECT_NEAR(200, cy, 1.0);
    EXPECT_EQ(std::vector<int>{kPreviewZoomChanged}, Codes());
    // With Alt held at the press it zooms out.
    Send(p, wxEVT_LEFT_DOWN, Over(p, 330, 200), 1);
    Send(p, wxEVT_LEFT_UP, Over(p, 330, 200), 1);
    EXPECT_EQ(1, p->GetZoomMode());
    // A band dragged without Alt zooms in one step around its middle.
    notes.clear();
    Drag(p, Over(p, 280, 160), Over(p, 380, 240));
    EXPECT_EQ(std::vector<int>{kPreviewZoomChanged}, Codes());
    EXPECT_FALSE(p->IsRubberBandActive());
    p->GetViewCentre(&cx, &cy);
    EXPECT_NEAR(330, cx, 2.0);
    EXPECT_NEAR(200, cy, 2.0);
    p->Destroy();
    Pump();
  });
}

TEST_F(PreviewInput, DoubleClickTogglesFitAndOneToOneAndTheWheelScrolls) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Preview* p = Make(record, {300, 200}, 0, 0, 0, true, 1);
    p->SetTool(1);
    // The wheel over an image that fits: not used here, passed on to the parents.
    const wxRect before = p->GetVisibleRect();
    Send(p, wxEVT_MOUSEWHEEL, Over(p, 300, 200), 0, -120);
    EXPECT_EQ(before, p->GetVisibleRect());
    // A double click in fit mode shows 100 % centred on the point; another fits again.
    Send(p, wxEVT_LEFT_DCLICK, Over(p, 330, 210));
    EXPECT_EQ(0, p->GetZoomMode());
    double cx = 0, cy = 0;
    p->GetViewCentre(&cx, &cy);
    EXPECT_NEAR(330, cx, 1.0);
    EXPECT_NEAR(210, cy, 1.0);
    // One notch down scrolls 3 image pixels at 1:1, 100 with Shift, sideways with Control.
    struct Case {
      int modifiers;
      double dx, dy;
    };
    for (const Case k : {Case{0, 0, 3}, Case{2, 0, 100}, Case{4, 3, 0}}) {
      p->ScrollToAndRefresh(300, 200, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      p->GetViewCentre(&x0, &y0);
      Send(p, wxEVT_MOUSEWHEEL, Over(p, 300, 200), k.modifiers, -120);
      p->GetViewCentre(&x1, &y1);
      EXPECT_NEAR(k.dx, x1 - x0, 0.51) << k.modifiers;
      EXPECT_NEAR(k.dy, y1 - y0, 0.51) << k.modifiers;
    }
    // Half a notch does nothing until the other half comes.
    p->GetViewCentre(&cx, &cy);
    Send(p, wxEVT_MOUSEWHEEL, Over(p, 300, 200), 0, -60);
    double hx = 0, hy = 0;
    p->GetViewCentre(&hx, &hy);
    EXPECT_EQ(cy, hy);
    Send(p, wxEVT_MOUSEWHEEL, Over(p, 300, 200), 0, -60);
    p->GetViewCentre(&hx, &hy);
    EXPECT_NEAR(cy + 3, hy, 0.51);
    notes.clear();
    Send(p, wxEVT_LEFT_DCLICK, Over(p, 300, 200));
    EXPECT_EQ(1, p->GetZoomMode());
    EXPECT_EQ(std::vector<int>{kPreviewZoomChanged}, Codes());
    p->Destroy();
    Pump();
  });
}

// ---- the tools ----

TEST_F(PreviewInput, ArrowHandRightAndCustomToolsNotifyTheParent) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Preview* p = Make(record, {300, 250}, 1, 1, 0, true, 0);
    // Arrow: a click, and a drag of at most 4 pixels, are clicks (2); a longer drag is a band (3).
    p->SetTool(2);
    Drag(p, Over(p, 50, 50), Over(p, 50, 50));
    Drag(p, Over(p, 50, 50), Over(p, 54, 50));
    EXPECT_EQ((std::vector<int>{kPreviewArrowClick, kPreviewArrowClick}), Codes());
    notes.clear();
    Send(p, wxEVT_LEFT_DOWN, Over(p, 60, 40), 2);
    Send(p, wxEVT_MOTION, Over(p, 30, 80), 2);
    EXPECT_TRUE(p->IsRubberBandActive());
    Send(p, wxEVT_MOTION, Over(p, 20, 90), 2);
    EXPECT_EQ(4, p->GetCursorKind());  // left of and below the press
    Send(p, wxEVT_LEFT_UP, Over(p, 20, 90), 2);
    ASSERT_EQ(std::vector<int>{kPreviewSelectRect}, Codes());
    EXPECT_EQ(wxRect(20, 40, 41, 51), notes[0].rect);
    EXPECT_EQ(2, notes[0].extra);
    EXPECT_FALSE(p->IsRubberBandActive());

    // Hand: a drag pans the image with the pointer and notifies its release (10).
    notes.clear();
    p->SetTool(1);
    p->ScrollToAndRefresh(300, 200, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    p->GetViewCentre(&x0, &y0);
    Drag(p, Over(p, 300, 200), Over(p, 300, 200) + wxPoint(-30, 20));
    p->GetViewCentre(&x1, &y1);
    EXPECT_NEAR(30, x1 - x0, 1e-9);
    EXPECT_NEAR(-20, y1 - y0, 1e-9);
    EXPECT_EQ(std::vector<int>{kPreviewHandRelease}, Codes());

    // Right press on empty space: 9 with the image point, the mouse captured until the release;
    // a left press meanwhile is only skipped.
    notes.clear();
    const wxPoint r = Over(p, 310, 190);
    Send(p, wxEVT_RIGHT_DOWN, r);
    EXPECT_TRUE(p->IsDragging());
    EXPECT_TRUE(p->HasCapture());
    Send(p, wxEVT_LEFT_DOWN, r);
    EXPECT_FALSE(p->IsLeftButtonHeld());
    Send(p, wxEVT_RIGHT_UP, r);
    EXPECT_FALSE(p->IsDragging());
    EXPECT_FALSE(p->HasCapture());
    ASSERT_EQ(std::vector<int>{kPreviewContextPress}, Codes());
    EXPECT_EQ(1, notes[0].extra);
    EXPECT_EQ(310, notes[0].a);
    EXPECT_EQ(190, notes[0].b);

    // Custom tool: press, drag and release carry the name and the image point; a press outside
    // the image still notifies, with extra 0.
    notes.clear();
    wxImage picture(16, 16);
    p->SetCustomTool("pick", picture, nullptr, wxPoint(-1, 3), wxPoint(-1, -1));
    EXPECT_EQ(4, p->GetTool());
    EXPECT_EQ(4, p->GetEffectiveTool());
    Drag(p, Over(p, 300, 210), Over(p, 320, 210));
    EXPECT_EQ((std::vector<int>{kPreviewCustomPress, kPreviewCustomDrag, kPreviewCustomDrag,
                                kPreviewCustomRelease}),
              Codes());
    EXPECT_EQ("pick", notes[0].text);
    EXPECT_EQ(300, notes[0].a);
    EXPECT_EQ(210, notes[0].b);
    EXPECT_EQ(320, notes.back().a);
    p->ZoomToFit();  // the image fitted leaves room around it
    notes.clear();
    ASSERT_EQ(1, p->HitTest(wxPoint(2, 2)));
    Send(p, wxEVT_LEFT_DOWN, wxPoint(2, 2));
    Send(p, wxEVT_LEFT_UP, wxPoint(2, 2));
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(kPreviewCustomPress, notes[0].code);
    EXPECT_EQ(0, notes[0].extra);
    p->Destroy();
    Pump();
  });
}

TEST_F(PreviewInput, ModifierKeysSwitchTheToolOnlyOutsideADrag) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Preview* p = Make(record, {300, 250}, 1, 1, 0, true, 0);
    p->SetTool(2);
    struct Case {
      int64_t flags;
      int tool;
    };
    for (const Case c : {Case{kPreviewSpace, 1}, Case{kPreviewCommand, 2}, Case{kPreviewCommand | kPreviewSpace, 3},
                         Case{0, 2}}) {
      p->SetModifierKeys(c.flags);
      EXPECT_EQ(c.tool, p->GetEffectiveTool()) << c.flags;
    }
    // Space pressed during a drag waits for the release.
    Send(p, wxEVT_LEFT_DOWN, Over(p, 50, 50));
    p->SetModifierKeys(kPreviewSpace);
    EXPECT_EQ(2, p->GetEffectiveTool());
    Send(p, wxEVT_LEFT_UP, Over(p, 50, 50));
    EXPECT_EQ(1, p->GetEffectiveTool());
    p->SetModifierKeys(0);
    // The plain tool follows the zoom mode; the loupe in fit mode is the arrow.
    p->SetTool(0);
    EXPECT_EQ(1, p->GetEffectiveTool());
    p->ZoomToFit();
    p->SetTool(0);
    EXPECT_EQ(2, p->GetEffectiveTool());
    p->SetCustomToolData("loupe", wxCursor(wxCURSOR_CROSS), wxCursor(wxCURSOR_ARROW));
    EXPECT_EQ(5, p->GetTool());
    EXPECT_EQ(2, p->GetEffectiveTool());
    p->Destroy();
    Pump();
  });
}

// ---- the navigator's frame ----

TEST_F(PreviewInput, TheNavigatorFrameVeilsTheThumbnailAndDraggingItScrollsTheMainPreview) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    auto* main = new Preview(frame, 1001, 3, 1, 0, record, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                             wxDefaultPosition, wxSize(500, 400), true, 0, true, 1, &kDialogTable, "", "");
    auto* nav = new Navigator(frame, wxID_ANY, 1002, wxDefaultPosition, wxSize(200, 186), record, nullptr, nullptr,
                              nullptr, nullptr, "Test.View", nullptr, nullptr, nullptr, false);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(main, 0, wxALL, 0);
    row->Add(nav, 0, wxALL, 10);
    frame->SetSizer(row);
    frame->Layout();
    main->SetNavigator(nav);
    nav->SetMainPreview(main);
    Preview* inner = nav->GetInnerPreview();
    Settle(main);
    Settle(inner);
    ASSERT_NE(nullptr, nav->GetFrame());
    EXPECT_EQ(1u, nav->GetOwnList()->GetCount());
    EXPECT_EQ(main->GetVisibleRect(), nav->GetFrameRect());
    // The veil: outside the frame the thumbnail darkened by black at 64/255, the frame line red,
    // the inside unchanged. Compared with the same thumbnail without a frame.
    const wxImage veiled = inner->RenderToBitmap().ConvertToImage();
    const wxRect f = nav->FrameAreaRect();
    const wxRect a = inner->GetImageArea();
    nav->SetMainPreview(nullptr);
    EXPECT_EQ(0u, nav->GetOwnList()->GetCount());
    const wxImage plain = inner->RenderToBitmap().ConvertToImage();
    nav->SetMainPreview(main);
    EXPECT_EQ((Rgb{255, 0, 0}), At(veiled, a.x + f.x, a.y + f.y + 2));
    EXPECT_EQ((Rgb{255, 0, 0}), At(veiled, a.x + f.GetRight(), a.y + f.GetBottom()));
    const wxPoint inside(a.x + f.x + 3, a.y + f.y + 3);
    EXPECT_EQ(At(plain, inside.x, inside.y), At(veiled, inside.x, inside.y));
    // The frame sits at the image's top-left corner (the main view starts there).
    for (const wxPoint q : {wxPoint(a.x + 2, a.GetBottom() - 2), wxPoint(a.GetRight() - 2, a.GetBottom() - 2)}) {
      const Rgb u = At(plain, q.x, q.y), v = At(veiled, q.x, q.y);
      EXPECT_NEAR(u.r * 191 / 255.0, v.r, 1.01) << q.x << "," << q.y;
      EXPECT_NEAR(u.g * 191 / 255.0, v.g, 1.01);
      EXPECT_NEAR(u.b * 191 / 255.0, v.b, 1.01);
    }
    // A real press beside the frame makes it jump there; the main Preview follows, and the frame
    // keeps inside the image at the right edge.
    wxUIActionSimulator sim;
    const wxPoint beside(a.x + a.width - 3, a.y + a.height / 2);
    ASSERT_TRUE(MovePointer(sim, inner->ClientToScreen(beside)));
    sim.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return inner->IsLeftButtonHeld(); }));
    EXPECT_EQ(600, nav->GetFrameRect().GetRight() + 1);
    EXPECT_EQ(main->GetVisibleRect(), nav->GetFrameRect());
    // Dragging it 10 view pixels left at the thumbnail's 1:n moves it 10 n image pixels.
    int num = 0, denom = 0;
    inner->GetScale(&num, &denom);
    ASSERT_EQ(1, num);
    const wxRect jumped = nav->GetFrameRect();
    ASSERT_TRUE(MovePointer(sim, inner->ClientToScreen(beside - wxPoint(10, 0))));
    ASSERT_TRUE(PumpUntil([&] { return nav->GetFrameRect().x < jumped.x - 10; }));
    EXPECT_NEAR(jumped.x - 10 * denom, nav->GetFrameRect().x, 1);
    EXPECT_EQ(main->GetVisibleRect(), nav->GetFrameRect());
    sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return !inner->IsLeftButtonHeld(); }));
    Screenshot(veiled, "navigator-veil");
    main->DetachNavigator();
  });
}

// ---- painting ----

TEST_F(PreviewInput, ZoomLabelLoupeCrossAndWorkingIndicatorArePaintedWhereTheyBelong) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Preview* p = Make(record, {500, 400}, 1, 1, 0, true, 0);
    p->SetTool(1);
    const wxRect a = p->GetImageArea();
    // 100 % in the top-right corner of the image on a dark label; at 1:2 and with the plain tool
    // (the navigator's) none.
    wxImage shot = Shot(p);
    p->SetTool(0);
    const wxImage unlabelled = Shot(p);
    const Rgb corner = At(shot, a.GetRight() - 2, a.y + 1), photo = At(unlabelled, a.GetRight() - 2, a.y + 1);
    EXPECT_LT(corner.r + corner.g + corner.b, photo.r + photo.g + photo.b);
    Screenshot(shot, "zoom-label-100");
    p->SetScaleAndUpdate(1, 2, 1.0);
    Settle(p);
    const wxRect half = p->GetImageArea();
    const Rgb plainHalf = At(Shot(p), half.GetRight() - 2, half.y + 1);
    p->SetTool(1);
    EXPECT_EQ(plainHalf, At(Shot(p), half.GetRight() - 2, half.y + 1));
    // The loupe cross: only with the custom tool on a plain preview at 1:1, around the point.
    p->SetScaleAndUpdate(1, 1, 1.0);
    Settle(p);
    const wxRect v = p->GetVisibleRect();
    p->SetLoupePoint(wxPoint(v.x + 100, v.y + 80), false);
    shot = Shot(p);
    const wxRect b = p->GetImageArea();
    EXPECT_EQ(DocAt(doc, v.x + 97, v.y + 80), At(shot, b.x + 97, b.y + 80));  // tool 1: no cross
    p->SetTool(0);
    p->SetCustomToolData("loupe", wxCursor(wxCURSOR_CROSS), wxCursor(wxCURSOR_ARROW));
    ASSERT_EQ(5, p->GetTool());
    shot = Shot(p);
    EXPECT_EQ((Rgb{0, 0, 0}), At(shot, b.x + 97, b.y + 80));
    EXPECT_EQ((Rgb{255, 255, 255}), At(shot, b.x + 97, b.y + 79));
    EXPECT_EQ((Rgb{255, 255, 255}), At(shot, b.x + 97, b.y + 81));
    EXPECT_EQ(DocAt(doc, v.x + 100, v.y + 80), At(shot, b.x + 100, b.y + 80));  // the point itself is free
    Screenshot(shot, "loupe-cross");
    // The working indicator: the backdrop in the middle, the progress bar in orange.
    p->SetWorkingText("", 0.5);
    EXPECT_EQ(wxString::FromUTF8("Working\xE2\x80\xA6"), Localizer::Translate("@CommonCtrl.Preview.WorkingIndicator.Label"));
    p->ShowWorkingIndicator(true);
    EXPECT_TRUE(p->IsWorkingIndicatorShown());
    shot = Shot(p);
    const wxSize bd = p->GetWorkingBackdrop().GetSize();
    EXPECT_EQ(33, bd.y);
    const int x0 = b.x + (b.width - bd.x) / 2, y0 = b.y + (b.height - bd.y) / 2;
    EXPECT_EQ((Rgb{255, 168, 29}), At(shot, x0 + 10, y0 + bd.y - 6));
    EXPECT_EQ((Rgb{255, 168, 29}), At(shot, x0 + 10 + (bd.x - 20) / 2 - 1, y0 + bd.y - 6));
    EXPECT_FALSE((Rgb{255, 168, 29}) == At(shot, x0 + 10 + (bd.x - 20) / 2 + 1, y0 + bd.y - 6));
    Screenshot(shot, "working-indicator");
    p->ShowWorkingIndicator(false);
    EXPECT_EQ(DocAt(doc, v.x + x0 - b.x + 10, v.y + y0 - b.y + bd.y - 6), At(Shot(p), x0 + 10, y0 + bd.y - 6));
    p->Destroy();
    Pump();
  });
}

TEST_F(PreviewInput, TheThreeAppearancesWithCaptionsAndTheSeparateView) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Preview* p = Make(record, {700, 560}, 0, 0, 4, true, 1, nullptr, 0, "coffee.png", "600 x 400 pixels", 0);
    ASSERT_TRUE(p->GetCaptionImage().IsOk());
    const char* names[3] = {"appearance-light", "appearance-medium", "appearance-dark"};
    const Rgb backgrounds[3] = {{177, 177, 177}, {129, 129, 129}, {48, 46, 52}};
    for (int k = 0; k < 3; ++k) {
      p->SetAppearance(k, false);
      EXPECT_EQ(k, p->GetAppearance());
      const wxImage shot = Shot(p);
      // Beyond the border: the appearance's background.
      EXPECT_EQ(backgrounds[k], At(shot, 12, 12)) << k;
      Screenshot(shot, names[k]);
    }
    p->ToggleSeparateArrangement();
    Settle(p);
    Screenshot(Shot(p), "appearance-dark-side-by-side");
    // An empty title gives no caption, even with an info line.
    auto* untitled = new Preview(frame, 1001, 0, 0, 0, record, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                 wxPoint(0, 0), wxSize(300, 300), true, 1, false, 1, &kDialogTable, "", "info");
    EXPECT_FALSE(untitled->GetCaptionImage().IsOk());
    untitled->Destroy();
    p->Destroy();
    Pump();
  });
}

// The frame corners carry a mask colour on their rounded outer pixels. Whatever the zoom, the window
// size and the caption's width (also wider than the fitted picture, where the caption's backdrop
// repeats the bottom-left corner), none of those pixels reaches the window.
TEST_F(PreviewInput, NoMaskColourReachesTheWindowAtAnyZoomOrCaptionWidth) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    const struct {
      wxSize size;
      int num, denom, zoomMode;
    } views[] = {{{700, 560}, 0, 0, 1}, {{260, 240}, 0, 0, 1}, {{180, 200}, 0, 0, 1},
                 {{700, 560}, 1, 1, 0}, {{700, 560}, 1, 3, 0}, {{400, 320}, 1, 2, 0}};
    const char* const titles[] = {"c.png", "coffee.png", "a rather long file name, wider than the picture.png"};
    int widerCaptions = 0;
    for (const auto& v : views)
      for (const char* title : titles)
        for (int appearance = 0; appearance < 3; ++appearance) {
          Preview* p = Make(record, v.size, v.num, v.denom, 0, true, v.zoomMode, nullptr, 0, title,
                            "600 x 400 pixels", appearance);
          const wxImage shot = Shot(p);
          int magenta = 0;
          for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x)
              if (At(shot, x, y) == (Rgb{255, 0, 255})) ++magenta;
          EXPECT_EQ(0, magenta) << title << " in " << v.size.x << " x " << v.size.y << " at " << v.num << ":"
                                << v.denom << " mode " << v.zoomMode << ", appearance " << appearance;
          if (v.zoomMode == 1 && p->GetCaptionImage().IsOk() &&
              p->GetCaptionImage().GetWidth() >= p->GetImageArea().width + 20) {
            ++widerCaptions;
            if (appearance == 1 && v.size.x == 260) Screenshot(shot, "caption-wider-than-picture");
          }
          p->Destroy();
          Pump();
        }
    // The cases include captions wide enough to show the whole bottom-left corner on the backdrop.
    EXPECT_GE(widerCaptions, 6);
  });
}

TEST_F(PreviewInput, TheCaptionShadowIsComposedFromTheTextCoverage) {
  // Coverage E of a pixel and G of the one above: alpha = E + G - E G / 255 and the premultiplied
  // colour (E text + (255 - E) G shadow / 255) / 255, stored straight.
  wxImage coverage(3, 2);
  const int e[2][3] = {{255, 128, 0}, {0, 64, 128}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) coverage.SetRGB(x, y, e[y][x], e[y][x], e[y][x]);
  const wxImage out = ComposeCaptionShadow(coverage, wxColour(42, 42, 42), wxColour(208, 208, 208));
  ASSERT_TRUE(out.HasAlpha());
  // Row 0 (no row above): the text alone.
  EXPECT_EQ(255, out.GetAlpha(0, 0));
  EXPECT_EQ(42, out.GetRed(0, 0));
  EXPECT_EQ(128, out.GetAlpha(1, 0));
  EXPECT_EQ(0, out.GetAlpha(2, 0));
  // Row 1 under full coverage: the shadow, opaque.
  EXPECT_EQ(255, out.GetAlpha(0, 1));
  EXPECT_EQ(208, out.GetRed(0, 1));
  // E 64 under 128: alpha 64 + 128 - 32 = 160; premultiplied (64 * 42 + (191 * 128 * 208) / 255) / 255
  // = (2688 + 19941) / 255 = 88, straight 88 * 255 / 160 = 140.
  EXPECT_EQ(160, out.GetAlpha(1, 1));
  EXPECT_EQ(140, out.GetRed(1, 1));
  // E 128 under 0: the text at half coverage, 42 straight.
  EXPECT_EQ(128, out.GetAlpha(2, 1));
  EXPECT_EQ(42, out.GetRed(2, 1));
}

TEST_F(PreviewInput, LayoutEightDrawsTheDividerHandleOnTheTopBorder) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Preview* p = Make(record, {700, 500}, 1, 1, 8, true, 0);
    ASSERT_TRUE(p->IsSeparatorShown());
    wxPoint h;
    p->GetSeparator()->GetHandlePosition(&h);
    const wxRect a = p->GetImageArea();
    EXPECT_EQ(wxPoint(a.x + a.width / 2, 0), h);  // where the line comes in at the window's top
    wxImage shot = Shot(p);
    // The handle picture's dark outline at the window's top edge, right of the line.
    EXPECT_EQ((Rgb{40, 40, 40}), At(shot, h.x + 16, 5));
    Screenshot(shot, "split-layout-8-handle");
    // The pointer over the handle highlights it.
    Send(p, wxEVT_MOTION, h + wxPoint(8, 4));
    EXPECT_EQ(p->GetSeparator(), p->GetHotObject());
    EXPECT_TRUE(p->GetSeparator()->IsHandleHighlighted());
    shot = Shot(p);
    EXPECT_EQ((Rgb{255, 168, 29}), At(shot, h.x + 3, 2));
    // A press on the handle turns the line a quarter turn through the image's centre.
    Drag(p, h + wxPoint(8, 4), h + wxPoint(8, 4));
    wxPoint start, end;
    p->GetSeparator()->GetLineEnds(&start, &end);
    EXPECT_EQ(start.y, end.y);
    EXPECT_EQ(a.y + a.height / 2, start.y);
    p->Destroy();
    Pump();
  });
}

TEST_F(PreviewInput, ThePanelsZoomToolButtonMakesAClickZoomIn) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Preview* p = Make(record, {500, 400}, 0, 0, 0, true, 1);
    wxConfigBase::DontCreateOnDemand();  // the panel's settings: none read, none written
    auto* panel = new PreviewControlPanel(frame, 900, wxPoint(0, 420), wxSize(500, 40), 0, 0, false, 0, false,
                                          false, false, false);
    panel->SetPreview(p);
    wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, PreviewControlPanel::kLoupeId);
    wxWindow* loupe = panel->FindWindow(PreviewControlPanel::kLoupeId);
    ASSERT_NE(nullptr, loupe);
    click.SetEventObject(loupe);
    loupe->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(3, p->GetTool());
    notes.clear();
    Send(p, wxEVT_LEFT_DOWN, Over(p, 300, 200));
    Send(p, wxEVT_LEFT_UP, Over(p, 300, 200));
    EXPECT_EQ(0, p->GetZoomMode());
    int num = 0, denom = 0;
    p->GetScale(&num, &denom);
    EXPECT_EQ(1, num);
    EXPECT_EQ(1, denom);
    panel->Destroy();
    p->Destroy();
    Pump();
  });
}

}  // namespace
