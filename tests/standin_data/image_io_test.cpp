// PNG and TIFF files in and out of the host's document model.
#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <thread>
#include <vector>
#include <filesystem>
#include <fstream>

#include "standin/error.h"
#include "standin/image_io.h"
#include "standin/output_files.h"
#include "standin/state_file.h"
#include "NonRegularFiles.h"
#include "test_dir.h"

namespace standin {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A small image whose samples cover 0, the maximum and values in between.
Image Pattern(int bits, PlColourKind colour, bool alpha, int32_t w = 5, int32_t h = 3) {
  Image image = Image::Make(w, h, bits, colour, alpha);
  const uint32_t max = image.MaxValue();
  auto fill = [&](Plane& p, uint32_t salt) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        p.Set(x, y, uint16_t((uint32_t(x) * 4099u + uint32_t(y) * 7919u + salt * 1237u) % (max + 1)));
    p.Set(0, 0, uint16_t(max));
    p.Set(w - 1, h - 1, 0);
  };
  for (size_t p = 0; p < image.planes.size(); ++p) fill(image.planes[p], uint32_t(p));
  if (alpha) fill(*image.alpha, 9);
  return image;
}

struct RoundTrip {
  const char* ext;
  int bits;
  PlColourKind colour;
  bool alpha;
};

class ImageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ImageRoundTrip, WritesAndReadsTheSameHostValues) {
  const RoundTrip& c = GetParam();
  TestDir dir;
  const Image image = Pattern(c.bits, c.colour, c.alpha);
  WriteOptions keep;
  keep.keepMode = true;
  WriteImageFile(dir / (std::string("out") + c.ext), image, keep);
  const Document doc = ReadImageFile(dir / (std::string("out") + c.ext));
  EXPECT_EQ(doc.layer, image);
  EXPECT_EQ(doc.path, dir / (std::string("out") + c.ext));
  EXPECT_EQ(dir.EntryCount(), 1u);
}

std::string Name(const ::testing::TestParamInfo<RoundTrip>& info) {
  static const char* kinds[] = {"Grey", "RGB", "CMYK", "Lab"};
  return std::string(info.param.ext + 1) + std::to_string(info.param.bits) +
         kinds[info.param.colour] + (info.param.alpha ? "Alpha" : "");
}

std::vector<RoundTrip> Cases() {
  std::vector<RoundTrip> cases;
  for (int bits : {8, 16}) {
    for (const char* ext : {".png", ".tif"})
      for (PlColourKind colour : {kPlColourGrey, kPlColourRGB})
        for (bool alpha : {false, true}) cases.push_back({ext, bits, colour, alpha});
    cases.push_back({".tiff", bits, kPlColourCMYK, false});
    cases.push_back({".TIF", bits, kPlColourCMYK, true});
    cases.push_back({".tif", bits, kPlColourLab, false});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageRoundTrip, ::testing::ValuesIn(Cases()), Name);

// ---------------------------------------------------------------------------- fixtures written
// directly with the libraries, so the file values are known.

void WritePng16Grey(const std::string& path, const std::vector<uint16_t>& values,
                    const std::vector<uint8_t>& exif = {}) {
  FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(values.size()), 1, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!exif.empty()) png_set_eXIf_1(png, info, png_uint_32(exif.size()), const_cast<uint8_t*>(exif.data()));
  png_write_info(png, info);
  std::vector<uint8_t> row;
  for (uint16_t v : values) {
    row.push_back(uint8_t(v >> 8));
    row.push_back(uint8_t(v));
  }
  png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

std::vector<uint16_t> ReadPng16Grey(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  std::vector<uint8_t> row(png_get_rowbytes(png, info));
  png_read_row(png, row.data(), nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  std::vector<uint16_t> values;
  for (png_uint_32 x = 0; x < w; ++x) values.push_back(uint16_t(row[2 * x] << 8 | row[2 * x + 1]));
  return values;
}

// One row of a TIFF with the given tags; samples are 8-bit, or 16-bit when bits is 16.
void WriteTiffRow(const std::string& path, uint16_t photometric, uint16_t samples, uint16_t bits,
                  const std::vector<uint16_t>& values, uint16_t format = SAMPLEFORMAT_UINT) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  const uint32_t width = uint32_t(values.size() / samples);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(1));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, format);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  if (photometric == PHOTOMETRIC_PALETTE) {
    std::vector<uint16_t> map(size_t(1) << bits, 0);
    TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
  }
  std::vector<uint8_t> line(values.size() * size_t(bits == 16 ? 2 : bits == 32 ? 4 : 1));
  for (size_t i = 0; i < values.size(); ++i) {
    if (bits == 16) {
      std::memcpy(&line[2 * i], &values[i], 2);
    } else if (bits == 32) {
      const float v = values[i];
      std::memcpy(&line[4 * i], &v, 4);
    } else {
      line[i] = uint8_t(values[i]);
    }
  }
  TIFFWriteScanline(t, line.data(), 0, 0);
  TIFFClose(t);
}

TEST(ImageFiles, SixteenBitFileValuesMapToHostValues) {
  TestDir dir;
  const std::vector<uint8_t> exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
  WritePng16Grey(dir / "in.png", {0, 32768, 65535, 1}, exif);
  const Document doc = ReadImageFile(dir / "in.png");
  ASSERT_EQ(doc.layer.Mode(), kPlModeGrey16);
  const Plane& p = doc.layer.planes[0];
  EXPECT_EQ((std::vector<uint16_t>{p.At(0, 0), p.At(1, 0), p.At(2, 0), p.At(3, 0)}),
            (std::vector<uint16_t>{0, 16384, 32768, 1}));
  EXPECT_EQ(doc.exif, exif) << "the eXIf chunk is kept for the 'EXIF' property";

  WriteImageFile(dir / "out.png", doc.layer);
  EXPECT_EQ(ReadPng16Grey(dir / "out.png"), (std::vector<uint16_t>{0, 32768, 65535, 2}));

  // TIFF: the same mapping; CMYK samples are ink, the host keeps max - ink.
  WriteTiffRow(dir / "cmyk.tif", PHOTOMETRIC_SEPARATED, 4, 16, {0, 65535, 32768, 0});
  const Document cmyk = ReadImageFile(dir / "cmyk.tif");
  ASSERT_EQ(cmyk.layer.Mode(), kPlModeCMYK16);
  EXPECT_EQ(cmyk.layer.planes[0].At(0, 0), 32768);
  EXPECT_EQ(cmyk.layer.planes[1].At(0, 0), 0);
  EXPECT_EQ(cmyk.layer.planes[2].At(0, 0), 16384);  // ink 32768: (32767 * 32768 + 32767) / 65535
  EXPECT_EQ(cmyk.layer.planes[3].At(0, 0), 32768);
  WriteTiffRow(dir / "cmyk8.tif", PHOTOMETRIC_SEPARATED, 5, 8, {0, 255, 55, 200, 128});
  const Document cmyk8 = ReadImageFile(dir / "cmyk8.tif");
  ASSERT_EQ(cmyk8.layer.Mode(), kPlModeCMYK8);
  EXPECT_EQ(cmyk8.layer.planes[2].At(0, 0), 200);
  EXPECT_EQ(cmyk8.layer.planes[3].At(0, 0), 55);
  ASSERT_TRUE(cmyk8.layer.alpha);
  EXPECT_EQ(cmyk8.layer.alpha->At(0, 0), 128) << "alpha is not ink";
  {
    // Planes stored one after another rather than interleaved.
    TIFF* t = TIFFOpen((dir / "separate.tif").c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(2));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(1));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_SEPARATE));
    uint8_t planes[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    for (uint16_t s = 0; s < 3; ++s) TIFFWriteScanline(t, planes[s], 0, s);
    TIFFClose(t);
    const Document sep = ReadImageFile(dir / "separate.tif");
    ASSERT_EQ(sep.layer.Mode(), kPlModeRGB8);
    EXPECT_EQ(sep.layer.planes[1].At(0, 0), 3);
    EXPECT_EQ(sep.layer.planes[2].At(1, 0), 6);
  }
  WriteTiffRow(dir / "white.tif", PHOTOMETRIC_MINISWHITE, 1, 8, {0, 255});
  const Document white = ReadImageFile(dir / "white.tif");
  EXPECT_EQ(white.layer.planes[0].At(0, 0), 255);
  EXPECT_EQ(white.layer.planes[0].At(1, 0), 0);
}

