// The text editor's model without a display: a fake measure (10 px per character, 4 px for 'i')
// and recorded side effects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditTextModel.h"

namespace {

// One navigation request as the model sent it; the equality operator lets a test compare the whole
// request at once.
struct Nav {
  bool forward;
  bool fromTab;
  int id;
  bool operator==(const Nav& o) const {
    return forward == o.forward && fromTab == o.fromTab && id == o.id;
  }
};

// Replaces the model's links to the window, clipboard, mouse capture and timer with plain fields.
// Tests set the fields to stage a situation and read them to see what the model asked for.
class FakeEditor : public EditTextModel {
 public:
  FakeEditor(const wxString& text, int maxLength, int style, const wxRect& rect = {0, 0, 100, 14},
             const wxString& prefix = "", const wxString& suffix = "")
      : EditTextModel(text, maxLength, rect, style, prefix, suffix) {
    // While the base constructor runs, calls do not reach the overrides of this class. Setting the
    // rectangle again here lays the text out with the fake widths.
    SetRect(rect);
  }
  using EditTextModel::EnsureCaretVisible;

  int textUpdates = 0;
  std::vector<Nav> navs;
  // Both clipboard flags must be true for a read to succeed; a failed read leaves the caller's
  // string untouched.
  bool clipboardOpens = true;
  bool clipboardHasText = true;
  wxString clipboard;
  bool captured = false;
  // Records whether the drag timer would be running. Nothing fires by itself: a test calls OnTimer
  // for each tick.
  bool timer = false;

