#pragma once
// Value records that parameters hand to controls and to filters.

#include <cstdint>

// A colour as the host's colour picker returns it: 20 bytes, the same in memory and in records.
struct ExtColor {
  uint16_t preview[4];     // RGB preview 0..255, then a fourth value that is 0
  uint16_t components[4];  // components in the colour model; unused ones are 0
  int32_t model;           // 0 RGB, 1 CMYK, 2 Gray, 3 LAB
};
static_assert(sizeof(ExtColor) == 20, "ExtColor is a stored 20-byte layout");

// A lookup table: count elements of elementSize bytes. The elements are allocated with malloc
// and released with free on both sides of the filter interface.
struct tavLUT {
  int32_t count;
  int32_t elementSize;
  void* elements;
};

// An entry of the static table of embedded images; never freed.
struct _tavBitmapHandle {
  int32_t id;
  const unsigned char* bmpData;  // a whole BMP file
  int32_t byteCount;
};

// The leading fields of a histogram: channel 0 (red, green and blue together), 1 red, 2 green,
// 3 blue; pointers beyond the channel count are unused.
struct HistogramRecord {
  int32_t channels;  // 0..4
  int32_t bins;
  double* channel[4];
};