// ---------------------------------------------------------------------------- TIFF coding kept

struct TiffCoding {
  int bits;
  PlColourKind colour;
  bool alpha;
  uint16_t compression;  // of the input file
  uint16_t predictor;
  uint16_t writtenCompression;  // of the file the host writes from it
  uint16_t writtenPredictor;
};

class TiffCodingKept : public ::testing::TestWithParam<TiffCoding> {};

struct TiffFile {
  uint16_t compression = 0, predictor = PREDICTOR_NONE, bits = 0, samples = 0, photometric = 0;
  uint32_t rowsPerStrip = 0;
  std::vector<uint8_t> bytes;  // every decoded scanline, one after another
};

// A SHORT tag of the file's first directory, read from its bytes: libtiff knows the predictor tag
// only for the codecs that use it, so it cannot tell what, say, a packbits file holds.
std::optional<uint16_t> RawShortTag(const std::string& path, uint16_t tag) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 8 || (b.compare(0, 4, std::string("II*\0", 4)) != 0 && b.compare(0, 4, std::string("MM\0*", 4)) != 0)) return {};
  const bool little = b[0] == 'I';
  auto at = [&](size_t i, int n) {
    uint32_t v = 0;
    for (int k = 0; k < n; ++k) {
      const uint32_t byte = uint8_t(b[i + size_t(k)]);
      v |= little ? byte << (8 * k) : byte << (8 * (n - 1 - k));
    }
    return v;
  };
  const size_t ifd = at(4, 4);
  if (ifd + 2 > b.size()) return {};
  const size_t count = at(ifd, 2);
  for (size_t e = 0; e < count && ifd + 2 + 12 * (e + 1) <= b.size(); ++e) {
    const size_t entry = ifd + 2 + 12 * e;
    if (at(entry, 2) == tag && at(entry + 2, 2) == 3 && at(entry + 4, 4) == 1) return uint16_t(at(entry + 8, 2));
  }
  return {};
}

TiffFile ReadTiffFile(const std::string& path) {
  TiffFile f;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return f;
  uint32_t height = 0;
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &f.compression);
  f.predictor = RawShortTag(path, TIFFTAG_PREDICTOR).value_or(uint16_t(PREDICTOR_NONE));
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &f.bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &f.samples);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &f.photometric);
  TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &f.rowsPerStrip);
  const size_t line = size_t(TIFFScanlineSize(t));
  f.bytes.resize(line * height);
  for (uint32_t y = 0; y < height; ++y) TIFFReadScanline(t, f.bytes.data() + y * line, y, 0);
  TIFFClose(t);
  return f;
}

// A TIFF from elsewhere holding file values that the host's 16-bit mapping keeps exactly, in
// libtiff's default strips.
std::vector<uint8_t> WriteCodedTiff(const std::string& path, const TiffCoding& c, uint32_t width, uint32_t height) {
  const uint16_t colourSamples = c.colour == kPlColourGrey ? 1 : c.colour == kPlColourCMYK ? 4 : 3;
  const uint16_t samples = uint16_t(colourSamples + (c.alpha ? 1 : 0));
  std::mt19937 random(width * 31 + uint32_t(c.bits) * 7 + samples);
  std::vector<uint8_t> bytes;
  const size_t count = size_t(width) * height * samples;
  for (size_t i = 0; i < count; ++i) {
    if (c.bits == 8) {
      bytes.push_back(uint8_t(random()));
    } else {
      const bool ink = c.colour == kPlColourCMYK && i % samples < colourSamples;
      const uint16_t file = HostToFile16(uint16_t(random() % (PL_MAX_SAMPLE16 + 1)));
      const uint16_t v = ink ? uint16_t(65535 - file) : file;
      bytes.resize(bytes.size() + 2);
      std::memcpy(&bytes[bytes.size() - 2], &v, 2);
    }
  }
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(c.bits));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
               uint16_t(c.colour == kPlColourGrey   ? PHOTOMETRIC_MINISBLACK
                        : c.colour == kPlColourCMYK ? PHOTOMETRIC_SEPARATED
                                                    : PHOTOMETRIC_RGB));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(t, TIFFTAG_COMPRESSION, c.compression);
  if (c.predictor != PREDICTOR_NONE) TIFFSetField(t, TIFFTAG_PREDICTOR, c.predictor);
  if (c.alpha) {
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
  }
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  const size_t line = size_t(width) * samples * size_t(c.bits / 8);
  std::vector<uint8_t> row(line);
  for (uint32_t y = 0; y < height; ++y) {
    std::memcpy(row.data(), bytes.data() + y * line, line);  // the predictor codes its buffer in place
    TIFFWriteScanline(t, row.data(), y, 0);
  }
  TIFFClose(t);
  return bytes;
}

TEST_P(TiffCodingKept, SamplesAndCodingSurviveAReadAndWrite) {
  const TiffCoding& c = GetParam();
  TestDir dir;
  // Enough rows for several strips of every kind, the last one short.
  const uint32_t width = 640, height = 450;
  const std::vector<uint8_t> bytes = WriteCodedTiff(dir / "in.tif", c, width, height);
  const Document doc = ReadImageFile(dir / "in.tif");
  WriteOptions options;
  options.keepMode = true;
  options.tiffCompression = doc.tiffCompression;
  options.tiffPredictor = doc.tiffPredictor;
  WriteImageFile(dir / "out.tif", doc.layer, options);

  const TiffFile out = ReadTiffFile(dir / "out.tif");
  EXPECT_EQ(out.compression, c.writtenCompression);
  EXPECT_EQ(out.predictor, c.writtenPredictor);
  EXPECT_EQ(out.bits, c.bits);
  EXPECT_EQ(out.photometric, ReadTiffFile(dir / "in.tif").photometric);
  EXPECT_TRUE(out.bytes == bytes) << "the file's samples differ from the input's";
  // Strips of 64 KiB to 1 MiB (or the whole image), not a row each.
  const size_t stripBytes = size_t(std::min(out.rowsPerStrip, height)) * bytes.size() / height;
  EXPECT_GE(stripBytes, std::min(bytes.size(), size_t(64) << 10));
  EXPECT_LE(stripBytes, size_t(1) << 20);
}

std::string CodingName(const ::testing::TestParamInfo<TiffCoding>& info) {
  static const char* kinds[] = {"Grey", "RGB", "CMYK", "Lab"};
  const TiffCoding& c = info.param;
  return std::string(kinds[c.colour]) + (c.alpha ? "Alpha" : "") + std::to_string(c.bits) + "Codec" +
         std::to_string(c.compression) + (c.predictor == PREDICTOR_HORIZONTAL ? "Predicted" : "");
}

std::vector<TiffCoding> CodingCases() {
  std::vector<TiffCoding> cases;
  const uint16_t none = COMPRESSION_NONE, lzw = COMPRESSION_LZW, flat = PREDICTOR_NONE;
  const uint16_t horizontal = PREDICTOR_HORIZONTAL, deflate = COMPRESSION_ADOBE_DEFLATE;
  for (int bits : {8, 16})
    for (auto [colour, alpha] : {std::pair{kPlColourGrey, false}, {kPlColourRGB, false}, {kPlColourRGB, true},
                                 {kPlColourCMYK, false}, {kPlColourCMYK, true}})
      for (uint16_t codec : {none, lzw}) cases.push_back({bits, colour, alpha, codec, flat, codec, flat});
  cases.push_back({16, kPlColourRGB, false, lzw, horizontal, lzw, horizontal});
  cases.push_back({8, kPlColourRGB, true, deflate, horizontal, deflate, horizontal});
  cases.push_back({8, kPlColourGrey, false, COMPRESSION_DEFLATE, flat, deflate, flat});
  cases.push_back({16, kPlColourCMYK, false, COMPRESSION_PACKBITS, flat, COMPRESSION_PACKBITS, flat});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Codecs, TiffCodingKept, ::testing::ValuesIn(CodingCases()), CodingName);

