// The control point on the preview: its panel geometry, hit parts and snapping as tables, the
// pointer operations with what the list is told in what order, and the drawing probed in pixels.
#include <gtest/gtest.h>

#include <memory>

#include <wx/dcmemory.h>

#include "ControlPointOverlay.h"
#include "ControlPointSupport.h"

using namespace cpoverlay;
using cptest::View;

namespace {

// ---- plain geometry ----

struct GeometryCase {
  const char* what;
  wxPoint image;
  PreviewViewInfo view;
  int placement, spineX, trackStart, s, sizeThumbLeft, sizeThumbCentre, rowY, t, thumbLeft, thumbCentre;
};

// Size 100 of 200 (s = (int)(0.5 x 91 + 0.5) = 46), one slider 0 .. 100 at 50 (t = (int)(0.5 x 95 + 0.5) = 48).
TEST(ControlPointGeometry, PanelSidesRowsAndThumbsFollowThePointAndTheView) {
  const GeometryCase cases[] = {
      // 100 + 5 + 11 + 1 + 114 = 231 < 400; 100 + 2 + 15 + 1 = 118 < 300: right, below.
      {"right and below", {100, 100}, View(400, 300), 3, 116, 126, 46, 172, 176, 115, 48, 174, 176},
      // 350 + 131 = 481 >= 400: left; S0 = 334, S1 = 324; thumb left 324 - 46 - 8.
      {"left and below", {350, 100}, View(400, 300), 2, 334, 324, 46, 270, 274, 115, 48, 324 - 48 - 4, 324 - 50},
      // 290 + 18 = 308 >= 300: rows above, first row at 290 - 15.
      {"right and above", {100, 290}, View(400, 300), 1, 116, 126, 46, 172, 176, 275, 48, 174, 176},
      // Half scale: the point at view (100, 50); (100 + 131) x 2 = 462 < 800, (50 + 18) x 2 < 600.
      {"half scale", {200, 100}, View(800, 600, 1, 2), 3, 116, 126, 46, 172, 176, 65, 48, 174, 176},
      // Half scale near the right: view x 340, (340 + 131) x 2 = 942 >= 800.
      {"half scale, left", {680, 100}, View(800, 600, 1, 2), 2, 324, 314, 46, 260, 264, 65, 48, 262, 264},
  };
  Metrics m;
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.what);
    SliderInput slider;
    slider.minimum = 0;
    slider.maximum = 100;
    slider.value = 50;
    const Geometry g = ComputeGeometry(m, c.view, c.image, 100.0, 200.0, {slider});
    EXPECT_EQ(c.placement, g.placement);
    EXPECT_EQ(c.spineX, g.spineX);
    EXPECT_EQ(c.trackStart, g.trackStart);
    EXPECT_EQ(c.s, g.s);
    EXPECT_EQ(c.sizeThumbLeft, g.sizeThumbLeft);
    EXPECT_EQ(c.sizeThumbCentre, g.sizeThumbCentre);
    ASSERT_EQ(1u, g.rows.size());
    EXPECT_EQ(c.rowY, g.rows[0].y);
    EXPECT_EQ(c.t, g.rows[0].t);
    EXPECT_EQ(c.thumbLeft, g.rows[0].thumbLeft);
    EXPECT_EQ(c.thumbCentre, g.rows[0].thumbCentre);
  }
}

TEST(ControlPointGeometry, RowsAboveKeepTheFirstSliderFarthestFromThePoint) {
  Metrics m;
  const std::vector<SliderInput> three(3);
  const Geometry above = ComputeGeometry(m, View(400, 300), {100, 290}, 0, 1, three);
  EXPECT_EQ(290 - 45, above.rows[0].y);
  EXPECT_EQ(290 - 30, above.rows[1].y);
  EXPECT_EQ(290 - 15, above.rows[2].y);
  const Geometry below = ComputeGeometry(m, View(400, 300), {100, 100}, 0, 1, three);
  EXPECT_EQ(115, below.rows[0].y);
  EXPECT_EQ(145, below.rows[2].y);
  // The readout's width counts towards the room a right panel needs: 100 + 17 + 110 + 4 + 200 >= 400.
  m.readoutWidth = 200;
  EXPECT_EQ(2, PanelPlacement(m, 100, 100, 3, View(400, 300)));
}

