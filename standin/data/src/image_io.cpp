#include "standin/image_io.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <png.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include "standin/error.h"
#include "standin/output_files.h"

namespace standin {

namespace {

// ----------------------------------------------------------------------------- shared

std::string Lower(std::string s) {
  for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

std::string Extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot));
}

void CheckImage(const Image& image) {
  const bool ok = (image.bits == 8 || image.bits == 16) &&
                  int(image.planes.size()) == image.ColourPlanes() && image.width > 0 &&
                  image.height > 0;
  if (!ok) throw DataError("cannot write an empty or inconsistent image");
  auto fits = [&](const Plane& p) {
    return p.width() == image.width && p.height() == image.height && p.bits() == image.bits;
  };
  for (const Plane& p : image.planes)
    if (!fits(p)) throw DataError("cannot write an image whose planes differ in size or depth");
  if (image.alpha && !fits(*image.alpha))
    throw DataError("cannot write an image whose alpha differs in size or depth");
}

// Interleaved file samples -> planes. get(row, x, sample) gives the host value.
template <typename Get>
void FillImage(Image& image, int colourPlanes, bool alpha, Get get) {
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      for (int p = 0; p < colourPlanes; ++p) image.planes[size_t(p)].Set(x, y, get(y, x, p));
      if (alpha) image.alpha->Set(x, y, get(y, x, colourPlanes));
    }
}

// ----------------------------------------------------------------------------- PNG

// libpng reports errors by longjmp: the functions that call it hold no C++ objects with
// destructors, and everything they fill lives in the caller.
struct PngJob {
  // Reading
  Document* doc = nullptr;
  int64_t maxPixels = 0;
  SampleBytes* interlaced = nullptr;  // the whole image, for interlaced files only
  std::vector<png_bytep>* rows = nullptr;  // its rows
  std::vector<uint8_t>* row = nullptr;
  // Writing
  const Image* image = nullptr;
  int compressionLevel = 1;
  std::FILE* file = nullptr;
  int writeErrno = 0;  // why a write failed (a full disk or device), for the message
  int readErrno = 0;   // why a read failed (an I/O error), for the message
  // Both
  uint32_t width = 0, height = 0;
  int channels = 0, bitDepth = 0, colorType = 0;
  char error[256] = "";
};

void PngError(png_structp png, png_const_charp message) {
  PngJob* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->error, sizeof job->error, "%s", message);
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// Makes the caller's image and buffers; false (with job->error set) when the size is refused or
// memory runs out.
bool PreparePngTarget(PngJob* job, size_t rowBytes, bool interlaced) {
  if (!CheckPixelLimit(job->width, job->height, job->maxPixels, job->error, sizeof job->error)) return false;
  try {
    const bool grey = job->channels <= 2;
    const bool alpha = job->channels == 2 || job->channels == 4;
    job->doc->layer = Image::MakeUninitialised(int32_t(job->width), int32_t(job->height), job->bitDepth == 16 ? 16 : 8,
                                               grey ? kPlColourGrey : kPlColourRGB, alpha);
    if (interlaced) {
      job->interlaced->resize(rowBytes * job->height);
      job->rows->resize(job->height);
    } else
      job->row->resize(rowBytes);
    return true;
  } catch (const std::bad_alloc&) {
    std::snprintf(job->error, sizeof job->error, "out of memory for a %u x %u image", job->width, job->height);
  } catch (const DataError& e) {
    std::snprintf(job->error, sizeof job->error, "%s", e.what());
  }
  return false;
}

// One interleaved row of the file (16-bit samples already in native order) into the planes.
void StorePngRow(Image& image, int channels, int32_t y, const uint8_t* src) {
  const int colourPlanes = image.ColourPlanes();
  const size_t width = size_t(image.width);
  for (int s = 0; s < channels; ++s) {
    Plane& plane = s < colourPlanes ? image.planes[size_t(s)] : *image.alpha;
    uint8_t* dst = plane.Row(y);
    if (image.bits == 8) {
      for (size_t x = 0; x < width; ++x) dst[x] = src[x * size_t(channels) + size_t(s)];
    } else {
      const uint8_t* at = src + 2 * size_t(s);
      for (size_t x = 0; x < width; ++x, at += 2 * size_t(channels)) {
        uint16_t v;
        std::memcpy(&v, at, 2);
        v = FileToHost16(v);
        std::memcpy(dst + 2 * x, &v, 2);
      }
    }
  }
}