TEST(ImageFiles, TiffCodingWithoutALosslessInputCodecIsLzw) {
  // A PNG input (no TIFF coding), a lossy or bilevel codec, or an unknown one.
  const uint16_t asked[] = {0, COMPRESSION_JPEG, COMPRESSION_CCITTFAX4, 12345};
  TestDir dir;
  for (uint16_t compression : asked) {
    WriteOptions options;
    options.tiffCompression = compression;
    options.tiffPredictor = PREDICTOR_HORIZONTAL;
    WriteImageFile(dir / "out.tif", Pattern(8, kPlColourRGB, false), options);
    const TiffFile out = ReadTiffFile(dir / "out.tif");
    EXPECT_EQ(out.compression, COMPRESSION_LZW) << compression;
    EXPECT_EQ(out.predictor, PREDICTOR_HORIZONTAL) << compression;
    EXPECT_EQ(ReadImageFile(dir / "out.tif").layer, Pattern(8, kPlColourRGB, false)) << compression;
  }
  WriteOptions packbits;
  packbits.tiffCompression = COMPRESSION_PACKBITS;
  packbits.tiffPredictor = PREDICTOR_HORIZONTAL;
  WriteImageFile(dir / "out.tif", Pattern(8, kPlColourRGB, false), packbits);
  EXPECT_EQ(ReadTiffFile(dir / "out.tif").predictor, PREDICTOR_NONE) << "packbits takes no predictor";
}

TEST(ImageFiles, LabIsWrittenAsRgbUnlessKept) {
  TestDir dir;
  Image lab = Image::Make(1, 1, 8, kPlColourLab, false);
  lab.planes[0].Set(0, 0, 255);
  lab.planes[1].Set(0, 0, 128);
  lab.planes[2].Set(0, 0, 128);
  WriteImageFile(dir / "rgb.tif", lab);
  const Document rgb = ReadImageFile(dir / "rgb.tif");
  ASSERT_EQ(rgb.layer.colour, kPlColourRGB);
  EXPECT_EQ(rgb.layer.planes[1].At(0, 0), 255);
  WriteImageFile(dir / "rgb.png", lab);
  EXPECT_EQ(ReadImageFile(dir / "rgb.png").layer, rgb.layer);
  WriteOptions keep;
  keep.keepMode = true;
  WriteImageFile(dir / "lab.tif", lab, keep);
  EXPECT_EQ(ReadImageFile(dir / "lab.tif").layer, lab);
  // A 16-bit CIELab TIFF written elsewhere: L 0..65535, a and b signed with 256 steps per unit.
  WriteTiffRow(dir / "lab16.tif", PHOTOMETRIC_CIELAB, 3, 16,
               {65535, uint16_t(int16_t(-128 * 256)), 0});
  const Document lab16 = ReadImageFile(dir / "lab16.tif");
  ASSERT_EQ(lab16.layer.Mode(), kPlModeLab16);
  EXPECT_EQ(lab16.layer.planes[0].At(0, 0), 32768);
  EXPECT_EQ(lab16.layer.planes[1].At(0, 0), 0);
  EXPECT_EQ(lab16.layer.planes[2].At(0, 0), 16448);  // round(128 * 32768 / 255)
}

