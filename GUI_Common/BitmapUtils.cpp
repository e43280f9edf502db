/*
 * Creates and edits alpha bitmaps pixel by pixel. The builders load their XPM pictures as images,
 * make a transparent target of the right size and write each pixel through Store, which converts
 * from premultiplied to straight alpha. The target is replaced even on failure: it becomes invalid
 * when the colour picture cannot be loaded, and stays transparent when only a later check fails.
 * ApplyAlphaMask and ClearBitmap work in place instead and leave an invalid bitmap alone.
 */
#include "BitmapUtils.h"

#include <algorithm>

#include <wx/rawbmp.h>

#include "KitPixels.h"

namespace {

using kitpx::Pixel;

// Returns the values as stored, so a caller must convert them to premultiplied form before doing
// work that ends in Store.
Pixel Read(wxAlphaPixelData::Iterator& p) { return {p.Red(), p.Green(), p.Blue(), p.Alpha()}; }
void Store(wxAlphaPixelData::Iterator& p, const Pixel& premultiplied) {
  const Pixel s = kitpx::ToStraight(premultiplied);
  p.Red() = s.r;
  p.Green() = s.g;
  p.Blue() = s.b;
  p.Alpha() = s.a;
}

// A fresh, fully transparent 32-bit bitmap.
wxBitmap NewAlphaBitmap(int w, int h) {
  wxBitmap b;
  if (w <= 0 || h <= 0) return b;
  b.Create(w, h, 32);
  b.UseAlpha();
  wxAlphaPixelData data(b);
  if (!data) return b;
  wxAlphaPixelData::Iterator row(data);
  for (int y = 0; y < h; ++y, row.OffsetY(data, 1)) {
    // The row iterator stays at the first column while a copy walks along the line; moving the row
    // iterator itself would make OffsetY start from the wrong column.
    wxAlphaPixelData::Iterator p = row;
    for (int x = 0; x < w; ++x, ++p) p.Red() = p.Green() = p.Blue() = p.Alpha() = 0;
  }
  return b;
}

wxImage FromXpm(const char* const* xpm) { return xpm ? wxImage(xpm) : wxImage(); }

}  // namespace

void BitmapHelper::ImageToBitmap(wxBitmap& out, const wxImage& image, const wxRect&) { out = wxBitmap(image); }

void CreateTwoToneAlphaBitmap(wxBitmap& target, const char* const* xpm, double opacity) {
  const wxImage src = FromXpm(xpm);
  target = NewAlphaBitmap(src.IsOk() ? src.GetWidth() : 0, src.IsOk() ? src.GetHeight() : 0);
  if (!src.IsOk() || !target.IsOk()) return;
  wxAlphaPixelData out(target);
  if (!out) return;
  wxAlphaPixelData::Iterator row(out);
  for (int y = 0; y < src.GetHeight(); ++y, row.OffsetY(out, 1)) {
    wxAlphaPixelData::Iterator p = row;
    // Only red and blue carry information in a two-tone picture; green is not read.
    for (int x = 0; x < src.GetWidth(); ++x, ++p) Store(p, kitpx::TwoTone(src.GetRed(x, y), src.GetBlue(x, y), opacity));
  }
}

void CreateAlphaBitmapFromMask(wxBitmap& target, const char* const* imageXpm, const char* const* maskXpm) {
  const wxImage image = FromXpm(imageXpm), mask = FromXpm(maskXpm);
  target = NewAlphaBitmap(image.IsOk() ? image.GetWidth() : 0, image.IsOk() ? image.GetHeight() : 0);
  if (!image.IsOk() || !mask.IsOk() || !target.IsOk()) return;
  // A mask smaller than the picture would be read outside: leave the result transparent.
  if (mask.GetWidth() < image.GetWidth() || mask.GetHeight() < image.GetHeight()) return;
  wxAlphaPixelData out(target);
  if (!out) return;
  wxAlphaPixelData::Iterator row(out);
  for (int y = 0; y < image.GetHeight(); ++y, row.OffsetY(out, 1)) {
    wxAlphaPixelData::Iterator p = row;
    // A mask larger than the picture is read from its top left corner and the rest is ignored.
    for (int x = 0; x < image.GetWidth(); ++x, ++p)
      Store(p, kitpx::Masked(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y), mask.GetRed(x, y)));
  }
}

