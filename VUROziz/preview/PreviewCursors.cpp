// The Preview's cursor pictures: 16 x 16, black (X), white (o) and transparent (.).
#include "PreviewCursors.h"

#include <wx/image.h>

namespace {

// Cursor images are painted from small character pictures. A kind selects a table entry, which
// names the rows, an optional left-right flip and the hot spot; one loop then turns each character
// into a pixel. Every picture needs 16 strings of 16 characters, because the loop reads them
// without checking their length.
const char* const kOpenHand[16] = {
    ".......XX.......", "...XX.XooXXX....", "..XooXXooXooX...", "..XooXXooXooX.X.",
    "...XooXooXooXXoX", "...XooXooXooXooX", ".XX.XooooooooooX", "XooXXoooooooooX.",
    "XoooXooooooooooX", ".XooooooooooooX.", "..XoooooooooooX.", "..XooooooooooX..",
    "...XoooooooooX..", "....XooooooooX..", ".....XooooooX...", ".....XooooooX...",
};
const char* const kClosedHand[16] = {
    "................", "....XX.XX.XX....", "...XooXooXooXX..", "...XoooooooooXX.",
    "....XooooooooooX", "...XXoooooooooX.", "..XooooooooooooX", "..XooooooooooooX",
    "..XoooooooooooX.", "...XooooooooooX.", "....XoooooooooX.", ".....XooooooooX.",
    "......XooooooX..", "......XooooooX..", "................", "................",
};
const char* const kArrowUp[16] = {
    ".........XXXXXXX", ".........XoooooX", "..........XooooX", ".........XoooooX",
    "........XoooXooX", ".......XoooX.XoX", "......XoooX...XX", ".....XoooX......",
    "XX...XoooX......", "XoX.XoooX.......", "XooXoooX........", "XoooooX.........",
    "XooooX..........", "XoooooX.........", "XXXXXXXX........", "................",
};
const char* const kZoomIn[16] = {
    "...XXXXX........", "..XoooooX.......", ".XoooXoooX......", "XoooXXXoooX.....",
    "XooXXXXXooX.....", "XoooXXXoooX.....", "XooooXooooX.....", ".XoooooooX......",
    "..XoooooXXX.....", "...XXXXXXooX....", "........XoooX...", ".........XoooX..",
    "..........XoooX.", "...........XooX.", "............XX..", "................",
};
const char* const kZoomOut[16] = {
    "...XXXXX........", "..XoooooX.......", ".XoooooooX......", "XoooooooooX.....",
    "XooXXXXXooX.....", "XoooooooooX.....", "XoooooooooX.....", ".XoooooooX......",
    "..XoooooXXX.....", "...XXXXXXooX....", "........XoooX...", ".........XoooX..",
    "..........XoooX.", "...........XooX.", "............XX..", "................",
};

// The arrow from upper left to lower right is the other one mirrored.
struct Picture {
  const char* const* rows;
  bool mirrored;
  int hotX, hotY;
};
// Indexed by kind - 1, so the order here fixes the meaning of the kinds: kind 3 is the flipped
// arrow, kind 4 the same rows unflipped.
const Picture kPictures[6] = {{kOpenHand, false, 5, 6}, {kClosedHand, false, 3, 2}, {kArrowUp, true, 7, 7},
                              {kArrowUp, false, 7, 7},  {kZoomIn, false, 5, 5},     {kZoomOut, false, 5, 5}};

}  // namespace

wxImage PreviewCursorPicture(int kind) {
  // Keeps the table index between 0 and 5; callers can recognise an unknown kind by IsOk() being
  // false.
  if (kind < 1 || kind > 6) return wxImage();
  const Picture& p = kPictures[kind - 1];
  wxImage img(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // When flipped, x = 0 reads column 15, so the X run in columns 9 to 15 of the arrow's first
      // row lands at x = 0 to 6.
      const char c = p.rows[y][p.mirrored ? 15 - x : x];
      if (c == 'X')
        img.SetRGB(x, y, 0, 0, 0);
      else if (c == 'o')
        img.SetRGB(x, y, 255, 255, 255);
      else
        img.SetRGB(x, y, 255, 0, 255);
    }
  // Must be the same magenta the loop paints for transparent pixels, or they would show as a
  // coloured square.
  img.SetMaskColour(255, 0, 255);
  // The hot spot counts in the finished picture, so it is not flipped with the rows.
  img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, p.hotX);
  img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, p.hotY);
  return img;
}