TEST(ImageFiles, BadInputIsAClearErrorAndWritesNothing) {
  TestDir dir;
  std::ofstream(dir / "text.png") << "not an image at all";
  WriteTiffRow(dir / "float.tif", PHOTOMETRIC_MINISBLACK, 1, 32, {1, 2}, SAMPLEFORMAT_IEEEFP);
  WriteTiffRow(dir / "palette.tif", PHOTOMETRIC_PALETTE, 1, 8, {1, 2});
  WriteTiffRow(dir / "signed.tif", PHOTOMETRIC_MINISBLACK, 1, 8, {1, 2}, SAMPLEFORMAT_INT);
  {
    // Its one strip said to lie far past the end: libtiff names its own step, not the file.
    WriteTiffRow(dir / "far.tif", PHOTOMETRIC_MINISBLACK, 1, 8, {1, 2});
    std::fstream f(dir / "far.tif", std::ios::in | std::ios::out | std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(f)), {});
    ASSERT_EQ(0, std::memcmp(b.data(), "II", 2));  // little-endian, as libtiff writes here
    uint32_t ifd = 0;
    uint16_t entries = 0;
    std::memcpy(&ifd, &b[4], 4);
    std::memcpy(&entries, &b[ifd], 2);
    for (uint16_t i = 0; i < entries; ++i) {
      uint16_t tag = 0;
      std::memcpy(&tag, &b[ifd + 2 + 12u * i], 2);
      if (tag != TIFFTAG_STRIPOFFSETS) continue;
      const uint32_t far = 1u << 20;
      f.seekp(std::streamoff(ifd + 2 + 12u * i + 8));
      f.write(reinterpret_cast<const char*>(&far), 4);
    }
  }
  std::vector<uint8_t> png;
  {
    WritePng16Grey(dir / "whole.png", std::vector<uint16_t>(64, 7));
    std::ifstream in(dir / "whole.png", std::ios::binary);
    png.assign(std::istreambuf_iterator<char>(in), {});
    std::ofstream(dir / "cut.png", std::ios::binary).write(reinterpret_cast<char*>(png.data()), 40);
  }
  // Not regular files: never waited on (a FIFO nobody writes), nor read as an image.
  ASSERT_EQ(0, ::mkfifo((dir / "fifo.png").c_str(), 0644));
  ASSERT_EQ(0, ::mkdir((dir / "folder.png").c_str(), 0755));
  // A link is followed: to the FIFO it is the FIFO (and a link to an image, below, is the image).
  ASSERT_EQ(0, ::symlink("fifo.png", (dir / "to-fifo.png").c_str()));
  const bool noDriver = tavtest::MakeDeviceWithoutDriver(dir / "nodriver.png");
  const std::string onlyRegular = "; an image is read only from a regular file (save it to one first)";
  struct Case {
    std::string file, message;
  };
  const Case reads[] = {
      {dir / "missing.png", "cannot open " + (dir / "missing.png") + ": No such file or directory"},
      {dir / "text.png", "cannot read " + (dir / "text.png") + ": not a PNG or TIFF image"},
      {dir / "float.tif", dir / "float.tif" + ": unsupported depth of 32 bits per sample"},
      {dir / "palette.tif", dir / "palette.tif" + ": unsupported colour mode (photometric 3)"},
      {dir / "signed.tif", dir / "signed.tif" + ": unsupported sample format (only unsigned integers)"},
      {dir / "far.tif", "cannot read " + (dir / "far.tif") + ": TIFFFillStrip: Read error at scanline"},
      {dir / "cut.png", "cannot read " + (dir / "cut.png") + ": the file ends before its image does"},
      {dir / "fifo.png", "cannot read " + (dir / "fifo.png") + ": it is a pipe or a FIFO" + onlyRegular},
      {dir / "to-fifo.png", "cannot read " + (dir / "to-fifo.png") + ": it is a pipe or a FIFO" + onlyRegular},
      {dir / "folder.png", "cannot read " + (dir / "folder.png") + ": it is a folder" + onlyRegular},
      {"/dev/null", "cannot read /dev/null: it is a character device" + onlyRegular},
      // A device that cannot be opened (no driver answers it; where such a node can be made): the
      // system's reason, as for a missing file; only a socket is said for what it is.
      {dir / "nodriver.png", "cannot open " + (dir / "nodriver.png") + ": No such device or address"},
      // A regular file whose read fails (here at an address nothing is mapped at): the system's
      // reason, not the format's.
      {"/proc/self/mem", "cannot read /proc/self/mem: Input/output error"},
  };
  // Should a read wait for the FIFO's writer after all, one comes after a while, so that the case
  // fails instead of hanging the suite.
  std::atomic<bool> readsDone{false};
  std::thread writer([&] {
    for (int i = 0; i < 300 && !readsDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (readsDone) return;
    const int fd = ::open((dir / "fifo.png").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  for (const Case& c : reads) {
    // A system that does not let a process read its own memory as a file has no such case.
    const int mem = c.file == "/proc/self/mem" ? ::open(c.file.c_str(), O_RDONLY) : 0;
    if (mem < 0 || (c.file == dir / "nodriver.png" && !noDriver)) continue;
    if (mem > 0) ::close(mem);
    try {
      ReadImageFile(c.file);
      ADD_FAILURE() << c.file;
    } catch (const DataError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
    }
  }
  readsDone = true;
  writer.join();
  ::rmdir((dir / "folder.png").c_str());
  std::remove((dir / "fifo.png").c_str());
  std::remove((dir / "to-fifo.png").c_str());
  std::remove((dir / "nodriver.png").c_str());
  ASSERT_EQ(0, ::symlink("whole.png", (dir / "to-whole.png").c_str()));
  EXPECT_EQ(ReadImageFile(dir / "whole.png").layer, ReadImageFile(dir / "to-whole.png").layer);
  std::remove((dir / "to-whole.png").c_str());
  const size_t before = dir.EntryCount();
  const Image rgb = Pattern(8, kPlColourRGB, false);
  WriteOptions keep;
  keep.keepMode = true;
  EXPECT_THROW(WriteImageFile(dir / "out.jpg", rgb), DataError);
  EXPECT_THROW(WriteImageFile(dir / "out.png", Pattern(8, kPlColourLab, false), keep), DataError);
  EXPECT_THROW(WriteImageFile(dir / "no/such/folder.png", rgb), DataError);
  Image broken = rgb;
  broken.planes.pop_back();
  EXPECT_THROW(WriteImageFile(dir / "broken.png", broken), DataError);
  EXPECT_EQ(dir.EntryCount(), before) << "nothing written, no temporary left";
}

// A caller whose standard input is closed: the image's file may get descriptor 0, and is read as
// any other.
TEST(ImageFiles, AnImageIsReadWhicheverDescriptorItGets) {
  TestDir dir;
  const Image rgb = Pattern(8, kPlColourRGB, false);
  for (const char* name : {"in.png", "in.tif"}) {
    SCOPED_TRACE(name);
    WriteImageFile(dir / name, rgb);
    Image read;
    EXPECT_EQ("", WithStandardInputClosed([&] { read = ReadImageFile(dir / name).layer; }));
    EXPECT_EQ(rgb, read);
  }
}

// libtiff may raise several errors for one bad file, the first saying why; and reads on one thread
// follow each other. Each read's line names its own file and that file's first error, never one
// left over from the read before.
TEST(ImageFiles, ABadTiffIsSaidByItsOwnFirstErrorReadAfterAnother) {
  TestDir dir;
  // A header alone: libtiff names the file ("Cannot read TIFF header").
  std::ofstream(dir / "header.tif", std::ios::binary).write("II*\0", 4);
  // A directory said to lie past the end: libtiff says so, then that the directory failed.
  std::ofstream(dir / "directory.tif", std::ios::binary).write("II*\0\x00\x10\x00\x00", 8);
  const std::string header = "cannot read " + (dir / "header.tif") + ": Cannot read TIFF header";
  const std::string directory =
      "cannot read " + (dir / "directory.tif") + ": TIFFFetchDirectory: Can not read TIFF directory count";
  const struct {
    const char* file;
    const std::string& message;
  } kReads[] = {
      {"header.tif", header}, {"directory.tif", directory}, {"header.tif", header}, {"directory.tif", directory},
  };
  std::thread([&] {
    for (const auto& c : kReads) {
      try {
        ReadImageFile(dir / c.file);
        ADD_FAILURE() << c.file << " was read";
      } catch (const DataError& e) {
        EXPECT_EQ(c.message, e.what());
      }
    }
  }).join();
}

TEST(ImageFiles, DeclaredSizesBeyondThePixelLimitAreRefusedBeforeReading) {
  TestDir dir;
  const Image image = Pattern(16, kPlColourRGB, true, 40, 30);  // 1200 pixels
  for (const char* name : {"a.png", "a.tif"}) {
    WriteImageFile(dir / name, image);
    ReadOptions tight;
    tight.maxPixels = 1199;
    try {
      ReadImageFile(dir / name, tight);
      ADD_FAILURE() << name << " was read";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find("the image is 40 x 30, 0.0 megapixels, more than the limit"), std::string::npos)
          << e.what();
    }
    tight.maxPixels = 1200;
    EXPECT_EQ(ReadImageFile(dir / name, tight).layer, image) << name;
  }
}

TEST(ImageFiles, APixelCountPastThirtyTwoBitsIsRefused) {
  // 65536 x 65537 is 4,295,032,832 pixels: counted in 32 bits it would wrap to 65,536 and pass.
  TestDir dir;
  std::vector<uint8_t> row(65536, 7);
  const std::string tif = dir / "huge.tif";
  TIFF* t = TIFFOpen(tif.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 65536u);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 65537u);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 65537u);
  TIFFWriteScanline(t, row.data(), 0, 0);
  TIFFClose(t);

  // The PNG: signature, the 8-bit grey header and an empty first data chunk, each with its CRC.
  const std::string png = dir / "huge.png";
  const uint8_t pngBytes[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a,                          //
                              0x00, 0x00, 0x00, 0x0d, 'I',  'H',  'D',  'R',  0x00, 0x01, 0x00, 0x00,  //
                              0x00, 0x01, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x82, 0xb3, 0xbc,  //
                              0x9a, 0x00, 0x00, 0x00, 0x00, 'I',  'D',  'A',  'T',  0x35, 0xaf, 0x06, 0x1e};
  std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(pngBytes), sizeof pngBytes);

  ReadOptions limit;
  limit.maxPixels = 300000000;
  for (const std::string& path : {tif, png}) {
    try {
      ReadImageFile(path, limit);
      ADD_FAILURE() << path << " was read";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find("the image is 65536 x 65537, 4295.0 megapixels"), std::string::npos)
          << e.what();
    }
  }
}

TEST(ImageFiles, SmallestPngHoldsTheSamePixelsInFewerBytes) {
  TestDir dir;
  const Image image = Pattern(8, kPlColourRGB, false, 300, 200);
  WriteOptions smallest;
  smallest.smallestPng = true;
  WriteImageFile(dir / "fast.png", image);
  WriteImageFile(dir / "small.png", image, smallest);
  EXPECT_EQ(ReadImageFile(dir / "fast.png").layer, image);
  EXPECT_EQ(ReadImageFile(dir / "small.png").layer, image);
  EXPECT_LT(std::filesystem::file_size(dir / "small.png"), std::filesystem::file_size(dir / "fast.png"));
}

TEST(OutputFiles, AllTargetsAreReplacedTogetherOrNotAtAll) {
  TestDir dir;
  WriteFileAtomically(dir / "a", {1});
  {
    OutputSet out;
    const size_t a = out.Stage(dir / "a"), b = out.Stage(dir / "b");
    out.WriteBytes(a, {2});
    out.WriteBytes(b, {3});
    EXPECT_EQ(dir.EntryCount(), 3u) << "a and two temporaries";
  }  // never committed
  EXPECT_EQ(dir.EntryCount(), 1u);
  std::ifstream a0(dir / "a", std::ios::binary);
  EXPECT_EQ(a0.get(), 1);
  {
    OutputSet out;
    const size_t a = out.Stage(dir / "a");
    out.Stage(dir / "unwritten");
    out.WriteBytes(a, {2});
    out.Commit();
  }
  EXPECT_EQ(dir.EntryCount(), 1u) << "an unwritten output leaves no file";
  std::ifstream a1(dir / "a", std::ios::binary);
  EXPECT_EQ(a1.get(), 2);
  OutputSet out;
  EXPECT_THROW(out.Stage(dir / "missing/x"), DataError);
  out.Stage(dir / "c");
  EXPECT_THROW(out.Stage(dir / "c"), DataError);
}

// The numbers the targets hold (-1 for a missing or empty one).
std::vector<int> Held(const std::vector<std::string>& targets) {
  std::vector<int> seen;
  for (const std::string& t : targets) {
    std::ifstream in(t, std::ios::binary);
    seen.push_back(in.get());
  }
  return seen;
}

