// Host-image preview buffers read through the stand-in host: every read path against the layer's
// own samples, the tiled averaging against plain block means, the masks and the busy host.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "FilterGeometry.h"
#include "HostSamples.h"
#include "PreviewBufferPS.h"
#include "standin/engine/host.h"
#include "standin/handles.h"

namespace {

using namespace standin;

// Fills preview buffers from a simulated host and compares them sample by sample with the document
// they were read from. Harness::Run parks a test's body in this global, and the host then calls
// Entry, whose Start selector runs the body with the live filter record, so Recompute can request
// pixels as it would in a plug-in. Expected values come from the document's planes, directly or
// through BlockMean, while BufferSample reads the buffer's side. The recorder's request lines show
// how often the host was asked. The last tests call the copying and averaging routines on plain
// arrays, without a host.
std::function<void(FilterRecord*)> g_body;

// A plug-in whose Start runs the test's body once and then asks for nothing more.
int Entry(int16_t selector, FilterRecord* record, intptr_t*, int16_t* result) {
  *result = 0;
  if (selector == kFilterSelectorStart && g_body) {
    g_body(record);
    // Whatever rectangles the body's reads left in the record would otherwise stand as a request
    // for more pixels once Start returns.
    EmptyHostRects(record);
  }
  return 0;
}

// Plane, row and column each have their own weight, and the x * y term breaks the regular slope,
// so swapped axes or planes are unlikely to match by chance. Plane 1, row 2, column 3 gives 61 +
// 34 + 15 + 3 + 6 = 119 at 8 bits and 119 x 97 = 11543 at 16. The modulus 32769 keeps deep samples
// within 0 to 32768.
uint16_t Pattern(int p, int32_t y, int32_t x, int bits) {
  const uint32_t v = uint32_t(p * 61 + y * 17 + x * 5 + 3 + (x * y) % 7);
  return bits == 8 ? uint16_t(v % 256) : uint16_t((v * 97) % 32769);
}

Document MakeDocument(int32_t w, int32_t h, int bits, PlColourKind colour, bool alpha = false) {
  Document doc;
  doc.layer = Image::Make(w, h, bits, colour, alpha);
  const int planes = doc.layer.ColourPlanes();
  for (int p = 0; p < planes + (alpha ? 1 : 0); ++p)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // Transparency is treated as one more plane after the colour planes, so for RGB it gets
        // the pattern of plane 3 and differs from all of the colour data.
        Plane& plane = p < planes ? doc.layer.planes[size_t(p)] : *doc.layer.alpha;
        plane.Set(x, y, Pattern(p, y, x, bits));
      }
  return doc;
}

struct Harness {
  explicit Harness(const HostKnobs& knobs = HostKnobs()) : host(&handles, &recorder, knobs) {}
  // Runs body inside the host's Start call, with the document as the target layer.
  void Run(Document* doc, const std::function<void(FilterRecord*)>& body) {
    host.SetDocument(doc);
    g_body = body;
    RunRequest request;
    request.sequence = Sequence::kRepeat;
    host.Run(Entry, request);
    // The body usually captures locals of the calling test by reference, so it must not stay
    // reachable after the run.
    g_body = nullptr;
  }
  // The host is given pointers to the handle system and the recorder, so both stay declared before
  // it: members are built in this order and destroyed in reverse.
  HandleSystem handles;
  Recorder recorder;
  FilterHost host;
};

uint32_t BufferSample(PreviewBuffer& b, int k, int32_t x, int32_t y) {
  void* data = nullptr;
  int column = 0, row = 0, plane = 0;
  EXPECT_TRUE(b.GetRectData(b.GetRect(), b.GetScale(), &data, &column, &row, &plane, false));
  // x and y count buffer samples from the top left of the scaled rectangle, not image pixels.
  // Using the byte steps the buffer reports makes this work for every layout; for packed 8-bit
  // RGB, plane 2 of column 4 lies 2 + 12 bytes into its row.
  const uint8_t* p = static_cast<uint8_t*>(data) + int64_t(k) * plane + int64_t(y) * row + int64_t(x) * column;
  if (b.GetBytesPerChannel(false) == 1) return *p;
  uint16_t v;
  // Copied bytewise because the address is only a byte pointer, with no promise of 16-bit
  // alignment.
  std::memcpy(&v, p, 2);
  return v;
}