// The file's bytes to libpng; a read the system failed is told apart from a file that ends early.
void PngReadData(png_structp png, png_bytep data, png_size_t size) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  errno = 0;
  if (std::fread(data, 1, size, job->file) == size) return;
  if (std::ferror(job->file)) {
    job->readErrno = errno ? errno : EIO;
    png_error(png, std::strerror(job->readErrno));
  }
  png_error(png, "the file ends before its image does");
}

bool PngReadRaw(FILE* f, PngJob* job) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  job->file = f;
  png_set_read_fn(png, job, PngReadData);
  png_read_info(png, info);
  const int colorType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  // Checked on the declared size, before any transformation or buffer.
  job->width = png_get_image_width(png, info);
  job->height = png_get_image_height(png, info);
  if (!CheckPixelLimit(job->width, job->height, job->maxPixels, job->error, sizeof job->error)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_swap(png);  // native order
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  job->channels = png_get_channels(png, info);
  job->bitDepth = png_get_bit_depth(png, info);
  job->colorType = png_get_color_type(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  if (rowBytes < size_t(job->width) * size_t(job->channels) * size_t(job->bitDepth / 8) ||
      !PreparePngTarget(job, rowBytes, passes > 1)) {
    if (!job->error[0]) std::snprintf(job->error, sizeof job->error, "unexpected row size");
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  Image& image = job->doc->layer;
  if (passes > 1) {
    // Interlaced rows come back in seven passes; the last pass completes every row.
    std::vector<png_bytep>& rows = *job->rows;
    for (uint32_t y = 0; y < job->height; ++y) rows[y] = job->interlaced->data() + y * rowBytes;
    png_read_image(png, rows.data());
    for (uint32_t y = 0; y < job->height; ++y) StorePngRow(image, job->channels, int32_t(y), rows[y]);
  } else {
    for (uint32_t y = 0; y < job->height; ++y) {
      png_read_row(png, job->row->data(), nullptr);
      StorePngRow(image, job->channels, int32_t(y), job->row->data());
    }
  }
  png_read_end(png, info);
  png_uint_32 exifSize = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &exifSize, &exif) && exif && exifSize > 0)
    job->doc->exif.assign(exif, exif + exifSize);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

Document ReadPng(const std::string& path, FILE* f, const ReadOptions& options) {
  Document doc;
  SampleBytes interlaced;
  std::vector<png_bytep> rows;
  std::vector<uint8_t> row;
  PngJob job;
  job.rows = &rows;
  job.doc = &doc;
  job.maxPixels = options.maxPixels;
  job.interlaced = &interlaced;
  job.row = &row;
  if (!PngReadRaw(f, &job))
    throw DataError("cannot read " + path + ": " + (job.error[0] ? job.error : "not a valid PNG"));
  doc.path = path;
  return doc;
}

// One row of the planes, interleaved as the file holds it (16-bit big-endian).
void LoadPngRow(const Image& image, int channels, int32_t y, uint8_t* out) {
  const int colourPlanes = image.ColourPlanes();
  const size_t width = size_t(image.width);
  for (int s = 0; s < channels; ++s) {
    const Plane& plane = s < colourPlanes ? image.planes[size_t(s)] : *image.alpha;
    const uint8_t* src = plane.Row(y);
    if (image.bits == 8) {
      for (size_t x = 0; x < width; ++x) out[x * size_t(channels) + size_t(s)] = src[x];
    } else {
      uint8_t* at = out + 2 * size_t(s);
      for (size_t x = 0; x < width; ++x, at += 2 * size_t(channels)) {
        uint16_t h;
        std::memcpy(&h, src + 2 * x, 2);
        const uint16_t v = HostToFile16(h);
        at[0] = uint8_t(v >> 8);
        at[1] = uint8_t(v);
      }
    }
  }
}

void PngWriteData(png_structp png, png_bytep data, png_size_t size) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, size, job->file) != size) {
    job->writeErrno = errno;
    png_error(png, "Write Error");
  }
}

void PngFlushData(png_structp png) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (std::fflush(job->file) != 0) {
    job->writeErrno = errno;
    png_error(png, "Write Error");
  }
}

