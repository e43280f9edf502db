// Check box, radio button bar, size grip, tool-bar button, separator and sizer placeholder.
#include <wx/dcmemory.h>
#include <wx/sizer.h>

#include "CheckBox.h"
#include "GalleryArtData.h"
#include "KitArt.h"
#include "KitArtData.h"
#include "KitTestSupport.h"
#include "RadioButtonBar.h"
#include "Separator.h"
#include "SizeButton.h"
#include "SizerPosition.h"
#include "ToolBarButton.h"

namespace {

using kittest::At;
using kittest::Mouse;
using kittest::Rgb;

using Controls = kittest::KitTest;

// ---- check box ----

TEST_F(Controls, CheckBoxClickTogglesAndReportsBeforeRefresh) {
  // The last argument is the side of the text: false puts it after the box, true before it.
  CheckBox* box = new CheckBox(panel(), 31, "Preview", false);
  // The box needs a real size before the click, because a release counts only inside it.
  box->SetSize(box->GetBestSize());
  Show();
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_CHECKBOX_CLICKED});
  bool checkedAtEvent = false;
  // Reads the box while the event is being handled, to show that the value has already changed by
  // then.
  rec.also = [&](wxEvent&) { checkedAtEvent = box->IsChecked(); };
  kittest::Click(box, wxPoint(3, 3));
  EXPECT_TRUE(box->IsChecked());
  EXPECT_TRUE(checkedAtEvent);
  ASSERT_EQ(1u, rec.events.size());
  EXPECT_EQ(31, rec.events[0].id);
  EXPECT_EQ(1, rec.events[0].integer);
  // Dragged out before the release: nothing.
  Mouse(box, wxEVT_LEFT_DOWN, wxPoint(3, 3));
  // x = -5 is left of the box, so the press ends without a toggle.
  Mouse(box, wxEVT_LEFT_UP, wxPoint(-5, 3));
  EXPECT_TRUE(box->IsChecked());
  // Disabled: captures but never toggles.
  box->Enable(false);
  kittest::Click(box, wxPoint(3, 3));
  EXPECT_TRUE(box->IsChecked());
  // Still only the first click: neither the dragged release nor the disabled click sent an event.
  EXPECT_EQ(1u, rec.events.size());
  EXPECT_FALSE(box->HasCapture());
  // SetValue(bool) changes silently.
  box->SetValue(false);
  EXPECT_EQ(1u, rec.events.size());
}

// The handler deletes the box during its own release. For this to work the event must be the last
// thing the box does, with no member touched once it returns.
TEST_F(Controls, CheckBoxHandlerMayDestroyTheBox) {
  CheckBox* box = new CheckBox(panel(), wxID_ANY, "x", false);
  box->SetSize(box->GetBestSize());
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_CHECKBOX_CLICKED});
  rec.also = [&](wxEvent&) { delete box; };
  kittest::Click(box, wxPoint(2, 2));
  EXPECT_EQ(1u, rec.events.size());
}

// A pushed value differs from a click: it is announced on every push, changed or not, and goes
// directly to the parent's handler. Two recorders tell the routes apart, since an event sent
// through the box would show up in its own recorder as well.
TEST_F(Controls, CheckBoxPushedValuesGoToTheParentEvenWhenUnchanged) {
  CheckBox* box = new CheckBox(panel(), 32, "x", true);
  kittest::Recorder own(box, {wxEVT_COMMAND_CHECKBOX_CLICKED});
  kittest::Recorder parent(panel(), {wxEVT_COMMAND_CHECKBOX_CLICKED});
  struct Push {
    // 1 is a 64-bit integer and 2 a single byte, matching the type argument of SetValue.
    int type;
    int64_t value;
    bool checked;
    long sent;
  };
  const Push pushes[] = {
      {1, 5, true, 5},  // raw value in the event
      {1, 5, true, 5},  // unchanged: sent again
      {2, 0, false, 0}, {2, 1, true, 1},
      {1, int64_t(1) << 32, true, 0},  // only the upper half set: still non-zero as 64 bits
      {1, 0, false, 0},
  };
  for (const Push& p : pushes) {
    if (p.type == 1) {
      box->SetValue("ctl", 1, &p.value);
    } else {
      // Type 2 is read through a pointer to one byte, so the table's 64-bit value is narrowed
      // first.
      const unsigned char b = (unsigned char)p.value;
      box->SetValue("ctl", 2, &b);
    }
    // Any non-zero value checks the box, tested on all 64 bits: 2^32 counts as checked although
    // its lower half is zero.
    EXPECT_EQ(p.checked, box->IsChecked()) << p.value;
  }
  // Six pushes, six events, the repeated 5 included.
  ASSERT_EQ(6u, parent.events.size());
  EXPECT_EQ(5, parent.events[0].integer);
  EXPECT_EQ(5, parent.events[1].integer);
  EXPECT_EQ(32, parent.events[1].id);
  EXPECT_TRUE(own.events.empty());  // the parent's handler, not the box's own
  double d = 1.0;
  box->SetValue("ctl", 3, &d);  // not accepted: nothing sent
  EXPECT_EQ(6u, parent.events.size());
  // Read back as a full 64-bit integer and as a byte.
  box->SetValue(true);
  // Every byte is non-zero, so a read that filled only the lower four bytes would leave the upper
  // half behind and the result would not be 1.
  int64_t out = int64_t(0x7777777777777777);
  ASSERT_TRUE(box->GetValue("ctl", 1, &out));
  EXPECT_EQ(1, out);
  unsigned char byte = 9;
  ASSERT_TRUE(box->GetValue("ctl", 2, &byte));
  EXPECT_EQ(1, byte);
  EXPECT_FALSE(box->GetValue("ctl", 3, &d));
  // A refused type leaves the caller's variable alone.
  EXPECT_EQ(1.0, d);
}

