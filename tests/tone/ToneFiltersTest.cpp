// The second tone and colour filters as the host drives them: their known pixels at 8 and 16
// bits through the entry block, stored parameters against their panels and texts, PreFilter's
// protocol, the protection twins and values from scripts. Levels, tiles and stale pixels are the
// filter conformance suite's.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BuiltInLocalization.h"
#include "PanelXml.h"
#include "PointFilterHarness.h"
#include "PointTestImages.h"
#include "ipmModule.h"

namespace {

using point2test::XmlNode;
using pointtest::ConformanceHost;
using pointtest::Rgb8;
using pointtest::TestImage;
using pointtest::Value;
using pointtest::Erase;
using pointtest::Has;
using pointtest::Put;
using pointtest::ValueOf;
using Rgb = std::array<uint32_t, 3>;
using Settings = std::vector<std::pair<std::string, Value>>;

// One filter made by the module over a fake host, its defaults written.
class Instance {
 public:
  // The entry comes from the module's factory by its id. The member initialiser reads host, so
  // host has to exist first; the order of the two members below makes sure of that. The factory is
  // also what writes the defaults: the tests look them up in the host right after construction,
  // before any other call.
  explicit Instance(const char* id) : entry(ipmCreateFilter(host.get(), id)) {}
  // The entry goes back through its own function table, not through delete. The null test covers a
  // factory that returned nothing, which StoredParametersWithTheirDefaults reports with an
  // assertion of its own after this object is built.
  ~Instance() {
    if (entry) entry->releaseInstance(entry);
  }
  // A copy would hold the same entry pointer, and both destructors would release it.
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Returns the filter's status, 0 for success and 16 when a parameter is missing from the store.
  // With skip at 1 the filter does not take up the stored settings and goes on with those of its
  // last full PreFilter, which SkipFlagKeepsThePreviousSettings relies on.
  int Prefilter(_tavImage* image, int32_t skip = 0) {
    IPM_CALL_PREFILTER call{image, 1.0, 1, skip, 1, 0, 0};
    return entry->prefilter(entry, &call);
  }
  // Renders rect from in to out with the state left by the last Prefilter call. It reads no
  // settings on behalf of the caller, so a test that changes the store has to call Prefilter
  // before the change can show.
  int Filter(_tavImage* in, _tavImage* out, const tavRect& rect) {
    IPM_CALL_FILTER call{in, out, rect, 1.0, 4, 0};
    return entry->filter(entry, &call);
  }
  // Both pointers in the call point at the local value, so they hold only for the duration of
  // updateParameter. Reset goes through here as well: the test of it sends the name "Reset" with a
  // value that has no meaning of its own.
  void Update(const char* name, int32_t value) {
    Put(host, name, value);  // the dialog writes the store, then tells the filter
    IPM_CALL_UPDATEPARAMETER call{name, &value, &value};
    entry->updateParameter(entry, &call);
  }
  // Writes the store alone and sends no updateParameter. The settings therefore wait for the next
  // Prefilter, and no protection twin is written for them; a test that wants the twins has to use
  // Update.
  void Apply(const Settings& settings) {
    for (const auto& [name, value] : settings) Put(host, name, value);
  }
  // The text pointer is filled in by the filter and outlives the local call structure. It is not
  // freed here; callers parse it or copy it into a string while the Instance is alive.
  const char* Panel() {
    IPM_CALL_GETUIDESCRIPTION call{nullptr};
    entry->getUIDescription(entry, &call);
    return call.text;
  }
  // The output is a separate image of the same size and depth, so the input stays untouched and a
  // test can run the same picture again for comparison. The status is checked with EXPECT, because
  // gtest's ASSERT macros return without a value and cannot stand in a function that returns one.
  std::vector<uint32_t> FilterOnly(TestImage& in) {
    const tavRect all{0, 0, in.get()->width, in.get()->height};
    TestImage out(all.w, all.h, in.bytes());
    EXPECT_EQ(0, Filter(in.get(), out.get(), all));
    return out.Pixels(all);
  }
  // PreFilter over the picture, then Filter of its whole area; the output pixels.
  std::vector<uint32_t> Run(TestImage& in) {
    EXPECT_EQ(0, Prefilter(in.get()));
    return FilterOnly(in);
  }
  // Sends one pixel through a 1 x 1 picture. With prefilter false the pixel meets whatever state
  // the filter already has: the state of construction, or what a failed PreFilter left behind.
  Rgb RunPixel(Rgb v, int32_t bytes, bool prefilter = true) {
    TestImage in(1, 1, bytes);
    in.SetPixel(0, 0, v[0], v[1], v[2]);
    const std::vector<uint32_t> p = prefilter ? Run(in) : FilterOnly(in);
    return {p[0], p[1], p[2]};
  }

