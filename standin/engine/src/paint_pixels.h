// Painting a plug-in's pixel map into the drawing context it hands to displayPixels.
#pragma once

#include <cstdint>

#include "pl/filter_abi.h"

namespace standin {

// Paints the part of srcRect inside the map's bounds into the cairo context `cairo` (the toolkit's
// native context of the plug-in's target), the rectangle's top-left corner at (dstCol, dstRow) of
// the target. Only RGB 8-bit maps are painted. False when nothing was painted: no context, a map
// it cannot read, or no cairo in the process.
bool PaintPixelMap(const PixelMap& map, const VRect& srcRect, int32_t dstRow, int32_t dstCol, void* cairo);

}  // namespace standin
