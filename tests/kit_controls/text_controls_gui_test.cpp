// The text field, the editor's drawing and the image panel under the toolkit.
#include <gtest/gtest.h>

#include "EditText.h"
#include "ImagePanel.h"
#include "TextCtrl.h"
#include "WidgetTestSupport.h"

using namespace widget_test;

namespace {

using TextFieldTest = Bench;

// The frame takes 2 px on each side. An 8 x 8 text rectangle therefore means a 12 x 12 control,
// and the best size for empty text is 4 px wide and the line height plus 4.
TEST_F(TextFieldTest, DefaultSizeRectangleAndBestSize) {
  auto* t = new TextCtrl(panel, 5, "", 0);
  EXPECT_EQ(t->GetTextRect(), wxRect(2, 2, 8, 8));
  int h = 0;
  t->GetEditor()->GetTextExtent(nullptr, &h, "");
  EXPECT_EQ(t->GetBestSize(), wxSize(4, h + 4));
  // Default-constructed and never given a window: reading yields empty text and writing is
  // refused.
  TextCtrl unmade;
  EXPECT_EQ(unmade.GetValue(), "");
  EXPECT_FALSE(unmade.WriteText("x"));
}

TEST_F(TextFieldTest, FieldWithoutRoomForTextPaintsItsFrameOnly) {
  // 4 x 4 leaves a 0 x 0 text rectangle: the editor draws nothing (and makes no empty bitmap).
  auto* t = new TextCtrl(panel, 5, "abc", 0, wxPoint(0, 0), wxSize(4, 4), 0);
  EXPECT_EQ(t->GetTextRect(), wxRect(2, 2, 0, 0));
  // Focus from the keyboard selects the whole text, so the painting also meets a selection that
  // has no room.
  t->SetFocusFromKbd();
  wxImage img = PaintToImage(t, [t](wxDC& dc) { t->PaintTo(dc); });
  EXPECT_EQ(Rgb(Pixel(img, 0, 0)), "0,0,0");
  EXPECT_EQ(Rgb(Pixel(img, 3, 3)), "81,81,81");
}

TEST_F(TextFieldTest, CentredTextAndFramePixels) {
  auto* t = new TextCtrl(panel, 5, "ab", 0, wxPoint(0, 0), wxSize(32, 16), EDITTEXT_ALIGN_CENTRE);
  EXPECT_EQ(t->GetTextRect(), wxRect(2, 2, 28, 12));
  const int w = t->GetEditor()->TextWidth("ab");
  // The offset is how far the text is shifted to the left, so text narrower than the 28 px
  // rectangle gets a negative one: a width of 14 gives -7, and the text starts 7 px inside.
  EXPECT_EQ(t->GetEditor()->GetScrollOffset(), (w - 28) / 2);
  t->Enable(false);
  wxImage img = PaintToImage(t, [t](wxDC& dc) { t->PaintTo(dc); }, *wxRED);
  EXPECT_EQ(Rgb(Pixel(img, 0, 0)), "0,0,0");          // top-left edge
  EXPECT_EQ(Rgb(Pixel(img, 0, 14)), "0,0,0");
  EXPECT_EQ(Rgb(Pixel(img, 31, 0)), "81,81,81");      // the corner takes the bottom-right edge
  EXPECT_EQ(Rgb(Pixel(img, 0, 15)), "81,81,81");
  EXPECT_EQ(Rgb(Pixel(img, 1, 1)), "48,48,48");       // ring inside the frame
  EXPECT_EQ(Rgb(Pixel(img, 30, 14)), "48,48,48");
  // A disabled field still lets the editor draw its text: some pixel in the middle is text.
  bool ink = false;
  // 48,48,48 is the field's background, so a pixel of another colour inside the text rectangle
  // counts as ink.
  for (int x = 2; x < 30 && !ink; ++x)
    for (int y = 2; y < 14 && !ink; ++y) ink = Pixel(img, x, y) != wxColour(48, 48, 48);
  EXPECT_TRUE(ink);
  // The text's margins in the rectangle differ by at most one pixel.
  int first = -1, last = -1;
  // This scan has no early exit, because the last inked column is known only after all of them
  // have been seen.
  for (int x = 2; x < 30; ++x)
    for (int y = 2; y < 14; ++y)
      if (Pixel(img, x, y) != wxColour(48, 48, 48)) {
        if (first < 0) first = x;
        last = x;
      }
  // The left margin is first - 2 and the right one 29 - last, 29 being the rectangle's last
  // column. Blank columns within the glyphs count as margin, hence the tolerance of 3.
  EXPECT_LE(std::abs((first - 2) - (29 - last)), 3) << "ink from " << first << " to " << last;
}

TEST_F(TextFieldTest, LooksAndUnknownLook) {
  auto* t = new TextCtrl(panel, 5, "", 0, wxPoint(0, 0), wxSize(20, 12), 0);
  t->SetLook(1);
  wxImage light = PaintToImage(t, [t](wxDC& dc) { t->PaintTo(dc); });
  // The order matters: look 2 has to follow look 1, since what is tested is that it leaves the
  // light colours in place.
  t->SetLook(2);
  wxImage same = PaintToImage(t, [t](wxDC& dc) { t->PaintTo(dc); });
  EXPECT_EQ(Rgb(Pixel(light, 0, 0)), "200,200,200");
  EXPECT_EQ(Rgb(Pixel(light, 19, 11)), "233,233,233");
  EXPECT_EQ(Rgb(Pixel(light, 1, 1)), "219,219,219");
  EXPECT_EQ(Rgb(Pixel(same, 0, 0)), "200,200,200") << "look 2 keeps the colours";
}

// Focus from the keyboard selects everything, losing the focus drops the selection, and a plain
// SetFocus starts editing without selecting.
TEST_F(TextFieldTest, FocusSelectionRules) {
  auto* t = new TextCtrl(panel, 5, "hello", 0, wxPoint(0, 0), wxSize(80, 18), 0);
  auto* other = new TextCtrl(panel, 6, "", 0, wxPoint(0, 30), wxSize(80, 18), 0);
  Pump();
  t->SetFocusFromKbd();
  EXPECT_EQ(t->GetSelectedText(), "hello");
  other->SetFocus();
  // The event is handed to the control directly, so the result does not hang on when the window
  // system reports the focus change. The temporary lives until the end of the statement.
  t->GetEventHandler()->ProcessEvent(*std::make_unique<wxFocusEvent>(wxEVT_KILL_FOCUS));
  // Both start at 0, so the -1 that stands for no selection must really have been written.
  long from = 0, to = 0;
  t->GetSelection(&from, &to);
  EXPECT_EQ(from, -1);
  EXPECT_EQ(to, -1);
  t->SetFocus();
  EXPECT_EQ(t->GetSelectedText(), "");
  EXPECT_TRUE(t->GetEditor()->IsEditing());
}

TEST_F(TextFieldTest, LengthLimitAndTypedInput) {
  auto* t = new TextCtrl(panel, 5, "", 4, wxPoint(0, 0), wxSize(80, 18), 0);
  t->SetFocus();
  // The literal is split because c, d, e and f are hex digits and would otherwise become part of
  // the \x01 escape. The control character itself must not enter the text.
  Type(t, "ab\x01" "cdef");
  EXPECT_EQ(t->GetValue(), "abcd");
  // Text events carry the control's id and reach the parent.
  const auto texts = Of(wxEVT_COMMAND_TEXT_UPDATED);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0].id, 5);
  // A full field moves the focus on: the field always has arrow navigation.
  EXPECT_EQ(Count(wxEVT_NAVIGATION_KEY), 3u) << "d, e and f each reached the full end";
  // The length limit applies to typing and WriteText, not to SetValue, so the text may already be
  // longer than 4.
  t->SetValue("a much longer value");
  EXPECT_EQ(t->GetValue(), "a much longer value") << "SetValue is not cut";
  t->SetInsertionPoint(-1);
  // WriteText returns true although nothing fits, so its result does not tell whether the text
  // changed.
  EXPECT_TRUE(t->WriteText("zz"));
  EXPECT_EQ(t->GetValue(), "a much longer value");
  t->Clear();
  EXPECT_EQ(t->GetValue(), "");
}

