// The film filters' presets: every row's stored values, the rules for when a preset is written,
// the resets, the thumbnails, and each filter rendering through the designer.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "FilmHost.h"
#include "ipmModule.h"

namespace {

using filmtest::Made;
using pointtest::TestImage;

// The stored values in the order of the tables below, taken from the host's store.
template <class F>
std::string Ints(Made<F>& f, const std::vector<const char*>& names) {
  // Joins the values with single spaces, the form the rows use between their bars. Int reads with
  // at(), so a name that was not stored throws instead of reading as 0 and matching a zero in a
  // row.
  std::string s;
  for (const char* n : names) s += (s.empty() ? "" : " ") + std::to_string(f.Int(n));
  return s;
}

// Writes one channel's curve as "(x,y)(x,y)", the form the rows hold. The stored point count
// decides how many points are read, so points left behind by a longer curve stay out of the
// string.
template <class F>
std::string Curve(Made<F>& f, const char* channel) {
  const std::string base = std::string("curves.") + channel;
  const int n = f.Int(base + ".curvePointCount");
  std::string s;
  // Point names count from 1: a count of 4 reads curvePoint[1] to curvePoint[4]. A point missing
  // within the count throws from at() and fails the test.
  for (int i = 1; i <= n; ++i) {
    const tavPoint p = f.host.host.points.at(base + ".curvePoint[" + std::to_string(i) + "]");
    s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  }
  return s;
}

// Puts the channels in the order of a row's last part, with the same letters and bars, so the
// result can be compared with the row text as it stands.
template <class F>
std::string Curves(Made<F>& f) {
  return "L " + Curve(f, "luminance") + " | R " + Curve(f, "red") + " | G " + Curve(f, "green") + " | B " +
         Curve(f, "blue");
}

// The order of these names is the order of the numbers in a row. Moving a name here shifts every
// comparison against the tables that hold sensitivities.
const std::vector<const char*> kSens = {"sensitivityred",  "sensitivityyellow", "sensitivitygreen",
                                        "sensitivitycyan", "sensitivityblue",   "sensitivitymagenta"};
// Uses the same colour order as the sensitivities. Film Effects rows hold this group second, Cross
// Processing and Cross Balance rows hold it first.
const std::vector<const char*> kSat = {"saturationred",  "saturationyellow", "saturationgreen",
                                       "saturationcyan", "saturationblue",   "saturationmagenta"};
// The five numbers of a row's grain group, in order. Film 0's "2 2 16 6 55" reads as graintype 2,
// highlights 2, midtones 16, shadows 6 and grainsaturation 55.
const std::vector<const char*> kGrain = {"graintype", "opacityhilights", "opacitymidtones", "opacityshadows",
                                         "grainsaturation"};

// clang-format off
// Film Effects, one row per film: sensitivities and saturations (red, yellow, green, cyan, blue,
// magenta), grain (size, highlights, midtones, shadows, saturation), then the four curves.
const char* const kFilmRows[33] = {
    "-8 15 -11 16 20 17 | -7 8 13 -13 -7 -4 | 2 2 16 6 55 | L (0,160)(33,135)(125,18)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "9 15 -6 12 8 10 | -5 5 14 13 10 8 | 1 8 13 7 33 | L (0,160)(30,141)(121,27)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "7 17 -16 11 4 -12 | 4 12 12 3 6 -8 | 1 8 12 7 36 | L (0,160)(34,136)(121,38)(160,0) | R (0,160)(27,140)(120,34)(160,0) | G (0,160)(159,0) | B (0,160)(160,0)",
    "11 24 -16 11 4 -12 | 4 8 8 3 6 -8 | 2 10 15 7 55 | L (0,160)(34,136)(121,38)(160,0) | R (0,160)(27,140)(120,34)(160,0) | G (0,160)(159,0) | B (0,160)(160,0)",
    "-8 13 -7 6 3 6 | -8 -6 18 6 10 4 | 2 12 22 15 36 | L (0,160)(36,138)(113,38)(160,0) | R (0,160)(38,142)(115,34)(160,0) | G (0,160)(159,0) | B (0,160)(160,0)",
    "10 11 25 9 16 6 | -11 -4 3 -12 5 -7 | 1 2 11 4 25 | L (0,160)(34,138)(104,47)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "10 11 25 9 16 6 | -11 -4 3 -12 5 -7 | 1 2 18 10 35 | L (0,160)(36,138)(101,48)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "10 11 25 9 16 6 | -11 -4 3 -12 5 -7 | 2 2 16 12 60 | L (0,160)(38,141)(101,48)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "10 11 25 9 16 6 | -11 -4 3 -12 5 -7 | 3 2 22 15 45 | L (0,160)(38,141)(101,48)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "10 11 25 9 16 6 | -11 -4 3 -12 5 -7 | 4 7 24 20 65 | L (0,160)(38,141)(101,48)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "11 -7 13 8 -13 -7 | 8 3 15 -5 8 4 | 1 4 13 6 70 | L (0,160)(27,140)(52,116)(95,50)(123,24)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "15 25 28 9 -21 -7 | -4 -11 17 7 17 -7 | 1 4 13 8 40 | L (0,160)(41,133)(105,43)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "15 25 28 9 -21 -7 | -4 -11 17 7 17 -7 | 2 7 18 12 45 | L (0,160)(41,133)(105,43)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "13 12 20 8 -20 10 | 7 3 7 3 11 -6 | 1 4 8 4 20 | L (0,160)(26,145)(56,108)(120,31)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "13 12 20 8 -20 10 | 7 3 7 3 11 -6 | 1 8 14 6 30 | L (0,160)(32,142)(56,108)(121,27)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "21 16 45 9 -38 13 | 18 10 38 17 36 12 | 0 6 4 3 8 | L (0,160)(44,129)(94,57)(107,45)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "13 30 28 -34 -33 18 | 17 11 38 16 43 -14 | 0 3 6 2 6 | L (0,160)(37,135)(71,78)(121,35)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "4 30 28 -34 -33 18 | 17 19 38 16 43 -14 | 0 2 3 2 6 | L (0,160)(37,135)(74,72)(121,35)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "4 30 28 -34 -33 18 | 17 11 38 16 43 -14 | 1 7 18 4 80 | L (0,160)(37,135)(74,72)(121,35)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "18 25 -17 9 -18 -22 | 4 -8 -6 17 25 -6 | 0 7 12 6 15 | L (0,160)(45,131)(103,48)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "18 25 -17 9 -18 -22 | 7 -4 -6 20 31 -6 | 2 12 15 7 45 | L (0,160)(61,116)(96,57)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "18 25 -17 9 -18 -22 | 12 4 4 24 28 -6 | 1 8 18 8 18 | L (0,160)(57,115)(99,59)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "21 -8 -28 -19 22 10 | 21 -12 -11 -15 8 20 | 1 7 15 5 90 | L (0,160)(26,138)(77,75)(120,31)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "21 -8 -28 -19 22 10 | 21 -12 -11 -15 8 20 | 2 10 18 10 90 | L (0,160)(32,135)(77,75)(120,31)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "17 18 16 -15 -8 15 | 11 13 8 8 6 15 | 2 7 14 6 85 | L (0,160)(41,132)(97,50)(112,39)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "17 18 16 -15 -8 15 | 11 13 8 8 6 15 | 3 9 16 9 85 | L (0,160)(41,132)(97,50)(112,39)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "20 25 16 -20 -13 16 | 8 3 4 7 6 6 | 3 10 19 9 94 | L (0,160)(34,138)(90,66)(125,36)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "16 17 -13 -9 1 18 | -6 -5 -10 -8 -6 -7 | 0 7 12 3 18 | L (0,160)(57,114)(98,55)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "16 17 -13 -9 1 18 | -10 12 9 8 15 3 | 0 7 12 3 18 | L (0,160)(57,114)(98,55)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "19 18 -18 -9 9 18 | -6 -5 -10 -8 -6 -7 | 1 13 22 10 18 | L (0,160)(56,119)(94,57)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "16 17 -13 -9 1 18 | -10 12 9 8 15 3 | 1 13 22 10 18 | L (0,160)(58,121)(100,56)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "18 43 24 4 18 -12 | -13 25 9 -6 12 6 | 0 7 15 6 25 | L (0,160)(58,113)(98,55)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
    "18 43 24 4 18 -12 | -13 25 9 -6 12 6 | 2 12 18 8 75 | L (0,160)(58,113)(98,55)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(160,0)",
};
// Cross Balance: saturations, then the four curves.
const char* const kCrossBalanceRows[6] = {
    "0 0 0 0 0 0 | L (0,160)(22,143)(131,22)(160,0) | R (0,160)(80,69)(160,0) | G (0,160)(79,91)(160,0) | B (0,160)(81,106)(160,0)",
    "0 0 0 0 0 0 | L (0,160)(26,143)(124,25)(160,0) | R (0,160)(79,62)(160,0) | G (0,160)(79,98)(160,4) | B (0,160)(79,117)(160,12)",
    "-5 -5 -5 -5 -5 -5 | L (0,160)(33,132)(134,18)(160,0) | R (0,160)(29,105)(78,50)(160,0) | G (0,160)(48,135)(80,105)(160,4) | B (0,160)(79,130)(127,81)(160,25)",
    "0 0 0 0 0 0 | L (0,160)(33,135)(134,16)(160,0) | R (0,160)(81,86)(160,0) | G (0,160)(80,72)(160,0) | B (0,160)(79,65)(160,0)",
    "-3 -3 -3 -3 -3 -3 | L (0,160)(33,135)(134,16)(160,0) | R (0,160)(83,99)(160,0) | G (0,160)(80,66)(160,0) | B (0,160)(29,107)(79,44)(160,0)",
    "-6 -6 -8 -10 -8 -6 | L (0,155)(34,126)(130,29)(160,6) | R (0,160)(85,116)(160,0) | G (0,160)(29,108)(82,44)(160,0) | B (0,160)(24,108)(80,38)(160,0)",
};
// Cross Processing, by combo position (headers empty): saturations, sensitivities, "gammaslider" and
// "saturation", then the four curves.
const char* const kCrossProcessingRows[21] = {
    "",
    "0 0 0 0 0 0 | 0 0 0 0 0 0 | 0 100 | L (0,160)(24,144)(120,29)(160,0) | R (20,160)(82,99)(134,28) | G (0,160)(29,125)(118,50)(160,0) | B (0,140)(35,118)(84,37)(141,4)",
    "8 4 0 0 0 0 | 0 0 0 0 0 0 | 0 100 | L (0,160)(33,136)(123,29)(160,0) | R (0,160)(44,133)(133,21)(160,0) | G (0,160)(75,79)(155,20) | B (0,149)(10,131)(51,89)(140,35)(160,15)",
    "0 0 0 0 0 0 | 0 0 0 0 0 0 | 0 100 | L (0,160)(160,0) | R (0,160)(85,100)(140,10)(160,0) | G (0,160)(71,113)(128,44)(160,26) | B (0,133)(83,68)(160,15)",
    "-3 -3 -3 -3 -4 -4 | 0 0 0 0 0 0 | 0 100 | L (0,160)(33,131)(126,25)(160,0) | R (0,160)(86,84)(160,0) | G (0,160)(89,79)(160,25) | B (0,160)(26,114)(58,73)(134,29)(160,5)",
    "2 0 0 -2 -2 0 | 0 0 0 0 0 0 | 0 100 | L (0,160)(35,128)(134,16)(160,0) | R (0,160)(88,124)(160,59) | G (0,160)(96,89)(160,0) | B (0,160)(86,41)(160,0)",
    "2 2 0 2 2 2 | 0 0 0 0 0 0 | 0 100 | L (0,160)(73,95)(95,50)(160,0) | R (0,160)(84,84)(160,0) | G (0,160)(78,81)(160,0) | B (0,146)(23,120)(108,54)(160,33)",
    "0 2 3 2 0 0 | 0 0 0 0 0 0 | 0 100 | L (0,160)(114,54)(160,0) | R (0,160)(109,66)(160,0) | G (0,158)(19,119)(51,80)(160,28) | B (0,160)(111,55)(160,34)",
    "-3 -3 -3 -3 -3 -3 | 0 0 0 0 0 0 | 0 100 | L (0,160)(29,135)(45,111)(129,11)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,146)(23,120)(108,54)(160,14)",
    "-3 -3 -3 -3 -3 -3 | 0 0 0 0 0 0 | 0 100 | L (0,160)(31,135)(45,111)(139,3)(160,0) | R (0,160)(160,0) | G (0,160)(160,0) | B (0,160)(85,63)(160,0)",
    "7 5 4 4 4 6 | 0 0 -1 0 0 0 | 0 100 | L (0,160)(15,146)(28,108)(55,40)(83,14)(160,0) | R (0,160)(96,71)(160,0) | G (0,160)(96,63)(160,0) | B (0,154)(11,140)(71,106)(160,99)",
    "4 2 -2 -2 -2 2 | 24 -22 -42 -35 -6 25 | 0 100 | L (0,160)(36,110)(138,8)(160,0) | R (0,160)(101,71)(160,0) | G (0,160)(160,0) | B (0,160)(45,80)(160,0)",
    "4 2 -2 -2 -2 2 | 24 -22 -42 -35 -6 25 | 0 100 | L (0,160)(79,55)(134,9)(160,0) | R (0,160)(99,78)(160,0) | G (0,160)(66,88)(119,31)(160,0) | B (0,160)(16,131)(110,70)(160,66)",
    "-3 -3 -3 -3 -4 -4 | 0 0 0 0 0 0 | 0 100 | L (0,160)(26,146)(128,16)(160,0) | R (0,160)(48,120)(134,28)(160,0) | G (0,160)(28,120)(141,29)(160,13) | B (0,140)(9,125)(123,61)(160,34)",
    "",
    "0 0 0 0 0 0 | 0 0 0 0 0 0 | 0 100 | L (0,160)(41,124)(119,26)(160,0) | R (0,160)(63,115)(80,82)(105,38)(160,0) | G (0,160)(46,134)(71,90)(98,43)(160,13) | B (0,140)(58,144)(114,34)(160,0)",
    "-4 -4 -4 -4 -4 -4 | 0 0 0 0 0 0 | 26 104 | L (0,160)(36,140)(96,36)(160,0) | R (0,160)(160,0) | G (0,160)(84,71)(160,0) | B (0,155)(54,105)(160,40)",
    "-4 -4 -4 -4 -4 -4 | 0 0 0 0 0 0 | 0 100 | L (0,160)(15,146)(33,106)(160,0) | R (0,160)(95,76)(160,0) | G (0,160)(96,63)(160,0) | B (0,154)(11,140)(73,94)(160,63)",
    "0 0 0 0 0 0 | 0 0 0 0 0 0 | 0 100 | L (0,160)(29,133)(129,29)(160,0) | R (0,160)(86,80)(160,0) | G (0,160)(90,65)(160,0) | B (0,154)(11,140)(140,40)(160,23)",
    "3 2 -4 -4 -4 -4 | 0 0 0 0 0 0 | 0 100 | L (0,160)(20,149)(150,5)(160,0) | R (0,160)(160,0) | G (0,160)(81,70)(160,0) | B (0,160)(41,119)(160,56)",
    "3 3 0 0 0 3 | 24 -22 -42 -35 -6 25 | 0 100 | L (0,160)(160,0) | R (0,160)(104,73)(160,0) | G (0,160)(80,98)(160,0) | B (0,160)(15,140)(64,103)(160,88)",
};
// clang-format on

// ---- Film Effects ------------------------------------------------------------------------------

TEST(FilmEffectsPresets, EveryFilmStoresItsRow) {
  Made<FilmType> f;
  // Construction has already stored film 0. Ending the loop on 0 means that row must be written
  // over film 1's values, not just left from the start.
  for (int v = 32; v >= 0; --v) {  // backwards, so each row follows one with other values
    // Update hands the value over in the call and does not touch the store, so the store is set
    // here to make both agree before the filter runs.
    f.host.host.ints["filmtypecombobox"] = v;
    ASSERT_EQ(0, f.Update("filmtypecombobox", v));
    // The parts are joined in the row's own order and compared as one string, so a failure shows
    // the whole row. EXPECT lets the remaining films be checked after a mismatch.
    EXPECT_EQ(Ints(f, kSens) + " | " + Ints(f, kSat) + " | " + Ints(f, kGrain) + " | " + Curves(f), kFilmRows[v])
        << "film " << v;
    // These three are not part of the rows because each film stores the same value for them: 0.
    EXPECT_EQ(f.Int("asymmetricgrain"), 0);
    EXPECT_EQ(f.Int("curvesRGB"), 0);
    EXPECT_EQ(f.Int("curves.channel"), 0);
  }
}

TEST(FilmEffectsPresets, NewFilterHoldsTheFirstFilm) {
  // Made calls the factory and GetDefaultParameters and nothing else, so what is read below comes
  // from the defaults, without a preset having been chosen.
  Made<FilmType> f;
  EXPECT_EQ(f.Int("filmtypecombobox"), 0);
  EXPECT_EQ(f.Int("strength"), 100);
  EXPECT_EQ(f.Int("asymmetricgrain"), 0);
  EXPECT_EQ(f.Int("gammaslider"), 0);
  EXPECT_EQ(f.Int("saturation"), 100);
  EXPECT_EQ(Ints(f, kSens) + " | " + Ints(f, kSat) + " | " + Ints(f, kGrain) + " | " + Curves(f), kFilmRows[0]);
}

TEST(FilmEffectsPresets, ChoosingAFilmKeepsToneAndStrengthAndLeavesSparePoints) {
  Made<FilmType> f;
  // The values are picked to differ from what a reset would store, such as gamma 0 and strength
  // 100, so a preset that overwrote them would show.
  f.host.host.ints["gammaslider"] = 40;
  f.host.host.ints["contrastslider"] = -20;
  f.host.host.ints["slider1adv"] = 30;
  f.host.host.ints["strength"] = 55;
  f.host.host.ints["curvesRGB"] = 3;
  // Film 10 has the longest luminance curve of the table, six points. Going back to film 0 with
  // four lowers the count but leaves points 5 and 6 in the store.
  f.Update("filmtypecombobox", 10);
  EXPECT_EQ(f.Int("curves.luminance.curvePointCount"), 6);
  f.Update("filmtypecombobox", 0);
  EXPECT_EQ(f.Int("curves.luminance.curvePointCount"), 4);
  EXPECT_EQ(f.host.host.points.at("curves.luminance.curvePoint[6]").x, 160);  // stored, not read
  EXPECT_EQ(f.Int("gammaslider"), 40);
  EXPECT_EQ(f.Int("contrastslider"), -20);
  EXPECT_EQ(f.Int("slider1adv"), 30);
  EXPECT_EQ(f.Int("strength"), 55);
  // This one is not kept: it was set to 3 above, and choosing a film puts it back to 0 together
  // with the channel.
  EXPECT_EQ(f.Int("curvesRGB"), 0);
  EXPECT_EQ(f.Int("curves.channel"), 0);
}

TEST(FilmEffectsPresets, OutOfRangeChoices) {
  Made<FilmType> f;
  f.host.host.ints["strength"] = 20;
  f.host.host.ints["gammaslider"] = 40;
  // Film 5 comes first so that the defaults have something to undo: its sensitivities start with
  // 10 11 25, while film 0's start with -8 15 -11.
  f.Update("filmtypecombobox", 5);
  // The list has 33 films, 0 to 32, so 33 is the first value past its end. Unlike a valid choice,
  // it also resets strength (20 to 100) and gamma (40 to 0).
  f.Update("filmtypecombobox", 33);  // beyond the list: every default
  EXPECT_EQ(f.Int("filmtypecombobox"), 0);
  EXPECT_EQ(f.Int("strength"), 100);
  EXPECT_EQ(f.Int("gammaslider"), 0);
  EXPECT_EQ(Ints(f, kSens), "-8 15 -11 16 20 17");
  // Negative: nothing written but the channel copied.
  f.Update("filmtypecombobox", 7);
  // The two values are made different so that the copy can be seen: curves.channel must go from 0
  // to the 2 held in curvesRGB.
  f.host.host.ints["curvesRGB"] = 2;
  f.host.host.ints["curves.channel"] = 0;
  f.Update("filmtypecombobox", -1);
  EXPECT_EQ(f.Int("curves.channel"), 2);
  // This is still film 7's grain. A reset to film 0 would have given "2 2 16 6 55", and the first
  // three numbers alone would not tell the two apart.
  EXPECT_EQ(Ints(f, kGrain), "2 2 16 12 60");
}

// ---- Cross Balance -----------------------------------------------------------------------------

TEST(CrossBalancePresets, EveryPresetStoresItsRow) {
  Made<FilmType_CrossBal> f;
  // 35 differs from this filter's default of 80. It comes back as the last number of the combined
  // check below, which proves that a preset leaves strength alone.
  f.host.host.ints["strength"] = 35;
  for (int v = 5; v >= 0; --v) {
    ASSERT_EQ(0, f.Update("filmtypecombobox", v));
    // Presets 0, 1 and 3 all have zero saturations, so it is the curves that tell those rows
    // apart.
    EXPECT_EQ(Ints(f, kSat) + " | " + Curves(f), kCrossBalanceRows[v]) << "preset " << v;
    // Sensitivities, grain and tone are not in the Cross Balance table because all six presets
    // store the same values for them.
    EXPECT_EQ(Ints(f, kSens), "0 0 0 0 0 0");
    EXPECT_EQ(Ints(f, kGrain), "2 0 0 0 0");
    EXPECT_EQ(Ints(f, {"asymmetricgrain", "gammaslider", "saturation", "contrastslider", "strength"}),
              "0 0 100 0 35");
  }
}

TEST(CrossBalancePresets, NewFilterAndResets) {
  Made<FilmType_CrossBal> f;
  EXPECT_EQ(f.Int("filmtypecombobox"), 0);
  EXPECT_EQ(f.Int("strength"), 80);
  EXPECT_EQ(Ints(f, kSat) + " | " + Curves(f), kCrossBalanceRows[0]);
  EXPECT_EQ(Ints(f, {"slider1adv", "slider2adv"}), "0 0");
  // Both ends out of range are treated alike here: 6 is one past the last preset, and -1 resets as
  // well, where Film Effects leaves its values in place for a negative choice.
  for (int v : {6, -1}) {
    // Preset 4 has saturations of -3 and strength is moved to 10, so neither can match the
    // expected defaults unless the reset writes them.
    f.Update("filmtypecombobox", 4);
    f.host.host.ints["strength"] = 10;
    EXPECT_EQ(0, f.Update("filmtypecombobox", v));
    EXPECT_EQ(f.Int("filmtypecombobox"), 0) << v;
    EXPECT_EQ(f.Int("strength"), 80) << v;
    EXPECT_EQ(Ints(f, kSat) + " | " + Curves(f), kCrossBalanceRows[0]) << v;
  }
}

// ---- Cross Processing --------------------------------------------------------------------------

int Thumbnails(Made<FilmType_CrossProc>& f) {
  int n = 0;
  // rfind with start position 0 can match only at the beginning of the name, which makes it a
  // prefix test. The bool adds 1 for each matching name that holds a picture; a name stored with a
  // null handle is not counted.
  for (const auto& [name, handle] : f.host.host.bitmaps) n += name.rfind("popupa", 0) == 0 && handle != nullptr;
  return n;
}

TEST(CrossProcessingPresets, EveryLookStoresItsRow) {
  Made<FilmType_CrossProc> f;
  // Strength and slider2adv get values of their own, 65 and 25, which must still be there after
  // every look as the last two numbers checked in the loop.
  f.host.host.ints["strength"] = 65;
  f.host.host.ints["slider2adv"] = 25;
  // Positions 0 and 14 are headers with empty rows, so the loop stops at 1 and skips 14. What
  // choosing a header does is checked in the next test.
  for (int v = 20; v >= 1; --v) {
    if (v == 14) continue;
    f.Update("filmtypecombobox", v);
    // The groups stand in this table's order, with saturations before sensitivities, the reverse
    // of the Film Effects rows.
    EXPECT_EQ(Ints(f, kSat) + " | " + Ints(f, kSens) + " | " + Ints(f, {"gammaslider", "saturation"}) + " | " +
                  Curves(f),
              kCrossProcessingRows[v])
        << "look " << v;
    // Grain is the same for every look, with zero opacities, and therefore has no column in the
    // table.
    EXPECT_EQ(Ints(f, kGrain), "0 0 0 0 80");
    EXPECT_EQ(Ints(f, {"asymmetricgrain", "contrastslider", "strength", "slider2adv"}), "0 0 65 25");
  }
}

TEST(CrossProcessingPresets, NewFilterHeadersAndThumbnails) {
  Made<FilmType_CrossProc> f;
  // The default is position 1, because position 0 is a header and has no values to store.
  EXPECT_EQ(f.Int("filmtypecombobox"), 1);
  EXPECT_EQ(f.Int("strength"), 80);
  // The counts are those of row 1: red has (20,160)(82,99)(134,28), three points, and blue has
  // four.
  EXPECT_EQ(f.Int("curves.red.curvePointCount"), 3);
  EXPECT_EQ(f.Int("curves.blue.curvePointCount"), 4);
  // There are 21 positions less two headers, which leaves 19 looks. The names run from popupa00
  // without gaps for the header at 14, and the id is 1599 plus the number in the name.
  ASSERT_EQ(Thumbnails(f), 19);
  EXPECT_EQ(f.host.host.bitmaps.at("popupa00")->id, 1599);
  EXPECT_EQ(f.host.host.bitmaps.at("popupa09")->id, 1608);
  EXPECT_EQ(f.host.host.bitmaps.at("popupa18")->id, 1617);
  // Two headers, one position past the end and one negative: all four must fall back to look 1.
  for (int v : {0, 14, 21, -1}) {
    // Look 16 is the one row whose gamma and saturation differ from "0 100", so it makes the
    // fallback visible in those two values.
    f.Update("filmtypecombobox", 16);
    EXPECT_EQ(Ints(f, {"gammaslider", "saturation"}), "26 104");
    // With the store emptied, the 19 thumbnails counted afterwards must have been put there by
    // this Update and cannot be left from construction.
    f.host.host.bitmaps.clear();
    f.Update("filmtypecombobox", v);
    EXPECT_EQ(f.Int("filmtypecombobox"), 1) << v;
    EXPECT_EQ(Ints(f, {"gammaslider", "saturation"}), "0 100") << v;
    EXPECT_EQ(Thumbnails(f), 19) << v;
  }
}

TEST(CrossProcessingPresets, EachLookHasAThumbnailOfItsOwn) {
  // A set keeps equal pictures once, so two looks sharing a thumbnail would leave fewer than 19
  // entries at the end.
  std::set<std::vector<unsigned char>> pictures;
  for (int id = 1599; id <= 1617; ++id) {
    const _tavBitmapHandle* h = ipmLUFilter::GetBitmapHandle(id);
    ASSERT_NE(nullptr, h) << id;
    // A BMP starts with a 14-byte file header and a 40-byte info header. More than 54 bytes means
    // there is picture data behind them, and the header reads below stay inside the buffer.
    ASSERT_GT(h->byteCount, 54);
    int32_t width = 0, height = 0;
    int16_t bits = 0;
    // Width, height and bits per pixel sit at offsets 18, 22 and 28 of a BMP. memcpy is used
    // because offset 18 is not aligned for a 32-bit read; the bytes are taken as little-endian, so
    // the test expects such a machine.
    std::memcpy(&width, h->bmpData + 18, 4);
    std::memcpy(&height, h->bmpData + 22, 4);
    std::memcpy(&bits, h->bmpData + 28, 2);
    EXPECT_EQ(width, 58);
    EXPECT_EQ(height, 14);
    EXPECT_EQ(bits, id == 1599 || id == 1617 ? 16 : 24) << id;
    // Only the bytes after the headers are compared, so a difference in a header field cannot pass
    // for a different picture.
    pictures.insert(std::vector<unsigned char>(h->bmpData + 54, h->bmpData + h->byteCount));
  }
  EXPECT_EQ(pictures.size(), 19u);
}

// ---- rendering through the designer ------------------------------------------------------------

TEST(FilmFilters, RegisteredAndRenderingTheirPresets) {
  struct Case {
    const char* id;
    int preset;
  };
  // None of these presets is the one its filter starts with (0, 0 and 1), so UpdateParameter has
  // values to change before rendering.
  for (const Case& c : {Case{"lup3::FilmEffectsFT", 9}, Case{"lup3::CrossBalanceFT", 5},
                        Case{"lup3::CrossProcessingFT", 16}}) {
    SCOPED_TRACE(c.id);
    // Walks the linked list of registered filters by class id. The walk ends on null when the id
    // is not registered, which the assertion catches before the factory is called.
    const ipmFilterNode* node = ipmGetModuleInfo()->filters;
    while (node && std::string(node->classId) != c.id) node = node->next;
    ASSERT_NE(nullptr, node);
    // The host is declared before the filter and so is destroyed after it, which keeps the pointer
    // given to the factory valid for the filter's whole life.
    filmtest::FilmHost host;
    std::unique_ptr<ipmFilter> filter(node->factory(host.get()));
    filter->GetDefaultParameters();
    int32_t v = c.preset;
    IPM_CALL_UPDATEPARAMETER up{"filmtypecombobox", nullptr, &v};
    host.host.ints["filmtypecombobox"] = v;
    filter->UpdateParameter(&up);
    // Renders with 8-bit and then 16-bit samples on the same filter object, so PreFilter must also
    // cope with a change of depth between runs.
    for (int bytes : {1, 2}) {
      TestImage in(40, 24, bytes), out(40, 24, bytes);
      // The fixed seed gives the same picture on each run, so a failure can be repeated.
      in.FillRandom(21);
      IPM_CALL_PREFILTER pre{in.get(), 1.0, 1, 0, 1, 0, 0};
      ASSERT_EQ(0, filter->PreFilter(&pre));
      IPM_CALL_FILTER call{in.get(), out.get(), {0, 0, 40, 24}, 1.0, 4, 0};
      ASSERT_EQ(0, filter->Filter(&call));
      EXPECT_NE(in.Bytes(), out.Bytes());
      // The counters run on over both depths. Equal counts here mean that every image made through
      // the suite up to the end of this render has been given back, including those from
      // PreFilter.
      EXPECT_EQ(host.watch.created, host.watch.released);
    }
    // The margin starts at 0, so the 8 must have been written by the call; all three filters are
    // expected to give the same number.
    int margin[2] = {0, 0};
    static_cast<ipmLUFilter*>(filter.get())->GetFilterMargin(margin, 0.5);
    EXPECT_EQ(margin[0], 8);
  }
}

}  // namespace
