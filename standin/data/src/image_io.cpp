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
#include <tiffio.h>
#include <unistd.h>

#include "standin/error.h"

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

// A temporary file beside the target, renamed over it on success and removed otherwise.
class TempFile {
 public:
  explicit TempFile(const std::string& target) : target_(target) {
    std::string pattern = target + ".XXXXXX";
    name_.assign(pattern.begin(), pattern.end());
    name_.push_back('\0');
    fd_ = ::mkstemp(name_.data());
    if (fd_ < 0) throw DataError("cannot write " + target + ": " + std::strerror(errno));
    ::fchmod(fd_, 0644);
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(name_.data());
  }
  const char* name() const { return name_.data(); }
  // Hands the descriptor over (to fdopen); the caller closes it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Commit() {
    if (std::rename(name_.data(), target_.c_str()) != 0)
      throw DataError("cannot write " + target_ + ": " + std::strerror(errno));
    committed_ = true;
  }

 private:
  std::string target_;
  std::vector<char> name_;
  int fd_ = -1;
  bool committed_ = false;
};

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
  std::vector<uint8_t>* pixels = nullptr;
  std::vector<png_bytep>* rows = nullptr;
  std::vector<uint8_t>* exif = nullptr;
  uint32_t width = 0, height = 0;
  int channels = 0, bitDepth = 0, colorType = 0;
  char error[256] = "";
};