bool PngWriteRaw(FILE* f, PngJob* job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  job->file = f;
  png_set_write_fn(png, job, PngWriteData, PngFlushData);
  png_set_compression_level(png, job->compressionLevel);
  // The fast setting tries one row filter instead of all five (the adaptive choice costs more than
  // zlib's fastest level itself); the smallest setting keeps libpng's adaptive choice.
  if (job->compressionLevel < 9) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, job->width, job->height, job->bitDepth, job->colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < job->height; ++y) {
    LoadPngRow(*job->image, job->channels, int32_t(y), job->row->data());
    png_write_row(png, job->row->data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void WritePng(const std::string& path, const Image& image, const WriteOptions& options, std::FILE* f) {
  const bool grey = image.colour == kPlColourGrey;
  const int n = (grey ? 1 : 3) + (image.alpha ? 1 : 0);
  std::vector<uint8_t> row(size_t(image.width) * size_t(n) * size_t(image.bits / 8));
  PngJob job;
  job.image = &image;
  job.row = &row;
  job.channels = n;
  job.compressionLevel = options.smallestPng ? 9 : 1;
  job.width = uint32_t(image.width);
  job.height = uint32_t(image.height);
  job.bitDepth = image.bits;
  job.colorType = grey ? (image.alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                       : (image.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
  if (!PngWriteRaw(f, &job))
    throw DataError("cannot write " + path +
                    (job.writeErrno ? std::string(": ") + std::strerror(job.writeErrno)
                                    : job.error[0] ? std::string(": ") + job.error : ""));
}

// ----------------------------------------------------------------------------- TIFF

// The first error libtiff reported, and the module it named (often the file's own name).
thread_local std::string tTiffError, tTiffErrorModule;

void TiffError(const char* module, const char* format, va_list args) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, format, args);
  if (!tTiffError.empty()) return;
  tTiffError = buf;
  tTiffErrorModule = module ? module : "";
}
void TiffWarning(const char*, const char*, va_list) {}

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

void InstallTiffHandlers() {
  TIFFSetErrorHandler(TiffError);
  TIFFSetWarningHandler(TiffWarning);
  tTiffError.clear();
  tTiffErrorModule.clear();
}

// libtiff's reason for a failure on path; the file's name, as a module or before the words, is
// not said twice.
std::string TiffMessage(const std::string& path) {
  if (tTiffError.empty()) return "";
  std::string error = tTiffError;
  if (error.compare(0, path.size() + 2, path + ": ") == 0) error.erase(0, path.size() + 2);
  if (tTiffErrorModule.empty() || tTiffErrorModule == path) return ": " + error;
  return ": " + tTiffErrorModule + ": " + error;
}

// The largest single buffer libtiff may allocate for us (a strip or a scanline): far above any
// real file's, and a bound on what a forged strip size can make it reserve.
constexpr tmsize_t kTiffMaxSingleAlloc = tmsize_t(256) << 20;

// A TIFF read or written through an open descriptor, which it owns. libtiff says only "Write
// error" of a write that failed, and of a read that failed what it would of a file cut short
// ("Cannot read TIFF header"); the system's reason (a full disk, a failing one) is kept here for
// the message. Nothing is mapped: every read is the system's, whose failure is said, never a
// fault in mapped pages that would end the process.
struct TiffSink {
  int fd = -1;
  int writeErrno = 0;  // the first failure of a write, a seek or the close
  int readErrno = 0;   // the first failure of a read
};

tmsize_t TiffSinkRead(thandle_t handle, void* data, tmsize_t size) {
  TiffSink* sink = static_cast<TiffSink*>(handle);
  tmsize_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(sink->fd, static_cast<char*>(data) + done, size_t(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (!sink->readErrno) sink->readErrno = errno;
      return -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

tmsize_t TiffSinkWrite(thandle_t handle, void* data, tmsize_t size) {
  TiffSink* sink = static_cast<TiffSink*>(handle);
  const char* from = static_cast<const char*>(data);
  tmsize_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(sink->fd, from + done, size_t(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (!sink->writeErrno) sink->writeErrno = n < 0 ? errno : EIO;
      return done > 0 ? done : -1;
    }
    done += n;
  }
  return done;
}

toff_t TiffSinkSeek(thandle_t handle, toff_t offset, int whence) {
  TiffSink* sink = static_cast<TiffSink*>(handle);
  const off_t at = ::lseek(sink->fd, off_t(offset), whence);
  if (at < 0 && !sink->writeErrno) sink->writeErrno = errno;
  return at < 0 ? toff_t(-1) : toff_t(at);
}

int TiffSinkClose(thandle_t handle) {
  TiffSink* sink = static_cast<TiffSink*>(handle);
  const int fd = sink->fd;
  sink->fd = -1;
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR && !sink->writeErrno) sink->writeErrno = errno;
  return 0;
}

toff_t TiffSinkSize(thandle_t handle) {
  struct stat st;
  return ::fstat(static_cast<TiffSink*>(handle)->fd, &st) == 0 ? toff_t(st.st_size) : toff_t(0);
}

int TiffSinkMap(thandle_t, void**, toff_t*) { return 0; }
void TiffSinkUnmap(thandle_t, void*, toff_t) {}

// A TIFF for writing over sink's descriptor (closed with it, also when it cannot be opened).
TIFF* OpenTiffSink(TiffSink* sink, const std::string& name) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  TIFF* t = nullptr;
  if (opts) {
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kTiffMaxSingleAlloc);
    t = TIFFClientOpenExt(name.c_str(), "w", sink, TiffSinkRead, TiffSinkWrite, TiffSinkSeek, TiffSinkClose,
                          TiffSinkSize, TiffSinkMap, TiffSinkUnmap, opts);
    TIFFOpenOptionsFree(opts);
  }
  if (!t) TiffSinkClose(sink);
  return t;
}

struct TiffSampleMap {
  int bits = 8;
  bool invert = false;  // colour samples stored as ink or white-is-zero
  bool labAB = false;   // a* or b* of CIELab (signed)
};

inline uint16_t TiffToHost(uint32_t v, const TiffSampleMap& m) {
  if (m.bits == 8) {
    if (m.labAB) return uint16_t(int(int8_t(uint8_t(v))) + 128);
    return uint16_t(m.invert ? 255 - v : v);
  }
  if (m.labAB) {
    const double a = int16_t(uint16_t(v)) / 256.0;  // a* or b*
    const double h = (a + 128) * PL_MAX_SAMPLE16 / 255;
    return uint16_t(h <= 0 ? 0 : h >= PL_MAX_SAMPLE16 ? PL_MAX_SAMPLE16 : int(h + 0.5));
  }
  return FileToHost16(uint16_t(m.invert ? 65535 - v : v));
}

// One sample of every pixel of a scanline (stride samples apart) into a plane row.
void StoreTiffSamples(const uint8_t* line, size_t stride, size_t offset, uint32_t width, const TiffSampleMap& m,
                      uint8_t* dst) {
  if (m.bits == 8) {
    const uint8_t* at = line + offset;
    if (!m.invert && !m.labAB) {
      for (uint32_t x = 0; x < width; ++x) dst[x] = at[size_t(x) * stride];
    } else {
      for (uint32_t x = 0; x < width; ++x) dst[x] = uint8_t(TiffToHost(at[size_t(x) * stride], m));
    }
    return;
  }
  const uint8_t* at = line + 2 * offset;
  for (uint32_t x = 0; x < width; ++x, at += 2 * stride) {
    uint16_t u;
    std::memcpy(&u, at, 2);
    const uint16_t h = TiffToHost(u, m);
    std::memcpy(dst + 2 * size_t(x), &h, 2);
  }
}

bool TiffCodecPredicts(uint16_t compression) {
  return compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE ||
         compression == COMPRESSION_DEFLATE || compression == COMPRESSION_ZSTD || compression == COMPRESSION_LZMA;
}

// Reads the TIFF open at fd, which it owns (path names it in messages).
Document ReadTiff(const std::string& path, int fd, const ReadOptions& options) {
  InstallTiffHandlers();
  TiffSink source;  // outlives tif, which closes it
  source.fd = fd;
  TiffPtr tif;
  if (TIFFOpenOptions* opts = TIFFOpenOptionsAlloc()) {
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kTiffMaxSingleAlloc);
    tif.reset(TIFFClientOpenExt(path.c_str(), "r", &source, TiffSinkRead, TiffSinkWrite, TiffSinkSeek, TiffSinkClose,
                                TiffSinkSize, TiffSinkMap, TiffSinkUnmap, opts));
    TIFFOpenOptionsFree(opts);
  }
  // libtiff closes the descriptor with the file, and leaves it open when it cannot open one.
  if (!tif) TiffSinkClose(&source);
  // Why a read failed: the system's reason where a read of the file failed, else libtiff's.
  const auto failure = [&] {
    return source.readErrno ? ": " + std::string(std::strerror(source.readErrno)) : TiffMessage(path);
  };
  if (!tif) throw DataError("cannot read " + path + failure());
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, format = 1;
  uint16_t inkSet = INKSET_CMYK;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_INKSET, &inkSet);
  if (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric))
    throw DataError("cannot read " + path + ": no photometric interpretation");
  if (bits != 8 && bits != 16)
    throw DataError(path + ": unsupported depth of " + std::to_string(bits) + " bits per sample");
  if (format != SAMPLEFORMAT_UINT && !(photometric == PHOTOMETRIC_CIELAB && format == SAMPLEFORMAT_INT))
    throw DataError(path + ": unsupported sample format (only unsigned integers)");
  if (TIFFIsTiled(tif.get())) throw DataError(path + ": tiled TIFF images are not supported");
  if (width == 0 || height == 0 || width > uint32_t(kMaxImageSide) || height > uint32_t(kMaxImageSide))
    throw DataError(path + ": image size out of range");
  char limitMessage[256];
  if (!CheckPixelLimit(width, height, options.maxPixels, limitMessage, sizeof limitMessage))
    throw DataError("cannot read " + path + ": " + limitMessage);

  PlColourKind colour;
  switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: colour = kPlColourGrey; break;
    case PHOTOMETRIC_RGB: colour = kPlColourRGB; break;
    case PHOTOMETRIC_SEPARATED:
      if (inkSet != INKSET_CMYK) throw DataError(path + ": unsupported ink set (only CMYK)");
      colour = kPlColourCMYK;
      break;
    case PHOTOMETRIC_CIELAB: colour = kPlColourLab; break;
    default:
      throw DataError(path + ": unsupported colour mode (photometric " + std::to_string(photometric) + ")");
  }
  const int colourPlanes = ColourPlanesOf(colour);
  if (samples < colourPlanes)
    throw DataError(path + ": " + std::to_string(samples) + " samples per pixel is too few for its mode");
  const bool alpha = samples > colourPlanes;  // the first extra sample is the transparency

  const tmsize_t lineSize = TIFFScanlineSize(tif.get());
  const size_t bps = bits / 8;
  const size_t perPixel = planar == PLANARCONFIG_CONTIG ? samples : 1;
  if (lineSize <= 0 || uint64_t(lineSize) < uint64_t(width) * perPixel * bps || lineSize > kTiffMaxSingleAlloc)
    throw DataError("cannot read " + path + ": bad scanline size" + TiffMessage(path));
  Document doc;
  doc.path = path;
  doc.layer = Image::MakeUninitialised(int32_t(width), int32_t(height), bits, colour, alpha);
  uint16_t compression = COMPRESSION_NONE, predictor = PREDICTOR_NONE;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
  // Only these codecs keep a predictor (libtiff reads another codec's state for any other).
  if (TiffCodecPredicts(compression) && !TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PREDICTOR, &predictor))
    predictor = PREDICTOR_NONE;
  doc.tiffCompression = compression;
  doc.tiffPredictor = predictor;
  std::vector<uint8_t> line(static_cast<size_t>(lineSize));

  const bool invert = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_SEPARATED;
  const bool lab = colour == kPlColourLab;
  const int wanted = colourPlanes + (alpha ? 1 : 0);
  auto mapOf = [&](int s) {
    const bool isAlpha = s >= colourPlanes;
    return TiffSampleMap{bits, invert && !isAlpha, !isAlpha && lab && s > 0};
  };
  auto plane = [&](int s) -> Plane& { return s < colourPlanes ? doc.layer.planes[size_t(s)] : *doc.layer.alpha; };
  if (planar == PLANARCONFIG_CONTIG) {
    for (uint32_t y = 0; y < height; ++y) {
      if (TIFFReadScanline(tif.get(), line.data(), y, 0) < 0) throw DataError("cannot read " + path + failure());
      for (int s = 0; s < wanted; ++s)
        StoreTiffSamples(line.data(), samples, size_t(s), width, mapOf(s), plane(s).Row(int32_t(y)));
    }
  } else {
    for (int s = 0; s < wanted; ++s)
      for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif.get(), line.data(), y, uint16_t(s)) < 0)
          throw DataError("cannot read " + path + failure());
        StoreTiffSamples(line.data(), 1, 0, width, mapOf(s), plane(s).Row(int32_t(y)));
      }
  }
  return doc;
}