 protected:
  // The narrow 'i' gives character boundaries at uneven distances: "aib" measures 10 + 4 + 10 =
  // 24.
  int TextWidth(const wxString& s) const override {
    int w = 0;
    for (wxChar c : s) w += c == 'i' ? 4 : 10;
    return w;
  }
  int CharWidth() const override { return 10; }
  void RefreshEditor() override {}
  void SendTextUpdated() override { ++textUpdates; }
  void SendNavigation(bool forward, bool fromTab, int id) override {
    navs.push_back({forward, fromTab, id});
  }
  bool ReadClipboard(wxString* text) override {
    if (!clipboardOpens || !clipboardHasText) return false;
    *text = clipboard;
    return true;
  }
  void WriteClipboard(const wxString& text) override { clipboard = text; }
  bool OwnerHasCapture() const override { return captured; }
  void CaptureOwnerMouse() override { captured = true; }
  void ReleaseOwnerMouse() override { captured = false; }
  bool OwnerHasFocus() const override { return false; }
  void StartDragTimer() override { timer = true; }
  void StopDragTimer() override { timer = false; }
  bool IsDragTimerRunning() const override { return timer; }
};

using Outcome = EditTextModel::Outcome;

// Key-down then character event, as the platform delivers a typed key.
void Type(FakeEditor& e, const std::string& s) {
  for (char c : s) {
    // The key-down carries the upper-case letter code, and the character follows only if the model
    // let the key pass. A key consumed on the way down therefore types nothing.
    if (e.OnKey(c >= 'a' && c <= 'z' ? c - 32 : c, false, 0, 0) == Outcome::Skip)
      e.OnKey(c, true, 0, static_cast<wxChar>(c));
  }
}

// Sends the key-down half alone, so a test can check which half of a keystroke the model acts on.
Outcome KeyDown(FakeEditor& e, int code, int mods = 0) { return e.OnKey(code, false, mods, 0); }
// The code doubles as the Unicode value, so this suits ordinary characters; keypad digits need a
// direct OnKey call with their own character.
Outcome Char(FakeEditor& e, int code, int mods = 0) {
  return e.OnKey(code, true, mods, static_cast<wxChar>(code));
}

// ---------------------------------------------------------------------------------------------
// Insertion and the length rule

struct WriteCase {
  // One row of the insertion table. Every row runs with a maximum length of 3.
  const char* name;
  const char* text;
  long caret;
  long anchor;  // -1: no selection
  bool overwrite;
  const char* input;
  const char* expected;
  int inserted;
  long caretAfter;
};

class WriteTextTest : public ::testing::TestWithParam<WriteCase> {};

// Brings the editor to the row's caret, mode and selection through its public calls and keys, then
// makes a single WriteText call and checks the text, the returned count, the caret and the
// notification.
TEST_P(WriteTextTest, LengthRuleAndPlacement) {
  const WriteCase& c = GetParam();
  FakeEditor e(c.text, 3, 0);
  e.BeginEdit(false);
  e.SetInsertionPoint(c.caret);
  // An editor starts in insert mode, so one press turns overwriting on.
  if (c.overwrite) Char(e, WXK_INSERT);
  if (c.anchor != -1) {
    // Select from the anchor to the caret with Shift+arrows.
    e.SetInsertionPoint(c.anchor);
    // The selection has to end at the row's caret, so the arrows run from the anchor towards it:
    // anchor 3 and caret 0 take three Shift+Left.
    const int key = c.caret > c.anchor ? WXK_RIGHT : WXK_LEFT;
    for (long i = 0; i < std::labs(c.caret - c.anchor); ++i) KeyDown(e, key, wxMOD_SHIFT);
  }
  // The count is compared with its value just before the call, so the set-up keys cannot affect
  // it. A call that inserts nothing still reports once, as in FullFieldTakesNothing.
  const int before = e.textUpdates;
  EXPECT_EQ(e.WriteText(c.input), c.inserted);
  EXPECT_EQ(e.GetValue(), c.expected);
  EXPECT_EQ(e.GetCaret(), c.caretAfter);
  EXPECT_EQ(e.textUpdates, before + 1) << "every call reports the edit";
}

// A leading sign is not counted, so "-" still has room for three digits. Selected text is counted
// as room: with "2" selected in "123" two characters remain, one of "789" fits, and the result is
// "173". Overwriting at the end has nothing to replace and falls back to inserting, so "12" takes
// just the "3" of "34".
const WriteCase kWriteCases[] = {
    {"CutToMaxLength", "", 0, -1, false, "1234", "123", 3, 3},
    {"SignGivesOneMore", "-", 1, -1, false, "1234", "-123", 3, 4},
    {"PlusSignToo", "+12", 3, -1, false, "34", "+123", 1, 4},
    {"FullFieldTakesNothing", "123", 3, -1, false, "4", "123", 0, 3},
    {"InsertInMiddle", "13", 1, -1, false, "2", "123", 1, 2},
    {"SelectionReplaced", "123", 3, 0, false, "45", "45", 2, 2},
    {"SelectionRoomCounts", "123", 2, 1, false, "789", "173", 1, 2},
    {"OverwriteInside", "123", 1, -1, true, "9", "193", 1, 2},
    {"OverwriteAtEndInserts", "12", 2, -1, true, "34", "123", 1, 3},
    {"ControlCharactersDropped", "", 0, -1, false, "1\t\n2", "12", 2, 2},
    {"LettersAreNotRefused", "", 0, -1, false, "ab", "ab", 2, 2},
};
// The row names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(EditText, WriteTextTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditTextModel, SelectionMakesRoom) {
  // Three selected of three, typing four: the selection leaves room for three.
  FakeEditor e("123", 3, 0);
  // Passing true selects the whole text when editing starts; this selection is what the new
  // characters replace.
  e.BeginEdit(true);
  EXPECT_EQ(e.WriteText("4567"), 3);
  EXPECT_EQ(e.GetValue(), "456");
  EXPECT_FALSE(e.HasSelection());
}