int ModeOf(PlColourKind colour, int bits) { return pl::ImageModeFor(colour, bits); }

// ---- direct reads: every layout, channel count, depth and delivery ----

struct ReadCase {
  // Becomes part of the generated test's name, so it has to be unique and made of letters, digits
  // or underscores.
  const char* name;
  PlColourKind colour;
  int bits;
  int layout;
  // When false, the host does not offer other sample orders, and a buffer of layout 2 or 5 has to
  // rearrange interleaved data itself.
  bool altLayouts;
  // Makes the host report plane and column steps of 0, so the buffer cannot rely on them and has
  // to derive the steps.
  bool zeroStrides;
  int scale;
};

class DirectReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DirectReads, BufferHoldsTheLayerSampledAtItsScale) {
  const ReadCase& c = GetParam();
  Document doc = MakeDocument(37, 23, c.bits, c.colour);
  HostKnobs knobs;
  knobs.supportsAlternateLayouts = c.altLayouts;
  knobs.zeroPlaneBytes = knobs.zeroColumnBytes = c.zeroStrides;
  knobs.rowPad = 3;
  Harness h(knobs);
  const wxRect rect(3, 2, 31, 19);
  PreviewBufferPS buffer(rect, c.scale, c.layout, ModeOf(c.colour, c.bits), h.host.Record(), false);
  // The result leaves the lambda through a flag because a failing ASSERT inside it would end only
  // the lambda, and the comparisons below would still run on an unfilled buffer.
  bool filled = false;
  h.Run(&doc, [&](FilterRecord*) { filled = buffer.Recompute(); });
  ASSERT_TRUE(filled);
  EXPECT_TRUE(buffer.IsValid());
  EXPECT_EQ(1, buffer.GetGeneration());
  const wxRect scaled = buffer.GetScaledRect();
  const int planes = doc.layer.ColourPlanes();
  for (int k = 0; k < planes; ++k)
    for (int32_t y = 0; y < scaled.height; ++y)
      for (int32_t x = 0; x < scaled.width; ++x)
        ASSERT_EQ(doc.layer.planes[size_t(k)].At(c.scale * (scaled.x + x), c.scale * (scaled.y + y)),
                  BufferSample(buffer, k, x, y))
            << "plane " << k << " at " << x << "," << y;
}

const ReadCase kReadCases[] = {
    {"Rgb8Interleaved", kPlColourRGB, 8, 0, true, false, 1},
    {"Rgb8Layout1", kPlColourRGB, 8, 1, false, false, 1},
    {"Rgb8InterleavedZeroStrides", kPlColourRGB, 8, 0, false, true, 1},
    {"Rgb8RowsPlanesColumns", kPlColourRGB, 8, 2, true, false, 1},
    {"Rgb8RowsPlanesColumnsFromInterleaved", kPlColourRGB, 8, 2, false, false, 1},
    {"Rgb8Planar", kPlColourRGB, 8, 5, true, false, 2},
    {"Rgb8PlanarFromInterleaved", kPlColourRGB, 8, 5, false, true, 1},
    {"Rgb16Interleaved", kPlColourRGB, 16, 0, true, false, 3},
    {"Rgb16Planar", kPlColourRGB, 16, 5, true, false, 1},
    {"Rgb16PlanarFromInterleaved", kPlColourRGB, 16, 5, false, false, 1},
    {"Grey8Interleaved", kPlColourGrey, 8, 0, false, true, 1},
    {"Grey8Planar", kPlColourGrey, 8, 5, true, false, 2},
    {"Grey16RowsPlanesColumns", kPlColourGrey, 16, 2, false, false, 1},
    {"Cmyk8Interleaved", kPlColourCMYK, 8, 0, true, false, 1},
    {"Cmyk8PlanarFromInterleaved", kPlColourCMYK, 8, 5, false, false, 2},
    {"Cmyk16RowsPlanesColumns", kPlColourCMYK, 16, 2, true, false, 1},
    {"Cmyk16InterleavedZeroStrides", kPlColourCMYK, 16, 1, false, true, 1},
    {"Lab8Planar", kPlColourLab, 8, 5, true, false, 1},
};