  // Must stay declared before entry. Members are constructed in the order of declaration, and the
  // constructor hands host.get() to the factory. Destruction runs the other way, so the destructor
  // body releases the entry while the host still exists.
  ConformanceHost host;
  _ipmEntryInstance* entry;
};

// ---------------------------------------------------------------------------------------------
// Known pixels: 8-bit rows as the filters' rules give them; 16-bit rows with the same
// working values (an 8-bit sample s as s << 8) or at the ends of the 16-bit scale.

struct KnownPixel {
  // Names not listed keep the default the filter wrote at construction, so an empty list is a row
  // under the plain defaults.
  Settings settings;  // over the defaults
  // Bytes per sample, 1 or 2. In a 2-byte row in and out use the scale up to 65535.
  int32_t bytes;
  Rgb in, out;
};

// Each row gets an instance of its own. Settings left in the store, or curves built for one row,
// would otherwise reach the next one, and the result would depend on the order of the table.
void ExpectKnownPixels(const char* id, const std::vector<KnownPixel>& pixels) {
  for (const KnownPixel& e : pixels) {
    // The rows carry no numbers, so the trace names filter, depth and input pixel; that is enough
    // to find the failing row in a long table.
    SCOPED_TRACE(testing::Message() << id << " " << e.bytes * 8 << "-bit " << e.in[0] << "," << e.in[1] << ","
                                    << e.in[2]);
    Instance f(id);
    f.Apply(e.settings);
    EXPECT_EQ(f.RunPixel(e.in, e.bytes), e.out);
  }
}

// Both depths meet on a working scale of 0 to 2047: an 8-bit sample enters as s * 8 and leaves as
// v >> 3, a 16-bit one enters as s >> 5 and leaves as v << 5. The low five bits are lost on the
// way, so 25631 comes back as 25600 and 65535 as 65504 even where the filter changes nothing.
TEST(ToneFilters2, DezoroRivariKnownPixels) {
  // Traced for s(50, 0) on (100, 180, 60), working 800, 1440, 480 and k = 300: red is 800 + 300 =
  // 1100, which leaves as 137 or 35200; green is 1440 - 150 = 1290, which leaves as 161 or 41280;
  // blue stays. Method 1 takes the full k from green and half from blue, method 2 moves red alone,
  // and method 3 moves red by one and a half k: 800 + 450 = 1250, or 156.
  const auto s = [](int strength, int method) { return Settings{{"slider1val", strength}, {"popup", method}}; };
  // In the rows with k = -273 the half for green drops its fraction: 1200 + 136 = 1336, or 42752
  // at 16 bits. Rounding the half the other way would give 1337 and show up as 42784; the 8-bit
  // row alone, 167 in both cases, would not notice.
  ExpectKnownPixels("lup3::IndianSummer",
                 {
                     // (100, 180, 60): t = 564, k capped to 300 (600 at 100)
                     {s(50, 0), 1, {100, 180, 60}, {137, 161, 60}},
                     {s(50, 1), 1, {100, 180, 60}, {137, 142, 41}},
                     {s(50, 2), 1, {100, 180, 60}, {137, 180, 60}},
                     {s(50, 3), 1, {100, 180, 60}, {156, 180, 60}},
                     {s(100, 0), 1, {100, 180, 60}, {175, 142, 60}},
                     {s(100, 1), 1, {100, 180, 60}, {175, 105, 22}},
                     {s(100, 2), 1, {100, 180, 60}, {175, 180, 60}},
                     {s(100, 3), 1, {100, 180, 60}, {212, 180, 60}},
                     {s(50, 0), 2, {25600, 46080, 15360}, {35200, 41280, 15360}},
                     {s(50, 1), 2, {25600, 46080, 15360}, {35200, 36480, 10560}},
                     {s(100, 1), 2, {25600, 46080, 15360}, {44800, 26880, 5760}},
                     {s(100, 3), 2, {25600, 46080, 15360}, {54400, 46080, 15360}},
                     // Uncapped 11815, capped 300.
                     {s(50, 0), 1, {0, 255, 0}, {37, 236, 0}},
                     {s(50, 0), 2, {0, 65280, 0}, {9600, 60480, 0}},
                     // Blue above green: k = -273, red falls and green rises; method 3 goes below 0.
                     {s(50, 0), 1, {50, 150, 200}, {15, 167, 200}},
                     {s(50, 3), 1, {50, 150, 200}, {0, 150, 200}},
                     {s(50, 0), 2, {12800, 38400, 51200}, {4064, 42752, 51200}},
                     {s(50, 3), 2, {12800, 38400, 51200}, {0, 38400, 51200}},
                     // The threshold at 29 is -1, not -2: t = 1, k = 1 (working 1594, 1000, 400).
                     {s(29, 2), 2, {51008, 32000, 12800}, {51040, 32000, 12800}},
                     // Strength 0, grey, green equal to blue, unknown methods: unchanged.
                     {s(0, 1), 1, {100, 180, 60}, {100, 180, 60}},
                     {s(0, 1), 2, {25631, 46111, 15391}, {25600, 46080, 15360}},
                     {s(100, 1), 1, {128, 128, 128}, {128, 128, 128}},
                     {s(100, 1), 1, {10, 200, 200}, {10, 200, 200}},
                     {s(100, 4), 1, {100, 180, 60}, {100, 180, 60}},
                     {s(100, -1), 1, {100, 180, 60}, {100, 180, 60}},
                     {s(100, 0), 2, {65535, 65535, 65535}, {65504, 65504, 65504}},
                 });
}

// The curve works on L as 1024 + (L - 1024 + offset) * slope / 100, and each channel then adds its
// distance from L times the saturation factor. For (200, 100, 50) at the defaults L = 900, so Y =
// 1024 + (-124 + 300) * 1.5 = 1288. Red is 1288 + 700 = 1988, which gives 248 or 63616; blue is
// 1288 - 500 = 788, which gives 98.
TEST(ToneFilters2, ContrastOnlyKnownPixels) {
  // The arguments follow the slider numbers: contrast, brightness, saturation. At contrast -100
  // the slope is 0, and since the offset is multiplied by the slope too, brightness drops out. Red
  // is then 1024 + 700 = 1724, or 215, whatever the second argument is.
  const auto s = [](int contrast, int brightness, int saturation) {
    return Settings{{"slider1val", contrast}, {"slider2val", brightness}, {"slider3val", saturation}};
  };
  // The rows at s(0, 0, 0) pin down a rounding step: below 1024 the curve ends one step high, so a
  // working 31 becomes 32 and 1000 is written as 1024. At 8 bits the step disappears in v >> 3,
  // which is why (200, 100, 50) comes back unchanged there.
  ExpectKnownPixels("lup3::ContrastOnly",
                 {
                     // Defaults: slope 150, offset 300.
                     {{}, 1, {128, 128, 128}, {184, 184, 184}},
                     {{}, 1, {175, 175, 175}, {254, 254, 254}},
                     {{}, 1, {176, 176, 176}, {255, 255, 255}},
                     {{}, 1, {200, 100, 50}, {248, 148, 98}},
                     {{}, 2, {32768, 32768, 32768}, {47168, 47168, 47168}},
                     {{}, 2, {51200, 25600, 12800}, {63616, 38016, 25216}},
                     // Slope 100, offset 0: 8 bits unchanged; 16 bits one step up below L 1024.
                     {s(0, 0, 0), 1, {200, 100, 50}, {200, 100, 50}},
                     {s(0, 0, 0), 2, {1000, 1000, 1000}, {1024, 1024, 1024}},
                     {s(0, 0, 0), 2, {40010, 40010, 40010}, {40000, 40000, 40000}},
                     {s(0, 0, 0), 2, {51200, 25600, 12800}, {51232, 25632, 12832}},
                     // Saturation 100: factor 2, clamped at both ends.
                     {s(0, 0, 100), 1, {200, 100, 50}, {255, 87, 0}},
                     {s(0, 0, 100), 2, {51200, 25600, 12800}, {65504, 22432, 0}},
                     // Contrast -100: every tone 1024, brightness without effect.
                     {s(-100, 50, 0), 1, {200, 100, 50}, {215, 115, 65}},
                     {s(-100, -100, 0), 2, {51200, 25600, 12800}, {55168, 29568, 16768}},
                     // Saturation -100 and -99: grey.
                     {s(50, 50, -100), 1, {200, 100, 50}, {161, 161, 161}},
                     {s(50, 50, -99), 2, {51200, 25600, 12800}, {41216, 41216, 41216}},
                     // Protect Shadows 100 lifts the toe from 0 to 206.
                     {{{"slider1adv", 100}}, 1, {0, 0, 0}, {25, 25, 25}},
                     {{{"slider1adv", 100}}, 2, {0, 0, 0}, {6592, 6592, 6592}},
                 });
}

// The default tone curve has a slope of 125 about 1024: 1536 becomes 1024 + 512 * 1.25 = 1664,
// which is 208 or 53248. On the dark side it ends one step high, 512 giving 385 instead of 384, or
// 12320. The coloured row passes through the same curve: V = 1672 for blue becomes 1834, or 229,
// while 2082 and 1866 both pass 2047 and are limited.
TEST(ToneFilters2, ContrastColorRangeKnownPixels) {
  // The rows with extreme powers guard the width of the arithmetic. 2097802418 still fits a signed
  // 32-bit integer, but times 200 it is about 4.2e11, so the spread has to be computed wider. A
  // wrapped product could turn negative and write black where the top of the curve is expected.
  ExpectKnownPixels("lup3::ContrastColorRange",
                 {
                     // Neutral pixels at the defaults: the tone curve alone.
                     {{}, 1, {0, 0, 0}, {0, 0, 0}},
                     {{}, 1, {64, 64, 64}, {48, 48, 48}},
                     {{}, 1, {128, 128, 128}, {128, 128, 128}},
                     {{}, 1, {192, 192, 192}, {208, 208, 208}},
                     {{}, 1, {255, 255, 255}, {255, 255, 255}},
                     {{}, 2, {16384, 16384, 16384}, {12320, 12320, 12320}},
                     {{}, 2, {49152, 49152, 49152}, {53248, 53248, 53248}},
                     {{}, 2, {65535, 65535, 65535}, {65504, 65504, 65504}},
                     // e = 0.1455078125, powers (1974, 1785, 1614), V (2082, 1866, 1672).
                     {{}, 1, {200, 100, 50}, {255, 255, 229}},
                     {{}, 2, {51200, 25600, 12800}, {65504, 65504, 58688}},
                     // Pure colours at the defaults: a negative exponent on a channel of 0 gives a
                     // power beyond 32 bits, which ends at the curve's top.
                     {{}, 1, {255, 0, 0}, {255, 255, 255}},
                     {{}, 1, {0, 255, 0}, {0, 255, 0}},
                     {{}, 1, {0, 0, 255}, {0, 0, 255}},
                     {{}, 1, {125, 0, 0}, {255, 0, 0}},
                     // A power that fits 32 bits but whose spread does not (2097802418 x 200).
                     {{{"slider1val", 30}, {"slider2val", 200}}, 2, {65535, 1888, 0}, {65504, 65504, 65504}},
                     // Brightness 100: exponent 0, every power 2047.
                     {{{"slider3val", 100}}, 1, {0, 0, 0}, {255, 255, 255}},
                     {{{"slider3val", 100}}, 2, {32768, 32768, 32768}, {65504, 65504, 65504}},
                     // Color Contrast 0: the hue has no effect.
                     {{{"slider2val", 0}}, 1, {200, 100, 50}, {209, 102, 48}},
                     {{{"slider2val", 0}, {"slider1val", 300}}, 1, {200, 100, 50}, {209, 102, 48}},
                     {{{"slider2val", 0}}, 2, {51200, 25600, 12800}, {53504, 26144, 12512}},
                 });
}

// The tint is an offset per channel on the protected value. At the defaults 949 + 330, 949 + 224
// and 949 + 64 give the three indices, and the curve value 1342 leaves as 167 or 42944. With pure
// red the first index is 949 + 1133 = 2082, past the last curve entry of 2047, so this row also
// covers the limit on the index.
TEST(ToneFilters2, ColorStylizerKnownPixels) {
  ExpectKnownPixels("lup3::ColorStylizer",
                 {
                     // Defaults: protected 949, indices 1279, 1173, 1013 -> 1342, 1152, 864.
                     {{}, 1, {128, 128, 128}, {167, 144, 108}},
                     {{}, 2, {32768, 32768, 32768}, {42944, 36864, 27648}},
                     {{}, 1, {0, 0, 0}, {0, 0, 0}},
                     {{}, 1, {255, 255, 255}, {255, 255, 255}},
                     {{}, 2, {65535, 65535, 65535}, {65504, 65504, 65504}},
                     {{}, 1, {200, 100, 50}, {180, 112, 52}},
                     {{}, 2, {51200, 25600, 12800}, {46112, 28864, 13536}},
                     // Saturation 0: the protected mean, tinted; 100 keeps 100/120 of each distance.
                     {{{"slider1val", 0}}, 1, {200, 100, 50}, {143, 119, 83}},
                     {{{"slider1val", 100}}, 1, {200, 100, 50}, {249, 97, 4}},
                     {{{"slider1val", 100}}, 2, {51200, 25600, 12800}, {63872, 24896, 1056}},
                     // A pure red colour (offsets 1133, -226, -226); a neutral one adds no tint.
                     {{{"advancedColor1", Rgb8{255, 0, 0}}}, 1, {128, 128, 128}, {255, 42, 42}},
                     {{{"advancedColor1", Rgb8{255, 0, 0}}}, 2, {32768, 32768, 32768}, {65504, 10976, 10976}},
                     {{{"advancedColor1", Rgb8{60, 60, 60}}}, 1, {200, 100, 50}, {142, 98, 74}},
                     {{{"advancedColor1", Rgb8{60, 60, 60}}}, 2, {51200, 25600, 12800}, {36352, 25184, 19072}},
                     // Both protections at 50.
                     {{{"slider1adv", 50}, {"slider2adv", 50}}, 1, {128, 128, 128}, {163, 139, 103}},
                     {{{"slider1adv", 50}, {"slider2adv", 50}}, 2, {32768, 32768, 32768}, {41856, 35776, 26560}},
                 });
}

// Brilliance scales the distance of each channel from L = 900, with a factor of 0, 1 and 2 at 0,
// 50 and 100. At 100 and Warmth 50, green is 900 - 2 * 100 = 700, which is 87 or 22400; red passes
// 2047 and blue falls below 0, and both are limited.
TEST(ToneFilters2, BrillianceWarmthKnownPixels) {
  // Warmth at its two ends mirrors red and blue: grey 128 turns into (149, 133, 108) at 100 and
  // has 108 and 149 changed over at 0. Near the middle the shift is small enough to vanish at 8
  // bits, so the rows at 45 and 55 expect the input back, while 56 already shows.
  const auto s = [](int warmth, int brilliance) { return Settings{{"slider1val", warmth}, {"slider2val", brilliance}}; };
  ExpectKnownPixels("lup3::BrillianceWarmth",
                 {
                     {s(100, 50), 1, {128, 128, 128}, {149, 133, 108}},
                     {s(0, 50), 1, {128, 128, 128}, {108, 123, 149}},
                     {s(100, 50), 2, {32768, 32768, 32768}, {38208, 34080, 27744}},
                     {s(0, 50), 2, {32768, 32768, 32768}, {27744, 31488, 38208}},
                     {s(74, 50), 1, {128, 128, 128}, {138, 130, 118}},
                     {s(56, 50), 1, {200, 100, 50}, {204, 100, 49}},
                     {s(56, 50), 2, {51200, 25600, 12800}, {52224, 25600, 12544}},
                     // Warmth 50: unchanged at Brilliance 50, grey at 0, doubled distances at 100.
                     {s(50, 50), 1, {200, 100, 50}, {200, 100, 50}},
                     {s(45, 50), 1, {200, 100, 50}, {200, 100, 50}},
                     {s(55, 50), 1, {200, 100, 50}, {200, 100, 50}},
                     {s(50, 0), 1, {200, 100, 50}, {112, 112, 112}},
                     {s(50, 100), 1, {200, 100, 50}, {255, 87, 0}},
                     {s(50, 0), 2, {51200, 25600, 12800}, {28800, 28800, 28800}},
                     {s(50, 100), 2, {51200, 25600, 12800}, {65504, 22400, 0}},
                     {{}, 2, {65535, 1000, 40010}, {65504, 992, 40000}},
                 });
}

// The grey value y here is the plain mean: (1600 + 800 + 400) / 3 = 933, or 116, and not the 900
// that Contrast Only gets for the same pixel. Method 5 at Strength 0 shows both parts: (933 +
// 1600) / 2 = 1266 for red, which is 158 or 40512.
TEST(ToneFilters2, ColorizeKnownPixels) {
  // Leaves Strength at its default of 60. Method 0 then scales each channel by about 0.4 + 0.6 *
  // colour / 255: for red 0.918, which takes 200 to 183, and for blue 0.447, which takes 50 to 22.
  // Black therefore stays black in this method.
  const auto m = [](int method) { return Settings{{"popup", method}}; };
  // Sets the strength as well. Method 2 adds offsets and so does not keep black at the default
  // strength: 0 + 424 leaves as 53 and 0 + 55 as 6, while -498 is limited to 0. Only at Strength 0
  // do such offsets disappear and the pixel comes back.
  const auto ms = [](int method, int strength) { return Settings{{"popup", method}, {"slider1val", strength}}; };
  ExpectKnownPixels("lup3::Colorize",
                 {
                     // Method 0 at the defaults (colour 220, 140, 20, Strength 60): a colour filter.
                     {m(0), 1, {255, 255, 255}, {234, 186, 114}},
                     {m(0), 1, {0, 0, 0}, {0, 0, 0}},
                     {m(0), 1, {128, 128, 128}, {117, 93, 57}},
                     {m(0), 1, {200, 100, 50}, {183, 72, 22}},
                     {m(0), 2, {65535, 65535, 65535}, {60096, 47744, 29248}},
                     {m(0), 2, {32768, 32768, 32768}, {30048, 23872, 14624}},
                     {m(0), 2, {51200, 25600, 12800}, {46976, 18656, 5696}},
                     // Method 1: the grey value tinted, half mixed with each channel.
                     {m(1), 1, {255, 255, 255}, {234, 186, 114}},
                     {m(1), 1, {200, 100, 50}, {140, 78, 25}},
                     {m(1), 2, {32768, 32768, 32768}, {30048, 23872, 14624}},
                     {m(1), 2, {51200, 25600, 12800}, {35904, 20064, 6496}},
                     // Method 2: the offsets 424, 55, -498.
                     {m(2), 1, {255, 255, 255}, {255, 255, 192}},
                     {m(2), 1, {0, 0, 0}, {53, 6, 0}},
                     {m(2), 1, {128, 128, 128}, {181, 134, 65}},
                     {m(2), 1, {200, 100, 50}, {253, 106, 0}},
                     {m(2), 2, {65535, 65535, 65535}, {65504, 65504, 49568}},
                     {m(2), 2, {51200, 25600, 12800}, {64768, 27360, 0}},
                     // Method 3: pulled towards 8 x the colour, stretched about 1024.
                     {m(3), 1, {255, 255, 255}, {255, 239, 143}},
                     {m(3), 1, {0, 0, 0}, {99, 35, 0}},
                     {m(3), 1, {128, 128, 128}, {201, 137, 41}},
                     {m(3), 1, {200, 100, 50}, {255, 115, 0}},
                     {m(3), 2, {65535, 65535, 65535}, {65504, 61376, 36800}},
                     {m(3), 2, {32768, 32768, 32768}, {51584, 35200, 10656}},
                     {m(3), 2, {51200, 25600, 12800}, {65504, 29504, 0}},
                     // Method 4: the grey value through the colour curves (1576, 1096, 376 at 1024).
                     {m(4), 1, {255, 255, 255}, {255, 255, 253}},
                     {m(4), 1, {128, 128, 128}, {197, 137, 47}},
                     {m(4), 1, {200, 100, 50}, {185, 125, 36}},
                     {m(4), 2, {65535, 65535, 65535}, {65504, 65504, 65472}},
                     {m(4), 2, {32768, 32768, 32768}, {50432, 35072, 12032}},
                     {m(4), 2, {51200, 25600, 12800}, {47392, 32128, 9280}},
                     // Method 5: the mean of grey and channel through the split colour curves.
                     {m(5), 1, {255, 255, 255}, {255, 255, 254}},
                     {m(5), 1, {128, 128, 128}, {197, 137, 47}},
                     {m(5), 1, {200, 100, 50}, {234, 109, 0}},
                     {m(5), 2, {65535, 65535, 65535}, {65504, 65504, 65472}},
                     {m(5), 2, {51200, 25600, 12800}, {59968, 27936, 0}},
                     // Strength 0: methods 0 to 3 unchanged, 4 the grey value, 5 (y + p) / 2.
                     {ms(0, 0), 1, {200, 100, 50}, {200, 100, 50}},
                     {ms(1, 0), 2, {51200, 25600, 12800}, {51200, 25600, 12800}},
                     {ms(2, 0), 1, {200, 100, 50}, {200, 100, 50}},
                     {ms(3, 0), 2, {51231, 25631, 12831}, {51200, 25600, 12800}},
                     {ms(4, 0), 1, {200, 100, 50}, {116, 116, 116}},
                     {ms(4, 0), 2, {51200, 25600, 12800}, {29856, 29856, 29856}},
                     {ms(5, 0), 1, {200, 100, 50}, {158, 108, 83}},
                     {ms(5, 0), 2, {51200, 25600, 12800}, {40512, 27712, 21312}},
                     // White at Strength 100 in method 1: a grey image of y.
                     {{{"popup", 1}, {"slider1val", 100}, {"advancedColor1", Rgb8{255, 255, 255}}},
                      1, {200, 100, 50}, {116, 116, 116}},
                     // Both protections at 100: black enters every method as 300.
                     {{{"slider1adv", 100}, {"slider2adv", 100}}, 1, {0, 0, 0}, {34, 27, 16}},
                     {{{"popup", 3}, {"slider1adv", 100}, {"slider2adv", 100}}, 2, {51200, 25600, 12800},
                      {61184, 30944, 0}},
                     // An unknown method writes the protected pixel.
                     {m(6), 1, {200, 100, 50}, {200, 100, 50}},
                     {m(-1), 2, {51200, 25600, 12800}, {51200, 25600, 12800}},
                     {{{"popup", 6}, {"slider1adv", 100}, {"slider2adv", 100}}, 1, {200, 100, 50}, {174, 107, 72}},
                 });
}

// LUPTab chooses the style, and each style has its own set of sliders: the plain names for style
// 0, names ending in TE for style 1 and in DC for style 2. Setting slider1val under style 1 or 2
// would therefore test nothing; the protections are the sliders without such copies.
TEST(ToneFilters2, BWConversionKnownPixels) {
  // Style 1 with its method from popupTE. An unknown method here differs from an unknown style:
  // te(7) still writes a grey image, only without the tonal shape, whereas LUPTab 3 hands the
  // colours through.
  const auto te = [](int method) { return Settings{{"LUPTab", 1}, {"popupTE", method}}; };
  const Settings dc{{"LUPTab", 2}};
  // The last rows use samples with low bits set, such as 51201 and 31. They would come back as
  // 51200 and 0 if the pixel passed the 11-bit working scale, so they prove that an unknown style
  // copies the samples instead of converting them.
  ExpectKnownPixels("lup3::BWConversion",
                 {
                     // Defaults: style 0, hue 60 (weights 330, 0, 0), Strength 100, Contrast 30.
                     {{}, 1, {255, 255, 255}, {210, 210, 210}},
                     {{}, 1, {0, 0, 0}, {1, 1, 1}},
                     {{}, 1, {0, 255, 0}, {1, 1, 1}},
                     {{}, 1, {0, 0, 255}, {1, 1, 1}},
                     {{}, 1, {200, 100, 50}, {151, 151, 151}},
                     {{}, 2, {51200, 25600, 12800}, {38784, 38784, 38784}},
                     {{}, 2, {65535, 65535, 65535}, {54112, 54112, 54112}},
                     {{}, 2, {32768, 32768, 32768}, {19744, 19744, 19744}},
                     // Hue 0 and 360 do not meet: (210, 0, 0) and (0, 0, 210).
                     {{{"slider1val", 0}}, 1, {200, 100, 50}, {78, 78, 78}},
                     {{{"slider1val", 360}}, 1, {200, 100, 50}, {5, 5, 5}},
                     {{{"slider1val", 0}}, 2, {51200, 25600, 12800}, {20000, 20000, 20000}},
                     {{{"slider1val", 360}}, 2, {51200, 25600, 12800}, {1280, 1280, 1280}},
                     {{{"slider1val", 115}}, 1, {200, 100, 50}, {97, 97, 97}},
                     {{{"slider1val", 245}}, 1, {200, 100, 50}, {29, 29, 29}},
                     // Strength 0: the fixed grey whatever the hue.
                     {{{"slider2val", 0}}, 1, {200, 100, 50}, {95, 95, 95}},
                     {{{"slider2val", 0}, {"slider1val", 300}}, 1, {200, 100, 50}, {95, 95, 95}},
                     {{{"slider2val", 0}}, 2, {51200, 25600, 12800}, {24320, 24320, 24320}},
                     // Strength 200, hue 50, pure red: v = 2792 limited to 2047.
                     {{{"slider1val", 50}, {"slider2val", 200}}, 1, {255, 0, 0}, {255, 255, 255}},
                     {{{"slider1val", 50}, {"slider2val", 200}, {"slider3val", 100}}, 2, {65535, 0, 0},
                      {65504, 65504, 65504}},
                     // Tonal Enhancer, its three methods and an unknown one (no tonal shape).
                     {te(0), 1, {200, 100, 50}, {154, 154, 154}},
                     {te(0), 2, {51200, 25600, 12800}, {39520, 39520, 39520}},
                     {te(1), 1, {200, 100, 50}, {193, 193, 193}},
                     {te(1), 2, {51200, 25600, 12800}, {49504, 49504, 49504}},
                     {te(2), 1, {200, 100, 50}, {193, 193, 193}},
                     {te(2), 2, {51200, 25600, 12800}, {49568, 49568, 49568}},
                     {te(7), 1, {200, 100, 50}, {171, 171, 171}},
                     {te(7), 2, {51200, 25600, 12800}, {44000, 44000, 44000}},
                     {{{"LUPTab", 1}, {"slider3valTE", -100}}, 1, {200, 100, 50}, {0, 0, 0}},
                     {{{"LUPTab", 1}, {"slider3valTE", 100}}, 1, {200, 100, 50}, {238, 238, 238}},
                     // Dynamic Contrast, and its protections as the smoothing of toe and shoulder.
                     {dc, 1, {255, 255, 255}, {255, 255, 255}},
                     {dc, 1, {0, 0, 0}, {1, 1, 1}},
                     {dc, 1, {200, 100, 50}, {217, 217, 217}},
                     {dc, 2, {51200, 25600, 12800}, {55584, 55584, 55584}},
                     {{{"LUPTab", 2}, {"slider1adv", 40}, {"slider2adv", 60}}, 1, {200, 100, 50}, {198, 198, 198}},
                     {{{"LUPTab", 2}, {"slider1adv", 40}, {"slider2adv", 60}}, 2, {51200, 25600, 12800},
                      {50848, 50848, 50848}},
                     {{{"LUPTab", 2}, {"slider1adv", 100}}, 1, {0, 0, 0}, {2, 2, 2}},
                     {{{"LUPTab", 2}, {"slider2adv", 100}}, 1, {255, 255, 255}, {232, 232, 232}},
                     // An unknown style writes the input through, every bit of 16-bit samples too.
                     {{{"LUPTab", 3}}, 1, {200, 100, 50}, {200, 100, 50}},
                     {{{"LUPTab", -1}}, 2, {51201, 25633, 12831}, {51201, 25633, 12831}},
                     {{{"LUPTab", 5}}, 2, {65535, 31, 12831}, {65535, 31, 12831}},
                 });
}

// The channels are mixed before the curves and not curved one by one: black gives a red of 42 and
// (0, 255, 255) a red of 124, although red is 0 in both inputs. A neutral input does not stay
// neutral either, so grey rows test the colour of the curves as well.
TEST(ToneFilters2, BurntSiennaKnownPixels) {
  const auto s = [](int brightness, int contrast) {
    return Settings{{"slider1val", brightness}, {"slider2val", contrast}};
  };
  // The two depths describe the same working values: for (200, 100, 50) red is 1748, which is 218
  // as v >> 3 and 55936 as v << 5, and green is 234, which is 29 or 7488. When a constant changes,
  // both rows have to move together.
  ExpectKnownPixels("lup3::BurntSienna",
                 {
                     // Defaults: Brightness 40, Contrast 50.
                     {{}, 1, {0, 0, 0}, {42, 0, 0}},
                     {{}, 1, {128, 128, 128}, {176, 59, 34}},
                     {{}, 1, {255, 255, 255}, {255, 213, 81}},
                     {{}, 1, {255, 0, 0}, {226, 0, 0}},
                     {{}, 1, {0, 255, 255}, {124, 201, 90}},
                     {{}, 1, {200, 100, 50}, {218, 29, 4}},
                     {{}, 2, {51200, 25600, 12800}, {55936, 7488, 1024}},
                     {{}, 2, {65535, 65535, 65535}, {65504, 54592, 20832}},
                     {{}, 2, {32768, 32768, 32768}, {45280, 15168, 8896}},
                     {{}, 2, {0, 0, 0}, {10944, 0, 0}},
                     // The pivot at 1774 and 274, the slope at 140 and 340.
                     {s(0, 50), 1, {200, 100, 50}, {148, 11, 0}},
                     {s(100, 50), 1, {200, 100, 50}, {255, 132, 39}},
                     {s(0, 100), 2, {51200, 25600, 12800}, {29664, 2848, 0}},
                     {s(100, 0), 2, {51200, 25600, 12800}, {61824, 23360, 5952}},
                     // Protect Shadows 100 lifts black to 800 before the curves.
                     {{{"slider1adv", 100}}, 1, {0, 0, 0}, {125, 21, 17}},
                     {{{"slider1adv", 100}}, 1, {200, 100, 50}, {255, 98, 38}},
                     {{{"slider1adv", 30}, {"slider2adv", 70}}, 2, {51200, 25600, 12800}, {48800, 7328, 2304}},
                 });
}

// Before any PreFilter Contrast Only has the identity curve and factor 0: a grey image of L.
TEST(ToneFilters2, ContrastOnlyBeforeItsFirstPrefilter) {
  // RunPixel gets false so that no PreFilter replaces the initial state. L = 900 passes the
  // identity curve as it is and leaves as 112 or 28800. The curve PreFilter builds for slope 100
  // would give 901 and thus 28832, so the 16-bit line tells the two apart.
  Instance f("lup3::ContrastOnly");
  EXPECT_EQ(f.RunPixel({200, 100, 50}, 1, false), (Rgb{112, 112, 112}));
  EXPECT_EQ(f.RunPixel({51200, 25600, 12800}, 2, false), (Rgb{28800, 28800, 28800}));
}

// ---------------------------------------------------------------------------------------------
// Stored parameters, panels and texts

struct Stored {
  std::string name;
  Value value;  // default; an int, a colour or a thumbnail bitmap id
};

// One row for each filter class. Four tests walk this table: stored defaults, panel bindings,
// panel texts and the reset. A parameter added to a filter has to be entered here at the place
// where the filter writes it.
struct ClassCase {
  const char* id;
  const char* panelName;
  // More than the histogram hangs on this flag: Classes() uses it to append the protection
  // sliders, and the tests expect one histogram element in the panel and one published histogram
  // after PostFilter where it is true, none where it is false.
  bool histogram;
  std::vector<Stored> stored;  // in the order of writing
};

// The lookup is static and needs no instance, so the expected thumbnails can be put in the table
// before a filter exists. What a filter stored is then compared with the handle for the same id.
const _tavBitmapHandle* Bitmap(int id) { return ipmLUFilter::GetBitmapHandle(id); }

const std::vector<ClassCase>& Classes() {
  // The order counts, because it is compared with the order of writing: both sliders first, then
  // their twins ending in _2. It is a static declared before cases, so it is ready when the
  // initialiser below runs, and the lambda can use it without capturing it.
  static const std::vector<Stored> protection = {
      {"slider1adv", 0}, {"slider2adv", 0}, {"slider1adv_2", 0}, {"slider2adv_2", 0}};
  static const std::vector<ClassCase> cases = [] {
    std::vector<ClassCase> c = {
        {"lup3::IndianSummer",
         "Dezoro Rivari",
         false,
         {{"slider1val", 50},
          {"popup", 0},
          {"popupa1", Bitmap(3200)},
          {"popupa2", Bitmap(3201)},
          {"popupa3", Bitmap(3202)},
          {"popupa4", Bitmap(3203)}}},
        {"lup3::ContrastOnly", "Contrast Only", true, {{"slider1val", 50}, {"slider2val", 50}, {"slider3val", 0}}},
        {"lup3::ContrastColorRange",
         "Contrast Color Range",
         true,
         {{"slider1val", 60}, {"slider2val", 100}, {"slider3val", 0}, {"slider4val", 25}}},
        {"lup3::ColorStylizer",
         "Color Stylizer",
         true,
         {{"slider1val", 30}, {"slider2val", 40}, {"advancedColor1", Rgb8{100, 80, 50}}}},
        {"lup3::BrillianceWarmth", "Brilliance/Warmth", false, {{"slider1val", 50}, {"slider2val", 50}}},
        {"lup3::BurntSienna", "Burnt Sienna", true, {{"slider1val", 40}, {"slider2val", 50}}},
    };
    // This has to run before Colorize and B/W Conversion join the list. Both have the histogram
    // flag set and already carry the protections in the middle of their own lists, so a later pass
    // would append them a second time.
    for (ClassCase& k : c)
      if (k.histogram) k.stored.insert(k.stored.end(), protection.begin(), protection.end());
    // Classes whose thumbnails follow the protection sliders.
    std::vector<Stored> colorize = {{"slider1val", 60}, {"advancedColor1", Rgb8{220, 140, 20}}, {"popup", 0}};
    colorize.insert(colorize.end(), protection.begin(), protection.end());
    // The names count from 1 and the bitmap ids from 0 upwards: popupa1 is 2800 and popupa6 is
    // 2805.
    for (int i = 0; i < 6; ++i) colorize.push_back({"popupa" + std::to_string(i + 1), Bitmap(2800 + i)});
    c.push_back({"lup3::Colorize", "Colorize", true, colorize});
    // Three slider sets, one for each style, all written at creation whichever style is selected.
    // Only the last slider differs in its default and kind: 30 in style 0, a method popup in style
    // 1 and 25 in style 2.
    std::vector<Stored> bw = {{"LUPTab", 0},       {"slider1val", 60},   {"slider2val", 100},   {"slider3val", 0},
                              {"slider4val", 30},  {"slider1valTE", 60}, {"slider2valTE", 100}, {"slider3valTE", 0},
                              {"popupTE", 0},      {"slider1valDC", 60}, {"slider2valDC", 100}, {"slider3valDC", 0},
                              {"slider4valDC", 25}};
    bw.insert(bw.end(), protection.begin(), protection.end());
    for (int i = 0; i < 3; ++i) bw.push_back({"popupaTE" + std::to_string(i + 1), Bitmap(1500 + i)});
    c.push_back({"lup3::BWConversion", "B/W Conversion", true, bw});
    return c;
  }();
  return cases;
}

// The names a filter writes itself, without the base's logo and icons.
std::vector<std::string> OwnWrites(const ConformanceHost& host) {
  // The host logs all writes, including the images shared by the filters. These three names are
  // taken out, but order and repeats are kept, so a parameter written twice or in another place
  // still fails the comparison with the table.
  static const std::set<std::string> base = {"tavluplogo", "hilights_small", "shadows_small"};
  std::vector<std::string> w;
  for (const std::string& n : host.writes)
    if (base.count(n) == 0) w.push_back(n);
  return w;
}

TEST(ToneFilters2, StoredParametersWithTheirDefaults) {
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.id);
    Instance f(c.id);
    // The calls below go through entry, so a missing filter has to end the test here and not
    // merely be noted.
    ASSERT_NE(f.entry, nullptr);
    std::vector<std::string> names;
    for (const Stored& s : c.stored) {
      names.push_back(s.name);
      // Asserted before ValueOf asks for the same name, so a parameter that was not written is
      // reported by name and no value is looked up for it.
      ASSERT_TRUE(Has(f.host, s.name)) << s.name;
      EXPECT_TRUE(ValueOf(f.host, s.name) == s.value) << s.name;
    }
    // Comparing the whole list finds what the loop above cannot: a parameter too many, one written
    // twice or a changed order.
    EXPECT_EQ(OwnWrites(f.host), names);
    for (int i = 3200; i <= 3203; ++i) {
      const _tavBitmapHandle* h = Bitmap(i);
      ASSERT_NE(h, nullptr);
      // A Windows bitmap file begins with the letters BM. The length of 2 is given because image
      // data is not a null-terminated text.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(h->bmpData), 2), "BM");
    }
    // The read-outs of the histogram exist exactly for the classes that publish one.
    EXPECT_EQ(Has(f.host, "RedIntegral"), c.histogram);
    // A full cycle of PreFilter, Filter and PostFilter, since the histogram is handed to the host
    // at the end of it. The count of exactly 1 also fails if a filter publishes from more than one
    // of these steps.
    TestImage in(5, 3, 1);
    in.FillRandom(4);
    f.Run(in);
    IPM_CALL_POSTFILTER call{in.get(), in.get(), 1.0};
    EXPECT_EQ(0, f.entry->postfilter(f.entry, &call));
    EXPECT_EQ(f.host.histogramsSet, c.histogram ? 1 : 0);
  }
}

