// Writing a 24-megapixel 8-bit RGB TIFF (the sample photograph tiled to 6000 x 4000): the host's
// writer, uncompressed and LZW (as tavhost writes a TIFF read with either coding), beside a plain
// libtiff save of the same interleaved pixels, uncompressed in libtiff's default strips. The host's
// uncompressed write should cost about what the plain save does (within 3 times). The host's time
// is its encode (what --timings reports), without the sync and rename of the commit.
//   build/bench/standin/bench_standin_tiffwrite
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "standin/image_io.h"
#include "standin/output_files.h"

namespace {

using namespace standin;

const std::string& Folder() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/tiffwrite-benchXXXXXX";
    return std::string(::mkdtemp(pattern));
  }();
  return dir;
}

const Image& Picture() {
  static const Image big = [] {
    const Image tile = ReadImageFile(TAV_SAMPLE).layer;
    Image out = Image::Make(6000, 4000, 8, kPlColourRGB, false);
    for (size_t p = 0; p < 3; ++p)
      for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x)
          out.planes[p].Set(x, y, tile.planes[p].At(x % tile.width, y % tile.height));
    return out;
  }();
  return big;
}

void BM_PlainLibtiffSave(benchmark::State& state) {
  const Image& image = Picture();
  std::vector<uint8_t> pixels(size_t(image.width) * size_t(image.height) * 3);
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      for (size_t p = 0; p < 3; ++p)
        pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 3 + p] = uint8_t(image.planes[p].At(x, y));
  const std::string path = Folder() + "/plain.tif";
  const size_t line = size_t(image.width) * 3;
  std::vector<uint8_t> row(line);
  for (auto _ : state) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    for (int32_t y = 0; y < image.height; ++y) {
      std::memcpy(row.data(), pixels.data() + size_t(y) * line, line);
      TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    }
    TIFFClose(t);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_PlainLibtiffSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg: the TIFF compression code the input had.
void BM_HostTiffWrite(benchmark::State& state) {
  const Image& image = Picture();
  WriteOptions options;
  options.tiffCompression = uint16_t(state.range(0));
  for (auto _ : state) {
    OutputSet outputs;  // its temporary is removed unwritten over
    WriteImageStaged(outputs, outputs.Stage(Folder() + "/host.tif"), image, options);
  }
}
BENCHMARK(BM_HostTiffWrite)->Arg(COMPRESSION_NONE)->Arg(COMPRESSION_LZW)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Folder());
  return 0;
}
