// The converter's record packing, seen through a recording colour-space suite.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ColourConverter.h"
#include "pl/colorspace_abi.h"

namespace {

// Replaces the host's colour-space suite with fakes that note what they were given and alter
// pixels in a recognisable way, so the tests can tell what the converter packs into four-component
// records and which components it copies back. The fixture hangs Acquire and Release on a filter
// record; the converter gets the suite through them, calls one of the three conversion fakes and
// hands the suite back. Calls and counters live in globals because the suite is a table of plain
// function pointers, which cannot carry a test object.
struct Call {
  std::string proc;
  int16_t from, to;
  std::vector<int> records;  // four components per pixel, as given
};
std::vector<Call> g_calls;
int g_acquired = 0, g_released = 0;
bool g_offer = true;

int16_t Convert8(int16_t from, int16_t to, uint8_t (*records)[4], int16_t count) {
  Call c{"Convert8", from, to, {}};
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k) c.records.push_back(records[i][k]);
  g_calls.push_back(c);
  // The log is written first so that it keeps the input, while the changed component 0 would show
  // in any output that copied it. For RGB 10, 20, 30 the record comes back as 1, 10, 20, 30.
  for (int i = 0; i < count; ++i) records[i][0] = uint8_t(records[i][0] + 1);  // marks component 0
  return 0;
}
int16_t Convert16(int16_t from, int16_t to, uint16_t (*records)[4], int16_t count) {
  Call c{"Convert16", from, to, {}};
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k) c.records.push_back(records[i][k]);
  g_calls.push_back(c);
  return 0;
}
int16_t ToMonitor(int16_t from, const uint8_t (*in)[4], uint8_t (*out)[4], int16_t count) {
  Call c{"ConvertToMonitorRGB", from, 0, {}};
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 4; ++k) c.records.push_back(in[i][k]);
    // The output depends on input component 3 alone and ends in a constant, so swapped components
    // show: 127 in gives 0, 127, 63, 7.
    out[i][0] = 0;
    out[i][1] = uint8_t(in[i][3]);
    out[i][2] = uint8_t(in[i][3] / 2);
    out[i][3] = 7;
  }
  g_calls.push_back(c);
  return 0;
}
const ColorSpaceSuite kSuite = {Convert8, Convert16, ToMonitor};

int16_t Acquire(const char* name, int32_t version, const void** suite) {
  // A refusal leaves g_acquired alone, so it counts only successful acquisitions, the ones that
  // need a Release.
  if (!g_offer || std::strcmp(name, kColorSpaceSuiteName) != 0 || version != 1) {
    *suite = nullptr;
    return -1;
  }
  ++g_acquired;
  *suite = &kSuite;
  return 0;
}
int16_t Release(const char*, int32_t) {
  ++g_released;
  return 0;
}
bool Equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

class ColourConverterPSTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The globals outlive each fixture, so leftovers of the previous test have to go. The
    // converter member is built before this runs, while sSPBasic is still null, so it has to read
    // the record when it converts and not in its constructor.
    g_calls.clear();
    g_acquired = g_released = 0;
    g_offer = true;
    record.sSPBasic = &basic;
  }
  BasicSuite basic{Acquire, Release, Equal};
  FilterRecord record{};
  ColourConverterPS converter{&record};
};

TEST_F(ColourConverterPSTest, RGBPixelsGoThroughZeroFirstRecords) {
  // Two RGB 8-bit pixels, interleaved.
  const uint8_t rgb[6] = {10, 20, 30, 40, 50, 60};
  uint8_t display[6] = {};
  // After the size come the colour mode, the bytes per sample and the column, row and plane steps
  // in bytes: 3, 6 and 1 for two interleaved RGB pixels.
  converter.ConvertToDisplay(wxSize(2, 1), 0, 1, 3, 6, 1, rgb, display);
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ("Convert8", g_calls[0].proc);
  EXPECT_EQ(kPlColorSpaceRGB, g_calls[0].from);
  EXPECT_EQ(kPlColorSpaceRGB, g_calls[0].to);
  EXPECT_EQ((std::vector<int>{0, 10, 20, 30, 0, 40, 50, 60}), g_calls[0].records);
  EXPECT_EQ(0, std::memcmp(rgb, display, 6));  // components 1 to 3 come back
  EXPECT_EQ(1, g_acquired);
  EXPECT_EQ(1, g_released);
}