TEST(ToneFilters2, PanelsBindExactlyTheStoredParameters) {
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.id);
    Instance f(c.id);
    // The names a panel binds are collected with their defaults and compared with the table as a
    // whole. A slider bound to a name the filter never stores, or a stored parameter with no
    // control, would otherwise go unnoticed until a user moved it.
    const auto root = point2test::ParseXml(f.Panel());
    ASSERT_NE(root, nullptr) << "not well-formed";
    ASSERT_EQ(root->name, "ipm");
    const XmlNode* ui = root->Child("uidescription");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->Attr("name"), c.panelName);
    EXPECT_EQ(ui->Attr("helpurl"), "tavlu/index.htm");
    std::map<std::string, Value> bound;
    int histograms = 0;
    root->Walk([&](const XmlNode& n) {
      if (n.name == "slider") {
        // The default stands in the panel text as well as in the store, and the two must agree. It
        // also has to lie between minvalue and maxvalue, both ends allowed; std::stoi throws on a
        // text without a number, which fails the test too.
        const int def = std::stoi(n.Child("default")->text);
        EXPECT_LE(std::stoi(n.Child("minvalue")->text), def);
        EXPECT_GE(std::stoi(n.Child("maxvalue")->text), def);
        bound[n.Child("textitem")->Attr("name")] = def;
      } else if (n.name == "colorpicker") {
        bound[n.Attr("name")] = ValueOf(f.host, n.Attr("name"));  // the picker shows the stored colour
      } else if (n.name == "imageitem") {
        // Each thumbnail entry names the list it belongs to and its own image parameter. The
        // entries of one list write the same key again, so the map holds the list once, with its
        // default of 0, and one key for each image.
        bound[n.Attr("name")] = 0;
        bound[n.Attr("image")] = ValueOf(f.host, n.Attr("image"));
      } else if (n.name == "histogram") {
        ++histograms;
      } else if (n.name == "tab" && n.Child("control") != nullptr) {
        bound[n.Attr("name")] = 0;  // a style list: the tab stores the page shown
      }
    });
    // Maps are used because the panel shows its rows in another order than the filter writes its
    // parameters; Contrast Only, for instance, shows slider2val first.
    std::map<std::string, Value> stored;
    for (const Stored& s : c.stored) stored[s.name] = s.value;
    // Equal sizes, together with each stored name being found in bound, mean that the two sets of
    // names are the same. Asserting the size first keeps the loop below simple: it has to look in
    // one direction only.
    ASSERT_EQ(bound.size(), stored.size());
    for (const auto& [name, value] : stored) {
      ASSERT_EQ(bound.count(name), 1u) << name;
      EXPECT_TRUE(bound[name] == value) << name;
    }
    EXPECT_EQ(histograms, c.histogram ? 1 : 0);
  }
}