// Takes the lock a writer holds on a file it writes, as a running writer would; the descriptor.
int HoldWriterLock(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct flock l {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  EXPECT_EQ(0, fcntl(fd, F_OFD_SETLK, &l)) << path;
  return fd;
}

// How a writer takes the signals that end a process: one thread owns them (as tavhost's main
// arranges), or a commit holds them back with a handler.
enum class Signals { kOwned, kHandled };

const char* Named(Signals s) { return s == Signals::kOwned ? "owned" : "handled"; }

// Forks a writer that runs threads of its own that block no signal (as the filter's workers and
// the toolkit's threads do), then body. A signal that was due ends it by then; one that does not
// come within a few seconds is lost, and the writer exits 0 (so a lost signal fails a test fast).
pid_t ForkWriter(Signals signals, const std::function<void()>& body) {
  const pid_t child = fork();
  if (child != 0) return child;
  if (signals == Signals::kOwned && !OwnEndingSignals()) _exit(3);
  for (int i = 0; i < 4; ++i)
    std::thread([] {
      for (;;) pause();
    }).detach();
  body();
  for (int tick = 0; tick < 50; ++tick) usleep(100000);
  _exit(0);
}

// The writer's end; one still running after a bound far past its own (a signal handler that keeps
// it busy) is killed, so that no fault hangs the suite.
int StatusOf(pid_t child) {
  int status = 0;
  for (int tick = 0; tick < 15000; ++tick) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return status;
    EXPECT_EQ(0, done);
    if (done != 0) return status;
    usleep(1000);
  }
  ADD_FAILURE() << "the writer still runs after 15 s";
  kill(child, SIGKILL);
  EXPECT_EQ(child, waitpid(child, &status, 0));
  return status;
}

bool EndedBy(int status, int sig) { return WIFSIGNALED(status) && WTERMSIG(status) == sig; }

TEST(OutputFiles, AKillAtAnyMomentLeavesTheOldSetOrTheNewOne) {
  // A child commits sets of three outputs that all hold the same number, each set the next
  // number; it is killed (SIGTERM as a time limit sends, or SIGKILL) at random moments. After the
  // next run's recovery the targets must all hold one number, and no journal or temporary is left.
  TestDir dir;
  const std::vector<std::string> targets = {dir / "image.png", dir / "result.txt", dir / "state.bin"};
  for (const std::string& t : targets) WriteFileAtomically(t, {0});
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay(0, 600);
  for (int round = 0; round < 120; ++round) {
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      for (uint8_t n = 1;; ++n) {
        OutputSet out;
        for (const std::string& t : targets) out.WriteBytes(out.Stage(t), {n});
        if (n == 1 && write(ready[1], "r", 1) != 1) _exit(3);
        out.Commit();
      }
    }
    close(ready[1]);
    char r;
    ASSERT_EQ(1, read(ready[0], &r, 1));
    close(ready[0]);
    usleep(useconds_t(delay(random)));
    kill(child, round % 2 ? SIGKILL : SIGTERM);
    const int status = StatusOf(child);
    ASSERT_TRUE(EndedBy(status, round % 2 ? SIGKILL : SIGTERM)) << "round " << round;
    RecoverOutputs(targets);
    const std::vector<int> seen = Held(targets);
    ASSERT_EQ(seen[0], seen[1]) << "round " << round;
    ASSERT_EQ(seen[0], seen[2]) << "round " << round;
    ASSERT_EQ(dir.EntryCount(), 3u) << "round " << round;
  }
}

TEST(OutputFiles, ASigkillBeforeAnyStepOfTheCommitIsFinishedOrUndoneByTheNextRun) {
  // A child commits the set {1, 1, 1} over {0, 0, 0} (in two folders) and kills itself before its
  // k-th journal write, rename or journal removal, for every k until it gets through. The next
  // run over the outputs, staging them in another order, must find the old set or the new one.
  TestDir dir;
  ASSERT_EQ(0, mkdir((dir / "other").c_str(), 0755));
  const std::vector<std::string> targets = {dir / "image.png", dir / "other/result.txt", dir / "state.bin"};
  bool finished = false;
  int sawOld = 0, sawNew = 0;
  for (int k = 0; !finished && k < 100; ++k) {
    for (const std::string& t : targets) WriteFileAtomically(t, {0});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int steps = 0;
      SetCommitStepHookForTesting([&] {
        if (steps++ == k) raise(SIGKILL);
      });
      OutputSet out;
      for (const std::string& t : targets) out.WriteBytes(out.Stage(t), {1});
      out.Commit();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    finished = WIFEXITED(status);
    if (!finished) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "k " << k;
    }
    {
      OutputSet next;
      for (auto t = targets.rbegin(); t != targets.rend(); ++t) next.Stage(*t);
    }
    const std::vector<int> seen = Held(targets);
    ASSERT_TRUE(seen == std::vector<int>({0, 0, 0}) || seen == std::vector<int>({1, 1, 1}))
        << "k " << k << ": " << seen[0] << seen[1] << seen[2];
    (seen[0] == 0 ? sawOld : sawNew)++;
    EXPECT_EQ(dir.EntryCount(), 3u) << "k " << k << ": no journal or temporary left";
  }
  EXPECT_TRUE(finished);
  // 3 journal writes, 3 renames, 3 removals: killed before a rename, the set is finished.
  EXPECT_EQ(sawOld, 3);
  EXPECT_EQ(sawNew, 7);
}

TEST(OutputFiles, AnEndingSignalAtAnyStepOfTheCommitEndsTheRunOnlyOnceTheSetIsWhole) {
  // The signal sent to the process at any step of the commit must reach none of the writer's
  // threads before the renames end, with no next run to finish the set.
  TestDir dir;
  const std::vector<std::string> targets = {dir / "image.png", dir / "result.txt", dir / "state.bin"};
  for (const Signals signals : {Signals::kHandled, Signals::kOwned}) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
      for (int k = 0; k < 9; ++k) {
        const std::string what = std::string(Named(signals)) + ", signal " + std::to_string(sig) + ", k " + std::to_string(k);
        for (const std::string& t : targets) WriteFileAtomically(t, {0});
        const int status = StatusOf(ForkWriter(signals, [&] {
          int steps = 0;
          SetCommitStepHookForTesting([&] {
            if (steps++ == k) kill(getpid(), sig);
          });
          OutputSet out;
          for (const std::string& t : targets) out.WriteBytes(out.Stage(t), {1});
          out.Commit();
        }));
        ASSERT_TRUE(EndedBy(status, sig)) << what << ": the signal was lost";
        EXPECT_EQ(Held(targets), std::vector<int>({1, 1, 1})) << what;
        EXPECT_EQ(dir.EntryCount(), 3u) << what << ": no journal or temporary left";
      }
    }
  }
}

TEST(OutputFiles, AHundredSigtermsPlacedInCommitsAllEndTheRunWithTheSetWhole) {
  // As a supervisor stops runs: each SIGTERM comes at a step of a commit (seeded), while the
  // writer's other threads are busy. None may be lost (the run would end as if it had succeeded).
  TestDir dir;
  const std::vector<std::string> targets = {dir / "image.png", dir / "result.txt", dir / "state.bin"};
  std::mt19937 random(78);
  for (int round = 0; round < 100; ++round) {
    const int k = std::uniform_int_distribution<int>(0, 8)(random);
    for (const std::string& t : targets) WriteFileAtomically(t, {0});
    const int status = StatusOf(ForkWriter(Signals::kOwned, [&] {
      for (int i = 0; i < 2; ++i)
        std::thread([] {
          for (volatile unsigned spin = 0;; ++spin) {
          }
        }).detach();
      int steps = 0;
      SetCommitStepHookForTesting([&] {
        if (steps++ == k) kill(getpid(), SIGTERM);
      });
      OutputSet out;
      for (const std::string& t : targets) out.WriteBytes(out.Stage(t), {1});
      out.Commit();
    }));
    ASSERT_TRUE(EndedBy(status, SIGTERM)) << "round " << round << ", step " << k << ": the signal was lost";
    ASSERT_EQ(Held(targets), std::vector<int>({1, 1, 1})) << "round " << round << ", step " << k;
    ASSERT_EQ(dir.EntryCount(), 3u) << "round " << round << ", step " << k << ": no journal or temporary left";
  }
}

