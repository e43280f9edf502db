// The preview window over a photograph served by the stand-in host: the grid of buffers and
// tiles, scrolling, zooming and resizing keeping the image where they should, the frame, the
// two-image layouts with a filter, the navigator's frame and the loupe under the pointer.
// Pixels are probed in what a paint draws; screenshots go to build/preview-screenshots/.
#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "FilterThreadManager.h"
#include "IconicButton.h"
#include "Navigator.h"
#include "Preview.h"
#include "PreviewCursors.h"
#include "PreviewImageSource.h"
#include "PreviewWindowSupport.h"
#include "StandardErrorOf.h"

namespace {

using namespace pwtest;

constexpr int kCentred = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
const std::vector<PreviewZoom> kDialogTable = {{0, 0}, {1, 1}, {3, 1}};

bool TilesSettled(Preview* p) {
  for (const PreviewTile* t : p->GetTiles())
    if (t->IsUnfilteredPassRunning() || t->IsFilteredPassRunning()) return false;
  return true;
}

// A shown frame holding the window under test, inside a host run over a photograph.
class PreviewWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = LoadSample("coffee.png");  // 600 x 400
    frame = new wxFrame(nullptr, wxID_ANY, "preview", wxPoint(0, 0), wxSize(760, 560));
    frame->SetBackgroundColour(wxColour(129, 129, 129));
    frame->Show();
    Pump();
  }
  void TearDown() override {
    frame->Destroy();
    Pump();
  }
  // A Preview of the given client size at the frame's origin.
  Preview* Make(FilterRecord* record, wxSize size, int num, int denom, int layout, bool framed, int zoomMode,
                FilterObjectPreview* object = nullptr, PreviewImageSource* source = nullptr,
                FilterThreadManager* manager = nullptr) {
    auto* p = new Preview(frame, 1001, num, denom, layout, record, nullptr, object, source, manager, nullptr, 0,
                          wxPoint(0, 0), size, framed, zoomMode, true, 1, framed ? &kDialogTable : nullptr, "", "");
    Settle(p);
    return p;
  }
  static void Settle(Preview* p) { EXPECT_TRUE(PumpUntil([p] { return TilesSettled(p); })); }
  static wxImage Shot(Preview* p) { return p->RenderToBitmap().ConvertToImage(); }
  // The pixel shown at a point of the first image area.
  static Rgb AreaPixel(Preview* p, const wxImage& shot, int x, int y) {
    return At(shot, p->GetImageArea().x + x, p->GetImageArea().y + y);
  }

  Document doc;
  wxFrame* frame = nullptr;
};

TEST_F(PreviewWindow, OneToOneShowsTheHostPixelsThroughASixTileGrid) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Preview* p = Make(record, {700, 500}, 1, 1, 0, false, 0);
    EXPECT_EQ(wxRect(0, 0, 600, 400), p->GetVisibleRect());
    EXPECT_EQ(wxRect(50, 50, 600, 400), p->GetImageArea());
    EXPECT_EQ(6u, p->GetTiles().GetCount());
    EXPECT_EQ(6u, p->GetSourceBuffers().GetCount());
    std::set<const PreviewBuffer*> buffers;
    for (const PreviewTile* t : p->GetTiles()) buffers.insert(t->GetHostBuffer());
    EXPECT_EQ(6u, buffers.size());
    const wxImage shot = Shot(p);
    for (const wxPoint q : {wxPoint(0, 0), wxPoint(599, 399), wxPoint(300, 200), wxPoint(257, 130), wxPoint(512, 256)})
      EXPECT_EQ(DocAt(doc, q.x, q.y), AreaPixel(p, shot, q.x, q.y)) << q.x << "," << q.y;
    // Around an unframed image: the background.
    EXPECT_EQ((Rgb{129, 129, 129}), At(shot, 10, 10));
    int16_t v[4];
    ASSERT_TRUE(p->GetColourAt({300, 200}, v));
    EXPECT_EQ(DocAt(doc, 300, 200).g, v[1]);
    EXPECT_FALSE(p->GetColourAt({600, 200}, v));
    Screenshot(shot, "one-to-one");
  });
}

