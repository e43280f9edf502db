// tavhost run of Foliage on a 24-megapixel 8-bit PNG, with the parts of the run printed:
// decode, the plug-in's calls (and inside them the host's block and revert copies), encode.
// The image is the sample photograph tiled 10 x 10 (6000 x 4000), made in a temporary folder.
//   build/bench/standin/bench_standin_hostrun [runs]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "standin/image_io.h"

namespace {

using namespace standin;

Image Tiled(const Image& tile, int across, int down) {
  Image big = Image::Make(tile.width * across, tile.height * down, tile.bits, tile.colour, false);
  for (size_t p = 0; p < big.planes.size(); ++p)
    for (int32_t y = 0; y < big.height; ++y)
      for (int a = 0; a < across; ++a)
        std::memcpy(big.planes[p].Row(y) + size_t(a) * tile.planes[p].rowBytes(), tile.planes[p].Row(y % tile.height),
                    tile.planes[p].rowBytes());
  return big;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  char pattern[] = "/tmp/hostrun-benchXXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  const std::string in = dir + "/big.png", out = dir + "/out.png";
  const Image tile = ReadImageFile(TAV_SAMPLE).layer;
  WriteImageFile(in, Tiled(tile, 6000 / tile.width, 4000 / tile.height));
  std::printf("input %s: %llu bytes\n", in.c_str(), (unsigned long long)std::filesystem::file_size(in));
  const std::string command = std::string(TAVHOST) + " run " + in + " " + out +
                              " --filter lup3::Foliage --timings --plugins " + TAV_PLUGINS_DIR;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("run %d: %.3f s in all (exit %d), output %llu bytes\n", i + 1, total, WEXITSTATUS(status),
                (unsigned long long)std::filesystem::file_size(out));
  }
  std::filesystem::remove_all(dir);
  return 0;
}