// Host value -> file sample, the inverse of TiffToHost.
inline uint16_t HostToTiff(uint16_t h, const TiffSampleMap& m) {
  if (m.bits == 8) {
    if (m.labAB) return uint16_t(uint8_t(int8_t(int(h) - 128)));
    return uint16_t(m.invert ? 255 - h : h);
  }
  if (m.labAB) {
    const double a = double(h) * 255 / PL_MAX_SAMPLE16 - 128;
    const double v = a * 256;
    const int i = v <= -32768 ? -32768 : v >= 32767 ? 32767 : int(v < 0 ? v - 0.5 : v + 0.5);
    return uint16_t(int16_t(i));
  }
  const uint16_t v = HostToFile16(h);
  return uint16_t(m.invert ? 65535 - v : v);
}

// One row of the planes, interleaved as the file holds it (16-bit samples in native order, which
// libtiff takes).
void LoadTiffRow(const Image& image, int32_t y, uint8_t* out) {
  const int colourPlanes = image.ColourPlanes();
  const size_t n = size_t(colourPlanes + (image.alpha ? 1 : 0));
  const size_t width = size_t(image.width);
  const bool ink = image.colour == kPlColourCMYK;
  const bool lab = image.colour == kPlColourLab;
  for (size_t s = 0; s < n; ++s) {
    const bool isAlpha = int(s) >= colourPlanes;
    const TiffSampleMap m{image.bits, ink && !isAlpha, !isAlpha && lab && s > 0};
    const uint8_t* src = (isAlpha ? *image.alpha : image.planes[s]).Row(y);
    if (image.bits == 8) {
      uint8_t* at = out + s;
      if (!m.invert && !m.labAB) {
        for (size_t x = 0; x < width; ++x) at[x * n] = src[x];
      } else {
        for (size_t x = 0; x < width; ++x) at[x * n] = uint8_t(HostToTiff(src[x], m));
      }
    } else {
      uint8_t* at = out + 2 * s;
      for (size_t x = 0; x < width; ++x, at += 2 * n) {
        uint16_t h;
        std::memcpy(&h, src + 2 * x, 2);
        const uint16_t v = HostToTiff(h, m);
        std::memcpy(at, &v, 2);
      }
    }
  }
}

