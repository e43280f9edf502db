/*
 * Moves rectangles, sizes and points between the host's record and the program's own types, and
 * scales them by whole factors. The record may carry a second structure with 32-bit fields beside
 * its 16-bit ones. The in, out and mask rectangles use it only after SetUse32BitCoordinates has
 * switched it on, so that call must precede them; the filter rectangle, the sizes and the float
 * coordinate use it whenever it is present. Host rectangles store four edges, while tavRect stores
 * an origin and a size.
 */
#include "FilterGeometry.h"

namespace {

bool BigDocumentOffered(const FilterRecord* record) { return record->bigDocumentData != nullptr; }

bool BigDocumentInUse(const FilterRecord* record) {
  return record->bigDocumentData != nullptr && record->bigDocumentData->PluginUsing32BitCoordinates != 0;
}

// The host keeps 16-bit fields; larger values wrap, exactly as the host would store them.
int16_t Truncate16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

// Edges top 10, left 20, bottom 110, right 220 become x 20, y 10, width 200, height 100.
tavRect FromHost(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  return tavRect{left, top, right - left, bottom - top};
}

VRect ToHost32(const tavRect& r) { return VRect{r.y, r.x, r.y + r.h, r.x + r.w}; }

// The edges are summed in 32 bits and then cut to 16, so a right edge of 40000 is stored as
// -25536.
Rect16 ToHost16(const tavRect& r) {
  return Rect16{Truncate16(r.y), Truncate16(r.x), Truncate16(r.y + r.h), Truncate16(r.x + r.w)};
}

tavRect FromRect16(const Rect16& r) { return FromHost(r.top, r.left, r.bottom, r.right); }
tavRect FromVRect(const VRect& r) { return FromHost(r.top, r.left, r.bottom, r.right); }

// The two member pointers name the same rectangle in its 16-bit and 32-bit form. Only the form in
// use is written; the other keeps its old value.
void SetRect(FilterRecord* record, const tavRect* rect, Rect16 FilterRecord::*field16,
             VRect BigDocumentStruct::*field32) {
  if (BigDocumentInUse(record))
    record->bigDocumentData->*field32 = ToHost32(*rect);
  else
    record->*field16 = ToHost16(*rect);
}

// Makes the same choice as SetRect, so a rectangle reads back from the form it was written to as
// long as the switch has not changed in between.
tavRect GetRect(const FilterRecord* record, Rect16 FilterRecord::*field16, VRect BigDocumentStruct::*field32) {
  return BigDocumentInUse(record) ? FromVRect(record->bigDocumentData->*field32) : FromRect16(record->*field16);
}

// Tests for the structure's presence, not the switch, so sizes do not depend on
// SetUse32BitCoordinates. The host's h is the width and v the height.
tavSize GetSize(const FilterRecord* record, Point16 FilterRecord::*field16, VPoint BigDocumentStruct::*field32) {
  if (BigDocumentOffered(record)) {
    const VPoint& p = record->bigDocumentData->*field32;
    return tavSize{p.h, p.v};
  }
  const Point16& p = record->*field16;
  return tavSize{p.h, p.v};
}

// Rounds up for v of zero or more and a positive f: 101 by 4 is 104 / 4 = 26, and 0 stays 0.
int32_t DivUp(int32_t v, int f) { return (v + f - 1) / f; }

}  // namespace

// Does nothing when the host supplies no 32-bit structure; the 16-bit fields then stay in use.
void SetUse32BitCoordinates(FilterRecord* record, bool use) {
  if (BigDocumentOffered(record)) record->bigDocumentData->PluginUsing32BitCoordinates = use ? 1 : 0;
}

void SetHostInRect(FilterRecord* record, const tavRect* rect) {
  SetRect(record, rect, &FilterRecord::inRect, &BigDocumentStruct::inRect32);
}
void SetHostOutRect(FilterRecord* record, const tavRect* rect) {
  SetRect(record, rect, &FilterRecord::outRect, &BigDocumentStruct::outRect32);
}
void SetHostMaskRect(FilterRecord* record, const tavRect* rect) {
  SetRect(record, rect, &FilterRecord::maskRect, &BigDocumentStruct::maskRect32);
}

// Clears the rectangles in whichever form is in use at the time of the call.
void EmptyHostRects(FilterRecord* record) {
  const tavRect empty{0, 0, 0, 0};
  SetHostOutRect(record, &empty);
  SetHostInRect(record, &empty);
  SetHostMaskRect(record, &empty);
}

