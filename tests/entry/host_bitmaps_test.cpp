// Direct host services: the colour picker and its prompt, extended colours, one pixel of the
// document, drawing through the host.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include <wx/rawbmp.h>

#include "HostBitmaps.h"
#include "Localizer/Localizer.h"

namespace {

// Tests the direct host services against a fake host made of plain callback functions placed in a
// FilterRecord. The callbacks take their answers from globals and write what they were asked into
// other globals, which the tests then compare. The fixture resets the colour globals before each
// test; the pixel, version and drawing globals are set by the tests that use them. The host
// version is remembered between helpers, so the drawing tests forget it before and after their
// work.
struct ColourCall {
  int16_t selector, source, result;
  std::string prompt;
};
// Globals, because the host's callback is a bare function pointer and cannot carry a test object.
std::vector<ColourCall> g_calls;
int16_t g_answer = 0;

int16_t FakeColourServices(ColorServicesInfo* info) {
  ColourCall call{info->selector, info->sourceSpace, info->resultSpace, ""};
  // The prompt is a length-prefixed string: byte 0 holds the count and the text starts at byte 1,
  // with no terminator to rely on.
  if (info->selector == kPlColourServicesChoose && info->selectorParameter.prompt)
    call.prompt.assign(reinterpret_cast<const char*>(info->selectorParameter.prompt + 1), info->selectorParameter.prompt[0]);
  g_calls.push_back(call);
  // A refusal returns before the components are written, but after the call is logged.
  if (g_answer != 0) return g_answer;
  // Every answer is recognisable: components become 10 + source space, 20 + i.
  for (int i = 0; i < 4; ++i) info->colorComponents[i] = int16_t(10 * (i + 1) + info->sourceSpace);
  // The answer shows which source space was sent: for CMYK, whose value is 2, the components are
  // 12, 22, 32, 42; for RGB, value 0, they are 10, 20, 30, 40.
  return 0;
}

class HostBitmaps : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_answer = 0;
    // The rest of the record stays zero, so a test must install each further callback it needs.
    record.colorServices = FakeColourServices;
  }
  FilterRecord record{};
};

TEST_F(HostBitmaps, PickerNeedsColourServicesAndCopiesOnlyAChosenColour) {
  int16_t colour[4] = {1, 2, 3, 4};
  // A record without colour services, a null record and a null colour all give the same error, and
  // the empty call list below shows that the host was not asked.
  FilterRecord bare{};
  EXPECT_EQ(kPlErrNoColourServices, ChooseHostColor(&bare, kPlSpaceRGB, colour));
  EXPECT_EQ(kPlErrNoColourServices, ChooseHostColor(nullptr, kPlSpaceRGB, colour));
  EXPECT_EQ(kPlErrNoColourServices, ChooseHostColor(&record, kPlSpaceRGB, nullptr));
  EXPECT_EQ((std::vector<int16_t>{1, 2, 3, 4}), std::vector<int16_t>(colour, colour + 4));
  EXPECT_TRUE(g_calls.empty());
  // A cancelled choice passes the host's code back and leaves the caller's four components as they
  // were.
  g_answer = kPlErrUserCancelled;
  EXPECT_EQ(kPlErrUserCancelled, ChooseHostColor(&record, kPlSpaceCMYK, colour));
  EXPECT_EQ((std::vector<int16_t>{1, 2, 3, 4}), std::vector<int16_t>(colour, colour + 4));
  g_answer = 0;
  EXPECT_EQ(0, ChooseHostColor(&record, kPlSpaceCMYK, colour));
  EXPECT_EQ((std::vector<int16_t>{12, 22, 32, 42}), std::vector<int16_t>(colour, colour + 4));
  EXPECT_EQ(kPlColourServicesChoose, g_calls.back().selector);
  EXPECT_EQ(kPlSpaceCMYK, g_calls.back().source);
  EXPECT_EQ(kPlSpaceCMYK, g_calls.back().result);
}

TEST_F(HostBitmaps, PromptIsCutTo254Bytes) {
  Localizer::Create("en", "us", true);
  const std::string longText(300, 'x');
  // Loads an English prompt of 300 characters under the key the picker looks up, longer than a
  // single length byte can count.
  Localizer::LoadText("<localization><key name=\"ColourPicker\"><key name=\"Prompt\"><language regioncode=\"en:us\">" +
                          longText + "</language></key></key></localization>",
                      "@CommonCtrl");
  int16_t colour[4] = {0, 0, 0, 0};
  ChooseHostColor(&record, kPlSpaceRGB, colour);
  Localizer::Destroy();
  // Asserted rather than expected, since the next line indexes the first call.
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(254u, g_calls[0].prompt.size());
}

