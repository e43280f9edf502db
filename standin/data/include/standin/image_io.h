// Image files: PNG through libpng, TIFF through libtiff.
//   PNG:  read 1..16-bit grey, grey + alpha, RGB, RGBA and palette (expanded to 8 bits);
//         write 8/16-bit grey, grey + alpha, RGB, RGBA. The eXIf chunk is kept.
//   TIFF: read and write 8/16-bit grey, grey + alpha, RGB, RGBA, CMYK (separated, optional
//         alpha) and CIELab; strips, contiguous or separate planes.
// 16-bit file values map to host values with FileToHost16 and back with HostToFile16.
// Every failure (missing or unreadable file, unsupported depth or mode) throws DataError with
// a message naming the file; nothing is written on failure.
#ifndef STANDIN_IMAGE_IO_H
#define STANDIN_IMAGE_IO_H

#include <string>

#include "standin/colour.h"
#include "standin/image.h"

namespace standin {

// Detects the format from the file's first bytes.
Document ReadImageFile(const std::string& path);

struct WriteOptions {
  // Keep CMYK and Lab in the file (TIFF only); otherwise a PNG receives RGB and a TIFF
  // receives Lab as RGB. CMYK always stays CMYK in a TIFF.
  bool keepMode = false;
  ColourMaths maths = ColourMaths::kStandard;
};

// Format by extension: .png, .tif, .tiff (any case). Written to a temporary file, then renamed.
void WriteImageFile(const std::string& path, const Image& image, const WriteOptions& options = {});

// A selection mask file: a grey image of the document's size (16-bit is reduced to 8).
// Throws DataError for another size or mode, or a mask that selects nothing.
Selection ReadSelectionFile(const std::string& path, int32_t width, int32_t height);
// Bounds of the non-zero samples of an 8-bit mask; empty (all 0) when there are none.
VRect MaskBounds(const Plane& mask);

}  // namespace standin

#endif  // STANDIN_IMAGE_IO_H
