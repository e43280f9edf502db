// The soft-glow and soft-focus filters' four-lane steps against their scalar steps: the curves
// PreFilter builds at the ends of the sliders and in between, and random curves, over every 8-bit
// input pixel (or a lattice of them) and random 16-bit pixels, each with blurred values beside it.
// The grainy looks draw their grain in both forms from the same start.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "GlowLanes.h"
#include "SoftFocusPixels.h"
#include "SoftGlowPixels.h"
#include "StepLanes.h"
#include "tavImage.h"

#if defined(__SSE2__)
namespace {

using glowtest::PlacedInputs;
using glowtest::PlacedLaneMismatches;
using namespace tav::glow;

// One case of a table: its name and the check, which returns the mismatches.
struct LaneCase {
  std::string name;
  // Runs only when RunCases calls it, after the loops that built the table have ended, so a
  // closure stored here must own whatever it uses. That is why the tests capture by value.
  std::function<int64_t()> mismatches;
};

// Runs the table in order. EXPECT_EQ records a failure and carries on, so one run reports every
// failing case by its name, where an ASSERT would stop at the first.
void RunCases(const std::vector<LaneCase>& cases) {
  for (const LaneCase& c : cases) EXPECT_EQ(0, c.mismatches()) << c.name;
}

// The four-lane steps run only in the SSE2 member: the suite's runs at the other levels leave
// the comparison, which does not depend on the level, to the SSE2 run.
#define SKIP_BELOW_SSE2()                                                                   \
  if (GetImplementationLevel() != kTavLevelSSE2) GTEST_SKIP() << "four-lane steps run at the SSE2 level only"

// The lattice of a case: every 8-bit pixel for the first, a coarser one for the rest.
PlacedInputs Inputs(bool every, uint32_t seed) { return PlacedInputs{every ? 1 : 9, 20000, seed}; }

// Builds one table from three rows of sliders and four sets of random curves, then runs it. A case
// builds its curves and pixel step inside its own closure and returns the mismatch count from
// PlacedLaneMismatches, so a new look needs only another push_back.
TEST(SoftGlowLanes, PastelMidnightLowkeyHighkeyAndInfraredGlow) {
  // Must stand directly in the test body: GTEST_SKIP returns from the function it is written in,
  // so from a helper it would leave the rest of the test running.
  SKIP_BELOW_SSE2();
  std::vector<LaneCase> cases;
  // The seed is fixed and the draws below use % rather than a standard distribution, so the same
  // numbers come out with every standard library and a failing case can be repeated.
  std::mt19937 rng(41);
  // Sliders at both ends and the defaults: contrast or glow, saturation, diffusion or
  // brightness, shadows, highlights.
  const std::array<std::array<int32_t, 5>, 3> settings{{{70, 80, 50, 25, 25}, {0, 0, 0, 0, 0}, {100, 100, 100, 100, 100}}};
  for (size_t i = 0; i < settings.size(); ++i) {
    // The same five numbers serve every look in this test, and a look takes the ones it needs. In
    // the first row a = 70, b = 80, c = 50, sh = 25 and hl = 25.
    const int32_t a = settings[i][0], b = settings[i][1], c = settings[i][2], sh = settings[i][3], hl = settings[i][4];
    // Only the first row may use the full lattice of 256 * 256 * 256 = 16777216 pixels. The cases
    // narrow this further to one method or style, which keeps the run time bounded.
    const bool every = i == 0;
    for (int32_t method : {0, 1, 2, 7}) {
      cases.push_back({"Pastel " + std::to_string(i) + " method " + std::to_string(method), [=] {
                         ToneCurve p, k, d;
                         BuildPastelCurves(p, k, d, a, c, sh, hl);
                         // The last two values start at 0 because the factors depend on the
                         // method: PastelFactors is handed fR and fB next, so this pixel cannot be
                         // const. Saturation is passed with 35 added, so the sliders 80, 0 and 100
                         // become 115, 35 and 135.
                         PastelPixel pixel{p.zero, k.zero, d.zero, c, b + 35, 0, 0};
                         PastelFactors(method, pixel.fR, pixel.fB);
                         return PlacedLaneMismatches<1>(pixel, Inputs(every && method == 0, 3));
                       }});
    }
    for (int32_t style = -1; style <= 5; ++style) {
      cases.push_back({"Midnight " + std::to_string(i) + " style " + std::to_string(style), [=] {
                         ToneCurve p, k;
                         BuildMidnightCurves(p, k, a, sh, hl);
                         return PlacedLaneMismatches<1>(MidnightPixelOf(p.zero, k.zero, style, b, c),
                                                        Inputs(every && style == 0, 5));
                       }});
    }
    cases.push_back({"Lowkey " + std::to_string(i), [=] {
                       ToneCurve p, m, g;
                       // Lowkey and Highkey build their curves with the same call and pass the
                       // same arguments to their pixels. The two cases differ only in the pixel
                       // type and the seed of the random pixels.
                       BuildKeyCurves(p, m, g, a, sh, hl);
                       return PlacedLaneMismatches<1>(LowkeyPixel{p.zero, m.zero, g.zero, c, b + 35, a},
                                                      Inputs(every, 7));
                     }});
    cases.push_back({"Highkey " + std::to_string(i), [=] {
                       ToneCurve p, m, g;
                       BuildKeyCurves(p, m, g, a, sh, hl);
                       return PlacedLaneMismatches<1>(HighkeyPixel{p.zero, m.zero, g.zero, c, b + 35, a},
                                                      Inputs(every, 11));
                     }});
    for (int32_t method = 0; method <= 5; ++method) {
      cases.push_back({"Infrared Film " + std::to_string(i) + " method " + std::to_string(method), [=] {
                         ToneCurve p, k;
                         BuildInfraredCurves(p, k, method, sh, hl);
                         // The offsets shift the slider range: in the first row a = 70 gives 80
                         // and c = 50 gives 250, while the ends give 10 and 110, and 200 and 300.
                         // c is passed a second time without its offset.
                         const InfraredPixel pixel{p.zero, k.zero, method, a + 10, c + 200, c, b};
                         return PlacedLaneMismatches<1>(pixel, Inputs(every && method == 2, 13));
                       }});
    }
  }
  // Random curves: every value a curve can hold, in any order.
  for (int r = 0; r < 4; ++r) {
    // The vector belongs to this pass of the loop, but the cases run later. cv below is a
    // reference, and capturing it with [=] copies the whole vector it names into the closure, so a
    // case calls zero() on curves of its own. Capturing cv by reference would leave it dangling.
    const auto curves = std::make_shared<std::vector<pointtest::RandomCurve>>();
    for (int k = 0; k < 3; ++k) curves->emplace_back(rng);
    // Drawn after the curves and in the order x, y, z. An extra draw anywhere before this line
    // changes the values of every later pass. The remainder by 101 gives 0 to 100, the range of a
    // slider.
    const int32_t x = int32_t(rng() % 101), y = int32_t(rng() % 101), z = int32_t(rng() % 101);
    const auto& cv = *curves;
    const std::string tag = " random curves " + std::to_string(r);
    cases.push_back({"Pastel" + tag, [=] {
                       return PlacedLaneMismatches<1>(PastelPixel{cv[0].zero(), cv[1].zero(), cv[2].zero(), x, y + 35, 160, 120},
                                                      Inputs(false, 17));
                     }});
    cases.push_back({"Midnight" + tag, [=] {
                       // r - 1 runs the styles -1, 0, 1 and 2 over the four passes.
                       return PlacedLaneMismatches<1>(MidnightPixelOf(cv[0].zero(), cv[1].zero(), r - 1, x, y),
                                                      Inputs(false, 19));
                     }});
    cases.push_back({"Lowkey" + tag, [=] {
                       return PlacedLaneMismatches<1>(LowkeyPixel{cv[0].zero(), cv[1].zero(), cv[2].zero(), x, y + 35, z},
                                                      Inputs(false, 23));
                     }});
    cases.push_back({"Highkey" + tag, [=] {
                       return PlacedLaneMismatches<1>(HighkeyPixel{cv[0].zero(), cv[1].zero(), cv[2].zero(), x, y + 35, z},
                                                      Inputs(false, 29));
                     }});
    cases.push_back({"Infrared Film glow" + tag, [=] {
                       // The method is fixed at 2, the one that also gets the full lattice above.
                       // The offsets 10 and 200 are the same as for the built curves, so the
                       // random values stay in the range the sliders can give.
                       return PlacedLaneMismatches<1>(InfraredPixel{cv[0].zero(), cv[1].zero(), 2, x + 10, y + 200, y, z},
                                                      Inputs(false, 31));
                     }});
  }
  RunCases(cases);
}

TEST(SoftGlowLanes, OldPhotoAndMondayMorningWithTheirGrain) {
  SKIP_BELOW_SSE2();
  std::vector<LaneCase> cases;
  // Every style row (title rows and values past the list too), grain and brightness at both
  // ends; a scale of 40 makes the grain far larger than any pixel.
  for (int32_t style = -1; style <= 14; ++style) {
    // Only the first entry names its type. The list's element type is deduced from it and the
    // other braces convert to that, so whichever entry comes first must keep std::tuple, with a
    // scale written as a double.
    for (const auto& setting : {std::tuple{0, 0, 1.0}, {100, 100, 1.0}, {100, 50, 40.0}, {37, 80, 0.25}}) {
      const int32_t grain = std::get<0>(setting), brightness = std::get<1>(setting);
      const double scale = std::get<2>(setting);
      // True for one case out of 16 styles times 4 settings, the second setting of style 3.
      const bool every = style == 3 && grain == 100 && scale == 1.0;
      // The name leaves out the brightness. It still tells the settings apart because no two of
      // them share both grain and scale.
      cases.push_back({"Old Photo style " + std::to_string(style) + " grain " + std::to_string(grain) + " scale " +
                           std::to_string(scale),
                       [=] {
                         ToneCurve p, b, r, g, bl;
                         ToneCurve* channels[3] = {&r, &g, &bl};
                         // The grain value also drives the last two arguments, in opposite
                         // directions: 0 gives 0 and 100, 37 gives 37 and 63, 100 gives 100 and 0.
                         // Both ends are thus reached without more settings. The remainder by 101
                         // leaves 0 to 100 as they are.
                         BuildOldPhotoCurves(p, b, channels, brightness, style, grain % 101, 100 - grain);
                         const OldPhotoStyle& row = OldPhotoStyleOf(style);
                         // The gain cap, the saturation and the grain come from the style's row,
                         // while the curves come from the call above. Both must use the same
                         // style, or the case would test a mixture.
                         const OldPhotoPixel pixel{p.zero, b.zero, r.zero, g.zero, bl.zero, row.gainCap, row.saturation,
                                                   OldPhotoGrain(row, grain, scale), GrainRandom(tavRect{5, 9, 1, 1})};
                         return PlacedLaneMismatches<1>(pixel, Inputs(every, uint32_t(style + 40)));
                       }});
    }
  }
  for (int32_t colorSet = -1; colorSet <= 5; ++colorSet) {
    for (const auto& setting : {std::tuple{0, 0, 0, 1.0}, {100, 100, 100, 1.0}, {50, 30, 100, 40.0}, {70, 100, 20, 0.5}}) {
      const int32_t color = std::get<0>(setting), brightness = std::get<1>(setting), grain = std::get<2>(setting);
      const double scale = std::get<3>(setting);
      // Colour 100 occurs in one setting only, so this picks a single case for the full lattice.
      const bool every = colorSet == 0 && color == 100;
      cases.push_back({"Monday Morning colour set " + std::to_string(colorSet) + " colour " + std::to_string(color) +
                           " scale " + std::to_string(scale),
                       [=] {
                         ToneCurve p;
                         // Brightness and colour go where the Fog case below passes its shadows
                         // and highlights.
                         tav::point::BuildProtectionCurve(p, brightness, color, 4, 4, 5, 2);
                         const GrainSpan g = MondayMorningGrain(grain, scale);
                         const MondayMorningPixel pixel{p.zero, color, brightness, colorSet, g.span, g.bias,
                                                        GrainRandom(tavRect{3, 0, 1, 1})};
                         // The seed follows the colour set, 59 to 65, so the settings of one set
                         // meet the same random pixels while different sets meet different ones.
                         // The offset keeps the value positive before the cast, since the sets
                         // start at -1.
                         return PlacedLaneMismatches<1>(pixel, Inputs(every, uint32_t(colorSet + 60)));
                       }});
    }
  }
  std::mt19937 rng(43);
  for (int r = 0; r < 3; ++r) {
    const auto curves = std::make_shared<std::vector<pointtest::RandomCurve>>();
    // Five curves because the Old Photo pixel takes five. The Monday Morning case uses only the
    // first.
    for (int k = 0; k < 5; ++k) curves->emplace_back(rng);
    const auto& cv = *curves;
    cases.push_back({"Old Photo random curves " + std::to_string(r), [=] {
                       // Over the three passes the gain cap is 200, 400 and 600 and the saturation
                       // 0, 15 and 30, set directly instead of read from a style row.
                       const OldPhotoPixel pixel{cv[0].zero(), cv[1].zero(), cv[2].zero(), cv[3].zero(), cv[4].zero(),
                                                 200 + 200 * r, 15 * r, GrainRange{20 + r, 10}, GrainRandom(tavRect{1, 1, 1, 1})};
                       return PlacedLaneMismatches<1>(pixel, Inputs(false, uint32_t(80 + r)));
                     }});
    cases.push_back({"Monday Morning random curve " + std::to_string(r), [=] {
                       // Colour and brightness move against each other: 0 and 100, 40 and 60, 80
                       // and 20.
                       const MondayMorningPixel pixel{cv[0].zero(), 40 * r, 100 - 40 * r, r, 16, 16,
                                                      GrainRandom(tavRect{2, 2, 1, 1})};
                       return PlacedLaneMismatches<1>(pixel, Inputs(false, uint32_t(90 + r)));
                     }});
  }
  RunCases(cases);
}

TEST(SoftGlowLanes, GlamourFogSkinSoftenerDuplexAndClassicalSoftFocus) {
  SKIP_BELOW_SSE2();
  std::vector<LaneCase> cases;
  // Here the second and third numbers run from -100 to 100, so the low row holds -100 for them and
  // the first row holds their middle, 0.
  const std::array<std::array<int32_t, 5>, 3> settings{{{50, 0, 0, 0, 0}, {0, -100, -100, 0, 0}, {100, 100, 100, 100, 100}}};
  for (size_t i = 0; i < settings.size(); ++i) {
    const int32_t a = settings[i][0], b = settings[i][1], c = settings[i][2], sh = settings[i][3], hl = settings[i][4];
    const bool every = i == 0;
    cases.push_back({"Glamour " + std::to_string(i), [=] {
                       ToneCurve base, r, g, bl;
                       BuildGlamourCurves(base, r, g, bl, c);
                       // Maps -100 to 100 onto 0 to 100: 0 gives 50, -100 gives 0 and 100 gives
                       // 100. The pixel also takes s + 80, which is then 130, 80 and 180.
                       const int32_t s = (b + 100) / 2;
                       const GlamourPixel pixel{base.zero, {r.zero, g.zero, bl.zero}, a, s, s + 80, sh, hl};
                       return PlacedLaneMismatches<1>(pixel, Inputs(every, 101));
                     }});
    const int32_t percent = a < 0 ? -a : a;
    for (int32_t method = 0; method <= 4; ++method) {
      cases.push_back({"Fog " + std::to_string(i) + " method " + std::to_string(method), [=] {
                         ToneCurve p;
                         tav::point::BuildProtectionCurve(p, sh, hl, 4, 2, 5, 2);
                         // Strength in parts of 2048: 50 percent gives 1024, 0 gives 0 and 100
                         // gives 2048. The other weight is formed by subtraction, so the pair adds
                         // up to 2048 even when the division drops a fraction.
                         const int32_t k = (percent * 2048) / 100;
                         const FogMethod m = FogMethodOf(method);
                         // A flat method uses another pixel type, which takes neither the curve
                         // nor the grain. Both the type and the template argument are fixed at
                         // compile time, so the choice needs two separate calls.
                         if (m.flat) return PlacedLaneMismatches<0>(FlatFogPixel{k, 2048 - k}, Inputs(every, 103));
                         return PlacedLaneMismatches<1>(FogPixel{p.zero, k, 2048 - k, m.base, GrainRandom(tavRect{7, 1, 1, 1})},
                                                        Inputs(every && method == 0, 103));
                       }});
    }
    for (const auto& skin : {std::array{200, 140, 100}, {0, 255, 0}, {255, 255, 255}}) {
      cases.push_back({"Dynamic Skin Softener " + std::to_string(i) + " skin " + std::to_string(skin[1]), [=] {
                         // The divisions drop the fraction: a slider of 50 becomes 33 and one of
                         // 100 becomes 66. The fourth value is chosen by row: 94, 0 and 95.
                         const SkinPixel pixel{(2 * percent) / 3, (2 * sh) / 3, (2 * hl) / 3, i == 2 ? 95 : i == 1 ? 0 : 94,
                                               skin[0], skin[1], skin[2]};
                         // Uses the coarse lattice in every row. The template argument is 3 here,
                         // against 1 or 0 for the other looks.
                         return PlacedLaneMismatches<3>(pixel, Inputs(false, 107));
                       }});
      cases.push_back({"Duplex " + std::to_string(i) + " colour " + std::to_string(skin[1]), [=] {
                         ToneCurve p, k, d;
                         BuildDuplexCurves(p, k, d, percent, sh, sh, hl);
                         // The tint starts zeroed and is handed to DuplexTint on the next line,
                         // which must run before the pixel is compared.
                         DuplexPixel pixel{p.zero, k.zero, d.zero, sh, hl, {}};
                         DuplexTint(skin[0], skin[1], skin[2], percent, pixel.tint);
                         return PlacedLaneMismatches<1>(pixel, Inputs(every && skin[1] == 140, 109));
                       }});
    }
    // Nine stored values, two built-in flags and two scales make 36 cases a row, 108 in total.
    // Only stored values 0 and 3 in the first row, not built in and at scale 1.0, get the full
    // lattice.
    for (int32_t stored : {-1, 0, 1, 2, 3, 4, 5, 7, 10000}) {
      for (const bool builtIn : {false, true}) {
        for (const double scale : {1.0, 300.0}) {
          cases.push_back({"Classical Soft Focus " + std::to_string(i) + " style " + std::to_string(stored) +
                               (builtIn ? " built-in" : "") + " scale " + std::to_string(scale),
                           [=] {
                             const SoftFocusStyle style = SoftFocusStyleOf(stored, builtIn);
                             ToneCurve p, soft, bright;
                             BuildSoftFocusCurves(p, soft, bright, percent, b, style, sh, hl);
                             // The weight m and its partner add up to 80: 50 percent gives 33 and
                             // 47, 0 gives 0 and 80, 100 gives 66 and 14. As m stops at 66, the
                             // partner stays positive.
                             const int32_t m = (2 * percent) / 3;
                             const SoftFocusPixel pixel{p.zero, soft.zero, bright.zero, style.diffusion, m, 80 - m,
                                                        SoftFocusJitter(style, hl, scale), GrainRandom(tavRect{4, 4, 1, 1})};
                             return PlacedLaneMismatches<1>(
                                 pixel, Inputs(every && (stored == 0 || stored == 3) && !builtIn && scale == 1.0, 113));
                           }});
        }
      }
    }
  }
  std::mt19937 rng(47);
  for (int r = 0; r < 3; ++r) {
    const auto curves = std::make_shared<std::vector<pointtest::RandomCurve>>();
    for (int k = 0; k < 4; ++k) curves->emplace_back(rng);
    const auto& cv = *curves;
    const int32_t x = int32_t(rng() % 101), y = int32_t(rng() % 101), z = int32_t(rng() % 101);
    const std::string tag = " random curves " + std::to_string(r);
    cases.push_back({"Glamour" + tag, [=] {
                       // y and y + 80 keep the relation that s and s + 80 have above, and z and
                       // 100 - z set the last two values against each other.
                       const GlamourPixel pixel{cv[0].zero(), {cv[1].zero(), cv[2].zero(), cv[3].zero()}, x, y, y + 80, z, 100 - z};
                       return PlacedLaneMismatches<1>(pixel, Inputs(false, 121));
                     }});
    cases.push_back({"Fog" + tag, [=] {
                       // The same rule as for the built curve, with an uneven example: x = 33
                       // gives 675 after the fraction is dropped, and the partner is 1373.
                       const int32_t k = (x * 2048) / 100;
                       return PlacedLaneMismatches<1>(FogPixel{cv[0].zero(), k, 2048 - k, 1000 + 200 * r, GrainRandom(tavRect{1, 0, 1, 1})},
                                                      Inputs(false, 123));
                     }});
    // A braced list is evaluated from left to right, so the order of the draws is fixed. The first
    // three are the Duplex colour and the last four go to the skin softener, whose first value is
    // kept to 0 to 100.
    const std::array<int32_t, 7> more{int32_t(rng() % 256), int32_t(rng() % 256), int32_t(rng() % 256),
                                      int32_t(rng() % 101), int32_t(rng() % 256), int32_t(rng() % 256), int32_t(rng() % 256)};
    cases.push_back({"Duplex" + tag, [=] {
                       DuplexPixel pixel{cv[0].zero(), cv[1].zero(), cv[2].zero(), x, y, {}};
                       DuplexTint(more[0], more[1], more[2], z, pixel.tint);
                       return PlacedLaneMismatches<1>(pixel, Inputs(false, 127));
                     }});
    cases.push_back({"Classical Soft Focus" + tag, [=] {
                       // Diffusion is on in the middle pass only, and the jitter range grows over
                       // the passes: 2 and 1, 102 and 51, 202 and 101.
                       const SoftFocusPixel pixel{cv[0].zero(), cv[1].zero(), cv[2].zero(), r == 1, 2 * x / 3, 80 - 2 * x / 3,
                                                  JitterRange{2 + 100 * r, 1 + 50 * r}, GrainRandom(tavRect{0, 3, 1, 1})};
                       return PlacedLaneMismatches<1>(pixel, Inputs(false, 131));
                     }});
    cases.push_back({"Dynamic Skin Softener random " + std::to_string(r), [=] {
                       const SkinPixel pixel{(2 * x) / 3, (2 * y) / 3, (2 * z) / 3, more[3], more[4], more[5], more[6]};
                       return PlacedLaneMismatches<3>(pixel, Inputs(false, 137));
                     }});
  }
  RunCases(cases);
}

// The table of soft bands answers every pair as SoftBand does, at its corners and beyond them.
TEST(SoftGlowLanes, SoftBandTableAnswersAsSoftBand) {
  // This test has no level check, so it runs at every level: it compares two scalar answers and
  // uses no lanes.
  const int16_t* table = SoftBandTable::Get();
  // The values of x sit on both sides of -2048, 0 and 2048, and those of k on both sides of 331,
  // with some well beyond, so a table index off by one at an edge shows up. The message prints the
  // failing pair out of 77.
  for (const int32_t x : {-5000, -2048, -2047, -2046, -1, 0, 1, 2046, 2047, 2048, 5000})
    for (const int32_t k : {-1, 1, 2, 330, 331, 332, 1000}) EXPECT_EQ(SoftBand(x, k), SoftBandTable::Of(table, x, k)) << x << ", " << k;
}

}  // namespace
#endif
