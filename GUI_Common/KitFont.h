#pragma once

#include <wx/font.h>
#include <wx/window.h>

// An "Arial" font of a pixel height, made from a base font's style. Built through the font's
// description rather than by renaming a copy: the toolkit refuses a face name that is only an
// alias (Arial resolves through fontconfig to Liberation Sans) and would leave the font invalid.
inline wxFont KitArialFont(const wxFont& base, int pixelHeight, bool bold) {
  wxFontInfo info(wxSize(0, pixelHeight));
  info.FaceName("Arial").Bold(bold);
  if (base.IsOk() && base.GetStyle() == wxFONTSTYLE_ITALIC) info.Italic();
  return wxFont(info);
}

// The 13-pixel Arial the self-drawn controls draw their own text in.
inline wxFont KitTextFont(const wxWindow* w) {
  const wxFont base = w->GetFont();
  return KitArialFont(base, 13, base.IsOk() && base.GetWeight() >= wxFONTWEIGHT_BOLD);
}