TEST_F(PreviewWindow, ZoomKeepsTheViewCentreAndScrollingKeepsTheSubPixelOffset) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Preview* p = Make(record, {700, 500}, 1, 1, 0, false, 0);
    double cx = 0, cy = 0;
    p->GetViewCentre(&cx, &cy);
    p->SetScaleAndUpdate(3, 1, 1.0);
    Settle(p);
    double zx = 0, zy = 0;
    p->GetViewCentre(&zx, &zy);
    EXPECT_NEAR(cx, zx, 1.0 / 3);
    EXPECT_NEAR(cy, zy, 1.0 / 3);
    wxImage shot = Shot(p);
    // The image pixel at the view centre is drawn at the area's centre.
    const wxRect a = p->GetImageArea();
    EXPECT_EQ(DocAt(doc, int(zx), int(zy)), AreaPixel(p, shot, a.width / 2, a.height / 2));
    Screenshot(shot, "zoom-3-1-centre");

    // A left edge of 100.4 at 3:1: pixel 100 from window column -1 of the area.
    p->ScrollToAndRefresh(100.4, 50, 0);
    Settle(p);
    EXPECT_EQ(100, p->GetVisibleRect().x);
    EXPECT_EQ(1, p->GetGeometry().GetDisplayOffset().x);
    shot = Shot(p);
    EXPECT_EQ(DocAt(doc, 100, 50), AreaPixel(p, shot, 0, 0));
    EXPECT_EQ(DocAt(doc, 100, 50), AreaPixel(p, shot, 1, 0));
    EXPECT_EQ(DocAt(doc, 101, 50), AreaPixel(p, shot, 2, 0));
    EXPECT_EQ(DocAt(doc, 102, 51), AreaPixel(p, shot, 5, 3));
    // Past the right edge: the last image column ends at the area's right edge.
    p->ScrollToAndRefresh(5000, 50, 0);
    Settle(p);
    shot = Shot(p);
    EXPECT_EQ(600, p->GetVisibleRect().GetRight() + 1);
    // Below the zoom label in the top-right corner.
    const int row = 18;
    const int imageRow = p->GetVisibleRect().y + (row + p->GetGeometry().GetDisplayOffset().y) / 3;
    EXPECT_EQ(DocAt(doc, 599, imageRow), AreaPixel(p, shot, p->GetImageArea().width - 1, row));
    Screenshot(shot, "zoom-3-1-right-edge");
  });
}

TEST_F(PreviewWindow, AShortScrollKeepsEveryTileAndTheirBuffers) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Preview* p = Make(record, {300, 200}, 1, 1, 0, false, 0);
    std::set<const PreviewTile*> before(p->GetTiles().begin(), p->GetTiles().end());
    p->ScrollToAndRefresh(20, 10, 0);
    Settle(p);
    for (const PreviewTile* t : before)
      EXPECT_NE(p->GetTiles().end(), std::find(p->GetTiles().begin(), p->GetTiles().end(), t));
    // Far away: the tiles out of reach go, the new view is covered.
    p->ScrollToAndRefresh(600, 400, 0);
    Settle(p);
    EXPECT_EQ(wxRect(300, 200, 300, 200), p->GetVisibleRect());
    const wxImage shot = Shot(p);
    EXPECT_EQ(DocAt(doc, 599, 399), AreaPixel(p, shot, 299, 199));
    for (const PreviewTile* t : p->GetTiles()) EXPECT_TRUE(t->GetRect().Intersects({44, -56, 812, 712}));
    // A step for a tile that is gone is dropped without following the pointer.
    wxCommandEvent stale(wxEVT_COMMAND_ENTER, kPreviewTileStepId);
    stale.SetEventObject(reinterpret_cast<wxObject*>(uintptr_t(0x10)));
    p->GetEventHandler()->ProcessEvent(stale);
  });
}