struct HitCase {
  const char* what;
  wxPoint pointer;
  bool selected;
  int part, slider;
};

TEST(ControlPointGeometry, HitPartsOfTheKnobThumbsAndFilledTracks) {
  Metrics m;
  SliderInput slider;
  slider.maximum = 100;
  slider.value = 50;
  slider.labelImage = wxSize(7, 7);
  // Right and below at (100, 100): size thumb box (171, 95, 11, 11), size track (126, 99, 46, 3),
  // value thumb box (173, 112, 7, 7), value track (126, 114, 48, 3), label (116 - 4 - 7 + 1, 112, 7, 7).
  const Geometry g = ComputeGeometry(m, View(400, 300), {100, 100}, 100.0, 200.0, {slider});
  const HitCase cases[] = {
      {"knob centre", {100, 100}, false, kPartKnob, -1},
      {"inside the knob radius", {104, 100}, false, kPartKnob, -1},
      {"on the knob radius (strict)", {105, 100}, true, kPartNone, -1},
      {"unselected: no panel", {176, 100}, false, kPartNone, -1},
      {"size thumb", {176, 100}, true, kPartSizeThumb, -1},
      {"size thumb box corner", {171, 95}, true, kPartSizeThumb, -1},
      {"past the size thumb box", {182, 100}, true, kPartNone, -1},
      {"filled size track", {126, 100}, true, kPartSizeTrack, -1},
      {"size track's rows", {130, 98}, true, kPartNone, -1},
      {"value thumb", {176, 115}, true, kPartValueThumb, 0},
      {"filled value track", {130, 115}, true, kPartValueTrack, 0},
      {"beyond the value thumb", {200, 115}, true, kPartNone, -1},
      {"image label", {108, 115}, true, kPartValueLabel, 0},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t index = -1;
    EXPECT_EQ(c.part, HitPart(g, m, c.pointer, c.selected, &index));
    EXPECT_EQ(c.slider, index);
  }
}