// The prompt reaches the host in UTF-8 whatever the locale (the C locale's encoding holds none of
// these), cut at a whole character when it is long.
TEST_F(HostBitmaps, PromptIsTranslatedInUtf8UnderTheCLocale) {
  // Copied into a string because a later setlocale call may overwrite the text the pointer refers
  // to.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  std::string kana;
  // Each character takes 3 bytes, so 254 bytes would end inside the 85th; the expected cut is 84 *
  // 3 = 252.
  for (int i = 0; i < 90; ++i) kana += "\xE3\x82\xAB";  // 270 bytes of U+30AB
  const struct Case {
    const char *language, *region, *text;
    std::string expected;
  } cases[] = {
      {"de", "de", "Farbw\xC3\xA4hler", "Farbw\xC3\xA4hler"},
      {"ja", "jp", "\xE3\x82\xAB\xE3\x83\xA9\xE3\x83\xBC\xE3\x83\x94\xE3\x83\x83\xE3\x82\xAB\xE3\x83\xBC",
       "\xE3\x82\xAB\xE3\x83\xA9\xE3\x83\xBC\xE3\x83\x94\xE3\x83\x83\xE3\x82\xAB\xE3\x83\xBC"},
      {"ja", "jp", kana.c_str(), kana.substr(0, 252)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    g_calls.clear();
    // Each case builds its own Localizer, as the language and region are chosen at creation.
    Localizer::Create(c.language, c.region, true);
    Localizer::LoadText(std::string("<localization><key name=\"ColourPicker\"><key name=\"Prompt\"><language regioncode=\"") +
                            c.language + ":" + c.region + "\">" + c.text + "</language></key></key></localization>",
                        "@CommonCtrl");
    int16_t colour[4] = {0, 0, 0, 0};
    ChooseHostColor(&record, kPlSpaceRGB, colour);
    Localizer::Destroy();
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(c.expected, g_calls[0].prompt);
  }
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST_F(HostBitmaps, ExtendedColoursPerModel) {
  ExtColor c{};
  // Model 2 is grey: pure red becomes the mean (255 + 0 + 0) / 3 = 85 in the first component, and
  // the preview repeats the grey in its other channels.
  ExtColorFromColour(&record, wxColour(255, 0, 0), 2, &c);
  EXPECT_EQ(85, c.components[0]);
  EXPECT_EQ(0, c.components[1]);
  EXPECT_EQ(85, c.preview[1]);
  EXPECT_EQ(2, c.model);
  // Model 0 is RGB and is copied directly, which the empty call list confirms.
  ExtColorFromColour(&record, wxColour(10, 20, 30), 0, &c);
  EXPECT_EQ((std::vector<uint16_t>{10, 20, 30, 0}), std::vector<uint16_t>(c.components, c.components + 4));
  EXPECT_TRUE(g_calls.empty());
  ExtColorFromColour(&record, wxColour(10, 20, 30), 3, &c);  // converted by the host from RGB
  EXPECT_EQ((std::vector<uint16_t>{10, 20, 30, 40}), std::vector<uint16_t>(c.components, c.components + 4));
  // The preview keeps the original RGB colour; only the components hold the host's Lab answer,
  // recognisable by the 40 in the fourth place.
  EXPECT_EQ((std::vector<uint16_t>{10, 20, 30, 0}), std::vector<uint16_t>(c.preview, c.preview + 4));
  EXPECT_EQ(kPlSpaceLab, g_calls.back().result);
  FilterRecord bare{};
  ExtColorFromColour(&bare, wxColour(10, 20, 30), 1, &c);  // no colour services: stays RGB
  EXPECT_EQ((std::vector<uint16_t>{10, 20, 30, 0}), std::vector<uint16_t>(c.components, c.components + 4));
  EXPECT_EQ(1, c.model);
  ExtColor untouched{};
  // With a model number outside the known ones the first component keeps its zero.
  ExtColorFromColour(&record, wxColour(1, 2, 3), 7, &untouched);
  EXPECT_EQ(0, untouched.components[0]);
  // The other direction: model 1 is sent to the host as CMYK, and its answer of 12, 22, 32, 42
  // lands in the preview.
  c.model = 1;
  ExtColorToPreview(&record, &c);
  EXPECT_EQ((std::vector<uint16_t>{12, 22, 32, 42}), std::vector<uint16_t>(c.preview, c.preview + 4));
  EXPECT_EQ(kPlSpaceCMYK, g_calls.back().source);
}

// A host of one document pixel.
int16_t g_advanceResult = 0;
bool g_deliver = true;
uint16_t g_pixel[4];
// FakeAdvance takes no arguments, so it reaches the record through this pointer, which the test
// must set first.
FilterRecord* g_record = nullptr;
int16_t FakeAdvance() {
  // A null inData plays a host that reports success but delivers no pixels.
  g_record->inData = g_deliver ? g_pixel : nullptr;
  g_record->inPlaneBytes = 2;
  return g_advanceResult;
}

TEST_F(HostBitmaps, SamplingOnePixel) {
  g_record = &record;
  record.advanceState = FakeAdvance;
  // The image is 20 wide and 10 high, so x = 20 in the cases below is the first column outside it.
  record.imageSize = Point16{10, 20};  // (v, h)
  struct Case {
    int16_t mode;
    wxPoint at;
    int16_t advance;
    bool deliver;
    bool ok;
    int model;
    std::vector<uint16_t> components;
  };
  // Samples scale from 0..32768 to 0..255 with the fraction dropped: 16384 * 255 / 32768 = 127.5
  // gives 127. Grey takes the first sample alone, so the 16384 after it must not appear. The
  // refused cases cover a failed advance, missing data, a point outside the image and an
  // unsupported mode.
  const Case cases[] = {
      {kPlModeRGB16, {3, 4}, 0, true, true, 0, {255, 127, 0, 0}},
      {kPlModeGrey16, {0, 0}, 0, true, true, 2, {255, 0, 0, 0}},
      {kPlModeRGB16, {3, 4}, -1, true, false, -1, {}},
      {kPlModeRGB16, {3, 4}, 0, false, false, -1, {}},
      {kPlModeRGB16, {20, 4}, 0, true, false, -1, {}},
      {7, {3, 4}, 0, true, false, -1, {}},
  };
  for (const Case& c : cases) {
    g_pixel[0] = 32768;
    g_pixel[1] = 16384;
    g_pixel[2] = 0;
    g_pixel[3] = 0;
    record.imageMode = c.mode;
    g_advanceResult = c.advance;
    g_deliver = c.deliver;
    ExtColor out{};
    EXPECT_EQ(c.ok, SampleHostPixel(&record, &c.at, &out)) << c.mode << " " << c.at.x;
    // A refused case has no result to compare; its model -1 and empty list are only fillers.
    if (!c.ok) continue;
    EXPECT_EQ(c.model, out.model);
    EXPECT_EQ(c.components, std::vector<uint16_t>(out.components, out.components + 4));
  }
}

int g_versionAsks = 0;
intptr_t g_version = 0;
int16_t FakeGetProperty(uint32_t, uint32_t key, int32_t, intptr_t* simple, Handle*) {
  // Other properties also answer 0, but leave the output value untouched.
  if (key == PL_PROP_VERSION) {
    ++g_versionAsks;
    *simple = g_version;
  }
  return 0;
}
std::vector<VRect> g_drawn;
int16_t FakeDisplay(const PixelMap* map, const VRect* src, int32_t, int32_t, void* context) {
  g_drawn.push_back(*src);
  // The map's bounds and the rectangle in the display context must start at the same row.
  EXPECT_EQ(map->bounds.top, static_cast<PlDisplayContext*>(context)->rect.top);
  return 0;
}

TEST_F(HostBitmaps, BitmapsDrawnByTheHostOnlyFromVersion12AndInsideTheImage) {
  PropertyProcs props{PL_PROPERTY_PROCS_VERSION, PL_PROPERTY_PROCS_COUNT, FakeGetProperty, nullptr};
  record.propertyProcs = &props;
  record.displayPixels = FakeDisplay;
  wxImage image(20, 10);
  struct Case { int major; bool host; };
  for (const Case c : {Case{11, false}, Case{12, true}}) {
    // The version outlives a helper, so without this the second round would still see 11.
    BitmapHelperPS::ForgetHostVersion();
    // The major version sits in the upper 16 bits: 12 becomes 12 << 16 = 786432.
    g_version = intptr_t(c.major) << 16;
    g_versionAsks = 0;
    g_drawn.clear();
    BitmapHelperPS helper(&record);
    wxBitmap out;
    helper.ImageToBitmap(out, image, wxRect(15, 5, 10, 10));
    // A second drawing with the same helper; it must not ask for the version again.
    helper.ImageToBitmap(out, image, wxRect(0, 0, 4, 4));
    EXPECT_EQ(1, g_versionAsks);  // asked once
    EXPECT_EQ(c.major, BitmapHelperPS::HostMajorVersion());
    EXPECT_TRUE(out.IsOk());
    // An older host is not asked to draw, yet the bitmap above is still valid.
    if (!c.host) {
      EXPECT_TRUE(g_drawn.empty());
      continue;
    }
    ASSERT_EQ(2u, g_drawn.size());
    EXPECT_EQ(5, g_drawn[0].top);  // cut to the image: (5, 15)-(10, 20)
    EXPECT_EQ(15, g_drawn[0].left);
    EXPECT_EQ(10, g_drawn[0].bottom);
    EXPECT_EQ(20, g_drawn[0].right);
  }
  BitmapHelperPS::ForgetHostVersion();
}

// Drawn through the host, the bitmap takes the image's alpha over the drawn rectangle (cut to the
// image); the rest of the bitmap keeps its own.
TEST_F(HostBitmaps, HostDrawnBitmapTakesTheImagesAlphaOverTheRectangle) {
  PropertyProcs props{PL_PROPERTY_PROCS_VERSION, PL_PROPERTY_PROCS_COUNT, FakeGetProperty, nullptr};
  record.propertyProcs = &props;
  record.displayPixels = FakeDisplay;
  BitmapHelperPS::ForgetHostVersion();
  g_version = intptr_t(12) << 16;
  g_drawn.clear();
  wxImage image(4, 2);
  // Allocates the alpha channel; the copy below needs its 4 * 2 = 8 bytes to exist.
  image.SetAlpha();
  const unsigned char alpha[] = {0, 64, 128, 255, 255, 128, 64, 0};
  std::memcpy(image.GetAlpha(), alpha, sizeof(alpha));
  // A bitmap larger than the image, opaque everywhere.
  wxBitmap out(6, 3, 32);
  out.UseAlpha();
  {
    // The inner block ends this pixel access before the helper draws into the same bitmap.
    wxAlphaPixelData d(out);
    ASSERT_TRUE(d);
    wxAlphaPixelData::Iterator row(d);
    for (int y = 0; y < 3; ++y, row.OffsetY(d, 1)) {
      wxAlphaPixelData::Iterator p = row;
      for (int x = 0; x < 6; ++x, ++p) {
        p.Red() = 200;
        p.Green() = 100;
        p.Blue() = 50;
        p.Alpha() = 255;
      }
    }
  }
  BitmapHelperPS helper(&record);
  // Columns 1 to 5 and rows 0 to 2 are requested, but the 4 x 2 image cuts this to columns 1 to 3
  // and rows 0 to 1.
  helper.ImageToBitmap(out, image, wxRect(1, 0, 5, 3));
  ASSERT_EQ(1u, g_drawn.size());
  // Row 0 takes 64, 128, 255 in columns 1 to 3, while column 0 keeps 255 although the image holds
  // 0 there. Row 2 lies below the image and stays opaque.
  const int expected[3][6] = {{255, 64, 128, 255, 255, 255}, {255, 128, 64, 0, 255, 255}, {255, 255, 255, 255, 255, 255}};
  wxAlphaPixelData d(out);
  ASSERT_TRUE(d);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) {
      wxAlphaPixelData::Iterator p(d);
      p.MoveTo(d, x, y);
      EXPECT_EQ(expected[y][x], int(p.Alpha())) << x << "," << y;
      // Red is compared only at opaque pixels. FakeDisplay paints nothing, so the 200 filled in
      // above must still be there, inside the drawn rectangle too.
      if (expected[y][x] == 255) {
        EXPECT_EQ(200, int(p.Red())) << x << "," << y;
      }
    }
  BitmapHelperPS::ForgetHostVersion();
}

}  // namespace