// Sizes the caller's buffers; false when memory runs out.
bool ResizeBuffers(PngJob* job, uint64_t total) {
  try {
    job->pixels->resize(size_t(total));
    job->rows->resize(job->height);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void PngError(png_structp png, png_const_charp message) {
  PngJob* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->error, sizeof job->error, "%s", message);
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

bool PngReadRaw(FILE* f, PngJob* job) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_init_io(png, f);
  png_read_info(png, info);
  const int colorType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_swap(png);  // native order
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  job->width = png_get_image_width(png, info);
  job->height = png_get_image_height(png, info);
  job->channels = png_get_channels(png, info);
  job->bitDepth = png_get_bit_depth(png, info);
  job->colorType = png_get_color_type(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  const uint64_t total = uint64_t(rowBytes) * job->height;
  if (total > uint64_t(kMaxPlaneBytes) * 4 || !ResizeBuffers(job, total)) {
    std::snprintf(job->error, sizeof job->error, "image too large");
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  for (uint32_t y = 0; y < job->height; ++y) (*job->rows)[y] = job->pixels->data() + y * rowBytes;
  png_read_image(png, job->rows->data());
  png_read_end(png, info);
  png_uint_32 exifSize = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &exifSize, &exif) && exif && exifSize > 0)
    job->exif->assign(exif, exif + exifSize);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

Document ReadPng(const std::string& path, FILE* f) {
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  Document doc;
  PngJob job;
  job.pixels = &pixels;
  job.rows = &rows;
  job.exif = &doc.exif;
  if (!PngReadRaw(f, &job))
    throw DataError("cannot read " + path + ": " + (job.error[0] ? job.error : "not a valid PNG"));
  const bool grey = job.channels <= 2;
  const bool alpha = job.channels == 2 || job.channels == 4;
  doc.layer = Image::Make(int32_t(job.width), int32_t(job.height), job.bitDepth == 16 ? 16 : 8,
                          grey ? kPlColourGrey : kPlColourRGB, alpha);
  const int n = job.channels;
  if (job.bitDepth == 16) {
    FillImage(doc.layer, grey ? 1 : 3, alpha, [&](int32_t y, int32_t x, int s) {
      return FileToHost16(reinterpret_cast<const uint16_t*>(rows[size_t(y)])[size_t(x) * n + s]);
    });
  } else {
    FillImage(doc.layer, grey ? 1 : 3, alpha,
              [&](int32_t y, int32_t x, int s) { return uint16_t(rows[size_t(y)][size_t(x) * n + s]); });
  }
  doc.path = path;
  return doc;
}

bool PngWriteRaw(FILE* f, PngJob* job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, job->width, job->height, job->bitDepth, job->colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, job->rows->data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void WritePng(const std::string& path, const Image& image) {
  const bool grey = image.colour == kPlColourGrey;
  const int colourPlanes = grey ? 1 : 3;
  const int n = colourPlanes + (image.alpha ? 1 : 0);
  const int bps = image.bits / 8;
  const size_t rowBytes = size_t(image.width) * size_t(n) * size_t(bps);
  std::vector<uint8_t> pixels(rowBytes * size_t(image.height));
  std::vector<png_bytep> rows(size_t(image.height));
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* row = pixels.data() + size_t(y) * rowBytes;
    rows[size_t(y)] = row;
    for (int32_t x = 0; x < image.width; ++x)
      for (int s = 0; s < n; ++s) {
        const Plane& p = s < colourPlanes ? image.planes[size_t(s)] : *image.alpha;
        uint8_t* at = row + (size_t(x) * size_t(n) + size_t(s)) * size_t(bps);
        if (bps == 1) {
          at[0] = uint8_t(p.At(x, y));
        } else {
          const uint16_t v = HostToFile16(p.At(x, y));  // PNG is big-endian
          at[0] = uint8_t(v >> 8);
          at[1] = uint8_t(v);
        }
      }
  }
  PngJob job;
  job.rows = &rows;
  job.width = uint32_t(image.width);
  job.height = uint32_t(image.height);
  job.bitDepth = image.bits;
  job.colorType = grey ? (image.alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                       : (image.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
  TempFile tmp(path);
  FILE* f = ::fdopen(tmp.Release(), "wb");
  if (!f) throw DataError("cannot write " + path + ": " + std::strerror(errno));
  const bool ok = PngWriteRaw(f, &job);
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed)
    throw DataError("cannot write " + path + (job.error[0] ? std::string(": ") + job.error : ""));
  tmp.Commit();
}

// ----------------------------------------------------------------------------- TIFF

thread_local std::string tTiffError;

void TiffError(const char* module, const char* format, va_list args) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, format, args);
  if (tTiffError.empty()) tTiffError = std::string(module ? module : "") + (module ? ": " : "") + buf;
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
}

std::string TiffMessage() { return tTiffError.empty() ? "" : ": " + tTiffError; }

Document ReadTiff(const std::string& path) {
  InstallTiffHandlers();
  TiffPtr tif(TIFFOpen(path.c_str(), "r"));
  if (!tif) throw DataError("cannot read " + path + TiffMessage());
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

  Document doc;
  doc.path = path;
  doc.layer = Image::Make(int32_t(width), int32_t(height), bits, colour, alpha);
  const tmsize_t lineSize = TIFFScanlineSize(tif.get());
  const size_t bps = bits / 8;
  const size_t perPixel = planar == PLANARCONFIG_CONTIG ? samples : 1;
  if (lineSize <= 0 || uint64_t(lineSize) < uint64_t(width) * perPixel * bps)
    throw DataError("cannot read " + path + ": bad scanline size" + TiffMessage());
  std::vector<uint8_t> line(static_cast<size_t>(lineSize));

  const bool invert = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_SEPARATED;
  const bool lab = colour == kPlColourLab;
  // File sample -> host value for sample index s.
  auto host = [&](uint32_t v, int s) -> uint16_t {
    const bool isAlpha = s >= colourPlanes;
    if (bits == 8) {
      if (!isAlpha && lab && s > 0) return uint16_t(int(int8_t(uint8_t(v))) + 128);
      return uint16_t(invert && !isAlpha ? 255 - v : v);
    }
    if (!isAlpha && lab && s > 0) {
      const double a = int16_t(uint16_t(v)) / 256.0;  // a* or b*
      const double h = (a + 128) * PL_MAX_SAMPLE16 / 255;
      return uint16_t(h <= 0 ? 0 : h >= PL_MAX_SAMPLE16 ? PL_MAX_SAMPLE16 : int(h + 0.5));
    }
    return FileToHost16(uint16_t(invert && !isAlpha ? 65535 - v : v));
  };
  const int wanted = colourPlanes + (alpha ? 1 : 0);
  auto store = [&](int32_t y, int s, size_t stride, size_t offset) {
    Plane& p = s < colourPlanes ? doc.layer.planes[size_t(s)] : *doc.layer.alpha;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* at = line.data() + (size_t(x) * stride + offset) * bps;
      uint32_t v;
      if (bps == 1) {
        v = at[0];
      } else {
        uint16_t u;
        std::memcpy(&u, at, 2);
        v = u;
      }
      p.Set(int32_t(x), y, host(v, s));
    }
  };
  if (planar == PLANARCONFIG_CONTIG) {
    for (uint32_t y = 0; y < height; ++y) {
      if (TIFFReadScanline(tif.get(), line.data(), y, 0) < 0)
        throw DataError("cannot read " + path + TiffMessage());
      for (int s = 0; s < wanted; ++s) store(int32_t(y), s, samples, size_t(s));
    }
  } else {
    for (int s = 0; s < wanted; ++s)
      for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif.get(), line.data(), y, uint16_t(s)) < 0)
          throw DataError("cannot read " + path + TiffMessage());
        store(int32_t(y), s, 1, 0);
      }
  }
  return doc;
}