// The rows of each panel in their order, as the slider and list names show them.
TEST(ToneFilters2, PanelRowsInTheirOrder) {
  // A row with a label or several controls joins their names with "+", so "popupLabel+popup" is
  // one row. In B/W Conversion LUPTab appears twice: as the style list at the top and as the tab
  // at the bottom.
  const std::map<std::string, std::vector<std::string>> rows = {
      {"lup3::IndianSummer", {"popupLabel+popup", "slider1val", "leer"}},
      {"lup3::ContrastOnly", {"slider2val", "slider1val", "slider3val", "leer", "LUPTab"}},
      {"lup3::ContrastColorRange", {"slider1val", "slider2val", "slider3val", "slider4val", "leer", "LUPTab"}},
      {"lup3::ColorStylizer", {"Color+advancedColor1", "slider2val", "slider1val", "leer", "LUPTab"}},
      {"lup3::BrillianceWarmth", {"slider2val", "slider1val", "leer"}},
      {"lup3::Colorize", {"popupLabel+popup", "Color+advancedColor1", "slider1val", "leer", "LUPTab"}},
      {"lup3::BWConversion", {"LUPTab", "leer", "LUPTab"}},
      {"lup3::BurntSienna", {"slider1val", "slider2val", "leer", "LUPTab"}},
  };
  for (const auto& [id, expected] : rows) {
    SCOPED_TRACE(id);
    Instance f(id.c_str());
    const auto root = point2test::ParseXml(f.Panel());
    ASSERT_NE(root, nullptr);
    std::vector<std::string> got;
    for (const auto& row : root->Child("uidescription")->kids) {
      std::string names;
      // A std::function and not auto, because the lambda calls itself by name to go down the tree.
      // It adds to names of the current row by reference, and for that reason both are made anew
      // for each row.
      std::function<void(const XmlNode&)> first = [&](const XmlNode& n) {
        // Stops at the tab, otherwise all sliders inside its pages would be added to this one row.
        if (n.name == "tab") {
          names += (names.empty() ? "" : "+") + n.Attr("name");
          return;  // the tab's own rows belong to it
        }
        if (n.name == "textitem" || n.name == "colorpicker") names += (names.empty() ? "" : "+") + n.Attr("name");
        // The entries of a list carry the same name, so the first one is enough, and the return on
        // the next line keeps the others out. The "+" is added without a test for an empty string,
        // since a label comes before the list in its row.
        if (n.name == "combobox" && !n.kids.empty()) names += "+" + n.kids[0]->Attr("name");
        if (n.name == "combobox") return;
        for (const auto& k : n.kids) first(*k);
      };
      first(*row);
      got.push_back(names);
    }
    EXPECT_EQ(got, expected);
  }
  // The slider decorations: Color's spectrum in degrees, the two gradients.
  Instance ccr("lup3::ContrastColorRange"), bw("lup3::BrillianceWarmth");
  // Copied into strings so that find can search the raw text; these decorations are checked as
  // literal markup and so depend on the exact spelling and order of the elements.
  const std::string ccrPanel = ccr.Panel(), bwPanel = bw.Panel();
  EXPECT_NE(ccrPanel.find("<spectrum>true</spectrum>"), std::string::npos);
  EXPECT_NE(ccrPanel.find("unit=\"\u00b0\""), std::string::npos);
  EXPECT_NE(ccrPanel.find("<gradient><start>000000</start><end>ffffff</end></gradient>"), std::string::npos);
  EXPECT_NE(bwPanel.find("<gradient><start>70b9ff</start><end>d5aa15</end></gradient>"), std::string::npos);
}