TEST(ControlPointGeometry, DraggedValuesSnapToTheSlidersGrid) {
  struct Case {
    double value, increment;
    bool integer;
    double snapped;
  };
  const Case cases[] = {
      {42.6, 0, true, 43},     {42.4, 0, true, 42},     {42.5, 0, true, 43},
      {2.9, 2.5, true, 2},     {3.0, 2.5, true, 4},     {5.0, 2.5, true, 6},  // integer step floor(2.5) = 2
      {0.37, 0.25, false, 0.25}, {0.38, 0.25, false, 0.5},
      {0.3, 0, false, 0.3},    // no increment, no integers: untouched
      {-1.3, 0, true, -1.0},   // the remainder keeps the value's sign
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(c.snapped, SnapValue(c.value, c.increment, c.integer)) << c.value << " by " << c.increment;
}

// ---- the object ----

class ControlPointObject : public ::testing::Test {
 protected:
  void SetUp() override {
    ControlPointType::SetMaximumSize(200.0);
    table["selection"] = ControlPointType::GetSelectionType();
    tone = std::make_unique<ControlPointType>("tone", "Tone point");
    tone->AddTextSliderWithProposedRange("strength", "Str", "How strong", "", "off", -1.0, 1.0, -0.5, 0.5, 0.25,
                                         "full", false);
    table["tone"] = tone.get();
    list = std::make_unique<PreviewChildObjectList>(0, "lup3::Vignette");
    recorder = std::make_unique<cptest::ListRecorder>(list.get());
  }
  void TearDown() override {
    recorder.reset();
    list.reset();
    ControlPointType::SetMaximumSize(1.0);
  }
  PreviewChildGenericControlPoint* Make(const wxPoint& at, const wxString& type = "selection") {
    auto* p = new PreviewChildGenericControlPoint(list.get(), wxRect(0, 0, 400, 300), *wxNORMAL_FONT, at, &table, type);
    p->SetSizeValue(100.0);
    return p;
  }
  std::vector<int> TakeCodes() {
    const std::vector<int> codes = recorder->Codes();
    recorder->told.clear();
    return codes;
  }

  ControlPointTypeMap table;
  std::unique_ptr<ControlPointType> tone;
  std::unique_ptr<PreviewChildObjectList> list;
  std::unique_ptr<cptest::ListRecorder> recorder;
};

TEST_F(ControlPointObject, ConstructionAddsTheTypedPointAndAnUnknownTypeGivesABarePoint) {
  PreviewChildGenericControlPoint* p = Make({100, 100});
  EXPECT_EQ(std::vector<int>{kChildAdded}, TakeCodes());
  EXPECT_EQ(1u, list->GetCount());
  EXPECT_EQ(ControlPointType::GetSelectionType(), p->GetType());
  EXPECT_EQ(1u, p->GetValueCount());
  EXPECT_EQ(200.0, p->GetMaxSizeValue());
  EXPECT_EQ(kPartNew, p->GetActivePart());
  EXPECT_TRUE(p->GetDrawOnlyWhenSelected());
  EXPECT_EQ(wxRect(99, 99, 3, 3), p->GetRect());
  EXPECT_TRUE(dynamic_cast<PreviewChildGenericControlPoint*>(static_cast<PreviewChildObject*>(p)));

  PreviewChildGenericControlPoint* bare = Make({10, 10}, "nosuchtype");
  EXPECT_EQ(nullptr, bare->GetType());
  EXPECT_EQ(0u, bare->GetValueCount());
  EXPECT_EQ(1.0, bare->GetMaxSizeValue());
  EXPECT_EQ(-1.0, bare->GetValue("opacity"));
}

TEST_F(ControlPointObject, NamedValuesAreClampedNotSnappedAndUnknownNamesChangeNothing) {
  PreviewChildGenericControlPoint* p = Make({100, 100}, "tone");
  p->SetValue("strength", 0.3);
  EXPECT_EQ(0.3, p->GetValue("strength"));
  p->SetValue("strength", 7.0);
  EXPECT_EQ(1.0, p->GetValue("strength"));
  p->SetValue("size", 500.0);
  EXPECT_EQ(200.0, p->GetValue("size"));
  p->SetValue("size", -3.0);
  EXPECT_EQ(0.0, p->GetValue("size"));
  p->SetValue("opacity", 50.0);
  EXPECT_EQ(-1.0, p->GetValue("opacity"));
  EXPECT_EQ(std::vector<int>{kChildAdded}, TakeCodes());  // no notification for any of these

  // Positions are held to the filter rectangle.
  p->SetPosition({-5, 900});
  EXPECT_EQ(wxPoint(0, 299), p->GetPosition());
}

TEST_F(ControlPointObject, ThePlacingPressDragsTheNewPointAndSelectsItWithItsRectangle) {
  PreviewChildGenericControlPoint* p = Make({100, 100});
  TakeCodes();
  // Far from the knob: the first press still counts as a press on it.
  p->OnLeftDown({300, 250}, View(400, 300), nullptr, true);
  EXPECT_EQ(kPartKnob, p->GetActivePart());
  EXPECT_EQ(3, p->GetCursorKind());
  EXPECT_TRUE(p->IsSelected());
  ASSERT_EQ(3u, recorder->told.size());
  EXPECT_EQ(kChildChanged, recorder->told[0].code);  // the knob's highlight
  EXPECT_FALSE(recorder->told[0].apply);
  EXPECT_EQ(kChildSelected, recorder->told[1].code);
  EXPECT_EQ(wxRect(99, 99, 3, 3), recorder->told[1].area);  // a selection made with the pointer
  EXPECT_EQ(kChildChanged, recorder->told[2].code);
  EXPECT_FALSE(recorder->told[2].apply);
  recorder->told.clear();

  p->OnDrag({310, 255}, View(400, 300), nullptr);
  EXPECT_EQ(wxPoint(110, 105), p->GetPosition());
  ASSERT_EQ(1u, recorder->told.size());
  EXPECT_TRUE(recorder->told[0].apply);
  // Past the visible image's edge the point stays on its last column and row.
  p->OnDrag({900, -400}, View(400, 300), nullptr);
  EXPECT_EQ(wxPoint(399, 0), p->GetPosition());
  recorder->told.clear();

  p->OnLeftUp({900, -400}, View(400, 300), nullptr, true);
  EXPECT_FALSE(p->IsDragging());
  // The highlight goes (off), then the finished change.
  EXPECT_EQ((std::vector<int>{kChildChanged, kChildFinished}), TakeCodes());
}

TEST_F(ControlPointObject, KnobDragsMoveByThePointerDistanceInImagePixels) {
  PreviewChildGenericControlPoint* p = Make({200, 100});
  p->SetColour(*wxRED);
  // At half scale the point is at view (100, 50); a move of 7 view pixels is 14 image pixels.
  p->OnLeftDown({100, 50}, View(800, 600, 1, 2), nullptr, true);
  p->OnDrag({107, 47}, View(800, 600, 1, 2), nullptr);
  EXPECT_EQ(wxPoint(214, 94), p->GetPosition());
  EXPECT_FALSE(p->HasColour());  // the dialog samples the colour under the moved point again
}

TEST_F(ControlPointObject, SizeDragsInFractionsOfAPixelOnEitherSide) {
  struct Case {
    const char* what;
    wxPoint at, press, drag;
    double size;
  };
  // Travel 91 pixels for the largest size 200. Right panel: thumb centre 126 + 46 + 4 = 176.
  // Left panel (at 350): thumb centre 324 - 50 = 274, and the size grows to the left.
  const Case cases[] = {
      {"right, grow", {100, 100}, {176, 100}, {199, 100}, 100.0 + 23.0 / 91.0 * 200.0},
      {"right, shrink", {100, 100}, {176, 100}, {170, 100}, 100.0 - 6.0 / 91.0 * 200.0},
      {"right, held to the largest", {100, 100}, {176, 100}, {390, 100}, 200.0},
      {"right, held to 0", {100, 100}, {176, 100}, {0, 100}, 0.0},
      {"left, grow", {350, 100}, {274, 100}, {251, 100}, 100.0 + 23.0 / 91.0 * 200.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PreviewChildGenericControlPoint* p = Make(c.at);
    p->SetSelected(true);
    p->OnMouseMove(c.press, View(400, 300), nullptr, true);  // not a new point any more
    recorder->told.clear();
    p->OnLeftDown(c.press, View(400, 300), nullptr, true);
    ASSERT_EQ(kPartSizeThumb, p->GetActivePart());
    p->OnDrag(c.drag, View(400, 300), nullptr);
    EXPECT_DOUBLE_EQ(c.size, p->GetSizeValue());
    ASSERT_GE(recorder->told.size(), 2u);
    const cptest::Told& value = recorder->told[recorder->told.size() - 2];
    EXPECT_EQ(kChildValue, value.code);
    EXPECT_EQ("size", value.name);
    EXPECT_DOUBLE_EQ(c.size, value.value);
    EXPECT_TRUE(recorder->told.back().apply);
    delete p;
  }
}

TEST_F(ControlPointObject, PressingAFilledTrackPutsTheThumbCentreUnderThePointerSnapped) {
  PreviewChildGenericControlPoint* p = Make({100, 100});
  p->ControlPoint::SetValue(0, 50.0);
  p->SetSelected(true);
  p->OnMouseMove({0, 0}, View(400, 300), nullptr, true);
  recorder->told.clear();
  // Thumb centre 126 + 48 + 2 = 176; 150 is 26 pixels left: 50 - 26 / 95 x 100 = 22.63, snapped 23.
  p->OnLeftDown({150, 115}, View(400, 300), nullptr, true);
  EXPECT_EQ(kPartValueThumb, p->GetActivePart());
  EXPECT_EQ(23.0, p->GetValue("opacity"));
  ASSERT_EQ(3u, recorder->told.size());
  EXPECT_EQ(kChildChanged, recorder->told[0].code);  // the value row's highlight
  EXPECT_FALSE(recorder->told[0].apply);
  EXPECT_EQ(kChildValue, recorder->told[1].code);
  EXPECT_EQ("opacity", recorder->told[1].name);
  EXPECT_EQ(23.0, recorder->told[1].value);
  EXPECT_EQ(kChildChanged, recorder->told[2].code);
  EXPECT_TRUE(recorder->told[2].apply);
  recorder->told.clear();
  // A drag step that does not change the snapped value says only that the point changed.
  p->OnDrag({150, 115}, View(400, 300), nullptr);
  EXPECT_EQ(std::vector<int>{kChildChanged}, TakeCodes());
}

TEST_F(ControlPointObject, HoverSetsCursorAndHighlightAndLeavingClearsThem) {
  PreviewChildGenericControlPoint* p = Make({100, 100});
  p->SetSelected(true);
  TakeCodes();
  p->OnMouseMove({100, 100}, View(400, 300, 1, 1, 1), nullptr, true);  // Alt held: duplicate cursor
  EXPECT_EQ(4, p->GetCursorKind());
  EXPECT_EQ(3, p->GetHighlight());
  p->OnMouseMove({176, 100}, View(400, 300), nullptr, true);
  EXPECT_EQ(1, p->GetCursorKind());
  EXPECT_EQ(1, p->GetHighlight());
  p->OnMouseMove({108, 115}, View(400, 300), nullptr, true);  // the opacity row's image label
  EXPECT_EQ(kPartValueLabel, p->GetActivePart());
  EXPECT_EQ(0, p->GetCursorKind());
  EXPECT_EQ(2, p->GetHighlight());
  EXPECT_EQ((std::vector<int>{kChildChanged, kChildChanged, kChildChanged}), TakeCodes());
  p->OnMouseMove({109, 116}, View(400, 300), nullptr, true);  // same highlight: nothing to repaint
  EXPECT_TRUE(TakeCodes().empty());
  p->OnMouseLeave({0, 0}, View(400, 300), nullptr);
  EXPECT_EQ(0, p->GetHighlight());
  EXPECT_EQ(kPartNone, p->GetActivePart());
  EXPECT_EQ(std::vector<int>{kChildChanged}, TakeCodes());
}

TEST_F(ControlPointObject, CloneCopiesPositionWholeSizeAndValuesIntoTheSameList) {
  PreviewChildGenericControlPoint* p = Make({120, 80});
  p->SetSizeValue(57.8);
  p->ControlPoint::SetValue(0, 42.0);
  p->SetIndex(3);
  p->SetSelected(true);
  auto* copy = dynamic_cast<PreviewChildGenericControlPoint*>(p->Clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(2u, list->GetCount());
  EXPECT_EQ(wxPoint(120, 80), copy->GetPosition());
  EXPECT_EQ(57.0, copy->GetSizeValue());
  EXPECT_EQ(42.0, copy->GetValue("opacity"));
  EXPECT_EQ(-1, copy->GetIndex());
  EXPECT_FALSE(copy->IsSelected());
}

// ---- drawing ----

wxImage DrawPoint(PreviewChildGenericControlPoint* p, const PreviewViewInfo& view, bool pointerInside) {
  wxBitmap canvas(view.visibleWidth, view.visibleHeight, 24);
  {
    wxMemoryDC dc(canvas);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    p->Draw(dc, wxRect(0, 0, view.visibleWidth, view.visibleHeight), view, false, false, pointerInside);
  }
  return canvas.ConvertToImage();
}

int Brightness(const wxImage& img, int x, int y) { return img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y); }

bool AnyLitIn(const wxImage& img, const wxRect& r) {
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x)
      if (Brightness(img, x, y) > 0) return true;
  return false;
}

TEST_F(ControlPointObject, AnUnselectedPointShowsOnlyWhileThePointerIsOverThePreview) {
  PreviewChildGenericControlPoint* p = Make({100, 100});
  EXPECT_FALSE(AnyLitIn(DrawPoint(p, View(400, 300), false), wxRect(0, 0, 400, 300)));
  const wxImage shown = DrawPoint(p, View(400, 300), true);
  // The knob's light rim at its top and dark centre; no panel to the right.
  EXPECT_GT(Brightness(shown, 100, 95), 600);
  EXPECT_LT(Brightness(shown, 100, 100), 200);
  EXPECT_GT(Brightness(shown, 100, 100), 0);
  EXPECT_FALSE(AnyLitIn(shown, wxRect(110, 90, 200, 40)));
}

TEST_F(ControlPointObject, ASelectedPointDrawsItsPanelOnTheSideThereIsRoomFor) {
  PreviewChildGenericControlPoint* p = Make({100, 100});
  p->ControlPoint::SetValue(0, 50.0);
  p->SetSelected(true);
  const wxImage right = DrawPoint(p, View(400, 300), false);
  // The size thumb around (176, 100), the value thumb's light centre at (176, 115), the spine at 116.
  EXPECT_GT(Brightness(right, 176, 100), 0);
  EXPECT_GT(Brightness(right, 176, 115), 3 * 150);
  EXPECT_GT(Brightness(right, 117, 108), 0);
  EXPECT_FALSE(AnyLitIn(right, wxRect(0, 0, 90, 300)));  // nothing on the left

  p->SetPosition({350, 290});  // flips left and above
  const wxImage flipped = DrawPoint(p, View(400, 300), false);
  EXPECT_GT(Brightness(flipped, 274, 290), 0);        // size thumb centre 324 - 50
  EXPECT_GT(Brightness(flipped, 274, 275), 3 * 150);  // value row above at 275, centre 324 - 48 - 2
  EXPECT_FALSE(AnyLitIn(flipped, wxRect(360, 0, 40, 300)));
}

TEST_F(ControlPointObject, DraggingTheSizeShowsTheRadiusAndAPointWithoutTypeOnlyItsSizeRow) {
  PreviewChildGenericControlPoint* p = Make({150, 150});
  p->SetSelected(true);
  p->OnMouseMove({0, 0}, View(400, 300), nullptr, true);
  p->OnLeftDown({150 + 26 + 46 + 4, 150}, View(400, 300), nullptr, true);
  ASSERT_EQ(kPartSizeThumb, p->GetActivePart());
  const wxImage dragging = DrawPoint(p, View(400, 300), false);
  // Radius 100 around (150, 150): its leftmost column at 50 carries the circle.
  EXPECT_TRUE(AnyLitIn(dragging, wxRect(49, 145, 3, 10)));
  p->OnLeftUp({0, 0}, View(400, 300), nullptr, true);
  EXPECT_FALSE(AnyLitIn(DrawPoint(p, View(400, 300), false), wxRect(49, 145, 3, 10)));

  PreviewChildGenericControlPoint* bare = Make({100, 100}, "");
  bare->SetSizeValue(0.5);  // of its largest size 1.0
  bare->SetSelected(true);
  p->Deselect();
  const wxImage img = DrawPoint(bare, View(400, 300), false);
  EXPECT_TRUE(AnyLitIn(img, wxRect(117, 97, 80, 6)));     // the size row
  EXPECT_FALSE(AnyLitIn(img, wxRect(110, 108, 200, 40)));  // no value rows
}

}  // namespace
