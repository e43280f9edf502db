#include "TextWrap.h"

#include <vector>

#include <wx/stattext.h>

namespace GUI_Common {

namespace {

bool IsBlank(wxUniChar c) { return c == ' ' || c == '\t' || c == 0x3000; }

// Characters of scripts written without blanks between words: a line may break on either side.
bool BreaksAnywhere(wxUniChar c) {
  const unsigned v = c.GetValue();
  return (v >= 0x2E80 && v <= 0x2FDF) ||  // radicals
         (v >= 0x3001 && v <= 0x30FF) ||  // punctuation, kana
         (v >= 0x3400 && v <= 0x4DBF) || (v >= 0x4E00 && v <= 0x9FFF) || (v >= 0xF900 && v <= 0xFAFF) ||
         (v >= 0xFF00 && v <= 0xFFEF) ||  // full-width forms
         (v >= 0x20000 && v <= 0x3FFFF);
}

// Never at the start of a line.
bool IsClosing(wxUniChar c) {
  static const wxString kClosing = wxString::FromUTF8(
      "、。，．・：；？！ー」』）】〕〉》〟ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々〻゠〜…‥)]},.:;?!%");
  return kClosing.Find(c) != wxNOT_FOUND;
}

// Never at the end of a line.
bool IsOpening(wxUniChar c) {
  static const wxString kOpening = wxString::FromUTF8("「『（【〔〈《〝([{");
  return kOpening.Find(c) != wxNOT_FOUND;
}

wxString TrimEnd(const wxString& s) {
  size_t end = s.length();
  while (end > 0 && IsBlank(s[end - 1])) --end;
  return s.Left(end);
}

// Pieces of a paragraph that stay together on a line; each keeps the blanks that follow it.
std::vector<wxString> Pieces(const wxString& paragraph) {
  std::vector<wxString> pieces;
  wxString current;
  bool glueNext = true;  // the next character joins the current piece (start, or after an opening bracket)
  for (wxUniChar c : paragraph) {
    if (IsBlank(c)) {
      current += c;
      continue;
    }
    const bool afterBlank = !current.empty() && IsBlank(current.Last());
    const wxUniChar previous = current.empty() ? wxUniChar(0) : current.Last();
    bool join = glueNext;
    if (!join && !afterBlank) {
      join = IsClosing(c) || (!BreaksAnywhere(c) && !BreaksAnywhere(previous));
    }
    if (join) {
      current += c;
    } else {
      pieces.push_back(current);
      current = c;
    }
    glueNext = IsOpening(c);
  }
  if (!current.empty()) pieces.push_back(current);
  return pieces;
}

void WrapParagraph(const wxString& paragraph, int width, const std::function<int(const wxString&)>& measure,
                   wxString* out) {
  wxString line;
  auto emit = [&](const wxString& text) {
    if (!out->empty()) *out += '\n';
    *out += TrimEnd(text);
  };
  for (const wxString& piece : Pieces(paragraph)) {
    const wxString candidate = line + piece;
    if (line.empty() || measure(TrimEnd(candidate)) <= width) {
      line = candidate;
    } else {
      emit(line);
      line = piece;
    }
    // A piece wider than a whole line: break it between characters.
    while (line.length() > 1 && measure(TrimEnd(line)) > width) {
      size_t fit = 1;
      while (fit + 1 < line.length() && measure(line.Left(fit + 1)) <= width) ++fit;
      // Keep closing punctuation with the character before it.
      while (fit > 1 && fit < line.length() && IsClosing(line[fit])) --fit;
      emit(line.Left(fit));
      line = line.Mid(fit);
      if (TrimEnd(line).empty()) line.clear();
    }
  }
  if (!line.empty() || out->empty()) emit(line);
}

}  // namespace

wxString WrapText(const wxString& text, int width, const std::function<int(const wxString&)>& measure) {
  if (width <= 0) return text;
  wxString out;
  bool first = true;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    const wxString paragraph = text.substr(start, end == wxString::npos ? wxString::npos : end - start);
    wxString wrapped;
    if (!paragraph.empty()) WrapParagraph(paragraph, width, measure, &wrapped);
    if (!first) out += '\n';
    out += wrapped;
    first = false;
    if (end == wxString::npos) break;
    start = end + 1;
  }
  return out;
}

void WrapLabel(wxStaticText* label, int width) {
  if (!label || width <= 0) return;
  const wxString wrapped = WrapText(label->GetLabel(), width, [label](const wxString& line) {
    return line.empty() ? 0 : label->GetTextExtent(line).x;
  });
  label->SetLabel(wrapped);
}

}  // namespace GUI_Common