TEST(OutputFiles, AnEndingSignalOutsideACommitRemovesEveryStagedFileAndEndsTheRun) {
  // The signal comes while a set is staged (written or not, synced or not), while another is
  // only being made, and while another thread goes on staging (the run's next outputs); nothing
  // of any may be left, and the run ends by the signal.
  struct Point {
    const char* name;
    int written;   // outputs written before the signal
    bool second;   // a second set staged as well
    int stagings;  // rounds with a thread that stages output after output meanwhile
  };
  const Point points[] = {{"after the first staging", 0, false, 0}, {"with one output written", 1, false, 0},
                          {"with every output written", 3, false, 0}, {"beside another set", 3, true, 0},
                          {"while another thread stages", 0, false, 4}};
  TestDir dir;
  const std::vector<std::string> targets = {dir / "image.png", dir / "result.txt", dir / "state.bin"};
  for (const std::string& t : targets) WriteFileAtomically(t, {0});
  for (const Point& p : points) {
    for (int round = 0; round < std::max(1, p.stagings); ++round) {
      for (const int sig : {SIGINT, SIGTERM}) {
        const std::string what =
            std::string(p.name) + ", round " + std::to_string(round) + ", signal " + std::to_string(sig);
        const int status = StatusOf(ForkWriter(Signals::kOwned, [&] {
          OutputSet out, other;
          for (size_t i = 0; i < targets.size(); ++i) {
            const size_t index = out.Stage(targets[i]);
            if (int(i) < p.written) out.WriteBytes(index, {1});
          }
          if (p.second) other.Stage(dir / "other.txt");
          std::atomic<int> staged{0};
          if (p.stagings > 0) {
            std::thread([&] {
              for (int i = 0;; ++i) {
                (new OutputSet)->Stage(dir / ("next" + std::to_string(i % 8)));  // kept until the end
                staged.store(i + 1);
              }
            }).detach();
            while (staged.load() < 2) usleep(100);
          }
          kill(getpid(), sig);
          for (int tick = 0; tick < 50; ++tick) usleep(100000);
          _exit(0);  // not by unwinding: the sets' destructors would remove their files
        }));
        ASSERT_TRUE(EndedBy(status, sig)) << what << ": the signal was lost";
        EXPECT_EQ(Held(targets), std::vector<int>({0, 0, 0})) << what;
        ASSERT_EQ(dir.EntryCount(), 3u) << what << ": a staged file was left";
      }
    }
  }
}

TEST(OutputFiles, OverlappingCommitsHoldTheSignalUntilTheLastEndsAndThenLeaveNoHold) {
  // Two threads commit a set each, the first one's commit ending while the second's runs. A
  // signal that came while both ran ends the process only once both sets are whole; one sent
  // after both ends it at once (no hold left behind by the inner commit).
  TestDir dir;
  const std::vector<std::string> first = {dir / "a1", dir / "a2", dir / "a3"};
  const std::vector<std::string> second = {dir / "b1", dir / "b2", dir / "b3"};
  for (const Signals signals : {Signals::kHandled, Signals::kOwned}) {
    for (const bool during : {true, false}) {
      const std::string what = std::string(Named(signals)) + (during ? ", signal during both" : ", signal after both");
      for (const std::string& t : first) WriteFileAtomically(t, {0});
      for (const std::string& t : second) WriteFileAtomically(t, {0});
      const int status = StatusOf(ForkWriter(signals, [&] {
        std::atomic<int> phase{0};  // 1: the second commit runs; 2: the first one ended
        auto await = [&](int p) {
          for (int tick = 0; phase.load() < p && tick < 5000; ++tick) usleep(1000);
        };
        thread_local bool isSecond = false;
        bool waited[2] = {false, false};
        SetCommitStepHookForTesting([&] {
          bool& done = waited[isSecond ? 1 : 0];
          if (done) return;
          done = true;
          if (!isSecond) {
            await(1);  // both commits run from here
            if (during) kill(getpid(), SIGTERM);
          } else {
            phase.store(1);
            await(2);
          }
        });
        auto commit = [](const std::vector<std::string>& targets) {
          OutputSet out;
          for (const std::string& t : targets) out.WriteBytes(out.Stage(t), {1});
          out.Commit();
        };
        std::thread a([&] {
          commit(first);
          phase.store(2);
        });
        std::thread b([&] {
          isSecond = true;
          commit(second);
        });
        a.join();
        b.join();
        SetCommitStepHookForTesting(nullptr);
        if (!during) kill(getpid(), SIGTERM);
      }));
      ASSERT_TRUE(EndedBy(status, SIGTERM)) << what << ": the signal was lost";
      EXPECT_EQ(Held(first), std::vector<int>({1, 1, 1})) << what;
      EXPECT_EQ(Held(second), std::vector<int>({1, 1, 1})) << what;
      EXPECT_EQ(dir.EntryCount(), 6u) << what << ": no journal or temporary left";
    }
  }
}

TEST(OutputFiles, AChildOfAProcessThatOwnsItsEndingSignalsGetsThemAsUsual) {
  // The process blocks its ending signals in every thread; a child it forks (an X server, a
  // filter server, a browser the toolkit starts) must not inherit that, or it could not be ended.
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    if (!OwnEndingSignals()) _exit(3);
    const pid_t child = fork();
    if (child == 0) {
      raise(SIGTERM);
      _exit(0);  // the signal was blocked
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) _exit(4);
    _exit(EndedBy(status, SIGTERM) ? 0 : 1);
  }
  const int status = StatusOf(writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(OutputFiles, ACutShortSetWhoseJournalNamesAnotherLiveProcessIsFinished) {
  // A writer killed mid-commit in its own process-id namespace leaves journals naming an id that
  // another process has here (1, or this test's parent); no writer holds their lock. Killed
  // before its second rename: readers and the next run finish the set.
  TestDir dir;
  const std::vector<std::string> targets = {dir / "image.png", dir / "result.txt", dir / "state.bin"};
  for (const long pid : {1L, long(getppid())}) {
    for (const bool reader : {true, false}) {
      const std::string what = "pid " + std::to_string(pid) + (reader ? ", a reader" : ", the next run");
      const std::string id = std::to_string(pid);
      std::string text = std::string("tavhost output journal 1") + '\0' + id + '\0';
      for (const std::string& t : targets) text += t + ".tavhost-tmp-" + id + "-abcdef" + '\0' + t + '\0';
      WriteFileAtomically(targets[0], {1});
      for (size_t i = 1; i < targets.size(); ++i) {
        WriteFileAtomically(targets[i], {0});
        std::ofstream(targets[i] + ".tavhost-tmp-" + id + "-abcdef", std::ios::binary) << char(1);
      }
      for (const std::string& t : targets) std::ofstream(t + ".tavhost-journal-" + id, std::ios::binary) << text;
      // A temporary of its other set, and a journal's temporary, both unlocked.
      std::ofstream(targets[1] + ".tavhost-tmp-" + id + "-ghijkl", std::ios::binary) << "x";
      if (reader) {
        EXPECT_NO_THROW(RecoverBeforeReading(targets[1])) << what;
      } else {
        OutputSet next;
        next.Stage(targets[1]);
      }
      EXPECT_EQ(Held(targets), std::vector<int>({1, 1, 1})) << what;
      EXPECT_EQ(dir.EntryCount(), 3u) << what << ": no journal or temporary left";
    }
  }
  // A temporary its writer still holds stays, whatever its name says.
  const std::string held = targets[1] + ".tavhost-tmp-1-mnopqr";
  std::ofstream(held, std::ios::binary) << "x";
  const int fd = HoldWriterLock(held);
  {
    OutputSet next;
    next.Stage(targets[1]);
  }
  EXPECT_EQ(0, access(held.c_str(), F_OK));
  close(fd);
  // Names no writer of ours can have (process 0, none, a sign) are some other program's: left.
  for (const char* other : {".tavhost-tmp-0-stuvwx", ".tavhost-tmp--5-stuvwx", ".tavhost-tmp-x-stuvwx"}) {
    const std::string name = targets[1] + other;
    std::ofstream(name, std::ios::binary) << "x";
    {
      OutputSet next;
      next.Stage(targets[1]);
    }
    EXPECT_EQ(0, access(name.c_str(), F_OK)) << other;
  }
}

TEST(OutputFiles, AReaderFinishesACutShortSetHoweverItNamesItsFileAndRefusesOneBeingWritten) {
  // Killed before its second rename: the journals name the outputs as the writer did (from its
  // working folder); a reader that names one of them from another folder finishes the set.
  TestDir dir;
  ASSERT_EQ(0, mkdir((dir / "other").c_str(), 0755));
  const std::vector<std::string> targets = {dir / "image.png", dir / "result.txt", dir / "state.bin"};
  for (const std::string& t : targets) WriteFileAtomically(t, {0});
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir((dir / "").c_str()) != 0) _exit(3);
    int steps = 0;
    SetCommitStepHookForTesting([&] {
      if (steps++ == 4) raise(SIGKILL);
    });
    OutputSet out;
    for (const char* t : {"image.png", "result.txt", "state.bin"}) out.WriteBytes(out.Stage(t), {1});
    out.Commit();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(Held(targets), std::vector<int>({1, 0, 0})) << "the cut is where the test put it";
  char* was = getcwd(nullptr, 0);
  ASSERT_EQ(0, chdir((dir / "other").c_str()));
  EXPECT_NO_THROW(RecoverBeforeReading("../result.txt"));
  ASSERT_EQ(0, chdir(was));
  free(was);
  EXPECT_EQ(Held(targets), std::vector<int>({1, 1, 1}));
  EXPECT_EQ(dir.EntryCount(), 4u) << "the three outputs and the folder: no journal or temporary left";

  // A whole journal whose writer still runs (it holds its lock): the set may be half renamed;
  // nothing reads it (refused at once here: the writer never ends).
  SetLiveWriterWaitForTesting(0);
  const std::string me = std::to_string(getpid());
  const std::string target = dir / "result.txt", journal = target + ".tavhost-journal-" + me;
  std::string text = std::string("tavhost output journal 1") + '\0' + me + '\0';
  text += target + ".tavhost-tmp-" + me + "-abcdef" + '\0' + target + '\0';
  std::ofstream(journal, std::ios::binary) << text;
  const int held = HoldWriterLock(journal);
  try {
    RecoverBeforeReading(target);
    ADD_FAILURE() << "read beside a journal of a running writer";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("is still renaming the outputs it belongs to"), std::string::npos) << e.what();
  }
  close(held);
  SetLiveWriterWaitForTesting(5000);
  // A journal that names other files holds nothing back.
  std::ofstream(dir / "image.png.tavhost-journal-" + me, std::ios::binary) << "tavhost output journal 1";
  EXPECT_NO_THROW(RecoverBeforeReading(dir / "image.png"));
}