tavRect GetHostInRect(const FilterRecord* record) {
  return GetRect(record, &FilterRecord::inRect, &BigDocumentStruct::inRect32);
}
tavRect GetHostOutRect(const FilterRecord* record) {
  return GetRect(record, &FilterRecord::outRect, &BigDocumentStruct::outRect32);
}
tavRect GetHostMaskRect(const FilterRecord* record) {
  return GetRect(record, &FilterRecord::maskRect, &BigDocumentStruct::maskRect32);
}

tavRect GetHostFilterRect(const FilterRecord* record) {
  return BigDocumentOffered(record) ? FromVRect(record->bigDocumentData->filterRect32)
                                    : FromRect16(record->filterRect);
}

tavSize GetHostImageSize(const FilterRecord* record) {
  return GetSize(record, &FilterRecord::imageSize, &BigDocumentStruct::imageSize32);
}

tavSize GetHostWholeSize(const FilterRecord* record) {
  return GetSize(record, &FilterRecord::wholeSize, &BigDocumentStruct::wholeSize32);
}

// Borrows GetSize for the choice of field; the width it returns is the horizontal coordinate and
// the height the vertical one.
tavPoint GetHostFloatCoord(const FilterRecord* record) {
  const tavSize s = GetSize(record, &FilterRecord::floatCoord, &BigDocumentStruct::floatCoord32);
  return tavPoint{s.width, s.height};
}

void CopySize(wxSize* dst, const tavSize* src) { *dst = wxSize(src->width, src->height); }
void CopySize(tavSize* dst, const wxSize* src) { *dst = tavSize{src->x, src->y}; }

// Rounding up keeps a partly filled last column or row: 101 x 50 at factor 4 becomes 26 x 13.
void ScaleSizeDown(wxSize* dst, const tavSize* src, int f) {
  *dst = wxSize(DivUp(src->width, f), DivUp(src->height, f));
}
void ScaleSizeDown(tavSize* dst, const wxSize* src, int f) { *dst = tavSize{DivUp(src->x, f), DivUp(src->y, f)}; }
void ScaleSizeUp(wxSize* dst, const tavSize* src, int f) { *dst = wxSize(src->width * f, src->height * f); }
void ScaleSizeUp(tavSize* dst, const wxSize* src, int f) { *dst = tavSize{src->x * f, src->y * f}; }

void CopyRect(wxRect* dst, const tavRect* src) { *dst = wxRect(src->x, src->y, src->w, src->h); }
void CopyRect(tavRect* dst, const wxRect* src) { *dst = tavRect{src->x, src->y, src->width, src->height}; }

// The origin is divided toward zero and the size is rounded up, each on its own: x 5, width 6 at
// factor 4 gives x 1, width 2.
void ScaleRectDown(wxRect* dst, const tavRect* src, int f) {
  *dst = wxRect(src->x / f, src->y / f, DivUp(src->w, f), DivUp(src->h, f));
}
void ScaleRectDown(tavRect* dst, const wxRect* src, int f) {
  *dst = tavRect{src->x / f, src->y / f, DivUp(src->width, f), DivUp(src->height, f)};
}
// Plain multiplication, so scaling down and up again need not restore the original: a width of 101
// at factor 4 goes to 26 and comes back as 104.
void ScaleRectUp(wxRect* dst, const tavRect* src, int f) {
  *dst = wxRect(src->x * f, src->y * f, src->w * f, src->h * f);
}
void ScaleRectUp(tavRect* dst, const wxRect* src, int f) {
  *dst = tavRect{src->x * f, src->y * f, src->width * f, src->height * f};
}

void CopyPoint(wxPoint* dst, const tavPoint* src) { *dst = wxPoint(src->x, src->y); }
void CopyPoint(tavPoint* dst, const wxPoint* src) { *dst = tavPoint{src->x, src->y}; }

// Translates by table position: 0 to 1, 1 to 4, 2 to 2 and 3 to 5. A model outside 0 to 3 gives
// -1, so callers can tell it from a mapped mode; a null out is ignored.
void MapImageMode(int* out, int model) {
  if (out == nullptr) return;
  static const int kModes[] = {1, 4, 2, 5};
  *out = (model >= 0 && model < 4) ? kModes[model] : -1;
}
