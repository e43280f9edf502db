// Output runs: run limits from the destination address, and the bytes each flush writes.
#include "TestImages.h"
#include "tavImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tavtest::kPoison;
using tavtest::TestImage;

typedef void (*Flush)(tavOutputRun*);

struct FlushKind {
  const char* name;
  Flush flush;
  int32_t planes, sampleBytes, runBytes;
};

const FlushKind kFlushes[] = {
    {"Run8", &FlushRun8, 3, 1, 64},
    {"Run16", &FlushRun16, 3, 2, 64},
    {"PlaneRun8", &FlushPlaneRun8, 1, 1, 64},
    {"PlaneRun16", &FlushPlaneRun16, 1, 2, 64},
    {"Run8SSE", &FlushRun8SSE, 3, 1, 64},
    {"Run16SSE", &FlushRun16SSE, 3, 2, 64},
    {"PlaneRun8SSE", &FlushPlaneRun8SSE, 1, 1, 64},
    {"PlaneRun16SSE", &FlushPlaneRun16SSE, 1, 2, 64},
    {"Run8SSE2", &FlushRun8SSE2, 3, 1, 128},
    {"Run16SSE2", &FlushRun16SSE2, 3, 2, 128},
    {"PlaneRun8SSE2", &FlushPlaneRun8SSE2, 1, 1, 128},
    {"PlaneRun16SSE2", &FlushPlaneRun16SSE2, 1, 2, 128},
};

uint8_t Pattern(int32_t k, int32_t i) { return static_cast<uint8_t>(k * 64 + i * 7 + 1) == kPoison ? 0 : static_cast<uint8_t>(k * 64 + i * 7 + 1); }

// Writes one row of `samples` samples starting `offset` bytes past a 128-byte boundary, the way
// a copy member does (segments of min(limit, left), each flushed at once). Returns the segments and
// checks that exactly the row's bytes changed in every plane.
std::vector<int32_t> WriteRow(const FlushKind& f, int32_t offset, int32_t samples) {
  TestImage img(f.planes == 3 ? tavColorModeRGB : tavColorModeGray, f.sampleBytes, 400, 1);
  const int32_t x0 = offset / f.sampleBytes;
  const tavRect area{x0, 0, samples, 1};
  tavOutputRun run;
  EXPECT_TRUE(tavOutputRunOpen(&run, img.get(), &area));
  tavOutputRunStartRow(&run, x0, 0, f.sampleBytes, f.runBytes, f.flush);
  EXPECT_EQ(img.At(0, x0, 0), run.out);
  std::vector<int32_t> segments;
  const int32_t rowBytes = samples * f.sampleBytes;
  int32_t written = 0;
  for (int32_t left = samples; left > 0;) {
    const int32_t n = std::min(run.runLimit, left);
    segments.push_back(n);
    for (int32_t k = 0; k < f.planes; ++k)
      for (int32_t i = 0; i < n * f.sampleBytes; ++i) run.runBuffer[k][i] = Pattern(k, written + i);
    run.runCount = n;
    f.flush(&run);
    EXPECT_EQ(0, run.runCount);
    EXPECT_EQ(f.runBytes / f.sampleBytes, run.runLimit);
    written += n * f.sampleBytes;
    left -= n;
  }
  EXPECT_EQ(img.At(0, x0, 0) + rowBytes, run.out);
  tavOutputRunClose(&run, f.flush);
  EXPECT_EQ(nullptr, run.region.tiles);
  // Every byte of the storage: the row holds the pattern, everything else the poison.
  std::vector<uint8_t> expected(img.storage().size(), kPoison);
  for (int32_t k = 0; k < f.planes; ++k) {
    const size_t at = static_cast<size_t>(img.At(k, x0, 0) - img.storage().data());
    for (int32_t i = 0; i < rowBytes; ++i) expected[at + i] = Pattern(k, i);
  }
  EXPECT_EQ(expected, img.storage());
  return segments;
}

struct SplitCase {
  const char* name;
  int32_t sampleBytes, offset, samples;
  std::vector<int32_t> portable, sse2;
};

TEST(OutputRun, RowsAreCutAtRunBoundariesOfPlaneZero) {
  const SplitCase cases[] = {
      {"Bytes200At10", 1, 10, 200, {54, 64, 64, 18}, {118, 82}},
      {"Words100At10", 2, 10, 100, {27, 32, 32, 9}, {59, 41}},
      {"Words40At62", 2, 62, 40, {1, 32, 7}, {33, 7}},
      {"WordsOnBoundary", 2, 0, 70, {32, 32, 6}, {64, 6}},
      {"BytesShortRow", 1, 16, 5, {5}, {5}},
  };
  for (const SplitCase& c : cases) {
    for (const FlushKind& f : kFlushes) {
      if (f.sampleBytes != c.sampleBytes) continue;
      SCOPED_TRACE(std::string(c.name) + " " + f.name);
      EXPECT_EQ(f.runBytes == 128 ? c.sse2 : c.portable, WriteRow(f, c.offset, c.samples));
    }
  }
}

