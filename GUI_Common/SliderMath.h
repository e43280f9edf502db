#pragma once
// The slider's arithmetic without a window: thumb position and value mapping, value texts,
// the key commands and the layout of every style. The window class feeds it measured extents.
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>

namespace slider_math {

// x of the thumb's bounding box so that its apex (x + T - 1) is the shaft pixel of value pv.
// A range without width or a shaft without length keeps the thumb at the shaft start.
int ThumbX(int shaftX, int shaftLength, int thumbHeight, int pv, int minimum, int maximum);

// The value whose shaft pixel is nearest the thumb's apex (halves upward), kept in the range.
int ValueFromThumb(int thumbX, int thumbHeight, int shaftX, int shaftLength, int minimum,
                   int maximum);

// Thumb x for a pointer-driven x, kept so that the apex stays on the shaft.
int KeepApexOnShaft(int thumbX, int thumbHeight, int shaftX, int shaftLength);

// "+%d" for positive values with the plus sign, else "%d"; with a scale above 1 the single-
// precision quotient in "%.1f" (no plus sign).
wxString FormatValue(int v, bool showPlusSign, int scale);

// Whole-text base-10 integer; false for empty, partial, non-numeric or out-of-range text.
bool ParseInt(const wxString& text, int64_t* out);

// v brought into [minimum, maximum], computed in 64 bits.
int Clamp(int64_t v, int minimum, int maximum);

// The scale the third constructor accepts: positive with digit sum 1 (1, 10, 100...), else 1.
int AcceptedScale(int scale);

// Command ids of the slider's accelerator table and its reset command.
enum Command {
  kUp = 1235, kDown, kRight, kLeft, kShiftUp, kShiftDown, kShiftRight, kShiftLeft,
  kTabNext, kTabPrevious, kPageDown, kPageUp, kEnd, kHome, kReset
};

// Value a value command asks for (not yet clamped); false when the command changes nothing
// (reset mode 0, reset to 0 outside the range, or not a value command).
bool CommandTarget(int id, int value, int minimum, int maximum, int resetMode, int64_t* target);

// The value a typed text gives: false when it does not parse (empty text counts as 0).
bool TypedValue(const wxString& text, int scale, int minimum, int maximum, int* value);

// What the layout needs to know about a slider.
struct LayoutInput {
  int clientWidth = 0;
  int originX = 0;
  int thumbHeight = 7;
  wxSize label;       // label extent (window font)
  wxSize valueBox;    // value box extent already grown by (4, 2)
  int shaftThickness = 2;
  bool iconOnly = false, hasLeftIcon = false, hasCheckBox = false, hasColourWell = false;
  bool singleRow = false;
  wxSize icon;        // icon size (icon styles)
  wxSize checkBox;    // check box picture size (check box styles)
  wxSize checkMark;   // check mark picture size
  int optionsMode = 0;
  wxSize option1Text, option2Text;
  bool endLabelsShown = false;
  wxSize rightEndText;
};

struct LayoutRects {
  wxRect shaft, thumb, label, value, rightText, leftPart, checkBox, checkMark, option1, option2,
      swatch, wellButton, valueBox;
};

// Computes the rectangles; rectangles a style does not compute keep their value in `rects`.
void LayoutParts(const LayoutInput& in, LayoutRects* rects);

// Best size; valueBox here is the extent of the longer of the minimum's and maximum's texts,
// grown by (4, 2).
wxSize BestSize(const LayoutInput& in);

}  // namespace slider_math
