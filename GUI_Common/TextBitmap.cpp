/*
 * Turns a string into a small alpha bitmap in one colour. Render measures the text, draws it large
 * in white on black, reads one channel as coverage and has BoxFilterInk reduce it; the result
 * becomes the alpha of the final bitmap. Changing the text, spacing or supersampling runs Render
 * again, while SetColour only rewrites the colour of pixels that already have coverage.
 */
#include "TextBitmap.h"

#include <algorithm>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/rawbmp.h>

#include "KitArtData.h"
#include "KitFont.h"
#include "KitPixels.h"

TextBitmap::TextBitmap(const wxString& text_, const wxColour& colour_, const wxFont& font_, bool bold_,
                       int letterSpacing_, double pointSize_, int supersampleX_, int supersampleY_,
                       bool includeDescent_)
    : letterSpacing(letterSpacing_),
      supersampleX(std::max(1, supersampleX_)),
      supersampleY(std::max(1, supersampleY_)),
      colour(colour_),
      text(text_),
      bold(bold_),
      pointSize(pointSize_),
      includeDescent(includeDescent_),
      font(font_) {
  Render();
}

void TextBitmap::SetText(const wxString& t) {
  text = t;
  Render();
}

void TextBitmap::SetLetterSpacing(int spacing) {
  letterSpacing = spacing;
  Render();
}

void TextBitmap::SetSupersampling(int x, int y) {
  // A factor below 1 is raised to 1, as in the constructor, so the box filter does not get a zero
  // or negative block size.
  supersampleX = std::max(1, x);
  supersampleY = std::max(1, y);
  Render();
}

void TextBitmap::SetColour(const wxColour& c) {
  colour = c;
  // The colour is already stored at this point, so a later Render uses it even if there are no
  // pixels to recolour now.
  if (!bitmap.IsOk()) return;
  wxAlphaPixelData data(bitmap);
  if (!data) return;
  // Stored straight: every covered pixel carries the colour itself, its alpha stays.
  wxAlphaPixelData::Iterator row(data);
  for (int y = 0; y < bitmap.GetHeight(); ++y, row.OffsetY(data, 1)) {
    wxAlphaPixelData::Iterator p = row;
    for (int x = 0; x < bitmap.GetWidth(); ++x, ++p) {
      const bool covered = p.Alpha() != 0;
      p.Red() = covered ? c.Red() : 0;
      p.Green() = covered ? c.Green() : 0;
      p.Blue() = covered ? c.Blue() : 0;
    }
  }
}

void TextBitmap::RotateCounterClockwise(wxBitmap& b) {
  if (!b.IsOk()) return;
  b = wxBitmap(b.ConvertToImage().Rotate90(false));
}

void TextBitmap::DrawTextSpaced(wxDC& dc, const wxString& t, const wxPoint& origin, int spacing) {
  const size_t n = t.length();
  for (size_t i = 0; i < n; ++i) {
    const wxString one(t[i]);
    // Each glyph is placed by the width of the text up to and including it, less its own width, so
    // kerning is kept. With prefix widths 10 and 18, a second glyph 9 wide and spacing 4, the
    // second glyph starts at 18 - 9 + 4 = 13.
    const int prefix = dc.GetTextExtent(t.Left(i + 1)).GetWidth();
    const int glyph = dc.GetTextExtent(one).GetWidth();
    dc.DrawText(one, origin.x + prefix - glyph + int(i) * spacing, origin.y);
  }
}

void TextBitmap::Render() {
  // 1. Measuring, in the rendering font.
  const wxFont f = KitArialFont(font, PixelHeightFor(pointSize), bold);
  wxCoord w = 1, h = 1, descent = 0;
  {
    wxBitmap probe(1, 1, 32);
    // Text can be measured only with a bitmap selected into the memory DC; one pixel is enough for
    // that.
    wxMemoryDC dc(probe);
    dc.SetFont(f);
    dc.GetTextExtent(text, &w, &h, &descent);
    if (includeDescent) h += descent;
  }
  // 2. Canvas size.
  if (text.empty()) {
    w = h = 1;
  } else {
    // There is a gap between glyphs but none after the last: 5 characters with spacing 4 add 16
    // pixels.
    w += wxCoord(text.length() - 1) * letterSpacing;
  }
  // Negative spacing can push the width below 1, and a bitmap needs at least one pixel each way.
  w = std::max<wxCoord>(w, 1);
  h = std::max<wxCoord>(h, 1);
  // 3. Drawing: white glyphs on black.
  wxBitmap canvas(w, h, 24);
  {
    wxMemoryDC dc(canvas);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetFont(f);
    dc.SetTextForeground(*wxWHITE);
    dc.SetTextBackground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (!text.empty()) DrawTextSpaced(dc, text, wxPoint(0, 0), letterSpacing);
  }
  // 4. Reading the canvas.
  const wxImage img = canvas.ConvertToImage();
  if (!img.IsOk()) {
    bitmap = wxBitmap(kitart::textErrorCanvas);
    return;
  }
  std::vector<uint8_t> red(size_t(w) * size_t(h));
  const unsigned char* rgb = img.GetData();
  // With white glyphs on black, a channel's brightness is the coverage, so one byte of each RGB
  // triple is enough.
  for (size_t i = 0; i < red.size(); ++i) red[i] = rgb[3 * i];
  // 5 to 8. Ink box, alignment to whole blocks, box filter.
  const kitpx::Coverage cov = kitpx::BoxFilterInk(red, w, h, supersampleX, supersampleY);
  wxBitmap out(cov.width, cov.height, 32);
  out.UseAlpha();
  wxAlphaPixelData data(out);
  if (!data) {
    bitmap = wxBitmap(kitart::textErrorOutput);
    return;
  }
  // Stored straight: alpha is the coverage and every covered pixel carries the colour, which is
  // what the premultiplied trunc(c x a / 255) stands for without losing precision at faint edges.
  wxAlphaPixelData::Iterator row(data);
  for (int y = 0; y < cov.height; ++y, row.OffsetY(data, 1)) {
    wxAlphaPixelData::Iterator p = row;
    for (int x = 0; x < cov.width; ++x, ++p) {
      const int a = int(cov.values[size_t(y) * cov.width + x]);
      p.Alpha() = a;
      p.Red() = a ? colour.Red() : 0;
      p.Green() = a ? colour.Green() : 0;
      p.Blue() = a ? colour.Blue() : 0;
    }
  }
  bitmap = out;
}