// The codec written for the one asked: lossless codecs this libtiff can encode are kept, anything
// else (lossy, bilevel, unknown, or not built in) becomes LZW.
uint16_t TiffCodecFor(uint16_t asked) {
  switch (asked) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_ZSTD:
    case COMPRESSION_LZMA:
      return TIFFIsCODECConfigured(asked) ? asked : uint16_t(COMPRESSION_LZW);
    case COMPRESSION_DEFLATE:
      return TIFFIsCODECConfigured(COMPRESSION_ADOBE_DEFLATE) ? uint16_t(COMPRESSION_ADOBE_DEFLATE)
                                                              : uint16_t(COMPRESSION_LZW);
    default:
      return COMPRESSION_LZW;
  }
}

// Strips of about this many bytes: large enough that the per-strip work of libtiff and its codecs
// costs nothing next to the samples, small enough for readers that load a strip at a time.
constexpr size_t kTiffStripBytes = size_t(256) << 10;

// Writes the image into fd, which it owns; path names it in messages, once.
void WriteTiff(const std::string& path, int fd, const Image& image, const WriteOptions& options) {
  const int colourPlanes = image.ColourPlanes();
  const int n = colourPlanes + (image.alpha ? 1 : 0);
  const size_t bps = size_t(image.bits / 8);
  uint16_t photometric = PHOTOMETRIC_RGB;
  switch (image.colour) {
    case kPlColourGrey: photometric = PHOTOMETRIC_MINISBLACK; break;
    case kPlColourRGB: photometric = PHOTOMETRIC_RGB; break;
    case kPlColourCMYK: photometric = PHOTOMETRIC_SEPARATED; break;
    case kPlColourLab: photometric = PHOTOMETRIC_CIELAB; break;
  }
  const uint16_t codec = TiffCodecFor(options.tiffCompression);
  const bool predicted = TiffCodecPredicts(codec) && options.tiffPredictor == PREDICTOR_HORIZONTAL;
  const uint16_t predictor = predicted ? uint16_t(PREDICTOR_HORIZONTAL) : uint16_t(PREDICTOR_NONE);
  const size_t rowBytes = size_t(image.width) * size_t(n) * bps;
  const uint32_t rowsPerStrip =
      uint32_t(std::min<size_t>(size_t(image.height), std::max<size_t>(1, kTiffStripBytes / rowBytes)));

  InstallTiffHandlers();
  TiffSink sink;
  sink.fd = fd;
  // The system's reason when it gave one, else libtiff's.
  auto failed = [&] {
    return DataError("cannot write " + path +
                     (sink.writeErrno ? ": " + std::string(std::strerror(sink.writeErrno)) : TiffMessage(path)));
  };
  TiffPtr tif(OpenTiffSink(&sink, path));
  if (!tif) throw failed();
  TIFF* t = tif.get();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(image.bits));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(n));
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(t, TIFFTAG_COMPRESSION, codec);
  if (predictor != PREDICTOR_NONE) TIFFSetField(t, TIFFTAG_PREDICTOR, predictor);
  TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
  if (image.colour == kPlColourCMYK) TIFFSetField(t, TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
  if (image.alpha) {
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
  }
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  // Whole strips go to the codec at once (libtiff's scanline path copies every row once more).
  std::vector<uint8_t> strip(rowBytes * rowsPerStrip);
  uint32_t index = 0;
  for (int32_t top = 0; top < image.height; top += int32_t(rowsPerStrip), ++index) {
    const int32_t rows = std::min(int32_t(rowsPerStrip), image.height - top);
    for (int32_t r = 0; r < rows; ++r) LoadTiffRow(image, top + r, strip.data() + size_t(r) * rowBytes);
    // libtiff may code the buffer in place (the predictor does): it is refilled for every strip.
    if (TIFFWriteEncodedStrip(t, index, strip.data(), tmsize_t(size_t(rows) * rowBytes)) < 0) throw failed();
  }
  if (!TIFFFlush(t)) throw failed();
  // Closed here, so that an error only the close reports is said too.
  TIFFClose(tif.release());
  if (sink.writeErrno) throw failed();
}

}  // namespace

