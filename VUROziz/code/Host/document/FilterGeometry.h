// The host's rectangles, sizes and points in this system's (x, y, width, height) form.
// The filter record carries them twice: 16-bit fields in the record and 32-bit fields in the
// optional big-document record. Filter rect, image size, whole size and float position are read
// from the 32-bit fields whenever the host offers them; the in, out and mask rects use them only
// once the plug-in has said it uses 32-bit coordinates. A 16-bit field is written truncated to
// 16 bits and read sign-extended, as the host stores it.
#ifndef VUROZIZ_FILTER_GEOMETRY_H
#define VUROZIZ_FILTER_GEOMETRY_H

#include <wx/gdicmn.h>

#include "pl/filter_abi.h"

#include "tavImage.h"

// Host rectangle accessors.
void SetUse32BitCoordinates(FilterRecord* record, bool use);
void SetHostInRect(FilterRecord* record, const tavRect* rect);
void SetHostOutRect(FilterRecord* record, const tavRect* rect);
void SetHostMaskRect(FilterRecord* record, const tavRect* rect);
tavRect GetHostInRect(const FilterRecord* record);
tavRect GetHostOutRect(const FilterRecord* record);
tavRect GetHostMaskRect(const FilterRecord* record);
tavRect GetHostFilterRect(const FilterRecord* record);
tavSize GetHostImageSize(const FilterRecord* record);
tavSize GetHostWholeSize(const FilterRecord* record);
tavPoint GetHostFloatCoord(const FilterRecord* record);
// Sets the in, out and mask rectangles empty: the host then has nothing more to hand over.
void EmptyHostRects(FilterRecord* record);

// Conversions between the toolkit's geometry and the filter interface's, in both directions.
// Divisions truncate toward zero; "down" sizes round up so a partial pixel still counts.
void CopySize(wxSize* dst, const tavSize* src);
void CopySize(tavSize* dst, const wxSize* src);
void ScaleSizeDown(wxSize* dst, const tavSize* src, int f);
void ScaleSizeDown(tavSize* dst, const wxSize* src, int f);
void ScaleSizeUp(wxSize* dst, const tavSize* src, int f);
void ScaleSizeUp(tavSize* dst, const wxSize* src, int f);
void CopyRect(wxRect* dst, const tavRect* src);
void CopyRect(tavRect* dst, const wxRect* src);
void ScaleRectDown(wxRect* dst, const tavRect* src, int f);
void ScaleRectDown(tavRect* dst, const wxRect* src, int f);
void ScaleRectUp(wxRect* dst, const tavRect* src, int f);
void ScaleRectUp(tavRect* dst, const wxRect* src, int f);
void CopyPoint(wxPoint* dst, const tavPoint* src);
void CopyPoint(tavPoint* dst, const wxPoint* src);

// Colour model (0 RGB, 1 CMYK, 2 grey, 3 Lab) to the image colour mode (1, 4, 2, 5); -1 for any
// other model. Writes nothing when out is null.
void MapImageMode(int* out, int model);

#endif