void WriteTiff(const std::string& path, const Image& image) {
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
  // Host value -> file sample, the inverse of ReadTiff's mapping.
  const bool ink = image.colour == kPlColourCMYK;
  const bool lab = image.colour == kPlColourLab;
  auto file = [&](uint16_t h, int s) -> uint16_t {
    const bool isAlpha = s >= colourPlanes;
    if (image.bits == 8) {
      if (!isAlpha && lab && s > 0) return uint16_t(uint8_t(int8_t(int(h) - 128)));
      return uint16_t(ink && !isAlpha ? 255 - h : h);
    }
    if (!isAlpha && lab && s > 0) {
      const double a = double(h) * 255 / PL_MAX_SAMPLE16 - 128;
      const double v = a * 256;
      const int i = v <= -32768 ? -32768 : v >= 32767 ? 32767 : int(v < 0 ? v - 0.5 : v + 0.5);
      return uint16_t(int16_t(i));
    }
    const uint16_t v = HostToFile16(h);
    return uint16_t(ink && !isAlpha ? 65535 - v : v);
  };

  TempFile tmp(path);
  InstallTiffHandlers();
  {
    TiffPtr tif(TIFFOpen(tmp.name(), "w"));
    if (!tif) throw DataError("cannot write " + path + TiffMessage());
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(image.bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(n));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    if (ink) TIFFSetField(t, TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
    if (image.alpha) {
      const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    std::vector<uint8_t> line(size_t(image.width) * size_t(n) * bps);
    for (int32_t y = 0; y < image.height; ++y) {
      for (int32_t x = 0; x < image.width; ++x)
        for (int s = 0; s < n; ++s) {
          const Plane& p = s < colourPlanes ? image.planes[size_t(s)] : *image.alpha;
          const uint16_t v = file(p.At(x, y), s);
          uint8_t* at = line.data() + (size_t(x) * size_t(n) + size_t(s)) * bps;
          if (bps == 1)
            at[0] = uint8_t(v);
          else
            std::memcpy(at, &v, 2);  // libtiff takes native order
        }
      if (TIFFWriteScanline(t, line.data(), uint32_t(y), 0) < 0)
        throw DataError("cannot write " + path + TiffMessage());
    }
    if (!TIFFFlush(t)) throw DataError("cannot write " + path + TiffMessage());
  }
  tmp.Commit();
}

}  // namespace

Document ReadImageFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw DataError("cannot open " + path + ": " + std::strerror(errno));
  std::unique_ptr<FILE, int (*)(FILE*)> closer(f, std::fclose);
  struct stat st;
  if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode))
    throw DataError("cannot read " + path + ": it is a folder");
  uint8_t head[8] = {0};
  const size_t got = std::fread(head, 1, sizeof head, f);
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got == 8 && std::memcmp(head, kPng, 8) == 0) {
    std::rewind(f);
    return ReadPng(path, f);
  }
  const bool tiff = got >= 4 && ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) &&
                                  head[3] == 0) ||
                                 (head[0] == 'M' && head[1] == 'M' && head[2] == 0 &&
                                  (head[3] == 42 || head[3] == 43)));
  if (tiff) {
    closer.reset();
    return ReadTiff(path);
  }
  throw DataError("cannot read " + path + ": not a PNG or TIFF image");
}

void WriteImageFile(const std::string& path, const Image& source, const WriteOptions& options) {
  CheckImage(source);
  const std::string ext = Extension(path);
  const bool png = ext == ".png";
  const bool tiff = ext == ".tif" || ext == ".tiff";
  if (!png && !tiff)
    throw DataError("cannot tell the format of " + path + " (use .png, .tif or .tiff)");
  const Image* image = &source;
  Image converted;
  const bool foreign = source.colour == kPlColourCMYK || source.colour == kPlColourLab;
  if (png && foreign && options.keepMode)
    throw DataError("a PNG cannot hold " + std::string(source.colour == kPlColourLab ? "Lab" : "CMYK") +
                    " images; use a .tif name for " + path);
  if ((png && foreign) || (tiff && source.colour == kPlColourLab && !options.keepMode)) {
    converted = ConvertImage(source, kPlColourRGB, options.maths);
    image = &converted;
  }
  if (png)
    WritePng(path, *image);
  else
    WriteTiff(path, *image);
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

Selection ReadSelectionFile(const std::string& path, int32_t width, int32_t height) {
  Document doc = ReadImageFile(path);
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