// What stands at a path that is not a regular file, for the line that refuses it.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe or a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

Document ReadImageFile(const std::string& path, const ReadOptions& options) {
  // Opened without waiting: a FIFO under the name would otherwise hold the open until a writer
  // came. An image is read only from a regular file: a TIFF is read by going back and forth in it,
  // and a pipe's bytes, once read, could not be read again (nor could a device's be bounded).
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  // A socket cannot be opened at all: said for what it is, as the others are.
  if (fd < 0 && errno == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
    throw DataError("cannot read " + path + ": it is " + KindOf(st.st_mode) +
                    "; an image is read only from a regular file (save it to one first)");
  if (fd < 0) throw DataError("cannot open " + path + ": " + std::strerror(errno));
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const std::string kind = KindOf(st.st_mode);
    ::close(fd);
    throw DataError("cannot read " + path + ": it is " + kind +
                    "; an image is read only from a regular file (save it to one first)");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    const int err = errno;
    ::close(fd);
    throw DataError("cannot read " + path + ": " + std::strerror(err));
  }
  std::unique_ptr<FILE, int (*)(FILE*)> closer(f, std::fclose);
  uint8_t head[8] = {0};
  errno = 0;
  const size_t got = std::fread(head, 1, sizeof head, f);
  if (std::ferror(f)) throw DataError("cannot read " + path + ": " + std::strerror(errno ? errno : EIO));
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got == 8 && std::memcmp(head, kPng, 8) == 0) {
    if (std::fseek(f, 0, SEEK_SET) != 0) throw DataError("cannot read " + path + ": " + std::strerror(errno));
    return ReadPng(path, f, options);
  }
  const bool tiff = got >= 4 && ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) &&
                                  head[3] == 0) ||
                                 (head[0] == 'M' && head[1] == 'M' && head[2] == 0 &&
                                  (head[3] == 42 || head[3] == 43)));
  if (tiff) {
    // Read through the descriptor opened here: the path may stand for something else by now.
    const int own = ::fcntl(::fileno(f), F_DUPFD_CLOEXEC, 0);
    if (own < 0) throw DataError("cannot read " + path + ": " + std::strerror(errno));
    closer.reset();
    if (::lseek(own, 0, SEEK_SET) != 0) {
      const int err = errno;
      ::close(own);
      throw DataError("cannot read " + path + ": " + std::strerror(err));
    }
    return ReadTiff(path, own, options);
  }
  throw DataError("cannot read " + path + ": not a PNG or TIFF image");
}