INSTANTIATE_TEST_SUITE_P(Layouts, DirectReads, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- tiled averaging ----

// The mean of the s x s block of (x0, y0) inside the rectangle, computed plainly.
uint32_t BlockMean(const Plane& plane, const wxRect& rect, int s, int32_t bx, int32_t by) {
  uint64_t sum = 0, n = 0;
  // Blocks are clipped at the rectangle's edge. wxRect's GetBottom and GetRight are the last row
  // and column inside, hence the + 1. With 70 rows and blocks of 8, block row 8 covers only rows
  // 64 to 69.
  for (int32_t y = rect.y + by * s; y < rect.y + by * s + s && y < rect.GetBottom() + 1; ++y)
    for (int32_t x = rect.x + bx * s; x < rect.x + bx * s + s && x < rect.GetRight() + 1; ++x) {
      sum += plane.At(x, y);
      ++n;
    }
  // Divides by the samples really added, not by s * s, and truncates. The block must start inside
  // the rectangle, otherwise n is 0.
  return uint32_t(sum / n);
}

TEST(HostImageBuffer, TiledReadAveragesEveryBlockOfTheImage) {
  // 300 pixels wide at scale 8 with host tiles of 128: tiles of 256 image pixels (32 buffer
  // pixels), two across; the second covers image columns 256 to 299, buffer columns 32 to 37,
  // and its last output column averages 4 source columns.
  for (int bits : {8, 16}) {
    // Without alternate layouts the tiles arrive interleaved although the buffer is planar, so the
    // averaging is checked for both source arrangements.
    for (bool alt : {true, false}) {
      Document doc = MakeDocument(300, 70, bits, kPlColourRGB);
      HostKnobs knobs;
      knobs.tileSize = 128;
      knobs.supportsAlternateLayouts = alt;
      Harness h(knobs);
      const wxRect rect(0, 0, 300, 70);
      PreviewBufferPS buffer(rect, 8, 5, ModeOf(kPlColourRGB, bits), h.host.Record(), true);
      bool filled = false;
      h.Run(&doc, [&](FilterRecord*) { filled = buffer.Recompute(); });
      ASSERT_TRUE(filled);
      // Partial blocks still get a sample: 300 / 8 = 37.5 and 70 / 8 = 8.75 round up to 38 and 9.
      ASSERT_EQ(38, buffer.GetScaledRect().width);
      ASSERT_EQ(9, buffer.GetScaledRect().height);
      for (int k = 0; k < 3; ++k)
        for (int32_t y = 0; y < 9; ++y)
          for (int32_t x = 0; x < 38; ++x)
            ASSERT_EQ(BlockMean(doc.layer.planes[size_t(k)], rect, 8, x, y), BufferSample(buffer, k, x, y))
                << bits << " bits, plane " << k << " at " << x << "," << y;
      // The last column: the mean of image columns 296 to 299 of the first row block.
      uint64_t sum = 0;
      for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 296; x < 300; ++x) sum += doc.layer.planes[0].At(x, y);
      EXPECT_EQ(uint32_t(sum / 32), BufferSample(buffer, 0, 37, 0));
      // Two tiles across and one down, each read at full resolution.
      int fullRateReads = 0;
      for (const std::string& line : h.recorder.Lines("request"))
        if (line.find(" in (0,") != std::string::npos && line.find("rate 0x10000") != std::string::npos) ++fullRateReads;
      // Two requests for three planes also means that a tile is fetched with all its planes at
      // once.
      EXPECT_EQ(2, fullRateReads);
    }
  }
}

