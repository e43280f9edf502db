// Image files: PNG through libpng, TIFF through libtiff.
//   PNG:  read 1..16-bit grey, grey + alpha, RGB, RGBA and palette (expanded to 8 bits);
//         write 8/16-bit grey, grey + alpha, RGB, RGBA. The eXIf chunk is kept.
//   TIFF: read and write 8/16-bit grey, grey + alpha, RGB, RGBA, CMYK (separated, optional
//         alpha) and CIELab; strips, contiguous or separate planes. Written in contiguous strips of
//         about 256 KiB, coded as WriteOptions asks.
// 16-bit file values map to host values with FileToHost16 and back with HostToFile16.
// Every failure (missing or unreadable file, unsupported depth or mode) throws DataError with
// a message naming the file; nothing is written on failure.
#ifndef STANDIN_IMAGE_IO_H
#define STANDIN_IMAGE_IO_H

#include <string>

#include "standin/colour.h"
#include "standin/image.h"
#include "standin/output_files.h"

namespace standin {

// The largest image read by default: 300 megapixels (a 16-bit CMYK image with alpha of this
// size takes 3 GB in the host's planes).
constexpr int64_t kDefaultMaxPixels = 300000000;

struct ReadOptions {
  // Images declaring more pixels are refused before anything is allocated; 0 for no limit.
  int64_t maxPixels = kDefaultMaxPixels;
};

// Detects the format from the file's first bytes. Only a regular file is read (through links): a
// pipe, a FIFO, a device, a socket or a folder is refused, naming what it is, without a byte read
// and without waiting for a FIFO's writer. A read that fails is said with the system's reason,
// never as a fault of the format.
Document ReadImageFile(const std::string& path, const ReadOptions& options = {});

// False with a message (into message, size bytes) when width x height exceeds maxPixels.
bool CheckPixelLimit(uint32_t width, uint32_t height, int64_t maxPixels, char* message, size_t size);

struct WriteOptions {
  // Keep CMYK and Lab in the file (TIFF only); otherwise a PNG receives RGB and a TIFF
  // receives Lab as RGB. CMYK always stays CMYK in a TIFF.
  bool keepMode = false;
  ColourMaths maths = ColourMaths::kStandard;
  // PNG is written at zlib's fastest level; this asks for its smallest files (much slower).
  // The pixels read back identically either way.
  bool smallestPng = false;
  // A TIFF's coding, as libtiff's COMPRESSION_ and PREDICTOR_ codes (a Document's tiffCompression
  // and tiffPredictor). Lossless codecs this libtiff writes are kept (deflate is written as
  // COMPRESSION_ADOBE_DEFLATE); 0 and every other codec give LZW. The predictor is kept only for
  // codecs that take one and only when horizontal.
  uint16_t tiffCompression = 0;
  uint16_t tiffPredictor = 1;
};

// Format by extension: .png, .tif, .tiff (any case). Written to a temporary file, synced, then renamed.
void WriteImageFile(const std::string& path, const Image& image, const WriteOptions& options = {});
// Throws DataError when path names no format the host writes, or one that cannot hold an image of
// this colour kind with these options, or a TIFF at a path that leads to a device or a FIFO (a TIFF
// is written by going back into it): the checks WriteImageFile makes, before there is an image.
void CheckImageOutput(const std::string& path, PlColourKind colour, const WriteOptions& options);
// Writes the image into output `index` of outputs through its descriptor: its staged temporary
// (renamed by outputs.Commit()), or the device or FIFO at its path.
void WriteImageStaged(OutputSet& outputs, size_t index, const Image& image, const WriteOptions& options);

// A selection mask file: a grey image of the document's size (16-bit is reduced to 8).
// Throws DataError for another size or mode, or a mask that selects nothing.
Selection ReadSelectionFile(const std::string& path, int32_t width, int32_t height, const ReadOptions& options = {});
// Bounds of the non-zero samples of an 8-bit mask; empty (all 0) when there are none.
VRect MaskBounds(const Plane& mask);

}  // namespace standin

#endif  // STANDIN_IMAGE_IO_H