// A single flush of count samples at out: only those bytes change, in every plane.
void CheckShortRun(const FlushKind& f, int32_t offset, int32_t count) {
  TestImage img(f.planes == 3 ? tavColorModeRGB : tavColorModeGray, f.sampleBytes, 400, 1);
  const int32_t x0 = offset / f.sampleBytes;
  const tavRect area{x0, 0, count, 1};
  tavOutputRun run;
  ASSERT_TRUE(tavOutputRunOpen(&run, img.get(), &area));
  tavOutputRunStartRow(&run, x0, 0, f.sampleBytes, f.runBytes, f.flush);
  for (int32_t k = 0; k < f.planes; ++k)
    for (int32_t i = 0; i < 128; ++i) run.runBuffer[k][i] = Pattern(k, i);  // past the run too
  run.runCount = count;
  f.flush(&run);
  tavOutputRunClose(&run, f.flush);
  std::vector<uint8_t> expected(img.storage().size(), kPoison);
  for (int32_t k = 0; k < f.planes; ++k) {
    const size_t at = static_cast<size_t>(img.At(k, x0, 0) - img.storage().data());
    for (int32_t i = 0; i < count * f.sampleBytes; ++i) expected[at + i] = Pattern(k, i);
  }
  EXPECT_EQ(expected, img.storage());
}

TEST(OutputRun, ShortRunsWriteExactlyTheirBytes) {
  // 13 bytes: one 8-byte store and a masked 5-byte store at SSE; 37 bytes: two 16-byte stores
  // and 5 single bytes at SSE2. Odd start offsets and every tail length besides.
  for (const FlushKind& f : kFlushes) {
    SCOPED_TRACE(f.name);
    for (int32_t bytes : {13, 37, 1, 7, 8, 9, 15, 16, 17, 62}) {
      if (bytes % f.sampleBytes != 0 || bytes >= f.runBytes) continue;
      CheckShortRun(f, 16, bytes / f.sampleBytes);
      CheckShortRun(f, 6, bytes / f.sampleBytes);
    }
  }
}

TEST(OutputRun, FullRunsAtEveryLevel) {
  for (const FlushKind& f : kFlushes) {
    SCOPED_TRACE(f.name);
    CheckShortRun(f, 0, f.runBytes / f.sampleBytes);
    CheckShortRun(f, 128, f.runBytes / f.sampleBytes);
  }
}

TEST(OutputRun, FullSse2RunWithPlanesOffSixteenBytes) {
  // A caller's buffer whose plane distance is a multiple of 8 only: planes 1 and 2 of a full run
  // are not 16-byte aligned, yet every byte arrives.
  std::vector<uint8_t> storage(3 * 264 + 256, kPoison);
  uint8_t* base = storage.data() + (128 - reinterpret_cast<uintptr_t>(storage.data()) % 128) % 128;
  _tavImage* img = tavImageCreate4Buffer(tavSize{256, 1}, tavRect{0, 0, 256, 1}, tavColorModeRGB, 1, 256, 264, base, 1);
  tavOutputRun run;
  const tavRect area{0, 0, 128, 1};
  ASSERT_TRUE(tavOutputRunOpen(&run, img, &area));
  tavOutputRunStartRow(&run, 0, 0, 1, 128, &FlushRun8SSE2);
  ASSERT_EQ(128, run.runLimit);
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t i = 0; i < 128; ++i) run.runBuffer[k][i] = Pattern(k, i);
  run.runCount = 128;
  FlushRun8SSE2(&run);
  tavOutputRunClose(&run, &FlushRun8SSE2);
  for (int32_t k = 0; k < 3; ++k) {
    for (int32_t i = 0; i < 128; ++i) ASSERT_EQ(Pattern(k, i), base[k * 264 + i]) << k << " " << i;
    EXPECT_EQ(kPoison, base[k * 264 + 128]);
  }
  tavImageFree(img);
}

TEST(OutputRun, EmptyFlushOnlyResetsTheLimit) {
  for (const FlushKind& f : kFlushes) {
    tavOutputRun run{};
    uint8_t byte = kPoison;
    run.out = &byte;
    run.runLimit = 3;
    f.flush(&run);
    EXPECT_EQ(&byte, run.out) << f.name;
    EXPECT_EQ(f.runBytes / f.sampleBytes, run.runLimit) << f.name;
    EXPECT_EQ(kPoison, byte);
  }
}

TEST(OutputRun, OpenWithoutATileWritesNothing) {
  const tavRect like{0, 0, 10, 10};
  TestImage base(tavColorModeRGB, 1, 100, 100);
  _tavImage* scratch = tavImageCreate4Image(base.get(), &like);
  tavOutputRun run;
  const tavRect outside{5, 5, 10, 1};
  EXPECT_FALSE(tavOutputRunOpen(&run, scratch, &outside));
  EXPECT_EQ(nullptr, run.region.tiles);
  scratch->procs->UnlockRegion(scratch, &run.region);
  tavImageFree(scratch);
}

}  // namespace
