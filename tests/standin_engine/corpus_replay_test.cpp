// The kept inputs of the stand-in's fuzz targets, replayed through the same code the targets run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzInputs.h"

namespace {

// Stream buffer iterators take the bytes unformatted, so whitespace and zero bytes survive. A file
// that cannot be opened gives an empty vector.
std::vector<uint8_t> Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FuzzCorpus, EveryKeptInputIsHandled) {
  const struct {
    const char* folder;
    void (*replay)(const uint8_t*, size_t);
  } kTargets[] = {
      {"png", standin_fuzz::PngInput},
      {"tiff", standin_fuzz::TiffInput},
      {"state", standin_fuzz::StateInput},
      {"descriptor", standin_fuzz::DescriptorInput},
      {"panel", standin_fuzz::PanelInput},
  };
  // The folder names under TAV_CORPUS_DIR must match the table; a missing one ends the test at
  // once through the ASSERT, before directory_iterator could throw on it.
  for (const auto& t : kTargets) {
    const std::filesystem::path folder = std::filesystem::path(TAV_CORPUS_DIR) / t.folder;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::vector<uint8_t> bytes = Bytes(entry.path());
      // Names the input file in a failure reported during its replay.
      SCOPED_TRACE(entry.path().string());
      t.replay(bytes.data(), bytes.size());
      ++n;
    }
    // Without this count an empty folder would pass with nothing replayed.
    EXPECT_GT(n, 0u) << t.folder;
  }
}

}  // namespace