TEST(HostImageBuffer, ScaleOneNeverTiles) {
  Document doc = MakeDocument(40, 30, 8, kPlColourRGB);
  HostKnobs knobs;
  knobs.tileSize = 16;
  Harness h(knobs);
  // Averaging is switched on and the image is larger than a 16-pixel host tile, yet at scale 1
  // each block is a single sample, so one direct request must do.
  PreviewBufferPS buffer(wxRect(0, 0, 40, 30), 1, 5, 3, h.host.Record(), true);
  h.Run(&doc, [&](FilterRecord*) { ASSERT_TRUE(buffer.Recompute()); });
  int reads = 0;
  reads = int(h.recorder.Lines("request").size());
  EXPECT_EQ(1, reads);
  EXPECT_EQ(doc.layer.planes[2].At(39, 29), BufferSample(buffer, 2, 39, 29));
}

// ---- masks ----

TEST(HostImageBuffer, MaskWithoutSelectionOrTransparencyIsAll255) {
  // Widths on both sides of 16 would reveal a fill that works in blocks of that size and misses or
  // overruns the end of a row.
  for (int32_t width : {1, 15, 16, 17, 53}) {
    Document doc = MakeDocument(width, 5, 8, kPlColourRGB);
    Harness h;
    for (bool average : {false, true}) {
      PreviewBufferPS mask(wxRect(0, 0, width, 5), average ? 2 : 1, h.host.Record(), average);
      h.Run(&doc, [&](FilterRecord*) { ASSERT_TRUE(mask.Recompute()); });
      const wxRect scaled = mask.GetScaledRect();
      for (int32_t y = 0; y < scaled.height; ++y)
        for (int32_t x = 0; x < scaled.width; ++x) ASSERT_EQ(255u, BufferSample(mask, 0, x, y)) << width;
    }
    // The host was never asked.
    EXPECT_TRUE(h.recorder.Lines("request").empty());
  }
}

TEST(HostImageBuffer, TransparencyMaskOf16BitLayersTruncatesTo8Bits) {
  Document doc = MakeDocument(4, 2, 16, kPlColourRGB, true);
  doc.layer.alpha->Set(0, 0, 32768);
  doc.layer.alpha->Set(1, 0, 32767);
  doc.layer.alpha->Set(2, 0, 16384);
  doc.layer.alpha->Set(3, 0, 0);
  Harness h;
  // The mask's source is read from the record when the mask is made.
  h.Run(&doc, [&](FilterRecord* record) {
    PreviewBufferPS mask(wxRect(0, 0, 4, 2), 1, record, true);
    ASSERT_TRUE(mask.IsMaskFromTransparency());
    ASSERT_TRUE(mask.Recompute());
    // Samples become v x 255 / 32768 with the fraction dropped: 32767 gives 254.99 and 16384 gives
    // 127.5, so 254 and 127 here, where rounding would give 255 and 128. Only a full 32768 reaches
    // 255.
    EXPECT_EQ(255u, BufferSample(mask, 0, 0, 0));
    EXPECT_EQ(254u, BufferSample(mask, 0, 1, 0));
    EXPECT_EQ(127u, BufferSample(mask, 0, 2, 0));
    EXPECT_EQ(0u, BufferSample(mask, 0, 3, 0));
  });
}

TEST(HostImageBuffer, TransparencyMaskAveragedFromFullResolution) {
  Document doc = MakeDocument(20, 12, 8, kPlColourRGB, true);
  Harness h;
  const wxRect rect(0, 0, 20, 12);
  h.Run(&doc, [&](FilterRecord* record) {
    // 20 x 12 pixels at scale 4 make exactly 5 x 3 whole blocks, so every mean here is taken over
    // 16 alpha samples.
    PreviewBufferPS mask(rect, 4, record, true);
    ASSERT_TRUE(mask.IsMaskFromTransparency());
    ASSERT_TRUE(mask.Recompute());
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x)
        ASSERT_EQ(BlockMean(*doc.layer.alpha, rect, 4, x, y), BufferSample(mask, 0, x, y));
  });
}