TEST_F(TextFieldTest, EditorDrawsLeftAlignedTextOnePixelIn) {
  auto* t = new TextCtrl(panel, 5, "W", 0, wxPoint(0, 0), wxSize(40, 20), 0);
  // An offset of -1 shifts the text one pixel to the right, so with the rectangle at x 2 it begins
  // at 3.
  EXPECT_EQ(t->GetEditor()->GetScrollOffset(), -1);
  wxImage img = PaintToImage(t, [t](wxDC& dc) { t->PaintTo(dc); });
  int first = -1;
  for (int x = 2; x < 38 && first < 0; ++x)
    for (int y = 2; y < 18; ++y)
      if (Pixel(img, x, y) != wxColour(48, 48, 48)) {
        first = x;
        break;
      }
  EXPECT_GE(first, 3) << "nothing drawn left of x = rect.x + 1";
  EXPECT_LE(first, 4);
}

TEST_F(TextFieldTest, CopyAndPasteWithCtrl) {
  auto* from = new TextCtrl(panel, 5, "copied", 0, wxPoint(0, 0), wxSize(80, 18), 0);
  auto* to = new TextCtrl(panel, 6, "ab", 5, wxPoint(0, 30), wxSize(80, 18), 0);
  Pump();
  from->SetFocusFromKbd();
  // The key press is followed by its control character, 3 for Ctrl+C and 22 for Ctrl+V. That
  // character must not replace the selected text. Copying comes before the focus moves, because
  // losing the focus clears the selection.
  KeyDownThenChar(from, 'C', 3, wxMOD_CONTROL);
  EXPECT_EQ(from->GetValue(), "copied");
  to->SetFocus();
  to->SetInsertionPoint(1);
  KeyDownThenChar(to, 'V', 22, wxMOD_CONTROL);
  // The two letters leave room for three of the six copied ones, so "cop" goes in between them.
  EXPECT_EQ(to->GetValue(), "acopb") << "pasted at the caret, cut to the length of 5";
}