TEST_F(Controls, CheckBoxLayoutAndBestSize) {
  CheckBox* after = new CheckBox(panel(), wxID_ANY, "Label", false);
  after->SetSize(after->GetBestSize());
  EXPECT_EQ(0, after->GetBoxRect().x);
  EXPECT_EQ(17, after->GetTextRect().x);
  EXPECT_EQ(after->GetBoxRect().x + 2, after->GetMarkRect().x);  // 10-px box, 9-px mark: 2 right, 1 up
  EXPECT_EQ(after->GetBoxRect().y - 1, after->GetMarkRect().y);
  CheckBox* first = new CheckBox(panel(), wxID_ANY, "Label", true);
  first->SetSize(first->GetBestSize());
  // Measured, because the text width depends on the platform's font.
  const int tw = first->GetTextExtent("Label").GetWidth();
  // The text starts at 0, then come 7 pixels of gap, then the box.
  EXPECT_EQ(tw + 7, first->GetBoxRect().x);
  EXPECT_EQ(0, first->GetTextRect().x);
  // Text, the 11 pixels that a bare box takes, and the gap of 7.
  EXPECT_EQ(tw + 11 + 7, first->GetBestSize().x);
  CheckBox* bare = new CheckBox(panel(), wxID_ANY, wxString(), false);
  // Without a label both text and gap fall away.
  EXPECT_EQ(wxSize(11, 12), bare->GetBestSize());
}

// Three pictures at one size are compared: unchecked, checked, and checked but disabled. The mark
// is found by scanning its rectangle for the lowest red value, which avoids relying on the exact
// place of an antialiased stroke.
TEST_F(Controls, CheckBoxPaintsTheMarkAndFadesWhenDisabled) {
  CheckBox* box = new CheckBox(panel(), wxID_ANY, "x", false);
  // Wider than the content, which leaves free background to test at x = 30.
  box->SetSize(wxSize(40, 16));
  const wxRect m = box->GetMarkRect();
  const wxImage off = kittest::Paint(box);
  box->SetValue(true);
  const wxImage on = kittest::Paint(box);
  // The tick's darkest stroke crosses the mark's middle.
  int darkest = 255;
  for (int y = m.y; y < m.y + m.height; ++y)
    for (int x = m.x; x < m.x + m.width; ++x) darkest = std::min(darkest, int(on.GetRed(x, y)));
  // The panel's red is 40, so a lower value cannot come from the background showing through.
  EXPECT_LT(darkest, 40);
  EXPECT_EQ(kittest::kPanelColour.Red(), off.GetRed(30, 1));  // surroundings in the panel colour
  box->Enable(false);
  const wxImage faint = kittest::Paint(box);
  int faintest = 255;
  for (int y = m.y; y < m.y + m.height; ++y)
    for (int x = m.x; x < m.x + m.width; ++x) faintest = std::min(faintest, int(faint.GetRed(x, y)));
  // The gap of 20 makes sure the fading is clearly visible and not a rounding difference.
  EXPECT_GT(faintest, darkest + 20);
  // Disabled box picture is darker than the enabled one.
  EXPECT_LT(faint.GetRed(box->GetBoxRect().x + 5, box->GetBoxRect().y + 8),
            off.GetRed(box->GetBoxRect().x + 5, box->GetBoxRect().y + 8));
}