void CreateStretchedTwoToneBitmap(wxBitmap& target, int width, const char* const* leftXpm,
                                  const char* const* middleXpm, const char* const* rightXpm) {
  const wxImage left = FromXpm(leftXpm), middle = FromXpm(middleXpm), right = FromXpm(rightXpm);
  if (!left.IsOk() || !middle.IsOk() || !right.IsOk()) {
    // A size of zero gives an invalid bitmap, so the target does not keep an earlier picture.
    target = NewAlphaBitmap(0, 0);
    return;
  }
  const int h = middle.GetHeight();
  const int lw = left.GetWidth(), rw = right.GetWidth();
  width = std::max(width, lw + rw);
  target = NewAlphaBitmap(width, h);
  // The middle picture sets the height. Caps shorter than that would be read outside, so the
  // result stays transparent; taller ones lose their lower rows.
  if (!target.IsOk() || left.GetHeight() < h || right.GetHeight() < h) return;
  wxAlphaPixelData out(target);
  if (!out) return;
  wxAlphaPixelData::Iterator row(out);
  for (int y = 0; y < h; ++y, row.OffsetY(out, 1)) {
    wxAlphaPixelData::Iterator p = row;
    for (int x = 0; x < width; ++x, ++p) {
      const wxImage* src = &middle;
      // Every middle pixel comes from column 0. With a width of 50 and caps of 6 and 8, x from 0
      // to 5 reads the left cap, 6 to 41 this column, and 42 to 49 columns 0 to 7 of the right
      // cap.
      int sx = 0;
      if (x < lw) {
        src = &left;
        sx = x;
      } else if (x >= width - rw) {
        src = &right;
        sx = x - (width - rw);
      }
      Store(p, kitpx::TwoTone(src->GetRed(sx, y), src->GetBlue(sx, y), 1.0));
    }
  }
}

void ApplyAlphaMask(wxBitmap& bitmap, const unsigned char* mask, int x, int y, int width, int height, int stride) {
  if (!bitmap.IsOk()) return;
  // Clipping also handles negative origins: x = -3 with width 10 becomes x = 0 with width 7.
  const wxRect r = wxRect(x, y, width, height).Intersect(wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()));
  if (r.IsEmpty()) return;
  wxAlphaPixelData data(bitmap);
  if (!data) return;
  wxAlphaPixelData::Iterator row(data);
  row.MoveTo(data, r.x, r.y);
  for (int j = 0; j < r.height; ++j, row.OffsetY(data, 1)) {
    wxAlphaPixelData::Iterator p = row;
    for (int i = 0; i < r.width; ++i, ++p) {
      Pixel v = kitpx::ToPremultiplied(Read(p));
      if (mask) {
        // Indexed by bitmap position, not by position in the rectangle, so clipping does not shift
        // the mask. The caller's buffer must reach the last row and column of the clipped
        // rectangle.
        const int m = mask[size_t(r.y + j) * size_t(stride) + size_t(r.x + i)];
        // The old alpha is not passed on; it counts only through the premultiplied colour.
        v = kitpx::Masked(v.r, v.g, v.b, m);
      } else {
        // Half transparent white, stored as 255 with alpha 128, therefore turns into opaque grey
        // 128.
        v.a = 255;  // the premultiplied colours stay
      }
      Store(p, v);
    }
  }
}

void ClearBitmap(wxBitmap& bitmap) {
  if (!bitmap.IsOk()) return;
  wxAlphaPixelData data(bitmap);
  if (!data) return;
  wxAlphaPixelData::Iterator row(data);
  for (int y = 0; y < bitmap.GetHeight(); ++y, row.OffsetY(data, 1)) {
    wxAlphaPixelData::Iterator p = row;
    for (int x = 0; x < bitmap.GetWidth(); ++x, ++p) p.Red() = p.Green() = p.Blue() = p.Alpha() = 0;
  }
}