TEST_F(ColourConverterPSTest, CMYKFillsAllFourComponentsAndPlanesAreOneStepApart) {
  // Planar CMYK: planes 4 bytes apart, one pixel; to RGB the destination takes components 1 to 3.
  const uint8_t cmyk[16] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
  uint8_t rgb[3] = {};
  converter.ConvertToRGB(wxSize(1, 1), 1, 1, 1, 16, 4, cmyk, 1, 3, 3, 1, rgb);
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(kPlColorSpaceCMYK, g_calls[0].from);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), g_calls[0].records);
  // The record returns from the fake as 2, 2, 3, 4, so the 4 in the last output byte can only be
  // component 3.
  EXPECT_EQ(2, rgb[0]);
  EXPECT_EQ(4, rgb[2]);
  // From RGB to grey: the grey value is the last component.
  const uint8_t in[3] = {7, 8, 9};
  uint8_t grey = 0;
  converter.ConvertFromRGB(wxSize(1, 1), 2, 1, 3, 3, 1, in, 1, 1, 1, 1, &grey);
  EXPECT_EQ(kPlColorSpaceGrey, g_calls[1].to);
  EXPECT_EQ(9, grey);
}

TEST_F(ColourConverterPSTest, EightBitSamplesWidenForSixteenBitConversions) {
  const uint8_t grey[2] = {255, 1};
  uint16_t rgb[6] = {};
  // The two-byte destination is enough to select Convert16 although the source has 8-bit samples.
  // They are scaled by 32768 / 255 and truncated: 255 gives 32768, and 1 gives 128.5, kept as 128.
  converter.ConvertToRGB(wxSize(2, 1), 2, 1, 1, 2, 1, grey, 2, 6, 12, 2, rgb);
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ("Convert16", g_calls[0].proc);
  EXPECT_EQ((std::vector<int>{0, 0, 0, 32768, 0, 0, 0, 128}), g_calls[0].records);
  // 16-bit records back into 8-bit samples: component x 255 / 32768.
  const uint16_t deep[1] = {32768};
  uint8_t display[3] = {};
  converter.ConvertToDisplay(wxSize(1, 1), 2, 2, 2, 2, 2, deep, display);
  EXPECT_EQ("Convert16", g_calls[1].proc);
  EXPECT_EQ(0, display[0]);  // components 1 to 3 of the grey record (0, 0, 0, 32768)
  EXPECT_EQ(255, display[2]);
}

TEST_F(ColourConverterPSTest, RowsToTheMonitor) {
  const uint16_t grey[2] = {32768, 16384};
  uint8_t out[6] = {};
  // The monitor call takes 8-bit records, so 16-bit samples are narrowed before it: 16384 x 255 /
  // 32768 = 127.5, cut to 127. Components 1 to 3 of its output are then packed three bytes to a
  // pixel.
  converter.ConvertRows(wxSize(2, 1), 2, 2, 2, 4, 2, grey, out);
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ("ConvertToMonitorRGB", g_calls[0].proc);
  EXPECT_EQ((std::vector<int>{0, 0, 0, 255, 0, 0, 0, 127}), g_calls[0].records);
  EXPECT_EQ((std::vector<uint8_t>{255, 127, 7, 127, 63, 7}), std::vector<uint8_t>(out, out + 6));
}

TEST_F(ColourConverterPSTest, MissingPiecesLeaveTheDestinationUntouched) {
  const uint8_t rgb[3] = {1, 2, 3};
  uint8_t out[3] = {9, 9, 9};
  ColourConverterPS noRecord(nullptr);
  noRecord.ConvertToDisplay(wxSize(1, 1), 0, 1, 3, 3, 1, rgb, out);
  // A zeroed record has a null sSPBasic, so there is no table through which to ask for the suite.
  FilterRecord bare{};
  ColourConverterPS noBasic(&bare);
  noBasic.ConvertToDisplay(wxSize(1, 1), 0, 1, 3, 3, 1, rgb, out);
  noBasic.ConvertRows(wxSize(1, 1), 0, 1, 3, 3, 1, rgb, out);
  g_offer = false;  // a host without the suite
  converter.ConvertToDisplay(wxSize(1, 1), 0, 1, 3, 3, 1, rgb, out);
  converter.ConvertRows(wxSize(1, 1), 0, 1, 3, 3, 1, rgb, out);
  converter.ConvertToDisplay(wxSize(1, 1), 0, 1, 3, 3, 1, nullptr, out);
  EXPECT_EQ((std::vector<uint8_t>{9, 9, 9}), std::vector<uint8_t>(out, out + 3));
  EXPECT_TRUE(g_calls.empty());
  // A refused acquisition must not be followed by a release, which would give back something that
  // was never taken.
  EXPECT_EQ(0, g_released);
}

}  // namespace