TEST_F(TextFieldTest, DraggingPastTheEndRunsTheScrollTimer) {
  auto* t = new TextCtrl(panel, 5, wxString('m', 60), 0, wxPoint(0, 0), wxSize(60, 18), 0);
  Pump();
  t->SetFocus();
  EditText* e = t->GetEditor();
  e->SetInsertionPoint(0);
  e->SetValue(e->GetValue());  // lay out with the caret at the start
  EXPECT_EQ(e->GetScrollOffset(), -1);
  Mouse(t, wxEVT_LEFT_DOWN, wxPoint(10, 8));
  // Capture is what lets the field follow the pointer once it has left the 60 px wide window.
  EXPECT_TRUE(t->HasCapture());
  Mouse(t, wxEVT_MOTION, wxPoint(160, 8));
  EXPECT_TRUE(e->IsDragTimerRunning());
  // The tick is called by hand, so the scroll step can be checked without waiting for the timer.
  e->DragTick();
  EXPECT_EQ(e->GetScrollOffset(), 4) << "-1 + 5 px for a pointer 100 px beyond the end";
  Mouse(t, wxEVT_LEFT_UP, wxPoint(160, 8));
  EXPECT_FALSE(e->IsDragTimerRunning());
  EXPECT_FALSE(t->HasCapture());
  // Releasing the button stops the timer and gives up the capture, but the dragged selection
  // stays.
  EXPECT_TRUE(e->HasSelection());
}

// ---------------------------------------------------------------------------------------------

using ImagePanelTest = Bench;

TEST_F(ImagePanelTest, LeftPressIsTheParentsButtonClick) {
  wxImage a(8, 6), b(4, 4);
  a.SetRGB(wxRect(0, 0, 8, 6), 250, 10, 10);
  b.SetRGB(wxRect(0, 0, 4, 4), 10, 250, 10);
  auto* p = new ImagePanel(panel, 31, a, b, wxPoint(0, 0), wxSize(20, 10));
  EXPECT_EQ(p->GetMinSize(), wxSize(20, 10));
  // The left press comes last, after four events that must not count as a click; exactly one click
  // in total proves both.
  for (wxEventType t : {wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOUSEWHEEL, wxEVT_RIGHT_DOWN,
                        wxEVT_LEFT_DOWN})
    Mouse(p, t, wxPoint(2, 2));
  const auto clicks = Of(wxEVT_COMMAND_BUTTON_CLICKED);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].id, 31);

  p->SetBackgroundColour(wxColour(1, 2, 3));
  wxImage first = PaintToImage(p, [p](wxDC& dc) { p->PaintTo(dc); }, *wxWHITE);
  // The picture is drawn unscaled from the top-left corner: (7, 5) is the last pixel of the 8 x 6
  // image, and x 8 is already background.
  EXPECT_EQ(Rgb(Pixel(first, 7, 5)), "250,10,10");
  EXPECT_EQ(Rgb(Pixel(first, 8, 0)), "1,2,3") << "right of the picture, full height";
  EXPECT_EQ(Rgb(Pixel(first, 19, 9)), "1,2,3");
  EXPECT_EQ(Rgb(Pixel(first, 3, 6)), "1,2,3") << "under the picture";
  p->SetShowSecond(true);
  EXPECT_TRUE(p->IsShowingSecond());
  wxImage second = PaintToImage(p, [p](wxDC& dc) { p->PaintTo(dc); }, *wxWHITE);
  EXPECT_EQ(Rgb(Pixel(second, 3, 3)), "10,250,10");
  // This pixel belonged to the larger first picture. It must be background now, or remains of the
  // old picture would show around the 4 x 4 one.
  EXPECT_EQ(Rgb(Pixel(second, 5, 3)), "1,2,3");
}

}  // namespace