TEST(OutputFiles, ALiveWritersSetIsLeftToItAtEveryStepOfItsCommit) {
  // A writer in another process stops before each step of its commit; meanwhile the next run
  // stages one of its targets and a reader reads each of the others. Both must know the writer
  // alive by the locks it holds on its temporaries and its journals (not by the test holding
  // them, nor by killing it), leave its files alone, and the writer commits its set whole.
  TestDir dir;
  const std::vector<std::string> targets = {dir / "image.png", dir / "result.txt", dir / "state.bin"};
  for (const std::string& t : targets) WriteFileAtomically(t, {0});
  int paused[2], resume[2];
  ASSERT_EQ(0, pipe(paused));
  ASSERT_EQ(0, pipe(resume));
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    close(paused[0]);
    close(resume[1]);
    SetCommitStepHookForTesting([&] {
      char go = 0;
      if (write(paused[1], "s", 1) != 1 || read(resume[0], &go, 1) != 1) _exit(3);
    });
    try {
      OutputSet out;
      for (const std::string& t : targets) out.WriteBytes(out.Stage(t), {1});
      out.Commit();
    } catch (const DataError& e) {
      std::fprintf(stderr, "the writer: %s\n", e.what());
      _exit(1);
    }
    _exit(0);
  }
  close(paused[1]);
  close(resume[0]);
  // The writer waits for this test at each step: the reader refuses at once instead of waiting for it.
  SetLiveWriterWaitForTesting(0);
  int steps = 0;
  for (char step = 0; read(paused[0], &step, 1) == 1;) {
    ++steps;
    {
      OutputSet next;
      next.Stage(targets[0]);
    }
    for (size_t i = 1; i < targets.size(); ++i) {
      try {
        RecoverBeforeReading(targets[i]);
      } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("is still renaming the outputs it belongs to"), std::string::npos)
            << "step " << steps << ": " << e.what();
      }
    }
    ASSERT_EQ(1, write(resume[1], "g", 1)) << "step " << steps;
  }
  close(paused[0]);
  close(resume[1]);
  SetLiveWriterWaitForTesting(5000);
  const int status = StatusOf(writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(steps, 9) << "3 journal writes, 3 renames, 3 journal removals";
  EXPECT_EQ(Held(targets), std::vector<int>({1, 1, 1}));
  EXPECT_EQ(dir.EntryCount(), 3u) << "no journal or temporary left";
}