TEST_F(PreviewWindow, FittedFramedPreviewRefitsAndStaysCentredWhenResized) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Preview* p = Make(record, {500, 400}, 0, 0, 0, true, 1);
    int num = 0, denom = 0;
    p->GetScale(&num, &denom);
    // 600 x 400 in a 460 x 360 view: 1:2.
    EXPECT_EQ(1, num);
    EXPECT_EQ(2, denom);
    EXPECT_EQ(wxRect(100, 100, 300, 200), p->GetImageArea());
    wxImage shot = Shot(p);
    // The frame darkens toward the image; the border toward the window edge.
    const Rgb bg{129, 129, 129};
    EXPECT_EQ(bg, At(shot, 50, 50));
    const Rgb inner = At(shot, 99, 150), outer = At(shot, 90, 150);
    EXPECT_LT(inner.r, outer.r);
    EXPECT_LT(At(shot, 0, 200).r, At(shot, 9, 200).r);
    // Outside the frame's rounded corners: the background, not unpainted pixels.
    EXPECT_EQ(bg, At(shot, 90, 90));
    EXPECT_EQ(bg, At(shot, 409, 309));
    Screenshot(shot, "fit-framed-500x400");

    std::set<const PreviewTile*> tiles(p->GetTiles().begin(), p->GetTiles().end());
    p->SetSize(500, 400);  // same client size: nothing changes
    EXPECT_EQ(tiles, std::set<const PreviewTile*>(p->GetTiles().begin(), p->GetTiles().end()));

    p->SetSize(700, 500);
    Settle(p);
    p->GetScale(&num, &denom);
    EXPECT_EQ(1, denom);
    EXPECT_EQ(wxRect(50, 50, 600, 400), p->GetImageArea());
    shot = Shot(p);
    EXPECT_EQ(DocAt(doc, 0, 0), AreaPixel(p, shot, 0, 0));
    EXPECT_EQ(DocAt(doc, 599, 399), AreaPixel(p, shot, 599, 399));
    Screenshot(shot, "fit-framed-700x500");

    // At a chosen scale a resize keeps the view centre.
    p->SetZoomMode(0);
    p->SetScaleAndUpdate(3, 1, 1.0);
    p->ScrollToAndRefresh(200, 150, kCentred);
    double cx = 0, cy = 0;
    p->GetViewCentre(&cx, &cy);
    p->SetSize(400, 300);
    Settle(p);
    double nx = 0, ny = 0;
    p->GetViewCentre(&nx, &ny);
    EXPECT_NEAR(cx, nx, 1.0 / 3 + 1e-9);
    EXPECT_NEAR(cy, ny, 1.0 / 3 + 1e-9);
  });
}

// A shown preview smaller than its frame (a dialog's first sizes go by it) repaints no negative
// rectangle when its buffers are renewed: the display would complain of each on standard error.
TEST_F(PreviewWindow, APreviewSmallerThanItsFrameRepaintsNoNegativeRectangle) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    for (const wxSize size : {wxSize(30, 30), wxSize(39, 300), wxSize(1, 1)}) {
      Preview* p = Make(record, size, 0, 0, 0, true, 1);
      ASSERT_TRUE(PumpUntil([p] { return p->IsShownOnScreen(); }));
      EXPECT_GE(p->GetImageArea().width, 0) << size.x << " x " << size.y;
      EXPECT_GE(p->GetImageArea().height, 0) << size.x << " x " << size.y;
      const std::string written = tavtest::StandardErrorOf([&] {
        p->InvalidateBuffers(true);
        p->SetDisplayMode(1);
        Pump();
      });
      EXPECT_EQ(std::string::npos, written.find("Invalid rectangle")) << size.x << " x " << size.y << ": " << written;
      p->Destroy();
      Pump();
    }
  });
}