bool CheckPixelLimit(uint32_t width, uint32_t height, int64_t maxPixels, char* message, size_t size) {
  const uint64_t pixels = uint64_t(width) * height;
  if (maxPixels <= 0 || pixels <= uint64_t(maxPixels)) return true;
  std::snprintf(message, size,
                "the image is %u x %u, %.1f megapixels, more than the limit of %.1f megapixels "
                "(--max-megapixels raises it)",
                width, height, double(pixels) / 1e6, double(maxPixels) / 1e6);
  return false;
}

namespace {

enum class FileFormat { kPng, kTiff };

FileFormat FormatFor(const std::string& path, PlColourKind colour, const WriteOptions& options) {
  const std::string ext = Extension(path);
  const bool png = ext == ".png";
  const bool tiff = ext == ".tif" || ext == ".tiff";
  if (!png && !tiff) throw DataError("cannot tell the format of " + path + " (use .png, .tif or .tiff)");
  const bool foreign = colour == kPlColourCMYK || colour == kPlColourLab;
  if (png && foreign && options.keepMode)
    throw DataError("a PNG cannot hold " + std::string(colour == kPlColourLab ? "Lab" : "CMYK") +
                    " images; use a .tif name for " + path);
  return png ? FileFormat::kPng : FileFormat::kTiff;
}

// A TIFF is written by going back into it (its directory's place is set last), which only a
// regular file allows: a device or a FIFO at its path is refused, and left as it is.
void RefuseUnseekable(const std::string& path, FileFormat format, bool direct) {
  if (format != FileFormat::kTiff || !direct) return;
  struct stat st;
  const char* kind = "not a regular file";
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISCHR(st.st_mode)) kind = "a character device";
    else if (S_ISBLK(st.st_mode)) kind = "a block device";
    else if (S_ISFIFO(st.st_mode)) kind = "a FIFO";
    else if (S_ISSOCK(st.st_mode)) kind = "a socket";
  }
  throw DataError("cannot write " + path + ": it is " + kind +
                  ", and a TIFF image is written only into a regular file (it is left as it is)");
}

}  // namespace