// ---- radio button bar ----

class RadioBar : public kittest::KitTest {
 protected:
  // Builds a bar with id 4 and three segments, each with a normal icon, a selected icon and a tip.
  // The arrays run in segment order, so index i means the same segment in all of them.
  void SetUp() override {
    KitTest::SetUp();
    const wxBitmap icons[3] = {wxBitmap(galleryart::layoutSingle), wxBitmap(galleryart::layoutSplit),
                               wxBitmap(galleryart::layoutStacked)};
    const wxBitmap on[3] = {wxBitmap(galleryart::layoutSingleOn), wxBitmap(galleryart::layoutSplitOn),
                            wxBitmap(galleryart::layoutStackedOn)};
    wxArrayString tips;
    tips.Add("Single");
    tips.Add("Split");
    tips.Add("Stacked");
    bar = new RadioButtonBar(panel(), 4, 3, icons, on, tips);
    Show();
  }
  RadioButtonBar* bar = nullptr;
  // One point in each segment. The bar is 81 wide, so a segment takes 27: they start at 0, 27 and
  // 54, and x = 10, 40 and 70 fall into one each.
  const wxPoint seg[3] = {wxPoint(10, 9), wxPoint(40, 9), wxPoint(70, 9)};
};

TEST_F(RadioBar, FixedSizeFromTheSkin) {
  // Size, minimum and maximum agree, so a sizer can neither stretch nor shrink the bar.
  EXPECT_EQ(wxSize(81, 18), bar->GetSize());
  EXPECT_EQ(wxSize(81, 18), bar->GetMinSize());
  EXPECT_EQ(wxSize(81, 18), bar->GetMaxSize());
  EXPECT_EQ(0, bar->GetSelection());
}

TEST_F(RadioBar, ClicksSelectAndAlwaysReport) {
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_RADIOBOX_SELECTED});
  kittest::Click(bar, seg[2]);
  EXPECT_EQ(2, bar->GetSelection());
  kittest::Click(bar, seg[2]);  // already selected: reported again
  // Pressed on 1, released on 2: nothing, and 1 loses its pressed look.
  Mouse(bar, wxEVT_LEFT_DOWN, seg[1]);
  EXPECT_EQ(1, bar->GetPressedSegment());
  // Press and release must hit the same segment to select. The release still clears the pressed
  // segment and frees the mouse.
  Mouse(bar, wxEVT_LEFT_UP, seg[2]);
  EXPECT_EQ(-1, bar->GetPressedSegment());
  EXPECT_EQ(2, bar->GetSelection());
  // Both events come from the two full clicks on segment 2; the mismatched press added none.
  ASSERT_EQ(2u, rec.events.size());
  for (const auto& e : rec.events) {
    EXPECT_EQ(4, e.id);
    EXPECT_EQ(2, e.integer);
  }
  // SetSelection is silent.
  bar->SetSelection(1);
  EXPECT_EQ(2u, rec.events.size());
  EXPECT_FALSE(bar->HasCapture());
}

TEST_F(RadioBar, PushedValuesAre64BitAndReportedEvenWhenOutOfRange) {
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_RADIOBOX_SELECTED});
  // 1 comes first so that the bad values have a selection other than the initial 0 to preserve.
  // 2^32 + 2 cut to 32 bits would be 2, a valid segment, so it shows that the range check uses the
  // full width.
  const int64_t values[] = {1, 7, (int64_t(1) << 32) + 2, -1};
  for (int64_t v : values) bar->SetValue("layout", 1, &v);
  EXPECT_EQ(1, bar->GetSelection());  // 7, 2^32 + 2 and -1 change nothing
  ASSERT_EQ(4u, rec.events.size());
  // The event carries the selection in force, not the pushed value: 7 is reported as 1.
  for (const auto& e : rec.events) EXPECT_EQ(1, e.integer);
  // Filled in every byte so that a read of only 32 bits would be noticed.
  int64_t out = int64_t(0x7777777777777777);
  ASSERT_TRUE(bar->GetValue("layout", 1, &out));
  EXPECT_EQ(1, out);
  unsigned char b = 3;
  // Unlike the check box, the bar cannot be read as a byte.
  EXPECT_FALSE(bar->GetValue("layout", 2, &b));
}