TEST_F(PreviewWindow, SideBySideShowsTheOriginalAndTheFilteredResult) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    InvertObject object({600, 400}, {0, 0, 600, 400});
    FilterThreadManager* manager = nullptr;
    wxEvtHandler completions;
    auto* source = new PreviewImageSource(record, nullptr, &object, 8, nullptr, false);
    manager = new FilterThreadManager(1009, &completions, source->GetFilteredBuffer());
    source->SetThreadManager(manager);
    completions.Bind(wxEVT_COMMAND_ENTER, [&](wxCommandEvent& e) {
      if (e.GetId() == 1009) manager->OnJobFinished(static_cast<PreviewBuffer*>(e.GetClientData()), true);
    });
    Preview* p = Make(record, {1260, 450}, 1, 1, 2, false, 0, &object, source, manager);
    auto filteredReady = [&] {
      for (const PreviewBuffer* b : p->GetFilteredBuffers())
        if (!b->IsReady()) return false;
      return TilesSettled(p) && !manager->IsBusy();
    };
    ASSERT_TRUE(PumpUntil(filteredReady, 20000));
    EXPECT_EQ(6u, p->GetFilteredBuffers().GetCount());
    const wxImage shot = Shot(p);
    const wxRect a = p->GetImageArea(), b = p->GetSecondImageArea();
    EXPECT_EQ(a.x + 600 + 25, b.x);
    for (const wxPoint q : {wxPoint(0, 0), wxPoint(300, 200), wxPoint(599, 399)}) {
      const Rgb d = DocAt(doc, q.x, q.y);
      EXPECT_EQ(d, At(shot, a.x + q.x, a.y + q.y));
      EXPECT_EQ((Rgb{255 - d.r, 255 - d.g, 255 - d.b}), At(shot, b.x + q.x, b.y + q.y));
    }
    Screenshot(shot, "side-by-side-inverted");
    // Split view with the divider running down the middle: the original on the left half, the
    // filtered result on the right.
    p->SetViewLayout(7);
    ASSERT_TRUE(PumpUntil(filteredReady, 20000));
    const wxImage split = Shot(p);
    const wxRect s = p->GetImageArea();
    const Rgb left = DocAt(doc, 10, 10);
    EXPECT_EQ(left, At(split, s.x + 10, s.y + 10));
    // Below the zoom label.
    const Rgb rightLow = DocAt(doc, 590, 30);
    EXPECT_EQ((Rgb{255 - rightLow.r, 255 - rightLow.g, 255 - rightLow.b}), At(split, s.x + 590, s.y + 30));
    Screenshot(split, "split-inverted");
    p->Destroy();
    Pump();
    delete source;
    delete manager;
  });
}

TEST_F(PreviewWindow, CursorPicturesAndKinds) {
  const wxPoint hot[6] = {{5, 6}, {3, 2}, {7, 7}, {7, 7}, {5, 5}, {5, 5}};
  wxImage sheet(6 * 20 * 4, 20 * 4);
  sheet.SetRGB(wxRect(sheet.GetSize()), 129, 129, 129);
  for (int kind = 1; kind <= 6; ++kind) {
    const wxImage img = PreviewCursorPicture(kind);
    ASSERT_TRUE(img.IsOk());
    EXPECT_EQ(wxSize(16, 16), img.GetSize());
    EXPECT_EQ(hot[kind - 1].x, img.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X)) << kind;
    EXPECT_EQ(hot[kind - 1].y, img.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y)) << kind;
    // The hot spot of every picture lies on a drawn pixel.
    EXPECT_FALSE(img.IsTransparent(hot[kind - 1].x, hot[kind - 1].y)) << kind;
    wxImage big = img.Scale(64, 64);
    big.Replace(255, 0, 255, 129, 129, 129);
    sheet.Paste(big, (kind - 1) * 80 + 8, 8);
  }
  EXPECT_FALSE(PreviewCursorPicture(7).IsOk());
  Screenshot(sheet, "cursors");
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Preview* p = Make(record, {200, 200}, 1, 1, 0, false, 0);
    EXPECT_EQ(-1, p->GetCursorKind());
    p->SetCursorKind(1);
    EXPECT_EQ(1, p->GetCursorKind());
    EXPECT_TRUE(p->GetCursor().IsOk());
    p->SetCursorKind(0);
    EXPECT_EQ(0, p->GetCursorKind());
  });
}

