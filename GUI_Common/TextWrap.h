// Line breaking for labels and messages in every language the product carries.
#pragma once

#include <functional>

#include <wx/string.h>

class wxStaticText;

namespace GUI_Common {

// Breaks text into lines no wider than width, as measure reports the width of one line. Lines break
// at blanks (which are dropped at the break); text written without blanks (Japanese, Chinese) also
// breaks between two of its characters, keeping closing punctuation off a line's start and opening
// brackets off its end; a word wider than a whole line is broken between characters as a last
// resort. Line breaks already in the text stay. A width of zero or less leaves the text unchanged.
wxString WrapText(const wxString& text, int width, const std::function<int(const wxString&)>& measure);

// Wraps the label's text to width with the label's font, the way wxStaticText::Wrap does, but with
// the rules of WrapText.
void WrapLabel(wxStaticText* label, int width);

}  // namespace GUI_Common