TEST_F(RadioBar, HoverShowsEachSegmentsTipAndLeavingClearsIt) {
  const char* tips[] = {"Single", "Split", "Stacked"};
  for (int i = 0; i < 3; ++i) {
    Mouse(bar, wxEVT_MOTION, seg[i]);
    EXPECT_EQ(i, bar->GetHoverSegment());
    EXPECT_EQ(tips[i], bar->GetToolTipText());
  }
  // The position is still inside segment 0; it is the leave event itself that clears hover and
  // tip.
  Mouse(bar, wxEVT_LEAVE_WINDOW, seg[0]);
  EXPECT_EQ(-1, bar->GetHoverSegment());
  EXPECT_EQ("", bar->GetToolTipText());
}

// The looks are 0 plain, 1 hover, 2 selected, and 3 selected with hover. Segment 0 is the initial
// selection, so it shows 2 until the pointer reaches it.
TEST_F(RadioBar, LooksAndPainting) {
  // Looks: selected 2, hover 1, hover on selected 3, pressed 0 until hovered.
  Mouse(bar, wxEVT_MOTION, seg[1]);
  EXPECT_EQ(2, bar->LookOf(0));
  EXPECT_EQ(1, bar->LookOf(1));
  EXPECT_EQ(0, bar->LookOf(2));
  Mouse(bar, wxEVT_MOTION, seg[0]);
  EXPECT_EQ(3, bar->LookOf(0));
  const wxImage before = kittest::Paint(bar);
  bar->SetSelection(2);
  const wxImage after = kittest::Paint(bar);
  // The selected segment's icon is the bright one; the outer corners show the panel.
  EXPECT_EQ((Rgb{255, 255, 255}), At(after, 54 + 9, 5));
  EXPECT_NE(At(before, 54 + 9, 5), At(after, 54 + 9, 5));
  for (const wxPoint& c : {wxPoint(0, 0), wxPoint(0, 17), wxPoint(80, 0), wxPoint(80, 17)})
    EXPECT_EQ((Rgb{40, 40, 40}), At(after, c.x, c.y));
}

// ---- size grip ----

TEST_F(Controls, SizeGripResizesItsTargetByTheDrag) {
  // Target and grip are both children of the panel, so resizing the target does not shift the grip
  // or its mouse coordinates.
  wxWindow* target = new wxWindow(panel(), wxID_ANY, wxPoint(5, 5), wxSize(100, 60));
  // The last argument selects the look, which also fixes the size: 0 gives 20 x 20, 1 gives 14 x
  // 13.
  SizeButton* grip = new SizeButton(panel(), wxID_ANY, target, 0);
  EXPECT_EQ(wxSize(20, 20), grip->GetSize());
  EXPECT_EQ(wxSize(20, 20), grip->GetMinSize());
  EXPECT_EQ(wxSize(20, 20), grip->GetMaxSize());
  Mouse(grip, wxEVT_MOTION, wxPoint(15, 15));  // no press: nothing
  EXPECT_EQ(wxSize(100, 60), target->GetSize());
  // The press point is the origin of the whole drag. The new size is the size at the press plus
  // the pointer's offset from here: 100 + (34 - 4) = 130 and 60 + (16 - 6) = 70.
  Mouse(grip, wxEVT_LEFT_DOWN, wxPoint(4, 6));
  Mouse(grip, wxEVT_MOTION, wxPoint(34, 16));
  EXPECT_EQ(wxSize(130, 70), target->GetSize());
  EXPECT_EQ(wxPoint(5, 5), target->GetPosition());
  // The grip stays where it was (nothing moves it with the target here, as a resize still on its
  // way would not have): the target takes the pointer's whole way from the press, counted once.
  Mouse(grip, wxEVT_MOTION, wxPoint(44, 26));
  // 100 + 40 and 60 + 20. Adding the offset to the current 130 x 70 would count the first move
  // twice and give 170 x 90.
  EXPECT_EQ(wxSize(140, 80), target->GetSize());
  Mouse(grip, wxEVT_MOTION, wxPoint(24, 1));
  // Offsets may be negative: 1 - 6 = -5 brings the height from 60 down to 55.
  EXPECT_EQ(wxSize(120, 55), target->GetSize());
  Mouse(grip, wxEVT_LEFT_UP, wxPoint(24, 1));
  EXPECT_FALSE(grip->HasCapture());
  Mouse(grip, wxEVT_MOTION, wxPoint(40, 40));
  // The release ended the drag, so later motion leaves the target alone.
  EXPECT_EQ(wxSize(120, 55), target->GetSize());
  SizeButton* light = new SizeButton(panel(), wxID_ANY, target, 1);
  EXPECT_EQ(wxSize(14, 13), light->GetSize());
  // Painted: the grip's ridges differ from its flat corner.
  const wxImage img = kittest::Paint(grip);
  EXPECT_NE(At(img, 0, 0), At(img, 19, 14));
}

