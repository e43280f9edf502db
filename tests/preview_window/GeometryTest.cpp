// The Preview's view geometry and grid maths, headless: zoom and the zoom table, the fitted
// denominator, scrolling with the sub-pixel offset, view sizes and image areas of the layouts,
// which image a point belongs to, hit tests, window positions of tiles and image rectangles,
// the frame pieces and the caption backdrop.
#include <gtest/gtest.h>

#include <wx/defs.h>

#include "PreviewGeometry.h"

namespace {

const PreviewZoom kDialogTable[] = {{0, 0}, {1, 1}, {3, 1}};

PreviewGeometry Make(wxRect image, wxSize client, bool framed = false, int zoomMode = 0, int layout = 0) {
  PreviewGeometry g;
  g.SetImage(image);
  g.SetClientSize(client);
  g.SetFramed(framed);
  g.SetZoomMode(zoomMode);
  g.SetViewLayout(layout);
  g.ComputeViewSize();
  return g;
}

TEST(PreviewGeometry, ScaleChoiceWithAndWithoutTheZoomTable) {
  struct Case {
    bool table;
    int num, denom;
    int wantNum, wantDenom;
  } cases[] = {
      {false, 2, 3, 1, 3},  // neither is 1: fit (1000 x 500 in 400 x 400 fits at 1:3)
      {false, 0, 0, 1, 3},  {false, 4, 1, 4, 1}, {false, 1, 7, 1, 7}, {false, -1, 1, 1, 3},
      {true, 2, 1, 1, 1},   {true, 5, 1, 3, 1},  {true, 1, 4, 1, 3},  {true, 1, 1, 1, 1},
      {true, 3, 1, 3, 1},   {true, 0, 0, 1, 3},  {true, 1, 0, 1, 3},
  };
  for (const Case& c : cases) {
    PreviewGeometry g = Make({0, 0, 1000, 500}, {400, 400});
    if (c.table) g.SetZoomTable(kDialogTable, 3);
    g.SetScale(c.num, c.denom);
    EXPECT_EQ(c.wantNum, g.GetScaleNum()) << c.table << " " << c.num << ":" << c.denom;
    EXPECT_EQ(c.wantDenom, g.GetScaleDenom()) << c.table << " " << c.num << ":" << c.denom;
  }
}

TEST(PreviewGeometry, ZoomIndexFollowsTheTableSearch) {
  PreviewGeometry g = Make({0, 0, 1000, 500}, {400, 400});
  EXPECT_EQ(-1, g.GetZoomIndex());
  g.SetZoomTable(kDialogTable, 3);
  g.SetScale(0, 0);
  EXPECT_EQ(0, g.GetZoomIndex());
  g.SetScale(1, 1);
  EXPECT_EQ(1, g.GetZoomIndex());
  g.SetScale(3, 1);
  EXPECT_EQ(2, g.GetZoomIndex());
  // A table without a fit entry: a wanted zoom below its first entry takes entry 0.
  const PreviewZoom fixed[] = {{1, 2}, {1, 1}, {2, 1}};
  g.SetZoomTable(fixed, 3);
  g.SetScale(1, 8);
  EXPECT_EQ(1, g.GetScaleNum());
  EXPECT_EQ(2, g.GetScaleDenom());
}

TEST(PreviewGeometry, FitDenominatorNeverEnlargesAndNeedsAView) {
  EXPECT_EQ(3, Make({0, 0, 1000, 500}, {400, 400}).GetFitDenominator());
  EXPECT_EQ(1, Make({0, 0, 100, 50}, {400, 400}).GetFitDenominator());
  EXPECT_EQ(1, Make({0, 0, 1000, 500}, {0, 400}).GetFitDenominator());
  EXPECT_EQ(1, Make({0, 0, 0, 500}, {400, 400}).GetFitDenominator());
  // 401 pixels in a 400-pixel view need 1:2.
  EXPECT_EQ(2, Make({0, 0, 401, 10}, {400, 400}).GetFitDenominator());
}

TEST(PreviewGeometry, SmallImageFitsAtOneToOneCentred) {
  PreviewGeometry g = Make({0, 0, 100, 50}, {400, 300}, false, 1);
  g.SetScale(0, 0);
  g.ScrollTo(0, 0, 0);
  EXPECT_EQ(1, g.GetScaleDenom());
  EXPECT_EQ(wxRect(0, 0, 100, 50), g.GetVisibleRect());
  EXPECT_EQ(wxRect(150, 125, 100, 50), g.GetImageArea());
}

TEST(PreviewGeometry, ScrollPlacementRules) {
  struct Case {
    double cx;
    int flags;
    int num, denom;
    int visX, visW, offX;
  } cases[] = {
      // Past the right edge at 3:1 in a 400-pixel view: 134 pixels, offset 2.
      {5000, 0, 3, 1, 1000 - 134, 134, 2},
      // Aligned right at the left edge: the left rule wins.
      {0, wxALIGN_RIGHT, 3, 1, 0, 134, 0},
      // Centred inside: left edge 500.5 - 400 / 3 / 2 = 433.83.., offset int(3 x 0.83..) = 2,
      // right edge 567.16.. rounded up: 135 pixels.
      {500.5, wxALIGN_CENTER_HORIZONTAL, 3, 1, 433, 135, 2},
      // A left edge of 100.4 at 3:1 shows pixel 100 from window column -1.
      {100.4, 0, 3, 1, 100, 134, 1},
      // Right alignment inside: right edge at 700 at 1:2 (800 image pixels wide).
      {700.5, wxALIGN_RIGHT, 1, 2, 0, 800, 0},
      {900, wxALIGN_RIGHT, 1, 1, 500, 400, 0},
      // 1:1 at the right edge: no sub-pixel offset.
      {1000, 0, 1, 1, 600, 400, 0},
      // 4:1 with a view that is a multiple of 4: offset 0 at the right edge.
      {1000, 0, 4, 1, 900, 100, 0},
  };
  for (const Case& c : cases) {
    PreviewGeometry g = Make({0, 0, 1000, 500}, {400, 400});
    g.SetScale(c.num, c.denom);
    g.ScrollTo(c.cx, 250, c.flags | wxALIGN_CENTER_VERTICAL);
    EXPECT_EQ(c.visX, g.GetVisibleRect().x) << c.cx << " flags " << c.flags << " " << c.num << ":" << c.denom;
    EXPECT_EQ(c.visW, g.GetVisibleRect().width) << c.cx << " flags " << c.flags;
    EXPECT_EQ(c.offX, g.GetDisplayOffset().x) << c.cx << " flags " << c.flags;
  }
}

// Scrolled past the end at 3:1: the offset makes up the view's remainder of 3, unless the
// visible pixels fit into the view whole, when it goes back to 0. Both axes, image at (10, 20).
TEST(PreviewGeometry, OffsetAtTheEndOfAThreeToOneScroll) {
  struct Case {
    int image, view;
    int visStart, visLength, offset;
  } cases[] = {
      {1000, 400, 1000 - 134, 134, 2},  // 400 = 3 x 133 + 1: pixel 866 shows one window column
      {200, 401, 200 - 134, 134, 1},    // 401 = 3 x 133 + 2, 134 x 3 = 402 does not fit
      {134, 403, 0, 134, 0},            // 134 x 3 = 402 fits into 403: no offset
      {100, 400, 0, 100, 0},            // the whole image fits three times over
  };
  for (const Case& c : cases) {
    PreviewGeometry g = Make({10, 20, c.image, c.image}, {c.view, c.view});
    g.SetScale(3, 1);
    g.ScrollTo(99999, 99999, 0);
    const wxRect v = g.GetVisibleRect();
    EXPECT_EQ(wxRect(10 + c.visStart, 20 + c.visStart, c.visLength, c.visLength), v) << c.image << " in " << c.view;
    EXPECT_EQ(wxPoint(c.offset, c.offset), g.GetDisplayOffset()) << c.image << " in " << c.view;
  }
}

TEST(PreviewGeometry, ScrollClampsToTheImageRectangleAndItsOrigin) {
  PreviewGeometry g = Make({400, 300, 1000, 1000}, {200, 200});
  g.SetScale(1, 1);
  g.ScrollTo(-50, 99999, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
  EXPECT_EQ(wxRect(400, 1100, 200, 200), g.GetVisibleRect());
  double x = 0, y = 0;
  g.GetViewCentre(&x, &y);
  EXPECT_DOUBLE_EQ(500.0, x);
  EXPECT_DOUBLE_EQ(1200.0, y);
  EXPECT_TRUE(g.IsScrollable());
}

TEST(PreviewGeometry, ViewCentreIncludesTheSubPixelOffset) {
  PreviewGeometry g = Make({0, 0, 1000, 500}, {400, 400});
  g.SetScale(3, 1);
  g.ScrollTo(100.4, 0, 0);
  double x = 0;
  g.GetViewCentre(&x, nullptr);
  // 100 + (1 + 400 x 0.5) x 1 / 3
  EXPECT_DOUBLE_EQ(100 + 201.0 / 3, x);
}

TEST(PreviewGeometry, WithoutAValidImageNothingIsVisible) {
  PreviewGeometry g = Make({0, 0, 0, 0}, {400, 400});
  g.SetScale(3, 1);
  g.ScrollTo(10, 10, 0);
  EXPECT_EQ(1, g.GetScaleNum());
  EXPECT_EQ(1, g.GetScaleDenom());
  EXPECT_EQ(wxRect(), g.GetVisibleRect());
  EXPECT_EQ(-1, g.GetZoomIndex());
}

TEST(PreviewGeometry, ViewSizesOfTheLayouts) {
  struct Case {
    bool framed;
    int zoomMode, layout, arrangement;
    bool title, info;
    wxSize view;
  } cases[] = {
      {true, 1, 3, 2, false, false, {460, 217}},  // (500 - 40 - 25) / 2
      {true, 1, 0, 2, false, false, {460, 460}},
      {true, 1, 0, 2, true, false, {460, 452}},
      {true, 1, 0, 2, true, true, {460, 446}},
      {true, 1, 0, 2, false, true, {460, 460}},  // info without a title is no caption
      {true, 0, 0, 2, true, true, {500, 500}},   // chosen scale: the whole client area
      {true, 1, 2, 2, false, false, {217, 460}},
      {true, 1, 4, 3, false, false, {460, 217}},
      {true, 1, 4, 2, false, false, {217, 460}},
      {false, 1, 0, 2, true, true, {500, 500}},
      {false, 0, 2, 2, false, false, {237, 500}},
  };
  for (const Case& c : cases) {
    PreviewGeometry g;
    g.SetImage({0, 0, 800, 600});
    g.SetClientSize({500, 500});
    g.SetFramed(c.framed);
    g.SetZoomMode(c.zoomMode);
    g.SetCaptions(c.title, c.info);
    g.SetViewLayout(c.layout);
    g.SetArrangement(c.arrangement);
    g.ComputeViewSize();
    EXPECT_EQ(c.view, g.GetViewSize()) << "framed " << c.framed << " layout " << c.layout;
  }
}

// A client area smaller than the frame's strips (or than the gap between two images) leaves a view
// of nothing, never a negative one, and image areas of no size at the middle of the client area.
TEST(PreviewGeometry, AClientSmallerThanTheFrameShowsNothing) {
  struct Case {
    wxSize client;
    bool framed;
    int layout;
    wxSize view;
    wxRect area;
  } cases[] = {
      {{30, 30}, true, 0, {0, 0}, {15, 15, 0, 0}},
      {{0, 0}, true, 0, {0, 0}, {0, 0, 0, 0}},
      {{39, 200}, true, 0, {0, 160}, {19, 20, 0, 160}},   // 39 - 40 wide
      {{20, 300}, false, 2, {0, 300}, {-2, 0, 0, 300}},   // side by side: (20 - 25) / 2 wide
      {{300, 10}, false, 3, {300, 0}, {0, -7, 300, 0}},   // one above the other
  };
  for (const Case& c : cases) {
    PreviewGeometry g = Make({0, 0, 600, 400}, c.client, c.framed, 1, c.layout);
    g.SetScale(0, 0);
    g.ScrollTo(300, 200, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
    EXPECT_EQ(c.view, g.GetViewSize()) << c.client.x << " x " << c.client.y;
    EXPECT_EQ(c.area, g.GetImageArea()) << c.client.x << " x " << c.client.y;
    EXPECT_GE(g.GetSecondImageArea().width, 0);
    EXPECT_GE(g.GetSecondImageArea().height, 0);
  }
}

TEST(PreviewGeometry, ImageAreasOfOneAndTwoImages) {
  // 800 x 600 at 1:2 gives 400 x 300 window pixels in a 900 x 700 client area.
  struct Case {
    int layout, arrangement;
    wxRect first, second, icon;
  } cases[] = {
      {0, 2, {250, 200, 400, 300}, {250, 200, 400, 300}, {}},
      {3, 2, {250, 37, 400, 300}, {250, 362, 400, 300}, {440, 341, 19, 16}},
      {2, 2, {37, 200, 400, 300}, {462, 200, 400, 300}, {440, 350, 19, 16}},
      {4, 3, {250, 37, 400, 300}, {250, 362, 400, 300}, {440, 341, 19, 16}},
  };
  for (const Case& c : cases) {
    PreviewGeometry g;
    g.SetImage({0, 0, 800, 600});
    g.SetClientSize({900, 700});
    g.SetViewLayout(c.layout);
    g.SetArrangement(c.arrangement);
    g.SetIconSize({19, 16});
    g.ComputeViewSize();
    g.SetScale(1, 2);
    g.ScrollTo(0, 0, 0);
    EXPECT_EQ(c.first, g.GetImageArea()) << "layout " << c.layout;
    if (c.layout >= 2) {
      EXPECT_EQ(c.second, g.GetSecondImageArea()) << "layout " << c.layout;
      EXPECT_EQ(c.icon, g.GetIconRect()) << "layout " << c.layout;
    }
  }
}

TEST(PreviewGeometry, CaptionsShiftTheFittedImageUp) {
  PreviewGeometry g;
  g.SetImage({0, 0, 100, 100});
  g.SetClientSize({400, 400});
  g.SetFramed(true);
  g.SetZoomMode(1);
  g.SetCaptions(true, true);
  g.ComputeViewSize();
  g.SetScale(0, 0);
  g.ScrollTo(0, 0, 0);
  EXPECT_EQ(wxRect(150, 150 - 7, 100, 100), g.GetImageArea());
}

TEST(PreviewGeometry, WhichImageAPointBelongsTo) {
  PreviewGeometry g;
  g.SetImage({0, 0, 800, 600});
  g.SetClientSize({900, 400});
  g.SetFramed(true);
  g.SetViewLayout(2);
  g.ComputeViewSize();
  g.SetScale(1, 2);
  g.ScrollTo(0, 0, 0);
  const wxRect second = g.GetSecondImageArea();
  bool first = false;
  // The margin's half (1 pixel) before the second area already counts as the second image.
  EXPECT_EQ(wxPoint(-1, 5), g.ToImageAreaPoint({second.x - 1, second.y + 5}, false, false, &first));
  EXPECT_FALSE(first);
  g.ToImageAreaPoint({second.x - 2, second.y + 5}, false, false, &first);
  EXPECT_TRUE(first);
  // While dragging the latched press decides.
  g.ToImageAreaPoint({second.x + 50, second.y + 5}, true, true, &first);
  EXPECT_TRUE(first);
  // Unframed: no margin.
  g.SetFramed(false);
  g.ToImageAreaPoint({second.x - 1, second.y}, false, false, &first);
  EXPECT_TRUE(first);
}

TEST(PreviewGeometry, HitTestsAndTheArrangementIcon) {
  PreviewGeometry g;
  g.SetImage({0, 0, 800, 600});
  g.SetClientSize({900, 400});
  g.SetIconSize({19, 16});
  g.SetViewLayout(4);
  g.SetArrangement(2);
  g.ComputeViewSize();
  g.SetScale(1, 2);
  g.ScrollTo(0, 0, 0);
  const wxRect a = g.GetImageArea(), b = g.GetSecondImageArea(), icon = g.GetIconRect();
  EXPECT_EQ(2, g.HitTest(a.GetTopLeft()));
  EXPECT_EQ(2, g.HitTest(b.GetBottomRight()));
  EXPECT_EQ(6, g.HitTest(icon.GetTopLeft()));
  EXPECT_EQ(1, g.HitTest({1, 1}));
  EXPECT_EQ(0, g.HitTest({900, 10}));
  EXPECT_EQ(0, g.HitTest({-1, 10}));
  // In layout 2 the icon is not drawn, so it is no target.
  g.SetViewLayout(2);
  g.LayoutImageAreas();
  EXPECT_EQ(1, g.HitTest(g.GetIconRect().GetTopLeft()));
}

TEST(PreviewGeometry, TilePositionsFloorForKeptTiles) {
  PreviewGeometry g = Make({0, 0, 1000, 500}, {400, 400});
  g.SetScale(3, 1);
  g.ScrollTo(300.4, 0, 0);
  ASSERT_EQ(300, g.GetVisibleRect().x);
  ASSERT_EQ(1, g.GetDisplayOffset().x);
  EXPECT_EQ(wxPoint(-255 - 1, 0), g.TilePosition({215, 0, 85, 85}));
  EXPECT_EQ(wxPoint(-1, 0), g.TilePosition({300, 0, 85, 85}));
  // Zoomed out, a tile starting one image pixel left of the view lands a whole window pixel left.
  PreviewGeometry h = Make({0, 0, 4000, 4000}, {400, 400});
  h.SetScale(1, 4);
  h.ScrollTo(2001, 0, 0);
  ASSERT_EQ(2001, h.GetVisibleRect().x);
  EXPECT_EQ(-1, h.TilePosition({2000, 0, 1024, 1024}).x);
}

TEST(PreviewGeometry, WindowRectanglesOfImageRectangles) {
  PreviewGeometry g = Make({0, 0, 1000, 500}, {400, 400});
  g.SetScale(3, 1);
  g.ScrollTo(100.4, 0, 0);
  const wxRect area = g.GetImageArea();
  std::vector<wxRect> r = g.WindowRectsOf({100, 0, 2, 1});
  ASSERT_EQ(1u, r.size());
  // Columns 100 and 101 at 3:1 from window column -1: -1 to 4.
  EXPECT_EQ(wxRect(area.x - 1, area.y, 6, 3), r[0]);
  EXPECT_TRUE(g.WindowRectsOf({0, 0, 50, 50}).empty());
  // Two images: the same rectangle in both areas.
  PreviewGeometry two = Make({0, 0, 100, 100}, {500, 300}, false, 0, 2);
  two.SetScale(1, 1);
  two.ScrollTo(0, 0, 0);
  r = two.WindowRectsOf({10, 20, 5, 5});
  ASSERT_EQ(2u, r.size());
  EXPECT_EQ(wxRect(two.GetImageArea().x + 10, two.GetImageArea().y + 20, 5, 5), r[0]);
  EXPECT_EQ(wxRect(two.GetSecondImageArea().x + 10, two.GetSecondImageArea().y + 20, 5, 5), r[1]);
}

TEST(PreviewGrid, BlocksAndTilePieces) {
  using namespace PreviewGrid;
  // 600 x 400 at 1:1: 3 x 2 blocks, the last column 88 wide and the last row 144 high.
  const wxRect image(0, 0, 600, 400);
  BlockRange r = VisibleBlocks(image, image, 256);
  EXPECT_EQ(0, r.firstColumn);
  EXPECT_EQ(2, r.lastColumn);
  EXPECT_EQ(0, r.firstRow);
  EXPECT_EQ(1, r.lastRow);
  EXPECT_EQ(wxRect(512, 256, 88, 144), BlockRect(image, 2, 1, 256));
  EXPECT_EQ(1u, TilePieces(BlockRect(image, 2, 1, 256), 1, 256).size());
  // At 3:1 a full block becomes 3 x 3 tiles of 85, 85 and 86 image pixels.
  std::vector<wxRect> p = TilePieces({0, 0, 256, 256}, 3, 256);
  ASSERT_EQ(9u, p.size());
  EXPECT_EQ(wxRect(0, 0, 85, 85), p[0]);
  EXPECT_EQ(wxRect(85, 0, 85, 85), p[1]);
  EXPECT_EQ(wxRect(170, 0, 86, 85), p[2]);
  EXPECT_EQ(wxRect(170, 170, 86, 86), p[8]);
  // A last block 88 pixels wide gets two tile columns of 44.
  p = TilePieces({512, 0, 88, 256}, 3, 256);
  ASSERT_EQ(6u, p.size());
  EXPECT_EQ(wxRect(512, 0, 44, 85), p[0]);
  EXPECT_EQ(wxRect(556, 0, 44, 85), p[1]);
  // At 1:4 a block is 1024 image pixels wide and holds one tile.
  EXPECT_EQ(1u, TilePieces(BlockRect({0, 0, 3000, 3000}, 0, 0, 1024), 1, 1024).size());
  EXPECT_EQ(wxRect(0, 0, 1024, 1024), BlockRect({0, 0, 3000, 3000}, 0, 0, 1024));
  // Blocks count from the image rectangle's origin.
  r = VisibleBlocks({100, 100, 1000, 1000}, {400, 350, 10, 10}, 256);
  EXPECT_EQ(1, r.firstColumn);
  EXPECT_EQ(1, r.lastColumn);
  EXPECT_EQ(0, r.firstRow);
  EXPECT_EQ(1, r.lastRow);
  EXPECT_TRUE(VisibleBlocks(image, wxRect(), 256).Empty());
}

TEST(PreviewGrid, TileBitmapsSplitIntoEqualBlocks) {
  using namespace PreviewGrid;
  struct Case {
    wxSize screen;
    int across, down, width, height;
    wxRect last;
  } cases[] = {
      {{600, 300}, 3, 2, 200, 150, {400, 150, 200, 150}},
      {{256, 256}, 1, 1, 256, 256, {0, 0, 256, 256}},
      {{257, 256}, 2, 1, 129, 256, {129, 0, 128, 256}},
      {{513, 1}, 3, 1, 171, 1, {342, 0, 171, 1}},
  };
  for (const Case& c : cases) {
    ScreenBlocks s = SplitScreen(c.screen);
    EXPECT_EQ(c.across, s.across);
    EXPECT_EQ(c.down, s.down);
    EXPECT_EQ(c.width, s.width);
    EXPECT_EQ(c.height, s.height);
    EXPECT_EQ(c.last, s.Block(s.Count() - 1, c.screen)) << c.screen.x;
  }
  EXPECT_EQ(0, SplitScreen({0, 10}).Count());
}

TEST(PreviewFrame, PiecesAroundTheDecorationAndAlongTheBorder) {
  const PreviewFrameLayout f = ComputeFrameLayout({50, 40, 300, 200}, {400, 300});
  const wxPoint corners[8] = {{40, 30}, {340, 30}, {340, 230}, {40, 230}, {0, 0}, {390, 0}, {390, 290}, {0, 290}};
  const wxRect edges[8] = {{60, 30, 280, 0}, {350, 50, 0, 180}, {60, 240, 280, 0}, {40, 50, 0, 180},
                           {10, 0, 380, 0},  {390, 10, 0, 280}, {10, 290, 380, 0}, {0, 10, 0, 280}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(corners[i], f.corners[i]) << i;
    EXPECT_EQ(edges[i], f.edges[i]) << i;
  }
}

TEST(PreviewFrame, CaptionBackdropSizesAndPlaces) {
  CaptionBackdropLayout b = ComputeCaptionBackdrop(300, 40, {200, 30});
  ASSERT_TRUE(b.valid);
  EXPECT_EQ(wxSize(300, 30), b.size);
  EXPECT_EQ(wxSize(290, 30), b.stored);
  EXPECT_TRUE(b.leftCorner);
  EXPECT_EQ(wxPoint(-10, -10), b.leftCornerAt);
  EXPECT_EQ(wxPoint(290, -10), b.rightCornerAt);
  EXPECT_EQ(wxRect(10, 0, 280, 1), b.stripRow);
  EXPECT_EQ(wxRect(0, 10, 300, 20), b.background);
  EXPECT_TRUE(b.topBackground.IsEmpty());
  EXPECT_EQ(wxPoint(100, 0), b.captionAt);
  EXPECT_EQ(0, b.borderRows);

  b = ComputeCaptionBackdrop(150, 60, {200, 30});
  ASSERT_TRUE(b.valid);
  EXPECT_EQ(wxSize(200, 30), b.size);
  EXPECT_EQ(wxSize(140, 30), b.stored);
  EXPECT_EQ(60, b.d);
  EXPECT_EQ(wxPoint(40, -10), b.leftCornerAt);
  EXPECT_EQ(wxPoint(190, -10), b.rightCornerAt);
  EXPECT_EQ(wxRect(60, 0, 130, 1), b.stripRow);
  EXPECT_EQ(wxRect(0, 0, 40, 10), b.topBackground);
  EXPECT_EQ(wxRect(0, 10, 200, 20), b.background);
  EXPECT_EQ(wxPoint(0, 0), b.captionAt);

  // A caption taller than the space below: cut to it, the last 10 rows continue the border.
  b = ComputeCaptionBackdrop(300, 25, {200, 30});
  ASSERT_TRUE(b.valid);
  EXPECT_EQ(wxSize(300, 25), b.size);
  EXPECT_EQ(wxSize(290, 15), b.stored);
  EXPECT_EQ(10, b.borderRows);

  // No room below the image: no backdrop rather than an empty bitmap.
  EXPECT_FALSE(ComputeCaptionBackdrop(300, 10, {200, 30}).valid);
  EXPECT_FALSE(ComputeCaptionBackdrop(300, 0, {200, 30}).valid);
}

}  // namespace
