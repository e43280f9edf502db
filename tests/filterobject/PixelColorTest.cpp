// Mean colours of sampling windows and the colour-services wrappers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "PixelColor.h"
#include "TestImages.h"
#include "standin/engine/host.h"
#include "standin/handles.h"
#include "standin/image.h"

namespace {

using testimg::ImagePtr;
using testimg::Make;

// One row of the window table. Only plane 0 needs an expected sum: green is checked against twice
// that sum, because Ramp doubles plane 1, and blue against exactly 1.0.
struct WindowCase {
  const char* what;
  tavPoint point;
  double radius;
  // Expected sums of plane 0 over the window and the window's sample count.
  int64_t sum;
  int64_t samples;
};

// Plane 0 holds x + 10 y, plane 1 twice that, plane 2 the maximum everywhere.
ImagePtr Ramp(int32_t bytes, tavRect tile = {0, 0, 0, 0}) {
  // The image is 6 wide and 5 high, so the largest ramp value is 5 + 40 = 45 and its double is 90.
  // Both fit in 8 bits, which lets the same expected sums serve both sample sizes.
  ImagePtr image = Make(6, 5, 3, bytes, tile);
  const uint32_t max = bytes == 1 ? 255 : 65535;
  testimg::Fill(image.get(), [&](int32_t k, int32_t x, int32_t y) {
    const uint32_t v = uint32_t(x + 10 * y);
    return k == 0 ? v : (k == 1 ? 2 * v : max);
  });
  return image;
}

TEST(PixelColor, WindowMeans) {
  // The radius loses its fraction toward zero and the window spans 2r + 1 pixels a side: 2.9
  // becomes 2 and gives 25 samples, -0.5 becomes 0 and gives one. Positions outside the image take
  // the nearest edge pixel and still count, so the corner case has 9 samples that sum to 33.
  const WindowCase cases[] = {
      {"radius 0", {2, 3}, 0.0, 32, 1},
      {"below 1", {2, 3}, 0.9, 32, 1},
      {"just above -1", {2, 3}, -0.5, 32, 1},
      {"2.9 is 5 x 5", {2, 2}, 2.9, 25 * 22 - 5 * 0 + 0, 25},  // rows 0..4, columns 0..4: mean 22
      // Corner with radius 1: (0,0) four times, (1,0) and (0,1) twice each, (1,1) once.
      {"corner", {0, 0}, 1.0, 4 * 0 + 2 * 1 + 2 * 10 + 11, 9},
      {"far outside", {100, -100}, 0.0, 5, 1},  // the nearest pixel: (5, 0)
  };
  for (int32_t bytes : {1, 2}) {
    ImagePtr image = Ramp(bytes);
    const double max = bytes == 1 ? 255.0 : 65535.0;
    for (const WindowCase& c : cases) {
      // Starting at -1, which no mean can produce, shows up a component that was left unwritten.
      tavColor out{-1, -1, -1};
      ASSERT_EQ(0, tavImageGetPixelColor(image.get(), &c.point, &out, c.radius)) << c.what;
      // The mean is scaled by the largest sample value, so radius 0 at (2, 3) gives 32 / 255 for
      // bytes and 32 / 65535 for 16-bit samples.
      EXPECT_DOUBLE_EQ(double(c.sum) / (double(c.samples) * max), out.red) << c.what;
      EXPECT_DOUBLE_EQ(double(2 * c.sum) / (double(c.samples) * max), out.green) << c.what;
      EXPECT_EQ(1.0, out.blue) << c.what;  // 255 in every 8-bit sample gives exactly 1.0
    }
  }
}

TEST(PixelColor, NoWindowGivesBlack) {
  ImagePtr image = Ramp(1);
  const tavPoint p{2, 2};
  // -1.0 is the boundary: the table above shows that -0.5 still reads one pixel. From -1
  // downwards, and for NaN, the call succeeds with black instead of returning an error.
  for (double radius : {-1.0, -3.5, double(std::nan(""))}) {
    tavColor out{5, 5, 5};
    EXPECT_EQ(0, tavImageGetPixelColor(image.get(), &p, &out, radius));
    EXPECT_EQ(0.0, out.red);
    EXPECT_EQ(0.0, out.green);
    EXPECT_EQ(0.0, out.blue);
  }
}

TEST(PixelColor, GreyImagesAreRefused) {
  ImagePtr grey = Make(4, 4, 1, 1);
  testimg::Fill(grey.get(), [](int32_t, int32_t, int32_t) { return 200u; });
  const tavPoint p{1, 1};
  tavColor out{5, 5, 5};
  // A one-channel image gives code 83, and the colour is still overwritten with zeros, so a caller
  // that ignores the code does not see its old values.
  EXPECT_EQ(83, tavImageGetPixelColor(grey.get(), &p, &out, 1.0));
  EXPECT_EQ(0.0, out.red);
  EXPECT_EQ(0.0, out.blue);
}

TEST(PixelColor, LargeWindowsSumIn64Bits) {
  // A radius far beyond the 32-bit limit of the sums: the window is the whole image many times.
  ImagePtr image = Make(3, 2, 3, 2);
  testimg::Fill(image.get(), [](int32_t, int32_t, int32_t) { return 65535u; });
  const tavPoint p{1, 1};
  // Radius 200 already means 401 x 401 = 160801 samples, and times 65535 that is about 10.5
  // billion, beyond an unsigned 32-bit sum. 1e300 and infinity fit no integer type, so they cannot
  // simply be cast to a pixel count. As all pixels are equal, the mean must stay 1.0 at any size.
  for (double radius : {200.0, 1e6, 1e300, double(INFINITY)}) {
    tavColor out{};
    ASSERT_EQ(0, tavImageGetPixelColor(image.get(), &p, &out, radius));
    EXPECT_DOUBLE_EQ(1.0, out.red) << radius;
    EXPECT_DOUBLE_EQ(1.0, out.blue) << radius;
  }
}

TEST(PixelColor, WindowsAcrossTilesAndOutsideThem) {
  // Two tiles side by side over one image, as a host may hand them out.
  const tavRect rects[2] = {{0, 0, 3, 5}, {3, 0, 3, 5}};
  const int64_t strides[2] = {3, 3};
  const int64_t planes[2] = {15, 15};
  // Each tile is 3 x 5, so its three planes take 45 bytes of the 60. The parentheses zero the
  // memory, which leaves planes 1 and 2 at 0 since only plane 0 is filled below.
  uint8_t* buffers[2] = {new uint8_t[45 + 15](), new uint8_t[45 + 15]()};
  const uint8_t externals[2] = {0, 0};
  ImagePtr image(tavImageCreate(2, tavSize{6, 5}, tavColorModeRGB, 1, rects, strides, planes, buffers, externals));
  ASSERT_TRUE(image);
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < 15; ++i) image->data[t][i] = uint8_t(t == 0 ? 30 : 90);
  tavColor out{};
  const tavPoint p{3, 2};
  // The window covers columns 2 to 4 and rows 1 to 3. Column 2 lies in the left tile and gives
  // three samples of 30; columns 3 and 4 lie in the right one and give six of 90, a mean of 70
  // before scaling.
  ASSERT_EQ(0, tavImageGetPixelColor(image.get(), &p, &out, 1.0));
  EXPECT_DOUBLE_EQ((3 * 30 + 6 * 90) / (9 * 255.0), out.red);