TEST_F(PreviewWindow, TheSeparateViewTogglesItsArrangementAndStaysSeparate) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Preview* p = Make(record, {800, 600}, 0, 0, 4, true, 1);
    // Wider than high: one above the other first.
    EXPECT_EQ(3, p->GetArrangement());
    EXPECT_TRUE(p->IsOneAboveOther());
    const wxImage above = Shot(p);
    p->ToggleSeparateArrangement();
    Settle(p);
    EXPECT_EQ(4, p->GetViewLayout());
    EXPECT_EQ(2, p->GetArrangement());
    EXPECT_TRUE(p->IsSideBySide());
    EXPECT_EQ(p->GetImageArea().y, p->GetSecondImageArea().y);
    EXPECT_EQ(p->GetImageArea().GetRight() + 1 + 25, p->GetSecondImageArea().x);
    Screenshot(above, "separate-above");
    Screenshot(Shot(p), "separate-side-by-side");
  });
}

// The dialog's arrangement: the main Preview and a Navigator beside it.
class NavigatorWindow : public PreviewWindow {
 protected:
  void Build(FilterRecord* record) {
    main = new Preview(frame, 1001, 0, 0, 0, record, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                       wxDefaultPosition, wxSize(500, 400), true, 1, true, 1, &kDialogTable, "", "");
    nav = new Navigator(frame, wxID_ANY, 1002, wxDefaultPosition, wxSize(200, 186), record, nullptr, nullptr,
                        nullptr, nullptr, "Test.View", nullptr, nullptr, &keys, false);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(main, 0, wxALL, 0);
    row->Add(nav, 0, wxALL, 10);
    frame->SetSizer(row);
    frame->Layout();
    main->SetNavigator(nav);
    nav->SetMainPreview(main);
    Settle(main);
    Settle(nav->GetInnerPreview());
  }
  // What the display shows of the frame: the previews, the lock button and the background.
  wxImage FrameShot() {
    frame->Refresh();
    frame->Update();
    Pump();
    const wxSize size = frame->GetClientSize();
    wxBitmap grab(size.x, size.y);
    wxMemoryDC mem(grab);
    wxClientDC client(frame);
    mem.Blit(0, 0, size.x, size.y, &client, 0, 0);
    mem.SelectObject(wxNullBitmap);
    return grab.ConvertToImage();
  }
  Preview* main = nullptr;
  Navigator* nav = nullptr;
  NavigatorControlKeyMap keys;
};

TEST_F(NavigatorWindow, TheFrameFollowsTheMainPreview) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Build(record);
    EXPECT_EQ("Test.View.Pin", keys[nav->GetLockButton()->GetId()]);
    EXPECT_FALSE(nav->GetLockButton()->IsShown());
    Preview* inner = nav->GetInnerPreview();
    // The whole image fitted: 600 x 400 in 200 x ~160 is 1:4.
    EXPECT_EQ(wxRect(0, 0, 600, 400), inner->GetVisibleRect());
    EXPECT_TRUE(nav->HasFrame());
    EXPECT_EQ(main->GetVisibleRect(), nav->GetFrameRect());
    main->SetZoomMode(0);
    main->SetScaleAndUpdate(3, 1, 1.0);
    main->ScrollToAndRefresh(150, 100, kCentred);
    EXPECT_EQ(main->GetVisibleRect(), nav->GetFrameRect());
    Settle(main);
    Settle(inner);
    // The frame is drawn in red around the main view's part of the image.
    const wxImage shot = inner->RenderToBitmap().ConvertToImage();
    const wxRect f = nav->FrameAreaRect();
    const wxRect a = inner->GetImageArea();
    EXPECT_EQ((Rgb{255, 0, 0}), At(shot, a.x + f.x, a.y + f.y + f.height / 2));
    EXPECT_EQ((Rgb{255, 0, 0}), At(shot, a.x + f.GetRight(), a.y + f.y + 1));
    Screenshot(FrameShot(), "navigator-frame");
    // Dragging the frame scrolls the main Preview, which moves the frame back in step.
    nav->OnFrameMoved(wxRect(400, 250, main->GetVisibleRect().width, main->GetVisibleRect().height));
    double cx = 0, cy = 0;
    main->GetViewCentre(&cx, &cy);
    EXPECT_NEAR(400 + main->GetVisibleRect().width / 2.0, cx, 1.0);
    EXPECT_EQ(main->GetVisibleRect(), nav->GetFrameRect());
    nav->SetMainPreview(nullptr);
    EXPECT_FALSE(nav->HasFrame());
    main->DetachNavigator();
    // A navigator of the default size keeps no minimum size of its own.
    Navigator plain(frame, wxID_ANY, 1003, wxDefaultPosition, wxDefaultSize, record, nullptr, nullptr, nullptr,
                    nullptr, "Other.View", nullptr, nullptr, nullptr, false);
    EXPECT_EQ(wxDefaultSize, plain.GetMinSize());
  });
}

