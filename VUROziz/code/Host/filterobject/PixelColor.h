// Pixel colour sampling of images and the wrappers of the host's colour services.
#ifndef TAV_PIXEL_COLOR_H
#define TAV_PIXEL_COLOR_H

#include <cstdint>

#include "pl/filter_abi.h"
#include "tavImage.h"

// Mean colour of the (2 trunc(radius) + 1)^2 window around point, each plane / 255 (24-bit) or
// / 65535 (48-bit). Positions outside the image read the nearest pixel inside it, so at a border
// the edge pixels count several times. out is always written: (0, 0, 0) for a radius of -1 or
// less (or not a number), and for the refusals below. Returns 0; 83 for an image that is not
// three planes of 24 or 48 bits per pixel (a grey image has no green or blue to read); 80 when a
// window position lies in a part of the image that no tile holds. Radii above 1048576 count as
// that; sums are 64-bit.
int32_t tavImageGetPixelColor(_tavImage* image, const tavPoint* point, tavColor* out, double radius);

// Converts colour in place from sourceSpace to resultSpace through the record's colour services
// (spaces: 0 RGB, 2 CMYK, 3 Lab, 4 grey). -1715 when the record, its colour services or the
// array is missing, with nothing called; otherwise 0, with the components as the host left them.
int32_t ConvertHostColor(FilterRecord* record, int16_t sourceSpace, int16_t resultSpace, int16_t colour[4]);
// The same, and the host procedure's own answer in *hostResult (left alone when nothing was
// called): the wrapper above reports 0 even when the host failed and left the components as they
// were, which a caller that shows the colour must not take for a converted colour.
int32_t ConvertHostColor(FilterRecord* record, int16_t sourceSpace, int16_t resultSpace, int16_t colour[4],
                         int16_t* hostResult);

// The host's colour of document point (x, y) in space, into out. Results as ConvertHostColor.
int32_t SampleHostColor(FilterRecord* record, int16_t space, const int32_t point[2], int16_t out[4]);

#endif  // TAV_PIXEL_COLOR_H