// ---- tool-bar button ----

TEST_F(Controls, ToolBarButtonFacesAndIcons) {
  // Faces by state code: idle 0 4 5 9, hover 1 6, on 2 7, pushed 3 8.
  const char* const* faces[10] = {kitart::toolFaceIdle, kitart::toolFaceHover, kitart::toolFaceOn,
                                  kitart::toolFacePushed, kitart::toolFaceIdle, kitart::toolFaceIdle,
                                  kitart::toolFaceHover, kitart::toolFaceOn, kitart::toolFacePushed,
                                  kitart::toolFaceIdle};
  // IsSameAs compares the shared bitmap data and not the pixels, so both sides must get the very
  // same cached bitmap for each face.
  for (int code = 0; code < 10; ++code)
    EXPECT_TRUE(ToolBarButton::Face(code).IsSameAs(KitArt::Bitmap(faces[code]))) << code;
  ToolBarButton* b = new ToolBarButton(panel(), 1, wxBitmap(galleryart::toolLoupe), wxBitmap(galleryart::toolLoupeHi),
                                       "Zoom");
  EXPECT_EQ(wxSize(24, 18), b->GetSize());
  EXPECT_EQ(wxSize(24, 18), b->GetBestSize());
  EXPECT_EQ("Zoom", b->GetToolTipText());
  // The loupe's ring crosses (7, 5) of the 24 x 18 face (icon 10 x 12 at (7, 3)).
  auto iconPixel = [&] { return At(kittest::Paint(b), 7, 5); };
  // y = 1 lies above the icon, so only the face can show here.
  auto facePixel = [&] { return At(kittest::Paint(b), 12, 1); };
  EXPECT_EQ((Rgb{200, 200, 200}), iconPixel());
  const Rgb idleFace = facePixel();
  b->SetToggled(true);
  b->SetHighlighted(true);
  EXPECT_EQ(7, b->GetStateCode());
  EXPECT_EQ((Rgb{255, 255, 255}), iconPixel());
  const Rgb onFace = facePixel();
  EXPECT_NE(idleFace, onFace);
  // Adds hover to the toggled, highlighted button, which moves it from the "on" face to the pushed
  // one.
  b->UpdateState(true);
  EXPECT_EQ(8, b->GetStateCode());
  EXPECT_NE(onFace, facePixel());
  b->Enable(false);  // 9: idle face, normal icon
  EXPECT_EQ((Rgb{200, 200, 200}), iconPixel());
  EXPECT_EQ(idleFace, facePixel());
  // Corners take the panel colour.
  EXPECT_EQ((Rgb{40, 40, 40}), At(kittest::Paint(b, *wxWHITE), 23, 17));
}

// ---- separator ----

TEST_F(Controls, SeparatorLooks) {
  // The last argument is the look. A horizontal line fixes only its thickness; -1 is the wxWidgets
  // way to leave the length unlimited.
  Separator* h0 = new Separator(panel(), wxID_ANY, wxHORIZONTAL, 0);
  EXPECT_EQ(2, h0->GetMinSize().y);
  EXPECT_EQ(2, h0->GetMaxSize().y);
  EXPECT_EQ(-1, h0->GetMaxSize().x);
  // The length has no default to paint with, so the test gives it one.
  h0->SetSize(30, 2);
  Separator* fixed = new Separator(panel(), wxID_ANY, wxHORIZONTAL, 0, wxDefaultPosition, wxSize(22, 2));
  EXPECT_EQ(wxSize(22, 2), fixed->GetMinSize());  // a sizer keeps the given length
  wxImage img = kittest::Paint(h0);
  // A groove of two rows, the dark one above the lighter one.
  EXPECT_EQ((Rgb{10, 10, 10}), At(img, 15, 0));
  EXPECT_EQ((Rgb{71, 71, 71}), At(img, 15, 1));
  Separator* v1 = new Separator(panel(), wxID_ANY, wxVERTICAL, 1, wxDefaultPosition, wxSize(2, 20));
  img = kittest::Paint(v1);
  // On a vertical line the pair lies side by side, so x changes between the checks and not y.
  EXPECT_EQ((Rgb{200, 200, 200}), At(img, 0, 10));
  EXPECT_EQ((Rgb{233, 233, 233}), At(img, 1, 10));
  Separator* h3 = new Separator(panel(), wxID_ANY, wxHORIZONTAL, 3, wxDefaultPosition, wxSize(10, 4));
  img = kittest::Paint(h3);
  EXPECT_EQ((Rgb{215, 215, 215}), At(img, 3, 0));
  EXPECT_EQ((Rgb{255, 255, 255}), At(img, 3, 1));
  Separator* dotted = new Separator(panel(), wxID_ANY, wxHORIZONTAL, 2);
  // This look is a single pixel thick, where look 0 takes two.
  EXPECT_EQ(1, dotted->GetMaxSize().y);
  EXPECT_EQ(kittest::kPanelColour, dotted->GetBackgroundColour());
  EXPECT_FALSE(dotted->AcceptsFocus());
}

