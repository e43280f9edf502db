// The kit's shared pictures, made from the generated XPM data on first use (after the toolkit has
// started) and released when the toolkit cleans up, so no toolkit object outlives it.
#pragma once

#include <cstddef>

#include <wx/bitmap.h>
#include <wx/image.h>

namespace KitArt {

// A plain XPM picture (its "None" colour becomes the mask).
const wxBitmap& Bitmap(const char* const* xpm);
// A plain XPM picture as an image (for pixel reads of middle columns).
const wxImage& Image(const char* const* xpm);
// A two-tone XPM picture through CreateTwoToneAlphaBitmap with opacity 1.0.
const wxBitmap& TwoTone(const char* const* xpm);

// Drops every cached picture; runs when the toolkit cleans up.
void Release();
// Number of cached pictures (for tests).
std::size_t CachedCount();

}  // namespace KitArt