TEST(HostImageBuffer, SelectionMaskReadsTheSelection) {
  Document doc = MakeDocument(16, 8, 8, kPlColourRGB);
  Selection sel;
  sel.mask = Plane(16, 8, 8, 0);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) sel.mask.Set(x, y, uint16_t((x * 16 + y * 3) % 256));
  // The bounds are given as top, left, bottom, right, so 8 rows by 16 columns cover the whole
  // mask.
  sel.bounds = VRect{0, 0, 8, 16};
  doc.selection = sel;
  Harness h;
  for (bool average : {false, true}) {
    h.Run(&doc, [&](FilterRecord* record) {
      PreviewBufferPS mask(wxRect(0, 0, 16, 8), 2, record, average);
      EXPECT_FALSE(mask.IsMaskFromTransparency());
      ASSERT_TRUE(mask.Recompute());
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x) {
          // The two modes give different values for the same sample. At (1, 1) the plain read
          // picks mask pixel (2, 2), which is 38, while averaging takes 38, 54, 41 and 57, a sum
          // of 190, and truncates 47.5 to 47.
          const uint32_t expected = average ? BlockMean(doc.selection->mask, wxRect(0, 0, 16, 8), 2, x, y)
                                            : doc.selection->mask.At(2 * x, 2 * y);
          ASSERT_EQ(expected, BufferSample(mask, 0, x, y)) << average << " " << x << "," << y;
        }
    });
  }
}

// ---- failures ----

TEST(HostImageBuffer, BusyHostFailsAtOnceWithoutTouchingTheRecord) {
  Document doc = MakeDocument(8, 8, 8, kPlColourRGB);
  Harness h;
  PreviewBufferPS buffer(wxRect(0, 0, 8, 8), 1, 0, 3, h.host.Record(), false);
  h.Run(&doc, [&](FilterRecord* record) {
    // Recognisable values are put into the record so that a refused fill which had already begun
    // to set up its request would be noticed.
    const tavRect marker{1, 2, 3, 4};
    SetHostInRect(record, &marker);
    record->inputRate = 0x30000;
    std::atomic<bool> held{false}, release{false};
    // The lock is taken and given back on one and the same other thread, as a mutex requires. The
    // held flag is set only after locking, so the wait below cannot end before the host is really
    // busy.
    std::thread other([&] {
      HostAccessMutex().Lock();
      held = true;
      while (!release) std::this_thread::yield();
      HostAccessMutex().Unlock();
    });
    while (!held) std::this_thread::yield();
    // The lock is released only further down, so a Recompute that waited for it instead of failing
    // would hang the test here.
    EXPECT_FALSE(buffer.Recompute());
    EXPECT_FALSE(buffer.IsValid());
    // A failed fill does not advance the generation, so users of the buffer see no new contents.
    EXPECT_EQ(0, buffer.GetGeneration());
    const tavRect after = GetHostInRect(record);
    EXPECT_EQ(1, after.x);
    EXPECT_EQ(4, after.h);
    EXPECT_EQ(0x30000, record->inputRate);
    release = true;
    other.join();
    EXPECT_TRUE(buffer.Recompute());  // free again
  });
  // The single request belongs to the fill after the join; the refused one never reached the host.
  EXPECT_EQ(1u, h.recorder.Lines("request").size());
}

TEST(HostImageBuffer, HostErrorIsAFailedFill) {
  Document doc = MakeDocument(64, 64, 8, kPlColourRGB);
  HostKnobs knobs;
  // The failure is tied to the host's second read, counted across buffers, so the direct buffer
  // has to be filled first to use up the good one.
  knobs.failAdvanceStateAt = 2;
  Harness h(knobs);
  PreviewBufferPS buffer(wxRect(0, 0, 64, 64), 8, 5, 3, h.host.Record(), true);
  PreviewBufferPS direct(wxRect(0, 0, 64, 64), 8, 5, 3, h.host.Record(), false);
  h.Run(&doc, [&](FilterRecord*) {
    EXPECT_TRUE(direct.Recompute());   // read 1
    EXPECT_FALSE(buffer.Recompute());  // read 2 fails
    EXPECT_FALSE(buffer.IsValid());
  });
}

// ---- the copy and averaging pieces: every fast path equals the sample-by-sample copy ----

struct CopyCase {
  int planes, bytes;
  // Steps are the byte distances between columns, rows and planes. {6, 80, 2} is packed 16-bit
  // RGB: 13 pixels take 78 bytes, which leaves 2 bytes of padding in each row.
  HostSamples::Steps from, to;
};