  ImagePtr partial = Ramp(1, tavRect{0, 0, 3, 3});  // the tile leaves most of the image uncovered
  // (4, 4) is inside the 6 x 5 image but outside the tile, which ends at column 2 and row 2.
  // Clamping to the image therefore does not help, and the call reports 80 with a black result.
  const tavPoint q{4, 4};
  out = tavColor{5, 5, 5};
  EXPECT_EQ(80, tavImageGetPixelColor(partial.get(), &q, &out, 0.0));
  EXPECT_EQ(0.0, out.red);
}

// ---------------------------------------------------------------------------------------------
// Colour services

ColorServicesInfo g_seen;
// The reply is held in globals because the callback is a plain function pointer. Values stay set
// from one test to the next, so a test must set the ones it relies on.
int16_t g_answer[4];
int16_t g_status;
int g_calls;

int16_t RecordingServices(ColorServicesInfo* info) {
  ++g_calls;
  // The copy is taken before the components are overwritten, so g_seen holds what the wrapper sent
  // and not the answer.
  std::memcpy(&g_seen, info, sizeof g_seen);
  // g_seen outlives the call, so its copy does not keep the address of the sample point.
  if (info->selector == kPlColourServicesSample) g_seen.selectorParameter.pointer = nullptr;
  std::memcpy(info->colorComponents, g_answer, sizeof g_answer);
  return g_status;
}

TEST(HostColour, ConvertFillsTheRecordAndCopiesTheComponentsBack) {
  FilterRecord record{};
  record.colorServices = RecordingServices;
  const int16_t answer[4] = {11, 22, 33, 0};
  std::memcpy(g_answer, answer, sizeof answer);
  g_status = -30000;  // the host's own failure is not reported
  int16_t colour[4] = {1, 2, 3, 4};
  EXPECT_EQ(0, ConvertHostColor(&record, kPlSpaceCMYK, kPlSpaceRGB, colour));
  EXPECT_EQ(PL_COLOUR_SERVICES_INFO_SIZE, g_seen.infoSize);
  EXPECT_EQ(kPlColourServicesConvert, g_seen.selector);
  EXPECT_EQ(kPlSpaceCMYK, g_seen.sourceSpace);
  EXPECT_EQ(kPlSpaceRGB, g_seen.resultSpace);
  EXPECT_EQ(nullptr, g_seen.reservedSourceInfo);
  EXPECT_EQ(nullptr, g_seen.reservedResultInfo);
  EXPECT_EQ(nullptr, g_seen.reservedInfo);
  // The fourth component is sent along too, even though the answer then replaces it with 0.
  EXPECT_EQ(4, g_seen.colorComponents[3]);
  EXPECT_EQ(0, std::memcmp(colour, answer, sizeof colour));
  // The form that hands the host's own answer over, for callers that must not show a failed colour.
  int16_t hostAnswer = 0;
  EXPECT_EQ(0, ConvertHostColor(&record, kPlSpaceCMYK, kPlSpaceRGB, colour, &hostAnswer));
  EXPECT_EQ(-30000, hostAnswer);
  // With the host now succeeding, hostAnswer must change from -30000 to 0, which shows that it is
  // written on success as well.
  g_status = 0;
  EXPECT_EQ(0, ConvertHostColor(&record, kPlSpaceLab, kPlSpaceRGB, colour, &hostAnswer));
  EXPECT_EQ(0, hostAnswer);
}