// The advance belongs to typed keys, so the text goes through key events here and not through
// WriteText. With a limit of 3, "1" plus '2' is still short and stays, while "-1" plus '2' has
// three characters and moves on, although the length rule would let a signed number take one more.
TEST(EditTextModel, FullFieldAdvancesOnlyWithArrowNavigation) {
  // One keystroke typed at the end of the start text.
  struct Case {
    int style;
    const char* start;
    char typed;
    size_t navs;
  } cases[] = {
      {0, "12", '3', 0},
      {EDITTEXT_ARROW_NAVIGATION, "12", '3', 1},
      {EDITTEXT_ARROW_NAVIGATION, "-1", '2', 1},  // a sign does not postpone the advance
      {EDITTEXT_ARROW_NAVIGATION, "1", '2', 0},
      {EDITTEXT_ARROW_NAVIGATION | EDITTEXT_NO_AUTO_ADVANCE, "12", '3', 0},
  };
  for (const Case& c : cases) {
    FakeEditor e(c.start, 3, c.style);
    e.BeginEdit(false);
    // A position of -1 stands for the end of the text.
    e.SetInsertionPoint(-1);
    Type(e, std::string(1, c.typed));
    // The check is fatal because the first entry is read below.
    ASSERT_EQ(e.navs.size(), c.navs) << "style " << c.style << " start " << c.start;
    if (c.navs) {
      EXPECT_EQ(e.navs[0], (Nav{true, false, EditTextModel::NAV_OTHER}));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Key table

TEST(EditTextModel, KeysPassOnWhileNotEditing) {
  // BeginEdit is deliberately not called; until it is, keys pass through and the text stays as it
  // is.
  FakeEditor e("12", 3, 0);
  EXPECT_EQ(Char(e, '5'), Outcome::Skip);
  EXPECT_EQ(KeyDown(e, WXK_LEFT), Outcome::Skip);
  EXPECT_EQ(e.GetValue(), "12");
}

// A key with nothing to do at its end of the text is skipped, so the owner can still use it, and
// no edit is reported.
TEST(EditTextModel, KeysThatReachTheOwnerAtTheTextEnds) {
  struct Case {
    const char* name;
    long caret;
    int key;
  } cases[] = {{"BackspaceAtStart", 0, WXK_BACK},
               {"DeleteAtEnd", 3, WXK_DELETE},
               {"HomeAtStart", 0, WXK_HOME},
               {"EndAtEnd", 3, WXK_END}};
  for (const Case& c : cases) {
    // A maximum length of 0 means no limit.
    FakeEditor e("abc", 0, 0);
    e.BeginEdit(false);
    e.SetInsertionPoint(c.caret);
    EXPECT_EQ(KeyDown(e, c.key), Outcome::Skip) << c.name;
    EXPECT_EQ(e.GetValue(), "abc") << c.name;
    EXPECT_EQ(e.textUpdates, 0) << c.name;
  }
}

TEST(EditTextModel, EnterNavigatesUnlessPassedOn) {
  for (int style : {0, int{EDITTEXT_ARROW_NAVIGATION}}) {
    FakeEditor e("1", 3, style);
    e.BeginEdit(false);
    EXPECT_EQ(KeyDown(e, WXK_RETURN), Outcome::Skip) << "key-down lets the character follow";
    EXPECT_EQ(Char(e, WXK_RETURN), Outcome::Consumed);
    EXPECT_EQ(Char(e, WXK_NUMPAD_ENTER), Outcome::Consumed);
    // Two requests from three events: both Enter characters navigate, and the key-down sent
    // nothing.
    ASSERT_EQ(e.navs.size(), 2u);
    EXPECT_EQ(e.navs[0], (Nav{true, false, EditTextModel::NAV_ENTER}));
  }
  // Passing Enter on takes precedence even when arrow navigation is set as well; both halves of
  // the key then reach the owner.
  FakeEditor pass("1", 3, EDITTEXT_PASS_ENTER | EDITTEXT_ARROW_NAVIGATION);
  pass.BeginEdit(false);
  EXPECT_EQ(KeyDown(pass, WXK_RETURN), Outcome::Skip);
  EXPECT_EQ(Char(pass, WXK_RETURN), Outcome::Skip);
  EXPECT_TRUE(pass.navs.empty());
}

// An arrow at the end of the text is used up in either style; the style decides only whether a
// navigation request goes with it. Left asks for the previous control and Right for the next.
TEST(EditTextModel, ArrowsAtTheEndsNavigateOnlyWithArrowNavigation) {
  for (int style : {0, int{EDITTEXT_ARROW_NAVIGATION}}) {
    FakeEditor e("ab", 0, style);
    e.BeginEdit(false);
    e.SetInsertionPoint(0);
    EXPECT_EQ(KeyDown(e, WXK_LEFT), Outcome::Consumed);
    e.SetInsertionPoint(2);
    EXPECT_EQ(KeyDown(e, WXK_RIGHT), Outcome::Consumed);
    if (style) {
      ASSERT_EQ(e.navs.size(), 2u);
      EXPECT_EQ(e.navs[0], (Nav{false, false, 0}));
      EXPECT_EQ(e.navs[1], (Nav{true, false, 0}));
    } else {
      EXPECT_TRUE(e.navs.empty());
    }
  }
}

// Shift turns the direction round. Without the style the key-down is left to the owner, and the
// character event is swallowed so that no tab lands in the text.
TEST(EditTextModel, TabMovesTheFocusOnlyWithTabNavigation) {
  FakeEditor e("ab", 0, EDITTEXT_TAB_NAVIGATION);
  e.BeginEdit(false);
  EXPECT_EQ(KeyDown(e, WXK_TAB), Outcome::Consumed);
  EXPECT_EQ(KeyDown(e, WXK_TAB, wxMOD_SHIFT), Outcome::Consumed);
  ASSERT_EQ(e.navs.size(), 2u);
  EXPECT_EQ(e.navs[0], (Nav{true, true, EditTextModel::NAV_TAB}));
  EXPECT_EQ(e.navs[1], (Nav{false, true, EditTextModel::NAV_TAB}));

  FakeEditor plain("ab", 0, 0);
  plain.BeginEdit(false);
  EXPECT_EQ(KeyDown(plain, WXK_TAB), Outcome::Skip);
  EXPECT_EQ(Char(plain, WXK_TAB), Outcome::Consumed) << "non-printable: nothing inserted";
  EXPECT_EQ(plain.GetValue(), "ab");
}

// From caret 2 in "abcd", Backspace removes 'b' and moves the caret to 1. Delete then takes 'c'
// and the keypad Delete takes 'd', both without moving the caret. That makes three reported edits.
TEST(EditTextModel, EditingKeys) {
  FakeEditor e("abcd", 0, 0);
  e.BeginEdit(false);
  e.SetInsertionPoint(2);
  KeyDown(e, WXK_BACK);
  EXPECT_EQ(e.GetValue(), "acd");
  EXPECT_EQ(e.GetCaret(), 1);
  KeyDown(e, WXK_DELETE);
  EXPECT_EQ(e.GetValue(), "ad");
  KeyDown(e, WXK_NUMPAD_DELETE);
  EXPECT_EQ(e.GetValue(), "a");
  EXPECT_EQ(e.textUpdates, 3);
  // Non-printable codes arriving as characters insert nothing.
  for (int code : {int{WXK_UP}, int{WXK_PAGEUP}, int{WXK_F1}, 31, int{WXK_NUMPAD_UP}})
    EXPECT_EQ(Char(e, code), Outcome::Consumed);
  EXPECT_EQ(e.GetValue(), "a");
  // Keypad digits and ordinary characters go in.
  e.OnKey(WXK_NUMPAD5, true, 0, '5');
  EXPECT_EQ(e.GetValue(), "a5");
}

// The selection runs between a fixed anchor and the moving caret. Starting at 3, two steps left
// select 1 to 3; Shift+End then swings the caret across the anchor and selects 3 to 6. A plain
// arrow drops the selection and puts the caret at the edge on the arrow's side.
TEST(EditTextModel, ShiftSelectionAndItsCollapse) {
  FakeEditor e("abcdef", 0, 0);
  e.BeginEdit(false);
  e.SetInsertionPoint(3);
  KeyDown(e, WXK_LEFT, wxMOD_SHIFT);
  KeyDown(e, WXK_LEFT, wxMOD_SHIFT);
  long from = 0, to = 0;
  e.GetSelection(&from, &to);
  EXPECT_EQ(from, 1);
  EXPECT_EQ(to, 3);
  EXPECT_EQ(e.GetStringSelection(), "bc");
  KeyDown(e, WXK_END, wxMOD_SHIFT);
  e.GetSelection(&from, &to);
  EXPECT_EQ(from, 3);
  EXPECT_EQ(to, 6) << "the anchor stays where the selection began";
  KeyDown(e, WXK_RIGHT);
  EXPECT_FALSE(e.HasSelection());
  EXPECT_EQ(e.GetCaret(), 6);
  KeyDown(e, WXK_HOME, wxMOD_SHIFT);
  EXPECT_EQ(e.GetStringSelection(), "abcdef");
  KeyDown(e, WXK_LEFT);
  EXPECT_EQ(e.GetCaret(), 0) << "Left without Shift goes to the selection's start";
  KeyDown(e, WXK_BACK);  // at 0, nothing to erase
  Char(e, 'x');
  EXPECT_EQ(e.GetValue(), "xabcdef");
}

// Going left, a single separator is crossed together with the word before it, so "abc " goes from
// 4 to 0. A longer run is a stop of its own: "ab, cd" stops at 4, before "cd", then at 2, before
// the comma and space, then at 0. Going right, "ab  cd" stops at both edges of the gap.
TEST(EditTextModel, WordMovesWithCommand) {
  struct Case {
    const char* text;
    long caret;
    int key;
    std::vector<long> stops;
  } cases[] = {
      {"abc   ", 6, WXK_LEFT, {3, 0}},
      {"abc ", 4, WXK_LEFT, {0}},
      {"ab, cd", 6, WXK_LEFT, {4, 2, 0}},
      {"ab  cd", 0, WXK_RIGHT, {2, 4, 6}},
      {"x\u00e9y", 3, WXK_LEFT, {2, 0}},  // a non-ASCII letter separates words
  };
  for (const Case& c : cases) {
    // The accented letter is two bytes in UTF-8 but must become one character, or caret position 3
    // would not be the end of the text.
    FakeEditor e(wxString::FromUTF8(c.text), 0, 0);
    e.BeginEdit(false);
    e.SetInsertionPoint(c.caret);
    for (long stop : c.stops) {
      KeyDown(e, c.key, wxMOD_CMD);
      EXPECT_EQ(e.GetCaret(), stop) << c.text;
    }
  }
}

TEST(EditTextModel, ClipboardWithCommand) {
  FakeEditor e("12", 3, 0);
  // Copy needs a selection, so editing starts with the whole text selected.
  e.BeginEdit(true);
  EXPECT_EQ(KeyDown(e, 'C', wxMOD_CMD), Outcome::Consumed);
  EXPECT_EQ(e.clipboard, "12");

  // Paste: control characters dropped, cut to the length.
  e.SetInsertionPoint(-1);
  // Dropping the line break leaves "345", and "12" has room for one more character, so only the
  // "3" goes in.
  e.clipboard = "3\n45";
  EXPECT_EQ(KeyDown(e, 'V', wxMOD_CMD), Outcome::Consumed);
  EXPECT_EQ(e.GetValue(), "123");

  // A clipboard that cannot be opened or holds no text leaves the text; the key is used up.
  for (bool opens : {false, true}) {
    FakeEditor f("1", 3, 0);
    f.BeginEdit(false);
    f.clipboardOpens = opens;
    // The text flag is off in both rounds, so the read fails whether or not the clipboard opens.
    f.clipboardHasText = false;
    EXPECT_EQ(KeyDown(f, 'V', wxMOD_CMD), Outcome::Consumed);
    EXPECT_EQ(f.GetValue(), "1");
    EXPECT_EQ(f.textUpdates, 0);
  }
}

TEST(EditTextModel, CommandKeysFallThroughWithoutSelectionOrClipboard) {
  FakeEditor noSel("12", 3, 0);
  noSel.BeginEdit(false);
  noSel.clipboard = "old";
  EXPECT_EQ(KeyDown(noSel, 'C', wxMOD_CMD), Outcome::Skip);
  // A copy without a selection must not replace what the clipboard already holds.
  EXPECT_EQ(noSel.clipboard, "old");

  FakeEditor off("12", 3, EDITTEXT_NO_CLIPBOARD);
  // With the whole text selected, the style is the one thing that can make the copy pass through.
  off.BeginEdit(true);
  off.clipboard = "9";
  EXPECT_EQ(KeyDown(off, 'C', wxMOD_CMD), Outcome::Skip);
  EXPECT_EQ(KeyDown(off, 'V', wxMOD_CMD), Outcome::Skip);
  EXPECT_EQ(off.clipboard, "9");
  EXPECT_EQ(off.GetValue(), "12");
  // Command with another modifier is not "Command alone".
  FakeEditor shifted("12", 3, 0);
  shifted.BeginEdit(false);
  shifted.clipboard = "9";
  EXPECT_EQ(KeyDown(shifted, 'V', wxMOD_CMD | wxMOD_SHIFT), Outcome::Skip);
  EXPECT_EQ(shifted.GetValue(), "12");
}

// Arrow navigation alone is not enough: without the backspace style the key in an empty field is
// left to the owner and no request is sent.
TEST(EditTextModel, BackspaceInEmptyFieldNavigatesWithItsBit) {
  FakeEditor e("", 3, EDITTEXT_BACKSPACE_NAVIGATION | EDITTEXT_ARROW_NAVIGATION);
  e.BeginEdit(false);
  EXPECT_EQ(KeyDown(e, WXK_BACK), Outcome::Consumed);
  ASSERT_EQ(e.navs.size(), 1u);
  EXPECT_EQ(e.navs[0], (Nav{false, false, 0}));
  FakeEditor f("", 3, EDITTEXT_ARROW_NAVIGATION);
  f.BeginEdit(false);
  EXPECT_EQ(KeyDown(f, WXK_BACK), Outcome::Skip);
  EXPECT_TRUE(f.navs.empty());
}

// Overwriting replaces the 'a' with 'x' and moves the caret to 1; after the second press 'y' is
// inserted there and pushes "bc" along.
TEST(EditTextModel, InsertKeyTogglesOverwrite) {
  FakeEditor e("abc", 0, 0);
  e.BeginEdit(false);
  e.SetInsertionPoint(0);
  KeyDown(e, WXK_INSERT);
  EXPECT_FALSE(e.IsInsertMode());
  Char(e, 'x');
  EXPECT_EQ(e.GetValue(), "xbc");
  KeyDown(e, WXK_INSERT);
  Char(e, 'y');
  EXPECT_EQ(e.GetValue(), "xybc");
}

// Selection and caret both reach to 5 at first and are cut back to the new length of 2. Setting
// the value from code sends no update; that is kept for edits by the user.
TEST(EditTextModel, SetValueClampsCaretAndSelectionSilently) {
  FakeEditor e("12345", 0, 0);
  e.BeginEdit(true);
  e.SetValue("12");
  long from = 0, to = 0;
  e.GetSelection(&from, &to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 2);
  EXPECT_EQ(e.GetCaret(), 2);
  EXPECT_EQ(e.textUpdates, 0);
}

// SetSuffix stores the new suffix without rebuilding the shown text, so a caller that wants it on
// screen at once has to change the value too.
TEST(EditTextModel, SuffixShowsFromTheNextChange) {
  FakeEditor e("5", 3, 0, {0, 0, 100, 14}, "", "%");
  EXPECT_EQ(e.GetShownText(), "5%");
  e.SetSuffix(" px");
  EXPECT_EQ(e.GetShownText(), "5%");
  e.SetValue("6");
  EXPECT_EQ(e.GetShownText(), "6 px");
}

// ---------------------------------------------------------------------------------------------
// Scroll offset, caret and hit test

TEST(EditTextModel, AlignmentOfANarrowText) {
  // "abc" is 30 px wide in a 101 px rectangle.
  struct Case {
    int style;
    int offset;
  } cases[] = {{0, -1},
               {EDITTEXT_ALIGN_RIGHT, 30 - 101},
               {EDITTEXT_ALIGN_CENTRE, -35},  // (30 - 101) / 2 toward zero: margins 35 and 36
               {EDITTEXT_ALIGN_RIGHT | EDITTEXT_ALIGN_CENTRE, -1}};
  for (const Case& c : cases) {
    // The rectangle starts at x 4 to show that the offset is counted from its edge and not from
    // the window's.
    FakeEditor e("abc", 0, c.style, {4, 0, 101, 14});
    EXPECT_EQ(e.GetScrollOffset(), c.offset) << "style " << c.style;
  }
}

// The text leaves out 'i', so each character is 10 px wide and the positions can be worked out by
// multiplying.
TEST(EditTextModel, CaretKeptVisibleInALongText) {
  // 20 characters, 200 px, in a 100 px rectangle.
  FakeEditor e("abcdefghjkabcdefghjk", 0, 0);
  e.BeginEdit(false);
  e.SetInsertionPoint(-1);
  e.EnsureCaretVisible();
  EXPECT_EQ(e.GetScrollOffset(), 100) << "caret's right edge at the rectangle's right edge";
  // The caret rectangle is brought up to date by this call and has to be refreshed before it is
  // read.
  e.UpdateCaretRect();
  EXPECT_EQ(e.GetCaretRect().x, 99);
  EXPECT_EQ(e.GetCaretRect().width, 1);
  KeyDown(e, WXK_HOME);
  EXPECT_EQ(e.GetScrollOffset(), -1);
  // Overwrite mode reserves the width of the character under the caret.
  KeyDown(e, WXK_INSERT);
  // At offset -1 the tenth character would end at 90 + 10 + 1 = 101, one pixel outside, so the
  // text has to move by one.
  e.SetInsertionPoint(9);
  e.EnsureCaretVisible();
  EXPECT_EQ(e.GetScrollOffset(), 0);  // 90 + 10 - 100
  e.UpdateCaretRect();
  EXPECT_EQ(e.GetCaretRect().x, 90);
  EXPECT_EQ(e.GetCaretRect().width, 10);
}

// There is no character under the caret to measure, so the average character width is used. The
// height is that of the text rectangle.
TEST(EditTextModel, OverwriteCaretOnEmptyTextIsOneLetterWide) {
  FakeEditor e("", 0, 0);
  e.BeginEdit(false);
  KeyDown(e, WXK_INSERT);
  e.UpdateCaretRect();
  EXPECT_EQ(e.GetCaretRect().width, 10);
  EXPECT_EQ(e.GetCaretRect().height, 14);
  // EndEdit empties the caret rectangle by itself, with no update call in between.
  e.EndEdit();
  EXPECT_EQ(e.GetCaretRect().height, 0);
}

// In window coordinates the boundaries are 6, 16, 20 and 30. A click exactly halfway goes to the
// right-hand one: 11 gives 1, 18 gives 2 and 25 gives 3.
TEST(EditTextModel, HitTestNearestBoundary) {
  // "aib": boundaries at 0, 10, 14, 24; rectangle at x 5, offset -1 so text starts at x 6.
  FakeEditor e("aib", 0, 0, {5, 0, 100, 14});
  struct Case {
    int x;
    int index;
  } cases[] = {{0, 0}, {10, 0}, {11, 1}, {17, 1}, {18, 2}, {23, 2}, {25, 3}, {200, 3}};
  for (const Case& c : cases) EXPECT_EQ(e.HitTest({c.x, 3}, false), c.index) << "x " << c.x;
  // With the second argument true a point outside the rectangle, which spans 5 to 104, gives -1
  // and is not moved to the nearest boundary.
  EXPECT_EQ(e.HitTest({200, 3}, true), -1);
  EXPECT_EQ(e.HitTest({4, 3}, true), -1);
  FakeEditor empty("", 0, 0, {5, 0, 100, 14});
  EXPECT_EQ(empty.HitTest({50, 3}, true), 0);
}

// Indices count the editable text alone: a click on the "$" gives 0, the first position the caret
// can take.
TEST(EditTextModel, HitTestSkipsThePrefix) {
  FakeEditor e("12", 0, 0, {0, 0, 100, 14}, "$", "");
  // "$12" drawn from x 1: boundary of text index 1 at 1 + 20.
  EXPECT_EQ(e.HitTest({21, 0}, false), 1);
  EXPECT_EQ(e.HitTest({0, 0}, false), 0);
}

// ---------------------------------------------------------------------------------------------
// Mouse selection and drag scrolling

TEST(EditTextModel, PressDragAndDoubleClick) {
  FakeEditor e("abcdef", 0, 0);
  e.BeginEdit(false);
  EXPECT_EQ(e.OnMouse(EditTextModel::MouseKind::LeftDown, {21, 5}), Outcome::Skip);
  EXPECT_TRUE(e.captured);
  EXPECT_EQ(e.GetCaret(), 2);
  EXPECT_EQ(e.OnMouse(EditTextModel::MouseKind::Motion, {41, 5}), Outcome::Consumed);
  EXPECT_EQ(e.GetStringSelection(), "cd");
  EXPECT_EQ(e.OnMouse(EditTextModel::MouseKind::LeftUp, {41, 5}), Outcome::Consumed);
  EXPECT_FALSE(e.captured);
  // The first release ended the drag, so another one has nothing to finish and passes through.
  EXPECT_EQ(e.OnMouse(EditTextModel::MouseKind::LeftUp, {41, 5}), Outcome::Skip);
  EXPECT_EQ(e.OnMouse(EditTextModel::MouseKind::LeftDClick, {41, 5}), Outcome::Consumed);
  EXPECT_EQ(e.GetStringSelection(), "abcdef");
  // A press while the owner holds the capture is left to the owner.
  e.captured = true;
  EXPECT_EQ(e.OnMouse(EditTextModel::MouseKind::LeftDown, {1, 5}), Outcome::Skip);
  // The earlier selection survives, which shows that the press did not move the caret.
  EXPECT_TRUE(e.HasSelection());
}

// The step grows by one for each 20 px beyond the last pixel inside, up to 5. In a rectangle that
// ends at pixel 99, x 118 is 19 px out and gives 1, 119 is 20 px out and gives 2, and 179 is 80 px
// out and gives 5.
TEST(EditTextModel, DragStepGrowsWithDistance) {
  struct Case {
    int x;
    int step;
  } cases[] = {{101, 1}, {118, 1}, {119, 2}, {158, 3}, {178, 4}, {179, 5}, {300, 5}};
  for (const Case& c : cases) {
    // The 300 px text leaves something to scroll to in a 100 px rectangle; otherwise the timer
    // would not start.
    FakeEditor e(wxString('a', 30), 0, 0);
    e.BeginEdit(false);
    e.OnMouse(EditTextModel::MouseKind::LeftDown, {50, 5});
    e.OnMouse(EditTextModel::MouseKind::Motion, {c.x, 5});
    EXPECT_TRUE(e.timer);
    EXPECT_EQ(e.GetDragStep(), c.step) << "x " << c.x;
  }
  FakeEditor left(wxString('a', 30), 0, 0, {10, 0, 100, 14});
  left.BeginEdit(false);
  // Scrolling to the end first gives the leftward drag hidden text to move back to.
  left.SetInsertionPoint(-1);
  left.EnsureCaretVisible();
  left.OnMouse(EditTextModel::MouseKind::LeftDown, {50, 5});
  left.OnMouse(EditTextModel::MouseKind::Motion, {9, 5});
  EXPECT_EQ(left.GetDragStep(), -1);
  left.OnMouse(EditTextModel::MouseKind::Motion, {-90, 5});
  EXPECT_EQ(left.GetDragStep(), -5);
  left.OnMouse(EditTextModel::MouseKind::Motion, {50, 5});
  EXPECT_FALSE(left.timer) << "back inside stops the timer";
}

TEST(EditTextModel, DragScrollStopsAtTheEndOfTheText) {
  // 30 characters (300 px) in 100 px; dragging 100 px beyond the right edge scrolls 5 px a tick.
  FakeEditor e(wxString('a', 30), 0, 0);
  e.BeginEdit(false);
  e.OnMouse(EditTextModel::MouseKind::LeftDown, {50, 5});
  e.OnMouse(EditTextModel::MouseKind::Motion, {200, 5});
  ASSERT_TRUE(e.timer);
  int ticks = 0;
  std::vector<int> offsets;
  // The tick limit keeps the loop from running forever if the timer is not stopped at the end of
  // the text.
  while (e.timer && ticks < 100) {
    e.OnTimer();
    offsets.push_back(e.GetScrollOffset());
    ++ticks;
  }
  EXPECT_EQ(offsets[0], 4);
  EXPECT_EQ(offsets[1], 9);
  EXPECT_EQ(ticks, 41);  // -1 + 5 x 40 = 199, then 204 is held at 200
  EXPECT_EQ(e.GetScrollOffset(), 200);
  EXPECT_EQ(e.GetCaret(), 30);
  // The press at x 50 is 49 px into the text, nearest to boundary 5, so the selection runs from 5
  // to 30.
  EXPECT_EQ(e.GetStringSelection(), wxString('a', 25));
  // Beyond the end with nothing left to scroll: no timer.
  e.OnMouse(EditTextModel::MouseKind::Motion, {250, 5});
  // The pointer is still outside, but the offset is already at its limit of 200.
  EXPECT_FALSE(e.timer);
}

// Editing ends in the middle of a drag. A tick that arrives afterwards must leave the scroll
// position alone, and the timer must be off once it has been handled.
TEST(EditTextModel, TimerStopsWhenEditingEnded) {
  FakeEditor e(wxString('a', 30), 0, 0);
  e.BeginEdit(false);
  e.OnMouse(EditTextModel::MouseKind::LeftDown, {50, 5});
  e.OnMouse(EditTextModel::MouseKind::Motion, {200, 5});
  e.EndEdit();
  const int offset = e.GetScrollOffset();
  e.OnTimer();
  EXPECT_FALSE(e.timer);
  EXPECT_EQ(e.GetScrollOffset(), offset);
  // Losing the capture after editing has ended is still accepted, and no drag is left active.
  EXPECT_EQ(e.OnMouseCaptureLost(), Outcome::Consumed);
  EXPECT_FALSE(e.IsDragging());
}

}  // namespace