TEST_F(NavigatorWindow, TheLoupeShowsThePixelsUnderThePointer) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Build(record);
    Preview* inner = nav->GetInnerPreview();
    nav->SetLoupeFollowsMouse(false);  // navigator mode: nothing changes
    EXPECT_TRUE(nav->GetLoupeFollowFlag());
    nav->SetLoupeMode(true, false);
    Settle(inner);
    EXPECT_TRUE(nav->GetLockButton()->IsShown());
    EXPECT_FALSE(nav->HasFrame());
    EXPECT_EQ(wxPoint(300, 200), nav->GetLoupePoint());
    EXPECT_EQ(7, inner->GetViewLayout());
    int num = 0, denom = 0;
    inner->GetScale(&num, &denom);
    EXPECT_EQ(1, num * denom);

    // The pointer over the main Preview: the loupe centres on the image point under it.
    const wxRect a = main->GetImageArea();  // 1:2, fitted
    const wxPoint over(a.x + 60, a.y + 45);
    wxUIActionSimulator sim;
    ASSERT_TRUE(MovePointer(sim, main->ClientToScreen(over)));
    ASSERT_TRUE(PumpUntil([&] { return nav->GetLoupePoint() != wxPoint(300, 200); }));
    const wxPoint p = nav->GetLoupePoint();
    EXPECT_EQ(main->WindowToImagePoint(over), p);
    EXPECT_NEAR(120, p.x, 2);
    EXPECT_NEAR(90, p.y, 2);
    Settle(inner);
    double cx = 0, cy = 0;
    inner->GetViewCentre(&cx, &cy);
    EXPECT_NEAR(p.x + 0.5, cx, 1.0);
    EXPECT_NEAR(p.y + 0.5, cy, 1.0);
    // At 1:1 the loupe shows the host pixels: left of its divider the original (right of it the
    // filtered image, which this navigator has no filter for).
    const wxImage shot = inner->RenderToBitmap().ConvertToImage();
    const wxRect la = inner->GetImageArea();
    const wxRect lv = inner->GetVisibleRect();
    for (int dx : {0, la.width / 2 - 2})
      EXPECT_EQ(DocAt(doc, lv.x + dx, lv.y + 5), At(shot, la.x + dx, la.y + 5)) << dx;
    Screenshot(FrameShot(), "loupe-following");

    // Pinned: the pointer only marks its point; the loupe stays.
    nav->SetLoupeFollowsMouse(false);
    EXPECT_TRUE(nav->IsLoupePinned());
    EXPECT_TRUE(nav->GetLockButton()->IsToggled());
    const wxRect pinned = inner->GetVisibleRect();
    nav->TrackMainPreviewPoint(main, {500, 320});
    EXPECT_EQ(pinned, inner->GetVisibleRect());
    EXPECT_EQ(wxPoint(500, 320), inner->GetLoupePoint());
    // Following again, the pointer leaving the image stores (-1, -1) without scrolling.
    nav->SetLoupeFollowsMouse(true);
    nav->TrackMainPreviewPoint(main, {-1, -1});
    EXPECT_EQ(wxPoint(-1, -1), nav->GetLoupePoint());
    EXPECT_EQ(pinned, inner->GetVisibleRect());
    // Another Preview's pointer is not followed.
    nav->TrackMainPreviewPoint(inner, {10, 10});
    EXPECT_EQ(wxPoint(-1, -1), nav->GetLoupePoint());

    nav->SetLoupeMode(false, false);
    EXPECT_TRUE(nav->HasFrame());
    EXPECT_EQ(0, inner->GetViewLayout());
    EXPECT_EQ(wxRect(0, 0, 600, 400), inner->GetVisibleRect());
    main->DetachNavigator();
  });
}

}  // namespace
