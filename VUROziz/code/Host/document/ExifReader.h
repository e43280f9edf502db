// Reading single tags out of a TIFF-structured EXIF block. The block comes from the user's
// image file, so every offset and count in it is checked against the block's length.
#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

namespace tav {

enum ExifTag : int {
    kExifTagModel = 272,
    kExifTagExifIFD = 34665,
    kExifTagISOSpeedRatings = 34855,
};

enum ExifType : int {
    kExifByte = 1,
    kExifAscii = 2,
    kExifShort = 3,
    kExifLong = 4,
    kExifRational = 5,
    kExifUndefined = 7,
    kExifSLong = 9,
    kExifSRational = 10,
};

}  // namespace tav

// The text of the tag in the block; "" when the block is malformed or lacks the tag. The
// first IFD and its chain are searched first, then the Exif sub-IFD; the first entry wins.
wxString GetExifTagText(const uint8_t* block, size_t length, int tag);

// The text of one entry's values. valueField points at the entry's 4-byte value field
// inside block.
wxString FormatExifValue(int type, uint32_t count, const uint8_t* valueField, bool bigEndian,
                         const uint8_t* block, size_t length);

// Bytes in the 8-bit encoding of the current locale, or Latin-1 where that fails.
wxString DecodeEightBit(const char* bytes, size_t length);