void CheckImageOutput(const std::string& path, PlColourKind colour, const WriteOptions& options) {
  RefuseUnseekable(path, FormatFor(path, colour, options), ResolveOutput(path).direct);
}

void WriteImageStaged(OutputSet& outputs, size_t index, const Image& source, const WriteOptions& options) {
  CheckImage(source);
  const std::string& path = outputs.Target(index);
  const FileFormat format = FormatFor(path, source.colour, options);
  RefuseUnseekable(path, format, outputs.Direct(index));
  const Image* image = &source;
  Image converted;
  const bool foreign = source.colour == kPlColourCMYK || source.colour == kPlColourLab;
  if ((format == FileFormat::kPng && foreign) ||
      (format == FileFormat::kTiff && source.colour == kPlColourLab && !options.keepMode)) {
    converted = ConvertImage(source, kPlColourRGB, options.maths);
    image = &converted;
  }
  // Through the output's own descriptor, never its name: a temporary that an ending signal has
  // removed is never made again.
  const int fd = outputs.WritingDescriptor(index);
  if (format == FileFormat::kPng) {
    FILE* f = ::fdopen(fd, "wb");
    if (!f) {
      const int err = errno;
      ::close(fd);
      throw DataError("cannot write " + path + ": " + std::strerror(err));
    }
    try {
      WritePng(path, *image, options, f);
    } catch (...) {
      std::fclose(f);
      throw;
    }
    if (std::fclose(f) != 0) throw DataError("cannot write " + path + ": " + std::strerror(errno));
  } else {
    WriteTiff(path, fd, *image, options);
  }
  outputs.MarkWritten(index);
}

void WriteImageFile(const std::string& path, const Image& image, const WriteOptions& options) {
  CheckImage(image);
  CheckImageOutput(path, image.colour, options);
  OutputSet outputs;
  WriteImageStaged(outputs, outputs.Stage(path), image, options);
  outputs.Commit();
}

VRect MaskBounds(const Plane& mask) {
  VRect r{0, 0, 0, 0};
  bool any = false;
  for (int32_t y = 0; y < mask.height(); ++y)
    for (int32_t x = 0; x < mask.width(); ++x) {
      if (mask.At(x, y) == 0) continue;
      if (!any) {
        r = VRect{y, x, y + 1, x + 1};
        any = true;
      }
      r.top = std::min(r.top, y);
      r.left = std::min(r.left, x);
      r.bottom = std::max(r.bottom, y + 1);
      r.right = std::max(r.right, x + 1);
    }
  return r;
}

Selection ReadSelectionFile(const std::string& path, int32_t width, int32_t height, const ReadOptions& options) {
  Document doc = ReadImageFile(path, options);
  const Image& image = doc.layer;
  if (image.colour != kPlColourGrey) throw DataError(path + ": a selection mask must be a grey image");
  if (image.width != width || image.height != height)
    throw DataError(path + ": the selection mask is " + std::to_string(image.width) + " x " +
                    std::to_string(image.height) + ", the image " + std::to_string(width) + " x " +
                    std::to_string(height));
  Selection sel;
  sel.mask = image.bits == 8 ? image.planes[0] : ConvertDepth(image, 8).planes[0];
  sel.bounds = MaskBounds(sel.mask);
  if (sel.bounds.bottom <= sel.bounds.top) throw DataError(path + ": the selection mask selects nothing");
  return sel;
}

}  // namespace standin
