// The embedded bitmap table: complete BMP files that filters hand to the host as bitmap-handle
// parameters. Entries are static and never freed; the last entry has a null data pointer.
// Each entry's byte count is the whole file's length.
#ifndef TAV_EMBEDDED_BITMAPS_H
#define TAV_EMBEDDED_BITMAPS_H

#include "ParamValueTypes.h"

const _tavBitmapHandle* tavEmbeddedBitmaps();

#endif  // TAV_EMBEDDED_BITMAPS_H