// Every text key of the panels, and each display name, has an English text in the built-in table.
TEST(ToneFilters2, PanelTextsAreInTheBuiltInTable) {
  const std::string loc(tav::BuiltInLocalizationText("tavLU"));
  const auto table = point2test::ParseXml(loc.c_str());
  ASSERT_NE(table, nullptr);
  std::map<std::string, std::string> texts;
  // Turns nested key elements into dotted paths: the key slider1 inside IndianSummer becomes
  // "@tavLU.IndianSummer.slider1", the form in which panels refer to texts. A key without a
  // language text is still descended into, as it may only group others.
  std::function<void(const XmlNode&, const std::string&)> collect = [&](const XmlNode& n, const std::string& path) {
    for (const auto& k : n.kids) {
      if (k->name != "key") continue;
      const std::string p = path + "." + k->Attr("name");
      if (const XmlNode* l = k->Child("language")) texts[p] = l->text;
      collect(*k, p);
    }
  };
  collect(*table, "@tavLU");
  const std::map<std::string, std::string> names = {{"IndianSummer", "Dezoro Rivari"},
                                                    {"ContrastOnly", "Contrast Only"},
                                                    {"ContrastColorRange", "Contrast Color Range"},
                                                    {"ColorStylizer", "Color Stylizer"},
                                                    {"BrillianceWarmth", "Brilliance/Warmth"},
                                                    {"Colorize", "Colorize"},
                                                    {"BWConversion", "B/W Conversion"},
                                                    {"BurntSienna", "Burnt Sienna"}};
  // The operator[] adds an empty text for a missing key, so a gap in the table shows as a failed
  // comparison with the expected name and not as an exception. The display names are checked apart
  // from the labels, because the panels carry them as plain text and not as keys.
  for (const auto& [cls, text] : names) EXPECT_EQ(texts["@tavLU.filtername." + cls], text) << cls;
  // key -> English text, as the panels show them
  const std::map<std::string, std::string> labels = {
      {"@tavLU.IndianSummer.slider1", "Enhance Foliage"},
      {"@tavLU.IndianSummer.slider2", "Method"},
      {"@tavLU.ContrastOnly.slider1", "Contrast"},
      {"@tavLU.ContrastOnly.slider2", "Brightness"},
      {"@tavLU.ContrastOnly.slider3", "Saturation"},
      {"@tavLU.ContrastColorRange.slider1", "Color"},
      {"@tavLU.ContrastColorRange.colorcontrastslider", "Color Contrast"},
      {"@tavLU.ContrastColorRange.slider3", "Brightness"},
      {"@tavLU.ContrastColorRange.contrastslider", "Contrast"},
      {"@tavLU.ColorStylizer.slider1", "Saturation"},
      {"@tavLU.ColorStylizer.slider2", "Contrast"},
      {"@tavLU.ColorStylizer.slider3", "Color"},
      {"@tavLU.BrillianceWarmth.slider1", "Warmth"},
      {"@tavLU.BrillianceWarmth.slider2", "Brilliance"},
      {"@tavLU.Colorize.slider1", "Strength"},
      {"@tavLU.Colorize.slider2", "Color"},
      {"@tavLU.Colorize.slider3", "Method"},
      {"@tavLU.BWConversion.option1", "B/W Conversion"},
      {"@tavLU.BWConversion.option2", "Tonal Enhancer"},
      {"@tavLU.BWConversion.option3", "Dynamic Contrast"},
      {"@tavLU.BWConversion.slider1", "Filter Color"},
      {"@tavLU.BWConversion.strengthslider", "Strength"},
      {"@tavLU.BWConversion.slider3", "Brightness"},
      {"@tavLU.BWConversion.slider2", "Contrast"},
      {"@tavLU.BWConversionTonalEnhance.slider1", "Filter Color"},
      {"@tavLU.BWConversionTonalEnhance.strengthslider", "Strength"},
      {"@tavLU.BWConversionTonalEnhance.slider3", "Brightness"},
      {"@tavLU.BWConversionTonalEnhance.slider4", "Method"},
      {"@tavLU.BWConversionDynamicContrast.slider1", "Filter Color"},
      {"@tavLU.BWConversionDynamicContrast.strengthslider", "Strength"},
      {"@tavLU.BWConversionDynamicContrast.slider3", "Brightness"},
      {"@tavLU.BWConversionDynamicContrast.slider4", "Contrast Enhancer"},
      {"@tavLU.BurntSienna.slider1", "Brightness"},
      {"@tavLU.BurntSienna.slider2", "Contrast"},
      {"@tavLU.AdvancedTab.ShadowsHilights.Label", "Shadows / Highlights"},
      {"@tavLU.AdvancedTab.SliderProtectShadows", "Protect Shadows"},
      {"@tavLU.AdvancedTab.SliderProtectHighlights", "Protect Highlights"},
      {"@tavLU.Tab.Basic", "Basic"},
      {"@tavLU.Tab.Advanced", "Advanced"},
  };
  std::set<std::string> used;
  for (const ClassCase& c : Classes()) {
    Instance f(c.id);
    const auto root = point2test::ParseXml(f.Panel());
    ASSERT_NE(root, nullptr);
    root->Walk([&](const XmlNode& n) {
      // With a start position of 0, rfind can match only at the beginning, so this is a test for
      // the prefix. All attributes are examined, whatever their names, so a new kind of element
      // with a text key is caught as well.
      for (const auto& [attr, value] : n.attrs)
        if (value.rfind("@tavLU.", 0) == 0) used.insert(value);
    });
  }
  std::set<std::string> expected;
  for (const auto& [key, text] : labels) {
    expected.insert(key);
    EXPECT_EQ(texts[key], text) << key;
  }
  // Compares in both directions: a key used in a panel but absent from labels fails, and so does a
  // label no panel uses any more.
  EXPECT_EQ(used, expected);
}