// A vertical separator takes its thickness from the picture's width and repeats the picture down
// its length. Three different colours show that the columns keep their order.
TEST_F(Controls, PictureSeparator) {
  wxImage pic(3, 1);
  pic.SetRGB(0, 0, 10, 20, 30);
  pic.SetRGB(1, 0, 40, 50, 60);
  pic.SetRGB(2, 0, 70, 80, 90);
  Separator* v = new Separator(panel(), wxID_ANY, 0, wxVERTICAL, wxDefaultPosition, wxDefaultSize, wxNullColour, pic);
  EXPECT_EQ(3, v->GetMinSize().x);
  EXPECT_EQ(3, v->GetMaxSize().x);
  v->SetSize(3, 12);
  const wxImage img = kittest::Paint(v);
  // Row 11 is the last one, far below the picture's single row, so the tiling must reach the end.
  EXPECT_EQ((Rgb{10, 20, 30}), At(img, 0, 11));
  EXPECT_EQ((Rgb{40, 50, 60}), At(img, 1, 0));
  EXPECT_EQ((Rgb{70, 80, 90}), At(img, 2, 6));
  // An explicit width wins over the picture: the limit becomes 5 and not 3.
  Separator* coloured =
      new Separator(panel(), wxID_ANY, 0, wxVERTICAL, wxDefaultPosition, wxSize(5, 12), wxColour(1, 2, 3), pic);
  EXPECT_EQ(5, coloured->GetMaxSize().x);
  EXPECT_EQ(wxColour(1, 2, 3), coloured->GetBackgroundColour());
}

// ---- sizer placeholder ----

TEST_F(Controls, SizerPositionRepaintsOldAndNewPlace) {
  // The flag picks the direction that collapses: true gives width 0 and keeps the height. The full
  // 40 x 12 stays available through GetWindow().
  SizerPosition* row = new SizerPosition(panel(), wxSize(40, 12), true);
  EXPECT_EQ(wxSize(0, 12), row->GetSize());
  EXPECT_EQ(wxSize(40, 12), row->GetWindow());
  EXPECT_FALSE(row->AcceptsFocus());
  struct Move {
    wxPoint to;
    // The smallest rectangle around the old and the new place, both taken at the full 40 x 12.
    wxRect repaint;
  };
  // Sets the starting point for the table, whose first row expects the old place at x = 100.
  row->Move(100, 5);
  // From 100 to 130 the area runs to 130 + 40 = 170, so it is 70 wide; the way back covers the
  // same. Moving to the same place leaves just the 40 of the placeholder.
  const Move moves[] = {{{130, 5}, {100, 5, 70, 12}}, {{100, 5}, {100, 5, 70, 12}}, {{100, 5}, {100, 5, 40, 12}}};
  for (const Move& m : moves) {
    row->Move(m.to);
    EXPECT_EQ(m.repaint, row->GetLastRepaint());
  }
  SizerPosition* column = new SizerPosition(panel(), wxSize(40, 12), false);
  EXPECT_EQ(wxSize(40, 0), column->GetSize());
  column->Move(7, 20);
  column->Move(7, 25);
  // Here the height is the collapsed one. The area runs from 20 to 25 + 12 = 37, which is 17 high.
  EXPECT_EQ(wxRect(7, 20, 40, 17), column->GetLastRepaint());
}

}  // namespace