// What stands at an output's path decides how it is written: a link (a chain, one that leads to
// nothing yet) is written through and stays; a device or a FIFO is written into and stays; a full
// device fails the output with its path named. Each output kind: bytes (a record, a descriptor, a
// state), a PNG and a TIFF image.
TEST(OutputFiles, ALinkIsWrittenThroughAndADeviceOrAFifoIsWrittenInto) {
  TestDir dir;
  const Image image = Pattern(8, kPlColourRGB, false);
  const bool devices = tavtest::MakeDevice(dir / "probe", false);
  ::unlink((dir / "probe").c_str());
  struct Output {
    const char* what;
    const char* ext;
  };
  auto write = [&](const Output& o, const std::string& path) {
    if (std::string(o.ext) == ".txt")
      WriteFileAtomically(path, {'n', 'e', 'w'});
    else
      WriteImageFile(path, image);
  };
  // What a file written by o holds, as it reads back.
  auto holdsOutput = [&](const Output& o, const std::string& path) {
    if (std::string(o.ext) == ".txt") return ReadAll(path) == "new";
    try {
      return ReadImageFile(path).layer == image;
    } catch (const DataError&) {
      return false;
    }
  };
  for (const Output& o : {Output{"bytes", ".txt"}, Output{"a PNG", ".png"}, Output{"a TIFF", ".tif"}}) {
    SCOPED_TRACE(o.what);
    const std::string ext = o.ext;
    const std::string target = dir / ("t" + ext), link = dir / ("l" + ext), chain = dir / ("c" + ext);
    // A link to a file, and a chain of two (one of them relative).
    std::ofstream(target) << "old";
    ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
    ASSERT_EQ(0, ::symlink(("l" + ext).c_str(), chain.c_str()));
    for (const std::string& through : {link, chain}) {
      std::ofstream(target) << "old";
      write(o, through);
      EXPECT_EQ("link", tavtest::KindAt(through));
      EXPECT_EQ("file", tavtest::KindAt(target));
      EXPECT_TRUE(holdsOutput(o, target)) << through;
    }
    // A link to nothing yet: its target is made.
    const std::string dangling = dir / ("d" + ext), made = dir / ("made" + ext);
    ASSERT_EQ(0, ::symlink(("made" + ext).c_str(), dangling.c_str()));
    write(o, dangling);
    EXPECT_EQ("link", tavtest::KindAt(dangling));
    EXPECT_TRUE(holdsOutput(o, made));
    // A device that takes everything, and one that is always full (FIFOs where no node can be made).
    const std::string null = dir / ("null" + ext), full = dir / ("full" + ext), nullLink = dir / ("nl" + ext);
    if (devices) {
      ASSERT_TRUE(tavtest::MakeDevice(null, false));
      ASSERT_TRUE(tavtest::MakeDevice(full, true));
      ASSERT_EQ(0, ::symlink(null.c_str(), nullLink.c_str()));
      if (ext == ".tif") {
        // Written by going back into it, which only a regular file allows: refused, saying why.
        for (const std::string& path : {null, nullLink}) {
          try {
            write(o, path);
            ADD_FAILURE() << path << " took a TIFF";
          } catch (const DataError& e) {
            EXPECT_EQ("cannot write " + path +
                          ": it is a character device, and a TIFF image is written only into a regular file "
                          "(it is left as it is)",
                      e.what());
          }
        }
      } else {
        EXPECT_NO_THROW(write(o, null));
        EXPECT_NO_THROW(write(o, nullLink));
      }
      EXPECT_EQ("character device", tavtest::KindAt(null));
      EXPECT_EQ("link", tavtest::KindAt(nullLink));
      try {
        write(o, full);
        ADD_FAILURE() << "a full device took the output";
      } catch (const DataError& e) {
        EXPECT_EQ(0u, std::string(e.what()).find("cannot write " + full + ": ")) << e.what();
      }
      EXPECT_EQ("character device", tavtest::KindAt(full));
    }
    // A FIFO with its reader: the reader gets the whole output (a TIFF is written by seeking back,
    // which a FIFO cannot do: it fails, naming the FIFO).
    const std::string fifo = dir / ("fifo" + ext);
    {
      tavtest::FifoReader reader(fifo);
      ASSERT_TRUE(reader.Ready());
      if (ext == ".tif") {
        EXPECT_THROW(write(o, fifo), DataError);
      } else {
        write(o, fifo);
        const std::string got = reader.Text();
        if (ext == ".txt") {
          EXPECT_EQ("new", got);
        } else {
          std::ofstream(dir / "got.png", std::ios::binary) << got;
          EXPECT_TRUE(holdsOutput(o, dir / "got.png"));
          ::unlink((dir / "got.png").c_str());
        }
      }
    }
    EXPECT_EQ("fifo", tavtest::KindAt(fifo));
    // Nothing staged is left anywhere.
    for (const auto& e : std::filesystem::directory_iterator(dir / ""))
      EXPECT_EQ(std::string::npos, e.path().filename().string().find(".tavhost-")) << e.path();
  }
  // A chain that never ends, and a link to a folder, are refused naming the output.
  ASSERT_EQ(0, ::symlink("loop2", (dir / "loop1").c_str()));
  ASSERT_EQ(0, ::symlink("loop1", (dir / "loop2").c_str()));
  ASSERT_EQ(0, ::symlink("/tmp", (dir / "folder").c_str()));
  for (const char* name : {"loop1", "folder"}) {
    try {
      WriteFileAtomically(dir / name, {1});
      ADD_FAILURE() << name << " was written";
    } catch (const DataError& e) {
      EXPECT_EQ(0u, std::string(e.what()).find("cannot write " + (dir / name) + ": ")) << e.what();
    }
  }
  // One file reached by two names is one output.
  OutputSet out;
  out.Stage(dir / "t.txt");
  EXPECT_THROW(out.Stage(dir / "l.txt"), DataError);
}

// A set written through a link, killed between its renames: its journals stand beside the files
// the links lead to and name them, so the next run over the set (named through the link or not)
// finishes it there, and the link stays.
TEST(OutputFiles, ASetCutShortThroughALinkIsFinishedWhereTheLinkLeads) {
  TestDir dir;
  ASSERT_EQ(0, mkdir((dir / "kept").c_str(), 0755));
  const std::string link = dir / "record.txt", real = dir / "kept/record.txt", plain = dir / "state.bin";
  ASSERT_EQ(0, ::symlink("kept/record.txt", link.c_str()));
  for (const std::string& t : {real, plain}) WriteFileAtomically(t, {0});
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int steps = 0;
    SetCommitStepHookForTesting([&] {
      if (steps++ == 3) raise(SIGKILL);  // two journals written and the first rename done
    });
    OutputSet out;
    for (const std::string& t : {link, plain}) out.WriteBytes(out.Stage(t), {1});
    out.Commit();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(std::vector<int>({1, 0}), Held({real, plain})) << "cut between its renames";
  RecoverOutputs({link});
  EXPECT_EQ(std::vector<int>({1, 1}), Held({real, plain}));
  EXPECT_EQ("link", tavtest::KindAt(link));
  EXPECT_EQ(3u, dir.EntryCount()) << "the link, its folder and the state";
  size_t inKept = 0;
  for (auto it = std::filesystem::directory_iterator(dir / "kept"); it != std::filesystem::directory_iterator(); ++it)
    ++inKept;
  EXPECT_EQ(1u, inKept) << "a journal or a temporary left beside the link's file";
}

// The process's own descriptors (/dev/stdout, /dev/fd/N) are written into as they stand, sharing
// their place in the file: never replaced, even when one is a regular file.
TEST(OutputFiles, AProcesssOwnDescriptorIsWrittenIntoAsItStands) {
  TestDir dir;
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  WriteFileAtomically("/dev/fd/" + std::to_string(fds[1]), {'p', 'i', 'p', 'e'});
  ::close(fds[1]);
  char got[8] = {};
  EXPECT_EQ(4, ::read(fds[0], got, sizeof got));
  EXPECT_STREQ("pipe", got);
  ::close(fds[0]);

  const std::string log = dir / "log.txt";
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(6, ::write(fd, "start ", 6));
  struct stat before, after;
  ASSERT_EQ(0, ::stat(log.c_str(), &before));
  WriteFileAtomically("/proc/self/fd/" + std::to_string(fd), {'m', 'i', 'd', ' '});
  ASSERT_EQ(3, ::write(fd, "end", 3));
  ::close(fd);
  ASSERT_EQ(0, ::stat(log.c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino) << "the file was replaced";
  EXPECT_EQ("start mid end", ReadAll(log));
  EXPECT_EQ(1u, dir.EntryCount());
}

// An ending signal removes the staged temporaries (RemoveStagedTemporaries is its step) while the
// run goes on to write its image: the writer must not make the temporary again, in any format.
TEST(OutputFiles, ATemporaryRemovedByAnEndingSignalIsNeverMadeAgain) {
  const Image image = Pattern(8, kPlColourRGB, false, 40, 30);
  for (const char* name : {"out.png", "out.tif", "out.txt"}) {
    SCOPED_TRACE(name);
    TestDir dir;
    OutputSet out;
    const size_t index = out.Stage(dir / name);
    ASSERT_EQ(1u, dir.EntryCount());
    RemoveStagedTemporaries();
    ASSERT_EQ(0u, dir.EntryCount());
    try {
      if (std::string(name) == "out.txt")
        out.WriteBytes(index, {1, 2, 3});
      else
        WriteImageStaged(out, index, image, {});
    } catch (const DataError&) {
      // Failing is fine: the process is ending.
    }
    EXPECT_EQ(0u, dir.EntryCount()) << "the temporary was made again";
  }
}

TEST(ImageFiles, SelectionMask) {
  TestDir dir;
  Image mask = Image::Make(6, 4, 8, kPlColourGrey, false);
  mask.planes[0].Set(1, 2, 255);
  mask.planes[0].Set(4, 1, 10);
  WriteImageFile(dir / "mask.png", mask);
  const Selection sel = ReadSelectionFile(dir / "mask.png", 6, 4);
  EXPECT_EQ(sel.bounds.top, 1);
  EXPECT_EQ(sel.bounds.left, 1);
  EXPECT_EQ(sel.bounds.bottom, 3);
  EXPECT_EQ(sel.bounds.right, 5);
  EXPECT_EQ(sel.mask.At(4, 1), 10);
  EXPECT_THROW(ReadSelectionFile(dir / "mask.png", 6, 5), DataError);
  WriteImageFile(dir / "empty.png", Image::Make(6, 4, 8, kPlColourGrey, false));
  EXPECT_THROW(ReadSelectionFile(dir / "empty.png", 6, 4), DataError);
  WriteImageFile(dir / "rgb.png", Pattern(8, kPlColourRGB, false, 6, 4));
  EXPECT_THROW(ReadSelectionFile(dir / "rgb.png", 6, 4), DataError);
}

}  // namespace
}  // namespace standin