// ---------------------------------------------------------------------------------------------
// PreFilter, UpdateParameter

TEST(ToneFilters2, SkipFlagKeepsThePreviousSettings) {
  const struct {
    const char* id;
    Settings first, second;
  } cases[] = {
      {"lup3::IndianSummer", {{"slider1val", 100}}, {{"slider1val", 0}}},
      {"lup3::ContrastOnly", {{"slider1val", 100}}, {{"slider1val", -100}}},
      {"lup3::ContrastColorRange", {{"slider3val", 60}}, {{"slider3val", -60}}},
      {"lup3::ColorStylizer", {{"advancedColor1", Rgb8{0, 0, 255}}}, {{"advancedColor1", Rgb8{255, 0, 0}}}},
      {"lup3::BrillianceWarmth", {{"slider1val", 100}}, {{"slider1val", 0}}},
      {"lup3::Colorize", {{"popup", 5}}, {{"popup", 4}}},
      {"lup3::BWConversion", {{"LUPTab", 1}}, {{"LUPTab", 0}}},
      {"lup3::BurntSienna", {{"slider2val", 100}}, {{"slider2val", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // f takes the skip flag and g serves as the control: it gets the first settings only and never
    // sees the second.
    Instance f(c.id), g(c.id);
    f.Apply(c.first);
    g.Apply(c.first);
    TestImage in(40, 3, 2);
    in.FillRandom(8);
    const std::vector<uint32_t> before = f.Run(in);
    // Guards the test itself. If the first settings looked like the defaults, an unchanged picture
    // after the skip would prove nothing. The temporary instance lives to the end of the
    // statement, long enough for its run.
    ASSERT_NE(before, Instance(c.id).Run(in));  // the first settings show
    f.Apply(c.second);
    // The second settings are in the store by now, but skip is 1. FilterOnly must follow directly:
    // another full Prefilter would take them up and change the picture.
    EXPECT_EQ(0, f.Prefilter(in.get(), 1));
    EXPECT_EQ(f.FilterOnly(in), before);
    // The control confirms that before really belongs to the first settings and that rendering the
    // same input again gives the same pixels.
    EXPECT_EQ(g.Run(in), before);
  }
}

// A missing last parameter: its status comes back and the curves stay as they were. Contrast
// Only's loops then take the saturation as read, not remapped.
TEST(ToneFilters2, FailedLastReadKeepsThePreviousRendering) {
  // The field last names the parameter a filter reads at the end of its PreFilter. Erasing it lets
  // the earlier reads, among them the one in change, succeed before the failure, which is the case
  // where a half-finished update could show.
  const struct {
    const char* id;
    const char* last;
    Settings change;
  } cases[] = {
      {"lup3::IndianSummer", "popup", {{"slider1val", 100}}},
      {"lup3::ContrastOnly", "slider2adv", {{"slider3val", -100}, {"slider1val", 100}}},
      {"lup3::ContrastColorRange", "slider2adv", {{"slider4val", 100}}},
      {"lup3::ColorStylizer", "slider2adv", {{"slider2val", 100}}},
      {"lup3::BrillianceWarmth", "slider2val", {{"slider1val", 0}}},
      {"lup3::Colorize", "slider2adv", {{"popup", 4}}},
      {"lup3::BWConversion", "slider2adv", {{"LUPTab", 2}}},
      {"lup3::BurntSienna", "slider2adv", {{"slider1val", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Instance f(c.id);
    TestImage in(40, 3, 1);
    in.FillRandom(9);
    const std::vector<uint32_t> before = f.Run(in);
    f.Apply(c.change);
    Erase(f.host, c.last);
    EXPECT_EQ(16, f.Prefilter(in.get()));
    // For these two the pixels must be the same as before. The other filters are held to the
    // status alone in this loop, since a value read before the failure can reach their loops
    // directly; the steps below show this for Contrast Only's saturation.
    const std::set<std::string> unchanged = {"lup3::BrillianceWarmth", "lup3::BurntSienna"};
    if (unchanged.count(c.id) == 1) {
      EXPECT_EQ(f.FilterOnly(in), before);  // nothing the loops read has changed
    }
  }
  // Contrast Only, step by step: (200, 100, 50) under the defaults' curve gives L = 900 and
  // Y = 1288. After the failed read the curve stays the defaults' (Contrast 100 unseen) and the
  // factor is 2 x -100: 1288 - 1400 -> 0, 1288 + 200 -> 1488 >> 3 = 186, 1288 + 1000 -> 255.
  Instance f("lup3::ContrastOnly");
  // Builds the defaults' curve that the later steps fall back on, and asserts it so that a wrong
  // start is not taken for an effect of the failed read.
  ASSERT_EQ(f.RunPixel({200, 100, 50}, 1), (Rgb{248, 148, 98}));
  f.Apply({{"slider3val", -100}, {"slider1val", 100}});
  Erase(f.host, "slider2adv");
  // Serves only as the picture PreFilter asks for. Its content is never rendered, as the pixel
  // below comes from RunPixel.
  TestImage one(1, 1, 1);
  EXPECT_EQ(16, f.Prefilter(one.get()));
  // Runs without a PreFilter, to see exactly the state the failed one left. A good read maps
  // Saturation -100 to a factor of 0 and gives grey; taken as read, it turns the distances round,
  // so the brightest channel ends at 0 and the darkest at 255.
  EXPECT_EQ(f.RunPixel({200, 100, 50}, 1, false), (Rgb{0, 186, 255}));
  // The next good read remaps again: Saturation -100 greys the pixel under Contrast 100's curve.
  Put(f.host, "slider2adv", 0);
  const Rgb grey = f.RunPixel({200, 100, 50}, 1);
  EXPECT_EQ(grey[0], grey[1]);
  EXPECT_EQ(grey[1], grey[2]);
}

TEST(ToneFilters2, ProtectionTwinsAndReset) {
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.id);
    Instance f(c.id);
    // One twin is tried in each direction: a change of the plain name must write the one ending in
    // _2, and a change of that one must write the plain name.
    f.Update("slider1adv", 37);
    f.Update("slider2adv_2", 64);
    f.Update("slider1val", 5);  // no twin
    // Indian Summer is among those with twins although its own list holds no protection
    // parameters: the copying does not depend on the filter having stored the sliders.
    // Brilliance/Warmth is the one that leaves the names alone.
    const bool twins = std::string(c.id) != "lup3::BrillianceWarmth";
    if (twins) {
      EXPECT_EQ(f.host.ints.at("slider1adv_2"), 37);
      EXPECT_EQ(f.host.ints.at("slider2adv"), 64);
    } else {
      EXPECT_FALSE(Has(f.host, "slider1adv_2"));
      EXPECT_FALSE(Has(f.host, "slider2adv"));
    }
    // Forgets the writes of the construction and of the updates above, so that the list compared
    // below comes from the reset alone. The reset must write the same names in the same order as
    // the construction did.
    f.host.writes.clear();
    f.Update("Reset", 0);
    std::vector<std::string> names;
    for (const Stored& s : c.stored) {
      names.push_back(s.name);
      EXPECT_TRUE(ValueOf(f.host, s.name) == s.value) << s.name;
    }
    EXPECT_EQ(OwnWrites(f.host), names);
  }
}

// ---------------------------------------------------------------------------------------------
// Values from a script or a stored handle far outside the panels' ranges: brought to the nearest
// end of the range when read (an unknown method writes the input through).

TEST(ToneFilters2, ScriptedValuesFarOutsideTheRanges) {
  // Each row pairs values out of range with the values they must act like, so no pixels have to be
  // known. Sliders go to the nearest end, also from just one step outside, such as 101 or -1.
  // Method and style numbers are not limited that way: INT_MIN stands beside the first unknown
  // number, 4 or 6 for example, and not beside 0. In-range values such as a hue of 30 are given on
  // both sides to steer the wild ones into a certain case.
  const struct {
    const char* id;
    Settings wild, tame;
  } cases[] = {
      {"lup3::IndianSummer", {{"slider1val", INT_MAX}, {"popup", 1}}, {{"slider1val", 100}, {"popup", 1}}},
      {"lup3::IndianSummer", {{"slider1val", INT_MIN}}, {{"slider1val", 0}}},
      {"lup3::IndianSummer", {{"popup", INT_MIN}}, {{"popup", 4}}},
      {"lup3::ContrastOnly",
       {{"slider1val", INT_MAX}, {"slider2val", INT_MIN}, {"slider3val", 5000}, {"slider1adv", -7},
        {"slider2adv", 1 << 30}},
       {{"slider1val", 100}, {"slider2val", -100}, {"slider3val", 100}, {"slider1adv", 0}, {"slider2adv", 100}}},
      {"lup3::ContrastOnly",
       {{"slider1val", INT_MIN}, {"slider3val", INT_MIN}, {"slider1adv", INT_MAX}},
       {{"slider1val", -100}, {"slider3val", -100}, {"slider1adv", 100}}},
      {"lup3::ContrastColorRange",
       {{"slider1val", INT_MAX}, {"slider2val", INT_MAX}, {"slider3val", INT_MIN}, {"slider4val", 999},
        {"slider1adv", INT_MAX}, {"slider2adv", INT_MIN}},
       {{"slider1val", 360}, {"slider2val", 200}, {"slider3val", -100}, {"slider4val", 100}, {"slider1adv", 100},
        {"slider2adv", 0}}},
      {"lup3::ContrastColorRange",
       {{"slider1val", -40}, {"slider2val", INT_MIN}, {"slider3val", INT_MAX}, {"slider4val", INT_MIN}},
       {{"slider1val", 0}, {"slider2val", 0}, {"slider3val", 100}, {"slider4val", 0}}},
      {"lup3::ContrastColorRange",
       {{"slider1val", 30}, {"slider2val", 1 << 20}, {"slider3val", -1000}},
       {{"slider1val", 30}, {"slider2val", 200}, {"slider3val", -100}}},
      {"lup3::ColorStylizer",
       {{"slider1val", INT_MAX}, {"slider2val", INT_MIN}, {"slider1adv", 1000}, {"slider2adv", -1000}},
       {{"slider1val", 100}, {"slider2val", 0}, {"slider1adv", 100}, {"slider2adv", 0}}},
      {"lup3::ColorStylizer",
       {{"slider1val", INT_MIN}, {"slider2val", INT_MAX}, {"advancedColor1", Rgb8{255, 255, 0}}},
       {{"slider1val", 0}, {"slider2val", 100}, {"advancedColor1", Rgb8{255, 255, 0}}}},
      {"lup3::BrillianceWarmth", {{"slider1val", INT_MAX}, {"slider2val", INT_MAX}}, {{"slider1val", 100}, {"slider2val", 100}}},
      {"lup3::BrillianceWarmth", {{"slider1val", INT_MIN}, {"slider2val", -300}}, {{"slider1val", 0}, {"slider2val", 0}}},
      {"lup3::Colorize",
       {{"slider1val", INT_MAX}, {"popup", 3}, {"slider1adv", INT_MIN}, {"slider2adv", 101},
        {"advancedColor1", Rgb8{255, 0, 128}}},
       {{"slider1val", 100}, {"popup", 3}, {"slider1adv", 0}, {"slider2adv", 100},
        {"advancedColor1", Rgb8{255, 0, 128}}}},
      {"lup3::Colorize", {{"slider1val", INT_MIN}, {"popup", 5}}, {{"slider1val", 0}, {"popup", 5}}},
      {"lup3::Colorize", {{"popup", INT_MAX}}, {{"popup", 6}}},
      {"lup3::BWConversion",
       {{"slider1val", INT_MAX}, {"slider2val", INT_MAX}, {"slider3val", INT_MIN}, {"slider4val", 1000}},
       {{"slider1val", 360}, {"slider2val", 200}, {"slider3val", -100}, {"slider4val", 100}}},
      {"lup3::BWConversion",
       {{"LUPTab", 1}, {"slider1valTE", -5}, {"slider2valTE", INT_MIN}, {"slider3valTE", 400}, {"popupTE", INT_MIN}},
       {{"LUPTab", 1}, {"slider1valTE", 0}, {"slider2valTE", 0}, {"slider3valTE", 100}, {"popupTE", 3}}},
      {"lup3::BWConversion",
       {{"LUPTab", 2}, {"slider1valDC", 999}, {"slider2valDC", 201}, {"slider3valDC", INT_MAX},
        {"slider4valDC", INT_MIN}, {"slider1adv", INT_MAX}, {"slider2adv", -1}},
       {{"LUPTab", 2}, {"slider1valDC", 360}, {"slider2valDC", 200}, {"slider3valDC", 100}, {"slider4valDC", 0},
        {"slider1adv", 100}, {"slider2adv", 0}}},
      {"lup3::BWConversion", {{"LUPTab", INT_MIN}}, {{"LUPTab", 3}}},
      {"lup3::BurntSienna",
       {{"slider1val", INT_MAX}, {"slider2val", INT_MIN}, {"slider1adv", 500}, {"slider2adv", INT_MIN}},
       {{"slider1val", 100}, {"slider2val", 0}, {"slider1adv", 100}, {"slider2adv", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Both depths run with new instances, so neither settings nor curves pass from one depth to
    // the other.
    for (int32_t bytes : {1, 2}) {
      Instance wild(c.id), tame(c.id);
      wild.Apply(c.wild);
      tame.Apply(c.tame);
      TestImage a(96, 4, bytes), b(96, 4, bytes);
      // The same seed fills both pictures with the same pixels; with different ones the comparison
      // at the end would have no meaning.
      a.FillRandom(5);
      b.FillRandom(5);
      // The extremes of the scale take part: black, white and the pure colours.
      for (TestImage* t : {&a, &b}) {
        // The full scale of the depth. Black, white and pure colours put zeros and the largest
        // samples into the arithmetic, where an unlimited parameter would be most likely to
        // overflow or to leave a table; random pixels seldom hit them.
        const uint32_t top = bytes == 1 ? 255 : 65535;
        t->SetPixel(0, 0, 0, 0, 0);
        t->SetPixel(1, 0, top, top, top);
        t->SetPixel(2, 0, top, 0, 0);
        t->SetPixel(3, 0, 0, top, 0);
        t->SetPixel(4, 0, 0, 0, top);
        // Almost pure red. At 8 bits the 1 becomes a working value of 8, at 16 bits it is shifted
        // away to 0, so the smallest step above zero is covered at one depth and the loss of it at
        // the other.
        t->SetPixel(5, 0, top, 1, 0);
      }
      EXPECT_EQ(wild.Run(a), tame.Run(b)) << bytes * 8 << "-bit";
    }
  }
}

}  // namespace
