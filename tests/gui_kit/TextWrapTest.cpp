#include <gtest/gtest.h>

#include "TextWrap.h"

namespace {

// A monospaced stand-in for a font: one column per Latin character, two per wide (CJK, Hangul) one.
int Columns(const wxString& line) {
  int n = 0;
  for (wxUniChar c : line) n += c.GetValue() >= 0x1100 ? 2 : 1;
  return n;
}

wxString U(const char* utf8) { return wxString::FromUTF8(utf8); }

}  // namespace

TEST(TextWrap, BreaksAtBlanksAndBetweenCharactersOfTextWithoutBlanks) {
  struct Case {
    const char* text;
    int width;
    const char* wrapped;
  };
  const Case cases[] = {
      {"the quick brown fox", 10, "the quick\nbrown fox"},
      {"the quick brown fox", 0, "the quick brown fox"},  // no width: unchanged
      {"ab cd\nef", 2, "ab\ncd\nef"},                       // line breaks in the text stay
      {"abcdefghij", 4, "abcd\nefgh\nij"},                  // a word wider than a line
      {"あいうえおかきくけこ", 6, "あいう\nえおか\nきくけ\nこ"},
      {"あいう。えお", 6, "あい\nう。え\nお"},               // no full stop at a line's start
      {"あい「うえ」お", 6, "あい\n「う\nえ」お"},           // no opening bracket at a line's end
      {"Photoshop のブラシ", 12, "Photoshop の\nブラシ"},
      {"OKを押す", 5, "OKを\n押す"},
      {"선택 영역을 칠한 다음", 8, "선택\n영역을\n칠한\n다음"},  // Korean breaks at its blanks
      {"  indented text", 10, "  indented\ntext"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GUI_Common::WrapText(U(c.text), c.width, Columns).utf8_string(), c.wrapped) << c.text;
  }
}

TEST(TextWrap, JapaneseHintKeepsEveryCharacterAndEveryLineWithinTheWidth) {
  const wxString hint = U("選択範囲をペイントして「適用」をクリックしてください");
  for (int width = 4; width <= 30; ++width) {
    const wxString wrapped = GUI_Common::WrapText(hint, width, Columns);
    wxString joined = wrapped;
    joined.Replace("\n", "");
    EXPECT_EQ(joined, hint) << width;
    for (const wxString& line : wxSplit(wrapped, '\n', 0)) {
      EXPECT_LE(Columns(line), width) << width;
      EXPECT_FALSE(line.empty()) << width;
    }
  }
}