TEST(HostColour, SamplePassesTheHostPointVerticalFirst) {
  FilterRecord record{};
  Point16 seenPoint{0, 0};
  // A lambda converts to a plain function pointer only without captures, so it reaches the local
  // through this static. The point has to be copied during the call because RecordingServices
  // drops the pointer from g_seen.
  static Point16* s_point;
  s_point = &seenPoint;
  record.colorServices = [](ColorServicesInfo* info) -> int16_t {
    *s_point = *info->selectorParameter.samplePoint;
    return RecordingServices(info);
  };
  const int32_t point[2] = {70000 + 5, 12};  // x truncated to 16 bits
  // The nines must not reach the host: the components it receives start at 0, as checked below.
  int16_t out[4] = {9, 9, 9, 9};
  EXPECT_EQ(0, SampleHostColor(&record, kPlSpaceLab, point, out));
  EXPECT_EQ(kPlColourServicesSample, g_seen.selector);
  EXPECT_EQ(kPlSpaceLab, g_seen.sourceSpace);
  EXPECT_EQ(kPlSpaceLab, g_seen.resultSpace);
  EXPECT_EQ(0, g_seen.colorComponents[0]);
  EXPECT_EQ(12, seenPoint.v);
  // 70005 - 65536 = 4469 is the horizontal value the host receives.
  EXPECT_EQ(int16_t(uint16_t(70005 & 0xFFFF)), seenPoint.h);
}

TEST(HostColour, MissingRecordServicesOrArrayCallNothing) {
  // Earlier tests may have raised the counter, so it is cleared for the final check that no call
  // was made.
  g_calls = 0;
  FilterRecord bare{};
  FilterRecord record{};
  record.colorServices = RecordingServices;
  int16_t colour[4] = {1, 2, 3, 4};
  const int32_t point[2] = {0, 0};
  EXPECT_EQ(-1715, ConvertHostColor(nullptr, 0, 0, colour));
  EXPECT_EQ(-1715, ConvertHostColor(&bare, 0, 0, colour));
  EXPECT_EQ(-1715, ConvertHostColor(&record, 0, 0, nullptr));
  // Without a call there is no host answer to report, so the 7 must survive; the caller has to
  // look at the return value first.
  int16_t hostAnswer = 7;
  EXPECT_EQ(-1715, ConvertHostColor(&bare, 0, 0, colour, &hostAnswer));
  EXPECT_EQ(7, hostAnswer);
  EXPECT_EQ(-1715, SampleHostColor(&bare, 0, point, colour));
  EXPECT_EQ(-1715, SampleHostColor(&record, 0, point, nullptr));
  EXPECT_EQ(0, g_calls);
  EXPECT_EQ(1, colour[0]);
  EXPECT_EQ(4, colour[3]);
}

// Through the stand-in host's colour maths.
standin::FilterHost* g_host;
// The callback has no parameter for a context object, so g_host must be set before any wrapper
// uses it.
int16_t HostServices(ColorServicesInfo* info) { return g_host->ColourServices(info); }

TEST(HostColour, ThroughTheStandInHost) {
  standin::HandleSystem handles;
  standin::Recorder recorder;
  standin::FilterHost host(&handles, &recorder);
  standin::Document doc;
  doc.layer = standin::Image::Make(3, 3, 8, kPlColourRGB, false);
  // Column 2, row 1 is off the diagonal, so swapping the coordinates would read (1, 2), which this
  // test does not set.
  doc.layer.planes[0].Set(2, 1, 200);
  doc.layer.planes[1].Set(2, 1, 100);
  doc.layer.planes[2].Set(2, 1, 50);
  host.SetDocument(&doc);
  g_host = &host;
  FilterRecord record{};
  record.colorServices = HostServices;
  int16_t colour[4] = {60, 120, 180, 0};
  EXPECT_EQ(0, ConvertHostColor(&record, kPlSpaceRGB, kPlSpaceGrey, colour));
  // For 60, 120, 180 this is (120 + 360 + 180) / 6 = 110.
  EXPECT_EQ(110, colour[0]);  // (2R + 3G + B) / 6 in the stand-in's maths
  const int32_t point[2] = {2, 1};
  int16_t out[4] = {};
  EXPECT_EQ(0, SampleHostColor(&record, kPlSpaceRGB, point, out));
  EXPECT_EQ(200, out[0]);
  EXPECT_EQ(100, out[1]);
  EXPECT_EQ(50, out[2]);
  // host is a local, so the global must not keep its address after the test ends.
  g_host = nullptr;
}

}  // namespace