TEST(HostSamples, FastPathsEqualTheGenericCopy) {
  // 13 columns are no multiple of 8 or 16, so a path that copies in wider chunks also has to
  // handle a remainder.
  const int64_t w = 13, h = 5;
  const CopyCase cases[] = {
      {1, 1, {1, 16, 0}, {1, 32, 0}},          // rows at once
      {3, 1, {1, 16, 80}, {1, 16, 80}},        // planar both sides
      {3, 1, {3, 48, 1}, {1, 16, 80}},         // packed pixels into planes
      {3, 2, {6, 80, 2}, {2, 32, 160}},        // the same at 16 bits
      {4, 1, {4, 64, 1}, {1, 16, 80}},         // four packed planes (generic)
      {3, 1, {3, 48, 1}, {3, 48, 1}},          // interleaved both sides
      {4, 2, {8, 112, 2}, {8, 112, 2}},
      {2, 1, {5, 70, 2}, {2, 32, 1}},          // odd steps
      {3, 2, {2, 32, 160}, {6, 80, 2}},        // planes into pixels
  };
  for (const CopyCase& c : cases) {
    // The outputs start with the same filler and are compared over all 4096 bytes, so a write into
    // row padding or past the last sample counts as a difference too. The largest case reaches 552
    // bytes.
    std::vector<uint8_t> source(4096), fast(4096, 0xAB), generic(4096, 0xAB), pixels(4096, 0xAB);
    // i * 7 alone would repeat every 256 bytes; the i / 13 term shifts the pattern so that a wrong
    // offset does not read equal data.
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 7 + i / 13);
    if (c.bytes == 1)
      HostSamples::CopySamples8(c.planes, w, h, c.from, source.data(), c.to, fast.data());
    else
      HostSamples::CopySamples16(c.planes, w, h, c.from, source.data(), c.to, fast.data());
    // The sample-by-sample copy is the reference for both the depth-specific entry point and
    // CopyPixels.
    HostSamples::CopyGeneric(c.planes, w, h, c.bytes, c.from, source.data(), c.to, generic.data());
    HostSamples::CopyPixels(c.planes, w, h, c.bytes, c.from, source.data(), c.to, pixels.data());
    EXPECT_EQ(generic, fast) << c.planes << " planes, " << c.bytes << " bytes";
    EXPECT_EQ(generic, pixels) << c.planes << " planes, " << c.bytes << " bytes";
  }
}

TEST(HostSamples, AveragesTruncateAndSkipOutsideSamples) {
  // A 5 x 3 source in 2 x 2 blocks: the last column and row blocks hold fewer samples.
  const uint8_t src[3][5] = {{1, 2, 3, 4, 9}, {5, 6, 7, 8, 10}, {100, 0, 0, 0, 50}};
  uint8_t out[2][3] = {};
  // Arguments are planes, block size, then width, height, steps and data of the source, and the
  // same for the output. 5 x 3 samples in blocks of 2 round up to 3 x 2 outputs.
  HostSamples::AverageSamples8(1, 2, 5, 3, {1, 5, 0}, &src[0][0], 3, 2, {1, 3, 0}, &out[0][0]);
  EXPECT_EQ((1 + 2 + 5 + 6) / 4, out[0][0]);
  EXPECT_EQ((9 + 10) / 2, out[0][2]);
  // This block has only source row 2 inside, so it is (100 + 0) / 2; dividing by the full 4 would
  // give 25. The corner block below holds the single sample 50.
  EXPECT_EQ(50, out[1][0]);
  EXPECT_EQ(50, out[1][2]);
  const uint16_t deep[2] = {32768, 32767};
  uint8_t one = 0;
  HostSamples::AverageSamples16To8(1, 2, 2, 1, {2, 4, 0}, reinterpret_cast<const uint8_t*>(deep), 1, 1, {1, 1, 0},
                                   &one);
  EXPECT_EQ(254, one);  // mean 32767 -> 32767 x 255 / 32768
}

}  // namespace
